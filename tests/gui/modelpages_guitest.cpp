// The Kite-3G and MOTH2 pages against virtual modules: shown on
// identification, settings lists written to the module, live status.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "config/KiteStatus.h"
#include "config/Moth2Status.h"
#include "pages/DevicePage.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

// Runs the two device pages end to end: a simulated module sits on port 3, a real main window
// discovers it, and the tests compare the page's labels and lists with the configuration word held
// by the simulator. Open() must come first, because it adds the module, waits for the page and
// records the container that Page() searches. After that, Choose() plays the user's part, Word()
// reads back what reached the module, and input changes or faults are injected through Sim().
// Choices accumulate in the module, so many expected words depend on the steps before them.
constexpr int kPort = 3;
constexpr int kBlockWrite = 0x8B;
constexpr int kBlockRead = 0x8C;

class ModelPagesTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearPreferences(); }

    // The expectations here are non-fatal, so a window is returned even when the module could not
    // be added or the wait timed out. The container pointer is stored without copying the text, so
    // it must outlive the test's use of Page(); the callers pass string literals.
    std::unique_ptr<MainWindow> Open(Model model, const char* container)
    {
        EXPECT_TRUE(modules->Add(kPort, model));
        auto w = MakeWindow(*modules);
        mContainer = container;
        EXPECT_TRUE(WaitUntil([&] {
            // The order of the conditions matters: the visible page's header is looked at once the
            // session is connected and discovery has ended. The "Version:" prefix then tells that
            // the page has been filled for the module.
            return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                   w->VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        }));
        return w;
    }

    template <class T>
    T* Page(QWidget* w, const char* name)
    {
        return InPage<T>(w, mContainer, name);
    }

    calyxsim::Simulator& Sim() { return modules->Sim(); }
    // The block at {0, 0} must exist, since at() does not create it. The tests compare its data as
    // eight hex digits, that is four bytes with byte 0 first.
    QByteArray Word() { return Sim().State(kPort).blocks.at({0, 0}).data; }

    // A user's choice in a list: the entry becomes current and activated() fires.
    static void Choose(QComboBox* combo, int index)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its next
        // line.
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->isEnabled());
        combo->setCurrentIndex(index);
        // QComboBox emits activated() for user interaction, not for setCurrentIndex(), so the
        // signal has to be raised by hand.
        emit combo->activated(index);
        // Waiting here lets callers read Word() and the status labels straight after the choice.
        ASSERT_TRUE(ActionsEnded(combo));
    }

    // Being a fixture member, the simulator outlives the windows, which are locals of the test
    // bodies.
    std::unique_ptr<VirtualModules> modules = std::make_unique<VirtualModules>();
    const char* mContainer = "";
};

TEST_F(ModelPagesTest, KitePageShowsTheModuleAndWritesChoices)
{
    auto w = Open(Model::Kite3g, "mKiteWidget");
    EXPECT_TRUE(InPage<QWidget>(w.get(), "mKiteWidget", "KiteUi")->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>("mUnknownWidget")->isVisible());
    EXPECT_EQ(w->VisiblePage()->PageType(), 1);
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageSdiIn1FormatLabel")->text(), "1080i59.94");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageHdmiProtocolLabel")->text(), "HDMI");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageLedIconLabel")->property("calyxPicture").toString(), ":/images/ledgreen.png");
    EXPECT_FALSE(w->findChild<QLabel*>("mGlobalOfflineStatusLabel")->isVisible());

    // Filling the page writes nothing back.
    w->RefreshDevicePage();
    // Without this wait the count could be taken while a write was still pending, and zero would
    // prove nothing.
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(Sim().RequestCount(kPort, kBlockWrite), 0u);

    auto* protocol = Page<QComboBox>(w.get(), "mOutputProtocolComboBox");
    EXPECT_EQ(protocol->count(), 3);
    Choose(protocol, 2); // DVI
    EXPECT_EQ(Word().toHex(), QByteArray("00000200"));
    EXPECT_EQ(Page<QLabel>(w.get(), "mOutputProtocolStatusLabel")->text(), "DVI");
    EXPECT_EQ(Page<QLabel>(w.get(), "mOutputProtocolStatusLabel")->styleSheet(), "color: black");

    // The bit depth list stores the entry's value, not its position.
    auto* depth = Page<QComboBox>(w.get(), "mInputBitDepthComboBox");
    ASSERT_EQ(depth->count(), 3);
    EXPECT_EQ(depth->itemData(1).toInt(), 2);
    Choose(depth, 2); // "12 Bit", value 3
    // Byte 0 becomes 0x30 for value 3 in its upper half, while byte 2 keeps the 0x02 from the DVI
    // choice: a write must preserve the other fields.
    EXPECT_EQ(Word().toHex(), QByteArray("30000200"));
    EXPECT_EQ(Page<QLabel>(w.get(), "mInputBitDepthStatusLabel")->text(), "12 Bit");

    // A fixed 4:2:2 output cannot travel over DVI: Auto labels turn dark red.
    Choose(Page<QComboBox>(w.get(), "mOutputColorSpaceComboBox"), 1);
    EXPECT_EQ(Page<QLabel>(w.get(), "mOutputBitDepthStatusLabel")->styleSheet(), "color: rgb(153,0,0)");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageLedIconLabel")->property("calyxPicture").toString(), ":/images/ledred.png");

    // A new input signal shows at the next status tick.
    ASSERT_TRUE(Sim().SetInput(kPort, {"format=2K1080psf23.98"}));
    // No refresh is requested here, so the page has to pick up the change by itself within five
    // seconds.
    EXPECT_TRUE(WaitUntil([&] { return Page<QLabel>(w.get(), "mImageSdiIn1FormatLabel")->text() == "2K1080psf23.98"; }, 5s));
    auto* crop = Page<QLabel>(w.get(), "mImageHdmi2kCropLabel");
    EXPECT_EQ(crop->text(), "Crop-On");
    EXPECT_FALSE(crop->isHidden());
    auto* protocolLabel = Page<QLabel>(w.get(), "mImageHdmiProtocolLabel");
    // The crop label follows the width of the protocol text, not of the label widget: with x = 100
    // and a text 30 pixels wide it belongs at 134.
    EXPECT_EQ(crop->x(), protocolLabel->x() + protocolLabel->fontMetrics().horizontalAdvance(protocolLabel->text()) + 4);
    w->close();
}

TEST_F(ModelPagesTest, Moth2PageShowsTheModuleAndWritesCodes)
{
    auto w = Open(Model::Moth2, "mMoth2Widget");
    EXPECT_EQ(w->VisiblePage()->PageType(), 2);
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageSdiInFormatLabel")->text(), "1080i59.94");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageHdmiGeometryLabel")->text(), "(1920x1080i)");
    w->RefreshDevicePage();
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(Sim().RequestCount(kPort, kBlockWrite), 0u);

    auto* standard = Page<QComboBox>(w.get(), "mVideoStandardComboBox");
    ASSERT_EQ(standard->count(), 8);
    EXPECT_EQ(standard->itemText(2), "WUXGA");
    Choose(standard, 2);
    // Entry 2 is stored as code 9 in the upper half of byte 3, so the list position and the stored
    // code differ.
    EXPECT_EQ(Word().toHex(), QByteArray("00000090"));
    EXPECT_EQ(Page<QLabel>(w.get(), "mVideoStandardStatusLabel")->text(), "WUXGA");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageHdmiGeometryLabel")->text(), "(1920x1200)");
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageDviOutRateLabel")->text(), "VESA");

    Choose(Page<QComboBox>(w.get(), "mVideoFrameRateComboBox"), 1); // VESA, code 15
    // Code 15 fills the lower half of byte 3 and the 9 above it stays, giving 0x9f.
    EXPECT_EQ(Word().toHex(), QByteArray("0000009f"));
    EXPECT_EQ(Page<QComboBox>(w.get(), "mAudioAnalogChannelComboBox")->itemText(2), "channel 5+6");

    ASSERT_TRUE(Sim().SetInput(kPort, {"format=625i25"}));
    EXPECT_TRUE(WaitUntil([&] { return Page<QLabel>(w.get(), "mImageSdiOutFormatLabel")->text() == "625i25"; }, 5s));
    EXPECT_EQ(Page<QLabel>(w.get(), "mImageLedIconLabel")->property("calyxPicture").toString(), ":/images/ledgreen.png");
    w->close();
}

// Every MOTH2 list writes its own field of the configuration word and no
// other: from the factory word (all zero) each choice sets exactly its bits,
// and choosing the first entry again clears them.
TEST_F(ModelPagesTest, EveryMoth2ListWritesItsOwnField)
{
    auto w = Open(Model::Moth2, "mMoth2Widget");
    // Fatal because the table below holds complete words, which are right only when starting from
    // zero.
    ASSERT_EQ(Word().toHex(), QByteArray("00000000"));
    // For most rows the value is the index shifted to the field's lowest bit: index 3 at bit 2
    // gives 0x0c, index 2 at bit 6 gives 0x80. The last two rows store codes instead. Comparing
    // the whole word also catches bits set in a neighbouring field.
    const struct
    {
        const char* combo;
        int index;
        const char* word; // bytes 0..3
    } cases[] = {
        {"mVideoSDFormatComboBox", 1, "04000000"},      // byte 0, bit 2
        {"mVideoProtocolComboBox", 2, "00020000"},      // byte 1, bits 0-1
        {"mVideoColorSpaceComboBox", 3, "000c0000"},    // byte 1, bits 2-3
        {"mVideoDeepColorComboBox", 2, "00200000"},     // byte 1, bits 4-5
        {"mVideoColorRangeComboBox", 2, "00800000"},    // byte 1, bits 6-7
        {"mAudioHdmiChannelComboBox", 2, "00000200"},   // byte 2, bits 0-1
        {"mAudioAnalogChannelComboBox", 3, "00000c00"}, // byte 2, bits 2-3
        {"mVideoScalingComboBox", 2, "00002000"},       // byte 2, bits 4-5
        {"mVideoFrameRateComboBox", 1, "0000000f"},     // byte 3, bits 0-3: VESA, code 15
        {"mVideoStandardComboBox", 2, "00000090"},      // byte 3, bits 4-7: WUXGA, code 9
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.combo);
        auto* combo = Page<QComboBox>(w.get(), t.combo);
        ASSERT_NE(combo, nullptr);
        Choose(combo, t.index);
        EXPECT_EQ(Word().toHex(), QByteArray(t.word));
        // Going back to the first entry also restores the zero word that the next row relies on.
        Choose(combo, 0);
        EXPECT_EQ(Word().toHex(), QByteArray("00000000"));
    }
    w->close();
}

TEST_F(ModelPagesTest, UnreadableSettingsDisableTheListsAndHideTheStatus)
{
    struct Case
    {
        Model model;
        const char* container;
        const QStringList& labels;
        const char* combo;
        bool listsKeepValues; // the MOTH2 page fills its lists without the settings
    };
    const Case cases[] = {
        {Model::Kite3g, "mKiteWidget", KiteStatusLabelNames(), "mOutputProtocolComboBox", false},
        {Model::Moth2, "mMoth2Widget", Moth2StatusLabelNames(), "mVideoProtocolComboBox", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        // Each case gets a new simulator, so port 3 is free again and no fault or setting carries
        // over. The previous window was already destroyed at the end of the loop body.
        modules = std::make_unique<VirtualModules>();
        auto w = Open(c.model, c.container);
        auto* combo = Page<QComboBox>(w.get(), c.combo);
        Choose(combo, 1); // HDMI
        EXPECT_TRUE(combo->isEnabled());

        Sim().AddFault(kPort, Fault::Reject(kBlockRead));
        // This changes the display alone; without activated() the module still holds entry 1. The
        // index after the refresh therefore shows whether the page refilled the list (1) or left
        // it as it was (0).
        combo->setCurrentIndex(0);
        w->RefreshDevicePage();
        ASSERT_TRUE(ActionsEnded(w.get()));
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_EQ(combo->currentIndex(), c.listsKeepValues ? 1 : 0);
        // isHidden() reports the label's own state, so a hidden parent could not make this pass.
        for (const QString& name : c.labels)
            EXPECT_TRUE(InPage<QLabel>(w.get(), c.container, name.toLatin1().constData())->isHidden()) << name.toStdString();

        Sim().ClearFaults(kPort);
        w->RefreshDevicePage();
        ASSERT_TRUE(ActionsEnded(w.get()));
        EXPECT_TRUE(combo->isEnabled());
        // Entry 1 comes from the module again, which shows that the failed read did not overwrite
        // the setting.
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_FALSE(Page<QLabel>(w.get(), c.labels.front().toLatin1().constData())->isHidden());
        w->close();
    }
}

}
