// Kite-3D status rendering: format names, flip texts, eye pictures, pair
// layouts, colours and the control switch, from status register images.
#include "config/CKite3d.h"
#include "app/Translations.h"
#include "config/Kite3dStatus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

using namespace Kite3dStatus;

namespace
{

// Blue is for an automatic value that is in effect, dark red for one that is not and for a link
// without video. The texts are compared as they stand, blanks included.
const QString kBlue = QStringLiteral("color: rgb(0,0,220)");
const QString kRed = QStringLiteral("color: rgb(153,0,0)");
const QString kBlack = QStringLiteral("color: black");

// The two rectangles differ in size, 56 by 30 and 46 by 26: the second does not divide evenly in
// frame packed mode and so shows the rounding.
const QRect kHdmiRect(519, 94, 56, 30);
const QRect kSdiRect(566, 34, 46, 26);

// Builds a register image from pairs of index and value; registers that are not named stay 0.
// Nothing here checks the index against the size of the image.
StatusRegisters Regs(std::initializer_list<std::pair<int, int>> values)
{
    StatusRegisters r{};
    for (const auto& [index, value] : values)
        r[size_t(index)] = static_cast<unsigned char>(value);
    return r;
}

// Both links 1080i29.97 with video, 3D from SDI 1+2 side by side, output ok,
// control switch on, HDMI YCbCr 10 bit, LED green.
StatusRegisters Locked()
{
    // 0xC0 sets the two top bits, video present, with family 0 and code 0; 0x01 in the next
    // register picks the fractional rate, hence 29.97. 0x80 in register 10 is output ok, 0x02 in
    // register 11 the control switch, 0x03 in register 12 both inputs with mode 0 in the top bits,
    // and 0x40 in register 13 LED state 1.
    return Regs({{6, 0xC0}, {7, 0x01}, {8, 0xC0}, {9, 0x01}, {10, 0x80}, {11, 0x02}, {12, 0x03}, {13, 0x40}});
}

// Renders with both flags that Render demands set and, unless told otherwise, with default
// settings, which stand for Auto. The test that needs a flag off calls Render itself.
RenderView RenderOf(const StatusRegisters& regs, const Settings& settings = Settings())
{
    return Render(regs, settings, IconRects{kHdmiRect, kSdiRect}, true, true);
}

struct FormatCase
{
    // Goes into bits 7 and 6 of the link's first register. 3 is video; the rows with 0 and 2 give
    // "No Video" whatever their code.
    int present;
    int family;
    int code;
    bool fractional;
    // Goes above the fractional flag in the link's second register. In the family 1 rows the codes
    // 0 and 9 both give 625i25.
    int sdSystem;
    const char* input;  // without the progressive bit
    const char* output; // with the progressive bit set
};

// Runs a row four ways on both links: as input and as output, with the progressive bit clear and
// set. Just the last of these may give the output name, such as 1080p30 for code 2, where the
// input reads 1080i30.
TEST(Kite3dStatusTest, FormatNames)
{
    const FormatCase cases[] = {
        {3, 0, 0, true, 0, "1080i29.97", "1080i29.97"},
        {3, 0, 0, false, 0, "1080i30", "1080i30"},
        {3, 0, 1, true, 0, "1080i25", "1080i25"},
        {3, 0, 2, true, 0, "1080i29.97", "1080p29.97"},
        {3, 0, 2, false, 0, "1080i30", "1080p30"},
        {3, 0, 3, false, 0, "1080i25", "1080p25"},
        {3, 0, 4, true, 0, "1080p29.97", "1080p29.97"},
        {3, 0, 4, false, 0, "1080p30", "1080p30"},
        {3, 0, 5, false, 0, "1080p25", "1080p25"},
        {3, 0, 6, true, 0, "1080p23.98", "1080p23.98"},
        {3, 0, 6, false, 0, "1080p24", "1080p24"},
        {3, 0, 7, true, 0, "720p59.94", "720p59.94"},
        {3, 0, 7, false, 0, "720p60", "720p60"},
        {3, 0, 8, true, 0, "1080sf23.98", "1080p23.98"},
        {3, 0, 8, false, 0, "1080sf24", "1080p24"},
        {3, 0, 9, false, 0, "720p50", "720p50"},
        {3, 0, 10, false, 0, "720p30", "720p30"},
        {3, 0, 11, false, 0, "720p25", "720p25"},
        {3, 0, 12, false, 0, "720p24", "720p24"},
        {3, 0, 13, true, 0, "1080p59.94a", "1080p59.94a"},
        {3, 0, 13, false, 0, "1080p60a", "1080p60a"},
        {3, 0, 14, false, 0, "1080p50a", "1080p50a"},
        {3, 0, 15, false, 0, "No Video", "No Video"},
        {3, 1, 0, true, 2, "525i29.97", "525i29.97"},
        {3, 1, 0, false, 0, "625i25", "625i25"},
        {3, 1, 9, false, 3, "625i25", "625i25"},
        {3, 2, 13, true, 0, "1080p59.94a", "1080p59.94a"},
        {3, 2, 13, false, 0, "1080p60a", "1080p60a"},
        {3, 2, 14, false, 0, "1080p50a", "1080p50a"},
        {3, 2, 0, false, 0, "No Video", "No Video"},
        {3, 3, 0, false, 0, "No Video", "No Video"},
        {0, 0, 0, true, 0, "No Video", "No Video"},
        {2, 0, 5, false, 0, "No Video", "No Video"},
    };
    for (const FormatCase& c : cases) {
        for (Link link : {Link::One, Link::Two}) {
            const int a = link == Link::One ? 6 : 8;
            // Two bits for present, two for family, four for code: 3, 2 and 13 make 0xC0 + 0x20 +
            // 0x0D = 0xED.
            const int reg = c.present << 6 | c.family << 4 | c.code;
            const int system = c.sdSystem << 1 | (c.fractional ? 1 : 0);
            const StatusRegisters clear = Regs({{a, reg}, {a + 1, system}, {11, 0x00}});
            const StatusRegisters set = Regs({{a, reg}, {a + 1, system}, {11, 0x01}});
            const std::string what = std::string(c.input) + " link " + std::to_string(int(link)) + " code "
                                     + std::to_string(c.code);
            EXPECT_EQ(FormatName(clear, link, false), c.input) << what;
            EXPECT_EQ(FormatName(set, link, false), c.input) << what << ": inputs ignore the progressive bit";
            EXPECT_EQ(FormatName(clear, link, true), c.input) << what << ": bit clear";
            EXPECT_EQ(FormatName(set, link, true), c.output) << what << ": bit set";
        }
    }
}

TEST(Kite3dStatusTest, LinksReadTheirOwnRegisters)
{
    // Link one: 0xC7 is present with code 7, and 0x21 is flip 2 with the fractional bit. Link two:
    // 0x3F has no present bits, yet flip and system are still read from 0x34, as 3 in bits 5 and 4
    // and as 2 in the bits above bit 0.
    const StatusRegisters r = Regs({{6, 0xC7}, {7, 0x21}, {8, 0x3F}, {9, 0x34}});
    EXPECT_EQ(FormatName(r, Link::One, false), "720p59.94");
    EXPECT_EQ(FormatName(r, Link::Two, false), "No Video");
    EXPECT_EQ(ReadLink(r, Link::One).flip, 2);
    EXPECT_EQ(ReadLink(r, Link::Two).flip, 3);
    EXPECT_EQ(ReadLink(r, Link::Two).sdSystem, 2);
}

TEST(Kite3dStatusTest, FlipTexts)
{
    const struct
    {
        int flip;
        const char* status;
        const char* picture;
    } cases[] = {
        {0, "None", "No Flip"},          {1, "Horizontal", "Flip Horiz"}, {2, "Vertical", "Flip Vert"},
        {3, "Horiz/Vert", "Flip H/V"},   {4, "None", "No Flip"},          {-1, "None", "No Flip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlipStatusText(c.flip), c.status) << c.flip;
        EXPECT_EQ(FlipPictureText(c.flip), c.picture) << c.flip;
    }
}

TEST(Kite3dStatusTest, EyePictureNames)
{
    const struct
    {
        int flip;
        bool video;
        Eye eye;
        // The name is put together from the eye, the flip and "None" for a missing video. An
        // unknown flip such as 7 gives the upright picture, so that a name without a file cannot
        // come out.
        const char* name;
    } cases[] = {
        {0, true, Eye::Left, ":/images/Left.png"},
        {0, false, Eye::Left, ":/images/LeftNone.png"},
        {1, true, Eye::Left, ":/images/LeftFlipHorizontal.png"},
        {2, false, Eye::Left, ":/images/LeftFlipVerticalNone.png"},
        {3, true, Eye::Left, ":/images/LeftFlipHorzVert.png"},
        {0, true, Eye::Right, ":/images/Right.png"},
        {1, false, Eye::Right, ":/images/RightFlipHorizontalNone.png"},
        {2, false, Eye::Right, ":/images/RightFlipVerticalNone.png"},
        {3, false, Eye::Right, ":/images/RightFlipHorzVertNone.png"},
        {7, true, Eye::Right, ":/images/Right.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EyePicture(c.flip, c.video, c.eye), c.name) << c.name;

    const QStringList all = AllEyePictures();
    // Two eyes, four flips, with and without video: 2 * 4 * 2 = 16. The set of the same size shows
    // that no name comes twice.
    EXPECT_EQ(all.size(), 16);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 16);
}

// The picture names are resource names, the same in every language; the
// texts beside them follow the language.
TEST(Kite3dStatusTest, EyePictureNamesStayInAnyLanguage)
{
    // The application keeps references to argc and argv, so both must live as long as it does. It
    // ends with this test and takes the translation with it, so the other tests see the English
    // texts.
    int argc = 1;
    char name[] = "kite3d_status_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_EQ(Translations::Install(&app, QLocale(QLocale::German)), "de");
    EXPECT_EQ(FlipStatusText(0), "Keine");
    EXPECT_EQ(FlipPictureText(1), "Flip horiz.");
    EXPECT_EQ(EyePicture(1, false, Eye::Right), ":/images/RightFlipHorizontalNone.png");
    EXPECT_EQ(EyePicture(0, true, Eye::Left), ":/images/Left.png");
}

TEST(Kite3dStatusTest, PairLayouts)
{
    const struct
    {
        const char* what;
        QRect stored;
        int mode;
        bool threeD;
        // Given by two corner points, both of which belong to the rectangle. The left half runs
        // from 519 to 519 + 28 = 547 and is 29 wide, the right one from 547 to 575, one column
        // past the stored right edge 574.
        QRect first;
        QRect second;
    } cases[] = {
        // Side by side: two halves (W = 56, w = 28), sharing the middle column.
        {"hdmi side by side", kHdmiRect, 1, true, QRect(QPoint(519, 94), QPoint(547, 123)),
         QRect(QPoint(547, 94), QPoint(575, 123))},
        {"hdmi auto mode lays out side by side", kHdmiRect, 0, true, QRect(QPoint(519, 94), QPoint(547, 123)),
         QRect(QPoint(547, 94), QPoint(575, 123))},
        // Top/bottom: H = 30, h = 15.
        {"hdmi top/bottom", kHdmiRect, 2, true, QRect(QPoint(519, 94), QPoint(574, 109)),
         QRect(QPoint(519, 109), QPoint(574, 124))},
        // Frame packed moves the rectangle by (-3, -4) and (+4, +7).
        {"hdmi frame packed", kHdmiRect, 3, true, QRect(516, 90, 56, 30), QRect(523, 101, 56, 30)},
        {"sdi side by side", kSdiRect, 1, true, QRect(QPoint(566, 34), QPoint(589, 59)),
         QRect(QPoint(589, 34), QPoint(612, 59))},
        {"sdi top/bottom", kSdiRect, 2, true, QRect(QPoint(566, 34), QPoint(611, 47)),
         QRect(QPoint(566, 47), QPoint(611, 60))},
        // W = 46: 46*3/56 = 2.46 -> 2, 46/14 = 3.29 -> 3; H = 26: 26*2/15 = 3.47 -> 3, 26*7/30 = 6.07 -> 6.
        {"sdi frame packed", kSdiRect, 3, true, QRect(564, 31, 46, 26), QRect(569, 40, 46, 26)},
    };
    for (const auto& c : cases) {
        const PairLayout l = LayoutEyePair(c.stored, c.mode, c.threeD);
        EXPECT_EQ(l.first, c.first) << c.what;
        EXPECT_EQ(l.second, c.second) << c.what;
        EXPECT_TRUE(l.secondVisible) << c.what;
    }
    // Without 3D the mode has no effect: the first picture keeps the stored rectangle and the
    // second is hidden. Where the hidden one lies is left open.
    for (int mode = 0; mode < 4; ++mode) {
        const PairLayout l = LayoutEyePair(kHdmiRect, mode, false);
        EXPECT_EQ(l.first, kHdmiRect) << "no 3D, mode " << mode;
        EXPECT_FALSE(l.secondVisible) << "no 3D, mode " << mode;
    }
}

// Either flag alone stops the rendering. The last check shows that the same registers do render
// with both set.
TEST(Kite3dStatusTest, NothingIsRenderedWithoutControl)
{
    EXPECT_FALSE(Render(Locked(), Settings(), IconRects{kHdmiRect, kSdiRect}, false, true).render);
    EXPECT_FALSE(Render(Locked(), Settings(), IconRects{kHdmiRect, kSdiRect}, true, false).render);
    EXPECT_TRUE(RenderOf(Locked()).render);
}

TEST(Kite3dStatusTest, Colours)
{
    // Status label -> (agrees, active) decided from the output-ok bit and the
    // setting being Auto.
    const struct
    {
        const char* label;
        bool outputOk;
        // A fixed choice gives black whatever the output says, as in the rows with protocol 1 and
        // output not ok and with color space 3 and output ok. Auto leaves the choice between blue
        // and red to the output bit, except on the SDI labels, which stay blue here.
        Settings settings;
        const char* style;
    } cases[] = {
        {"mVideoHdmiProtocolStatusLabel", true, Settings(), "color: rgb(0,0,220)"},
        {"mVideoHdmiProtocolStatusLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideoHdmiProtocolStatusLabel", false, [] { Settings s; s.protocol = 1; return s; }(), "color: black"},
        {"mImageHdmiOutProtocolLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideoHdmiColorSpaceStatusLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideoHdmiColorSpaceStatusLabel", true, [] { Settings s; s.colorSpace = 3; return s; }(), "color: black"},
        {"mImageHdmiOutColorSpaceLabel", true, Settings(), "color: rgb(0,0,220)"},
        {"mVideoHdmiColorRangeStatusLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideoHdmiColorRangeStatusLabel", false, [] { Settings s; s.colorRange = 2; return s; }(), "color: black"},
        {"mAudioSelectStatusLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mAudioSelectStatusLabel", true, [] { Settings s; s.hdmiAudioOut = 2; return s; }(), "color: black"},
        {"mImageHdmiOutAudioChannelsLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideo3dModeStatusLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mVideo3dModeStatusLabel", true, [] { Settings s; s.hdmi3dMode = 1; return s; }(), "color: black"},
        // The input select status agrees always; only Auto makes it active.
        {"mVideoSdiInSelectStatusLabel", false, Settings(), "color: rgb(0,0,220)"},
        {"mVideoSdiInSelectStatusLabel", false, [] { Settings s; s.hdmiVideoSelect = 3; return s; }(), "color: black"},
        {"mImageHdmiOutSelectLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mImageHdmiOutSelectLabel", true, [] { Settings s; s.hdmiVideoSelect = 3; return s; }(), "color: black"},
        {"mImageHdmiOut3dModeLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mImageSdiOutSelectLabel", false, Settings(), "color: rgb(0,0,220)"},
        {"mImageSdiOut3dModeLabel", false, Settings(), "color: rgb(0,0,220)"},
        {"mImageSdiOut3dModeLabel", false, [] { Settings s; s.hdmi3dMode = 2; return s; }(), "color: black"},
        // Formats: the HDMI format follows output ok, the SDI output is always blue.
        {"mImageHdmiOutFormatLabel", false, Settings(), "color: rgb(153,0,0)"},
        {"mImageHdmiOutFormatLabel", true, Settings(), "color: rgb(0,0,220)"},
        {"mImageSdiOutFormatLabel", false, Settings(), "color: rgb(0,0,220)"},
        {"mImageSdiIn1FormatLabel", false, Settings(), "color: rgb(0,0,220)"},
    };
    for (const auto& c : cases) {
        StatusRegisters r = Locked();
        r[10] = c.outputOk ? 0x80 : 0x00;
        const RenderView v = RenderOf(r, c.settings);
        // Fatal and needed: on a const map, [] gives an empty view for an unknown label, and the
        // failure would then read like a wrong colour.
        ASSERT_TRUE(v.labels.contains(c.label)) << c.label;
        EXPECT_EQ(v.labels[c.label].styleSheet, c.style) << c.label << " output ok " << c.outputOk;
    }
}

TEST(Kite3dStatusTest, AutoSelectShowsSdi1WithA3dPair)
{
    StatusRegisters r = Locked();
    // Select 0 is a mixed case: the status texts say "SDI 1" and "2D", while the output picture
    // shows 3D with both eyes.
    r[12] = 0x00; // input select 0, side by side
    const RenderView v = RenderOf(r);
    EXPECT_EQ(v.labels["mVideoSdiInSelectStatusLabel"].text, "SDI 1");
    EXPECT_EQ(v.labels["mVideo3dModeStatusLabel"].text, "2D");
    EXPECT_EQ(v.labels["mVideo3dModeStatusLabel"].styleSheet, kBlue);
    EXPECT_EQ(v.labels["mImageHdmiOutSelectLabel"].text, "3D");
    EXPECT_TRUE(v.labels["mImageHdmiOutIcon2Label"].visible);
    EXPECT_EQ(v.labels["mImageHdmiOutIconLabel"].picture, ":/images/Left.png");
    EXPECT_EQ(v.labels["mImageHdmiOutIcon2Label"].picture, ":/images/Right.png");
    EXPECT_EQ(v.geometries["mImageHdmiOutIcon2Label"], QRect(QPoint(547, 94), QPoint(575, 123)));
}

TEST(Kite3dStatusTest, ThreeDSuffixesFollowTheirSelectLabels)
{
    const struct
    {
        int mode;
        const char* suffix;
        const char* status;
    } cases[] = {{0, "-SS", "Side by Side"}, {1, "-SS", "Side by Side"}, {2, "-TB", "Top Bottom"}, {3, "-FP", "Frame Packed"}};
    for (const auto& c : cases) {
        StatusRegisters r = Locked();
        // The mode sits in bits 7 and 6 above select 3: mode 2 gives 0x83, mode 3 gives 0xC3.
        // Modes 0 and 1 must look the same.
        r[12] = static_cast<unsigned char>(c.mode << 6 | 0x03);
        const RenderView v = RenderOf(r);
        EXPECT_EQ(v.labels["mVideo3dModeStatusLabel"].text, c.status);
        for (const char* select : {"mImageHdmiOutSelectLabel", "mImageSdiOutSelectLabel"}) {
            // Turns mImageSdiOutSelectLabel into mImageSdiOut3dModeLabel, the label whose text
            // follows without a gap, so that the two read "SDI 3D-TB", for example.
            const QString suffixLabel = QString::fromLatin1(select).replace("SelectLabel", "3dModeLabel");
            const LabelView s = v.labels[suffixLabel];
            EXPECT_EQ(s.text, c.suffix) << suffixLabel;
            EXPECT_TRUE(s.visible) << suffixLabel;
            EXPECT_EQ(s.besideLabel, select) << suffixLabel;
            EXPECT_EQ(s.besideGap, 0) << suffixLabel;
        }
        EXPECT_EQ(v.labels["mImageSdiOutSelectLabel"].text, "SDI 3D");
        // Compared with LayoutEyePair itself, whose numbers PairLayouts checks; what counts here
        // is that the HDMI and SDI pictures get the layout of their own rectangle.
        EXPECT_EQ(v.geometries["mImageHdmiOutIconLabel"], LayoutEyePair(kHdmiRect, c.mode, true).first);
        EXPECT_EQ(v.geometries["mImageSdiOutIcon2Label"], LayoutEyePair(kSdiRect, c.mode, true).second);
    }
    const RenderView v = RenderOf(Locked());
    EXPECT_EQ(v.labels["mImageHdmiOutSelectLabel"].besideLabel, "mImageHdmiOutProtocolLabel");
    EXPECT_EQ(v.labels["mImageHdmiOutSelectLabel"].besideGap, 4);
    EXPECT_EQ(v.labels["mImageHdmiOutColorRangeLabel"].besideLabel, "mImageHdmiOutColorSpaceLabel");
    EXPECT_EQ(v.labels["mImageHdmiOutColorRangeLabel"].besideGap, 4);
}

TEST(Kite3dStatusTest, SingleInputShowsOnePictureInTheStoredRectangle)
{
    const struct
    {
        // 1 picks the left eye from link one, 2 the right eye from link two. The picture and the
        // format on both outputs come from the picked link, so 2 shows "No Video" although link
        // one has video.
        int select;
        const char* hdmi;
        const char* sdi;
        const char* picture;
        const char* format;
    } cases[] = {
        {1, "Left", "SDI Left", ":/images/LeftFlipVertical.png", "1080i29.97"},
        {2, "Right", "SDI Right", ":/images/RightFlipHorizontalNone.png", "No Video"},
    };
    for (const auto& c : cases) {
        StatusRegisters r = Locked();
        r[7] = 0x21;  // left flipped vertically
        r[8] = 0x3F;  // link 2 without video
        r[9] = 0x10;  // right flipped horizontally
        r[12] = static_cast<unsigned char>(0xC0 | c.select); // frame packed is ignored in 2D
        const RenderView v = RenderOf(r);
        EXPECT_EQ(v.labels["mImageHdmiOutSelectLabel"].text, c.hdmi);
        EXPECT_EQ(v.labels["mImageSdiOutSelectLabel"].text, c.sdi);
        EXPECT_EQ(v.labels["mImageHdmiOutIconLabel"].picture, c.picture);
        EXPECT_EQ(v.labels["mImageSdiOutIconLabel"].picture, c.picture);
        EXPECT_EQ(v.geometries["mImageHdmiOutIconLabel"], kHdmiRect);
        EXPECT_EQ(v.geometries["mImageSdiOutIconLabel"], kSdiRect);
        for (const char* hidden : {"mImageHdmiOutIcon2Label", "mImageSdiOutIcon2Label", "mImageHdmiOut3dModeLabel",
                                   "mImageSdiOut3dModeLabel"})
            EXPECT_FALSE(v.labels[hidden].visible) << hidden;
        EXPECT_EQ(v.labels["mImageHdmiOutFormatLabel"].text, c.format);
        EXPECT_EQ(v.labels["mImageSdiOutFormatLabel"].text, c.format);
    }
}

TEST(Kite3dStatusTest, LinkWithoutVideoShowsNoneVariantInDarkRed)
{
    StatusRegisters r = Locked();
    // No present bits, and in the next register flip 3. A lost signal changes the format text and
    // picks the None picture but keeps the flip, on the input and on the second output picture
    // alike; link one must not change.
    r[8] = 0x3F;
    r[9] = 0x30;
    const RenderView v = RenderOf(r);
    EXPECT_EQ(v.labels["mImageSdiIn2IconLabel"].picture, ":/images/RightFlipHorzVertNone.png");
    EXPECT_EQ(v.labels["mImageSdiIn2FormatLabel"].text, "No Video");
    EXPECT_EQ(v.labels["mImageSdiIn2FormatLabel"].styleSheet, kRed);
    EXPECT_EQ(v.labels["mImageSdiIn2TransLabel"].text, "Flip H/V");
    EXPECT_EQ(v.labels["mVideoRightFlipStatusLabel"].text, "Horiz/Vert");
    EXPECT_EQ(v.labels["mImageHdmiOutIcon2Label"].picture, ":/images/RightFlipHorzVertNone.png");
    EXPECT_EQ(v.labels["mImageSdiIn1IconLabel"].picture, ":/images/Left.png");
    EXPECT_EQ(v.labels["mImageSdiIn1FormatLabel"].styleSheet, kBlue);
}

TEST(Kite3dStatusTest, SegmentedFrameInputIsProgressiveOnTheOutputs)
{
    StatusRegisters r = Locked();
    r[6] = 0xC8; // code 8
    // Bit 0 is the progressive bit; bit 1 has to stay set, since it is the control switch that
    // Locked turns on.
    r[11] = 0x03;
    const RenderView v = RenderOf(r);
    // Code 8 with the fractional bit of register 7 is 1080sf23.98. Inputs ignore the progressive
    // bit and keep "sf"; both outputs show "p".
    EXPECT_EQ(v.labels["mImageSdiIn1FormatLabel"].text, "1080sf23.98");
    EXPECT_EQ(v.labels["mImageHdmiOutFormatLabel"].text, "1080p23.98");
    EXPECT_EQ(v.labels["mImageSdiOutFormatLabel"].text, "1080p23.98");
}

TEST(Kite3dStatusTest, ControlSwitchDisablesListsButKeepsLabels)
{
    StatusRegisters r = Locked();
    RenderView on = RenderOf(r);
    EXPECT_TRUE(on.combosEnabled);
    EXPECT_FALSE(on.offlineLineVisible);
    // Clears the control switch. The lists lock and the offline line appears, but Render still
    // delivers the labels, so the status stays readable.
    r[11] = 0x00;
    const RenderView off = RenderOf(r);
    EXPECT_FALSE(off.combosEnabled);
    EXPECT_TRUE(off.offlineLineVisible);
    for (const QString& name : SwitchedLabelNames()) {
        if (name.contains("Icon2") || name.contains("3dModeLabel") || name == "mImageHdmiOutColorRangeLabel")
            continue; // decided by the layout, not by the switch
        ASSERT_TRUE(off.labels.contains(name)) << name;
        EXPECT_TRUE(off.labels[name].visible) << name;
    }
    EXPECT_EQ(SwitchedLabelNames().size(), 31);
}

TEST(Kite3dStatusTest, OutputTexts)
{
    StatusRegisters r = Locked();
    // 0x03 + 0x08 + 0x20 = 0x2B: select 3, color space 2 in bits 3 and 2, protocol 2 in bits 5 and
    // 4. Register 13 likewise has two fields of two bits below its LED bits.
    r[12] = 0x03 | 2 << 2 | 2 << 4; // RGB 10 bit, DVI
    r[13] = 0x40 | 2 << 2 | 2 << 4; // full range, 8 channels
    Settings s;
    // This one comes from the settings, not from a register. Choice n covers the channels 2n + 1
    // and 2n + 2: 2 gives 5 and 6, and the default 0 gives 1 and 2.
    s.analogAudioOut = 2;
    const RenderView v = RenderOf(r, s);
    EXPECT_EQ(v.labels["mVideoHdmiProtocolStatusLabel"].text, "DVI");
    EXPECT_EQ(v.labels["mImageHdmiOutProtocolLabel"].text, "DVI");
    EXPECT_EQ(v.labels["mVideoHdmiColorSpaceStatusLabel"].text, "RGB 10Bit");
    EXPECT_EQ(v.labels["mVideoHdmiColorRangeStatusLabel"].text, "FULL");
    EXPECT_TRUE(v.labels["mImageHdmiOutColorRangeLabel"].visible);
    EXPECT_EQ(v.labels["mAudioSelectStatusLabel"].text, "8 Channel");
    EXPECT_EQ(v.labels["mImageHdmiOutAudioChannelsLabel"].text, "8 Ch Audio");
    EXPECT_EQ(v.labels["mAudioAnalogStatusLabel"].text, "Channel 5+6");
    EXPECT_EQ(v.labels["mImageAudioLeftStatusLabel"].text, "Channel 5");
    EXPECT_EQ(v.labels["mImageAudioRightStatusLabel"].text, "Channel 6");

    r[12] = 0x03 | 3 << 2;
    r[13] = 0x00;
    const RenderView y = RenderOf(r);
    EXPECT_EQ(y.labels["mImageHdmiOutColorSpaceLabel"].text, "YCbCr 10Bit");
    EXPECT_FALSE(y.labels["mImageHdmiOutColorRangeLabel"].visible);
    EXPECT_EQ(y.labels["mVideoHdmiProtocolStatusLabel"].text, "HDMI");
    EXPECT_EQ(y.labels["mAudioSelectStatusLabel"].text, "2 Channel");
    EXPECT_EQ(y.labels["mAudioAnalogStatusLabel"].text, "Channel 1+2");
}

TEST(Kite3dStatusTest, LedPictures)
{
    const char* const leds[] = {":/images/ledoff.png", ":/images/ledgreen.png", ":/images/ledred.png",
                                ":/images/ledamber.png"};
    for (int state = 0; state < 4; ++state) {
        StatusRegisters r = Locked();
        // The state is the top two bits of register 13: 0x00, 0x40, 0x80 and 0xC0 for off, green,
        // red and amber. The order of leds must match it.
        r[13] = static_cast<unsigned char>(state << 6);
        EXPECT_EQ(RenderOf(r).labels["mImageLedIconLabel"].picture, leds[state]) << state;
    }
}

TEST(Kite3dStatusTest, FillSetsListsOnlyWithControl)
{
    CKite3d block(0, 0);
    // Three fields get different values, so that a list filled from the wrong field shows; the
    // analog list, left alone, must stay at 0.
    block._hdmiVideoSelect = 2;
    block._inputFlipRight = 3;
    block._hdmiAudioOut = 1;
    const FillView on = Fill(Settings::FromBlock(block), true, true);
    EXPECT_EQ(on.comboIndexes.size(), 9);
    EXPECT_EQ(on.comboIndexes["mVideoSdiInSelectComboBox"], 2);
    EXPECT_EQ(on.comboIndexes["mVideoRightFlipComboBox"], 3);
    EXPECT_EQ(on.comboIndexes["mAudioHdmiSelectComboBox"], 1);
    EXPECT_EQ(on.comboIndexes["mAudioAnalogSelectComboBox"], 0);
    EXPECT_TRUE(on.combosEnabled);
    EXPECT_TRUE(on.labelsVisible);
    // No value means that Fill says nothing about the offline line with control present; without
    // control it gives false, which is a value.
    EXPECT_FALSE(on.offlineLineVisible.has_value());

    const FillView off = Fill(Settings::FromBlock(block), true, false);
    EXPECT_TRUE(off.comboIndexes.isEmpty());
    EXPECT_FALSE(off.combosEnabled);
    EXPECT_FALSE(off.labelsVisible);
    // Fatal, because reading an optional without a value is undefined.
    ASSERT_TRUE(off.offlineLineVisible.has_value());
    EXPECT_FALSE(*off.offlineLineVisible);
}

}
