// calyx-cli fleet check and enforce against virtual modules with seeded
// drifts in release and settings.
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

// Runs the command-line program as a child process against simulated modules and judges it by exit
// code, by text or JSON output, and by the state the simulator holds afterwards. SetUp puts three
// modules and a settings file in place; a test then writes a manifest to the same scratch
// directory where it needs one, and Cli returns each run as a CliRun. Module state carries over
// between the runs of one test, so their order matters.
struct CliRun
{
    // Stays -1 when the program had to be killed for taking too long, which no test can mistake
    // for the expected 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
    // Reads the whole output as one JSON document. Anything else gives an empty object, whose
    // lookups yield empty values, so a bad run shows up as failed expectations. Output with one
    // object per line has to be split first, as the fleet update test does.
    QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

class FleetManifestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // KA000001: live video, release 1.0 (the newest is 1.1).
        // KA000002: no video, release 1.0, factory settings.
        // MA000004: a module the manifests do not name.
        ASSERT_TRUE(Add(1, Model::Kite3g, "KA000001", {}));
        // An empty input list, as on port 1, leaves the module with live video; video=off takes it
        // away. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(Add(2, Model::Kite3g, "KA000002", {"video=off"}));
        ASSERT_TRUE(Add(4, Model::Moth2, "MA000004", {}));
        // Both keys are set to 2, a value that differs from the factory settings, so a module
        // fresh from SetUp drifts in exactly these two.
        Write("kite.ini", "[KITE-3G]\n_inputVideoFormat=2\n_outputVideoMode=2\n");
    }

    bool Add(int port, Model model, const QString& serial, const QStringList& input)
    {
        // Starts from the fixture's options for this port and model and replaces just the serial
        // number and the input.
        calyxsim::ModuleOptions o = modules.Options(port, model);
        o.serial = serial;
        o.input = input;
        return modules.Add(o);
    }

    QString Write(const char* name, const QByteArray& text)
    {
        // The path returned is absolute, which matters because the program runs in another working
        // directory.
        QFile f(scratch.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    }

    CliRun Cli(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        // A state directory inside scratch starts empty for each test and keeps the user's own
        // state out. The exact history list expected after the enforce runs depends on that.
        env.insert(QStringLiteral("XDG_STATE_HOME"), scratch.filePath("state"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
        CliRun run;
        // The limit is three minutes. After the kill, the second wait lets the process end before
        // the QProcess object is destroyed.
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // A crash has no meaningful exit code, so it becomes -2, distinct from the -1 of a
        // timeout.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // Gives an empty object for a serial number that is not in the report, so its state reads as
    // an empty string and fails the comparison.
    static QJsonObject ModuleOf(const QJsonObject& check, const QString& serial)
    {
        for (const QJsonValue& v : check["modules"].toArray())
            if (v.toObject()["serial"].toString() == serial)
                return v.toObject();
        return {};
    }

    VirtualModules modules;
    QTemporaryDir scratch;
};

TEST_F(FleetManifestTest, CheckFindsEveryDriftAndInventsNone)
{
    // KA000009 is named but does not exist, and MA000004 exists but is not named, so one run
    // covers both mismatches besides the two kinds of drift.
    const QString manifest = Write("rack.ini",
                                   "; the rack\n"
                                   "[serial KA000001]\nrelease = newest\n"
                                   "[serial KA000002]\nrelease = 1.0\nsettings = kite.ini\n"
                                   "[serial KA000009]\nrelease = newest\n");
    const CliRun run = Cli({"--json", "fleet", "check", manifest});
    // Exit code 1 stands for drift here; a matching manifest gives 0 and an unreadable one 2.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const QJsonObject check = run.Json();

    const QJsonObject first = ModuleOf(check, "KA000001");
    EXPECT_EQ(first["state"].toString(), "drifted") << run.out;
    EXPECT_TRUE(first["releaseDrift"].toBool());
    EXPECT_EQ(first["installedRelease"].toString(), "1.0");
    // The report gives the release that newest resolves to, 1.1, not the word from the manifest.
    EXPECT_EQ(first["wantedRelease"].toString(), "1.1");
    EXPECT_TRUE(first["settings"].toArray().isEmpty());

    const QJsonObject second = ModuleOf(check, "KA000002");
    EXPECT_EQ(second["state"].toString(), "drifted");
    // Its manifest asks for 1.0, which is installed, so the drift comes from the settings alone.
    EXPECT_FALSE(second["releaseDrift"].toBool());
    const QJsonArray settings = second["settings"].toArray();
    ASSERT_EQ(settings.size(), 2) << run.out;
    EXPECT_EQ(settings[0].toObject()["key"].toString(), "_inputVideoFormat");
    // The file holds the number 2, and the report also carries its readable text.
    EXPECT_EQ(settings[0].toObject()["manifest"].toObject()["text"].toString(), "Interlaced");
    EXPECT_EQ(settings[1].toObject()["key"].toString(), "_outputVideoMode");

    EXPECT_EQ(ModuleOf(check, "MA000004")["state"].toString(), "not-named");
    EXPECT_EQ(check["missing"].toArray(), QJsonArray{"KA000009"});
    // Only KA000001 and KA000002 count; the missing serial number and the module not named are
    // reported apart from the drift.
    EXPECT_EQ(check["drifted"].toInt(), 2);

    // A manifest every module matches: exit 0; the module it does not name
    // is listed but is no drift.
    const QString matching = Write("matching.ini", "[model KITE-3G]\nrelease = 1.0\n");
    const CliRun ok = Cli({"fleet", "check", matching});
    EXPECT_EQ(ok.exitCode, 0) << ok.out << ok.err;
    EXPECT_TRUE(ok.out.contains("MA000004  MOTH2    port 4  not named by the manifest")) << ok.out;

    // A manifest that is not one names the line.
    const CliRun bad = Cli({"fleet", "check", Write("bad.ini", "[model KITE-3G]\nrelease = soon\n")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("bad.ini:2:")) << bad.err;
}

TEST_F(FleetManifestTest, EnforceSkipsLiveVideoThenConvergesAndStaysPut)
{
    const QString manifest = Write("rack.ini", "[model KITE-3G]\nrelease = newest\nsettings = kite.ini\n");

    // KA000001 carries live video: --skip-live leaves it, with the reason.
    const CliRun first = Cli({"fleet", "enforce", manifest, "--yes", "--skip-live"});
    // A module left out for live video still has to be brought to the manifest, so enforce ends
    // with 1 although the other one succeeded. The update command below ends with 0 in the same
    // situation.
    EXPECT_EQ(first.exitCode, 1) << first.out << first.err;
    EXPECT_TRUE(first.out.contains("KA000001  KITE-3G  skipped: live video on SDI link A; left for a later run"))
        << first.out;
    EXPECT_TRUE(first.out.contains("KA000002  KITE-3G  succeeded")) << first.out;
    // Minor 0 is still release 1.0: the skipped module was not touched.
    EXPECT_EQ(modules.Sim().State(1).release.minor, 0);
    // The low two bits of the first byte hold 2, as kite.ini asks. The cast to unsigned char keeps
    // a negative char from being sign-extended before the mask.
    EXPECT_EQ(static_cast<unsigned char>((modules.Sim().State(2).blocks[{0, 0}].data[0])) & 3, 2);

    // Without --skip-live the live module is named, then brought to the manifest.
    const CliRun second = Cli({"fleet", "enforce", manifest, "--yes"});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_TRUE(second.err.contains("Live video stops while these modules restart: KA000001 (SDI link A)")) << second.err;
    EXPECT_EQ(modules.Sim().State(1).release.minor, 1);
    // The other key of kite.ini is checked here, in the low two bits of the third byte, so the two
    // runs together cover both settings.
    EXPECT_EQ(static_cast<unsigned char>((modules.Sim().State(1).blocks[{0, 0}].data[2])) & 3, 2);

    // A third run changes nothing and says so.
    const QByteArray word1 = modules.Sim().State(1).blocks[{0, 0}].data;
    const CliRun third = Cli({"fleet", "enforce", manifest, "--yes"});
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(third.out.trimmed(), "Nothing to change: every module matches the manifest.");
    // The outer parentheses are needed: the comma in {0, 0} would otherwise split the macro's
    // arguments.
    EXPECT_EQ((modules.Sim().State(1).blocks[{0, 0}].data), word1);

    const CliRun history = Cli({"history", "--json"});
    QStringList enforced;
    for (const QJsonValue& v : QJsonDocument::fromJson(history.out.toUtf8()).array())
        if (v.toObject()["action"].toString() == "enforce")
            enforced << v.toObject()["serial"].toString() + " " + v.toObject()["result"].toString();
    // Three entries from three runs, in the order they happened. KA000002 already matched in the
    // second run and gets no second entry, and the third run adds none.
    EXPECT_EQ(enforced, (QStringList{"KA000001 skipped", "KA000002 succeeded", "KA000001 succeeded"}));
}

TEST_F(FleetManifestTest, FleetUpdateLeavesLiveVideoForLaterWithSkipLive)
{
    const CliRun run = Cli({"--json", "fleet", "update", "--yes", "--skip-live", "--serial", "KA000001", "--serial", "KA000002"});
    // A skipped module does not spoil the exit code here, as the other one was updated.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    QMap<QString, QJsonObject> results;
    // With --json this command prints one object per line, so each line is parsed by itself and
    // the results are kept by serial number.
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o["event"].toString() == "result")
            results[o["serial"].toString()] = o;
    }
    EXPECT_EQ(results["KA000001"]["result"].toString(), "skipped") << run.out;
    EXPECT_EQ(results["KA000001"]["message"].toString(), "live video on SDI link A; left for a later run");
    EXPECT_EQ(results["KA000002"]["result"].toString(), "succeeded") << run.out;
    EXPECT_EQ(modules.Sim().State(1).release.minor, 0);
    EXPECT_EQ(modules.Sim().State(2).release.minor, 1);
}

}
