/*
 * Chooses the label that captions a control by comparing boxes, and turns a caption's text into a
 * plain name.
 */
#include "config/ControlCaption.h"

namespace ControlCaption
{

int CaptionFor(const QRect& control, const QVector<QRect>& labels)
{
    int best = -1;
    int bestGap = 0;
    const int middle = control.center().y();
    for (int i = 0; i < labels.size(); ++i) {
        const QRect& label = labels[i];
        // On the control's line: the label's middle within the control's height.
        const int labelMiddle = label.center().y();
        if (labelMiddle < control.top() || labelMiddle > control.bottom())
            continue;
        // A small overlap gives a negative gap, which wins: for a control at x 100, a label ending
        // at 103 (gap -3) beats one ending at 90 (gap 10).
        if (label.left() >= control.left() || label.right() > control.left() + kOverlap)
            continue;
        const int gap = control.left() - label.right();
        const int drift = qAbs(labelMiddle - middle);
        if (best < 0 || gap < bestGap || (gap == bestGap && drift < qAbs(labels[best].center().y() - middle))) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

QString NameFromCaption(const QString& caption)
{
    QString name;
    for (int i = 0; i < caption.size(); ++i) {
        // Skips the mark and keeps the next character, so "&&" yields one "&"; a lone "&" at the
        // end stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        name += caption[i];
    }
    name = name.trimmed();
    // Trimming comes first so that blanks after the colon don't hide it.
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

}
