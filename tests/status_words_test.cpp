// The words a screen reader says for the status labels, and which caption
// names a control.
#include "config/ControlCaption.h"
#include "config/Kite3dStatus.h"
#include "config/KiteStatus.h"
#include "config/StatusWords.h"

#include <gtest/gtest.h>

namespace
{

// Words are built from the eye, the flip and the "None" ending of the picture name. An unknown
// ending such as "Sideways" gives an empty string, not a partial "left eye", so nothing misleading
// is spoken.
TEST(StatusWordsTest, PicturesInWords)
{
    const struct
    {
        const char* picture;
        const char* words;
    } cases[] = {
        {":/images/ledgreen.png", "green"},
        {":/images/ledred.png", "red"},
        {":/images/ledamber.png", "amber"},
        {":/images/ledoff.png", "off"},
        {":/images/Left.png", "left eye"},
        {":/images/RightFlipHorizontal.png", "right eye, flipped horizontally"},
        {":/images/LeftFlipHorzVertNone.png", "left eye, flipped horizontally and vertically, no video"},
        {":/images/RightNone.png", "right eye, no video"},
        {":/images/Kitea.png", ""},
        {":/images/LeftSideways.png", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusWords::PictureWords(QString::fromLatin1(c.picture)), QString::fromLatin1(c.words))
            << c.picture;
    // Every eye picture the Kite-3D page shows has words.
    for (const QString& picture : Kite3dStatus::AllEyePictures())
        EXPECT_FALSE(StatusWords::PictureWords(picture).isEmpty()) << picture.toStdString();
}

// A description joins the caption and the shown value with a colon. A picture is put into words
// first, and "---" is spoken as "none". A label without a caption gets no description.
TEST(StatusWordsTest, DescribeNamesTextsPicturesAndHiddenLabels)
{
    LabelViews views;
    views["mImageSdiIn1FormatLabel"] = TextView("1080i59.94");
    views["mImageLedIconLabel"].picture = ":/images/ledgreen.png";
    // The hidden label keeps its text so that the test can show it is left out: only the caption
    // may be spoken, not "Crop-On".
    LabelView hidden = TextView("Crop-On");
    hidden.visible = false;
    views["mImageHdmi2kCropLabel"] = hidden;
    views["mNotCaptioned"] = TextView("x");
    views["mInput3gbModeStatusLabel"] = TextView("---");
    const LabelViews described = StatusWords::Describe(views, StatusWords::KiteCaptions());
    EXPECT_EQ(described["mImageSdiIn1FormatLabel"].description, "SDI input link A: 1080i59.94");
    EXPECT_EQ(described["mImageLedIconLabel"].description, "LED: green");
    EXPECT_EQ(described["mImageHdmi2kCropLabel"].description, "Output channel and crop");
    EXPECT_TRUE(described["mNotCaptioned"].description.isEmpty());
    EXPECT_EQ(described["mInput3gbModeStatusLabel"].description, "3G-B mode on the module: none");
    EXPECT_EQ(described["mImageSdiIn1FormatLabel"].text, "1080i59.94") << "the shown text stays";
}

// Fails when a Kite status label is added without a caption, because Describe would then leave it
// silent. The LED is checked by name as well.
TEST(StatusWordsTest, EveryKiteStatusLabelHasACaption)
{
    QStringList captioned;
    for (const auto& entry : StatusWords::KiteCaptions())
        captioned << entry.first;
    for (const QString& name : KiteStatusLabelNames())
        EXPECT_TRUE(captioned.contains(name)) << name.toStdString();
    EXPECT_TRUE(captioned.contains("mImageLedIconLabel"));
}

// The nearest label to the left on the same line wins, and the result is an index into the list
// passed in, or -1 if none fits. In the third check, 0 therefore means labels[3]. The last box
// ends at x 224, 4 past the list's left edge at 220, and still counts.
TEST(ControlCaptionTest, CaptionOnTheControlsLine)
{
    const QRect combo(220, 40, 100, 22);
    // The list covers x 220 to 320 and y 40 to 62. Label 0 ends at 215, closer than label 3, which
    // ends at 80.
    const QVector<QRect> labels = {
        QRect(140, 44, 75, 16),  // 0: caption, left on the line
        QRect(330, 44, 60, 16),  // 1: status text right of the list
        QRect(140, 80, 75, 16),  // 2: the next line's caption
        QRect(20, 44, 60, 16),   // 3: farther left on the line
        QRect(222, 10, 60, 16),  // 4: above
    };
    EXPECT_EQ(ControlCaption::CaptionFor(combo, labels), 0);
    EXPECT_EQ(ControlCaption::CaptionFor(combo, {labels[1], labels[2], labels[4]}), -1);
    EXPECT_EQ(ControlCaption::CaptionFor(combo, {labels[3], labels[1]}), 0);
    // A caption box reaching a few pixels into the list still names it.
    EXPECT_EQ(ControlCaption::CaptionFor(combo, {QRect(150, 44, 74, 16)}), 0);
}

// A trailing colon and spaces are dropped, a single "&" is removed as a shortcut mark, and "&&"
// becomes a literal "&".
TEST(ControlCaptionTest, NameFromCaption)
{
    EXPECT_EQ(ControlCaption::NameFromCaption("Color Space:"), "Color Space");
    EXPECT_EQ(ControlCaption::NameFromCaption("&Installed: "), "Installed");
    EXPECT_EQ(ControlCaption::NameFromCaption("R&&D"), "R&D");
    EXPECT_EQ(ControlCaption::NameFromCaption("3G-B Mode"), "3G-B Mode");
}

}
