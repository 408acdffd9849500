#pragma once

// Where the text labels of a page go when their texts are measured in the
// fonts of this desktop: a label whose text needs more room than its box
// grows, labels placed behind another label's text follow that text, and
// texts of one line that would run into each other are set one after the
// other. Decided without widgets; the page measures and applies.

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

namespace LabelGeometry
{

// The edge of its box the label's text keeps.
enum class Anchor
{
    Left,   // grows to the right
    Right,  // grows to the left
    Centre, // grows both ways
};

// The gap between two texts of one line that were set apart.
constexpr int kTextGap = 4;

struct Item
{
    QString name;
    // The box the form gives the label, in its parent's coordinates.
    QRect box;
    Anchor anchor = Anchor::Left;
    // The room the text needs: its width and its line height; empty for a
    // label without text.
    QSize text;
    // Where a text placed behind this one starts, from the start of this
    // text: its advance in its font; 0 takes the width of `text`.
    int advance = 0;
    // Hidden labels keep their box and are not in anyone's way.
    bool visible = true;
    // The label whose text this label follows, gap pixels behind its end;
    // empty leaves the label at its box.
    QString behind;
    int behindGap = 0;
};

// The box each item gets (same order as items): grown to hold its text
// (width about the anchored edge, height about the vertical centre), placed
// behind the text it follows, moved right behind an earlier text of its line
// that it would meet (kTextGap apart). A label not placed behind another
// is first moved so that its text lies inside `area` (when valid); a line of
// labels placed behind each other whose end would run past the area's edge
// moves left as a whole, as far as the texts before it allow. A label not
// placed behind another whose text would cover or touch a region of `clear`
// (parts of a picture that must stay visible) moves off it along its line,
// kTextGap clear of it: to the left when it keeps its right edge, to the
// right when it keeps its left edge, to the nearer side when centred. All
// items share one parent.
QVector<QRect> Fit(const QVector<Item>& items, const QRect& area, const QVector<QRect>& clear = {});

// The width a drop-down list opens with: the closed box's width, or more
// where an entry needs more room (entry widths as measured, margins and
// scroll bar of the popup included).
int PopupWidth(int boxWidth, const QVector<int>& entryWidths);

// The width a closed drop-down list needs to show each entry whole: the
// widest entry (as measured) and the list's own room (frame, padding and
// arrow, `chrome`); 0 for a list without entries.
int ListWidth(int chrome, const QVector<int>& entryWidths);

// The rectangle the text of a label with that box occupies.
QRect TextRect(const QRect& box, Anchor anchor, const QSize& text);

}
