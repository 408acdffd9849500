// Status registers of the virtual Kite-3G and MOTH2: computed from the
// simulated input signal and the configuration word, read through the
// protocol and rendered by the page's status functions.
#include "config/CKite.h"
#include "config/CMoth2.h"
#include "config/KiteStatus.h"
#include "config/Moth2Status.h"
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "sim/ControlChannel.h"
#include "sim/Simulator.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// The module is plugged here, and the control lines and register pokes have to name the same port
// to reach it.
constexpr int kPort = 6;
// The colours say where a value comes from: black for a setting fixed in the block, blue for one
// at Auto, dark red for an Auto output value while the output is not ok. The style sheet is
// compared as a whole string.
const QString kBlack = QStringLiteral("color: black");
const QString kBlue = QStringLiteral("color: rgb(0,0,220)");
const QString kDarkRed = QStringLiteral("color: rgb(153,0,0)");

// Runs one virtual module and reads it the way the host does. Input changes the simulated signal,
// WriteToModule changes the configuration word, and Kite or Moth2 then fetches the status
// registers over the serial port and turns them into label views. A test calls Start before
// anything else.
class SimStatusTest : public ::testing::Test
{
protected:
    // The order matters: the module is added before the simulator starts, and the serial interface
    // opens the port only once the simulator is running. The input list gives the module's signal
    // from the outset; left empty, the signal is 1080i59.94.
    void Start(calyxsim::Model model, const QStringList& input = {})
    {
        ASSERT_TRUE(dir.isValid());
        // The %1 is the place of the port number. The serial interface gets its pattern from the
        // simulator, so both sides agree on the path.
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + QStringLiteral("/ttyACM%1"));
        calyxsim::ModuleOptions options;
        options.port = kPort;
        options.model = model;
        options.input = input;
        QString error;
        ASSERT_TRUE(sim->AddModule(options, &error)) << error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        serial = std::make_unique<CPosixSerialIF>(sim->Pattern());
        ASSERT_TRUE(serial->Open(kPort));
        protocol = std::make_unique<CModuleProtocol>(serial.get(), nullptr);
    }

    // Reads registers 0..count-1 the way the page does.
    StatusRegisters Read(int count)
    {
        // Zeroed first, so registers from count upwards read as 0 in the views.
        StatusRegisters regs{};
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(protocol->ReadDeviceMemory(1, 0, 0, regs.data(), count), 0);
        return regs;
    }

    // Sends one control line, which may hold several assignments separated by spaces. What it does
    // not mention keeps its earlier value, so tests that loop over signals first set everything
    // back.
    void Input(const char* assignments)
    {
        const calyxsim::ControlResult r = calyxsim::ExecuteControl(*sim, QStringLiteral("input %1 %2").arg(kPort).arg(QLatin1String(assignments)));
        ASSERT_TRUE(r.ok) << r.message;
    }

    // Reads registers 0 to 14 afresh on each call. The block passed here decides the colours and
    // the 2xHD channel, while the other texts come from the registers, so a changed block has to
    // be written to the module before both agree.
    LabelViews Kite(const CKite& block)
    {
        return KiteStatusViews(Read(15), block);
    }
    // The same for the MOTH2, whose status takes registers 0 to 47.
    LabelViews Moth2(const CMoth2& block)
    {
        return Moth2StatusViews(Read(48), block);
    }

    // Members are destroyed in reverse order: the protocol before the serial interface it points
    // to, that before the simulator, and the folder with the ports last.
    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    std::unique_ptr<CPosixSerialIF> serial;
    std::unique_ptr<CModuleProtocol> protocol;
};

TEST_F(SimStatusTest, KiteInputSignalShowsOnThePage)
{
    Start(calyxsim::Model::Kite3g);
    CKite block(0, 0);
    // No Input yet, so this is the signal a module starts with.
    LabelViews v = Kite(block);
    EXPECT_EQ(v["mImageSdiIn1FormatLabel"].text, QStringLiteral("1080i59.94"));
    EXPECT_EQ(v["mImageHdmiOutFormatLabel"].text, QStringLiteral("1080i59.94"));
    EXPECT_EQ(v["mImageLedIconLabel"].picture, QStringLiteral(":/images/ledgreen.png"));
    EXPECT_EQ(v["mImageHdmiProtocolLabel"].styleSheet, kBlue);

    struct Case
    {
        const char* input;
        const char* label;
        const char* text;
    };
    // Each row changes the base signal in one respect and checks one label. Formats with several
    // rows show that one change reaches the input, output and crop labels alike.
    const Case cases[] = {
        {"format=2K1080psf23.98", "mImageSdiIn1FormatLabel", "2K1080psf23.98"},
        {"format=2K1080psf23.98", "mOutput2kCenterCutStatusLabel", "On"},
        {"format=2K1080psf23.98", "mImageHdmi2kCropLabel", "Crop-On"},
        {"format=720p50", "mImageHdmiOutFormatLabel", "720p50"},
        {"format=720p50", "mInputVideoFormatStatusLabel", "Progressive"},
        {"video=off", "mImageSdiIn1FormatLabel", "No Video"},
        {"linkb=other", "mImageSdiIn2FormatLabel", "Video Mismatch"},
        {"linkb=same", "mImageSdiIn2EnabledLabel", "Dual Link"},
        {"level=b", "mImageSdiIn1EnabledLabel", "3Gb Enabled"},
        {"color=xyz depth=12", "mInputColorSpaceStatusLabel", "XYZ"},
        {"color=xyz depth=12", "mInputBitDepthStatusLabel", "12 Bit"},
        {"audio=8", "mOutputHdmiAudioStatusLabel", "8 Channel"},
    };
    for (const Case& c : cases) {
        // Names every key the rows use, since assignments persist: without it the 2K format of the
        // first rows would still be there for the later ones.
        Input("video=on format=1080i59.94 linkb=none level=a color=ycbcr depth=10 audio=2");
        Input(c.input);
        EXPECT_EQ(Kite(block)[c.label].text, QString::fromLatin1(c.text)) << c.input << " " << c.label;
    }

    // The LED goes off without video, and turns amber when link B carries something different from
    // link A.
    Input("video=off");
    EXPECT_EQ(Kite(block)["mImageLedIconLabel"].picture, QStringLiteral(":/images/ledoff.png"));
    Input("video=on linkb=other");
    EXPECT_EQ(Kite(block)["mImageLedIconLabel"].picture, QStringLiteral(":/images/ledamber.png"));
}

TEST_F(SimStatusTest, KiteOutputFollowsTheConfigurationWord)
{
    Start(calyxsim::Model::Kite3g);
    CKite block(0, 0);

    // Fixed settings report themselves.
    block._outputVideoFormat = 3; // 444 YCbCr
    // Settings count Auto as 0 and so lie one above the register codes here: 36 Bit is 3 in the
    // block but 2 in register 11, and 2xHD is 2 here but 1 in register 12.
    block._outputVideoBitDepth = 3; // 36 Bit
    block._input3G_BMode = 2;     // 2xHD
    // Channels count from 0, so 1 shows as "Ch2". The signal is not a 2K one, hence no crop text
    // after it.
    block._output2xHDChannel = 1;
    ASSERT_EQ(block.WriteToModule(*protocol), 0);
    LabelViews v = Kite(block);
    EXPECT_EQ(v["mOutputColorSpaceStatusLabel"].text, QStringLiteral("444 YCbCr"));
    EXPECT_EQ(v["mOutputBitDepthStatusLabel"].text, QStringLiteral("36 Bit"));
    EXPECT_EQ(v["mInput3gbModeStatusLabel"].text, QStringLiteral("2xHD"));
    EXPECT_EQ(v["mImageHdmi2kCropLabel"].text, QStringLiteral("Ch2"));
    EXPECT_EQ(v["mOutputColorSpaceStatusLabel"].styleSheet, kBlack);
    // The protocol was left at Auto, so it is blue beside the black of the fixed colour space.
    EXPECT_EQ(v["mOutputProtocolStatusLabel"].styleSheet, kBlue);

    // DVI cannot carry 4:4:4 YCbCr: the output is not ok, Auto labels turn dark red.
    block._outputVideoMode = 2;
    // The block is only a local copy until it is written. The 444 YCbCr setting from the step
    // above is still in it and makes the conflict with DVI.
    ASSERT_EQ(block.WriteToModule(*protocol), 0);
    v = Kite(block);
    EXPECT_EQ(v["mOutputProtocolStatusLabel"].text, QStringLiteral("DVI"));
    EXPECT_EQ(v["mOutputProtocolStatusLabel"].styleSheet, kBlack);
    // Colour range is still at Auto and shows the failure; the protocol, now fixed, stays black.
    EXPECT_EQ(v["mOutputColorRangeStatusLabel"].styleSheet, kDarkRed);
    EXPECT_EQ(v["mImageHdmiOutFormatLabel"].styleSheet, kDarkRed);
    EXPECT_EQ(v["mImageLedIconLabel"].picture, QStringLiteral(":/images/ledred.png"));

    // With Auto colour space and bit depth the module picks what DVI carries.
    block._outputVideoFormat = 0;
    // The mode is still DVI; only the two settings that conflicted with it go back to Auto.
    block._outputVideoBitDepth = 0;
    ASSERT_EQ(block.WriteToModule(*protocol), 0);
    v = Kite(block);
    EXPECT_EQ(v["mOutputColorSpaceStatusLabel"].text, QStringLiteral("444 RGB"));
    EXPECT_EQ(v["mOutputColorSpaceStatusLabel"].styleSheet, kBlue);
    EXPECT_EQ(v["mOutputBitDepthStatusLabel"].text, QStringLiteral("24 Bit"));
}

TEST_F(SimStatusTest, PokedRegistersLastUntilTheNextChange)
{
    Start(calyxsim::Model::Kite3g);
    // Register 10 is one the simulator computes, so this value stands only until something makes
    // it compute again.
    ASSERT_TRUE(sim->SetRegister(kPort, 10, 0x55));
    ASSERT_TRUE(sim->SetRegister(kPort, 3, 0x77)); // not computed
    EXPECT_EQ(Read(15)[10], 0x55);
    // The second read shows that reading alone does not recompute the register.
    EXPECT_EQ(Read(15)[10], 0x55);
    Input("format=720p50");
    // 0x80 + 0x10 + 0x08 = 0x98, replacing the poked 0x55.
    EXPECT_EQ(Read(15)[10], 0x98); // output ok, line 1, rate 8
    // The recomputation leaves registers it does not own alone.
    EXPECT_EQ(Read(15)[3], 0x77);

    ASSERT_TRUE(sim->SetRegister(kPort, 10, 0x55));
    CKite block(0, 0);
    // Writing the configuration recomputes too. The signal is still 720p50, so the result is 0x98
    // again.
    ASSERT_EQ(block.WriteToModule(*protocol), 0);
    EXPECT_EQ(Read(15)[10], 0x98);
}

TEST_F(SimStatusTest, InputOptionAndRefusedAssignments)
{
    Start(calyxsim::Model::Moth2, {QStringLiteral("format=525i29.97")});
    CMoth2 block(0, 0);
    EXPECT_EQ(Moth2(block)["mImageSdiInFormatLabel"].text, QStringLiteral("525i29.97"));

    // A missing value, an unknown key and impossible values are refused alike. In "video=off
    // 2k=maybe" the first half is valid, so the format check after the loop would see "No Video"
    // if a line were applied piece by piece. linkb=same is accepted for the Kite-3G but not here.
    const char* bad[] = {"video", "nosuch=1", "format=1081i50", "format=1080psf25", "rate=16", "video=off 2k=maybe", "linkb=same"};
    for (const char* assignments : bad) {
        const calyxsim::ControlResult r =
            calyxsim::ExecuteControl(*sim, QStringLiteral("input %1 %2").arg(kPort).arg(QLatin1String(assignments)));
        EXPECT_FALSE(r.ok) << assignments;
    }
    // nothing of the refused lines took effect
    EXPECT_EQ(Moth2(block)["mImageSdiInFormatLabel"].text, QStringLiteral("525i29.97"));
    // No module is plugged into port 9.
    EXPECT_FALSE(calyxsim::ExecuteControl(*sim, QStringLiteral("input 9 video=off")).ok);

    // A second simulator with its own port pattern. It is never started: a bad input option has to
    // fail in AddModule, with the offending assignment in the message.
    calyxsim::Simulator other(dir.path() + QStringLiteral("/other%1"));
    calyxsim::ModuleOptions options;
    options.port = 1;
    options.model = calyxsim::Model::Kite3g;
    options.input = {QStringLiteral("format=bogus")};
    QString error;
    EXPECT_FALSE(other.AddModule(options, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("format=bogus"))) << error;
}

TEST_F(SimStatusTest, Moth2FollowsInputAndSettings)
{
    Start(calyxsim::Model::Moth2);
    CMoth2 block(0, 0);
    LabelViews v = Moth2(block);
    EXPECT_EQ(v["mImageSdiInFormatLabel"].text, QStringLiteral("1080i59.94"));
    EXPECT_EQ(v["mVideoStandardStatusLabel"].text, QStringLiteral("1080i"));
    EXPECT_EQ(v["mVideoFrameRateStatusLabel"].text, QStringLiteral("60/59.94"));
    EXPECT_EQ(v["mImageHdmiGeometryLabel"].text, QStringLiteral("(1920x1080i)"));
    EXPECT_EQ(v["mVideoScalingStatusLabel"].text, QStringLiteral("1:1"));
    EXPECT_EQ(v["mVideoHdmiChannelStatusLabel"].text, QStringLiteral("8 Channels"));
    // Red is the expected LED for this HD signal and no sign of failure, as the blue label below
    // shows; 625i25 gives green in the table.
    EXPECT_EQ(v["mImageLedIconLabel"].picture, QStringLiteral(":/images/ledred.png"));
    EXPECT_EQ(v["mVideoStandardStatusLabel"].styleSheet, kBlue);

    struct Case
    {
        const char* input;
        // Changes the default block for this row; left empty, the defaults are used.
        std::function<void(CMoth2&)> set;
        const char* label;
        // An empty text stands for the green LED picture.
        const char* text;
    };
    const Case cases[] = {
        {"format=1080psf23.98", {}, "mImageSdiInFormatLabel", "1080psf23.98"},
        {"format=1080psf23.98", {}, "mVideoFrameRateStatusLabel", "24/23.98"},
        {"format=1080psf23.98", {}, "mVideoStandardStatusLabel", "1080p"},
        {"format=2K1080psf24", {}, "mImageSdiInFormatLabel", "2K1080psf24"},
        {"format=2K1556psf24", [](CMoth2& b) { b._outputFormat = 1; }, "mImageHdmiGeometryLabel", "(?x?)"},
        {"format=625i25", {}, "mImageLedIconLabel", ""},
        {"format=625i25", [](CMoth2& b) { b._outputSDFormat = 1; }, "mVideoSDFormatStatusLabel", "Anamorphic"},
        {"video=off", {}, "mImageSdiOutFormatLabel", "No Video"},
        {"", [](CMoth2& b) { b._outputFormat = 2; }, "mImageHdmiGeometryLabel", "(1280x720p)"},
        {"", [](CMoth2& b) { b._outputFormat = 2; }, "mImageHdmiScaleLabel", "Scale"},
        {"", [](CMoth2& b) { b._outputFormat = 9; }, "mImageDviOutRateLabel", "VESA"},
        {"", [](CMoth2& b) { b._outputVideoMode = 2; }, "mImageHdmiOutAudioChLabel", "No Audio"},
        {"", [](CMoth2& b) { b._outputVideoMode = 2; }, "mVideoColorSpaceStatusLabel", "444 RGB"},
        {"audio=2", {}, "mVideoHdmiChannelStatusLabel", "2 Channels"},
    };
    for (const Case& c : cases) {
        // Sets back the three keys that the rows change, so no row depends on the one before it.
        Input("video=on format=1080i59.94 audio=8");
        if (*c.input)
            Input(c.input);
        // A fresh block, written even when the row sets nothing, so that the settings of the
        // previous row are cleared from the module.
        CMoth2 b(0, 0);
        // Calling an empty std::function would throw.
        if (c.set)
            c.set(b);
        ASSERT_EQ(b.WriteToModule(*protocol), 0);
        const LabelView view = Moth2(b)[c.label];
        // A view with a picture is compared by its picture, the others by their text.
        const QString shown = view.picture.isEmpty() ? view.text : view.picture;
        // For the row "format=625i25" with an empty text, the expected string becomes
        // ":/images/ledgreen.png".
        const QString expected = QString::fromLatin1(c.text).isEmpty() ? QStringLiteral(":/images/ledgreen.png") : QString::fromLatin1(c.text);
        EXPECT_EQ(shown, expected) << c.input << " " << c.label;
    }
}

// The output-ok state is observed through the colour of the scaling label. No row touches scaling,
// so the label stays at Auto: blue while the output is ok, dark red when it is not.
TEST_F(SimStatusTest, Moth2OutputOkFailsForImpossibleCombinations)
{
    Start(calyxsim::Model::Moth2);
    struct Case
    {
        const char* what;
        std::function<void(CMoth2&)> set;
        bool ok;
    };
    // Each refused combination sits beside an allowed one that differs in a single setting: DVI
    // passes alone but not with 422 YCbCr, deep colour or 8 channels, and frame rate 15 passes
    // with output format 9 but not with 2.
    const Case cases[] = {
        {"defaults", [](CMoth2&) {}, true},
        {"DVI", [](CMoth2& b) { b._outputVideoMode = 2; }, true},
        {"DVI with 422 YCbCr", [](CMoth2& b) { b._outputVideoMode = 2, b._outputVideoFormat = 1; }, false},
        {"DVI with deep colour", [](CMoth2& b) { b._outputVideoMode = 2, b._outputVideoDeepColor = 2; }, false},
        {"DVI with 8 channels", [](CMoth2& b) { b._outputVideoMode = 2, b._outputHDMIAudioChannels = 2; }, false},
        {"VESA with 720p", [](CMoth2& b) { b._outputFormat = 2, b._outputFrameRate = 15; }, false},
        {"VESA with WUXGA", [](CMoth2& b) { b._outputFormat = 9, b._outputFrameRate = 15; }, true},
    };
    for (const Case& c : cases) {
        CMoth2 b(0, 0);
        // Every row has a setter, so no check for an empty one is needed.
        c.set(b);
        ASSERT_EQ(b.WriteToModule(*protocol), 0);
        const LabelViews v = Moth2(b);
        EXPECT_EQ(v["mVideoScalingStatusLabel"].styleSheet, c.ok ? kBlue : kDarkRed) << c.what;
    }
}

}
