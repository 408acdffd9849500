#include "config/PictureParts.h"

namespace PictureParts
{

QRect UsbSocket(int pageType)
{
    // The socket's shell, 9 x 16 px with its outline, as the module pictures
    // draw it: the generic module's lies 5 px lower on its face.
    if (pageType == 1 || pageType == 2 || pageType == 3)
        return QRect(61, 155, 11, 18);
    return QRect(62, 160, 11, 18);
}

QVector<QRect> AudioJacks(int pageType)
{
    // Each jack from its root at the end panel to its tip, slanted with the
    // picture.
    switch (pageType) {
    case 1: return {QRect(366, 147, 29, 20), QRect(377, 191, 29, 20)};
    case 2: return {QRect(343, 49, 29, 20), QRect(352, 86, 29, 20)};
    case 3: return {QRect(372, 172, 29, 20), QRect(383, 216, 29, 20)};
    default: return {};
    }
}

QVector<QRect> KeepClear(int pageType)
{
    return QVector<QRect>{UsbSocket(pageType)} + AudioJacks(pageType);
}

}
