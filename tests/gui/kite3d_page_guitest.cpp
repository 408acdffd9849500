// The Kite-3D page in the main window (offscreen) against a virtual Kite-3D:
// settings lists reach the module, status ticks redraw the eye pictures and
// the module's control switch disables and re-enables the lists.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "config/Kite3dStatus.h"
#include "sim/ControlChannel.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace
{

using namespace std::chrono_literals;

// Shows a virtual Kite-3D in the main window and checks both directions. Choices in the lists must
// arrive as bits in the module's settings word, and changes made at the simulator must reach
// labels, pictures and layout through the periodic status reading. The fixture opens the window
// and waits for the first eye picture, so each test starts from a page that has already shown a
// status. Since the page redraws later than the module changes, the tests wait for one visible
// result and then read the related labels directly.
constexpr int kPort = 3;

class Kite3dPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitest::ClearPreferences();
        ASSERT_TRUE(modules.Add(kPort, calyxsim::Model::Kite3d));
        window = guitest::MakeWindow(modules);
        // Page type 3 is the Kite-3D page. Waiting for the type and the connection together avoids
        // touching the page shown before discovery finds the module.
        ASSERT_TRUE(guitest::WaitUntil([this] { return window->CurrentPageType() == 3 && window->Session().IsConnected(); },
                              20s))
            << "the Kite-3D page was not shown";
        // The first eye picture appears once a status has been drawn; before that the picture
        // checks would see an empty page.
        ASSERT_TRUE(guitest::WaitUntil([this] { return Picture("mImageSdiIn1IconLabel") == ":/images/Left.png"; }, 10s));
    }

    // The window goes first, while the modules it talks to still exist. The member order below
    // gives the same order should this step be left out.
    void TearDown() override { window.reset(); }

    template <class T = QLabel>
    T* Find(const char* name) const
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because the function returns a value. It reports the missing name
        // but still hands the null pointer to the caller.
        EXPECT_TRUE(w) << name;
        return w;
    }

    // Reads the picture's resource path from a property on the label, since pixels could not be
    // compared with a name. A label without the property gives an empty string.
    QString Picture(const char* label) const { return Find(label)->property("calyxPicture").toString(); }

    // The user picks an entry of a list.
    void Choose(const char* combo, int index)
    {
        auto* box = Find<QComboBox>(combo);
        // Sets the entry and then emits activated() by hand, as setCurrentIndex() alone does not
        // send that signal.
        box->setCurrentIndex(index);
        emit box->activated(index);
        ASSERT_TRUE(guitest::ActionsEnded(box));
    }

    // Runs one text command on the simulator, as if someone changed the module or its inputs;
    // false means the command was not accepted.
    bool Control(const char* line) { return calyxsim::ExecuteControl(modules.Sim(), QString::fromLatin1(line)).ok; }

    int ModuleWordByte(int index)
    {
        const calyxsim::ModuleState state = modules.Sim().State(kPort);
        // The cast to uint8_t keeps high bytes positive: 0xC0 would otherwise become -64 where
        // char is signed. The index must lie within the word.
        return static_cast<uint8_t>(state.blocks.at({0, 0}).data.at(index));
    }

    VirtualModules modules;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Kite3dPageTest, FlipChangeReachesTheModuleAndTheEyePictures)
{
    Choose("mVideoLeftFlipComboBox", 2);
    // The left flip occupies bits 2 and 3 of byte 0, so entry 2 appears as 2 << 2 = 0x08; the mask
    // leaves out the neighbouring settings.
    EXPECT_EQ(ModuleWordByte(0) & 0x0C, 0x08) << "left flip not written";
    ASSERT_TRUE(guitest::WaitUntil([this] { return Picture("mImageSdiIn1IconLabel") == ":/images/LeftFlipVertical.png"; }, 5s));
    // Read without a further wait, so the outputs and the texts have to change in the same redraw
    // as the input picture awaited above.
    EXPECT_EQ(Picture("mImageHdmiOutIconLabel"), ":/images/LeftFlipVertical.png");
    EXPECT_EQ(Picture("mImageSdiOutIconLabel"), ":/images/LeftFlipVertical.png");
    EXPECT_EQ(Find("mImageSdiIn1TransLabel")->text(), "Flip Vert");
    EXPECT_EQ(Find("mVideoLeftFlipStatusLabel")->text(), "Vertical");

    // A change at the module shows at the next status tick.
    ASSERT_TRUE(Control("input 3 sdi2=off"));
    ASSERT_TRUE(guitest::WaitUntil([this] { return Picture("mImageSdiIn2IconLabel") == ":/images/RightNone.png"; }, 5s));
    EXPECT_EQ(Find("mImageSdiIn2FormatLabel")->text(), "No Video");
    EXPECT_EQ(Find("mImageSdiIn2FormatLabel")->styleSheet(), "color: rgb(153,0,0)");
    // With the right eye gone the output falls back to the left one alone: the second picture and
    // the 3D suffix are hidden.
    EXPECT_EQ(Find("mImageHdmiOutSelectLabel")->text(), "Left");
    EXPECT_TRUE(Find("mImageHdmiOutIcon2Label")->isHidden());
    EXPECT_TRUE(Find("mImageHdmiOut3dModeLabel")->isHidden());
    // A single picture has a place of its own, between the two positions that the pair takes in
    // the frame-packed layout.
    EXPECT_EQ(Find("mImageHdmiOutIconLabel")->geometry(), QRect(519, 94, 56, 30));
}

TEST_F(Kite3dPageTest, FramePackedLaysOutThePairAndPlacesTheSuffix)
{
    Choose("mVideo3dModeComboBox", 3);
    // The 3D mode is the lowest two bits of byte 0, here 3 for entry 3.
    EXPECT_EQ(ModuleWordByte(0) & 0x03, 3);
    ASSERT_TRUE(guitest::WaitUntil([this] { return Find("mImageHdmiOut3dModeLabel")->text() == "-FP"; }, 5s));
    EXPECT_EQ(Find("mImageHdmiOutIconLabel")->geometry(), QRect(516, 90, 56, 30));
    // The second eye lies 7 pixels to the right of the first and 11 below it, so the two pictures
    // overlap.
    EXPECT_EQ(Find("mImageHdmiOutIcon2Label")->geometry(), QRect(523, 101, 56, 30));
    EXPECT_FALSE(Find("mImageHdmiOutIcon2Label")->isHidden());
    EXPECT_EQ(Find("mVideo3dModeStatusLabel")->text(), "Frame Packed");
    EXPECT_EQ(Find("mImageSdiOut3dModeLabel")->text(), "-FP");

    // Suffixes sit right behind their select labels' texts.
    for (const auto& [select, suffix] : {std::pair{"mImageHdmiOutSelectLabel", "mImageHdmiOut3dModeLabel"},
                                         std::pair{"mImageSdiOutSelectLabel", "mImageSdiOut3dModeLabel"}}) {
        const QLabel* s = Find(select);
        // The expected position is computed from the label's own font and text, because text
        // widths differ between systems.
        EXPECT_EQ(Find(suffix)->x(), s->x() + s->fontMetrics().horizontalAdvance(s->text())) << suffix;
    }
    const QLabel* protocol = Find("mImageHdmiOutProtocolLabel");
    EXPECT_EQ(Find("mImageHdmiOutSelectLabel")->x(),
              protocol->x() + protocol->fontMetrics().horizontalAdvance(protocol->text()) + 4);
}

TEST_F(Kite3dPageTest, ControlSwitchDisablesAndReenablesTheLists)
{
    const QLabel* offline = Find("mGlobalOfflineStatusLabel");
    EXPECT_EQ(offline->text(), "Calyx control disabled by dipswitch 1");
    EXPECT_TRUE(offline->isHidden());
    // True when each list named by Kite3dStatus is in the wanted state; one that differs is enough
    // for false, so the waits below end only after the last list has changed.
    const auto combosEnabled = [this](bool enabled) {
        for (const QString& name : Kite3dStatus::ComboBoxNames()) {
            if (Find<QComboBox>(name.toLatin1().constData())->isEnabled() != enabled)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(combosEnabled(true));

    ASSERT_TRUE(Control("dipswitch 3 off"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return combosEnabled(false) && !offline->isHidden(); }, 5s));
    // Switching control off locks the lists, but the status labels must stay visible.
    for (const char* label : {"mImageSdiIn1FormatLabel", "mImageHdmiOutFormatLabel", "mVideoSdiInSelectStatusLabel",
                              "mAudioSelectStatusLabel", "mImageSdiOutSelectLabel"})
        EXPECT_FALSE(Find(label)->isHidden()) << label;

    ASSERT_TRUE(Control("dipswitch 3 on"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return combosEnabled(true) && offline->isHidden(); }, 5s));
}

TEST_F(Kite3dPageTest, ListsShowACodeOutsideTheirEntries)
{
    // Protocol 3, colour range 3 and HDMI audio 3: none of the three lists
    // offers its value.
    ASSERT_TRUE(modules.Sim().UpdateState(kPort, [](calyxsim::ModuleState& s) {
        QByteArray& data = s.blocks.at({0, 0}).data;
        // 0x33 is binary 0011 0011: a 3 in the lowest two bits for the protocol and another in
        // bits 4 and 5. The two bits between are 0, which is why the colour space still shows
        // "Auto". In the next byte 0xC0 sets the top two bits.
        data[1] = char(0x33);
        data[2] = char(0xC0);
    }));
    window->RefreshDevicePage();
    ASSERT_TRUE(guitest::ActionsEnded(window.get()));
    const struct
    {
        const char* combo;
        int entries;
    } cases[] = {{"mVideoHdmiProtocolComboBox", 3},
                 {"mVideoHdmiColorRangeComboBox", 3},
                 {"mAudioHdmiSelectComboBox", 3}};
    for (const auto& c : cases) {
        auto* box = Find<QComboBox>(c.combo);
        // Each list gets one added entry behind its regular ones, so the count is 4 and the
        // current index equals the number of regular entries, 3.
        ASSERT_EQ(box->count(), c.entries + 1) << c.combo;
        EXPECT_EQ(box->currentIndex(), c.entries) << c.combo;
        EXPECT_EQ(box->currentText(), "Code 3") << c.combo;
    }
    // The lists whose values they offer show their entries.
    EXPECT_EQ(Find<QComboBox>("mVideoHdmiColorSpaceComboBox")->currentText(), "Auto");

    // Back inside the list: the extra entry goes.
    Choose("mVideoHdmiProtocolComboBox", 2);
    EXPECT_EQ(ModuleWordByte(1) & 0x03, 2);
    auto* protocol = Find<QComboBox>("mVideoHdmiProtocolComboBox");
    EXPECT_EQ(protocol->count(), 3);
    EXPECT_EQ(protocol->currentText(), "DVI");
}

}
