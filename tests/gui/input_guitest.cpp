// What the window shows is what the module holds, and what the user types is
// checked before anything is sent: failed writes, refused input, values
// outside a list, Save without settings and unprogrammed names, against
// virtual modules.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "engine/RunMode.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "pages/DevicePage.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

// Drives the window with real key, mouse and list events against a simulated module, then compares
// three places: the widgets, the status line and the simulator's own state. Most tests open a
// connected window through the fixture, inject a fault or change the module's state, act as a user
// and wait until the started actions have ended before checking. Reading the simulator directly is
// what proves that a refused input sent nothing and that a failed write left the module unchanged.
// Tests that need a special start, such as no module or a locked port, build the window
// themselves.
constexpr int kPort = 3;
// Request codes as the simulator knows them: Fault::Reject takes one to make that request fail,
// RequestCount takes one to tell how often it arrived.
constexpr int kBlockWrite = 0x8B;
constexpr int kBlockRead = 0x8C;
constexpr int kSetModuleName = 0x98;
constexpr int kSetSerialNumber = 0x9C;
constexpr int kSetModuleType = 0x9F;

// Holds the virtual modules for one test. The windows are locals of the test bodies, so they are
// destroyed before the modules they talk to.
class InputTest : public ::testing::Test
{
protected:
    // Preferences outlive a window, so they are cleared first; otherwise values stored by one test
    // would shape the start of the next.
    void SetUp() override { ClearPreferences(); }
    // Message boxes are top-level widgets of the one QApplication. One left open by a failed test
    // would still be there in the next, so it is closed here.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
    }

    // Adds the module, then opens the window and waits until it shows it. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value; after a timeout the test
    // therefore goes on with a window that is not ready.
    std::unique_ptr<MainWindow> Open(const calyxsim::ModuleOptions& options)
    {
        EXPECT_TRUE(modules.Add(options));
        auto w = MakeWindow(modules);
        // A connected session alone is not enough: discovery must have ended and the header must
        // be filled, or later checks would race with the first display of the module.
        EXPECT_TRUE(WaitUntil([&] {
            return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                   w->VisiblePage()->HeaderLabel()->text().startsWith("Version:");
        }));
        return w;
    }
    std::unique_ptr<MainWindow> Open(Model model) { return Open(modules.Options(kPort, model)); }

    template <class T>
    static T* Visible(MainWindow* w, const char* name)
    {
        // The search starts at the visible page, not the window, because pages use the same object
        // names and a window-wide search could find a hidden page's widget.
        return w->VisiblePage()->findChild<T*>(QString::fromLatin1(name));
    }
    static QString StatusLine(QWidget* w) { return w->findChild<QLabel*>("mGlobalStatusLabel")->text(); }
    static QComboBox* DeviceList(QWidget* w) { return w->findChild<QComboBox*>("mGlobalDeviceComboBox"); }
    // Clicks and waits for the actions this starts, so the caller can check results at once. A
    // fatal failure in here leaves this helper only, not the calling test.
    static void Click(MainWindow* w, const char* button)
    {
        QTest::mouseClick(Visible<QPushButton>(w, button), Qt::LeftButton);
        ASSERT_TRUE(ActionsEnded(w));
    }
    // Types text key by key, as a keyboard with those characters would.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        // Selecting all and pressing Delete empties the field through the keyboard path too, so an
        // empty text leaves an empty field.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text) {
            // The character travels as the event's text with an unknown key code, which lets
            // letters without a key constant, such as "ü" or "ß", reach the field one at a time.
            // Each one is accepted or refused on its own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
    }
    // A user's choice in a list: the entry becomes current and activated() fires.
    static void Choose(QComboBox* combo, int index)
    {
        // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so
        // the signal is emitted by hand.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        ASSERT_TRUE(ActionsEnded(combo));
    }
    // The settings word as the simulator holds it, independent of what the window shows. It is
    // returned by value, so a word kept from earlier does not follow later changes.
    QByteArray Word() { return modules.Sim().State(kPort).blocks.at({0, 0}).data; }

    VirtualModules modules;
};

TEST_F(InputTest, FailedListChangeShowsTheModulesValue)
{
    // The word cannot be written; the module's word can be read back, or not.
    const struct
    {
        const char* name;
        bool readBackFails;
    } cases[] = {{"read back", false}, {"read back fails too", true}};
    auto w = Open(Model::Kite3g);
    auto* protocol = Visible<QComboBox>(w.get(), "mOutputProtocolComboBox");
    ASSERT_NE(protocol, nullptr);
    // Taken once before the loop: both cases must leave the module's word and the list as they
    // were at the start.
    const QByteArray held = Word();
    const int shown = protocol->currentIndex();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modules.Sim().AddFault(kPort, Fault::Reject(kBlockWrite));
        if (c.readBackFails)
            modules.Sim().AddFault(kPort, Fault::Reject(kBlockRead));
        // Picks an entry other than the shown one, so that there is a real change to write: with
        // entry 2 shown it takes 1, otherwise 2.
        Choose(protocol, shown == 2 ? 1 : 2);
        EXPECT_TRUE(StatusLine(w.get()).startsWith("Writing the settings to the module failed: "))
            << StatusLine(w.get()).toStdString();
        EXPECT_EQ(Word(), held);
        EXPECT_EQ(protocol->currentIndex(), shown) << "the list shows what the module holds";
        // The faults go before the refresh, which has to read the module again. It then confirms
        // that the list had shown the true value and not just an old one.
        modules.Sim().ClearFaults(kPort);
        w->RefreshDevicePage();
        ASSERT_TRUE(ActionsEnded(w.get()));
        EXPECT_EQ(protocol->currentIndex(), shown);
    }
    w->close();
}

TEST_F(InputTest, FailedSetNameShowsTheModulesName)
{
    auto w = Open(Model::Kite3g);
    // With the request rejected, the new name must not survive anywhere: the module, the edit
    // field, the device list and the engine's copy are all compared with the old one.
    modules.Sim().AddFault(kPort, Fault::Reject(kSetModuleName));
    auto* name = Visible<QLineEdit>(w.get(), "mInfoNameLineEdit");
    Retype(name, "NEWNAME");
    Click(w.get(), "mInfoSetNamePushButton");
    EXPECT_TRUE(StatusLine(w.get()).startsWith("Set Module Name failed with error ")) << StatusLine(w.get()).toStdString();
    EXPECT_EQ(modules.Sim().State(kPort).name, QByteArray("KITE-3G"));
    EXPECT_EQ(name->text(), "KITE-3G");
    EXPECT_EQ(DeviceList(w.get())->itemText(0), "Port:3 (KITE-3G)");
    EXPECT_EQ(w->Session().Engine().Module().mName, "KITE-3G");
    w->close();
}

TEST_F(InputTest, IdentityFieldsTakeOnlyWhatTheModuleStores)
{
    // Run mode 2 makes the serial number field editable; in modes 0 and 1 it is read-only and the
    // typing below would have no effect.
    RunModeGuard mode(2);
    auto w = Open(Model::Kite3g);
    auto* name = Visible<QLineEdit>(w.get(), "mInfoNameLineEdit");
    auto* serial = Visible<QLineEdit>(w.get(), "mInfoSnLineEdit");
    auto* assembly = Visible<QLineEdit>(w.get(), "mInfoAssemblyLineEdit");

    // As the user types: characters the module cannot store and characters
    // beyond the field are refused, and the status line says why.
    Retype(name, QString::fromUtf8("Grüße"));
    // Of G, r, ü, ß, e the two letters outside ASCII are refused one by one, and the rest stays in
    // order: "Gre".
    EXPECT_EQ(name->text(), "Gre");
    EXPECT_TRUE(StatusLine(w.get()).contains("plain ASCII")) << StatusLine(w.get()).toStdString();
    Retype(serial, "SN12345678901234567890");
    // The serial number field holds 8 characters, so the other 14 of the 22 typed are dropped. The
    // assembly field below stops after 9.
    EXPECT_EQ(serial->text(), "SN123456");
    Retype(assembly, "102678-R1-EXTRA");
    EXPECT_EQ(assembly->text(), "102678-R1");
    EXPECT_FALSE(name->toolTip().isEmpty());

    // Text that reaches a field otherwise (recalled, set by a program) is
    // refused at Set, with nothing sent.
    const uint64_t names = modules.Sim().RequestCount(kPort, kSetModuleName);
    // Both counts are taken before the refused attempts and compared afterwards, so requests sent
    // earlier do not matter.
    const uint64_t serials = modules.Sim().RequestCount(kPort, kSetSerialNumber);
    // setText() bypasses the check made while typing, which leaves the check at Set as the one
    // under test. The message quotes the first character that cannot be stored.
    name->setText(QString::fromUtf8("日本語名"));
    Click(w.get(), "mInfoSetNamePushButton");
    EXPECT_TRUE(StatusLine(w.get()).startsWith(QString::fromUtf8("The module cannot store \"日\" in its name")))
        << StatusLine(w.get()).toStdString();
    EXPECT_EQ(DeviceList(w.get())->itemText(0), "Port:3 (KITE-3G)");
    // Blanks alone count as empty, so the serial number is refused although the field holds three
    // characters.
    serial->setText("   ");
    Click(w.get(), "mInfoSetSnPushButton");
    EXPECT_EQ(StatusLine(w.get()), "The serial number is empty; nothing was written.");
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kSetModuleName), names);
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kSetSerialNumber), serials);
    EXPECT_EQ(name->text(), "KITE-3G") << "the refresh shows the module's name again";
    EXPECT_EQ(modules.Sim().State(kPort).serial, QByteArray("KG000001"));
    w->close();
}

TEST_F(InputTest, TypeFieldRefusesWhatIsNoTypeWithNothingSent)
{
    RunModeGuard mode(2);
    auto w = Open(Model::Kite3g);
    auto* type = Visible<QLineEdit>(w.get(), "mInfoTypeLineEdit");
    // Covers text that is no type, a type name in the wrong case, nothing at all, and numbers that
    // are unknown, negative or fractional. The message repeats the input as typed, so the empty
    // one gives "()".
    for (const char* text : {"abc", "kite-3g", "", "12", "-1", "1.5"}) {
        SCOPED_TRACE(text);
        Retype(type, QString::fromLatin1(text));
        Click(w.get(), "mInfoSetTypePushButton");
        EXPECT_EQ(StatusLine(w.get()), QStringLiteral("Invalid value for module type ID (%1)").arg(text));
        // No discovery pass follows: nothing replaces the message.
        EXPECT_FALSE(w->Locator().IsDiscovering());
        EXPECT_EQ(w->Locator().PendingDiscoveries(), 0);
        // Lets queued events run once more, because a late one could still replace the message.
        QApplication::processEvents();
        EXPECT_EQ(StatusLine(w.get()), QStringLiteral("Invalid value for module type ID (%1)").arg(text));
    }
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kSetModuleType), 0u);
    EXPECT_EQ(modules.Sim().State(kPort).moduleType, 1);
    w->close();
}

TEST_F(InputTest, ListShowsACodeOutsideItsEntries)
{
    auto w = Open(Model::Kite3g);
    auto* protocol = Visible<QComboBox>(w.get(), "mOutputProtocolComboBox");
    // Output protocol 3: the list offers Auto, HDMI and DVI.
    ASSERT_TRUE(modules.Sim().UpdateState(kPort, [](calyxsim::ModuleState& s) {
        // The third byte of the word holds the output protocol; it is set to 3 at the module
        // without the window knowing, hence the refresh that follows.
        s.blocks.at({0, 0}).data = QByteArray::fromHex("00000300");
    }));
    w->RefreshDevicePage();
    ASSERT_TRUE(ActionsEnded(w.get()));
    // Three regular entries plus one added for the unknown code make 4, so the added entry has
    // index 3.
    ASSERT_EQ(protocol->count(), 4);
    EXPECT_EQ(protocol->currentIndex(), 3);
    EXPECT_EQ(protocol->currentText(), "Code 3");
    auto* model = qobject_cast<QStandardItemModel*>(protocol->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(3)->flags() & Qt::ItemIsEnabled) << "the code cannot be chosen";

    // Back inside the list: the extra entry goes.
    Choose(protocol, 2);
    // Entry 2 is written as code 2 into the same byte, and the other bytes stay zero.
    EXPECT_EQ(Word().toHex(), QByteArray("00000200"));
    EXPECT_EQ(protocol->count(), 3);
    EXPECT_EQ(protocol->currentText(), "DVI");
    w->close();
}

TEST_F(InputTest, LoadNamesTheKeysOutsideTheirLists)
{
    auto w = Open(Model::Kite3g);
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.ini");
    {
        // The inner scope closes the file, so its content is on disk before the window opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the first value lies outside its list, so the status line must name that key and
        // leave out the second one.
        f.write("[KITE-3G]\n_outputVideoMode=3\n_inputVideoFormat=1\n");
    }
    // The answer is set up before the action is triggered, so it is ready when the file dialog
    // appears.
    ModalAnswer answer(ChooseFile(path));
    ASSERT_TRUE(Trigger(w.get(), "mOpenAction"));
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(StatusLine(w.get()), "Settings loaded; values outside their lists (shown as \"Code N\"): _outputVideoMode.");
    EXPECT_EQ(Visible<QComboBox>(w.get(), "mOutputProtocolComboBox")->currentText(), "Code 3");
    w->close();
}

TEST_F(InputTest, SaveWithoutModuleLeavesTheFile)
{
    // No module was added, so discovery ends with an empty list. The wait includes the final
    // status text, which would otherwise overwrite the one checked after Save.
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && DeviceList(w.get())->count() == 0 &&
                                       StatusLine(w.get()) == "No Orvex Converter Devices found"; }));
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[KITE-3G]\n_outputVideoMode=2\n");
    }
    // Should a file dialog come, the file is chosen (and would be emptied).
    ModalAnswer choose(ChooseFile(path));
    // Two answers wait side by side. The warning must use up this one, while the file answer must
    // stay unused, which shows that no file dialog came.
    ModalAnswer warning(PressButton(QMessageBox::Ok));
    ASSERT_TRUE(Trigger(w.get(), "mSaveAction"));
    EXPECT_TRUE(warning.Done());
    EXPECT_FALSE(choose.Done()) << "no file is offered without settings";
    EXPECT_TRUE(warning.Text().startsWith("No module is connected")) << warning.Text().toStdString();
    EXPECT_EQ(StatusLine(w.get()), warning.Text());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[KITE-3G]\n_outputVideoMode=2\n"));
    w->close();
}

TEST_F(InputTest, PortHeldByAnotherProgramIsListedWithItsHolder)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    // Another program holds the port (the flock tool locks it as a terminal program would).
    QProcess holder;
    // -o: only the flock process holds the port (not the cat it runs, which
    // ends when its input is closed).
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-o"), modules.Sim().PortPath(kPort),
                                           QStringLiteral("cat")});
    // Without the flock tool the port cannot be locked from another process, so the test is
    // skipped and not failed.
    if (!holder.waitForStarted(10000))
        GTEST_SKIP() << "the flock tool is not available";
    auto w = MakeWindow(modules);
    // The list entry must name the process started above: flock itself takes the lock, so its
    // process id is the one expected.
    const QString entry = QStringLiteral("flock, pid %1").arg(holder.processId());
    // The first pass may come before the lock: look again until the port shows busy.
    const bool listed = WaitUntil([&] {
        // A new pass is started only when the last has ended and its result was read; restarting
        // on each poll would never leave a finished list to look at.
        if (w->Locator().IsDiscovering())
            return false;
        QComboBox* list = DeviceList(w.get());
        if (list->count() == 1 && list->itemText(0).contains(entry))
            return true;
        w->Locator().StartDiscovery();
        return false;
    });
    EXPECT_TRUE(listed) << DeviceList(w.get())->itemText(0).toStdString();
    QComboBox* list = DeviceList(w.get());
    EXPECT_TRUE(list->itemText(0).startsWith("Port:3 (busy: ")) << list->itemText(0).toStdString();
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsEnabled) << "a busy port cannot be chosen";
    EXPECT_FALSE(w->Session().IsConnected());
    EXPECT_EQ(InPage<QLabel>(w.get(), "mUnknownWidget", "mImageUnknownNameLabel")->text(), "No Device");
    // Closing the pipe ends cat, and flock ends with it; kill() covers the case that it does not.
    // Waiting makes sure that the process is gone before the test ends.
    holder.closeWriteChannel();
    holder.kill();
    holder.waitForFinished(10000);
    w->close();
}

TEST_F(InputTest, UnprogrammedNameIsUntitled)
{
    // Erased flash: the name field holds 0xFF bytes.
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    // The name is changed between adding the module and opening the window, so that the first
    // discovery already reads eight 0xFF bytes. Open() leaves no room for this step.
    ASSERT_TRUE(modules.Sim().UpdateState(kPort, [](calyxsim::ModuleState& s) { s.name = QByteArray(8, '\xFF'); }));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return w->Session().IsConnected() && !w->Locator().IsDiscovering() &&
                                       w->VisiblePage()->HeaderLabel()->text().startsWith("Version:"); }));
    EXPECT_EQ(DeviceList(w.get())->itemText(0), "Port:3 (untitled)");
    auto* name = Visible<QLineEdit>(w.get(), "mInfoNameLineEdit");
    // The field itself is empty and "untitled" is only its placeholder, so pressing Set would not
    // take that word as a name.
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(name->placeholderText(), "untitled");
    w->close();
}

}
