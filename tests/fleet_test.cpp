// calyx-cli fleet end to end against several virtual modules in one simulator.
#include "link/CModuleProtocol.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using P = CModuleProtocol;

// Drives the fleet commands of the command-line program in child processes and checks them from
// two sides: what the program reports, and what the simulator recorded for each port. A test adds
// its modules, then runs a command through Cli, or through Start and Finish when it has to act
// while the program runs. Either way it gets a FleetRun, which picks single events out of the JSON
// output. Fresh modules are added in each test, since the tests need different faults, ports and
// speeds.
struct FleetRun
{
    // Stays -1 when Finish had to kill the program, and becomes -2 when the program crashed.
    int exitCode = -1;
    QString out;
    QString err;

    // The JSON Lines events of one kind ("result", "summary", ...).
    QList<QJsonObject> Events(const QString& kind) const
    {
        QList<QJsonObject> events;
        for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line that is not a JSON object parses to an empty one, whose event is an empty
            // string, so it matches no kind and is left out.
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            if (o.value("event").toString() == kind)
                events << o;
        }
        return events;
    }
    // Takes the first result for the serial number. With none there, the empty object makes the
    // caller's comparison fail instead of crashing the test.
    QJsonObject ResultOf(const QString& serial) const
    {
        for (const QJsonObject& o : Events("result"))
            if (o.value("serial").toString() == serial)
                return o;
        return {};
    }
};

class FleetTest : public ::testing::Test
{
protected:
    // With the defaults a module has no port change requested and runs without the modelled line
    // rate. A port in reappearOn is where the module comes back after its reboot.
    bool Add(int port, Model model, const QString& serial, int reappearOn = -1, bool throttle = false)
    {
        calyxsim::ModuleOptions o = modules.Options(port, model);
        o.serial = serial;
        o.reappearOn = reappearOn;
        o.throttle = throttle;
        return modules.Add(o);
    }

    // Kept apart from Finish so that a test can read output and send a signal in between. The
    // caller owns the process, which must outlive both calls.
    void Start(QProcess& process, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
    }

    // Collects what has not been read yet. A caller that has already read some of the output must
    // put that part in front itself.
    static FleetRun Finish(QProcess& process, int timeoutMs = 120000)
    {
        FleetRun run;
        if (!process.waitForFinished(timeoutMs)) {
            // The kill is followed by a wait so that the process has ended before its object is
            // destroyed.
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    FleetRun Cli(const QStringList& args)
    {
        QProcess process;
        Start(process, args);
        return Finish(process);
    }

    VirtualModules modules;
};

TEST_F(FleetTest, OneModuleFailingMidFpgaLeavesTheOthersUpdated)
{
    ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001"));
    ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002"));
    ASSERT_TRUE(Add(4, Model::Moth2, "MA000004"));
    // The fault belongs to port 2, so KA000002 alone should fail, and it does so with the FPGA
    // write already begun.
    ASSERT_TRUE(modules.Sim().AddFault(2, Fault::FailFpgaChunk(3)));

    const FleetRun run = Cli({"--json", "fleet", "update", "--yes"});
    // One failed module is enough for exit code 1, even though the two others succeeded.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    for (const QString& serial : {QStringLiteral("KA000001"), QStringLiteral("MA000004")}) {
        const QJsonObject r = run.ResultOf(serial);
        EXPECT_EQ(r.value("result").toString(), "succeeded") << serial << run.out;
        EXPECT_EQ(r.value("from").toString().isEmpty(), false);
    }
    const QJsonObject failed = run.ResultOf("KA000002");
    EXPECT_EQ(failed.value("result").toString(), "failed") << run.out;
    // A failure has to carry a nonzero error code besides its text.
    EXPECT_NE(failed.value("code").toInt(), 0);
    EXPECT_EQ(failed.value("port").toInt(), 2);

    const QList<QJsonObject> summary = run.Events("summary");
    // The summary comes once for the whole run, not once per module, and its counts must add up: 2
    // succeeded and 1 failed make 3.
    ASSERT_EQ(summary.size(), 1) << run.out;
    EXPECT_EQ(summary[0].value("modules").toInt(), 3);
    EXPECT_EQ(summary[0].value("succeeded").toInt(), 2);
    EXPECT_EQ(summary[0].value("failed").toInt(), 1);
    EXPECT_FALSE(summary[0].value("ok").toBool());
    // Every event names its module.
    for (const QString& kind : {QStringLiteral("message"), QStringLiteral("progress"), QStringLiteral("result")})
        for (const QJsonObject& e : run.Events(kind))
            EXPECT_TRUE(e.contains("serial") && e.contains("port")) << kind;

    // The modules that succeeded carry the new release; the list says so.
    const FleetRun list = Cli({"fleet", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // Installed and desired release stand side by side, so the same number twice means up to date.
    // The pattern allows any run of spaces, which keeps the test free of column widths.
    EXPECT_TRUE(list.out.contains(QRegularExpression("KA000001\\s+1\\.1\\s+1\\.1"))) << list.out;
    EXPECT_TRUE(list.out.contains(QRegularExpression("MA000004\\s+3\\.1\\s+3\\.1"))) << list.out;
}

TEST_F(FleetTest, SerialNumbersChooseTheModules)
{
    ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001"));
    ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002"));

    const FleetRun run = Cli({"--json", "--serial", "KA000002", "fleet", "update", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_EQ(run.Events("result").size(), 1) << run.out;
    EXPECT_EQ(run.ResultOf("KA000002").value("result").toString(), "succeeded");
    // The simulator's count shows that no update was begun on port 1, which the program's own
    // output could not prove.
    EXPECT_EQ(modules.Sim().RequestCount(1, P::kBeginFpgaUpdate), 0u) << "the module not named was updated";

    // A serial number no module has is named, and the command fails.
    const FleetRun missing = Cli({"--serial", "KA000001", "--serial", "ZZ000000", "fleet", "list"});
    // The exit code is 1 although KA000001 was found and is still listed: one unknown serial
    // number is enough.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.contains("KA000001")) << missing.out;
    EXPECT_TRUE(missing.err.contains("No module with serial number ZZ000000 found.")) << missing.err;
}

TEST_F(FleetTest, ModulesThatSwapPortsAcrossTheirRebootsEachKeepTheirSession)
{
    // The two modules trade places: the one on port 1 comes back on 2 and the other way round. A
    // session that held on to its port would find the wrong module there.
    ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001", 2));
    ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002", 1));

    const FleetRun run = Cli({"--json", "fleet", "update", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    // The result gives the port where the module ended up, not the one where its update began.
    EXPECT_EQ(run.ResultOf("KA000001").value("port").toInt(), 2) << run.out;
    EXPECT_EQ(run.ResultOf("KA000002").value("port").toInt(), 1) << run.out;
    // Each module (now on the other's port) got its FPGA image once: no
    // session sent anything to the other's module.
    for (int port : {1, 2}) {
        EXPECT_EQ(modules.Sim().RequestCount(port, P::kBeginFpgaUpdate), 1u) << port;
        EXPECT_TRUE(modules.Sim().RunsApplication(port));
    }
    // Confirms from the simulator's side that the modules did change places.
    EXPECT_EQ(modules.Sim().State(1).serial, QByteArray("KA000002"));
    EXPECT_EQ(modules.Sim().State(2).serial, QByteArray("KA000001"));
}

TEST_F(FleetTest, InterruptCancelsEveryModule)
{
    // At the modelled line rate a Kite-3G's update takes well over half a minute.
    ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001", -1, true));
    ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002", -1, true));

    // Cli would block until the program ends, so this test holds the process itself and can
    // interrupt it midway.
    QProcess process;
    Start(process, {"--json", "fleet", "update", "--yes"});
    ASSERT_TRUE(process.waitForStarted());
    // Both modules have begun their update.
    QString out;
    // One limit of two minutes covers the wait for both modules together.
    QDeadlineTimer deadline(120000);
    // Captures out by reference, so each call searches the text read so far. The pattern relies on
    // QJsonObject writing its keys in sorted order, which puts kind, port and serial next to each
    // other in a message event.
    const auto begun = [&](const QString& serial) {
        return out.contains(
            QRegularExpression(QStringLiteral("\"kind\":\"progress\",\"port\":\\d+,\"serial\":\"%1\"").arg(serial)));
    };
    // Leaves the loop when both have begun, when time is up or when the program has ended; the
    // assertion after it tells the first case from the others.
    while (!(begun("KA000001") && begun("KA000002")) && !deadline.hasExpired()
           && process.state() == QProcess::Running) {
        // Waits at most a second at a time, so the deadline and the process state are looked at
        // again even when no output arrives.
        process.waitForReadyRead(1000);
        // Reading takes the text out of the process, so it must be kept here for the result.
        out += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    ASSERT_TRUE(begun("KA000001") && begun("KA000002")) << out.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);

    FleetRun run = Finish(process);
    // The part read earlier goes first. This also rejoins a line that was cut between two reads,
    // before Events splits the text into lines.
    run.out = out + run.out;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Each module must report its own cancellation; a program that simply died from the signal
    // would print no results.
    for (const QString& serial : {QStringLiteral("KA000001"), QStringLiteral("KA000002")})
        EXPECT_EQ(run.ResultOf(serial).value("result").toString(), "cancelled") << run.out;
    const QList<QJsonObject> summary = run.Events("summary");
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0].value("cancelled").toInt(), 2);
}

TEST_F(FleetTest, ApplyWritesOnlyModulesOfTheFilesModel)
{
    ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001"));
    ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002"));
    ASSERT_TRUE(Add(4, Model::Moth2, "MA000004"));
    QTemporaryDir dir;
    const QString file = dir.filePath("kite.ini");
    // Changing the setting before saving gives the file a value to look for on port 2 later.
    ASSERT_EQ(Cli({"--port", "1", "set", "inputVideoFormat", "Interlaced"}).exitCode, 0);
    ASSERT_EQ(Cli({"--port", "1", "save", file}).exitCode, 0);
    // The set command has already talked to port 1, so the counters start again here and what
    // follows counts apply alone.
    for (int port : {1, 2, 4})
        modules.Sim().ResetCounters(port);

    const FleetRun run = Cli({"fleet", "apply", file});
    // A module of another model is skipped without turning the run into a failure.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.contains(QRegularExpression("KA000002\\s+KITE-3G\\s+2.*succeeded"))) << run.out;
    EXPECT_TRUE(run.out.contains(QRegularExpression("MA000004\\s+MOTH2\\s+4.*skipped"))) << run.out;
    EXPECT_TRUE(run.out.contains("3 modules: 2 succeeded, 1 skipped")) << run.out;
    EXPECT_GT(modules.Sim().RequestCount(2, P::kBeginBlockWrite), 0u);
    EXPECT_EQ(modules.Sim().RequestCount(4, P::kBeginBlockWrite), 0u) << "the MOTH2 was written";
    // Reads the value back in a separate run, so it comes from the module and not from what apply
    // reported.
    const FleetRun get = Cli({"--port", "2", "get", "inputVideoFormat"});
    EXPECT_TRUE(get.out.contains("Interlaced")) << get.out;

    // Usage errors.
    EXPECT_EQ(Cli({"fleet", "apply"}).exitCode, 2);
    // An unknown fleet command, like a missing file name, is a usage error with code 2, distinct
    // from the 1 of a failed run.
    EXPECT_EQ(Cli({"fleet", "upgrade"}).exitCode, 2);
    // Choosing by port is refused for fleet commands; the tests above choose modules by serial
    // number.
    EXPECT_EQ(Cli({"--port", "1", "fleet", "list"}).exitCode, 2);
}

}
