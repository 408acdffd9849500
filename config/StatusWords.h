#pragma once

// What a screen reader says for the status labels of a device page: the
// label's meaning and its state in words ("SDI input link A: 1080i59.94",
// "LED: green"), so that no state is told by a picture or a place alone.

#include "config/StatusView.h"

#include <QList>
#include <QPair>

namespace StatusWords
{
// Label object name and what it shows, in page order.
using Captions = QList<QPair<QString, QString>>;

// A picture resource in words: the LEDs ("green", "red", "amber", "off")
// and the Kite-3D eye pictures ("left eye, flipped horizontally", "right
// eye, no video"); empty for any other picture.
QString PictureWords(const QString& picture);

// "caption: state".
QString Described(const QString& caption, const QString& state);

// Gives every view named in `captions` its description: the caption with
// the view's text ("---" read as "none"), or with its picture in words. A hidden view or one
// without text and picture gets the caption alone.
LabelViews Describe(LabelViews views, const Captions& captions);

// The labels every model page shares (the LED).
const Captions& CommonCaptions();
// The status labels of each model page.
const Captions& KiteCaptions();
const Captions& Moth2Captions();
const Captions& Kite3dCaptions();
}
