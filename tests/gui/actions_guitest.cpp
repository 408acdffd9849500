// The window's exchanges with a module run off the GUI thread: on a module
// that has just gone silent every kind of action leaves the window serving
// its events, its message comes and the page shows the module's values; a
// module silent during its identification is named not answering and
// identified once it answers; a second action while one runs is refused.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleRegisters.h"
#include "app/ModuleSession.h"
#include "app/ModuleSettings.h"
#include "pages/DevicePage.h"
#include "sim/Simulator.h"
#include "support/VirtualModules.h"
#include "ui/StatusLine.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

constexpr int kPort = 3;
constexpr int kModuleStatus = 0x81;
constexpr int kSetModuleName = 0x98;
const char* const kNotAnswering = "The module on port 3 is not answering.";

class ActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        mode = std::make_unique<RunModeGuard>(3); // the register panel
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    }

    void OpenWindow()
    {
        w = MakeWindow(modules);
        ASSERT_TRUE(WaitLive());
    }
    bool WaitLive()
    {
        return WaitUntil([&] {
            return w->Session().IsConnected() && !w->Locator().IsDiscovering() && !w->Session().ActionRunning() &&
                   !w->Session().AnswerState().NotAnswering() &&
                   w->VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        });
    }
    template <class T>
    T* Find(const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    QComboBox* ProtocolList() { return w->VisiblePage()->findChild<QComboBox*>("mOutputProtocolComboBox"); }
    QString StatusLine() { return Find<QLabel>("mGlobalStatusLabel")->text(); }
    QStringList History()
    {
        QStringList texts;
        for (const auto& entry : w->findChild<::StatusLine*>()->History().Entries())
            texts << entry.text;
        return texts;
    }
    static void Choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    VirtualModules modules;
    std::unique_ptr<RunModeGuard> mode;
    std::unique_ptr<MainWindow> w;
};

TEST_F(ActionsTest, ActionsOnAModuleThatJustWentSilentLeaveTheWindowServingEvents)
{
    OpenWindow();
    QTemporaryDir dir;
    const QString file = dir.filePath("kite.ini");
    ASSERT_TRUE(w->Session().Settings().SaveSettingsFile(file).ok);
    const QByteArray word = modules.Sim().State(kPort).blocks.at({0, 0}).data;
    const QString name = w->VisiblePage()->InfoNameEdit()->text();
    const int protocol = ProtocolList()->currentIndex();

    const struct
    {
        const char* name;
        std::function<void()> act;
        const char* message; // the status line's start once it has ended
    } cases[] = {
        {"list change", [&] { Choose(ProtocolList(), protocol == 2 ? 1 : 2); },
         "Writing the settings to the module failed: "},
        {"open",
         [&] {
             // The dialog is answered inside trigger(); the write runs after it.
             ModalAnswer choose(ChooseFile(file));
             Find<QAction>("mOpenAction")->trigger();
             EXPECT_TRUE(choose.Done());
         },
         "Writing the settings to the module failed: "},
        {"revert",
         [&] {
             ModalAnswer confirm(PressNamedButton("mRevertConfirmButton"));
             Find<QAction>("mRevertAction")->trigger();
             EXPECT_TRUE(confirm.Done());
         },
         "Writing the settings to the module failed: "},
        {"set name",
         [&] {
             w->VisiblePage()->InfoNameEdit()->setText("SILENT");
             w->VisiblePage()->findChild<QPushButton*>("mInfoSetNamePushButton")->click();
         },
         "Set Module Name failed with error "},
        {"register write",
         [&] {
             Find<QLineEdit>("mAddressLineEdit0")->setText("3");
             Find<QLineEdit>("mPokeValueLineEdit0")->setText("1");
             Find<QPushButton>("mPokePushButton0")->click();
         },
         "Writing register 3 failed with error "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WaitLive());
        // Between two status reads, so that the action is the first to meet the silence.
        const uint64_t reads = modules.Sim().RequestCount(kPort, 0x9E);
        ASSERT_TRUE(WaitUntil([&] {
            return modules.Sim().RequestCount(kPort, 0x9E) > reads && !w->Session().Registers().ReadPending();
        }));
        modules.Sim().AddFault(kPort, Fault::Silence());
        c.act();
        // The window serves a queued event while the action waits for the module.
        bool served = false, pendingWhenServed = false;
        QTimer::singleShot(0, w.get(), [&] {
            served = true;
            pendingWhenServed = w->Session().ActionRunning();
        });
        ASSERT_TRUE(WaitUntil([&] { return served; }));
        EXPECT_TRUE(pendingWhenServed);
        // The page waits for the result and says so.
        EXPECT_TRUE(WaitUntil([&] { return !w->VisiblePage()->isEnabled() || !w->Session().ActionRunning(); }));
        ASSERT_TRUE(ActionsEnded(w.get()));
        EXPECT_TRUE(History().contains(ModuleSession::ActionUnderWayText())) << History().join(" | ").toStdString();
        EXPECT_TRUE(w->VisiblePage()->isEnabled());
        EXPECT_TRUE(StatusLine().startsWith(c.message)) << StatusLine().toStdString();
        EXPECT_TRUE(w->Session().AnswerState().NotAnswering());
        // The page shows what the module holds.
        EXPECT_EQ(modules.Sim().State(kPort).blocks.at({0, 0}).data, word);
        EXPECT_EQ(ProtocolList()->currentIndex(), protocol);
        EXPECT_EQ(w->VisiblePage()->InfoNameEdit()->text(), name);
        modules.Sim().ClearFaults(kPort);
    }
    w->close();
}

TEST_F(ActionsTest, AModuleSilentDuringItsIdentificationIsNamedNotAnsweringAndIdentifiedOnceItAnswers)
{
    // The discovery finds it; its identification meets the silence.
    modules.Sim().AddFault(kPort, Fault::Silence(kModuleStatus));
    w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return StatusLine() == kNotAnswering; })) << History().join(" | ").toStdString();
    EXPECT_TRUE(w->Session().AnswerState().NotAnswering());
    EXPECT_FALSE(History().contains("Connected to module: (No module information)"));
    // Asked again: identified once it answers.
    const uint64_t asked = modules.Sim().RequestCount(kPort, kModuleStatus);
    ASSERT_TRUE(WaitUntil([&] { return modules.Sim().RequestCount(kPort, kModuleStatus) > asked; }));
    modules.Sim().ClearFaults(kPort);
    ASSERT_TRUE(WaitLive()) << StatusLine().toStdString();
    EXPECT_EQ(w->VisiblePage()->InfoNameEdit()->text(), "KITE-3G");
    w->close();
}

TEST_F(ActionsTest, ASecondActionWhileOneRunsIsRefusedAndNeverSent)
{
    OpenWindow();
    const uint64_t reads = modules.Sim().RequestCount(kPort, 0x9E);
    ASSERT_TRUE(WaitUntil([&] {
        return modules.Sim().RequestCount(kPort, 0x9E) > reads && !w->Session().Registers().ReadPending();
    }));
    modules.Sim().AddFault(kPort, Fault::Silence());
    Choose(ProtocolList(), ProtocolList()->currentIndex() == 2 ? 1 : 2);
    ASSERT_TRUE(w->Session().ActionRunning());
    // The Set button's handler, as a click that reached it before the page was disabled.
    w->VisiblePage()->InfoNameEdit()->setText("SECOND");
    QMetaObject::invokeMethod(w->VisiblePage()->findChild<QPushButton*>("mInfoSetNamePushButton"), "clicked");
    EXPECT_TRUE(History().contains("The module is busy with the last request - please wait."))
        << History().join(" | ").toStdString();
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kSetModuleName), 0u);
    w->close();
}

TEST_F(ActionsTest, RefreshWaitsItsTurnWhileAnActionWaitsForASilentModule)
{
    OpenWindow();
    modules.Sim().AddFault(kPort, Fault::Silence());
    Choose(ProtocolList(), ProtocolList()->currentIndex() == 2 ? 1 : 2);
    ASSERT_TRUE(w->Session().ActionRunning());
    const uint64_t probes = modules.Sim().RequestCount(kPort, 0x80);
    Find<QAction>("mRefreshAction")->trigger();
    EXPECT_EQ(StatusLine(), "The module is busy with the last request - please wait.");
    EXPECT_FALSE(w->Locator().IsDiscovering());
    ASSERT_TRUE(ActionsEnded(w.get()));
    // The module stays in the list and is found answering once it does.
    EXPECT_EQ(w->findChild<QComboBox*>("mGlobalDeviceComboBox")->count(), 1);
    modules.Sim().ClearFaults(kPort);
    ASSERT_TRUE(WaitLive()) << StatusLine().toStdString();
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x80), probes) << "no pass ran under the action";
    w->close();
}

TEST_F(ActionsTest, AModuleBusyDuringItsIdentificationIsNamedBusy)
{
    // Every reply to the status request is a busy reply, for longer than
    // the window waits.
    modules.Sim().AddFault(kPort, Fault::Busy(1000000, kModuleStatus));
    w = MakeWindow(modules);
    const QString busy = "The module on port 3 is not answering: it stays busy.";
    ASSERT_TRUE(WaitUntil([&] { return StatusLine() == busy; }, 60s)) << History().join(" | ").toStdString();
    // Asked again while it stays busy: still named busy, never a malformed reply.
    const uint64_t asked = modules.Sim().RequestCount(kPort, kModuleStatus);
    ASSERT_TRUE(WaitUntil([&] { return modules.Sim().RequestCount(kPort, kModuleStatus) > asked + 1; }, 60s));
    for (const QString& text : History())
        EXPECT_FALSE(text.contains("malformed")) << text.toStdString();
    EXPECT_EQ(StatusLine(), busy);
    modules.Sim().ClearFaults(kPort);
    ASSERT_TRUE(WaitLive()) << StatusLine().toStdString();
    w->close();
}

TEST_F(ActionsTest, ClosingWhileAnActionWaitsForASilentModuleDoesNotHang)
{
    OpenWindow();
    modules.Sim().AddFault(kPort, Fault::Silence());
    w->VisiblePage()->InfoNameEdit()->setText("CLOSING");
    w->VisiblePage()->findChild<QPushButton*>("mInfoSetNamePushButton")->click();
    ASSERT_TRUE(w->Session().ActionRunning());
    // The window and its session go while the write waits for its reply.
    EXPECT_TRUE(w->close());
    w.reset();
    SUCCEED();
}

}
