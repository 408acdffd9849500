// An update interrupted at each point of its chain, by each kind of fault,
// and the one plain command that brings the module back: calyx-cli update
// run again. The module ends on the new release with every version checked.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "support/EventLoop.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using namespace std::chrono_literals;
using calyxsim::Fault;
using calyxsim::Model;
using calyxsim::Version;
constexpr int kPort = 3;

enum class Kind
{
    Unplug,  // the module is pulled out (and plugged in again)
    Silence, // the module stops answering that request
    Kill,    // the host process dies (SIGKILL)
};

struct Point
{
    const char* name;
    int code; // the request at which the fault strikes
    int nth;  // its n-th occurrence in the run
};

// Demo release 1.1 of the Kite-3G with 256-byte chunks: 128 application
// chunks, then 391 FPGA chunks, then 12 lookup table chunks.
const Point kPoints[] = {
    {"application, early chunk", 0x88, 2},
    {"application, last chunk", 0x88, 128},
    {"application sent, before the reboot", 0xA0, 1},
    {"FPGA transfer", 0x88, 128 + 2},
    {"lookup table transfer", 0x88, 128 + 391 + 2},
    {"final step", 0x96, 1},
};

const char* KindName(Kind k)
{
    switch (k) {
    case Kind::Unplug: return "unplug";
    case Kind::Silence: return "silence";
    case Kind::Kill: return "host killed";
    }
    return "";
}

// A Kite-3G at demo release 1.0 on port 3 and calyx-cli run against it
// with a private state folder.
template <typename Base>
class OnModule : public Base
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        auto o = modules.Options(kPort, Model::Kite3g);
        o.serial = QStringLiteral("KG000003");
        ASSERT_TRUE(modules.Add(o));
    }

    void Start(QProcess& process, const QStringList& args = {"--yes", "update"})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
    }

    // Runs calyx-cli to its end; stdout and stderr as text.
    int Run(const QStringList& args, QString* out, QString* err = nullptr)
    {
        QProcess p;
        Start(p, args);
        EXPECT_TRUE(p.waitForFinished(180000));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString e = QString::fromLocal8Bit(p.readAllStandardError());
        if (err)
            *err = e;
        return p.exitCode();
    }

    VirtualModules modules;
    QTemporaryDir state;
};

// The command run again: plain update (0) or fleet update (1).
class RecoveryTest : public OnModule<::testing::TestWithParam<std::tuple<int, Kind, int>>>
{
};

TEST_P(RecoveryTest, APlainRerunBringsTheModuleToTheRelease)
{
    const Point point = kPoints[std::get<0>(GetParam())];
    const Kind kind = std::get<1>(GetParam());
    auto& sim = this->modules.Sim();
    const auto reached = [&](const calyxsim::VirtualModule& m) { return m.RequestCount(point.code) >= uint64_t(point.nth); };

    QProcess first;
    if (kind == Kind::Silence || point.code != 0x88)
        ASSERT_TRUE(sim.AddFault(kPort, Fault::Silence(point.code, point.nth)));
    Start(first);
    ASSERT_TRUE(sim.WaitFor(kPort, reached, 120s)) << first.readAllStandardError().toStdString();
    switch (kind) {
    case Kind::Unplug:
        ASSERT_TRUE(sim.Unplug(kPort));
        ASSERT_TRUE(sim.Plug(kPort));
        break;
    case Kind::Kill: first.kill(); break;
    case Kind::Silence: break;
    }
    ASSERT_TRUE(first.waitForFinished(180000));
    const QString firstErr = QString::fromLocal8Bit(first.readAllStandardError());
    sim.ClearFaults(kPort);
    if (kind != Kind::Kill)
        EXPECT_NE(first.exitCode(), 0) << "the interrupted run reports no success: " << firstErr.toStdString();

    const bool fleet = std::get<2>(GetParam()) == 1;
    QProcess again;
    Start(again, fleet ? QStringList{"--yes", "fleet", "update"} : QStringList{"--yes", "update"});
    ASSERT_TRUE(again.waitForFinished(180000));
    const QString out = QString::fromLocal8Bit(again.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(again.readAllStandardError());
    EXPECT_EQ(again.exitCode(), 0) << err.toStdString() << "\n-- first run --\n" << firstErr.toStdString();
    if (fleet)
        EXPECT_TRUE(out.contains("KG000003")) << out.toStdString() << err.toStdString();
    else
        EXPECT_EQ(out, "Update Succeeded\n") << err.toStdString();

    const calyxsim::ModuleState s = sim.State(kPort);
    EXPECT_EQ(s.application, Version(1, 1));
    EXPECT_EQ(s.fpgaVersions.at(0), Version(1, 1));
    EXPECT_EQ(s.lutVersions.at({0, 1}), Version(1, 1));
    EXPECT_EQ(s.release, Version(1, 1));
    EXPECT_TRUE(sim.WaitFor(kPort, [](const calyxsim::VirtualModule& m) { return m.RunsApplication(); }, 10s));
    // The chain ended well: no recovery record is left.
    EXPECT_TRUE(QDir(state.filePath("calyx")).entryList({"recovery-*"}, QDir::Files).isEmpty());
}

// The reboot's reconnect wait runs out and the module comes back after it,
// running its new application beside the old images: one plain re-run, or
// fleet update, finishes the release. The first run is made in this process,
// whose reconnect wait can be shortened (a test hook), instead of waiting the
// command-line tool's whole wait.
class LateModuleTest : public OnModule<::testing::TestWithParam<int>>
{
};

TEST_P(LateModuleTest, APlainRerunFinishesTheRelease)
{
    EnsureCoreApplication();
    auto& sim = modules.Sim();
    // Back only when plugged in again below.
    ASSERT_TRUE(sim.UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.rebootDelayMs = 600000; }));
    {
        const QByteArray previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        DeviceListLocator locator(modules.Pattern(), VirtualModules::DemoDir());
        ModuleSession& session = locator.Session();
        session.Chain().SetReconnectWait(5, 100);
        bool discovered = false, finished = false, succeeded = true;
        QObject::connect(&locator, &DeviceListLocator::DiscoveryFinished, [&] { discovered = true; });
        QObject::connect(&session.Chain(), &UpdateChain::UpdateChainFinished, [&](bool ok, const QString&) {
            finished = true;
            succeeded = ok;
        });
        locator.StartHotPlugWatcher();
        locator.StartDiscovery();
        ASSERT_TRUE(PumpUntil([&] { return discovered && !locator.IsDiscovering() && session.IsConnected(); }));
        const auto texts = session.Chain().ReleaseTexts();
        session.Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        ASSERT_TRUE(session.Chain().UpdateInProgress());
        ASSERT_TRUE(PumpUntil([&] { return finished; }, 120s));
        EXPECT_FALSE(succeeded);
        ASSERT_TRUE(PumpUntil([&] { return !locator.IsDiscovering(); }));
        if (previousState.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", previousState);
    }
    ASSERT_TRUE(sim.Unplug(kPort));
    ASSERT_TRUE(sim.UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.rebootDelayMs = 50; }));
    ASSERT_TRUE(sim.Plug(kPort));
    ASSERT_TRUE(sim.RunsApplication(kPort));
    EXPECT_EQ(sim.State(kPort).application, Version(1, 1));

    QString out, err;
    EXPECT_EQ(Run({"list"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out, "Port:3 (needs recovery: versions match no release)\tKG000003\n");

    const bool fleet = GetParam() == 1;
    EXPECT_EQ(Run(fleet ? QStringList{"--yes", "fleet", "update"} : QStringList{"--yes", "update"}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    const calyxsim::ModuleState s = sim.State(kPort);
    EXPECT_EQ(s.application, Version(1, 1));
    EXPECT_EQ(s.fpgaVersions.at(0), Version(1, 1));
    EXPECT_EQ(s.lutVersions.at({0, 1}), Version(1, 1));
    EXPECT_EQ(s.release, Version(1, 1));
    EXPECT_TRUE(QDir(state.filePath("calyx")).entryList({"recovery-*"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(RebootModuleBackLate, LateModuleTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "fleet_update" : "update");
                         });

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, Kind, int>>& info)
{
    std::string name = std::string(kPoints[std::get<0>(info.param)].name) + "_" + KindName(std::get<1>(info.param))
        + (std::get<2>(info.param) == 1 ? "_fleet" : "_update");
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Interruptions, RecoveryTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kPoints))),
                                            ::testing::Values(Kind::Unplug, Kind::Silence, Kind::Kill),
                                            ::testing::Values(0, 1)),
                         CaseName);


// A module that runs its application but carries an image that reads as
// erased, or versions of no release, needs recovery; one at a release the
// installation does not know yet does not.
class NeedsRecoveryTest : public OnModule<::testing::Test>
{
};

TEST_F(NeedsRecoveryTest, AnErasedImageIsListedWithItsReasonAndAPlainUpdateMendsIt)
{
    auto& sim = modules.Sim();
    ASSERT_TRUE(sim.UpdateState(kPort, [](calyxsim::ModuleState& s) { s.fpgaVersions[0] = Version::None(); }));
    QString out, err;
    EXPECT_EQ(Run({"list"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out, "Port:3 (needs recovery: FPGA 0 erased)\tKG000003\n");

    ASSERT_EQ(Run({"list", "--json"}, &out, &err), 0) << err.toStdString();
    const QJsonObject listed = QJsonDocument::fromJson(out.toUtf8()).object()["modules"].toArray().at(0).toObject();
    EXPECT_TRUE(listed["needsRecovery"].toBool()) << out.toStdString();
    EXPECT_EQ(listed["recoveryReason"].toString(), "FPGA 0 erased");
    EXPECT_EQ(listed["serial"].toString(), "KG000003");

    EXPECT_EQ(Run({"info", "--json"}, &out, &err), 1);
    const QJsonObject info = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_TRUE(info["needsRecovery"].toBool()) << out.toStdString();
    EXPECT_EQ(info["recoveryReason"].toString(), "FPGA 0 erased");
    EXPECT_TRUE(err.contains("KG000003 runs its application, but its FPGA 0 reads as erased")) << err.toStdString();
    EXPECT_TRUE(err.contains("Run calyx-cli update to bring it to release 1.1.")) << err.toStdString();

    EXPECT_EQ(Run({"fleet", "list"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("KG000003 runs its application, but its FPGA 0 reads as erased")) << err.toStdString();

    EXPECT_EQ(Run({"doctor", "--json"}, &out, &err), 1) << err.toStdString();
    bool found = false;
    for (const QJsonValue& f : QJsonDocument::fromJson(out.toUtf8()).object()["findings"].toArray()) {
        const QJsonObject finding = f.toObject();
        if (finding["check"].toString() != "recovery")
            continue;
        found = true;
        EXPECT_EQ(finding["severity"].toString(), "problem");
        EXPECT_TRUE(finding["text"].toString().contains("(KG000003) needs recovery: FPGA 0 erased")) << out.toStdString();
        EXPECT_TRUE(finding["fix"].toString().contains("calyx-cli update --port 3")) << out.toStdString();
    }
    EXPECT_TRUE(found) << out.toStdString();

    EXPECT_EQ(Run({"--yes", "update"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(Run({"list"}, &out, &err), 0);
    EXPECT_EQ(out, "Port:3 (KITE-3G)\tKG000003\n");
    EXPECT_EQ(Run({"doctor"}, &out, &err), 0) << out.toStdString() << err.toStdString();
}

TEST_F(NeedsRecoveryTest, VersionsOfNoReleaseNeedRecoveryAndANewerReleaseDoesNot)
{
    struct Case
    {
        const char* what;
        Version application, fpga, release;
        bool needed;
    };
    const Case cases[] = {
        {"new application, old images", Version(1, 1), Version(1, 0), Version(1, 0), true},
        {"release 1.2, unknown here", Version(1, 2), Version(1, 2), Version(1, 2), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(modules.Sim().UpdateState(kPort, [&](calyxsim::ModuleState& s) {
            s.application = c.application;
            s.release = c.release;
            s.fpgaVersions[0] = c.fpga;
            s.lutVersions[{0, 1}] = c.fpga;
        }));
        QString out, err;
        EXPECT_EQ(Run({"list", "--json"}, &out, &err), 0) << err.toStdString();
        const QJsonObject listed = QJsonDocument::fromJson(out.toUtf8()).object()["modules"].toArray().at(0).toObject();
        EXPECT_EQ(listed["needsRecovery"].toBool(), c.needed) << c.what << out.toStdString();
        if (c.needed)
            EXPECT_EQ(listed["recoveryReason"].toString(), "versions match no release") << c.what;
        EXPECT_EQ(Run({"info"}, &out, &err), c.needed ? 1 : 0) << c.what << err.toStdString();
    }
}


// fleet update and fleet enforce with --yes alone leave a module whose
// release is newer than the installation's, with update's words; the other
// modules go ahead; --allow-older takes it back.
TEST_F(NeedsRecoveryTest, FleetCommandsRefuseAnOlderReleaseWithYesAlone)
{
    auto o = modules.Options(4, Model::Kite3g);
    o.serial = QStringLiteral("KG000004");
    ASSERT_TRUE(modules.Add(o));
    const auto atRelease = [&](int port, Version v) {
        return modules.Sim().UpdateState(port, [v](calyxsim::ModuleState& s) {
            s.release = s.application = s.fpgaVersions[0] = s.lutVersions[{0, 1}] = v;
        });
    };
    const QString refusal = "Not updating: 1.2 -> 1.1 (older than the module's). --yes alone does not install an "
                            "older release; add --allow-older to do so.";
    QTemporaryDir dir;
    const QString manifest = dir.filePath("fleet.ini");
    QFile file(manifest);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[model KITE-3G]\nrelease = newest\n");
    file.close();
    const QList<QStringList> commands = {{"--yes", "fleet", "update"}, {"fleet", "enforce", manifest, "--yes"}};
    for (const QStringList& command : commands) {
        ASSERT_TRUE(atRelease(kPort, Version(1, 2)));
        ASSERT_TRUE(atRelease(4, Version(1, 0)));
        QString out, err;
        EXPECT_NE(Run(command, &out, &err), 0) << command.join(' ').toStdString();
        EXPECT_TRUE((out + err).contains(refusal)) << out.toStdString() << err.toStdString();
        EXPECT_EQ(modules.Sim().State(kPort).release, Version(1, 2));
        EXPECT_EQ(modules.Sim().State(4).release, Version(1, 1)) << out.toStdString() << err.toStdString();

        EXPECT_EQ(Run(command + QStringList{"--allow-older"}, &out, &err), 0) << out.toStdString() << err.toStdString();
        EXPECT_EQ(modules.Sim().State(kPort).release, Version(1, 1));
    }
}


// SIGTERM during a fleet module's application transfer: the transfer and
// the reboot are finished first, as with update; a second one stops at once
// and says what the module holds.
TEST_F(NeedsRecoveryTest, FleetUpdateInterruptedDuringTheApplicationFinishesItUnlessRepeated)
{
    // At line speed the application transfer lasts seconds.
    modules.Sim().UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.throttle = true; });
    for (const int interrupts : {1, 2}) {
        SCOPED_TRACE(interrupts);
        QProcess process;
        Start(process, {"--yes", "--force", "fleet", "update"});
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        const auto waitFor = [&](const char* text) {
            while (!err.contains(text) && process.waitForReadyRead(60000))
                err += process.readAllStandardError();
            return err.contains(text);
        };
        ASSERT_TRUE(waitFor("Updating CNC Application...")) << err.constData();
        ASSERT_TRUE(modules.Sim().WaitFor(kPort, [](const calyxsim::VirtualModule& m) { return m.RequestCount(0x88) >= 1; }, 30s));
        process.terminate();
        ASSERT_TRUE(waitFor("Stopping after the application (about ")) << err.constData();
        EXPECT_TRUE(err.contains("KG000003")) << err.constData();
        if (interrupts == 2)
            process.terminate();
        ASSERT_TRUE(process.waitForFinished(120000));
        err += process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), 1);
        if (interrupts == 1) {
            EXPECT_EQ(modules.Sim().State(kPort).application, Version(1, 1)) << err.constData();
            EXPECT_TRUE(modules.Sim().WaitFor(kPort, [](const calyxsim::VirtualModule& m) { return m.RunsApplication(); }, 30s))
                << "rebooted into the new application";
        } else {
            EXPECT_TRUE(err.contains("Stopped at once: the module has no application now")) << err.constData();
        }
        modules.Sim().ResetCounters(kPort);
    }
}


// A re-run started while the module still works on the request of a run that
// was killed (erasing the FPGA's flash, or finishing the image's end of
// transfer: busy for most of the busy time limit) reads past that request's
// replies and goes on, for each command a user runs again.
TEST_F(NeedsRecoveryTest, ARerunWaitsForTheModuleStillFinishingAKilledRunsRequest)
{
    auto& sim = modules.Sim();
    const struct
    {
        QStringList command;
        int code; // the killed run's last request: FPGA begin (erase) or its end of transfer
        uint64_t nth;
        int exitCode;
        const char* output;
    } cases[] = {
        {{"--yes", "update"}, 0x87, 1, 0, "Update Succeeded"},
        {{"--yes", "fleet", "update"}, 0x8A, 2, 0, "KG000003"},
        {{"info"}, 0x87, 1, 1, "Serial number:     KG000003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        // Back at release 1.0, with long busy phases (2.5 s of the 3 s limit).
        ASSERT_TRUE(sim.UpdateState(kPort, [](calyxsim::ModuleState& s) {
            s.release = s.application = s.fpgaVersions[0] = s.lutVersions[{0, 1}] = Version(1, 0);
        }));
        ASSERT_TRUE(sim.UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) {
            o.eraseBusyCount = o.endBusyCount = 25;
            o.busyIntervalMs = 100;
        }));
        sim.ResetCounters(kPort);
        QProcess first;
        Start(first);
        ASSERT_TRUE(sim.WaitRequestCount(kPort, c.code, c.nth, 120s)) << first.readAllStandardError().toStdString();
        first.kill();
        ASSERT_TRUE(first.waitForFinished(30000));
        ASSERT_TRUE(sim.UpdateOptions(kPort, [](calyxsim::ModuleOptions& o) { o.eraseBusyCount = o.endBusyCount = 2; }));
        QString out, err;
        EXPECT_EQ(Run(c.command, &out, &err), c.exitCode) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(c.output)) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(err.contains("No Orvex")) << err.toStdString();
    }
}

}
