#pragma once

// Which text label of a form names a control (a list, an edit field, a
// progress bar): the one that stands on the control's line, ends before the
// control starts and lies nearest to it. The page makes that label the
// control's buddy, so that a screen reader reads the caption with it.

#include <QRect>
#include <QString>
#include <QVector>

namespace ControlCaption
{

// How far a caption may reach into the control, in pixels (forms overlap
// boxes by a few pixels).
constexpr int kOverlap = 6;

// Index into `labels` (boxes in the control's parent coordinates) of the
// caption of `control`, or -1 when no label stands left of it on its line.
int CaptionFor(const QRect& control, const QVector<QRect>& labels);

// The control's name from its caption's text: without mnemonic marks and
// the closing colon ("&Color Space:" -> "Color Space").
QString NameFromCaption(const QString& caption);

}
