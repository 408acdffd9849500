// calyx-cli list, info and doctor when ports cannot be opened: a port held by
// another program, and (as another user) a port the user may not open.
#include "link/CPosixSerialIF.h"
#include "support/PtyPair.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;

struct CliRun
{
    // Stays -1 if the program did not start or did not finish in time; a crash gives -2.
    int exitCode = -1;
    QString out;
    QString err;
    // Output that is no JSON object gives an empty object. Lookups in it then return empty values
    // instead of failing, so tests print the raw output next to their checks.
    QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// The prefix is a command line put in front of the program, such as setpriv with its options. Its
// first word then becomes the program to start, and calyx-cli becomes one of the arguments.
CliRun RunCli(const QStringList& args, const QString& pattern, const QString& workDir, const QStringList& prefix = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYX_PORT_PATTERN"), pattern);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    const QStringList all = prefix + QStringList{QStringLiteral(CALYX_CLI_PROGRAM)} + args;
    process.start(all.first(), all.mid(1));
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Findings with severity "ok" are passed over, so a result means that the check complained. If
// none did, the object is empty, and a test that looks for a text in it fails.
QJsonObject FindingOf(const QJsonObject& report, const QString& check)
{
    for (const QJsonValue& v : report["findings"].toArray())
        if (v.toObject()["check"].toString() == check && v.toObject()["severity"].toString() != "ok")
            return v.toObject();
    return {};
}

// A module on port 3 and a port 5 that the test process holds open.
class BusyPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(modules.Add(3, Model::Kite3g));
        ASSERT_TRUE(pty.IsValid());
        // The pty pair has its own folder, with a link for port 3. Linking the same device as
        // ttyACM5 in the modules' folder lets a single port pattern find both the module and the
        // held port.
        ASSERT_TRUE(QFile::link(QFile::symLinkTarget(QString(pty.Pattern()).replace("%1", "3")),
                                modules.Dir() + "/ttyACM5"));
        // The holder lives in the test process and keeps the port open until the fixture is
        // destroyed, so calyx-cli, a separate process, finds it busy.
        ASSERT_TRUE(holder.Open(5));
    }

    CliRun Cli(const QStringList& args) { return RunCli(args, modules.Pattern(), VirtualModules::DemoDir()); }

    VirtualModules modules;
    PtyPair pty;
    // The initialiser calls modules.Pattern(), so modules has to be declared before this member.
    // Members are destroyed in reverse order, so the port is closed before the pty and the folder
    // go away.
    CPosixSerialIF holder{modules.Pattern()};
};

TEST_F(BusyPortTest, ListNamesTheBusyPortAndFailsOnlyWithoutModules)
{
    const CliRun found = Cli({"list"});
    // One reachable module is enough for exit code 0. The module goes to standard output and the
    // complaint about port 5 to standard error, so the list stays clean for a reader of the
    // output.
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, "Port:3 (KITE-3G)\tKG000001\n");
    EXPECT_TRUE(found.err.contains("Port 5 (" + modules.Dir() + "/ttyACM5) could not be opened: busy.")) << found.err;

    ASSERT_TRUE(modules.Sim().Unplug(3));
    const CliRun none = Cli({"list"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains("No Orvex Converter Devices found")) << none.err;
    // The process that holds the port is this test, hence its own pid.
    EXPECT_TRUE(none.err.contains(QStringLiteral("(pid %1)").arg(::getpid()))) << "the holder is named: " << none.err;

    const CliRun json = Cli({"--json", "list"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_TRUE(json.Json()["modules"].toArray().isEmpty());
    const QJsonArray ports = json.Json()["unopenablePorts"].toArray();
    // Fatal, because the first entry is read next. Port 3 is unplugged and must not be listed as a
    // port that could not be opened.
    ASSERT_EQ(ports.size(), 1) << json.out;
    EXPECT_EQ(ports[0].toObject()["port"].toInt(), 5);
    EXPECT_EQ(ports[0].toObject()["kind"].toString(), "busy");
    EXPECT_FALSE(ports[0].toObject()["fix"].toString().isEmpty());
}

TEST_F(BusyPortTest, CommandsWithoutAModulePrintOnlyTheReason)
{
    ASSERT_TRUE(modules.Sim().Unplug(3));
    for (const char* command : {"info", "get", "regs"}) {
        const CliRun run = Cli({command});
        EXPECT_EQ(run.exitCode, 1) << command;
        EXPECT_TRUE(run.out.isEmpty()) << command << ": no identity block: " << run.out;
        // The plain statement has to come first and the reason for the busy port after it.
        EXPECT_TRUE(run.err.startsWith("No Orvex Converter Devices found\n")) << command << ": " << run.err;
        EXPECT_TRUE(run.err.contains("busy")) << command << ": " << run.err;
    }
    const CliRun json = Cli({"--json", "info"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.Json()["status"].toString(), "No Orvex Converter Devices found");
    EXPECT_EQ(json.Json()["unopenablePorts"].toArray().size(), 1);
    // The key itself must be missing; an empty serial number would not do.
    EXPECT_FALSE(json.Json().contains("serialNumber"));
}

TEST_F(BusyPortTest, DoctorExplainsAndExitsByReachability)
{
    const CliRun ok = Cli({"--json", "doctor"});
    // Port 5 is still busy here, but the exit code follows whether a module can be reached, and
    // port 3 answers.
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    const QJsonObject report = ok.Json();
    EXPECT_TRUE(report["reachable"].toBool());
    EXPECT_EQ(report["pattern"].toString(), modules.Pattern());
    EXPECT_EQ(report["patternSource"].toString(), "CALYX_PORT_PATTERN");
    EXPECT_EQ(report["modules"].toArray().first().toString(), "Port:3 (KITE-3G)");
    EXPECT_EQ(report["installation"].toObject()["types"].toArray().size(), 3);
    const QJsonObject holder = FindingOf(report, "holder");
    EXPECT_TRUE(holder["text"].toString().contains(QStringLiteral("(pid %1)").arg(::getpid()))) << ok.out;

    // From here on the busy port is all that is left, and the same problem now leads to exit code
    // 1.
    ASSERT_TRUE(modules.Sim().Unplug(3));
    const CliRun text = Cli({"doctor"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.out.contains("[problem]")) << text.out;
    EXPECT_TRUE(text.out.contains("ttyACM5 is busy: held by")) << text.out;
    EXPECT_TRUE(text.out.contains("fix: Close ")) << text.out;
    EXPECT_TRUE(text.out.contains("[problem] No Orvex Converter Devices found") || text.out.contains("No Orvex Converter Devices found"));
    // The verdict is the last line, behind the findings and their fixes.
    EXPECT_TRUE(text.out.endsWith("No module can be reached.\n")) << text.out;
}

// The virtual modules are ptys: the system shows no USB ID, so --udev-rule
// names what it left out and writes no rule.
TEST_F(BusyPortTest, UdevRuleNeedsAUsbId)
{
    const CliRun found = Cli({"doctor", "--udev-rule"});
    // Even with a module that answers, the command fails when it has no rule to write, and
    // standard output stays empty so that no partial rule is left there.
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_TRUE(found.out.isEmpty()) << found.out;
    EXPECT_TRUE(found.err.contains("Port:3 (KITE-3G) " + modules.Dir() + "/ttyACM3: the system shows no USB vendor"))
        << found.err;
    EXPECT_TRUE(found.err.contains("No rule was written")) << found.err;
    EXPECT_FALSE(found.err.contains("ttyACM5")) << "a busy port is no module while a module answered";

    ASSERT_TRUE(modules.Sim().Unplug(3));
    const CliRun none = Cli({"doctor", "--udev-rule"});
    EXPECT_EQ(none.exitCode, 1);
    // When no module answers, the busy port is considered after all. Its type is unknown, so the
    // line has no name in brackets.
    EXPECT_TRUE(none.err.contains("Port:5 " + modules.Dir() + "/ttyACM5: the system shows no USB")) << none.err;
}

// calyx-cli runs as nobody, against a pty whose owner, group and mode stand
// in for a port of another user: the kernel decides whether nobody may open
// it, as it does for a real port.
class PermissionTest : public ::testing::Test
{
protected:
    // Each skip leaves SetUp at once, and GoogleTest then does not run the test body. The
    // conditions go from the user to the tools to the path, so the message names the first thing
    // that is missing.
    void SetUp() override
    {
        // Root is needed both to change the owner of the port and to start a program as another
        // user.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run calyx-cli as another user";
        setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        // The entry belongs to the C library, which may reuse it for a later lookup of a user. Its
        // group id is read again in the helpers and tests below.
        nobody = ::getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "there is no user nobody";
        // Every folder on the way to the program must be open to nobody.
        for (QString d = QFileInfo(QStringLiteral(CALYX_CLI_PROGRAM)).path(); d != "/"; d = QFileInfo(d).path()) {
            struct stat st{};
            // On a folder, the execute bit for others is the right to pass through it. One folder
            // without that bit would keep nobody from starting the program, and the test would
            // fail for a reason that has nothing to do with the port.
            if (::stat(QFile::encodeName(d).constData(), &st) != 0 || (st.st_mode & 0001) == 0)
                GTEST_SKIP() << "nobody cannot reach calyx-cli through " << d.toStdString();
        }
        ASSERT_TRUE(pty.IsValid());
        dir = QFileInfo(QString(pty.Pattern()).replace("%1", "3")).path();
        // Nobody has to be able to enter this folder and follow the link in it. Otherwise the
        // refusal would come from the folder and not from the mode of the port.
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        slave = QFile::symLinkTarget(dir + "/ttyACM3");
    }

    // The port belongs to root and group, with mode.
    void GivePort(gid_t group, mode_t mode)
    {
        ASSERT_EQ(::chown(QFile::encodeName(slave).constData(), 0, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(slave).constData(), mode), 0);
    }

    // Runs calyx-cli as nobody with nobody's own group, and with that group as
    // its only supplementary group when withGroup (else with none).
    CliRun AsNobody(const QStringList& args, bool withGroup)
    {
        const QString gid = QString::number(nobody->pw_gid);
        // Root's supplementary groups have to be replaced or cleared, because one of them could
        // grant access to the port and spoil the result. The "--" ends setpriv's own options, so
        // those of calyx-cli are left alone.
        const QStringList prefix{setpriv, "--reuid=nobody", "--regid=" + gid,
                                 withGroup ? "--groups=" + gid : QStringLiteral("--clear-groups"), "--"};
        return RunCli(args, pty.Pattern(), dir, prefix);
    }

    QString setpriv;
    const passwd* nobody = nullptr;
    PtyPair pty;
    QString dir;
    QString slave;
};

// Mode 600, owned by root: only root may open the port.
TEST_F(PermissionTest, AnotherUserIsToldWhyAndWhatToDo)
{
    GivePort(0, 0600);
    const CliRun list = AsNobody({"list"}, false);
    EXPECT_EQ(list.exitCode, 1) << list.err;
    EXPECT_TRUE(list.err.contains("Port 3 (" + dir + "/ttyACM3) could not be opened: permission denied.")) << list.err;
    EXPECT_TRUE(list.err.contains("udev rule")) << list.err;

    const CliRun info = AsNobody({"info"}, false);
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.out.isEmpty()) << info.out;
    EXPECT_TRUE(info.err.contains("permission denied")) << info.err;

    // AsNobody runs in the pty's folder and not in the demo folder, so doctor is told with --base
    // where the demo data is.
    const CliRun doctor = AsNobody({"--json", "--base", VirtualModules::DemoDir(), "doctor"}, false);
    EXPECT_EQ(doctor.exitCode, 1) << doctor.err;
    const QJsonObject report = doctor.Json();
    EXPECT_EQ(report["user"].toObject()["name"].toString(), "nobody");
    const QJsonArray ports = report["ports"].toArray();
    ASSERT_EQ(ports.size(), 1) << doctor.out;
    EXPECT_EQ(ports[0].toObject()["owner"].toString(), "root");
    EXPECT_EQ(ports[0].toObject()["mode"].toString(), "0600");
    // The owner and mode come from the file itself, while this value says whether the user running
    // calyx-cli could open it.
    EXPECT_FALSE(ports[0].toObject()["canOpen"].toBool());
    const QJsonObject access = FindingOf(report, "access");
    EXPECT_TRUE(access["text"].toString().contains("nobody may not open")) << doctor.out;
    EXPECT_EQ(report["unopenablePorts"].toArray().first().toObject()["kind"].toString(), "permission");
}

// Mode 640, group nobody's: the group may read the port but not write it, so
// nobody cannot open it (a port is opened for reading and writing) and is told
// how to give the group write access.
TEST_F(PermissionTest, GroupThatMayOnlyReadCannotOpen)
{
    // Nobody is not the owner, so the group bits apply: 4 allows reading but not writing, and
    // opening for both is refused. The runs below pass true so that nobody is in the group.
    GivePort(nobody->pw_gid, 0640);
    const CliRun list = AsNobody({"list"}, true);
    EXPECT_EQ(list.exitCode, 1) << list.err;
    EXPECT_TRUE(list.err.contains("Port 3 (" + dir + "/ttyACM3) could not be opened: permission denied.")) << list.err;
    EXPECT_TRUE(list.err.contains("udev rule")) << list.err;

    const CliRun doctor = AsNobody({"--json", "--base", VirtualModules::DemoDir(), "doctor"}, true);
    EXPECT_EQ(doctor.exitCode, 1) << doctor.err;
    const QJsonObject report = doctor.Json();
    const QJsonArray ports = report["ports"].toArray();
    ASSERT_EQ(ports.size(), 1) << doctor.out;
    EXPECT_EQ(ports[0].toObject()["mode"].toString(), "0640");
    EXPECT_FALSE(ports[0].toObject()["canOpen"].toBool()) << doctor.out;
    const QJsonObject access = FindingOf(report, "access");
    EXPECT_EQ(access["severity"].toString(), "problem") << doctor.out;
    EXPECT_TRUE(access["text"].toString().contains("nobody may not open")) << doctor.out;
    // The suggested mode turns the group's 4 into 6, which adds the missing right to write.
    EXPECT_TRUE(access["fix"].toString().contains("MODE=\"0660\"")) << doctor.out;
    EXPECT_EQ(report["unopenablePorts"].toArray().first().toObject()["kind"].toString(), "permission");
}

}
