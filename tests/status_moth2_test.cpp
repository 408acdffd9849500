// MOTH2 status rendering: input format and raster names, output texts, the
// HDMI audio override, DVI "No Audio", colour rules, placement and LED.
#include "config/CMoth2.h"
#include "config/Moth2Status.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

// These are the style sheets the tests expect: blue for a reported value while the output is good,
// dark red when the output or the SDI input is missing, and black for a value fixed by a setting
// or one that does not follow the output state.
const QString kBlack = QStringLiteral("color: black");
const QString kBlue = QStringLiteral("color: rgb(0,0,220)");
const QString kDarkRed = QStringLiteral("color: rgb(153,0,0)");

// Describes a module state as separate codes, which Registers packs into the bytes the renderer
// reads. The defaults give a working 1080i59.94 input and a good 1080i output at 60/59.94, so a
// test changes just the fields it is about. Values are not masked when packed: colorSpace,
// protocol, deepColor and colorRange must stay within 0 to 3, and line, inputRate, hdmiAudio,
// scaling, frameRate and standard within 0 to 15, or they spill into neighbouring bits.
struct Moth2Input
{
    bool present = true;
    bool is2k = false;
    int line = 0;
    int inputRate = 2;
    bool outputOk = true;
    int raster = 52;
    // The codes are 1 for 422 YCbCr, 2 for 444 RGB and 3 for 444 YCbCr. Only code 2 makes the
    // colour range label on the picture visible.
    int colorSpace = 3;
    // Code 2 reads as DVI and 3 as HDMI. DVI also replaces the audio text on the picture with "No
    // Audio".
    int protocol = 1;
    int deepColor = 1;
    int colorRange = 1;
    // This is a code, not a channel count: 1 reads as "2 Channels" and 2 as "8 Channels".
    int hdmiAudio = 1;
    int scaling = 1;
    int frameRate = 6;
    int standard = 4;

    // Builds the register block by shifting each code to its bit position. Registers not assigned
    // here stay zero, so a rendered text can depend only on the fields above and the settings
    // block.
    StatusRegisters Registers() const
    {
        StatusRegisters r{};
        r[13] = uint8_t((line << 4) | inputRate);
        r[15] = uint8_t((present ? 0x80 : 0) | (is2k ? 0x40 : 0));
        r[20] = outputOk ? 0x80 : 0x00;
        r[24] = uint8_t(raster);
        // Four two-bit codes share this byte. The defaults 1, 1, 3 and 1 give 0x40 | 0x10 | 0x0C |
        // 0x01 = 0x5D.
        r[45] = uint8_t((colorRange << 6) | (deepColor << 4) | (colorSpace << 2) | protocol);
        r[46] = uint8_t((scaling << 4) | hdmiAudio);
        // The defaults, standard 4 and frame rate 6, give 0x46, shown as "1080i" and "60/59.94".
        r[47] = uint8_t((standard << 4) | frameRate);
        return r;
    }
};

// Renders from both sources a status label can draw on: the registers say what the module reports,
// the block holds the settings. Tests that compare an automatic with a fixed setting pass their
// own block.
LabelViews Render(const Moth2Input& in, const CMoth2& block)
{
    return Moth2StatusViews(in.Registers(), block);
}

// Uses a fresh block, for which ColourRules expects the automatic colours, so reported values show
// through without an override.
LabelViews Render(const Moth2Input& in)
{
    const CMoth2 block(0, 0);
    return Render(in, block);
}

TEST(Moth2StatusTest, InputFormatNames)
{
    struct Case
    {
        int line, rate;
        bool is2k;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, false, "1080i59.94"}, {0, 7, false, "1080psf23.98"}, {0, 8, false, "1080i50"},
        {0, 6, true, "2K1080psf24"}, {1, 8, false, "720p50"},       {2, 4, false, "525i29.97"},
        {3, 5, false, "625i25"},     {4, 3, false, "1080p30"},      {5, 6, false, "2K1556psf24"},
        {6, 13, false, "1080i15"},   {7, 14, false, "1080i14.98"},  {0, 0, false, "1080i60"},
        {0, 15, false, "1080i60"},   {4, 9, true, "2K1080p60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Moth2InputFormatText(c.line, c.rate, c.is2k), QString::fromLatin1(c.text)) << c.line << "/" << c.rate;

    // on the picture: both input and loop output, "No Video" without input
    Moth2Input in;
    in.line = 0;
    in.inputRate = 7;
    LabelViews v = Render(in);
    EXPECT_EQ(v["mImageSdiInFormatLabel"].text, QStringLiteral("1080psf23.98"));
    EXPECT_EQ(v["mImageSdiOutFormatLabel"].text, QStringLiteral("1080psf23.98"));
    EXPECT_EQ(v["mImageSdiInFormatLabel"].styleSheet, kBlue);
    // Only the present bit changes; the line and rate codes still describe 1080psf23.98. "No
    // Video" must therefore come from the missing input alone. The input label turns dark red, but
    // the loop output label stays blue because its colour does not follow the input.
    in.present = false;
    v = Render(in);
    EXPECT_EQ(v["mImageSdiInFormatLabel"].text, QStringLiteral("No Video"));
    EXPECT_EQ(v["mImageSdiOutFormatLabel"].text, QStringLiteral("No Video"));
    EXPECT_EQ(v["mImageSdiInFormatLabel"].styleSheet, kDarkRed);
    EXPECT_EQ(v["mImageSdiOutFormatLabel"].styleSheet, kBlue);
}

TEST(Moth2StatusTest, RasterTexts)
{
    struct Case
    {
        int first, last;
        const char* text;
    };
    // The ranges join without a gap from 0 to 63, so each of these 64 codes is checked, including
    // both ends of a range. Codes 56 to 63 have no known size and must give "(?x?)" instead of the
    // text of a neighbouring range.
    const Case cases[] = {
        {0, 3, "(1920x1200)"},   {4, 11, "(1920x1080p)"}, {12, 15, "(1680x1050)"}, {16, 19, "(1600x1200)"},
        {20, 23, "(1280x1024)"}, {24, 31, "(1280x720p)"}, {32, 35, "(1024x768)"},  {36, 39, "(720x576p)"},
        {40, 43, "(720x480p)"},  {44, 47, "(720x576i)"},  {48, 51, "(720x480i)"},  {52, 55, "(1920x1080i)"},
        {56, 63, "(?x?)"},
    };
    for (const Case& c : cases) {
        for (int raster = c.first; raster <= c.last; ++raster) {
            EXPECT_EQ(Moth2RasterText(raster), QString::fromLatin1(c.text)) << raster;
            Moth2Input in;
            in.raster = raster;
            // The same code goes through the register and the renderer too, which would reveal a
            // label fed from the wrong byte even when the text function is right.
            EXPECT_EQ(Render(in)["mImageHdmiGeometryLabel"].text, QString::fromLatin1(c.text)) << raster;
        }
    }
}

TEST(Moth2StatusTest, StandardAndFrameRateTexts)
{
    // The array index is the four-bit code. Codes 0, 1 and 10 to 15 read as "Native", so
    // unassigned values still give a text.
    const char* standards[16] = {"Native", "Native", "720p",   "1080p",  "1080i",  "480i",   "480p",   "576i",
                                 "576p",   "WUXGA",  "Native", "Native", "Native", "Native", "Native", "Native"};
    // Here codes 0, 1 and 7 to 14 share "24/23.98", while 15 is "VESA" and not part of that
    // fallback.
    const char* rates[16] = {"24/23.98", "24/23.98", "25",       "30/29.97", "48/47.95", "50",       "60/59.94", "24/23.98",
                             "24/23.98", "24/23.98", "24/23.98", "24/23.98", "24/23.98", "24/23.98", "24/23.98", "VESA"};
    // One code goes into both halves of the register: code 4 gives 0x44 and must read "1080i" as a
    // standard but "48/47.95" as a rate. Since the two tables differ, swapped halves would fail.
    for (int code = 0; code < 16; ++code) {
        Moth2Input in;
        in.standard = code;
        in.frameRate = code;
        const LabelViews v = Render(in);
        EXPECT_EQ(v["mVideoStandardStatusLabel"].text, QString::fromLatin1(standards[code])) << code;
        EXPECT_EQ(v["mImageDviOutStandardLabel"].text, QString::fromLatin1(standards[code])) << code;
        EXPECT_EQ(v["mVideoFrameRateStatusLabel"].text, QString::fromLatin1(rates[code])) << code;
        EXPECT_EQ(v["mImageDviOutRateLabel"].text, QString::fromLatin1(rates[code])) << code;
    }
}

TEST(Moth2StatusTest, OutputTexts)
{
    struct Case
    {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing. It receives both
        // sources, so a row can set the reported code, the setting, or both to conflicting values.
        void (*set)(Moth2Input&, CMoth2&);
        const char* text;
    };
    // Analog audio setting n selects channels 2n + 1 and 2n + 2: setting 2 gives "Channel 5+6" on
    // the status label, and 5 and 6 on the left and right picture labels. Setting 7 is out of
    // range and falls back to the first pair. The last row changes nothing: its text is expected
    // even though the default line code 0 is not an SD line.
    const Case cases[] = {
        {"mVideoColorSpaceStatusLabel", [](Moth2Input& i, CMoth2&) { i.colorSpace = 2; }, "444 RGB"},
        {"mVideoColorSpaceStatusLabel", [](Moth2Input& i, CMoth2&) { i.colorSpace = 3; }, "444 YCbCr"},
        {"mImageDviOutColorSpaceLabel", [](Moth2Input& i, CMoth2&) { i.colorSpace = 1; }, "422 YCbCr"},
        {"mVideoSDFormatStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputSDFormat = 1; }, "Anamorphic"},
        {"mVideoSDFormatStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputSDFormat = 0; }, "Normal"},
        {"mVideoProtocolStatusLabel", [](Moth2Input& i, CMoth2&) { i.protocol = 2; }, "DVI"},
        {"mImageDviOutProtocolLabel", [](Moth2Input& i, CMoth2&) { i.protocol = 3; }, "HDMI"},
        {"mVideoDeepColorStatusLabel", [](Moth2Input& i, CMoth2&) { i.deepColor = 2; }, "On"},
        {"mVideoDeepColorStatusLabel", [](Moth2Input& i, CMoth2&) { i.deepColor = 1; }, "Off"},
        {"mVideoColorRangeStatusLabel", [](Moth2Input& i, CMoth2&) { i.colorRange = 2; }, "Full"},
        {"mImageDviOutColorRangeLabel", [](Moth2Input& i, CMoth2&) { i.colorRange = 3; }, "SMPTE"},
        {"mVideoHdmiChannelStatusLabel", [](Moth2Input& i, CMoth2&) { i.hdmiAudio = 2; }, "8 Channels"},
        {"mVideoHdmiChannelStatusLabel", [](Moth2Input& i, CMoth2&) { i.hdmiAudio = 1; }, "2 Channels"},
        // a fixed setting wins over the module's value
        {"mVideoHdmiChannelStatusLabel", [](Moth2Input& i, CMoth2& b) { i.hdmiAudio = 1, b._outputHDMIAudioChannels = 2; }, "8 Channels"},
        {"mVideoHdmiChannelStatusLabel", [](Moth2Input& i, CMoth2& b) { i.hdmiAudio = 2, b._outputHDMIAudioChannels = 1; }, "2 Channels"},
        {"mImageHdmiOutAudioChLabel", [](Moth2Input& i, CMoth2& b) { i.hdmiAudio = 1, b._outputHDMIAudioChannels = 2; }, "8 Channels"},
        {"mVideoAnalogChannelStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 0; }, "Channel 1+2"},
        {"mVideoAnalogChannelStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 1; }, "Channel 3+4"},
        {"mVideoAnalogChannelStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 2; }, "Channel 5+6"},
        {"mVideoAnalogChannelStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 3; }, "Channel 7+8"},
        {"mVideoAnalogChannelStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 7; }, "Channel 1+2"},
        {"mImageAudioLeftStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 2; }, "Channel 5"},
        {"mImageAudioRightStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 2; }, "Channel 6"},
        {"mImageAudioRightStatusLabel", [](Moth2Input&, CMoth2& b) { b._outputAnalogAudio = 3; }, "Channel 8"},
        {"mVideoScalingStatusLabel", [](Moth2Input& i, CMoth2&) { i.scaling = 2; }, "Scale"},
        {"mImageHdmiScaleLabel", [](Moth2Input& i, CMoth2&) { i.scaling = 1; }, "1:1"},
        {"mImageDviOutDeepColorLabel", [](Moth2Input& i, CMoth2&) { i.deepColor = 2; }, "Deep-Color"},
        {"mImageHdmiSdFormatLabel", [](Moth2Input&, CMoth2&) {}, "SD-Anamorphic"},
    };
    for (const Case& c : cases) {
        // Input and block are made anew for each row, so a setting from one row cannot override
        // the code tested in the next.
        Moth2Input in;
        CMoth2 block(0, 0);
        c.set(in, block);
        const LabelViews v = Render(in, block);
        // A missing label ends the whole test here, so it is reported as missing and not as a
        // wrong text.
        ASSERT_TRUE(v.contains(c.label)) << c.label;
        EXPECT_EQ(v[c.label].text, QString::fromLatin1(c.text)) << c.label << " expected " << c.text;
    }
}

// The reported code and the setting both ask for 8 channels, so "No Audio" can come only from the
// DVI protocol. The bad output then tells the colour rules apart: the picture label turns dark red
// despite the fixed setting, while the status label keeps its text and the black of a fixed value.
TEST(Moth2StatusTest, DviShowsNoAudioOnThePictureOnly)
{
    Moth2Input in;
    in.protocol = 2;
    in.hdmiAudio = 2;
    in.outputOk = false;
    CMoth2 block(0, 0);
    block._outputHDMIAudioChannels = 2;
    const LabelViews v = Render(in, block);
    EXPECT_EQ(v["mImageHdmiOutAudioChLabel"].text, QStringLiteral("No Audio"));
    EXPECT_EQ(v["mImageHdmiOutAudioChLabel"].styleSheet, kDarkRed); // always active
    EXPECT_EQ(v["mVideoHdmiChannelStatusLabel"].text, QStringLiteral("8 Channels"));
    EXPECT_EQ(v["mVideoHdmiChannelStatusLabel"].styleSheet, kBlack);
}

TEST(Moth2StatusTest, ColourRules)
{
    struct Case
    {
        const char* label;
        void (*fix)(CMoth2&);
    };
    // Each row fixes one setting that must turn its label black. The geometry label depends on
    // _outputFormat, the same setting as the standard labels, as it has no setting of its own in
    // this table.
    const Case cases[] = {
        {"mVideoColorSpaceStatusLabel", [](CMoth2& b) { b._outputVideoFormat = 1; }},
        {"mImageDviOutColorSpaceLabel", [](CMoth2& b) { b._outputVideoFormat = 3; }},
        {"mVideoProtocolStatusLabel", [](CMoth2& b) { b._outputVideoMode = 1; }},
        {"mImageDviOutProtocolLabel", [](CMoth2& b) { b._outputVideoMode = 2; }},
        {"mVideoDeepColorStatusLabel", [](CMoth2& b) { b._outputVideoDeepColor = 2; }},
        {"mImageDviOutDeepColorLabel", [](CMoth2& b) { b._outputVideoDeepColor = 1; }},
        {"mVideoColorRangeStatusLabel", [](CMoth2& b) { b._outputVideoColorRange = 1; }},
        {"mImageDviOutColorRangeLabel", [](CMoth2& b) { b._outputVideoColorRange = 2; }},
        {"mVideoHdmiChannelStatusLabel", [](CMoth2& b) { b._outputHDMIAudioChannels = 1; }},
        {"mImageHdmiOutAudioChLabel", [](CMoth2& b) { b._outputHDMIAudioChannels = 2; }},
        {"mVideoScalingStatusLabel", [](CMoth2& b) { b._outputScaling = 2; }},
        {"mImageHdmiScaleLabel", [](CMoth2& b) { b._outputScaling = 1; }},
        {"mVideoFrameRateStatusLabel", [](CMoth2& b) { b._outputFrameRate = 15; }},
        {"mImageDviOutRateLabel", [](CMoth2& b) { b._outputFrameRate = 1; }},
        {"mVideoStandardStatusLabel", [](CMoth2& b) { b._outputFormat = 9; }},
        {"mImageDviOutStandardLabel", [](CMoth2& b) { b._outputFormat = 2; }},
        {"mImageHdmiGeometryLabel", [](CMoth2& b) { b._outputFormat = 3; }},
    };
    for (const Case& c : cases) {
        // Both output states are needed: an automatic value switches between blue and dark red,
        // whereas a fixed one must stay black in both.
        for (bool ok : {true, false}) {
            Moth2Input in;
            in.outputOk = ok;
            const CMoth2 autoBlock(0, 0);
            EXPECT_EQ(Render(in, autoBlock)[c.label].styleSheet, ok ? kBlue : kDarkRed) << c.label << " ok=" << ok;
            CMoth2 fixedBlock(0, 0);
            c.fix(fixedBlock);
            EXPECT_EQ(Render(in, fixedBlock)[c.label].styleSheet, kBlack) << c.label << " ok=" << ok;
        }
    }
    // These labels are black even with the default block. The bad output is the telling case,
    // since a label following the automatic rule would be dark red here.
    Moth2Input in;
    in.outputOk = false;
    const LabelViews v = Render(in);
    for (const char* label : {"mVideoSDFormatStatusLabel", "mVideoAnalogChannelStatusLabel", "mImageAudioLeftStatusLabel",
                              "mImageAudioRightStatusLabel", "mImageHdmiSdFormatLabel"})
        EXPECT_EQ(v[label].styleSheet, kBlack) << label;
}

TEST(Moth2StatusTest, VisibilityAndPlacement)
{
    // The range label is visible only for code 2, 444 RGB; the other three codes must hide it.
    for (int space = 0; space < 4; ++space) {
        Moth2Input in;
        in.colorSpace = space;
        EXPECT_EQ(Render(in)["mImageDviOutColorRangeLabel"].visible, space == 2) << space;
    }
    for (int deep = 0; deep < 4; ++deep) {
        Moth2Input in;
        in.deepColor = deep;
        EXPECT_EQ(Render(in)["mImageDviOutDeepColorLabel"].visible, deep == 2) << deep;
    }
    struct Sd
    {
        bool present;
        int line;
        int sdFormat;
        bool visible;
    };
    // Visibility needs a present input, line code 2 or 3, and SD format 1. Each of the three
    // hidden rows breaks exactly one of these conditions, so dropping a check in the renderer
    // fails a row.
    const Sd sds[] = {
        {true, 2, 1, true}, {true, 3, 1, true}, {true, 3, 0, false}, {true, 0, 1, false}, {false, 2, 1, false},
    };
    for (const Sd& s : sds) {
        Moth2Input in;
        in.present = s.present;
        in.line = s.line;
        CMoth2 block(0, 0);
        block._outputSDFormat = s.sdFormat;
        EXPECT_EQ(Render(in, block)["mImageHdmiSdFormatLabel"].visible, s.visible) << s.present << "/" << s.line << "/" << s.sdFormat;
    }

    // With the default codes the colour range and deep colour labels are hidden, yet their
    // placement is still expected, so the renderer must set it regardless of visibility.
    const LabelViews v = Render(Moth2Input());
    const std::pair<const char*, const char*> beside[] = {
        {"mImageDviOutRateLabel", "mImageDviOutStandardLabel"},
        {"mImageDviOutColorRangeLabel", "mImageDviOutColorSpaceLabel"},
        {"mImageDviOutDeepColorLabel", "mImageDviOutProtocolLabel"},
        {"mImageHdmiScaleLabel", "mImageHdmiGeometryLabel"},
    };
    for (const auto& [label, after] : beside) {
        EXPECT_EQ(v[label].besideLabel, QString::fromLatin1(after)) << label;
        EXPECT_EQ(v[label].besideGap, 4) << label;
    }
}

TEST(Moth2StatusTest, LedPicture)
{
    struct Case
    {
        bool present;
        int line;
        const char* picture;
    };
    const Case cases[] = {
        {true, 2, ":/images/ledgreen.png"}, {true, 3, ":/images/ledgreen.png"}, {true, 0, ":/images/ledred.png"},
        {true, 4, ":/images/ledred.png"},   {false, 2, ":/images/ledoff.png"},  {false, 0, ":/images/ledoff.png"},
    };
    for (const Case& c : cases) {
        Moth2Input in;
        in.present = c.present;
        in.line = c.line;
        EXPECT_EQ(Render(in)["mImageLedIconLabel"].picture, QString::fromLatin1(c.picture)) << c.present << "/" << c.line;
    }
}

TEST(Moth2StatusTest, EveryStatusLabelIsRendered)
{
    const LabelViews v = Render(Moth2Input());
    // A new status label needs this count and the total below raised together. With the listed
    // names distinct and all found, the total leaves room for one more view, so a stray or
    // misspelt name fails.
    EXPECT_EQ(Moth2StatusLabelNames().size(), 24);
    for (const QString& name : Moth2StatusLabelNames())
        EXPECT_TRUE(v.contains(name)) << name;
    EXPECT_EQ(v.size(), 25); // and the LED
}

}
