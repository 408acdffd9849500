// calyx-cli end to end against virtual modules.
#include "link/CPosixSerialIF.h"
#include "support/FullFolder.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
namespace ImageKey = calyxsim::ImageKey;
// The module that SetUp adds sits at this port, and the short Cli overload addresses it. Some
// tests also write it out as "3", as in the "Port:3 (KITE-3G)" line of the list output, so a new
// value has to be carried over there too.
constexpr int kPort = 3;

// Result of one finished program run. An exitCode of 0, 1 or 2 comes from the program itself; -1
// means it did not finish within Cli's time limit or never started, and -2 that it crashed. A
// crash therefore cannot pass for an expected failure code.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
    // Parses the whole output as a single document. Text that is not one JSON object gives an
    // empty object, whose lookups yield "" and 0 instead of an error. The line-wise output of
    // update --json has to be split by the caller first.
    QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// GoogleTest builds a new fixture for each test, so module state, request counters, faults,
// scratch files and extraEnv start fresh and no test depends on another. Within one test the
// module keeps its state from one program run to the next, which many tests use to check a write
// with a second run.
class CliTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may take the module at
    // kPort for granted.
    void SetUp() override { ASSERT_TRUE(modules.Add(kPort, Model::Kite3g)); }

    // Runs the program to its end and collects both output streams. The working directory decides
    // which installation the program uses: tests that need a damaged one pass a folder holding
    // their own types/kite3g. It blocks, so tests that must signal a running program start their
    // own QProcess.
    CliRun Cli(const QStringList& args, const QString& workDir = VirtualModules::DemoDir())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the program at the virtual modules' ports instead of the machine's serial
        // devices.
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        // English, whatever language the machine runs in, unless a test names one.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // These three take precedence over LANG when a message language is chosen, so a value
        // inherited from the developer's shell would defeat the setting above.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        // Applied last so that a test's value wins over the defaults: LANG=de_DE.UTF-8 in extraEnv
        // replaces C.UTF-8.
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workDir);
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
        CliRun run;
        // On a timeout the caller gets exitCode -1 and empty texts, and the QProcess destructor
        // kills the program that is still running.
        if (!process.waitForFinished(60000))
            return run;
        // QProcess::exitCode() has a meaning only after a normal exit, hence the separate value
        // for a crash.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // Puts the options before the command and the arguments after it. Cli("set",
    // {"inputVideoFormat", "2"}, {"--json"}) runs "--port 3 --json set inputVideoFormat 2". It
    // uses the default working directory; a test that needs another one calls the overload above.
    CliRun Cli(const QString& command, const QStringList& args = {}, const QStringList& options = {})
    {
        return Cli(QStringList{"--port", QString::number(kPort)} + options + QStringList{command} + args);
    }

    // The settings as the simulated module holds them, read past the program so that a test does
    // not rely on the program's own report. The tests find inputVideoFormat in bits 0-1 of byte 0
    // and outputAnalogAudio in bits 2-3 of byte 3.
    QByteArray Word() { return modules.Sim().State(kPort).blocks[{0, 0}].data; }

    VirtualModules modules;
    // Deleted with its contents when the fixture is destroyed.
    QTemporaryDir scratch;
    QMap<QString, QString> extraEnv;
};

TEST_F(CliTest, InfoAsTextAndJson)
{
    // The expected fragments include the padding after the label, so they also pin the column
    // layout. Release 1.0 on the module against 1.1 in the installation is the starting point that
    // the update tests build on.
    const CliRun text = Cli("info");
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(text.out.contains("Status:            Connected to module"));
    EXPECT_TRUE(text.out.contains("Serial number:     KG000001"));
    EXPECT_TRUE(text.out.contains("Installed release: 1.0"));
    EXPECT_TRUE(text.out.contains("Desired release:   1.1"));

    const CliRun json = Cli("info", {}, {"--json"});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonObject o = json.Json();
    EXPECT_EQ(o["status"].toString(), "Connected to module");
    EXPECT_EQ(o["code"].toInt(), 0);
    EXPECT_EQ(o["typeId"].toInt(), 1);
    EXPECT_EQ(o["typeName"].toString(), "KITE-3G");
    EXPECT_EQ(o["boardAssembly"].toString(), "102678-R1");
    EXPECT_EQ(o["cncApp"].toString(), "1.0");
    EXPECT_EQ(o["runState"].toInt(), 1);
    const QJsonArray fpgas = o["fpgas"].toArray();
    ASSERT_EQ(fpgas.size(), 1);
    EXPECT_EQ(fpgas[0].toObject()["luts"].toArray()[0].toObject()["installed"].toString(), "1.0");
}

// The user's language, chosen by LANGUAGE or by the locale: the texts are
// German, the JSON keys stay English.
TEST_F(CliTest, SpeaksTheUsersLanguage)
{
    // In the first case LANGUAGE has to win although LANG is still C.UTF-8; in the second LANG has
    // to be enough alone.
    const QList<QPair<QString, QString>> choices{{"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}};
    for (const auto& [name, value] : choices) {
        SCOPED_TRACE(QStringLiteral("%1=%2").arg(name, value).toStdString());
        // Assigning the whole map drops the previous choice, so the LANG case does not run with
        // LANGUAGE=de left over.
        extraEnv = {{name, value}};
        const CliRun text = Cli("info");
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_TRUE(text.out.contains("Status:             Mit Modul verbunden")) << text.out;
        EXPECT_TRUE(text.out.contains("Seriennummer:       KG000001")) << text.out;
        const CliRun json = Cli("info", {}, {"--json"});
        EXPECT_EQ(json.Json()["serialNumber"].toString(), "KG000001") << json.out;
        // Exit code 2 marks a usage error and does not depend on the language; only the text is
        // translated.
        const CliRun unknown = Cli("frobnicate");
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_EQ(unknown.err, "Unbekannter Befehl „frobnicate“. Siehe calyx-cli --help.\n");
    }
}

TEST_F(CliTest, MissingPortNamesTheReason)
{
    // Port 5 is a valid number with no module behind it, so this is a failure at run time with
    // exit code 1. Port 12 in UsageErrors is refused as a bad argument with 2.
    const CliRun run = Cli({"--port", "5", "info"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("No Device")) << run.err;
    EXPECT_TRUE(run.err.contains("no such device")) << run.err;
}

TEST_F(CliTest, SilentModuleFailsCleanly)
{
    // No request code is given, so the silence already hits the identification, unlike
    // Silence(kReadDataChunk) further down, which lets the connection succeed first.
    modules.Sim().AddFault(kPort, Fault::Silence());
    const CliRun run = Cli("info");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Connection to module failed: (Unknown device)")) << run.err;
}

TEST_F(CliTest, GetAndSetSettings)
{
    const CliRun all = Cli("get");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // Each setting is one line of key, number and text, separated by tabs.
    EXPECT_TRUE(all.out.contains("inputVideoFormat\t0\tAuto"));

    const CliRun set = Cli("set", {"inputVideoFormat", "Interlaced"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out.trimmed(), "inputVideoFormat\t2\tInterlaced");
    // The setting fills the two lowest bits of the first byte; Interlaced is 2, so the masked
    // value has to be binary 10.
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 2);

    // This is a new process, so the value it shows was read back from the module and not
    // remembered from the set run.
    const CliRun json = Cli("get", {"inputVideoFormat"}, {"--json"});
    ASSERT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.Json()["group"].toString(), "KITE-3G");
    // JSON keys are the settings file's keys; set takes either form.
    EXPECT_EQ(json.Json()["settings"].toObject().keys(), QStringList{"_inputVideoFormat"});
    EXPECT_EQ(json.Json()["settings"].toObject()["_inputVideoFormat"].toObject()["text"].toString(), "Interlaced");
    const CliRun underscored = Cli("set", {"_inputVideoFormat", "Auto"}, {"--json"});
    ASSERT_EQ(underscored.exitCode, 0) << underscored.err;
    EXPECT_EQ(underscored.Json()["settings"].toObject()["_inputVideoFormat"].toObject()["value"].toInt(), 0);
    EXPECT_EQ(static_cast<unsigned char>(Word()[0]) & 0x03, 0);

    // Unknown texts and unknown keys count as usage errors, hence 2 and not the 1 used for
    // failures of the module or of files.
    EXPECT_EQ(Cli("set", {"inputVideoFormat", "Sideways"}).exitCode, 2);
    EXPECT_EQ(Cli("set", {"noSuchSetting", "1"}).exitCode, 2);
    EXPECT_EQ(Cli("get", {"noSuchSetting"}).exitCode, 2);
}

TEST_F(CliTest, SaveLoadRevert)
{
    const QString file = scratch.filePath("kite.ini");
    // A value other than the factory's is needed; with 0 neither revert nor load would have
    // anything visible to change.
    ASSERT_EQ(Cli("set", {"outputAnalogAudio", "Ch 5+6"}).exitCode, 0);
    const CliRun save = Cli("save", {file});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    EXPECT_TRUE(content.contains("[KITE-3G]"));
    EXPECT_TRUE(content.contains("_outputAnalogAudio=2"));

    // Clears the module between save and load, so that the value seen after load can only have
    // come from the file.
    ASSERT_EQ(Cli("revert").exitCode, 0);
    EXPECT_EQ(Word(), QByteArray(4, '\0')) << "factory settings not written";

    const CliRun load = Cli("load", {file});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_TRUE(load.out.contains("outputAnalogAudio\t2\tCh 5+6"));
    // With Ch 5+6 stored as 2 the byte holds 2 << 2 = 0x08, and shifting it back by two and
    // masking gives 2 again.
    EXPECT_EQ((static_cast<unsigned char>(Word()[3]) >> 2) & 0x03, 2);
}

TEST_F(CliTest, SettingsFileFailuresAreReported)
{
    const CliRun missing = Cli("load", {scratch.filePath("nope.ini")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Cannot open file")) << missing.err;

    // save does not create missing parent folders; it fails like a load from a missing file.
    const CliRun unwritable = Cli("save", {scratch.filePath("no/such/dir/x.ini")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.contains("Cannot open file")) << unwritable.err;
}

TEST_F(CliTest, RegistersAndPoke)
{
    const CliRun regs = Cli("regs", {}, {"--json"});
    ASSERT_EQ(regs.exitCode, 0) << regs.err;
    EXPECT_EQ(regs.Json()["registers"].toArray().size(), 15);
    EXPECT_EQ(Cli("regs", {"64"}).out.count('\n'), 4);

    // poke needs developer mode. Without it the command is refused as a usage error, even for a
    // register that exists.
    EXPECT_EQ(Cli("poke", {"3f", "ff"}).exitCode, 2) << "poke allowed outside developer mode";
    // The mode does not lift the address limit: 40 is refused here while 3f is accepted below.
    EXPECT_EQ(Cli("poke", {"40", "1"}, {"--mode", "developer"}).exitCode, 2);
    // Address and value are hexadecimal without a prefix: "3f" and "a5" put 0xa5 into register
    // 0x3f.
    const CliRun poke = Cli("poke", {"3f", "a5"}, {"--mode", "developer"});
    ASSERT_EQ(poke.exitCode, 0) << poke.err;
    // The cast is needed where char is signed: the byte 0xa5 would otherwise compare as -91.
    EXPECT_EQ(static_cast<unsigned char>(modules.Sim().StatusRegisters(kPort)[0x3f]), 0xa5);
}

TEST_F(CliTest, Identity)
{
    // The name may be changed without a special mode, while the serial number below needs
    // manufacturing mode and is otherwise refused with 2.
    const CliRun name = Cli("identity", {}, {"--name", "Studio"});
    ASSERT_EQ(name.exitCode, 0) << name.err;
    EXPECT_EQ(modules.Sim().State(kPort).name, "Studio");
    EXPECT_TRUE(name.out.contains("Name:              Studio"));

    EXPECT_EQ(Cli("identity", {}, {"--serial-number", "X1"}).exitCode, 2);
    const CliRun serial = Cli("identity", {}, {"--mode", "manufacturing", "--serial-number", "KG777", "--assembly", "102678-R2"});
    ASSERT_EQ(serial.exitCode, 0) << serial.err;
    EXPECT_EQ(modules.Sim().State(kPort).serial, "KG777");
    EXPECT_EQ(modules.Sim().State(kPort).board, "102678-R2");

    // The same checks as the window: what the module cannot store, and a
    // type that is no type, are refused before anything is sent.
    const struct { QStringList options; const char* err; } refused[] = {
        {{"--name", QString::fromUtf8("Grüße")}, "The module cannot store \"ü\" in its name"},
        {{"--mode", "manufacturing", "--serial-number", "SN12345678901234567890"}, "The serial number \"SN12345678901234567890\" has 22 characters"},
        {{"--mode", "manufacturing", "--assembly", ""}, "The assembly number is empty"},
        {{"--mode", "manufacturing", "--type", "kite-3g"}, "Invalid value for module type ID (kite-3g)"},
    };
    // These refusals exit with 1, not 2. The overlong serial number has 2 letters and 20 digits,
    // which makes the 22 characters in its message, and the lower-case "kite-3g" shows that type
    // names are matched by case.
    for (const auto& r : refused) {
        // The accepted changes above have already raised the counters; without a reset the zero
        // counts below would not speak for this run alone.
        modules.Sim().ResetCounters(kPort);
        const CliRun run = Cli("identity", {}, r.options);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err;
        for (int code : {0x98, 0x9A, 0x9C, 0x9F})
            EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << r.err;
    }
    // After all refusals the module still holds what the two accepted runs wrote, and its type is
    // unchanged.
    EXPECT_EQ(modules.Sim().State(kPort).name, "Studio");
    EXPECT_EQ(modules.Sim().State(kPort).serial, "KG777");
    EXPECT_EQ(modules.Sim().State(kPort).moduleType, 1);
}

TEST_F(CliTest, ModuleTypeIsSetAndTheModuleIdentifiedAgain)
{
    // Sits beside the module at port 3, so the command line below names port 4 itself and does not
    // use the short overload, which is bound to kPort.
    ASSERT_TRUE(modules.Add(4, Model::Blank));
    // A blank module first needs an application to answer identity requests.
    modules.Sim().UpdateState(4, [](calyxsim::ModuleState& s) { s.application = calyxsim::Version(1, 1); });
    // The order matters: the application is set first, then the module is unplugged and plugged in
    // again, and only then does the program connect.
    ASSERT_TRUE(modules.Sim().Unplug(4));
    ASSERT_TRUE(modules.Sim().Plug(4));
    const CliRun run = Cli({"--port", "4", "--mode", "manufacturing", "--type", "KITE-3G", "--json", "identity"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The simulator shows that the type was written. The typeName in the same run's output shows
    // that the program identified the module again after writing, since a blank module had no such
    // name before.
    EXPECT_EQ(modules.Sim().State(4).moduleType, 1) << run.err;
    EXPECT_EQ(run.Json()["typeName"].toString(), "KITE-3G");
}

TEST_F(CliTest, ListAndChooseBySerialNumber)
{
    // Options supplies the defaults for the port and model, so that only the serial number has to
    // be changed before the module is added.
    auto options = modules.Options(6, Model::Moth2);
    options.serial = QStringLiteral("MO000006");
    ASSERT_TRUE(modules.Add(options));

    // QStringList is spelled out because a bare {"list"} could convert to the parameter of either
    // Cli overload and would not compile.
    const CliRun list = Cli(QStringList{"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The whole output is compared, so the modules have to come in port order with nothing else on
    // standard output.
    EXPECT_EQ(list.out, "Port:3 (KITE-3G)\tKG000001\nPort:6 (MOTH2)\tMO000006\n");

    const CliRun json = Cli({"--json", "list"});
    const QJsonArray modulesFound = json.Json()["modules"].toArray();
    EXPECT_TRUE(json.Json()["unopenablePorts"].toArray().isEmpty());
    ASSERT_EQ(modulesFound.size(), 2);
    EXPECT_EQ(modulesFound[1].toObject()["port"].toInt(), 6);
    EXPECT_EQ(modulesFound[1].toObject()["name"].toString(), "MOTH2");
    EXPECT_EQ(modulesFound[1].toObject()["serial"].toString(), "MO000006");

    // The serial number alone selects the module; no port is given, and the reported port 6 proves
    // that the right one was found.
    const CliRun chosen = Cli({"--serial", "MO000006", "--json", "info"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.Json()["port"].toInt(), 6);
    // With neither --port nor --serial the program still picks a module, although two are plugged
    // in.
    EXPECT_EQ(Cli(QStringList{"info"}).exitCode, 0) << "no module chosen without --port";
    const CliRun missing = Cli({"--serial", "NOPE", "info"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("NOPE"));
}

TEST_F(CliTest, UpdateBringsTheModuleToTheNewestRelease)
{
    // The program's standard input is a pipe from QProcess and not a terminal, so it cannot ask
    // for confirmation and refuses with 2 instead of going ahead.
    EXPECT_EQ(Cli("update").exitCode, 2) << "no terminal to ask and no --yes";
    const CliRun update = Cli("update", {}, {"--yes"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    // Standard output carries only the final verdict; stage messages go to standard error. Scripts
    // can thus compare the output as a whole.
    EXPECT_EQ(update.out, "Update Succeeded\n");
    EXPECT_TRUE(update.err.contains("Updating CNC Application...")) << update.err;
    EXPECT_TRUE(update.err.contains("Connected to the module.")) << update.err;
    // The final discovery pass ran before the program ended.
    EXPECT_TRUE(update.err.contains("installed release now 1.1")) << update.err;
    // A separate run reads the release from the module again, so this does not rest on what the
    // update said about itself.
    EXPECT_EQ(Cli("info", {}, {"--json"}).Json()["installedRelease"].toString(), "1.1");

    // Having nothing to do counts as success, with exit code 0.
    const CliRun again = Cli("update", {}, {"--yes"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "Your converter appears to be up to date.\n");
}

// An installation whose FPGA file is not the release's image: the module
// comes back, but it does not carry the release, and the update says so.
TEST_F(CliTest, UpdateWithAWrongImageFailsNamingTheItem)
{
    // The test spoils a copy, since the demo installation is shared with the other tests.
    QTemporaryDir base;
    const QDir source(VirtualModules::DemoDir() + "/types/kite3g");
    // QFile::copy does not create folders, so the target path has to exist first.
    ASSERT_TRUE(QDir().mkpath(base.filePath("types/kite3g")));
    for (const QString& name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), base.filePath("types/kite3g/" + name)));
    QFile image(base.filePath("types/kite3g/fpga0-1.1.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.write(QByteArray(300, 'x'));
    image.close();

    // Uses the full overload because only that one takes a working directory, which here selects
    // the spoiled installation.
    const CliRun run = Cli({"--port", QString::number(kPort), "--yes", "update"}, base.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The failure names the item, the version the module reports and the version the release calls
    // for.
    EXPECT_EQ(run.out, "Update Failed: the module reports FPGA 0 at 254.0; the release has 1.1\n") << run.err;
    EXPECT_FALSE(run.out.contains("Succeeded"));
    // The release number is not written onto a module that does not carry it.
    EXPECT_EQ(modules.Sim().State(kPort).release, calyxsim::Version(1, 0));
}

// A module at a release newer than this installation's: --yes alone does
// not take it back; --allow-older does.
TEST_F(CliTest, OlderReleaseNeedsAllowOlder)
{
    // The installation offers 1.1, so 1.2 on the module makes the same update a step back.
    ASSERT_TRUE(modules.Sim().UpdateState(kPort, [](calyxsim::ModuleState& s) { s.release = calyxsim::Version(1, 2); }));
    const CliRun refused = Cli("update", {}, {"--yes"});
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_TRUE(refused.err.contains("1.2 -> 1.1 (older than the module's)")) << refused.err;
    EXPECT_TRUE(refused.err.contains("--allow-older")) << refused.err;
    // The counter has not been reset, so this covers the module's whole life in this test up to
    // the refusal.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x86), 0u) << "nothing was sent";

    const CliRun allowed = Cli("update", {}, {"--yes", "--allow-older"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(allowed.out, "Update Succeeded\n");
    EXPECT_EQ(modules.Sim().State(kPort).release, calyxsim::Version(1, 1));
}

// update --json: one JSON object per line, progress and message events, one
// final result.
TEST_F(CliTest, UpdateWritesJsonLines)
{
    const CliRun run = Cli("update", {}, {"--yes", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QList<QJsonObject> events;
    // Each line is parsed by itself, since several objects in a row are not one valid JSON
    // document.
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        events << doc.object();
    }
    // Guards the size() - 1 and last() below, which need at least one event.
    ASSERT_FALSE(events.isEmpty());
    QStringList messages;
    int progress = 0;
    // Everything but the last event has to be progress or a message, so a second result earlier in
    // the stream fails the test.
    for (const QJsonObject& e : events.mid(0, events.size() - 1)) {
        const QString kind = e["event"].toString();
        if (kind == "progress") {
            ++progress;
            // The default of -1 makes a missing percent fail here; without it the value would read
            // as a valid 0. The result code below uses the same device.
            EXPECT_GE(e["percent"].toInt(-1), 0);
            EXPECT_LE(e["percent"].toInt(), 100);
            EXPECT_FALSE(e["stage"].toString().isEmpty());
        } else {
            ASSERT_EQ(kind, "message");
            messages << e["text"].toString();
        }
    }
    EXPECT_GT(progress, 0);
    EXPECT_TRUE(messages.contains("Updating CNC Application...")) << messages.join(" | ");
    const QJsonObject result = events.last();
    EXPECT_EQ(result["event"].toString(), "result");
    EXPECT_TRUE(result["ok"].toBool());
    EXPECT_EQ(result["message"].toString(), "Update Succeeded");
    EXPECT_EQ(result["code"].toInt(-1), 0);
    EXPECT_EQ(result["installedRelease"].toString(), "1.1") << run.err;
}

// SIGTERM during an update cancels it: reported as failed, exit 1.
TEST_F(CliTest, TerminatedUpdateIsCancelledAndReported)
{
    // Started by hand because the signal has to arrive while the program runs, and Cli returns
    // only after its end.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(VirtualModules::DemoDir());
    process.start(QStringLiteral(CALYX_CLI_PROGRAM), {"--port", QString::number(kPort), "--yes", "--json", "update"});
    QByteArray out;
    // Output arrives in arbitrary pieces that may split the message, so the search covers all text
    // collected so far. The loop ends without a match when 30 seconds pass without output or the
    // program exits.
    while (!out.contains("Updating CNC Application...") && process.waitForReadyRead(30000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("Updating CNC Application...")) << out.constData();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    // Picks up what was written after the loop stopped reading, which includes the result line.
    out += process.readAllStandardOutput();
    // A normal exit shows that the program handled SIGTERM itself; the signal's default action
    // would count as a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    const QJsonObject result = QJsonDocument::fromJson(lines.last()).object();
    EXPECT_EQ(result["event"].toString(), "result") << out.constData();
    // With true as the default, a result that lacks "ok" fails the test as well.
    EXPECT_FALSE(result["ok"].toBool(true));
    EXPECT_EQ(result["message"].toString(), "Update Failed: Error=-43");
    EXPECT_FALSE(out.contains("Update Succeeded"));
}

// SIGTERM during the application transfer: the transfer and the reboot are
// finished first, so the module runs its new application; a second SIGTERM
// stops at once and says what the module holds.
TEST_F(CliTest, InterruptDuringTheApplicationFinishesItUnlessRepeated)
{
    // At line speed the application transfer lasts seconds.
    modules.Sim().UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.throttle = true; });
    // Both passes use the same module. The first sends one signal and lets the application finish,
    // the second sends another and stops the transfer midway.
    for (const int interrupts : {1, 2}) {
        SCOPED_TRACE(interrupts);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        // Keeps state files the program may write out of the user's home folder.
        env.insert(QStringLiteral("XDG_STATE_HOME"), scratch.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        // --force is there for the second pass: the first leaves application 1.1 on the module,
        // and the transfer has to take place again.
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), {"--port", QString::number(kPort), "--yes", "--force", "update"});
        // waitForReadyRead reports only the current read channel, and without --json the stage
        // messages come on standard error.
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        // err keeps growing across calls, so a text that arrived together with an earlier one is
        // found at once without waiting for new output.
        const auto waitFor = [&](const char* text) {
            while (!err.contains(text) && process.waitForReadyRead(60000))
                err += process.readAllStandardError();
            return err.contains(text);
        };
        ASSERT_TRUE(waitFor("Updating CNC Application...")) << err.constData();
        // The stage message alone does not prove that the transfer is under way, so the signal is
        // held back until the module has counted a 0x88 request.
        ASSERT_TRUE(modules.Sim().WaitFor(kPort, [](const calyxsim::VirtualModule& m) { return m.RequestCount(0x88) >= 1; }, std::chrono::seconds(30)));
        process.terminate();
        // The text is cut before the time estimate, which varies. Waiting for it also makes sure
        // that the first signal was taken in before a second one is sent.
        ASSERT_TRUE(waitFor("Stopping after the application (about ")) << err.constData();
        EXPECT_TRUE(err.contains("press Ctrl-C again to stop at once")) << err.constData();
        if (interrupts == 2)
            process.terminate();
        // Twice the usual limit, since the throttled transfer and the reboot still have to finish
        // after the first signal.
        ASSERT_TRUE(process.waitForFinished(120000));
        err += process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), 1);
        if (interrupts == 1) {
            EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), "Update Failed: Error=-43\n");
            EXPECT_EQ(modules.Sim().State(kPort).application, calyxsim::Version(1, 1)) << err.constData();
            // The module may still be rebooting when the program has ended, so the test waits for
            // the application to run instead of checking once.
            EXPECT_TRUE(modules.Sim().WaitFor(kPort, [](const calyxsim::VirtualModule& m) { return m.RunsApplication(); }, std::chrono::seconds(30)))
                << "rebooted into the new application";
        } else {
            EXPECT_TRUE(err.contains("Stopped at once: the module has no application now")) << err.constData();
            EXPECT_TRUE(err.contains("Run calyx-cli update again")) << err.constData();
        }
        // Otherwise the 0x88 requests of the first pass would satisfy the wait in the second, and
        // the signal could come before its transfer began.
        modules.Sim().ResetCounters(kPort);
    }
}

TEST_F(CliTest, UsageErrors)
{
    // Every case here has to end with 2: a bad port pattern, an unknown command, a port number out
    // of range, an unknown mode, no command, and a set without a value.
    EXPECT_EQ(Cli({"--ports", scratch.filePath("ttyACM"), "list"}).exitCode, 2) << "a pattern without %1";
    EXPECT_EQ(Cli({"--port", "3", "frobnicate"}).exitCode, 2);
    EXPECT_EQ(Cli({"--port", "12", "info"}).exitCode, 2);
    EXPECT_EQ(Cli({"--mode", "boss", "--port", "3", "info"}).exitCode, 2);
    EXPECT_EQ(Cli({"--port", "3"}).exitCode, 2);
    EXPECT_EQ(Cli("set", {"onlyKey"}).exitCode, 2);
}

TEST_F(CliTest, SaveOntoAFullFileSystemKeepsTheOldFile)
{
    FullFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // Temporary files go beside the target, never into a temporary folder.
    QTemporaryDir tmp;
    // Redirects the program's temporary folder to an empty one that the test can inspect for
    // leftovers at the end.
    extraEnv.insert("TMPDIR", tmp.path());
    const QString old = folder.FilePath("kite.ini");
    // The first save runs while there is still room and creates the file that has to survive.
    ASSERT_EQ(Cli("save", {old}).exitCode, 0);
    QFile oldFile(old);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldContent = oldFile.readAll();
    oldFile.close();
    // Makes the module differ from the saved file. If nothing had changed, a save that did replace
    // the old file would leave the same content and go unnoticed.
    ASSERT_EQ(Cli("set", {"inputVideoFormat", "2"}).exitCode, 0);

    ASSERT_TRUE(folder.Fill());
    // Covers both replacing an existing file and creating a new one on the full file system.
    for (const QString& target : {old, folder.FilePath("fresh.ini")}) {
        const CliRun save = Cli("save", {target});
        EXPECT_EQ(save.exitCode, 1) << save.err;
        EXPECT_TRUE(save.err.contains("Cannot open file " + target)) << save.err;
    }
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oldFile.readAll(), oldContent);
    EXPECT_EQ(folder.Entries(), QStringList{"kite.ini"}) << "no new file, no temporary files left";
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST_F(CliTest, UnreadableSettingsAreNeitherShownNorWrittenNorSaved)
{
    // Rejects the request that begins a settings read, so identification still works and the
    // failure comes from the settings alone.
    modules.Sim().AddFault(kPort, Fault::Reject(0x8C));
    const QByteArray before = Word();
    const QString file = scratch.filePath("kite.ini");
    // set and revert are in the list because they too must stop when the read fails. A setting
    // fills only some bits of the word, so set depends on knowing the others.
    for (const QStringList& args : {QStringList{"get"}, QStringList{"set", "inputVideoFormat", "2"},
                                    QStringList{"save", file}, QStringList{"revert"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = Cli(QStringList{"--port", QString::number(kPort)} + args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
        EXPECT_TRUE(run.err.contains("settings could not be read")) << run.err;
    }
    // 0x8B is the request that carries settings to the module, as FailedWritesToTheModuleFail
    // shows by rejecting it.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x8B), 0u);
    EXPECT_EQ(Word(), before);
    EXPECT_FALSE(QFile::exists(file));
}

// The refusal says why the read failed: a module that stops answering in the
// middle of the read is told apart from a refusal and a malformed reply.
TEST_F(CliTest, UnreadableSettingsNameTheCause)
{
    // Silencing only the chunk request lets the read begin normally and stall midway, while the
    // other two cases fail at its first request.
    constexpr int kBeginBlockRead = 0x8C;
    constexpr int kReadDataChunk = 0x89;
    const struct
    {
        const char* what;
        Fault fault;
        const char* cause;
    } cases[] = {
        {"silent after the read began", Fault::Silence(kReadDataChunk), "the module did not answer in time"},
        {"refused", Fault::Reject(kBeginBlockRead), "the module refused the request"},
        {"malformed", Fault::BadLength(kBeginBlockRead, 0, -1), "the module's reply was malformed"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Faults stay on the module until cleared; the silence of the first case would otherwise
        // still be in force for the next.
        modules.Sim().ClearFaults(kPort);
        modules.Sim().ResetCounters(kPort);
        modules.Sim().AddFault(kPort, t.fault);
        const CliRun run = Cli("get");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out;
        EXPECT_TRUE(run.err.contains(QStringLiteral("The module's settings could not be read (%1); no values to show.")
                                         .arg(QLatin1String(t.cause))))
            << run.err;
        // Confirms that the request carrying the fault was really sent, so the message stems from
        // the planned cause and not from an earlier failure.
        EXPECT_GT(modules.Sim().RequestCount(kPort, t.fault.code), 0u) << "the fault was met";
    }
}

TEST_F(CliTest, LoadRefusesFilesWithoutTheModelsGroup)
{
    // Gives the word a value other than zero, so that a load which wrongly wrote defaults would be
    // noticed.
    ASSERT_EQ(Cli("set", {"outputAnalogAudio", "Ch 5+6"}).exitCode, 0);
    const QByteArray before = Word();
    // The set above has sent a 0x8B request, which must not count against the refused loads.
    modules.Sim().ResetCounters(kPort);
    // A well-formed settings file, but for another model, so only the missing group can be the
    // reason for the refusal.
    const QString moth2 = scratch.filePath("moth2.ini");
    QFile f(moth2);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MOTH2]\n_videoOutScaling=1\n");
    f.close();
    // Opening a FIFO for reading blocks until a writer appears, and none does here. Unless the
    // file type is checked first, the run would hang until Cli gives up and returns -1.
    const QString fifo = scratch.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct
    {
        QString file;
        const char* expected;
    } cases[] = {
        {moth2, "the group [KITE-3G] is missing"},
        {"/dev/null", "not a regular file"},
        {fifo, "not a regular file"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.file.toStdString());
        const CliRun load = Cli("load", {t.file});
        EXPECT_EQ(load.exitCode, 1);
        EXPECT_TRUE(load.err.contains(QLatin1String(t.expected))) << load.err;
    }
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x8B), 0u);
    EXPECT_EQ(Word(), before);
}

TEST_F(CliTest, FailedWritesToTheModuleFail)
{
    // Saved before the fault is set, because load needs a valid file to get as far as writing.
    const QString file = scratch.filePath("kite.ini");
    ASSERT_EQ(Cli("save", {file}).exitCode, 0);
    modules.Sim().AddFault(kPort, Fault::Reject(0x8B));
    // The settings can still be read here; only the write is rejected. The values are not printed,
    // because output would suggest that the module had taken them.
    for (const QStringList& args : {QStringList{"load", file}, QStringList{"revert"}, QStringList{"set", "inputVideoFormat", "2"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = Cli(QStringList{"--port", QString::number(kPort)} + args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << "no values the module never took: " << run.out;
        EXPECT_TRUE(run.err.contains("Writing the settings to the module failed: the module's reply was malformed or a refusal"))
            << run.err;
    }
}

TEST_F(CliTest, FailedIdentificationFailsWithItsCause)
{
    modules.Sim().AddFault(kPort, Fault::Reject(0x83));
    const CliRun info = Cli("info");
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.out.isEmpty()) << info.out;
    EXPECT_TRUE(info.err.contains("Unknown connection error (the module's reply was malformed or a refusal)")) << info.err;
    // get identifies the module before it reads settings, so it fails for the same reason.
    EXPECT_EQ(Cli("get").exitCode, 1);
}

TEST_F(CliTest, SerialConnectsOnlyToThatModuleAndNamesBusyPorts)
{
    auto options = modules.Options(6, Model::Moth2);
    options.serial = QStringLiteral("MO000006");
    ASSERT_TRUE(modules.Add(options));
    // Opens the port from the test process itself, which makes it busy for the program started
    // below.
    CPosixSerialIF other(modules.Pattern());
    ASSERT_TRUE(other.Open(6)); // another program holds the module's port
    modules.Sim().ResetCounters(kPort);

    // The wanted module is there but cannot be asked. The program has to name the busy port as a
    // possible reason and must not fall back to the module at port 3.
    const CliRun run = Cli({"--serial", "MO000006", "info"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << "another module's identity: " << run.out;
    EXPECT_TRUE(run.err.contains("No module with serial number MO000006 found.")) << run.err;
    EXPECT_TRUE(run.err.contains("port 6")) << run.err;
    EXPECT_TRUE(run.err.contains("Busy")) << run.err;
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x81), 0u) << "the other module was identified";

    // Releases the port; the same selection then succeeds, which shows that the busy port was the
    // only obstacle.
    other.Close();
    const CliRun found = Cli({"--serial", "MO000006", "--json", "info"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.Json()["port"].toInt(), 6);
    // Not reset in between, so the zero covers both runs: neither the failed nor the successful
    // search sent 0x81 to the other module.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x81), 0u);
}

TEST_F(CliTest, DamagedInstallationNamesTheFileAndWhy)
{
    QTemporaryDir base;
    const QDir source(VirtualModules::DemoDir() + "/types/kite3g");
    ASSERT_TRUE(QDir().mkpath(base.filePath("types/kite3g")));
    for (const QString& name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), base.filePath("types/kite3g/" + name)));
    // Cuts a file down to an element that is never closed, which no XML parser accepts. The QFile
    // closes when the lambda returns, so the text is on disk before the program starts.
    const auto damage = [&](const char* name) {
        QFile f(base.filePath(QStringLiteral("types/kite3g/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<Assemblies><Module version=\"0.1\"");
    };

    // A broken description file is reported on standard error but does not keep info from working,
    // hence exit code 0.
    damage("kite3g.xml");
    const CliRun description = Cli({"--port", QString::number(kPort), "info"}, base.path());
    EXPECT_EQ(description.exitCode, 0) << description.err;
    EXPECT_TRUE(description.err.contains("types/kite3g/kite3g.xml: ")) << description.err;
    EXPECT_TRUE(description.err.contains("Parse failed")) << description.err;

    // The first file stays damaged as well. Without a readable assembly.xml the module type counts
    // as not installed, so this time the run fails, again naming the file and the parse error.
    damage("assembly.xml");
    const CliRun catalog = Cli({"--port", QString::number(kPort), "info"}, base.path());
    EXPECT_EQ(catalog.exitCode, 1);
    EXPECT_TRUE(catalog.err.contains("Type Support Not Installed")) << catalog.err;
    EXPECT_TRUE(catalog.err.contains("types/kite3g/assembly.xml: ")) << catalog.err;
    EXPECT_TRUE(catalog.err.contains("Parse failed")) << catalog.err;
}

}
