// Room for the texts of a page: labels grow about the edge their alignment
// keeps, follow the text they are placed behind, and texts of one line are
// set apart; colours on a dark window background; the width of a list popup.
#include "config/GroundStyle.h"
#include "config/LabelGeometry.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

using LabelGeometry::Anchor;
using LabelGeometry::Fit;
using LabelGeometry::Item;

Item Label(const char* name, QRect box, Anchor anchor, QSize text)
{
    Item item;
    item.name = QString::fromLatin1(name);
    item.box = box;
    item.anchor = anchor;
    item.text = text;
    return item;
}

const QRect kPage(0, 0, 709, 470);

TEST(LabelGeometryTest, ALabelGrowsAboutTheEdgeItsAlignmentKeeps)
{
    struct Case
    {
        const char* what;
        QRect box;
        Anchor anchor;
        QSize text;
        QRect expected;
    };
    const Case cases[] = {
        {"room enough stays", QRect(525, 55, 81, 11), Anchor::Left, QSize(60, 11), QRect(525, 55, 81, 11)},
        {"left grows right", QRect(525, 55, 81, 11), Anchor::Left, QSize(89, 11), QRect(525, 55, 89, 11)},
        {"right grows left", QRect(28, 99, 101, 11), Anchor::Right, QSize(107, 11), QRect(22, 99, 107, 11)},
        {"centre grows both ways", QRect(301, 142, 91, 20), Anchor::Centre, QSize(101, 17), QRect(296, 142, 101, 20)},
        // An 11 px box for a 17 px line: 3 px above, 3 below, same centre.
        {"height about the centre", QRect(537, 135, 71, 11), Anchor::Left, QSize(50, 17), QRect(537, 132, 71, 17)},
        {"both", QRect(38, 47, 91, 11), Anchor::Right, QSize(107, 17), QRect(22, 44, 107, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<QRect> boxes = Fit({Label("a", c.box, c.anchor, c.text)}, kPage);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], c.expected);
        EXPECT_EQ(boxes[0].center().y(), c.box.center().y());
    }
}

TEST(LabelGeometryTest, HiddenAndEmptyLabelsKeepTheirBox)
{
    Item hidden = Label("hidden", QRect(573, 163, 71, 11), Anchor::Left, QSize(77, 17));
    hidden.visible = false;
    const Item empty = Label("empty", QRect(130, 108, 320, 22), Anchor::Left, QSize());
    const QVector<QRect> boxes = Fit({hidden, empty}, kPage);
    EXPECT_EQ(boxes[0], hidden.box);
    EXPECT_EQ(boxes[1], empty.box);
}

TEST(LabelGeometryTest, APlacedLabelFollowsTheEndOfTheTextBeforeIt)
{
    // "HDMI" (34 px) at 525, the crop text 4 px behind it, in a chain with a
    // third label directly behind the second (gap 0).
    Item protocol = Label("protocol", QRect(525, 41, 81, 11), Anchor::Left, QSize(34, 17));
    Item crop = Label("crop", QRect(558, 41, 81, 11), Anchor::Left, QSize(89, 17));
    crop.behind = "protocol";
    crop.behindGap = 4;
    Item suffix = Label("suffix", QRect(600, 41, 30, 11), Anchor::Left, QSize(22, 17));
    suffix.behind = "crop";
    // The crop text's glyphs reach one pixel beyond its advance.
    crop.advance = 88;
    // Listed before the labels it follows: the order of the list does not matter.
    const QVector<QRect> boxes = Fit({suffix, crop, protocol}, kPage);
    EXPECT_EQ(boxes[2], QRect(525, 38, 81, 17));
    EXPECT_EQ(boxes[1], QRect(525 + 34 + 4, 38, 89, 17));
    EXPECT_EQ(boxes[0].left(), 525 + 34 + 4 + 88);
}

TEST(LabelGeometryTest, TextsOfOneLineThatWouldMeetAreSetApart)
{
    // "444 RGB" (55 px) at 525 and "Full" at 576: the second text moves behind the first.
    const Item space = Label("space", QRect(525, 69, 81, 11), Anchor::Left, QSize(55, 17));
    const Item range = Label("range", QRect(576, 69, 81, 11), Anchor::Left, QSize(25, 17));
    QVector<QRect> boxes = Fit({range, space}, kPage);
    EXPECT_EQ(boxes[1].left(), 525);
    EXPECT_EQ(boxes[0].left(), 525 + 55 + LabelGeometry::kTextGap);

    // Room enough: nothing moves.
    const Item narrow = Label("space", QRect(525, 69, 81, 11), Anchor::Left, QSize(40, 17));
    boxes = Fit({narrow, range}, kPage);
    EXPECT_EQ(boxes[1].left(), 576);

    // The line below does not count, though the grown boxes overlap.
    const Item below = Label("below", QRect(525, 83, 81, 11), Anchor::Left, QSize(60, 17));
    boxes = Fit({narrow, below}, kPage);
    EXPECT_EQ(boxes[1].left(), 525);
}

TEST(LabelGeometryTest, AMovedTextPushesTheNextOfItsLine)
{
    // Three texts in a row, each wider than the space before the next.
    const Item a = Label("a", QRect(0, 0, 30, 17), Anchor::Left, QSize(50, 17));
    const Item b = Label("b", QRect(40, 0, 30, 17), Anchor::Left, QSize(50, 17));
    const Item c = Label("c", QRect(80, 0, 30, 17), Anchor::Left, QSize(20, 17));
    const QVector<QRect> boxes = Fit({c, b, a}, kPage);
    EXPECT_EQ(boxes[2].left(), 0);
    EXPECT_EQ(boxes[1].left(), 54);
    EXPECT_EQ(boxes[0].left(), 108);
}

TEST(LabelGeometryTest, ALabelStaysInsideThePage)
{
    // Grown to the right past the page's edge, it moves left; grown above
    // the top, it moves down.
    const Item edge = Label("edge", QRect(660, 34, 30, 11), Anchor::Left, QSize(60, 17));
    const Item top = Label("top", QRect(10, 1, 50, 11), Anchor::Left, QSize(40, 17));
    QVector<QRect> boxes = Fit({edge, top}, kPage);
    EXPECT_EQ(boxes[0], QRect(649, 31, 60, 17));
    EXPECT_EQ(boxes[1], QRect(10, 0, 50, 17));

    // A box that sticks out with its text inside stays.
    const Item wide = Label("wide", QRect(536, 205, 201, 11), Anchor::Left, QSize(95, 17));
    EXPECT_EQ(Fit({wide}, kPage)[0], QRect(536, 202, 201, 17));

    // A label placed behind a text keeps its place behind it.
    Item space = Label("space", QRect(582, 112, 70, 11), Anchor::Left, QSize(90, 17));
    Item range = Label("range", QRect(638, 112, 40, 11), Anchor::Left, QSize(52, 17));
    range.behind = "space";
    range.behindGap = 4;
    boxes = Fit({space, range}, kPage);
    EXPECT_EQ(boxes[1].left(), boxes[0].left() + 90 + 4);

    // ... and where it would run past the edge, the line moves left as a
    // whole: "RGB 10Bit" (72 px) and "SMPTE" (52 px) end at the edge, as far
    // as an earlier text of the line allows.
    space.text = QSize(72, 17);
    boxes = Fit({space, range}, kPage);
    EXPECT_EQ(boxes[0].left(), 709 - 52 - 4 - 72);
    EXPECT_EQ(boxes[1].left(), 709 - 52);
    const Item before = Label("before", QRect(520, 112, 60, 11), Anchor::Left, QSize(58, 17));
    boxes = Fit({space, range, before}, kPage);
    EXPECT_EQ(boxes[0].left(), 520 + 58 + 4);
    EXPECT_EQ(boxes[1].left(), 520 + 58 + 4 + 72 + 4);

    // Without an area nothing is kept inside.
    boxes = Fit({edge}, QRect());
    EXPECT_EQ(boxes[0], QRect(660, 31, 60, 17));
}

TEST(LabelGeometryTest, TextsLeaveTheKeptPartsOfThePictureVisible)
{
    // The socket at 190..200; "Connected" ends at it, "USB" starts on it.
    const QRect socket(190, 141, 11, 18);
    struct Case
    {
        const char* what;
        QRect box;
        Anchor anchor;
        QSize text;
        int left; // where the text starts
    };
    const Case cases[] = {
        {"right-aligned text moves left", QRect(109, 146, 90, 11), Anchor::Right, QSize(70, 17),
         190 - LabelGeometry::kTextGap - 70},
        {"left-aligned text moves right", QRect(199, 140, 71, 20), Anchor::Left, QSize(31, 17),
         201 + LabelGeometry::kTextGap},
        {"centred text to the nearer side", QRect(185, 140, 40, 20), Anchor::Centre, QSize(30, 17),
         201 + LabelGeometry::kTextGap},
        {"touching counts", QRect(109, 146, 78, 11), Anchor::Right, QSize(70, 17),
         190 - LabelGeometry::kTextGap - 70},
        {"clear enough stays", QRect(109, 146, 71, 11), Anchor::Right, QSize(70, 17), 110},
        {"another line stays", QRect(150, 170, 71, 11), Anchor::Left, QSize(60, 17), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<QRect> boxes = Fit({Label("a", c.box, c.anchor, c.text)}, kPage, {socket});
        const QRect text = LabelGeometry::TextRect(boxes[0], c.anchor, c.text);
        EXPECT_EQ(text.left(), c.left);
        EXPECT_EQ(boxes[0].center().y(), c.box.center().y());
    }

    // Two parts side by side: a text moved off one does not land on the other.
    const QRect next(150, 141, 20, 18);
    const QVector<QRect> boxes = Fit({Label("a", QRect(120, 146, 78, 11), Anchor::Right, QSize(40, 17))}, kPage, {socket, next});
    const QRect text = LabelGeometry::TextRect(boxes[0], Anchor::Right, QSize(40, 17));
    EXPECT_FALSE(text.intersects(socket));
    EXPECT_FALSE(text.intersects(next));
    EXPECT_EQ(text.right(), 150 - LabelGeometry::kTextGap - 1);

    // A label placed behind a text keeps its place behind it.
    Item caption = Label("caption", QRect(100, 146, 40, 11), Anchor::Left, QSize(40, 17));
    Item behind = Label("behind", QRect(150, 146, 40, 11), Anchor::Left, QSize(30, 17));
    behind.behind = "caption";
    behind.behindGap = 50;
    EXPECT_EQ(Fit({caption, behind}, kPage, {socket})[1].left(), 190);
}

TEST(LabelGeometryTest, TextRectFollowsTheAnchor)
{
    const QRect box(10, 10, 100, 11);
    EXPECT_EQ(LabelGeometry::TextRect(box, Anchor::Left, QSize(40, 17)), QRect(10, 7, 40, 17));
    EXPECT_EQ(LabelGeometry::TextRect(box, Anchor::Right, QSize(40, 17)), QRect(70, 7, 40, 17));
    EXPECT_EQ(LabelGeometry::TextRect(box, Anchor::Centre, QSize(40, 17)), QRect(40, 7, 40, 17));
}

TEST(LabelGeometryTest, AListIsAsWideAsItsLongestEntryAndItsLineMakesWay)
{
    // 35 px of frame, padding and arrow around the widest entry.
    EXPECT_EQ(LabelGeometry::ListWidth(35, {}), 0);
    EXPECT_EQ(LabelGeometry::ListWidth(35, {40, 112, 90}), 147);

    // "3D Mode:" | list 130 wide | status: the list grows to 147 px, to
    // the right, and the status of its line moves behind it.
    const Item caption = Label("caption", QRect(320, 30, 90, 26), Anchor::Right, QSize(75, 17));
    const Item list = Label("list", QRect(415, 30, 130, 26), Anchor::Left, QSize(147, 26));
    const Item status = Label("status", QRect(550, 30, 90, 26), Anchor::Left, QSize(93, 17));
    const QVector<QRect> boxes = Fit({status, list, caption}, QRect());
    EXPECT_EQ(boxes[1], QRect(415, 30, 147, 26));
    EXPECT_EQ(boxes[0].left(), 415 + 147 + LabelGeometry::kTextGap);
    EXPECT_EQ(boxes[2], caption.box);
}

TEST(LabelGeometryTest, APopupIsAsWideAsItsLongestEntry)
{
    EXPECT_EQ(LabelGeometry::PopupWidth(150, {}), 150);
    EXPECT_EQ(LabelGeometry::PopupWidth(150, {90, 120}), 150);
    EXPECT_EQ(LabelGeometry::PopupWidth(150, {90, 231}), 231);
}

TEST(GroundStyleTest, DarknessOfTheWindowColour)
{
    EXPECT_FALSE(GroundStyle::IsDark(239, 239, 239)); // light desktop
    EXPECT_FALSE(GroundStyle::IsDark(255, 255, 255));
    EXPECT_TRUE(GroundStyle::IsDark(53, 53, 53)); // dark desktop
    EXPECT_TRUE(GroundStyle::IsDark(0, 0, 0));
    EXPECT_TRUE(GroundStyle::IsDark(40, 44, 52));
}

TEST(GroundStyleTest, ColoursOnTheWindowFollowTheGround)
{
    struct Case
    {
        const char* style;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {"color: black", "color: black", "color: palette(window-text)"},
        {"color: rgb(0,0,220)", "color: rgb(0,0,220)", "color: rgb(120,160,255)"},
        {"color: rgb(153,0,0)", "color: rgb(153,0,0)", "color: rgb(255,120,120)"},
        {"color: darkred", "color: darkred", "color: rgb(255,120,120)"},
        {"background-color: rgb(243, 243, 243);", "background-color: rgb(243, 243, 243);",
         "background-color: palette(window)"},
        {"background-color: rgb(204, 204, 204);", "background-color: rgb(204, 204, 204);",
         "background-color: palette(window)"},
        {"font: bold; color: white;", "font: bold; color: white;", "font: bold; color: white"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(GroundStyle::ForGround(QString::fromLatin1(c.style), false), QString::fromLatin1(c.light));
        EXPECT_EQ(GroundStyle::ForGround(QString::fromLatin1(c.style), true), QString::fromLatin1(c.dark));
    }
}

TEST(GroundStyleTest, EditableFieldsLoseTheGreyOfReadOnlyFields)
{
    const QString grey = QStringLiteral("background-color: rgb(243, 243, 243);");
    EXPECT_EQ(GroundStyle::FieldStyle(grey, false, false), grey);
    EXPECT_EQ(GroundStyle::FieldStyle(grey, true, false), QString());
    EXPECT_EQ(GroundStyle::FieldStyle(grey, false, true), QStringLiteral("background-color: palette(window)"));
    EXPECT_EQ(GroundStyle::FieldStyle(grey, true, true), QString());
    EXPECT_EQ(GroundStyle::FieldStyle(QStringLiteral("color: darkred; background-color: rgb(243,243,243)"), true, false),
              QStringLiteral("color: darkred"));
}

}
