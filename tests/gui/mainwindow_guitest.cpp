// The main window driven as a user drives it: menus, buttons, the device
// list and the dialogs, against virtual modules.
#include "app/ModuleSettings.h"
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "pages/DevicePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using calyxsim::Version;
using namespace guitest;
using namespace std::chrono_literals;

// Runs the whole main window against virtual modules and checks what a user sees, what the module
// holds and what is kept in the preferences. A typical test fixes the run mode, adds a module,
// opens the window, waits for the connection and then uses menus, buttons and dialogs. Dialog
// answers are set up before the action that opens the dialog, and results are read after the
// started actions have ended. The update tests go through long background transfers, interrupted
// ones included, and wait for the update, the new discovery and the reconnection together. The
// settings store opened by this function is the one the window uses, so stored values can be
// checked and prepared directly.
QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                     QStringLiteral("Orvex Calyx"));
}

// Owns the virtual modules and the lookup helpers. Windows are created in the test bodies, so they
// are gone before the modules are destroyed.
class MainWindowTest : public ::testing::Test
{
protected:
    // Stored positions, run modes and register values would otherwise pass from one test to the
    // next.
    void SetUp() override { ClearPreferences(); }
    // Boxes left open by a failed test belong to the application, not to the fixture, and have to
    // be closed here.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
    }

    template <class T>
    static T* Find(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    // Looks in the page shown while no module is connected. Other pages have widgets with the same
    // names, so the page must be given.
    template <class T>
    static T* Unknown(QWidget* w, const char* name)
    {
        return InPage<T>(w, "mUnknownWidget", name);
    }
    // A widget of the page that shows the connected module.
    template <class T>
    static T* Visible(MainWindow* w, const char* name)
    {
        return w->VisiblePage()->findChild<T*>(QString::fromLatin1(name));
    }
    static QString StatusLine(QWidget* w) { return Find<QLabel>(w, "mGlobalStatusLabel")->text(); }

    // The module on port 3 is shown on the visible page.
    static bool WaitConnected(MainWindow& w)
    {
        // Besides the connection and the end of discovery, no action may still be running, because
        // a command started now could collide with it. The header text shows that the page has
        // been filled.
        return WaitUntil([&] {
            return w.Session().IsConnected() && !w.Locator().IsDiscovering() && !w.Session().ActionRunning() &&
                   w.VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        });
    }

    // Replaces the text through key events, so what the field refuses from a keyboard is refused
    // here too. An empty text just clears the field.
    static void SetLineEdit(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    VirtualModules modules;
};

TEST_F(MainWindowTest, StartUpFollowsTheRunMode)
{
    struct Case
    {
        int mode;
        bool modeMenu;
        bool registerPanel;
        int height;
    };
    // The modes differ in what the window offers: just mode 3 has the mode menu and the register
    // panel, which adds 85 pixels of height (622 against 537).
    for (const Case& c : {Case{0, false, false, 537}, Case{1, false, false, 537}, Case{2, false, false, 537},
                          Case{3, true, true, 622}}) {
        SCOPED_TRACE(c.mode);
        ClearPreferences();
        // The guard is created before the window, which takes the run mode into account when it is
        // built, and is released after the window at the end of each round.
        RunModeGuard mode(c.mode);
        auto w = MakeWindow(modules);
        const int bar = w->MenuBarHeight();
        EXPECT_GT(bar, 0);
        EXPECT_EQ(w->windowTitle(), "Orvex Calyx");
        EXPECT_EQ(Find<QMenu>(w.get(), "mModeMenu") != nullptr, c.modeMenu);
        EXPECT_EQ(Find<QGroupBox>(w.get(), "mRegisterGroupBox")->isVisible(), c.registerPanel);
        // Sizes and positions are given relative to the menu bar, whose height depends on the
        // style and font of the system.
        EXPECT_EQ(w->size(), QSize(709, bar + c.height));
        EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed size";
        EXPECT_EQ(Find<QLabel>(w.get(), "mGlobalStatusLabel")->y(), 513 + bar);
        EXPECT_EQ(Find<QGroupBox>(w.get(), "mRegisterGroupBox")->y(), 538 + bar);
        // This position is relative to the register panel and not to the window, so the menu bar
        // height is not added.
        EXPECT_EQ(Find<QLineEdit>(w.get(), "mAddressLineEdit0")->y(), 16) << "rows stay inside the panel";
        EXPECT_TRUE(Find<QWidget>(w.get(), "mUnknownWidget")->isVisible());
        EXPECT_FALSE(Find<QLabel>(w.get(), "mGlobalOfflineStatusLabel")->isVisible());
        // The Info tab offers identity programming in the manufacturing run modes only.
        EXPECT_EQ(Unknown<QPushButton>(w.get(), "mInfoRecallNamePushButton")->isHidden(), c.mode < 2);
        EXPECT_EQ(Unknown<QLineEdit>(w.get(), "mInfoSnLineEdit")->isReadOnly(), c.mode < 2);
        EXPECT_FALSE(Unknown<QLineEdit>(w.get(), "mInfoNameLineEdit")->isReadOnly());
        w->close();
    }
}

TEST_F(MainWindowTest, ModeMenuChangesThePresentedModeAndIsRemembered)
{
    RunModeGuard mode(3);
    {
        auto w = MakeWindow(modules);
        const int bar = w->MenuBarHeight();
        EXPECT_TRUE(Find<QAction>(w.get(), "mDeveloperModeAction")->isChecked());
        // Choosing another mode takes effect at once: the panel disappears, the window shrinks and
        // the check mark moves.
        ASSERT_TRUE(Trigger(w.get(), "mManufacturingModeAction"));
        EXPECT_EQ(w->height(), bar + 537);
        EXPECT_FALSE(Find<QGroupBox>(w.get(), "mRegisterGroupBox")->isVisible());
        EXPECT_TRUE(Find<QAction>(w.get(), "mManufacturingModeAction")->isChecked());
        EXPECT_FALSE(Find<QAction>(w.get(), "mDeveloperModeAction")->isChecked());
        // An entry already checked stays checked.
        ASSERT_TRUE(Trigger(w.get(), "mManufacturingModeAction"));
        EXPECT_TRUE(Find<QAction>(w.get(), "mManufacturingModeAction")->isChecked());
        // Closing through the menu stores the chosen mode, which the second window below has to
        // pick up.
        ASSERT_TRUE(Trigger(w.get(), "mCloseAction"));
    }
    auto w = MakeWindow(modules);
    // The process still runs in mode 3; the 2 comes from the stored choice made in the first
    // window.
    EXPECT_EQ(w->UserRunModeUi(), 2);
    EXPECT_EQ(w->height(), w->MenuBarHeight() + 537);
}

TEST_F(MainWindowTest, PreferencesRoundTripByRunMode)
{
    {
        RunModeGuard mode(3);
        auto w = MakeWindow(modules);
        // The register fields are hexadecimal: 3045 is 0x3045 = 12357 and 1F is 31, as checked in
        // the store below. "zz" is no hexadecimal number and ends up as 0.
        SetLineEdit(Find<QLineEdit>(w.get(), "mAddressLineEdit0"), "3045");
        SetLineEdit(Find<QLineEdit>(w.get(), "mPokeValueLineEdit1"), "zz");
        SetLineEdit(Find<QLineEdit>(w.get(), "mPokeValueLineEdit2"), "1F");
        w->move(10, 20);
        ASSERT_TRUE(Trigger(w.get(), "mCloseAction"));
    }
    {
        // Opened in a scope of its own, so that the value set at its end is written out before the
        // next window reads the store.
        QSettings store = Store();
        EXPECT_EQ(store.value("mRegAddress0").toInt(), 12357);
        EXPECT_EQ(store.value("mRegValue1").toInt(), 0);
        EXPECT_EQ(store.value("mRegValue2").toInt(), 31);
        EXPECT_EQ(store.value("mUserRunModeUi").toInt(), 3);
        // No module was connected and the preferences were cleared, so these two are the defaults
        // that closing the window stores.
        EXPECT_EQ(store.value("mDeviceSerialNumberPref").toString(), "H22600");
        EXPECT_EQ(store.value("mLastConnectedSerialNumber").toString(), "01234567");
        EXPECT_EQ(store.value("position").toPoint(), QPoint(10, 20));
        store.setValue("mDeviceNamePref", "KEPT");
    }
    {
        RunModeGuard mode(3);
        auto w = MakeWindow(modules);
        EXPECT_EQ(w->pos(), QPoint(10, 20));
        // Stored as 0x3045, the address comes back as its last two digits; values come back in
        // lower case.
        EXPECT_EQ(Find<QLineEdit>(w.get(), "mAddressLineEdit0")->text(), "45");
        EXPECT_EQ(Find<QLineEdit>(w.get(), "mPokeValueLineEdit2")->text(), "1f");
        EXPECT_EQ(Find<QLineEdit>(w.get(), "mAddressLineEdit3")->text(), "0");
        // Recall offers the stored value.
        QTest::mouseClick(Unknown<QPushButton>(w.get(), "mInfoRecallNamePushButton"), Qt::LeftButton);
        EXPECT_EQ(Unknown<QLineEdit>(w.get(), "mInfoNameLineEdit")->text(), "KEPT");
        w->close();
    }
    {
        // A user-mode run neither reads nor overwrites the developer keys.
        QSettings store = Store();
        // The values 7 and 2 differ from those stored by the earlier window, so a run that wrote
        // these keys back would be noticed.
        store.setValue("mRegAddress0", 7);
        store.setValue("mUserRunModeUi", 2);
    }
    {
        RunModeGuard mode(0);
        auto w = MakeWindow(modules);
        w->close();
    }
    QSettings store = Store();
    EXPECT_EQ(store.value("mRegAddress0").toInt(), 7);
    EXPECT_EQ(store.value("mUserRunModeUi").toInt(), 2);
    EXPECT_EQ(store.value("mDeviceNamePref").toString(), "KEPT");
}

TEST_F(MainWindowTest, NoModuleShowsNoDevice)
{
    auto w = MakeWindow(modules);
    // The status line begins with "Global" until the first message replaces it, so the wait also
    // covers the end of the first search for modules.
    ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && !StatusLine(w.get()).startsWith("Global"); }));
    EXPECT_EQ(Unknown<QLabel>(w.get(), "mImageUnknownNameLabel")->text(), "No Device");
    EXPECT_EQ(Unknown<QLabel>(w.get(), "mImageSerialNumberLabel")->text(), "No Device");
    EXPECT_EQ(Unknown<QLineEdit>(w.get(), "mUpdateCurrVersionLineEdit")->text(), "0.0");
    EXPECT_EQ(Unknown<QLineEdit>(w.get(), "mUpdateNewVersionLineEdit")->text(), "0.0");
    EXPECT_EQ(Unknown<QLineEdit>(w.get(), "mInfoNameLineEdit")->text(), "");
    EXPECT_FALSE(Unknown<QLabel>(w.get(), "mImageUnknownUSBStatusLabel")->isVisible());
    EXPECT_EQ(Find<QComboBox>(w.get(), "mGlobalDeviceComboBox")->count(), 0);
    // Update without a module is refused with its message.
    QTest::mouseClick(Unknown<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
    EXPECT_EQ(StatusLine(w.get()), "Not Connected");
}

TEST_F(MainWindowTest, DiscoveredModuleIsShownWithItsIdentity)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DevicePage* page = w->VisiblePage();
    EXPECT_EQ(page->HeaderLabel()->text(), "Version: 1.0  Sn: KG000001");
    EXPECT_EQ(page->InfoNameEdit()->text(), "KITE-3G");
    EXPECT_EQ(page->InfoTypeEdit()->text(), "KITE-3G");
    EXPECT_EQ(page->InfoAssemblyEdit()->text(), "102678-R1");
    EXPECT_EQ(page->InstalledVersionEdit()->text(), "1.0");
    // The module runs 1.0 and the release offered to it is 1.1, which is the difference the update
    // tests rely on.
    EXPECT_EQ(page->DesiredVersionEdit()->text(), "1.1");
    EXPECT_EQ(StatusLine(w.get()), "Connected to module");
    auto* combo = Find<QComboBox>(w.get(), "mGlobalDeviceComboBox");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "Port:3 (KITE-3G)");
    EXPECT_TRUE(combo->isEnabled());
    // The status timer keeps reading the module's status registers.
    const uint64_t reads = modules.Sim().RequestCount(3, 0x9E);
    EXPECT_TRUE(WaitUntil([&] { return modules.Sim().RequestCount(3, 0x9E) > reads; }, 5s));
}

TEST_F(MainWindowTest, InfoSetWritesTheIdentityAndRecallOffersIt)
{
    // Mode 2 makes the serial number editable and shows the Recall buttons.
    RunModeGuard mode(2);
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    auto* name = Visible<QLineEdit>(w.get(), "mInfoNameLineEdit");
    SetLineEdit(name, "NEWNAME");
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoSetNamePushButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(modules.Sim().State(3).name, QByteArray("NEWNAME"));
    EXPECT_EQ(Find<QComboBox>(w.get(), "mGlobalDeviceComboBox")->itemText(0), "Port:3 (NEWNAME)");
    EXPECT_EQ(name->text(), "NEWNAME") << "the refresh shows the module's name";

    auto* serial = Visible<QLineEdit>(w.get(), "mInfoSnLineEdit");
    SetLineEdit(serial, "H22601");
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoSetSnPushButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(modules.Sim().State(3).serial, QByteArray("H22601"));

    // Both fields are emptied first, so the texts found after Recall can only come from the values
    // remembered at Set.
    SetLineEdit(name, "");
    SetLineEdit(serial, "");
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoRecallNamePushButton"), Qt::LeftButton);
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoRecallSnPushButton"), Qt::LeftButton);
    EXPECT_EQ(name->text(), "NEWNAME");
    EXPECT_EQ(serial->text(), "H22601");

    // An unknown type number is refused before anything is sent.
    SetLineEdit(Visible<QLineEdit>(w.get(), "mInfoTypeLineEdit"), "12");
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoSetTypePushButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    // The message is awaited for up to two seconds and not read once, so one that arrives slightly
    // late still counts.
    EXPECT_TRUE(WaitUntil([&] { return StatusLine(w.get()) == "Invalid value for module type ID (12)"; }, 2s))
        << StatusLine(w.get()).toStdString();
    w->close();
}

TEST_F(MainWindowTest, RegisterPanelWritesAndReadsBack)
{
    // The register panel is visible in mode 3 only, and the clicks below need it.
    RunModeGuard mode(3);
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    SetLineEdit(Find<QLineEdit>(w.get(), "mAddressLineEdit0"), "3f");
    SetLineEdit(Find<QLineEdit>(w.get(), "mPokeValueLineEdit0"), "ff");
    QTest::mouseClick(Find<QPushButton>(w.get(), "mPokePushButton0"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    // Address 3f is 63, so the written ff must be found in the simulator's register 63.
    EXPECT_EQ(uint8_t(modules.Sim().StatusRegisters(3).at(63)), 0xFF);

    // Register 0x3F lies beyond the 15 registers read for a Kite-3G: the
    // row shows what the mirror last held there.
    EXPECT_EQ(Find<QLabel>(w.get(), "mPeekValueLabel0")->text(), "0");
    // The register changes at the module alone. Update All has to fetch it: address a is 10, and
    // 0xAB appears as "ab".
    modules.Sim().SetRegister(3, 10, 0xAB);
    SetLineEdit(Find<QLineEdit>(w.get(), "mAddressLineEdit1"), "a");
    QTest::mouseClick(Find<QPushButton>(w.get(), "mUpdateAllButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(Find<QLabel>(w.get(), "mPeekValueLabel1")->text(), "ab");

    // An address above 0x3F writes nothing.
    const uint64_t writes = modules.Sim().RequestCount(3, 0x9F);
    SetLineEdit(Find<QLineEdit>(w.get(), "mAddressLineEdit2"), "40");
    QTest::mouseClick(Find<QPushButton>(w.get(), "mPokePushButton2"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x9F), writes);
    w->close();
}

// Builds the factory settings word for a module type from the program's own settings definition.
// The block is owned here and freed on return, while the packed word is returned by value.
QByteArray DefaultWord(int type)
{
    std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(type, 0, 0));
    block->SetDefaults();
    return block->PackWord();
}

TEST_F(MainWindowTest, SettingsFilesThroughTheDialogs)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DeviceListLocator& c = w->Locator();
    // Reads the word from the simulator on each call, so every comparison below sees the module
    // and not a copy held by the window.
    const auto moduleWord = [&] { return modules.Sim().State(3).blocks.at({0, 0}).data; };

    // A setting away from its factory value (the Kite-3G page is not part of this test).
    const CSettingDef& def = c.Session().Settings().ConfigBlock()->Layout().mSettings.front();
    // Takes the last entry unless that is the default, and then the first one. The result differs
    // from the default as long as the two are different entries.
    const int other = def.mEntries.back().mValue != def.mDefault ? def.mEntries.back().mValue : def.mEntries.front().mValue;
    ASSERT_TRUE(c.Session().Settings().WriteSetting(def.mKey, other).ok);
    const QByteArray changed = moduleWord();
    // The checks on Revert depend on this: if the word still equalled the default, a cancelled and
    // a confirmed revert would look the same.
    ASSERT_NE(changed, DefaultWord(1));

    QTemporaryDir dir;
    const QString path = dir.filePath("kite.ini");
    {
        // Each dialog gets a scope of its own, so an answer set up for one cannot react to the
        // next.
        ModalAnswer answer(ChooseFile(path));
        ASSERT_TRUE(Trigger(w.get(), "mSaveAction"));
        EXPECT_TRUE(answer.Done());
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("[KITE-3G]"));

    // Revert asks first; Return answers Cancel (Alt+F, R, Return reaches
    // it: R is the mnemonic of Refresh too).
    {
        bool defaultIsCancel = false;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Returning false leaves the dialog alone and keeps the answer waiting, so a window
            // other than the revert question is not closed by mistake.
            if (!box || box->objectName() != "mRevertQuestionBox")
                return false;
            // Noted here and checked later, because the box is gone by the time Trigger() returns.
            defaultIsCancel = box->defaultButton() == box->button(QMessageBox::Cancel);
            QTest::keyClick(box, Qt::Key_Return);
            return true;
        });
        ASSERT_TRUE(Trigger(w.get(), "mRevertAction"));
        EXPECT_TRUE(answer.Done());
        EXPECT_TRUE(defaultIsCancel);
    }
    EXPECT_EQ(moduleWord(), changed) << "Return cancels";
    {
        ModalAnswer answer(PressNamedButton("mRevertConfirmButton"));
        ASSERT_TRUE(Trigger(w.get(), "mRevertAction"));
        EXPECT_TRUE(answer.Done());
    }
    EXPECT_EQ(moduleWord(), DefaultWord(1));

    {
        ModalAnswer answer(ChooseFile(path));
        ASSERT_TRUE(Trigger(w.get(), "mOpenAction"));
        EXPECT_TRUE(answer.Done());
    }
    // Opening the file writes its settings to the module, so the word is back to the one saved
    // before the revert.
    EXPECT_EQ(moduleWord(), changed);

    // A file that cannot be written: the warning names it.
    {
        // The directory "missing" was never created, so opening the file for writing fails
        // whatever rights the user has.
        const QString bad = dir.filePath("missing/kite.ini");
        // Two dialogs follow one another: the first answer picks the file, the second confirms the
        // warning about it.
        ModalAnswer choose(ChooseFile(bad));
        ModalAnswer warning(PressButton(QMessageBox::Ok));
        ASSERT_TRUE(Trigger(w.get(), "mSaveAction"));
        EXPECT_TRUE(warning.Done());
        EXPECT_TRUE(warning.Text().startsWith("Cannot open file " + bad + ":\n")) << warning.Text().toStdString();
    }
    // Cancelling changes nothing.
    {
        ModalAnswer cancel([](QWidget* d) {
            if (!qobject_cast<QDialog*>(d))
                return false;
            static_cast<QDialog*>(d)->reject();
            return true;
        });
        ASSERT_TRUE(Trigger(w.get(), "mOpenAction"));
        EXPECT_TRUE(cancel.Done());
    }
    EXPECT_EQ(moduleWord(), changed);
    w->close();
}

TEST_F(MainWindowTest, UpdateFromTheUpdateTabRefusesOtherCommandsUntilItEnds)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DeviceListLocator& c = w->Locator();
    auto* bar = Visible<QProgressBar>(w.get(), "mUpdateProgressProgressBar");
    auto* message = Visible<QLabel>(w.get(), "mUpdateProgressMessageLabel");
    auto* combo = Find<QComboBox>(w.get(), "mGlobalDeviceComboBox");
    EXPECT_EQ(bar->maximum(), 320);
    // At line speed the transfers outlast several ticks of the progress timer.
    // The module then stays busy for seconds at the end of each transfer,
    // when all of it has been sent: many ticks see the finished transfer.
    modules.Sim().UpdateOptions(3, [](calyxsim::ModuleOptions& o) {
        // The bar is filled by a timer, and an unthrottled transfer could end between two ticks.
        // With 20 busy answers at 150 ms each, the end of a transfer lasts about 3 seconds.
        o.throttle = true;
        o.endBusyCount = 20;
        o.busyIntervalMs = 150;
    });
    // Records the highest value that any page's bar reached, because the value found at the end
    // says nothing about progress on the way.
    int highest = 0;
    // While the module reboots the window shows the unknown page: follow the bars of every page.
    for (QProgressBar* b : w->findChildren<QProgressBar*>("mUpdateProgressProgressBar"))
        QObject::connect(b, &QProgressBar::valueChanged, [&](int v) { highest = std::max(highest, v); });

    {
        ModalAnswer question(PressButton(QMessageBox::Ok));
        QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
        ASSERT_TRUE(question.Done());
        EXPECT_TRUE(question.Text().contains("up to 7 minutes")) << question.Text().toStdString();
    }
    // Checked first, because the refusals below mean something only while the update is running.
    ASSERT_TRUE(c.Session().Chain().UpdateInProgress());
    EXPECT_FALSE(combo->isEnabled());

    const QString refused = "Changing Module data disabled during firmware update.";
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mInfoSetNamePushButton"), Qt::LeftButton);
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(StatusLine(w.get()), refused);
    // Clears the line, so the same text found after Save must be a new message and not the one
    // left by the Set button.
    w->PostAppStatusMessage(QString());
    ASSERT_TRUE(Trigger(w.get(), "mSaveAction"));
    EXPECT_EQ(StatusLine(w.get()), refused) << "no file dialog during an update";
    // close() returns false when the window rejects the close event; the window must stay open and
    // say why.
    EXPECT_FALSE(w->close()) << "closing is refused while the update runs";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(StatusLine(w.get()).contains("firmware update is running"));
    // The refusal may come with a message box; accepting it frees the window for the rest of the
    // test.
    if (auto* box = Find<QMessageBox>(w.get(), "mCloseRefusedBox"))
        box->accept();

    // The module reboots during an update, so the end of the chain is not enough: the device list
    // must be enabled, discovery finished and the session connected again.
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && combo->isEnabled() && !c.IsDiscovering() &&
                                       c.Session().IsConnected(); }, 120s));
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_EQ(message->text(), "Update Succeeded");
    EXPECT_EQ(bar->value(), bar->maximum()) << "a finished update shows a full bar";
    EXPECT_GT(highest, 0) << "the bar followed the transfers";
    EXPECT_EQ(highest, 320) << "a finished transfer fills the bar";
    // The simulator's own version proves that the new firmware runs, and the page must show the
    // same after reading it again.
    EXPECT_EQ(modules.Sim().State(3).application, Version(1, 1));
    EXPECT_EQ(w->VisiblePage()->InstalledVersionEdit()->text(), "1.1");
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, UnplugDuringAnUpdateEndsWithTheFailureAndFreesTheWindow)
{
    RunModeGuard mode(2); // no question
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DeviceListLocator& c = w->Locator();
    // The fault is set before the button is pressed, so it strikes while the transfer is running.
    modules.Sim().AddFault(3, Fault::UnplugAfterChunk(5, 300));
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
    ASSERT_TRUE(c.Session().Chain().UpdateInProgress());
    auto* message = Visible<QLabel>(w.get(), "mUpdateProgressMessageLabel");
    // Unlike the other update tests, this one does not wait for a connection, because the module
    // has been unplugged.
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && !c.IsDiscovering(); }, 120s));
    EXPECT_TRUE(WaitUntil([&] { return message->text().startsWith("Update Failed: Error="); }, 5s))
        << message->text().toStdString();
    // The failure must release what the update had locked: the list is enabled and closing is
    // accepted again.
    EXPECT_TRUE(Find<QComboBox>(w.get(), "mGlobalDeviceComboBox")->isEnabled());
    EXPECT_TRUE(w->close());
}

}

namespace
{

// An update cut short leaves the module in its safe-boot firmware: the
// device list says it needs recovery, and the Update button brings it back
// to the release, versions checked.
TEST_F(MainWindowTest, SafeBootModuleIsRecoveredWithTheUpdateButton)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    // The old value is kept for the end of the test. A null array means that the variable was not
    // set, which differs from set but empty. The temporary directory keeps stored state apart from
    // the user's own and from other tests.
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    auto o = modules.Options(3, Model::Kite3g);
    // A serial number of its own makes it certain that the recovery texts below speak of this
    // module.
    o.serial = QStringLiteral("KG000003");
    ASSERT_TRUE(modules.Add(o));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DeviceListLocator& c = w->Locator();
    auto* combo = Find<QComboBox>(w.get(), "mGlobalDeviceComboBox");

    modules.Sim().AddFault(3, Fault::UnplugAfterChunk(5, 300));
    {
        ModalAnswer question(PressButton(QMessageBox::Ok));
        QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
        ASSERT_TRUE(question.Done());
    }
    // Here a connection is awaited: the module comes back after the interruption, but in its
    // safe-boot firmware.
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && !c.IsDiscovering() && c.Session().IsConnected(); }, 120s));
    EXPECT_FALSE(c.Session().Chain().LastUpdateSucceeded());
    EXPECT_TRUE(WaitUntil([&] { return combo->currentText() == "Port:3 (needs recovery: no application)"; }, 10s))
        << combo->currentText().toStdString();
    // The message line says what the module holds now and what to do.
    EXPECT_TRUE(WaitUntil([&] {
        // Only the end of the tooltip is compared, since the text before it describes the failure
        // in detail. The tooltip is used because it holds the message in full.
        return w->VisiblePage()->UpdateMessageLabel()->toolTip().endsWith(
            "KG000003 has no application now (the update stopped before its application ran); until then it runs "
            "its safe-boot firmware. Press Update again to finish it.");
    }, 10s)) << w->VisiblePage()->UpdateMessageLabel()->toolTip().toStdString();
    ASSERT_TRUE(ActionsEnded(w.get()));
    EXPECT_TRUE(c.Session().Release().NeedsRecovery());
    EXPECT_EQ(c.Session().Release().RecoverySerial(), "KG000003");

    // Without this the second update could be cut short by the same fault.
    modules.Sim().ClearFaults(3);
    {
        ModalAnswer question(PressButton(QMessageBox::Ok));
        QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
        ASSERT_TRUE(question.Done());
    }
    // Confirms that the second update has started; the wait below would otherwise be satisfied by
    // the idle state before it.
    ASSERT_TRUE(c.Session().Chain().UpdateInProgress());
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && !c.IsDiscovering() && c.Session().IsConnected(); }, 120s));
    EXPECT_TRUE(c.Session().Chain().LastUpdateSucceeded()) << c.Session().Chain().FinalUpdateMessage().toStdString();
    const calyxsim::ModuleState s = modules.Sim().State(3);
    EXPECT_EQ(s.application, Version(1, 1));
    // Application, FPGA and release versions are checked separately, because a module with just
    // some of them at 1.1 would not be fully restored.
    EXPECT_EQ(s.fpgaVersions.at(0), Version(1, 1));
    EXPECT_EQ(s.release, Version(1, 1));
    EXPECT_TRUE(WaitUntil([&] { return combo->currentText() == "Port:3 (KITE-3G)"; }, 10s))
        << combo->currentText().toStdString();
    EXPECT_TRUE(w->close());
    // Restores the environment exactly: a variable that was not set before is removed, not set to
    // an empty string.
    if (previousState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previousState);
}

}

namespace
{

// A module in its safe-boot firmware without a recovery record tells no
// type: the user names it beside the Update button, and the Update button
// gives it that type's release.
TEST_F(MainWindowTest, SafeBootModuleWithoutRecordIsGivenTheTypeTheUserNames)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    // Saved so that the end of the test can restore it. The empty temporary directory also makes
    // sure that no recovery record from an earlier run names the type.
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    ASSERT_TRUE(modules.Add(3, Model::Blank));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitConnected(*w));
    DeviceListLocator& c = w->Locator();
    ASSERT_TRUE(c.Session().Release().NeedsRecovery());
    // Type 0 stands for unknown here; once the user has chosen KITE-3G it becomes 1.
    EXPECT_EQ(c.Session().Release().RecoveryModuleType(), 0);
    // The whole message (an elided one is whole in its tooltip).
    const auto message = [&] {
        QLabel* label = w->VisiblePage()->UpdateMessageLabel();
        return label->toolTip().isEmpty() ? label->text() : label->toolTip();
    };
    auto* types = Visible<QComboBox>(w.get(), "mRecoveryTypeComboBox");
    ASSERT_NE(types, nullptr);
    // Index -1 means that no entry is preselected, so the type is always a deliberate choice of
    // the user.
    EXPECT_EQ(types->currentIndex(), -1);
    EXPECT_EQ(message(), "Needs recovery: no application; module type unknown.");
    // Update before a type is chosen says to choose one, and sends nothing.
    QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return message().startsWith("Choose the module's type first"); }, 10s))
        << message().toStdString();
    // The count must still be zero, which shows that the refused click sent none of these requests
    // to the module.
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x86), 0u);

    const int kite = types->findText("KITE-3G");
    // findText() returns -1 for a missing entry, and selecting that would silently clear the
    // choice.
    ASSERT_GE(kite, 0);
    types->setCurrentIndex(kite);
    // Emitted by hand, because setCurrentIndex() does not report a user's choice. The checks that
    // follow do not wait, so the choice must take effect within this call.
    emit types->activated(kite);
    EXPECT_EQ(c.Session().Release().RecoveryModuleType(), 1);
    EXPECT_EQ(message(), "Needs recovery: no application. Update restores 1.1.");
    EXPECT_EQ(w->VisiblePage()->DesiredVersionEdit()->text(), "1.1");

    {
        ModalAnswer question(PressButton(QMessageBox::Ok));
        QTest::mouseClick(Visible<QPushButton>(w.get(), "mUpdatePushButton"), Qt::LeftButton);
        ASSERT_TRUE(question.Done());
    }
    ASSERT_TRUE(WaitUntil([&] { return !c.Session().Chain().UpdateInProgress() && !c.IsDiscovering() && c.Session().IsConnected(); }, 120s));
    EXPECT_TRUE(c.Session().Chain().LastUpdateSucceeded()) << c.Session().Chain().FinalUpdateMessage().toStdString();
    const calyxsim::ModuleState s = modules.Sim().State(3);
    EXPECT_EQ(s.application, Version(1, 1));
    EXPECT_EQ(s.release, Version(1, 1));
    // With an application running again the module tells its own type, and the list for naming it
    // must be gone.
    EXPECT_FALSE(types->isVisible());
    EXPECT_TRUE(w->close());
    if (previousState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previousState);
}

}
