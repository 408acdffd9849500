// An update interrupted at each point of its chain, by each kind of fault,
// and the one plain command that brings the module back: calyx-cli update
// run again. The module ends on the new release with every version checked.
#include "support/VirtualModules.h"

#include <QDir>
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

// The command run again: plain update (0) or fleet update (1).
class RecoveryTest : public ::testing::TestWithParam<std::tuple<int, Kind, int>>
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

    VirtualModules modules;
    QTemporaryDir state;
};

TEST_P(RecoveryTest, APlainRerunBringsTheModuleToTheRelease)
{
    const Point point = kPoints[std::get<0>(GetParam())];
    const Kind kind = std::get<1>(GetParam());
    auto& sim = modules.Sim();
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

}
