// The settings operations of the module session against a virtual module:
// what the module receives and what the file system holds afterwards.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"
#include "support/ChainState.h"
#include "support/EventLoop.h"
#include "support/FullFolder.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;

constexpr int kPort = 3;
// The tests use these two request codes both to inject refusals and to count what the module
// received. A write count of 0 is the evidence that an operation stopped before it touched the
// module.
constexpr int kBeginBlockWrite = 0x8B;
constexpr int kBeginBlockRead = 0x8C;

// The marker keeps a file that cannot be opened apart from one that is empty, so a comparison
// against a missing file fails with a readable text.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces earlier content and treats a short write as a failure. The file is closed when f goes
// out of scope, so the caller can hand the path to the session at once.
bool WriteAll(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Each test gets its own virtual module and its own folder, but no controller: a test calls
// Connect() itself, after it has set the faults that the identification should meet. The helpers
// that use c need that call first.
class ControllerSettingsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the
        // folder and the module.
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    }

    // Connects to the module; faults set before are in force during the
    // identification.
    void Connect()
    {
        c = std::make_unique<DeviceListLocator>(modules.Pattern(), VirtualModules::DemoDir());
        // Connected before the port is opened, so status also holds the messages of the connecting
        // itself. A test that looks at the first entry has to clear the list beforehand.
        QObject::connect(&c->Session(), &ModuleSession::PostAppStatusMessage, [this](const QString& m) { status << m; });
        c->Session().ConnectToPort(kPort);
        ASSERT_TRUE(c->Session().IsConnected());
        // The identification sends requests of its own. Counting restarts here, so the tests can
        // compare with exact numbers such as 0 or 1.
        modules.Sim().ResetCounters(kPort);
    }

    // Asks the simulator and not the session, so this is what the module really holds, even while
    // the session cannot read it.
    QByteArray Word() { return modules.Sim().State(kPort).blocks[{0, 0}].data; }
    uint64_t Writes() { return modules.Sim().RequestCount(kPort, kBeginBlockWrite); }
    // Shows the session's own copy of the settings, as opposed to Word(). The block is
    // dereferenced without a check, so a module with a known type must be connected. The start
    // value -1 differs from the settings the tests expect.
    int Field(const char* key)
    {
        int value = -1;
        c->Session().ConfigBlock()->GetField(QLatin1String(key), value);
        return value;
    }

    // Members are destroyed in reverse order, so the controller c goes away before the virtual
    // modules whose ports it uses.
    VirtualModules modules;
    QTemporaryDir scratch;
    std::unique_ptr<DeviceListLocator> c;
    QStringList status;
};

TEST_F(ControllerSettingsTest, WriteSettingSendsTheWholeWord)
{
    Connect();
    ASSERT_TRUE(c->Session().SettingsReadable());
    const auto r = c->Session().WriteSetting(QStringLiteral("_inputVideoFormat"), 2);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Writes(), 1u);
    // The input video format sits in the two lowest bits of the first byte; the mask 0x03 leaves
    // the neighbouring bits out of the comparison.
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 2);

    // An unknown key is refused before the module is involved: the write count stays at the 1 of
    // the write before.
    EXPECT_FALSE(c->Session().WriteSetting(QStringLiteral("noSuchKey"), 1).ok);
    EXPECT_EQ(Writes(), 1u);
}

TEST_F(ControllerSettingsTest, NothingIsWrittenOrSavedWhenTheSettingsCouldNotBeRead)
{
    // The module's word differs from the factory defaults.
    modules.Sim().UpdateState(kPort, [](calyxsim::ModuleState& s) { s.blocks[{0, 0}].data[0] = 0x02; });
    // Set before Connect(), so the identification already fails to read the settings and the
    // session starts without known values.
    modules.Sim().AddFault(kPort, Fault::Reject(kBeginBlockRead));
    Connect();
    ASSERT_FALSE(c->Session().SettingsReadable());
    EXPECT_EQ(c->Session().RefreshConfiguration(), -9);
    const QByteArray before = Word();

    const QString kept = scratch.filePath("kept.ini");
    // The file holds 1 while the module holds 2, so a load or a save that slipped through would
    // show in the module's word or in the file.
    ASSERT_TRUE(WriteAll(kept, "[KITE-3G]\n_inputVideoFormat=1\n"));
    const QString fresh = scratch.filePath("fresh.ini");

    struct Case
    {
        const char* name;
        std::function<ModuleSession::SettingsResult()> run;
    };
    // Saving is refused as well as writing: with unread settings there are no module values that a
    // file could record.
    const Case cases[] = {
        {"set", [&] { return c->Session().WriteSetting(QStringLiteral("inputVideoFormat"), 1); }},
        {"open", [&] { return c->Session().OpenSettingsFile(kept); }},
        {"revert", [&] { return c->Session().RevertSettings(); }},
        {"save new", [&] { return c->Session().SaveSettingsFile(fresh); }},
        {"save over", [&] { return c->Session().SaveSettingsFile(kept); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        status.clear();
        const auto r = t.run();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains("could not be read (the module refused the request)")) << r.message;
        // value(0) gives an empty string for an empty list, so a missing message fails the
        // comparison without an index out of range.
        EXPECT_EQ(status.value(0), r.message) << "refusals go to the status line";
    }
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(Word(), before);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(ReadAll(kept), "[KITE-3G]\n_inputVideoFormat=1\n");

    // Once the word can be read, the same operations go through.
    modules.Sim().ClearFaults(kPort);
    EXPECT_EQ(c->Session().RefreshConfiguration(), 0);
    EXPECT_TRUE(c->Session().SettingsReadable());
    // The 2 comes from the byte 0x02 put into the module at the start. It is not the factory
    // default, so it proves that the block was read again.
    EXPECT_EQ(Field("inputVideoFormat"), 2);
    EXPECT_TRUE(c->Session().SaveSettingsFile(fresh).ok);
    EXPECT_TRUE(ReadAll(fresh).contains("_inputVideoFormat=2"));
}

TEST_F(ControllerSettingsTest, FilesWithoutTheModelsGroupAreRefused)
{
    Connect();
    // 2 is not the default of this setting, which is 0. A refused file that still reset the block
    // would therefore be noticed further down.
    ASSERT_TRUE(c->Session().WriteSetting(QStringLiteral("outputAnalogAudio"), 2).ok);
    modules.Sim().ResetCounters(kPort);
    const QByteArray before = Word();

    const QString moth2 = scratch.filePath("moth2.ini");
    ASSERT_TRUE(WriteAll(moth2, "[MOTH2]\n_videoOutScaling=1\n"));
    const QString random = scratch.filePath("random.bin");
    // A fixed formula gives the same bytes in each run: 13 for i = 0, then 7932 & 0xFF = 252 for i
    // = 1. The sequence repeats after 256 bytes.
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(static_cast<char>((i * 7919 + 13) & 0xFF));
    ASSERT_TRUE(WriteAll(random, noise));
    const QString utf16 = scratch.filePath("utf16.ini");
    const QString text = QStringLiteral("[KITE-3G]\r\n_inputVideoFormat=1\r\n");
    // The bytes FF FE are the little-endian byte order mark. In UTF-16 a zero byte follows each of
    // these ASCII characters, so the group name does not occur as a plain byte sequence.
    ASSERT_TRUE(WriteAll(utf16, QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)));
    const QString huge = scratch.filePath("huge.ini");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file begins with a valid group and key, so its size is the one thing left to refuse:
        // 100 * 1024 * 1024 = 104857600, the number expected in the message.
        ASSERT_TRUE(f.write("[KITE-3G]\n_inputVideoFormat=1\n") > 0);
        ASSERT_TRUE(f.resize(100LL * 1024 * 1024)); // sparse
    }
    const QString fifo = scratch.filePath("fifo");
    // A blocking open of a fifo for reading waits until somebody writes to it. The refusal must
    // therefore come from the file's type, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = scratch.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));

    struct Case
    {
        QString path;
        const char* expected;
    };
    const Case cases[] = {
        {moth2, "[KITE-3G] is missing"},
        {QStringLiteral("/dev/null"), "not a regular file"},
        {random, "[KITE-3G] is missing"},
        {utf16, "[KITE-3G] is missing"},
        {huge, "104857600 bytes"},
        {fifo, "not a regular file"},
        {folder, "not a regular file"},
        {scratch.filePath("missing.ini"), "No such file"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.path.toStdString());
        const auto r = c->Session().OpenSettingsFile(t.path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QLatin1String(t.expected))) << r.message;
    }
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(Word(), before);
    EXPECT_EQ(Field("outputAnalogAudio"), 2) << "the block must keep the module's values";

    // A file with the group keeps the file rules: missing keys take their
    // defaults, out-of-range values are masked.
    const QString partial = scratch.filePath("partial.ini");
    ASSERT_TRUE(WriteAll(partial, "[MOTH2]\n_x=1\n[KITE-3G]\n_inputVideoFormat=7\n"));
    const auto r = c->Session().OpenSettingsFile(partial);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Writes(), 1u);
    // 7 is binary 111 and the field has two bits, so 7 & 3 = 3 arrives in the module.
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 3);
    // The file does not name this key, so the 2 written at the start gives way to the default 0.
    EXPECT_EQ(Field("outputAnalogAudio"), 0);
}

TEST_F(ControllerSettingsTest, FailedWritesAreReportedWithTheirCause)
{
    Connect();
    const QByteArray before = Word();
    const QString file = scratch.filePath("kite.ini");
    ASSERT_TRUE(WriteAll(file, "[KITE-3G]\n_inputVideoFormat=2\n"));
    // Added after Connect(), and for block writes alone: the settings are known and readable, and
    // just the sending fails.
    modules.Sim().AddFault(kPort, Fault::Reject(kBeginBlockWrite));

    struct Case
    {
        const char* name;
        std::function<ModuleSession::SettingsResult()> run;
    };
    const Case cases[] = {
        {"set", [&] { return c->Session().WriteSetting(QStringLiteral("inputVideoFormat"), 1); }},
        {"open", [&] { return c->Session().OpenSettingsFile(file); }},
        {"revert", [&] { return c->Session().RevertSettings(); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A failed write of another setting precedes each case, so the case starts from a block
        // that has just been put back. The status list is cleared afterwards to leave out this
        // write's message.
        const auto r = c->Session().WriteSetting(QStringLiteral("outputAnalogAudio"), 1);
        (void)r;
        status.clear();
        const auto result = t.run();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith("Writing the settings to the module failed: the module's reply was"))
            << result.message;
        EXPECT_EQ(status.value(0), result.message);
        // The block shows what the module holds again.
        EXPECT_EQ(c->Session().ConfigBlock()->PackWord(), before);
        // A refused write says nothing about reading, so the settings still count as known and
        // further operations are not blocked.
        EXPECT_TRUE(c->Session().SettingsReadable());
    }
    EXPECT_EQ(Word(), before);
}

TEST_F(ControllerSettingsTest, OperationsAreRefusedWhileAnotherOwnerHasTheLink)
{
    Connect();
    const QString file = scratch.filePath("kite.ini");
    ASSERT_TRUE(WriteAll(file, "[KITE-3G]\n_inputVideoFormat=2\n"));
    // Sets the flag directly through the test helper, without a real update. The results are
    // gathered while it is set and checked after it is cleared.
    ChainStateOf(c->Session()).SetInProgress(true);
    const auto set = c->Session().WriteSetting(QStringLiteral("inputVideoFormat"), 1);
    const auto open = c->Session().OpenSettingsFile(file);
    const auto revert = c->Session().RevertSettings();
    const auto save = c->Session().SaveSettingsFile(scratch.filePath("saved.ini"));
    const int refresh = c->Session().RefreshConfiguration();
    ChainStateOf(c->Session()).SetInProgress(false);
    for (const auto& r : {set, open, revert, save}) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Changing Module data disabled during firmware update.");
    }
    EXPECT_NE(refresh, 0);
    // Four settings operations and the refresh report the reason once each, which makes 5.
    EXPECT_EQ(status.count("Changing Module data disabled during firmware update."), 5);
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kBeginBlockWrite), 0u);
    EXPECT_EQ(modules.Sim().RequestCount(kPort, kBeginBlockRead), 0u);
    EXPECT_FALSE(QFile::exists(scratch.filePath("saved.ini")));
}

TEST_F(ControllerSettingsTest, SaveOntoAFullFileSystemKeepsTheOldFile)
{
    FullFolder folder;
    ASSERT_TRUE(folder.IsValid());
    Connect();
    const QString old = folder.FilePath("kite.ini");
    ASSERT_TRUE(c->Session().SaveSettingsFile(old).ok);
    const QByteArray oldContent = ReadAll(old);
    ASSERT_TRUE(oldContent.contains("[KITE-3G]"));
    // Changes a setting after the first save. Without it the old and the new file content would be
    // equal, and the comparison below could not tell whether the file was replaced.
    ASSERT_TRUE(c->Session().WriteSetting(QStringLiteral("inputVideoFormat"), 2).ok);

    ASSERT_TRUE(folder.Fill());
    const auto over = c->Session().SaveSettingsFile(old);
    const auto fresh = c->Session().SaveSettingsFile(folder.FilePath("fresh.ini"));
    for (const auto& r : {over, fresh}) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith("Cannot open file")) << r.message;
        // How the folder is made full depends on its kind, so the system's error text differs: no
        // space on a tmpfs, a file that is too large otherwise.
        EXPECT_TRUE(r.message.contains(folder.IsTmpfs() ? "No space left on device" : "too large")) << r.message;
    }
    EXPECT_EQ(ReadAll(old), oldContent);
    EXPECT_EQ(folder.Entries(), QStringList{"kite.ini"}) << "no new target, no temporary files left";
}

TEST_F(ControllerSettingsTest, SaveReplacesOnlyRegularFiles)
{
    Connect();
    const QString fifo = scratch.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto r = c->Session().SaveSettingsFile(fifo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("not a regular file")) << r.message;
    // A folder as the target is refused as well.
    EXPECT_FALSE(c->Session().SaveSettingsFile(scratch.path()).ok);

    // Without a module there is nothing to save: refused, and neither a new
    // file appears nor an existing one changes (it used to be created empty).
    c->Session().CloseModuleLink();
    const QString fresh = scratch.filePath("fresh.ini");
    const QString kept = scratch.filePath("kept.ini");
    ASSERT_TRUE(WriteAll(kept, "[KITE-3G]\n_inputVideoFormat=2\n"));
    for (const QString& path : {fresh, kept}) {
        const auto none = c->Session().SaveSettingsFile(path);
        EXPECT_FALSE(none.ok);
        EXPECT_EQ(none.message, "No module is connected: there are no settings to save. No file was written.");
        EXPECT_EQ(status.last(), none.message);
    }
    EXPECT_EQ(ReadAll(kept), QByteArray("[KITE-3G]\n_inputVideoFormat=2\n"));
    // Hidden and System are included so that a leftover temporary file would show up; System is
    // also what makes the fifo appear in the list.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"fifo", "kept.ini"}));
}

}
