// Support reports and recorded sessions end to end: calyx-cli report against
// virtual modules, calyx-cli --record and calyx-sim --replay.
#include "app/SupportReport.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;

// Requests that change something on a module; a report sends none of them.
const QSet<int> kWriteCodes = {0x82, 0x86, 0x87, 0x88, 0x8B, 0x96, 0x98, 0x9A, 0x9C, 0x9D, 0x9F, 0xA0, 0xA1};

// Outcome of one finished or failed run. exitCode keeps -1 when the program did not start or ran
// out of time, is -2 after a crash and otherwise holds the program's own code, so a comparison
// with 0 fails in both special cases.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command line program and blocks until it ends. The port pattern travels in the
// environment rather than in the arguments, so callers pass only the options under test. The
// default working directory is the demo installation; a test that wants no installation passes
// another folder.
CliRun Cli(const QString& pattern, const QStringList& args, const QString& workDir = VirtualModules::DemoDir(),
           const QString& home = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYX_PORT_PATTERN"), pattern);
    // An empty home keeps the HOME inherited from the test process; only the test about the home
    // folder replaces it.
    if (!home.isEmpty())
        env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
    CliRun run;
    // On a timeout, out and err stay empty because they are read only after the program has ended.
    // The QProcess destructor then ends a program that is still running.
    if (!process.waitForFinished(120000))
        return run;
    // QProcess defines exitCode() only for a normal exit, so the exit status has to be looked at
    // first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A file that cannot be opened reads as empty, the same as a file without content. Tests that look
// for text therefore fail on a missing file instead of needing their own check.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The exchanges of a recorded timeline.
QList<QJsonObject> Exchanges(const QByteArray& json)
{
    // JSON that does not parse gives an empty object and so an empty list, not an error. Callers
    // that rely on the exchanges check that the list holds something.
    QList<QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).object()["entries"].toArray())
        if (v.toObject()["kind"].toString() == "exchange")
            out << v.toObject();
    return out;
}

// The request is kept as hex text whose first byte is the request code: "9e000a" decodes to the
// bytes 9e, 00, 0a and gives 158. The request must hold at least one byte, since at(0) does no
// lookup beyond the end.
int CodeOf(const QJsonObject& exchange)
{
    // The mask undoes the sign extension where char is signed: 0x9e is then read as -98, and -98 &
    // 0xFF is 158 again. Without it, codes from 0x80 up would not match the entries of
    // kWriteCodes.
    return QByteArray::fromHex(exchange["request"].toString().toLatin1()).at(0) & 0xFF;
}

// calyx-sim --replay in its own folder of ports; stdout collected.
class ReplaySim
{
public:
    // Starts the simulator on a recording and returns once it has announced a plugged port, so
    // that a command started next finds the port in place. The extra options go at the end of the
    // command line.
    explicit ReplaySim(const QString& recording, const QStringList& extra = {})
    {
        // Only standard output is searched by the tests; keeping the channels apart stops error
        // text from landing in the middle of a line they look for.
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start(QStringLiteral(CALYX_SIM_PROGRAM),
                       QStringList{"--ports", Pattern(), "--replay", recording, "--reboot-delay", "300"} + extra);
        Wait([&] { return mOut.contains("plugged "); });
    }
    // Ends the simulator by its own quit command and the end of its input, and kills it only if it
    // has not left within ten seconds. The last wait collects a killed process before QProcess is
    // destroyed; after a normal exit it returns at once.
    ~ReplaySim()
    {
        mProcess.write("quit\n");
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(10000))
            mProcess.kill();
        mProcess.waitForFinished(10000);
    }
    QString Pattern() const { return mDir.path() + "/ttyACM%1"; }
    // Drains what has arrived and returns everything printed since the start. The text is kept, so
    // a line that arrives in two pieces is whole after the second read, and an earlier message can
    // still be found later.
    QString Output()
    {
        mOut += QString::fromLocal8Bit(mProcess.readAllStandardOutput());
        return mOut;
    }
    // Polls until the condition holds or 20 seconds have passed. Output is drained before each
    // test of the condition, and the wait in between is cut to 100 ms so that the deadline is
    // looked at even when the simulator prints nothing. The condition may call Output() itself.
    bool Wait(const std::function<bool()>& cond)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            Output();
            if (cond())
                return true;
            mProcess.waitForReadyRead(100);
        }
        return false;
    }

private:
    // Declared before the process on purpose of order: members are destroyed in reverse, so the
    // folder with the ports goes only after the simulator that uses it.
    QTemporaryDir mDir;
    QProcess mProcess;
    QString mOut;
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own set of
// modules and an empty scratch folder, and no test sees what another wrote.
class ReportTest : public ::testing::Test
{
protected:
    VirtualModules modules;
    QTemporaryDir scratch;
};

// One module answers everything and the other fails its settings read, so a single run covers both
// the full and the partial module folder. That nothing was written is then checked from two sides,
// the recorded trace and the counters of the virtual modules.
TEST_F(ReportTest, ReportOfTwoModelsOneWithUnreadableSettingsOnlyReads)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    ASSERT_TRUE(modules.Add(5, Model::Moth2));
    // The MOTH2 refuses to start the configuration read.
    modules.Sim().AddFault(5, Fault::Status(0xFE, 0x8C));
    // Reset after plugging and before the run, so that the counts checked at the end come from the
    // report command alone.
    modules.Sim().ResetCounters(3);
    modules.Sim().ResetCounters(5);

    const QString dir = scratch.filePath("report");
    const CliRun run = Cli(modules.Pattern(), {"--dir", dir, "report"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.contains("Support report written to " + dir)) << run.out;

    const QString readme = QString::fromUtf8(ReadAll(dir + "/README.txt"));
    EXPECT_TRUE(readme.startsWith("Calyx support report")) << readme;
    EXPECT_TRUE(readme.contains("Module Port:3 (KITE-3G), serial number KG000001: Connected to module\n")) << readme;
    EXPECT_TRUE(readme.contains(QRegularExpression("Module Port:5 \\(MOTH2\\), serial number MO000001: .*\\(settings not read\\)")))
        << readme;
    EXPECT_TRUE(readme.contains("Run mode user, port pattern " + modules.Pattern())) << readme;
    // README lists every file of the report.
    for (const char* name : {"system.txt", "doctor.txt", "doctor.json", "modules/port3/module.txt",
                             "modules/port3/KITE-3G.ini", "modules/port5/module.txt", "modules.json", "catalogs.txt",
                             "timeline.txt", "timeline.json", "last-update.txt"}) {
        // Each name must both be mentioned in the README and exist on disk; a listed file that was
        // not written fails here, and so does a written one of these that was not listed.
        EXPECT_TRUE(readme.contains(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(QFile::exists(dir + "/" + name)) << name;
    }
    // Settings that could not be read give no file at all, rather than an empty one that could
    // pass for real settings. The module's other data is still reported in module.txt.
    EXPECT_FALSE(QFile::exists(dir + "/modules/port5/MOTH2.ini"));
    // The host's account stays out of the report.
    const QJsonObject doctorReport = QJsonDocument::fromJson(ReadAll(dir + "/doctor.json")).object();
    EXPECT_EQ(doctorReport.value("user").toObject().value("name").toString(), "$USER");

    const QString kite = QString::fromUtf8(ReadAll(dir + "/modules/port3/module.txt"));
    EXPECT_TRUE(kite.contains("Serial number:     KG000001")) << kite;
    EXPECT_TRUE(kite.contains("Installed release: 1.0")) << kite;
    EXPECT_TRUE(kite.contains("Desired release:   1.1")) << kite;
    EXPECT_TRUE(kite.contains("Status registers:  15 read")) << kite;
    EXPECT_TRUE(ReadAll(dir + "/modules/port3/KITE-3G.ini").contains("[KITE-3G]"));
    const QString moth = QString::fromUtf8(ReadAll(dir + "/modules/port5/module.txt"));
    EXPECT_TRUE(moth.contains("Settings:          could not be read from the module")) << moth;
    EXPECT_TRUE(moth.contains("Status registers:  48 read")) << moth;

    const QJsonObject doctor = QJsonDocument::fromJson(ReadAll(dir + "/doctor.json")).object();
    EXPECT_TRUE(doctor["reachable"].toBool());
    EXPECT_FALSE(doctor["findings"].toArray().isEmpty());
    const QString catalogs = QString::fromUtf8(ReadAll(dir + "/catalogs.txt"));
    EXPECT_TRUE(catalogs.contains("type KITE-3G (1)")) << catalogs;
    EXPECT_TRUE(catalogs.contains("release 1.1")) << catalogs;

    // The trace holds both modules and no request that writes; the modules
    // saw none either.
    const QList<QJsonObject> exchanges = Exchanges(ReadAll(dir + "/timeline.json"));
    QSet<int> ports;
    for (const QJsonObject& x : exchanges) {
        ports << x["port"].toInt();
        EXPECT_FALSE(kWriteCodes.contains(CodeOf(x))) << x["request"].toString().toStdString();
    }
    // Requires traffic from both modules. An empty trace would pass the loop above without testing
    // a single request.
    EXPECT_EQ(ports, (QSet<int>{3, 5}));
    // The modules count what really reached them, so a write request that the trace failed to
    // record would still be found here.
    for (int port : {3, 5})
        for (int code : kWriteCodes)
            EXPECT_EQ(modules.Sim().RequestCount(port, code), 0u) << port << " " << code;
    EXPECT_TRUE(ReadAll(dir + "/timeline.txt").contains("status       Found 2 Orvex converter devices"));
}

// A program holds a module's port with secrets on its command line; the
// installation lies below the home folder. The report names the program and
// its PID only, writes the home folder as ~ and holds no uid or group list.
TEST_F(ReportTest, ReportCanBePostedWithoutSecretsOrTheAccount)
{
    // Port 3 is free and port 4 is taken by the other program, so the report has one module to
    // read and one holder to name.
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    ASSERT_TRUE(modules.Add(4, Model::Kite3g));
    const QString held = modules.Sim().PortPath(4);
    QProcess holder;
    // With -o, flock closes its lock descriptor before it starts the shell, so flock itself is the
    // only one of the two that holds the port. The last two arguments become unused parameters of
    // the shell but stand on flock's command line. cat waits for input and keeps flock alive until
    // the write channel is closed.
    holder.start(QStringLiteral("flock"), {"-x", "-o", held, "sh", "-c", "cat", "sh", "--db-password=hunter2",
                                           "--token=SECRET123"});
    if (!holder.waitForStarted(10000))
        GTEST_SKIP() << "the flock tool is not available";
    const qint64 pid = holder.processId();
    // The links below /proc name the real device, so a port path that is itself a link must be
    // resolved before the two can be compared.
    const QString device = QFileInfo(held).canonicalFilePath();
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // A started process has not necessarily opened the port yet. The loop looks at its descriptors
    // until one leads to the device; running the report earlier could miss the holder.
    QDeadlineTimer deadline(20000);
    bool holding = false;
    while (!holding && !deadline.hasExpired()) {
        // QDir::System is needed to list descriptors that lead to devices, which do not count as
        // ordinary files.
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            holding = holding || fd.symLinkTarget() == device;
        // Serves as a pause of up to 50 ms between two looks, as the holder prints nothing.
        if (!holding)
            holder.waitForReadyRead(50);
    }
    ASSERT_TRUE(holding) << "flock opened " << device.toStdString();

    // The folder above the demo installation plays the home folder, which makes the expected text
    // for the installation ~/demo.
    const QString home = QFileInfo(VirtualModules::DemoDir()).path();
    const QString dir = scratch.filePath("report");
    // The history names the account that did each thing.
    const QString state = scratch.filePath("state");
    ASSERT_TRUE(QDir().mkpath(state + "/calyx"));
    QFile history(state + "/calyx/history.jsonl");
    ASSERT_TRUE(history.open(QIODevice::WriteOnly));
    history.write("{\"action\":\"revert\",\"result\":\"ok\",\"serial\":\"KG000003\",\"user\":\"someone-42\"}\n");
    history.close();
    // Cli copies the environment of the test process, so the variable is set here for the one run
    // and put back right after it. A variable that was not set comes back empty, which the XDG
    // specification treats alike.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    const CliRun run = Cli(modules.Pattern(), {"--dir", dir, "report"}, VirtualModules::DemoDir(), home);
    qputenv("XDG_STATE_HOME", savedState);
    // The holder must live until the report is done, or there would be no program to name. Only
    // now is its input closed and flock ended.
    holder.closeWriteChannel();
    holder.kill();
    holder.waitForFinished(10000);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The text of all files is gathered by walking the folder, not from a list of names, so a file
    // added to the report later falls under the same checks.
    QString all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = QString::fromUtf8(ReadAll(path));
        EXPECT_FALSE(text.contains("hunter2") || text.contains("SECRET123")) << path.toStdString();
        EXPECT_FALSE(text.contains(home + "/")) << path.toStdString();
        all += text;
    }
    const QString doctor = QString::fromUtf8(ReadAll(dir + "/doctor.txt"));
    // The number must be the holder's own PID, and the name must come right before it, with no
    // arguments in between.
    EXPECT_TRUE(doctor.contains(QRegularExpression(QStringLiteral("held by .*flock \\(pid %1\\)").arg(pid)))) << doctor;
    EXPECT_TRUE(ReadAll(dir + "/system.txt").contains("Installation: ~/demo\n"));
    const QJsonObject user = QJsonDocument::fromJson(ReadAll(dir + "/doctor.json")).object()["user"].toObject();
    // Compares the whole object, so any further field about the account would fail the test, not
    // only the known ones.
    EXPECT_EQ(user, (QJsonObject{{"name", "$USER"}}));
    EXPECT_FALSE(all.contains("\"uid\"") || all.contains("Groups\"")) << "no uid or group list";
    EXPECT_TRUE(ReadAll(dir + "/README.txt").contains("It leaves out who you are"));
    // The entry itself is kept with its serial number; only the account in it is replaced.
    const QByteArray reported = ReadAll(dir + "/history.jsonl");
    EXPECT_TRUE(reported.contains("KG000003") && reported.contains("\"user\":\"$USER\"")) << reported.constData();
    EXPECT_FALSE(all.contains("someone-42"));
}

// The folder is replaced only as a whole path. "/home/alice" stays because the match ends in the
// middle of a name, and "/srv/home/al/x" stays because the match starts in the middle of a path; a
// following slash, quote or full stop ends the match properly.
TEST(ReportTextTest, HomeFolderIsWrittenAsTilde)
{
    const struct { const char* text; const char* shortened; } cases[] = {
        {"Installation: /home/al/calyx\n", "Installation: ~/calyx\n"},
        {"Installation folder /home/al.", "Installation folder ~."},
        {"\"folder\": \"/home/al\",", "\"folder\": \"~\","},
        {"/home/alice/calyx and /home/al", "/home/alice/calyx and ~"},
        {"/srv/home/al/x", "/srv/home/al/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SupportReport::ShortenHome(c.text, "/home/al"), QString::fromUtf8(c.shortened)) << c.text;
    EXPECT_EQ(SupportReport::ShortenHome("/x", "/"), "/x") << "a home of / is no home to shorten";
}

// The name is replaced only where it stands alone. Letters, a hyphen or an underscore next to it
// make it part of another name, so "alice-2" stays, while the slashes in "/data/alice/calyx" set
// it apart.
TEST(ReportTextTest, TheUsersNameIsWrittenAsUser)
{
    const struct { const char* text; const char* written; } cases[] = {
        {"owner root, group alice", "owner root, group $USER"},
        {"$USER is in the group alice.", "$USER is in the group $USER."},
        {"\"group\": \"alice\"", "\"group\": \"$USER\""},
        {"Installation: /data/alice/calyx", "Installation: /data/$USER/calyx"},
        {"alicex, malice, alice-2, alice_b", "alicex, malice, alice-2, alice_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SupportReport::WithoutUserName(c.text, "alice"), QString::fromUtf8(c.written)) << c.text;
    EXPECT_EQ(SupportReport::WithoutUserName("owner root", "root"), "owner root") << "root names no one";
}

// tar lists entries in the order they are stored, so the first line of its output shows which file
// a reader of the archive meets first.
TEST_F(ReportTest, ArchiveListsTheReadmeFirst)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    const QString archive = scratch.filePath("support.tar.gz");
    const CliRun run = Cli(modules.Pattern(), {"report", archive});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QProcess tar;
    tar.start("tar", {"-tzf", archive});
    ASSERT_TRUE(tar.waitForFinished(30000));
    const QStringList names = QString::fromLocal8Bit(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "calyx-report/README.txt");
    EXPECT_TRUE(names.contains("calyx-report/modules/port3/KITE-3G.ini")) << names.join(' ').toStdString();
}

TEST_F(ReportTest, EmptySystemStillGivesAReportThatSaysSo)
{
    // Two fresh folders stand in for a machine with neither ports nor an installation. The command
    // must still succeed, and the report must say what was not found instead of leaving it out.
    QTemporaryDir noPorts;
    QTemporaryDir noInstallation;
    const QString dir = scratch.filePath("empty");
    const CliRun run = Cli(noPorts.path() + "/ttyACM%1", {"--dir", dir, "report"}, noInstallation.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QString readme = QString::fromUtf8(ReadAll(dir + "/README.txt"));
    EXPECT_TRUE(readme.contains("No module was found.")) << readme;
    EXPECT_TRUE(readme.contains("No installation was found")) << readme;
    EXPECT_TRUE(ReadAll(dir + "/catalogs.txt").contains("No module type folder is installed"));
    EXPECT_TRUE(ReadAll(dir + "/last-update.txt").contains("No firmware update was run."));
    // With no module there is not even an empty folder for modules.
    EXPECT_FALSE(QFile::exists(dir + "/modules"));
}

// A command recorded against a module and replayed gives the same output,
// and the replaying module meets no request the recording lacks.
TEST_F(ReportTest, ReplayedCommandsReproduceTheirOutput)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    const struct
    {
        QStringList args;
    } commands[] = {
        {{"--port", "3", "info"}},
        {{"--port", "3", "get"}},
        {{"--port", "3", "--yes", "update"}},
    };
    // The same virtual module serves all commands in turn. The update comes last because it
    // changes the module; info and get see it as it was added.
    for (const auto& c : commands) {
        // The command is the last argument, so the recordings are called info.json, get.json and
        // update.json and do not overwrite each other.
        const QString recording = scratch.filePath(c.args.last() + ".json");
        const CliRun original = Cli(modules.Pattern(), QStringList{"--record", recording} + c.args);
        ASSERT_EQ(original.exitCode, 0) << original.err;
        ASSERT_FALSE(Exchanges(ReadAll(recording)).isEmpty());

        // Lives for one pass of the loop, so each recording is played by its own process in its
        // own folder of ports.
        ReplaySim replay(recording);
        const CliRun replayed = Cli(replay.Pattern(), c.args);
        EXPECT_EQ(replayed.exitCode, original.exitCode) << replayed.err;
        EXPECT_EQ(replayed.out, original.out) << c.args.join(' ').toStdString();
        // Equal output alone would not show that the whole recording was used. This message does,
        // and a command that stopped asking early would run into the timeout here.
        EXPECT_TRUE(replay.Wait([&] { return replay.Output().contains("replay 3 complete"); }))
            << replay.Output().toStdString();
        EXPECT_FALSE(replay.Output().contains("departs")) << replay.Output().toStdString();
    }
}

// Each case records one command and replays another, so the two streams of requests part at some
// point. In the second case both commands open with the same request; the recording then expects
// 9b 00 03 but gets 81 00 03, so request 2 is named.
TEST_F(ReportTest, ReplayReportsTheFirstRequestThatDeparts)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    const struct
    {
        QStringList recorded;
        QStringList replayed;
        const char* departure;
    } cases[] = {
        // regs asks for the status registers after the identification info recorded.
        {{"--port", "3", "info"}, {"--port", "3", "regs"}, "replay 3 request \\d+ departs from the recording: it has ended, got 9e 00 0a"},
        // Looking for a serial number first reads it; connecting at once asks for the status.
        {{"--serial", "KG000001", "info"}, {"--port", "3", "info"},
         "replay 3 request 2 departs from the recording: expected 9b 00 03, got 81 00 03"},
    };
    for (const auto& c : cases) {
        // Both cases use the same file name. This works because the simulator of the first case
        // has ended with its pass of the loop before the second recording is made.
        const QString recording = scratch.filePath("departure.json");
        ASSERT_EQ(Cli(modules.Pattern(), QStringList{"--record", recording} + c.recorded).exitCode, 0);
        ReplaySim replay(recording);
        // The result is left unchecked: after the departure the module no longer answers, and only
        // the simulator's message matters here.
        Cli(replay.Pattern(), c.replayed);
        EXPECT_TRUE(replay.Wait([&] { return replay.Output().contains("departs"); })) << replay.Output().toStdString();
        // A pattern rather than fixed text, because the first case does not pin down how many
        // requests the info command sends before the recording ends.
        EXPECT_TRUE(replay.Output().contains(QRegularExpression(QString::fromLatin1(c.departure))))
            << replay.Output().toStdString();
        // Named once: later requests get no answer and no second report.
        EXPECT_EQ(replay.Output().count("departs"), 1) << replay.Output().toStdString();
    }
}

// A field problem kept as a recording: a Kite-3G that went silent in the
// middle of the configuration read (made with calyx-cli --record against a
// virtual module whose chunk reads got no reply).
TEST_F(ReportTest, RecordedFieldProblemSilentConfigurationRead)
{
    const QString recording = QStringLiteral(CALYX_TEST_DATA_DIR "/replay/silent-config-read.json");
    ASSERT_TRUE(QFile::exists(recording));
    // At the recorded times, as the module answered then.
    ReplaySim replay(recording, {"--throttle"});
    // The silent settings read must not fail the command. Identification came through, so the
    // serial number is shown, and the status says that the configuration is disabled.
    const CliRun run = Cli(replay.Pattern(), {"--port", "3", "info"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.contains("Status:            Connected to module: (Data config disabled)")) << run.out;
    EXPECT_TRUE(run.out.contains("Serial number:     KG000001")) << run.out;
    // Shows that the command went on to the end of the recording, past the reads that got no
    // reply, instead of giving up early.
    EXPECT_TRUE(replay.Wait([&] { return replay.Output().contains("replay 3 complete"); })) << replay.Output().toStdString();
    EXPECT_FALSE(replay.Output().contains("departs")) << replay.Output().toStdString();
}

}
