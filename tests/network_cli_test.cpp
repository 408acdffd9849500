// calyx-cli driving virtual modules through a real port server (ser2net on
// 127.0.0.1): the walk-through, an update across the module's reboot, and a
// server that goes away in the middle of a transfer.
#include "app/Ser2netConfig.h"
#include "link/CRfc2217SerialIF.h"
#include "support/PortServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/VirtualModules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::Model;
namespace ImageKey = calyxsim::ImageKey;
// The tests run the command-line program as a child process and judge its exit code and output,
// often against state read straight from the simulator. The fixture puts one simulated module on
// port 3 behind a port server that also serves ports 1 and 2. The server's URL pattern reaches the
// child through its environment, and a test that needs other ports overrides it with --ports.
// Start and Finish are separate so that a test can act while the program runs; Cli joins them. The
// last test calls Ser2netConfig::Text directly and needs no process.
constexpr int kPort = 3;

struct CliRun
{
    // Stays -1 when the program had to be killed after the time-out, and becomes -2 when it
    // crashed, so neither is mistaken for one of its own exit codes.
    int exitCode = -1;
    QString out;
    QString err;
    // Output that is not a JSON object gives an empty object, whose lookups return empty strings,
    // so the comparison fails instead of the test crashing.
    QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

class NetworkCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so a machine without ser2net reports the tests
        // as skipped and not as failed.
        if (!PortServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        QString error;
        ASSERT_TRUE(server.Start(modules.Pattern(), {1, 2, kPort}, &error)) << error.toStdString();
    }

    void Start(QProcess& process, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), server.UrlPattern());
        // The tests compare English message text. LANGUAGE, LC_ALL and LC_MESSAGES take precedence
        // over LANG, so they are removed below or the tester's own language could win.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
    }

    static CliRun Finish(QProcess& process)
    {
        CliRun run;
        // After two minutes the process is killed and the run returned with its defaults. The
        // second wait reaps it before the QProcess is destroyed.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        // Holds only what has not been read yet; a caller that read output during the run must put
        // its own part in front.
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    CliRun Cli(const QStringList& args)
    {
        QProcess process;
        Start(process, args);
        return Finish(process);
    }

    // Reads the module's block from the simulator, past the program and the port server, so a set
    // or load is checked where it arrived.
    QByteArray Word() { return modules.Sim().State(kPort).blocks[{0, 0}].data; }

    VirtualModules modules;
    PortServer server;
    QTemporaryDir scratch;
};

TEST_F(NetworkCliTest, WalkThroughAsOnALocalPort)
{
    const CliRun list = Cli({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(list.out.contains("Port:3")) << list.out;
    EXPECT_TRUE(list.out.contains("KG000001")) << list.out;

    const CliRun info = Cli({"--port", "3", "--json", "info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.Json()["serialNumber"].toString(), "KG000001");

    const CliRun set = Cli({"--port", "3", "set", "inputVideoFormat", "Interlaced"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Only the two lowest bits are compared; the other bits of the byte are left open.
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 2);

    const QString file = scratch.filePath("kite.ini");
    ASSERT_EQ(Cli({"--port", "3", "save", file}).exitCode, 0);
    ASSERT_EQ(Cli({"--port", "3", "revert"}).exitCode, 0);
    // The zeros matter for the load that follows: the value 2 found after it can only have come
    // from the file.
    EXPECT_EQ(Word(), QByteArray(4, '\0'));
    const CliRun load = Cli({"--port", "3", "load", file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 2);

    const CliRun regs = Cli({"--port", "3", "regs", "4"});
    EXPECT_EQ(regs.exitCode, 0) << regs.err;
}

TEST_F(NetworkCliTest, UpdateAcrossTheRebootReconnectsToTheSameUrl)
{
    const CliRun update = Cli({"--port", "3", "--yes", "update"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    // The whole standard output is compared, so messages such as the reconnect notice must stay on
    // standard error.
    EXPECT_EQ(update.out, "Update Succeeded\n");
    EXPECT_TRUE(update.err.contains("Connected to the module.")) << update.err;
    EXPECT_GE(modules.Sim().PlugCount(kPort), 2) << "the module did not reboot";
    // A new process asks for the release, so the answer comes from the module and not from
    // anything the update kept in memory.
    EXPECT_EQ(Cli({"--port", "3", "--json", "info"}).Json()["installedRelease"].toString(), "1.1");
}

TEST_F(NetworkCliTest, AServerThatIsAbsentOrRefusesIsNamed)
{
    // Port 5 is not served; the module's port answers that it is in use.
    const CliRun absent = Cli({"--port", "5", "info"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(absent.err.contains(server.UrlOf(5))) << absent.err;
    EXPECT_TRUE(absent.err.contains("refused")) << absent.err;

    // Another desk has the module's port.
    CRfc2217SerialIF desk(server.UrlPattern());
    // The desk object holds the port until the end of the test, so the run below meets a port in
    // use.
    ASSERT_TRUE(desk.Open(kPort)) << desk.LastOpenErrorText();
    const CliRun second = Cli({"--port", "3", "info"});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_TRUE(second.err.contains(server.UrlOf(kPort))) << second.err;
    EXPECT_TRUE(second.err.contains("in use")) << second.err;
}

TEST_F(NetworkCliTest, PlainTextToAnotherHostNeedsInsecure)
{
    const CliRun refused = Cli({"--ports", "rfc2217://192.0.2.1:400%1", "--port", "3", "info"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("--insecure")) << refused.err;
    // The message shows the URL with the port filled in: 400%1 with port 3 becomes 4003.
    EXPECT_TRUE(refused.err.contains("rfc2217://192.0.2.1:4003")) << refused.err;

    const CliRun broken = Cli({"--ports", "rfc2217://rack3:4000", "list"});
    // A pattern without %1 cannot tell ports apart and ends with 2, whereas the refusal above ends
    // with 1.
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_TRUE(broken.err.contains("%1")) << broken.err;
}

// The port server goes away in the middle of an FPGA image: the update fails
// within the time-outs, naming the failure; with the server back, a new
// update brings the module to the release.
TEST_F(NetworkCliTest, AServerGoingAwayMidTransferFailsTheUpdateAndARerunMendsIt)
{
    // Slows the module so that the transfer is still under way when the server is stopped.
    modules.Sim().UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.throttle = true; });
    QProcess update;
    Start(update, {"--port", "3", "--yes", "--json", "update"});
    QByteArray out;
    // The text is collected before it is searched, as one read may end in the middle of the
    // message. The loop also ends when the program exits or stays silent for a minute, which the
    // assertion after it reports.
    while (!out.contains("Updating FPGA 1...") && update.waitForReadyRead(60000))
        out += update.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Updating FPGA 1...")) << out.constData();
    server.Stop();
    const CliRun failed = Finish(update);
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    // The output read before the stop and the rest from Finish are joined, as each line is one
    // JSON object and the result is the last. Without trimming, the final line break would make
    // the last element empty.
    const QList<QString> lines = (QString::fromLocal8Bit(out) + failed.out).trimmed().split('\n');
    const QJsonObject result = QJsonDocument::fromJson(lines.last().toUtf8()).object();
    EXPECT_EQ(result["event"].toString(), "result") << lines.last();
    // The default of true makes a missing "ok" fail the test as well.
    EXPECT_FALSE(result["ok"].toBool(true));
    EXPECT_TRUE(result["message"].toString().startsWith("Update Failed")) << lines.last();

    modules.Sim().UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.throttle = false; });
    QString error;
    ASSERT_TRUE(server.Restart(&error)) << error.toStdString();
    const CliRun rerun = Cli({"--port", "3", "--yes", "update"});
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(Cli({"--port", "3", "--json", "info"}).Json()["installedRelease"].toString(), "1.1");
}

// doctor --ser2net on the host with the modules: one connection per module,
// TLS unless --insecure; refused where the ports are a port server's.
TEST_F(NetworkCliTest, DoctorWritesThePortServersConfiguration)
{
    // The --ports option replaces the server's pattern from the environment, so doctor sees the
    // modules' local devices. Port 3 then appears as TCP port 4003.
    const CliRun tls = Cli({"--ports", modules.Pattern(), "doctor", "--ser2net"});
    ASSERT_EQ(tls.exitCode, 0) << tls.err;
    EXPECT_TRUE(tls.out.contains("accepter: telnet(rfc2217),*(calyx-tls),tcp,4003\n")) << tls.out;
    EXPECT_TRUE(tls.out.contains("connector: serialdev," + modules.Dir() + "/ttyACM3,38400n81,local\n")) << tls.out;
    EXPECT_TRUE(tls.out.contains("define: &calyx-tls ssl(")) << tls.out;
    EXPECT_TRUE(tls.out.contains("rfc2217+tls://")) << tls.out;
    EXPECT_TRUE(tls.out.contains("KG000001")) << tls.out;
    // A pseudo-terminal has no stable name: the configuration says so.
    EXPECT_TRUE(tls.out.contains("no /dev/serial/by-id name")) << tls.out;

    const CliRun plain = Cli({"--ports", modules.Pattern(), "--insecure", "doctor", "--ser2net"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_FALSE(plain.out.contains("ssl(")) << plain.out;
    EXPECT_TRUE(plain.out.contains("accepter: telnet(rfc2217),tcp,4003\n")) << plain.out;
    EXPECT_TRUE(plain.out.contains("PLAIN TEXT")) << plain.out;

    // Without --ports the server's pattern applies again, and those ports are not local devices.
    const CliRun remote = Cli({"doctor", "--ser2net"});
    EXPECT_EQ(remote.exitCode, 2);
    EXPECT_TRUE(remote.err.contains("on the host the modules are plugged into")) << remote.err;
}

TEST(Ser2netConfigTest, ModulesAreNamedByTheirStableNames)
{
    Ser2netConfig::Module byId;
    // Has both a device path and a by-id name; the connector line must use the by-id name.
    byId.port = 1;
    byId.entry = "Port:1 (Studio)";
    byId.device = "/dev/ttyACM1";
    byId.identity.byId = "/dev/serial/by-id/usb-Orvex_Kite-3G_KG000009-if00";
    Ser2netConfig::Module odd;
    odd.port = 2;
    // The line breaks in the entry and the device would each begin a new line of the configuration
    // if copied as they are. The checks below look for exactly those lines.
    odd.entry = "Port:2 (a\nconnection: &name)";
    odd.device = "/dev/tty ACM2\nconnection: &evil";
    const QString text = Ser2netConfig::Text({byId, odd}, "rack3", true);
    EXPECT_TRUE(text.contains("connector: serialdev,/dev/serial/by-id/usb-Orvex_Kite-3G_KG000009-if00,38400n81,local"))
        << text;
    EXPECT_TRUE(text.contains("tcp,4001\n")) << text;
    EXPECT_FALSE(text.contains("\nconnection: &evil")) << text;
    EXPECT_FALSE(text.contains("\nconnection: &name")) << text;
    EXPECT_TRUE(text.contains("left out")) << text;
    // The %1 stays in the printed URL, so one pattern covers each module's port.
    EXPECT_TRUE(text.contains("rfc2217+tls://rack3:400%1?ca=")) << text;
}

}
