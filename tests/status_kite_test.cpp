// Kite-3G status rendering: format names, link and mode texts, crop texts,
// colour rules and LED pictures from the status registers and the block.
#include "config/CKite.h"
#include "config/KiteStatus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

// Black marks a value fixed in the block or a label that is never coloured, blue an Auto value in
// order, dark red an Auto output value while the output is not ok. The two link format labels use
// dark red for a link without video.
const QString kBlack = QStringLiteral("color: black");
const QString kBlue = QStringLiteral("color: rgb(0,0,220)");
const QString kDarkRed = QStringLiteral("color: rgb(153,0,0)");

// Status register contents in the terms of the page's register table.
struct KiteInput
{
    // The defaults describe 1080i59.94 on link A alone with a good HDMI output, so a test sets
    // only the fields it is about.
    bool linkA = true;
    bool linkB = false;
    // Two bits, of effect only while link A has video.
    int led = 0;
    int inputColor = 0;
    int inputBitDepth = 0;
    int inputRange = 0;
    // In the format names 0 and 1 both read as progressive, 2 as interlaced and 3 as PsF.
    int scan = 2;
    bool linksMatch = false;
    bool outputOk = true;
    // Three bits for the line standard. Values 5, 6 and 7 are the 2K ones, which the crop and
    // centre-cut texts depend on.
    int line = 0;
    // Four bits. The codes 0, 1, 9 and 15 all read as 60.
    int rate = 2;
    int outputColor = 0;
    int outputBitDepth = 0;
    int protocol = 1;
    int outputRange = 0;
    int hdmiAudio = 0;
    // 0 is dual link and 1 is 2xHD; only 1 brings the channel texts.
    int mode3gb = 2;
    // Only 1 means On; 0 and 2 both show Off.
    int centerCut = 0;
    // A channel pair counted from 0: n stands for channels 2n+1 and 2n+2, so 2 gives 5 and 6.
    int analog = 0;

    // Packs the fields into registers 8 to 12 and leaves the others 0. Nothing is masked, so each
    // field has to stay within its width: a rate of 16 would spill into the line bits. The
    // defaults give 0x40, 0x20, 0x82, 0x08 and 0x80.
    StatusRegisters Registers() const
    {
        StatusRegisters r{};
        // Link A is bit 6, the LED code bits 4 and 5, link B bit 2.
        r[8] = uint8_t((linkA ? 0x40 : 0) | (led << 4) | (linkB ? 0x04 : 0));
        // From the top: links match in bit 6, scan in bits 4 and 5, bit depth in bit 3, colour in
        // bits 1 and 2, range in bit 0.
        r[9] = uint8_t((linksMatch ? 0x40 : 0) | (scan << 4) | (inputBitDepth << 3) | (inputColor << 1) | inputRange);
        r[10] = uint8_t((outputOk ? 0x80 : 0) | (line << 4) | rate);
        r[11] = uint8_t((outputColor << 6) | (outputBitDepth << 4) | (protocol << 3) | (outputRange << 2) | (hdmiAudio << 1));
        // The mode takes the top two bits: the default 2 gives 0x80.
        r[12] = uint8_t((mode3gb << 6) | (centerCut << 4) | analog);
        return r;
    }
};

// The registers supply the values; the block supplies what they do not hold, namely which settings
// are fixed and which 2xHD channel is chosen.
LabelViews Render(const KiteInput& in, const CKite& block)
{
    return KiteStatusViews(in.Registers(), block);
}

// For tests that do not care about settings: a default block has everything at Auto.
LabelViews Render(const KiteInput& in)
{
    const CKite block(0, 0);
    return Render(in, block);
}

TEST(KiteStatusTest, InputFormatNames)
{
    struct Case
    {
        int line, scan, rate;
        const char* text;
        bool is2k;
    };
    const Case cases[] = {
        {0, 2, 2, "1080i59.94", false},   {1, 1, 8, "720p50", false},      {2, 2, 4, "525i29.97", false},
        {3, 2, 5, "625i25", false},       {4, 0, 6, "1080p24", false},     {5, 3, 7, "1556psf23.98", true},
        {6, 3, 7, "2K1080psf23.98", true}, {7, 3, 7, "2K1080psf23.98", true}, {4, 1, 3, "1080p30", false},
        {0, 3, 0, "1080psf60", false},    {0, 2, 1, "1080i60", false},     {0, 2, 9, "1080i60", false},
        {0, 2, 15, "1080i60", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag untouched.
        bool is2k = !c.is2k;
        EXPECT_EQ(KiteInputFormatText(c.line, c.scan, c.rate, &is2k), QString::fromLatin1(c.text))
            << c.line << "/" << c.scan << "/" << c.rate;
        EXPECT_EQ(is2k, c.is2k) << c.text;
    }
}

TEST(KiteStatusTest, OutputFormatNames)
{
    struct Case
    {
        int line, rate;
        const char* text;
    };
    const Case cases[] = {
        {1, 8, "720p50"},    {2, 4, "525i29.97"},     {3, 5, "625i25"},         {4, 6, "1080p24"},
        {5, 7, "155623.98"}, {6, 7, "2K1080p23.98"},  {7, 2, "2K1080i59.94"},   {0, 2, "1080i59.94"},
        {0, 3, "1080i30"},   {0, 0, "1080i60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KiteOutputFormatText(c.line, c.rate), QString::fromLatin1(c.text)) << c.line << "/" << c.rate;
}

TEST(KiteStatusTest, LinkTexts)
{
    struct Case
    {
        const char* what;
        bool linkA, linkB, match;
        int mode3gb;
        const char* link1;
        const char* link2;
        const char* enabled1;
        const char* enabled2;
        const char* output;
    };
    // Link 2 shows the format only when both links match; with video but no match it shows "Video
    // Mismatch", even when link A is dark. Matching links read "Dual Link". On a mismatch, modes 0
    // and 1 make link 1 "3Gb Enabled", while mode 3 leaves it at "Link Enabled".
    const Case cases[] = {
        {"single link", true, false, false, 2, "1080i59.94", "No Video", "Link Enabled", "Link Disabled", "1080i59.94"},
        {"dual link", true, true, true, 0, "1080i59.94", "1080i59.94", "Dual Link", "Dual Link", "1080i59.94"},
        {"mismatch, level B", true, true, false, 0, "1080i59.94", "Video Mismatch", "3Gb Enabled", "Link Disabled", "1080i59.94"},
        {"mismatch, 2xHD", true, true, false, 1, "1080i59.94", "Video Mismatch", "3Gb Enabled", "Link Disabled", "1080i59.94"},
        {"mismatch, no level B", true, true, false, 3, "1080i59.94", "Video Mismatch", "Link Enabled", "Link Disabled", "1080i59.94"},
        {"no video", false, false, false, 2, "No Video", "No Video", "Link Enabled", "Link Disabled", "No Video"},
        {"only link B", false, true, false, 2, "No Video", "Video Mismatch", "Link Enabled", "Link Disabled", "No Video"},
    };
    for (const Case& c : cases) {
        KiteInput in;
        in.linkA = c.linkA;
        in.linkB = c.linkB;
        in.linksMatch = c.match;
        in.mode3gb = c.mode3gb;
        const LabelViews v = Render(in);
        EXPECT_EQ(v["mImageSdiIn1FormatLabel"].text, QString::fromLatin1(c.link1)) << c.what;
        EXPECT_EQ(v["mImageSdiIn2FormatLabel"].text, QString::fromLatin1(c.link2)) << c.what;
        EXPECT_EQ(v["mImageSdiIn1EnabledLabel"].text, QString::fromLatin1(c.enabled1)) << c.what;
        EXPECT_EQ(v["mImageSdiIn2EnabledLabel"].text, QString::fromLatin1(c.enabled2)) << c.what;
        // The output name follows link A: video on link B alone still gives "No Video".
        EXPECT_EQ(v["mImageHdmiOutFormatLabel"].text, QString::fromLatin1(c.output)) << c.what;
        // Each link is coloured by its own video bit and nothing else, so a mismatched link 2 is
        // still blue.
        EXPECT_EQ(v["mImageSdiIn1FormatLabel"].styleSheet, c.linkA ? kBlue : kDarkRed) << c.what;
        EXPECT_EQ(v["mImageSdiIn2FormatLabel"].styleSheet, c.linkB ? kBlue : kDarkRed) << c.what;
    }
}

TEST(KiteStatusTest, RegisterTextsOfBothTabs)
{
    struct Case
    {
        const char* label;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*set)(KiteInput&);
        const char* text;
    };
    // Many values appear twice on the page, once in a settings tab and once on the image, and the
    // rows take their codes from both. Several codes can share a text: output colours 0 and 3 both
    // read "422 YCbCr".
    const Case cases[] = {
        {"mInput3gbModeStatusLabel", [](KiteInput& i) { i.mode3gb = 0; }, "DualLink"},
        {"mInput3gbModeStatusLabel", [](KiteInput& i) { i.mode3gb = 1; }, "2xHD"},
        {"mInput3gbModeStatusLabel", [](KiteInput& i) { i.mode3gb = 3; }, "---"},
        {"mInputColorSpaceStatusLabel", [](KiteInput& i) { i.inputColor = 1; }, "RGB"},
        {"mInputColorSpaceStatusLabel", [](KiteInput& i) { i.inputColor = 3; }, "XYZ"},
        {"mInputColorSpaceStatusLabel", [](KiteInput& i) { i.inputColor = 2; }, "YCbCr"},
        {"mInputBitDepthStatusLabel", [](KiteInput& i) { i.inputBitDepth = 1; }, "12 Bit"},
        {"mInputBitDepthStatusLabel", [](KiteInput& i) { i.inputBitDepth = 0; }, "10 Bit"},
        {"mVideoHdmiColorRangeStatusLabel", [](KiteInput& i) { i.inputRange = 1; }, "Full"},
        {"mVideoHdmiColorRangeStatusLabel", [](KiteInput& i) { i.inputRange = 0; }, "SMPTE"},
        {"mInputVideoFormatStatusLabel", [](KiteInput& i) { i.scan = 2; }, "Interlaced"},
        {"mInputVideoFormatStatusLabel", [](KiteInput& i) { i.scan = 3; }, "PsF"},
        {"mInputVideoFormatStatusLabel", [](KiteInput& i) { i.scan = 1; }, "Progressive"},
        {"mOutputColorSpaceStatusLabel", [](KiteInput& i) { i.outputColor = 1; }, "444 RGB"},
        {"mOutputColorSpaceStatusLabel", [](KiteInput& i) { i.outputColor = 2; }, "444 YCbCr"},
        {"mOutputColorSpaceStatusLabel", [](KiteInput& i) { i.outputColor = 3; }, "422 YCbCr"},
        {"mImageHdmiOutColorSpaceLabel", [](KiteInput& i) { i.outputColor = 0; }, "422 YCbCr"},
        {"mOutputBitDepthStatusLabel", [](KiteInput& i) { i.outputBitDepth = 1; }, "20/30 Bit"},
        {"mOutputBitDepthStatusLabel", [](KiteInput& i) { i.outputBitDepth = 2; }, "36 Bit"},
        {"mImageHdmiBitDepthLabel", [](KiteInput& i) { i.outputBitDepth = 3; }, "24 Bit"},
        {"mOutputColorRangeStatusLabel", [](KiteInput& i) { i.outputRange = 1; }, "Full"},
        {"mOutputColorRangeStatusLabel", [](KiteInput& i) { i.outputRange = 0; }, "SMPTE"},
        {"mOutputProtocolStatusLabel", [](KiteInput& i) { i.protocol = 1; }, "HDMI"},
        {"mImageHdmiProtocolLabel", [](KiteInput& i) { i.protocol = 0; }, "DVI"},
        {"mOutputHdmiAudioStatusLabel", [](KiteInput& i) { i.hdmiAudio = 1; }, "8 Channel"},
        {"mImageHdmiOutAudioChLabel", [](KiteInput& i) { i.hdmiAudio = 0; }, "2 Channel"},
        {"mOutputAnalogAudioStatusLabel", [](KiteInput& i) { i.analog = 0; }, "Ch 1+2"},
        {"mOutputAnalogAudioStatusLabel", [](KiteInput& i) { i.analog = 1; }, "Ch 3+4"},
        {"mOutputAnalogAudioStatusLabel", [](KiteInput& i) { i.analog = 2; }, "Ch 5+6"},
        {"mOutputAnalogAudioStatusLabel", [](KiteInput& i) { i.analog = 3; }, "Ch 7+8"},
        {"mImageAudioLeftStatusLabel", [](KiteInput& i) { i.analog = 2; }, "Channel 5"},
        {"mImageAudioRightStatusLabel", [](KiteInput& i) { i.analog = 2; }, "Channel 6"},
        {"mImageAudioLeftStatusLabel", [](KiteInput& i) { i.analog = 3; }, "Channel 7"},
        {"mImageAudioRightStatusLabel", [](KiteInput& i) { i.analog = 0; }, "Channel 2"},
        {"mOutput2kCenterCutStatusLabel", [](KiteInput& i) { i.line = 0; }, "---"},
        {"mOutput2kCenterCutStatusLabel", [](KiteInput& i) { i.line = 6, i.centerCut = 1; }, "On"},
        {"mOutput2kCenterCutStatusLabel", [](KiteInput& i) { i.line = 5, i.centerCut = 0; }, "Off"},
        {"mOutput2kCenterCutStatusLabel", [](KiteInput& i) { i.line = 7, i.centerCut = 2; }, "Off"},
        // a 2K standard without video on link A is no 2K input
        {"mOutput2kCenterCutStatusLabel", [](KiteInput& i) { i.line = 7, i.centerCut = 1, i.linkA = false; }, "---"},
        {"mOutput2xHDStatusLabel", [](KiteInput& i) { i.mode3gb = 0; }, "---"},
        {"mOutput2xHDStatusLabel", [](KiteInput& i) { i.mode3gb = 1; }, "Channel 1"},
    };
    for (const Case& c : cases) {
        // Starts from the defaults for each row. The centre-cut rows rely on this: they set only
        // line and cut, and need link A to have video.
        KiteInput in;
        c.set(in);
        const LabelViews v = Render(in);
        // Checked first, so that a label missing from the views is reported by name and not as a
        // wrong text.
        ASSERT_TRUE(v.contains(c.label)) << c.label;
        EXPECT_EQ(v[c.label].text, QString::fromLatin1(c.text)) << c.label << " expected " << c.text;
    }
}

TEST(KiteStatusTest, ColourRules)
{
    // (label, field set to a fixed value) pairs whose colour follows the
    // output-ok bit while the field is at Auto.
    struct Output
    {
        const char* label;
        // Sets the one setting behind the label to a value other than Auto.
        void (*fix)(CKite&);
    };
    // The two labels of a setting are listed separately because both have to follow it. The values
    // vary on purpose: the protocol is fixed once to 1 and once to 2, and either has to turn the
    // label black.
    const Output outputs[] = {
        {"mOutputColorSpaceStatusLabel", [](CKite& k) { k._outputVideoFormat = 2; }},
        {"mImageHdmiOutColorSpaceLabel", [](CKite& k) { k._outputVideoFormat = 2; }},
        {"mOutputBitDepthStatusLabel", [](CKite& k) { k._outputVideoBitDepth = 1; }},
        {"mImageHdmiBitDepthLabel", [](CKite& k) { k._outputVideoBitDepth = 1; }},
        {"mOutputColorRangeStatusLabel", [](CKite& k) { k._outputVideoColorRange = 2; }},
        {"mImageHdmiOutColorRangeLabel", [](CKite& k) { k._outputVideoColorRange = 2; }},
        {"mOutputProtocolStatusLabel", [](CKite& k) { k._outputVideoMode = 1; }},
        {"mImageHdmiProtocolLabel", [](CKite& k) { k._outputVideoMode = 2; }},
        {"mOutputHdmiAudioStatusLabel", [](CKite& k) { k._outputHDMIAudioChannels = 2; }},
        {"mImageHdmiOutAudioChLabel", [](CKite& k) { k._outputHDMIAudioChannels = 1; }},
    };
    for (const Output& o : outputs) {
        // Both states are needed: Auto has to change colour with the bit, a fixed setting has to
        // stay black through the change.
        for (bool ok : {true, false}) {
            KiteInput in;
            in.outputOk = ok;
            CKite autoBlock(0, 0);
            EXPECT_EQ(Render(in, autoBlock)[o.label].styleSheet, ok ? kBlue : kDarkRed) << o.label << " ok=" << ok;
            CKite fixedBlock(0, 0);
            o.fix(fixedBlock);
            EXPECT_EQ(Render(in, fixedBlock)[o.label].styleSheet, kBlack) << o.label << " ok=" << ok;
        }
    }

    // Input side: blue at Auto, black when fixed, whatever the output-ok bit says.
    struct Input
    {
        const char* label;
        void (*fix)(CKite&);
    };
    const Input inputs[] = {
        {"mInput3gbModeStatusLabel", [](CKite& k) { k._input3G_BMode = 2; }},
        {"mInputColorSpaceStatusLabel", [](CKite& k) { k._inputVideoColor = 1; }},
        {"mInputBitDepthStatusLabel", [](CKite& k) { k._inputVideoBitDepth = 2; }},
        {"mInputVideoFormatStatusLabel", [](CKite& k) { k._inputVideoFormat = 3; }},
    };
    for (const Input& i : inputs) {
        KiteInput in;
        // The output is marked bad so that an input label wrongly tied to the output-ok bit would
        // show up dark red instead of blue.
        in.outputOk = false;
        CKite autoBlock(0, 0);
        EXPECT_EQ(Render(in, autoBlock)[i.label].styleSheet, kBlue) << i.label;
        CKite fixedBlock(0, 0);
        i.fix(fixedBlock);
        EXPECT_EQ(Render(in, fixedBlock)[i.label].styleSheet, kBlack) << i.label;
    }

    // Always black, and the output format that is always active.
    KiteInput in;
    // Bad output again: a label that is meant to stay black would give itself away here if it
    // followed the bit.
    in.outputOk = false;
    const LabelViews v = Render(in);
    for (const char* label : {"mVideoHdmiColorRangeStatusLabel", "mOutput2xHDStatusLabel", "mOutput2kCenterCutStatusLabel",
                              "mOutputAnalogAudioStatusLabel", "mImageAudioLeftStatusLabel", "mImageAudioRightStatusLabel"})
        EXPECT_EQ(v[label].styleSheet, kBlack) << label;
    // This label has no setting that could fix it, so it follows the output-ok bit directly: dark
    // red now, blue once the bit is set below.
    EXPECT_EQ(v["mImageHdmiOutFormatLabel"].styleSheet, kDarkRed);
    in.outputOk = true;
    EXPECT_EQ(Render(in)["mImageHdmiOutFormatLabel"].styleSheet, kBlue);
}

TEST(KiteStatusTest, CropLabel)
{
    struct Case
    {
        int mode3gb;
        int line;
        int centerCut;
        int channel;
        const char* text;
        bool visible;
    };
    const Case cases[] = {
        {1, 6, 1, 1, "Ch2 Crop-On", true},
        {1, 7, 0, 0, "Ch1 Crop-Off", true},
        {1, 0, 1, 1, "Ch2", true},
        {1, 4, 1, 0, "Ch1", true},
        {0, 5, 0, 1, "Crop-Off", true},
        {2, 6, 1, 0, "Crop-On", true},
        {0, 0, 1, 1, "", false},
        {3, 4, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        KiteInput in;
        in.mode3gb = c.mode3gb;
        in.line = c.line;
        in.centerCut = c.centerCut;
        CKite block(0, 0);
        // The channel is taken from the block; no register field here carries it. It counts from
        // 0, so 1 reads "Ch2".
        block._output2xHDChannel = c.channel;
        const LabelView crop = Render(in, block)["mImageHdmi2kCropLabel"];
        EXPECT_EQ(crop.text, QString::fromLatin1(c.text)) << c.mode3gb << "/" << c.line;
        EXPECT_EQ(crop.visible, c.visible) << c.text;
        // The placement beside the protocol label is filled in for hidden labels as well, so these
        // two checks hold for every row.
        EXPECT_EQ(crop.besideLabel, QStringLiteral("mImageHdmiProtocolLabel"));
        EXPECT_EQ(crop.besideGap, 4);
    }
}

TEST(KiteStatusTest, ColourRangeOverlayOnlyFor444Rgb)
{
    // Goes through all four codes of the two-bit field; 1 is 444 RGB.
    for (int color = 0; color < 4; ++color) {
        KiteInput in;
        in.outputColor = color;
        EXPECT_EQ(Render(in)["mImageHdmiOutColorRangeLabel"].visible, color == 1) << color;
    }
}

TEST(KiteStatusTest, LedPicture)
{
    struct Case
    {
        bool linkA;
        int led;
        const char* picture;
    };
    // Without video on link A the LED is off whatever its code says, as the rows with codes 0 and
    // 1 show. With video, 2 and 3 are both amber.
    const Case cases[] = {
        {true, 0, ":/images/ledgreen.png"}, {true, 1, ":/images/ledred.png"},   {true, 2, ":/images/ledamber.png"},
        {true, 3, ":/images/ledamber.png"}, {false, 0, ":/images/ledoff.png"}, {false, 1, ":/images/ledoff.png"},
    };
    for (const Case& c : cases) {
        KiteInput in;
        in.linkA = c.linkA;
        in.led = c.led;
        const LabelView led = Render(in)["mImageLedIconLabel"];
        EXPECT_EQ(led.picture, QString::fromLatin1(c.picture)) << c.linkA << "/" << c.led;
        // The LED view carries only a picture, so its text has to stay empty.
        EXPECT_TRUE(led.text.isEmpty());
    }
}

TEST(KiteStatusTest, EveryStatusLabelIsRendered)
{
    const LabelViews v = Render(KiteInput());
    // The list of names leaves out the LED. A new status label has to be added to both the list
    // and the rendering, and both counts here go up with it.
    EXPECT_EQ(KiteStatusLabelNames().size(), 26);
    for (const QString& name : KiteStatusLabelNames())
        EXPECT_TRUE(v.contains(name)) << name;
    // With all 26 names found above, a size of 27 leaves room for the LED and no unlisted label.
    EXPECT_EQ(v.size(), 27); // and the LED
}

}
