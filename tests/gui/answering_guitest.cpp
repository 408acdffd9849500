// A module that stops answering, driven through the window as a user sees
// it: the status line says so, the page takes no changes and shows no live
// state, and everything comes back by itself once the module answers again.
#include "app/ModuleRegisters.h"
#include "GuiTestSupport.h"

#include "support/VirtualModules.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "link/CPosixSerialIF.h"
#include "pages/DevicePage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

constexpr int kPort = 3;
const char* const kNotAnswering = "The module on port 3 is not answering.";

class AnsweringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        mode = std::make_unique<RunModeGuard>(2); // updates without the question
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        w = MakeWindow(modules);
        ASSERT_TRUE(WaitUntil([&] {
            return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                   w->VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        }));
    }

    template <class T>
    T* Visible(const char* name)
    {
        return w->VisiblePage()->findChild<T*>(QString::fromLatin1(name));
    }
    QString StatusLine() { return w->findChild<QLabel*>(QStringLiteral("mGlobalStatusLabel"))->text(); }

    // The module falls silent; the window says so.
    void Silence()
    {
        modules.Sim().AddFault(kPort, Fault::Silence());
        ASSERT_TRUE(WaitUntil([&] { return StatusLine() == kNotAnswering; }));
    }

    std::unique_ptr<RunModeGuard> mode;
    VirtualModules modules;
    std::unique_ptr<MainWindow> w;
};

TEST_F(AnsweringTest, SilentModuleIsShownAsNotAnsweringAndComesBackByItself)
{
    auto* combo = Visible<QComboBox>("mOutputProtocolComboBox");
    auto* overlay = Visible<QLabel>("mImageHdmiProtocolLabel");
    auto* setName = Visible<QPushButton>("mInfoSetNamePushButton");
    auto* led = Visible<QLabel>("mImageLedIconLabel");
    ASSERT_TRUE(combo && overlay && setName && led);
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_TRUE(overlay->isVisibleTo(w.get()));

    Silence();
    // The page takes no changes and shows no live state; the device list still works.
    EXPECT_TRUE(WaitUntil([&] { return !combo->isEnabled(); }));
    EXPECT_FALSE(overlay->isVisibleTo(w.get()));
    EXPECT_FALSE(setName->isEnabled());
    EXPECT_EQ(led->property("calyxPicture").toString(), ":/images/ledoff.png");
    EXPECT_TRUE(w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"))->isEnabled());

    // The module answers again: the page is read again and comes back.
    modules.Sim().ClearFaults(kPort);
    ASSERT_TRUE(WaitUntil([&] { return combo->isEnabled(); }));
    EXPECT_EQ(StatusLine(), "The module on port 3 is answering again.");
    EXPECT_TRUE(overlay->isVisibleTo(w.get()));
    EXPECT_TRUE(setName->isEnabled());
    EXPECT_NE(led->property("calyxPicture").toString(), ":/images/ledoff.png");
}

TEST_F(AnsweringTest, ASettingsChangeIsRefusedWhileTheModuleDoesNotAnswer)
{
    auto* combo = Visible<QComboBox>("mOutputProtocolComboBox");
    ASSERT_TRUE(combo);
    Silence();
    modules.Sim().ResetCounters(kPort);
    // Whatever still reaches the list's handler (the list itself is disabled).
    const int index = (combo->currentIndex() + 1) % combo->count();
    emit combo->activated(index);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(StatusLine(), kNotAnswering);
    QTest::mouseClick(Visible<QPushButton>("mInfoSetNamePushButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(StatusLine(), kNotAnswering);
    ASSERT_TRUE(Trigger(w.get(), "mRevertAction"));
    EXPECT_EQ(StatusLine(), kNotAnswering);
    ASSERT_TRUE(Trigger(w.get(), "mOpenAction")); // refused before the file dialog opens
    EXPECT_EQ(StatusLine(), kNotAnswering);
    for (const int code : {0x8B, 0x98})
        EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << std::hex << code;
}

TEST_F(AnsweringTest, AFailedUpdateKeepsItsMessageAndFindsTheModuleOnceItAnswers)
{
    DeviceListLocator& c = w->Locator();
    QTest::mouseClick(Visible<QPushButton>("mUpdatePushButton"), Qt::LeftButton);
    ASSERT_TRUE(c.Session().Chain().UpdateInProgress());
    ASSERT_TRUE(modules.Sim().WaitRequestCount(kPort, 0x88, 3, 60s));
    modules.Sim().AddFault(kPort, Fault::Silence());
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress(); }, 120s));
    const auto failed = [&] {
        return w->VisiblePage()->UpdateMessageLabel()->text().startsWith("Update Failed: Error=");
    };
    // The discovery after the update does not find the silent module: the
    // page that replaces the module's keeps the message.
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().IsConnected() && !c.IsDiscovering(); }, 60s));
    EXPECT_TRUE(WaitUntil(failed, 5s)) << w->VisiblePage()->UpdateMessageLabel()->text().toStdString();
    EXPECT_TRUE(c.Session().Chain().SeekingUpdatedModule());

    // Found again by itself once it answers, showing what it now holds.
    modules.Sim().ClearFaults(kPort);
    ASSERT_TRUE(WaitUntil([&] { return c.Session().IsConnected() && !c.IsDiscovering(); }, 60s));
    EXPECT_TRUE(WaitUntil([&] { return w->VisiblePage()->HeaderLabel()->text().startsWith("Version:"); }, 10s));
    EXPECT_EQ(w->VisiblePage()->InstalledVersionEdit()->text(), c.Session().Chain().ReleaseTexts().installed);
}

TEST_F(AnsweringTest, ClosingDuringASilentStatusReadReleasesTheModule)
{
    modules.Sim().AddFault(kPort, Fault::Silence());
    const uint64_t reads = modules.Sim().RequestCount(kPort, 0x9E);
    ASSERT_TRUE(WaitUntil([&] {
        return modules.Sim().RequestCount(kPort, 0x9E) > reads && w->Session().Registers().ReadPending();
    }));
    w->close();
    w.reset();
    // The port is free for the next program at once.
    CPosixSerialIF next(modules.Pattern());
    EXPECT_TRUE(next.Open(kPort));
}

}
