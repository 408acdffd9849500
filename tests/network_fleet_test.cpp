// calyx-cli fleet over two port servers (ser2net on 127.0.0.1) named by a
// manifest's [host NAME] sections: every host's modules listed, updated and
// checked at once, each named with its host.
#include "support/PortServer.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;

// The tests run the program's fleet commands as a child process with a manifest that names two
// port servers as hosts. One simulator holds all four modules; rackA serves ports 1 and 2, rackB
// ports 5 and 6. SetUp adds the modules, starts both servers and then writes the manifest, which
// needs their URL patterns. Cli waits for the program and returns its exit code and output, and
// Hosted turns a JSON list into sorted text so that the lists before and after an update can be
// compared.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

class NetworkFleetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PortServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        // Adding the two lists joins them, giving ports 1, 2, 5 and 6.
        for (const int port : kPortsA + kPortsB) {
            calyxsim::ModuleOptions o = modules.Options(port, Model::Kite3g);
            // Each module gets its own serial number, KG000005 for port 5, so a module that turned
            // up under the wrong host or port would be noticed.
            o.serial = QStringLiteral("KG00000%1").arg(port);
            ASSERT_TRUE(modules.Add(o));
        }
        QString error;
        // Both servers get the same device pattern; only the port lists keep their modules apart.
        ASSERT_TRUE(rackA.Start(modules.Pattern(), kPortsA, &error)) << error.toStdString();
        ASSERT_TRUE(rackB.Start(modules.Pattern(), kPortsB, &error)) << error.toStdString();
        // Both patterns go into a single arg call, which fills %1 and %2 in one pass. The URL
        // patterns contain a %1 of their own that the program must receive; with chained calls the
        // second would replace the one just inserted by the first.
        manifest = Write("site.ini", QStringLiteral("[host rackA]\nports = %1\n\n[host rackB]\nports = %2\n\n"
                                                    "[model KITE-3G]\nrelease = newest\n")
                                         .arg(rackA.UrlPattern(), rackB.UrlPattern())
                                         .toUtf8());
    }

    QString Write(const char* name, const QByteArray& text)
    {
        QFile f(scratch.filePath(QLatin1String(name)));
        // An EXPECT, as the ASSERT macros can only be used in functions that return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // The file is closed, and with that flushed, when f goes out of scope, so the caller can
        // pass the path to the program at once.
        return f.fileName();
    }

    CliRun Cli(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This machine has no modules: every module is on a port server.
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), scratch.filePath(QStringLiteral("ttyNONE%1")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // The runtime, state and configuration directories point into the scratch directory, so
        // the runs neither read nor change those of the user who starts the tests.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), scratch.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.path());
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
        CliRun run;
        // Five minutes for a whole fleet command. On a time-out the exit code stays -1, and a
        // crash gives -2 below.
        if (!process.waitForFinished(300000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // "rackA:1 KG000001", one per module of a fleet list --json.
    static QStringList Hosted(const CliRun& run)
    {
        QStringList modules;
        // Output that is not a JSON array yields an empty list, which the caller's size check
        // catches.
        for (const QJsonValue& v : QJsonDocument::fromJson(run.out.toUtf8()).array()) {
            const QJsonObject m = v.toObject();
            modules << QStringLiteral("%1:%2 %3").arg(m["host"].toString()).arg(m["port"].toInt()).arg(m["serialNumber"].toString());
        }
        // Sorted so that comparing two runs does not depend on the order in which the hosts
        // answered.
        modules.sort();
        return modules;
    }

    const QList<int> kPortsA{1, 2};
    const QList<int> kPortsB{5, 6};
    // Declared before the two servers, so these are destroyed first, while the modules they serve
    // still exist.
    VirtualModules modules;
    PortServer rackA;
    PortServer rackB;
    QTemporaryDir scratch;
    QString manifest;
};

TEST_F(NetworkFleetTest, ListUpdateAndCheckCoverEveryHostAtOnce)
{
    const CliRun list = Cli({"fleet", "--manifest", manifest, "--json", "list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const QStringList hosted = Hosted(list);
    ASSERT_EQ(hosted.size(), 4) << list.out;
    for (const QString& m : hosted)
        EXPECT_TRUE(m.startsWith("rackA:1 ") || m.startsWith("rackA:2 ") || m.startsWith("rackB:5 ") || m.startsWith("rackB:6 "))
            << m;
    const CliRun table = Cli({"fleet", "--manifest", manifest, "list"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_TRUE(table.out.contains("rackB:6")) << table.out;

    const CliRun update = Cli({"fleet", "--manifest", manifest, "--yes", "update"});
    ASSERT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_TRUE(update.out.contains("4 modules: 4 succeeded")) << update.out;
    for (const int port : kPortsA + kPortsB) {
        // Read from the simulator itself, so the update's own success message is not the only
        // evidence.
        EXPECT_EQ(modules.Sim().State(port).release.minor, 1) << "port " << port;
        // The first plug is the one from SetUp; a second means the module went away and came back.
        EXPECT_GE(modules.Sim().PlugCount(port), 2) << "port " << port << " did not reboot";
    }

    // Every module behind its own host's URL again, and as the manifest says.
    EXPECT_EQ(Hosted(Cli({"fleet", "--manifest", manifest, "--json", "list"})), hosted);
    const CliRun check = Cli({"fleet", "check", manifest});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_TRUE(check.out.contains("port rackA:2  as the manifest says")) << check.out;
    EXPECT_TRUE(check.out.contains("4 module(s): 0 drifted, 4 as the manifest says")) << check.out;
}

// A host that gives no module is named with what went wrong there; a plain
// URL to another machine is refused before anything is opened.
TEST_F(NetworkFleetTest, AHostWithoutModulesIsNamedAndPlainTextElsewhereIsRefused)
{
    // Only the way to ports 5 and 6 goes away; their modules keep running in the simulator.
    rackB.Stop();
    // The rest is listed; the command fails, as rackB's modules were not reached.
    const CliRun list = Cli({"fleet", "--manifest", manifest, "list"});
    // A partial result still counts as failure: the exit code is 1 even though rackA's modules are
    // printed.
    EXPECT_EQ(list.exitCode, 1) << list.err;
    EXPECT_TRUE(list.out.contains("rackA:1")) << list.out;
    EXPECT_TRUE(list.err.contains("rackB: no module found at " + rackB.UrlPattern())) << list.err;

    const QString far = Write("far.ini", "[host far]\nports = rfc2217://192.0.2.1:400%1\n");
    const CliRun refused = Cli({"fleet", "check", far});
    // The refused manifest ends with 2, unlike the 1 for a host that could not be reached.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("[host far]")) << refused.err;
    EXPECT_TRUE(refused.err.contains("--insecure")) << refused.err;
}

}
