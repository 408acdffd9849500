#pragma once

#include <QMap>
#include <QString>

#include <array>

// Mirror of the module's status registers 0..63.
using StatusRegisters = std::array<unsigned char, 64>;

// What one overlay label of a device page shows, decided from the status
// registers and the configuration block; the page applies it as it is.
struct LabelView
{
    QString text;
    bool visible = true;
    // Style sheet to set; empty leaves the label's style alone.
    QString styleSheet;
    // Picture resource such as ":/images/ledgreen.png"; empty for text labels.
    QString picture;
    // Object name of the label behind whose text this label is placed, and
    // the gap in pixels; empty keeps the label where it is.
    QString besideLabel;
    int besideGap = 0;
    // The label's meaning and state in words for a screen reader, such as
    // "LED: green" (StatusWords::Describe); empty leaves it alone.
    QString description;
};

// Keyed by the label's object name.
using LabelViews = QMap<QString, LabelView>;

// (register[index] & mask) >> shift; an index of 64 or more gives 0.
inline int StatusBits(const StatusRegisters& regs, int index, int mask, int shift)
{
    if (index < 0 || index >= int(regs.size()))
        return 0;
    return (regs[size_t(index)] & mask) >> shift;
}

// The colour rule of the status labels: not active black, agreeing blue,
// disagreeing dark red.
inline QString StatusColorStyle(bool agrees, bool active)
{
    if (!active)
        return QStringLiteral("color: black");
    return agrees ? QStringLiteral("color: rgb(0,0,220)") : QStringLiteral("color: rgb(153,0,0)");
}

// The style of a label outside the colour rule.
inline QString BlackStyle()
{
    return StatusColorStyle(true, false);
}

// A label that shows text, with a style sheet when one is given.
inline LabelView TextView(const QString& text, const QString& style = QString())
{
    LabelView v;
    v.text = text;
    v.styleSheet = style;
    return v;
}

// The label placed gap pixels behind the end of another label's text.
inline LabelView PlacedBeside(LabelView v, const QString& label, int gap)
{
    v.besideLabel = label;
    v.besideGap = gap;
    return v;
}
