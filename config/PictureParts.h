#pragma once

// The parts of the module pictures that the texts of a page leave visible,
// in the pixels of the picture (441 x 294, before the page shows the part of
// it that its box holds).

#include <QRect>
#include <QVector>

namespace PictureParts
{

// The USB socket at the left edge of the module's top face, between the
// USB state and the "USB" caption; the page of type 0 shows the generic
// module, whose socket sits lower.
QRect UsbSocket(int pageType);

// The audio jacks standing out of the module's right end, beside which the
// page writes the channels (none on the generic module).
QVector<QRect> AudioJacks(int pageType);

// Every part of the picture of that page type that no text may cover.
QVector<QRect> KeepClear(int pageType);

}
