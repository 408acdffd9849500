#pragma once

#include <QRect>
#include <QSize>
#include <Qt>

class QLabel;

// A picture larger than its label's box is shown only in part: the part the
// label's alignment keeps. The label is given just that part, so that it
// never draws a picture cut by its box (which comes out shifted on screens
// scaled by a factor other than 1).
namespace PictureFit
{

// The part of a picture of size `picture` (device-independent pixels) that a
// box of size `box` shows with `alignment`, in the picture's coordinates;
// the whole picture when it fits.
QRect VisiblePart(const QSize& picture, const QSize& box, Qt::Alignment alignment);

// Gives label the visible part of its picture (nothing to do when it fits).
void Apply(QLabel* label);

}
