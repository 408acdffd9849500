/*
 * Crops a label's picture to what its alignment leaves visible, measuring in device-independent
 * pixels and cutting in device pixels.
 */
#include "pages/PictureFit.h"

#include <QLabel>
#include <QPixmap>
#include <QStyle>

namespace PictureFit
{

QRect VisiblePart(const QSize& picture, const QSize& box, Qt::Alignment alignment)
{
    const QRect boxRect(QPoint(0, 0), box);
    const QRect aligned = QStyle::alignedRect(Qt::LeftToRight, alignment, picture, boxRect);
    // A 441 x 294 picture centred in a 441 x 253 box lands at y = -21; shifting back gives rows 21
    // to 273.
    return aligned.intersected(boxRect).translated(-aligned.topLeft());
}

void Apply(QLabel* label)
{
    const QPixmap pixmap = label->pixmap();
    if (pixmap.isNull() || label->hasScaledContents())
        return;
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const QRect part = VisiblePart(size, label->contentsRect().size(), label->alignment());
    // An empty part, as from a label without area, keeps the picture.
    if (part.size() == size || part.isEmpty())
        return;
    const qreal ratio = pixmap.devicePixelRatio();
    QPixmap visible = pixmap.copy(QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toRect());
    visible.setDevicePixelRatio(ratio);
    label->setPixmap(visible);
}

}
