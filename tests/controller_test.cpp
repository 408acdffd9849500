// Discovery, hot-plug and the firmware update chain of the device controller,
// against virtual modules, with a real event loop and worker threads.
#include "app/ModuleIdentity.h"
#include "app/ModuleSettings.h"
#include "app/ModuleRegisters.h"
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "engine/RunMode.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "support/ChainState.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"
#include "threads/StatusReadThread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
using calyxsim::Version;
namespace ImageKey = calyxsim::ImageKey;
using namespace std::chrono_literals;

// Records what the locator and its session report.
struct Recorder
{
    explicit Recorder(DeviceListLocator& c)
    {
        QObject::connect(&c.Session(), &ModuleSession::PostAppStatusMessage, [this](const QString& m) { status << m; });
        // Messages with an empty text are left out, so tests can compare the start of the list
        // with the exact sequence of stage texts.
        QObject::connect(&c.Session().Chain(), &UpdateChain::PostUpdateProgressMessage, [this](const QString& m, int) {
            if (!m.isEmpty())
                progress << m;
        });
        QObject::connect(&c, &DeviceListLocator::DiscoveryFinished, [this] { ++discoveries; });
        QObject::connect(&c.Session().Chain(), &UpdateChain::UpdateChainFinished, [this](bool ok, const QString& m) {
            finished = true;
            succeeded = ok;
            final = m;
        });
    }
    QStringList status;
    QStringList progress;
    // A count and not a flag, so a test can wait for one pass more than before, even when several
    // passes follow each other.
    int discoveries = 0;
    // Stays true once an update has ended. A test that runs a second update must clear it first,
    // or the wait in Update() would be satisfied by the first one.
    bool finished = false;
    bool succeeded = false;
    QString final;
};

class ControllerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    std::unique_ptr<DeviceListLocator> Make(const QString& base = VirtualModules::DemoDir())
    {
        auto c = std::make_unique<DeviceListLocator>(modules.Pattern(), base);
        // 150 steps of 100 ms bound the wait for a rebooted module to 15 seconds. Tests that need
        // a shorter or longer wait build their controller themselves.
        c->Session().Chain().SetReconnectWait(150, 100);
        return c;
    }

    // One discovery pass to its end.
    static bool Discover(DeviceListLocator& c, Recorder& r)
    {
        // Remembers the count before the start, because passes of earlier calls are counted too.
        // The wait also needs IsDiscovering() to be false, so a further pass that was requested
        // meanwhile is waited for as well.
        const int before = r.discoveries;
        c.StartDiscovery();
        return PumpUntil([&] { return r.discoveries > before && !c.IsDiscovering(); });
    }

    // Runs the update chain to its end and the discovery pass that follows it.
    static bool Update(DeviceListLocator& c, Recorder& r)
    {
        // Goes the way of the update page: the texts filled in there are handed back to the start,
        // and the callback answers the confirmation question with yes.
        const auto texts = c.Session().Chain().FillUpdateTab();
        c.Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        // A refused start would never report an end. Returning here spares the caller the whole
        // time-out of 120 seconds.
        if (!c.Session().Chain().UpdateInProgress())
            return false;
        // True means that the update ended, not that it succeeded; callers look at r.succeeded for
        // that. The pass that follows the chain is waited for too, so the module list is settled.
        return PumpUntil([&] { return r.finished && !c.IsDiscovering(); }, 120s);
    }

    // Requests of every command code the module on port received.
    uint64_t AllRequests(int port)
    {
        // A command code is one byte, so 0 to 255 covers the whole range, including codes that the
        // test does not know by name.
        uint64_t n = 0;
        for (int code = 0; code < 256; ++code)
            n += modules.Sim().RequestCount(port, code);
        return n;
    }

    // Belongs to the fixture and so outlives the controllers that the test bodies create as local
    // variables.
    VirtualModules modules;
};

TEST_F(ControllerTest, DiscoveryPrefersTheLastConnectedModule)
{
    auto o3 = modules.Options(3, Model::Kite3g);
    o3.serial = QStringLiteral("KG000003");
    auto o7 = modules.Options(7, Model::Moth2);
    o7.serial = QStringLiteral("MO000007");
    ASSERT_TRUE(modules.Add(o3));
    ASSERT_TRUE(modules.Add(o7));

    auto c = Make();
    Recorder r(*c);
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("MO000007"));
    ASSERT_TRUE(Discover(*c, r));
    EXPECT_EQ(c->Devices().entries, (QStringList{"Port:3 (KITE-3G)", "Port:7 (MOTH2)"}));
    EXPECT_EQ(c->Devices().serials, (QStringList{"KG000003", "MO000007"}));
    // Index 1 is port 7, because the list is ordered by port. A controller that simply took the
    // first entry would give 0.
    EXPECT_EQ(c->Devices().currentIndex, 1);
    EXPECT_TRUE(c->Session().IsConnected());
    EXPECT_EQ(c->Session().Engine().Module().mSerialNumber, "MO000007");
    EXPECT_TRUE(r.status.contains("Looking for devices"));
    EXPECT_TRUE(r.status.contains("Found 2 Orvex converter devices"));

    // Without a known serial number the previously selected port wins.
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("nobody"));
    ASSERT_TRUE(Discover(*c, r));
    EXPECT_EQ(c->Devices().currentIndex, 1);
}

TEST_F(ControllerTest, NamelessModuleIsUntitledAndNoModuleIsReported)
{
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    EXPECT_TRUE(c->Devices().entries.isEmpty());
    // With an empty list the index is -1 and not 0, so nobody takes it for an entry.
    EXPECT_EQ(c->Devices().currentIndex, -1);
    EXPECT_EQ(r.status.last(), "No Orvex Converter Devices found");

    auto o = modules.Options(5, Model::Kite3g);
    o.name = QString();
    ASSERT_TRUE(modules.Add(o));
    ASSERT_TRUE(Discover(*c, r));
    EXPECT_EQ(c->Devices().entries, QStringList{"Port:5 (untitled)"});
}

TEST_F(ControllerTest, RequestsDuringAPassGiveOneMorePass)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    c->StartDiscovery();
    ASSERT_TRUE(c->IsDiscovering());
    // Three requests during the running pass give three messages and a pending count of 3, but
    // they are merged: the total is 1 + 1 = 2 passes, not 4.
    for (int i = 0; i < 3; ++i)
        c->StartDiscovery();
    EXPECT_EQ(r.status.count("A search for modules is already running."), 3);
    EXPECT_EQ(c->PendingDiscoveries(), 3);
    ASSERT_TRUE(PumpUntil([&] { return r.discoveries == 2 && !c->IsDiscovering(); }));
    // The count is back at 0 after the second pass, so no third pass is due.
    EXPECT_EQ(c->PendingDiscoveries(), 0);
    EXPECT_EQ(r.discoveries, 2);
    EXPECT_TRUE(c->Session().IsConnected());
}

TEST_F(ControllerTest, HotPlugRediscovers)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_TRUE(c->Session().IsConnected());

    const int before = r.discoveries;
    ASSERT_TRUE(modules.Sim().Unplug(3));
    // The pass count alone would not do: the module must be gone from the session too, and no pass
    // may be running when the list is checked. The test itself requests no pass here, so the
    // watcher must have caused it.
    ASSERT_TRUE(PumpUntil([&] { return r.discoveries > before && !c->IsDiscovering() && !c->Session().IsConnected(); }));
    EXPECT_TRUE(c->Devices().entries.isEmpty());

    ASSERT_TRUE(modules.Sim().Plug(3));
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering(); }));
    EXPECT_EQ(c->Devices().entries, QStringList{"Port:3 (KITE-3G)"});
}

TEST_F(ControllerTest, DeviceSelectionIsRefusedDuringAnUpdate)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    modules.Sim().ResetCounters(3);
    // Holding the lease is enough to make the link belong to an update; no stage has to run. The
    // lease ends with Release() or with its scope.
    LinkOwner::Lease chain = c->Session().Link().ForUpdateChain();
    c->SelectDeviceByUser(-1);
    EXPECT_TRUE(c->Session().IsConnected());
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x80), 0u);
    chain.Release();
    // The same call now disconnects. This shows that the refusal above came from the lease and not
    // from the argument -1.
    c->SelectDeviceByUser(-1);
    EXPECT_FALSE(c->Session().IsConnected());
}

TEST_F(ControllerTest, UpdatesAKite3gOneReleaseBehind)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    // The module reboots in the middle of the chain. The watcher is running so that its port's
    // disappearance and return are noticed.
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_EQ(c->Session().Chain().FillUpdateTab().installed, "1.0");
    // From here on just the requests of the update are counted, without those of the
    // identification in the discovery pass.
    modules.Sim().ResetCounters(3);

    ASSERT_TRUE(Update(*c, r));
    EXPECT_TRUE(r.succeeded) << r.progress.join(" | ");
    EXPECT_EQ(r.final, "Update Succeeded");
    // Progress texts count FPGAs from 1 while the code counts from 0, so "FPGA 1" is index 0. The
    // first four entries also fix the order: the application is written first, then the module is
    // reconnected, and the other images follow.
    EXPECT_EQ(r.progress.mid(0, 4), (QStringList{"Updating CNC Application...", "Update of CNC Application succeeded!",
                                                 "Reconnecting...", "Connected to the module."}));
    EXPECT_FALSE(r.progress.contains("Configuring the module...")) << "readable settings need no configuration";
    EXPECT_TRUE(r.progress.contains("Updating FPGA 1..."));
    EXPECT_TRUE(r.progress.contains("Updating Lookup Table 1..."));
    // 0x9F is the request that sets the module type. It belongs to the configuration stage, which
    // is skipped here. 0xA0 is the reboot and is sent once.
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x9F), 0u);
    EXPECT_EQ(modules.Sim().RequestCount(3, 0xA0), 1u);

    const calyxsim::ModuleState state = modules.Sim().State(3);
    EXPECT_EQ(state.application, Version(1, 1));
    EXPECT_EQ(state.fpgaVersions.at(0), Version(1, 1));
    // The key names the FPGA and the table: table 1 of FPGA 0.
    EXPECT_EQ(state.lutVersions.at({0, 1}), Version(1, 1));
    EXPECT_EQ(state.release, Version(1, 1));

    // The clean-up stage's discovery pass connected again; all flags are clear.
    EXPECT_TRUE(c->Session().IsConnected());
    EXPECT_TRUE(c->Devices().enabled);
    EXPECT_FALSE(c->Session().Chain().UpdateInProgress());
    EXPECT_FALSE(c->Session().Chain().State().Forced());
    EXPECT_EQ(c->Session().Chain().FillUpdateTab().installed, "1.1");
}

TEST_F(ControllerTest, BlankModuleGetsItsApplicationInManufacturing)
{
    // Run mode 2 is the manufacturing mode; the guard limits it to this test.
    RunModeGuard mode(2);
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    ASSERT_TRUE(modules.Add(4, Model::Blank));
    auto c = Make();
    Recorder r(*c);
    // A Kite-3G seen first leaves its releases in the catalog for the blank module.
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("KG000001"));
    ASSERT_TRUE(Discover(*c, r));
    // Entries follow the port order, so index 1 is the blank module on port 4.
    c->SelectDevice(1);
    ASSERT_TRUE(c->Session().IsConnected());
    ASSERT_EQ(c->Session().Engine().Module().mTypeId, 0u);
    // The blank module reports type 0 and so names no model. It can still be given a release,
    // because the catalog holds those of the module identified before it.
    ASSERT_NE(c->Session().Release().Current(), nullptr);
    c->Session().Chain().FillUpdateTab();
    EXPECT_TRUE(r.progress.contains("Manufacturing - First Birthday Update"));

    // No watcher is started in this test: the chain ends after the application without a reboot,
    // so no port goes away.
    ASSERT_TRUE(Update(*c, r));
    EXPECT_EQ(r.final, "Manufacturing - Power Cycle");
    EXPECT_EQ(modules.Sim().RequestCount(4, 0xA0), 0u) << "no reboot in an application-only chain";
    // Both are checked: the image arrived completely, and the module took it as its application
    // version.
    EXPECT_TRUE(modules.Sim().Image(4, ImageKey::Application())->complete);
    EXPECT_EQ(modules.Sim().State(4).application, Version(1, 1));
}

TEST_F(ControllerTest, FailedSecondFpgaStillUpdatesTheThird)
{
    ASSERT_TRUE(modules.Add(3, Model::Moth2));
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    // The arguments are the status to answer with, the request code and which request of that code
    // is meant: the second 0x87 request is answered with 0xFA, and the first and the third are
    // left alone.
    modules.Sim().AddFault(3, Fault::Status(0xFA, 0x87, 2));

    ASSERT_TRUE(Update(*c, r));
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(r.final, "Update Failed: Error=-19");
    EXPECT_TRUE(r.status.contains("Update failed: the FPGA did not accept its image (status 0xFA).")) << r.status.join('\n').toStdString();
    // The failed FPGA does not stop the chain. FPGA 3 is still started, and the first error
    // becomes the final result.
    EXPECT_TRUE(r.progress.contains("Update of FPGA 2 FAILED!"));
    EXPECT_TRUE(r.progress.contains("Updating FPGA 3..."));
    const calyxsim::ModuleState state = modules.Sim().State(3);
    EXPECT_EQ(state.fpgaVersions.at(0), Version(3, 1));
    // Index 1 is the failed FPGA 2, which keeps its old version 3.0 while its neighbours move to
    // 3.1.
    EXPECT_EQ(state.fpgaVersions.at(1), Version(3, 0));
    EXPECT_EQ(state.fpgaVersions.at(2), Version(3, 1));
    EXPECT_NE(state.release, Version(3, 1)) << "a failed update must not record the release";
}

TEST_F(ControllerTest, AFailedTransferIsEndedBeforeAnyOtherRequest)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    // The third chunk of the controller application is refused.
    modules.Sim().AddFault(3, Fault::Status(0xFE, 0x88, 3));
    modules.Sim().ResetCounters(3);

    ASSERT_TRUE(Update(*c, r));
    EXPECT_FALSE(r.succeeded);
    // Waits until the module has been identified again. The identification adds block transfers of
    // its own, but these begin and end in pairs and do not disturb the balance checked below.
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering(); }));
    const auto n = [&](int code) { return modules.Sim().RequestCount(3, code); };
    // Two accepted chunks and the refused third one make 3. A retry or a continued transfer would
    // give a higher count.
    EXPECT_EQ(n(0x88), 3u) << "no chunk after the refused one";
    // Every block transfer ends with its own end request; the failed
    // transfer got one more, before the module was asked anything else.
    EXPECT_EQ(n(0x8A), n(0x8B) + n(0x8C) + 1);
    // The record exists because the transfer was begun; its complete flag tells whether it was
    // also finished.
    const std::optional<calyxsim::ImageRecord> image = modules.Sim().Image(3, calyxsim::ImageKey::Application());
    ASSERT_TRUE(image.has_value());
    EXPECT_FALSE(image->complete) << "the incomplete image is abandoned, not taken";
}

TEST_F(ControllerTest, UnplugMidTransferFailsAndASecondUpdateRecovers)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    // The module vanishes after the fifth chunk and comes back by itself, so this update has to
    // fail while its application image is still incomplete.
    modules.Sim().AddFault(3, Fault::UnplugAfterChunk(5, 300));

    ASSERT_TRUE(Update(*c, r));
    EXPECT_FALSE(r.succeeded);
    EXPECT_TRUE(r.final.startsWith("Update Failed: Error=")) << r.final;
    // The module came back in its safe-boot firmware and was found again.
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering(); }))
        << r.status.join(" | ").toStdString() << " || " << r.progress.join(" | ").toStdString();
    // Run state 1 means that the application is running. Any other value fits a module whose
    // application was cut off halfway.
    EXPECT_NE(c->Session().Engine().Module().mRunState, 1);

    // Left over from the failed update. If it stayed true, the second Update() could return before
    // its chain has ended.
    r.finished = false;
    modules.Sim().ClearFaults(3);
    ASSERT_TRUE(Update(*c, r));
    EXPECT_TRUE(r.succeeded) << r.final;
    EXPECT_EQ(modules.Sim().State(3).application, Version(1, 1));
    // After a power cycle the module runs its new application again.
    ASSERT_TRUE(modules.Sim().Unplug(3));
    ASSERT_TRUE(modules.Sim().Plug(3));
    // Being connected is not enough, since the module may still be known from before the power
    // cycle. The run state must have become 1, which needs a new identification.
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering() && c->Session().Engine().Module().mRunState == 1; }))
        << r.status.join(" | ").toStdString() << " || " << r.progress.join(" | ").toStdString();
    // Type 1 is the Kite-3G; the module names its own type again now that its application runs.
    EXPECT_EQ(c->Session().Engine().Module().mTypeId, 1u);
}

TEST_F(ControllerTest, MissingFirmwareFileSendsNothing)
{
    QTemporaryDir base;
    const QDir source(VirtualModules::DemoDir() + "/types/kite3g");
    QDir().mkpath(base.filePath("types/kite3g"));
    // Copies the model's folder except for one firmware file. The release description still names
    // that file, so it is missing just when the update looks for it.
    for (const QString& name : source.entryList(QDir::Files))
        if (name != "cncapp-1.1.bin")
            QFile::copy(source.filePath(name), base.filePath("types/kite3g/" + name));

    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make(base.path());
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    modules.Sim().ResetCounters(3);
    // The update is refused at its start, naming the file.
    EXPECT_FALSE(Update(*c, r));
    EXPECT_TRUE(c->Session().Chain().UpdateFailed());
    EXPECT_EQ(c->Session().Chain().LastUpdateError(), -12);
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x86), 0u);
    // 0x88 carries the chunks of an image. None was sent, so the missing file was found before the
    // transfer and not in the middle of it.
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x88), 0u);
    // Exactly one status message names the file, so the user can see what is missing and is not
    // told twice.
    EXPECT_TRUE(r.status.filter("cncapp-1.1.bin").size() == 1) << r.status.join(" | ");
    EXPECT_EQ(modules.Sim().State(3).application, Version(1, 0));
}

TEST_F(ControllerTest, RefusedStarts)
{
    auto c = Make();
    Recorder r(*c);
    // The callback would agree, so this refusal comes from the missing module and not from the
    // answer to the question.
    c->Session().Chain().StartFirmwareUpdate("", "", [](const QString&) { return true; });
    EXPECT_TRUE(c->Session().Chain().UpdateFailed());
    EXPECT_EQ(c->Session().Chain().LastUpdateError(), -7);
    EXPECT_EQ(r.status.last(), "Not Connected");

    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    ASSERT_TRUE(Discover(*c, r));
    bool asked = false;
    // Returning false declines the question. The update must then not start, although everything
    // else would allow it.
    c->Session().Chain().StartFirmwareUpdate("1.0", "1.1", [&](const QString& q) {
        asked = true;
        EXPECT_TRUE(q.contains("up to 7 minutes"));
        EXPECT_FALSE(q.contains("older than")) << "1.0 -> 1.1 is no downgrade";
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(c->Session().Chain().UpdateInProgress());

    // A module at a release newer than the installation's: the question names the downgrade.
    ASSERT_TRUE(modules.Sim().UpdateState(3, [](calyxsim::ModuleState& s) { s.release = Version(1, 2); }));
    ASSERT_TRUE(Discover(*c, r));
    QString question;
    // The module holds 1.2 and the installation offers 1.1. The question is kept and declined,
    // because just its wording matters here.
    c->Session().Chain().StartFirmwareUpdate("1.2", "1.1", [&](const QString& q) {
        question = q;
        return false;
    });
    EXPECT_TRUE(question.contains("1.2 -> 1.1 (older than the module's)")) << question.toStdString();
    EXPECT_FALSE(c->Session().Chain().UpdateInProgress());
}

TEST_F(ControllerTest, ClosingDuringDiscoveryOrAnUpdateWaitsForTheWorkers)
{
    // One module serves the three controllers of this test in turn, so each of them has to let go
    // of the port for the next one to work.
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    {
        auto c = Make();
        c->StartDiscovery();
        ASSERT_TRUE(c->IsDiscovering());
    } // destroyed while the pass runs
    {
        auto c = Make();
        Recorder r(*c);
        ASSERT_TRUE(Discover(*c, r));
        const auto texts = c->Session().Chain().FillUpdateTab();
        c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        // Makes sure that a transfer is really under way when the scope ends; otherwise the
        // destruction would have nothing to wait for.
        ASSERT_TRUE(c->Session().Chain().UpdateInProgress());
    } // destroyed while the application transfer runs
    // The module is still usable afterwards.
    auto c = Make();
    // Connecting succeeds just if the two earlier controllers have released the port. It is done
    // without a discovery pass, so the result is that of the connection alone.
    EXPECT_TRUE(c->Session().ConnectToPort(3).startsWith("Connected to module"));
}

TEST_F(ControllerTest, PendingItemsAreCounted)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    int count = -1;
    // The return value is a status with 0 for success; the number of items comes back through the
    // pointer. The start value -1 shows whether it was written.
    EXPECT_EQ(c->Session().Release().CountPendingUpdates(&count), 0);
    EXPECT_EQ(count, 3); // application, FPGA 0, its lookup table
    // With the second argument set the result is the same here, since the three items of this
    // module are pending anyway.
    EXPECT_EQ(c->Session().Release().CountPendingUpdates(&count, true), 0);
    EXPECT_EQ(count, 3);
}


// What a window asks of the controller while a pass or an update owns the
// link: refused with the reason, nothing reaches the module.
TEST_F(ControllerTest, OperationsAreRefusedWhileAnUpdateOwnsTheLink)
{
    RunModeGuard mode(3);
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_TRUE(c->Session().IsConnected());
    QString reason;
    // With a free link the reason stays empty, so a window can show it without asking a second
    // time.
    EXPECT_FALSE(c->Session().LinkBusy(&reason));
    EXPECT_TRUE(reason.isEmpty());

    LinkOwner::Lease chain = c->Session().Link().ForUpdateChain();
    ASSERT_TRUE(c->Session().LinkBusy(&reason));
    const QString busy = "Changing Module data disabled during firmware update.";
    EXPECT_EQ(reason, busy);
    modules.Sim().ResetCounters(3);

    // The operations report a refusal in different ways: false, the reason as text, or a code
    // other than 0. Each entry turns its own way into one bool that is true for a refusal. For the
    // user's choice of -1 the sign is that the module is still connected.
    const struct
    {
        const char* what;
        std::function<bool(DeviceListLocator&)> refused;
    } operations[] = {
        {"select", [](DeviceListLocator& d) { return !d.SelectDevice(0); }},
        {"user's choice", [](DeviceListLocator& d) { d.SelectDeviceByUser(-1); return d.Session().IsConnected(); }},
        {"connect", [&](DeviceListLocator& d) { return d.Session().ConnectToPort(3) == busy; }},
        {"name", [&](DeviceListLocator& d) { return d.Session().Identity().InfoSetModuleName("x") == busy; }},
        {"assembly", [&](DeviceListLocator& d) { return d.Session().Identity().InfoSetAssemblyId("x") == busy; }},
        {"serial", [&](DeviceListLocator& d) { return d.Session().Identity().InfoSetSerialId("x") == busy; }},
        {"type", [&](DeviceListLocator& d) { return d.Session().Identity().InfoSetModuleTypeId("1", d.Session().Release().Current()) == busy; }},
        {"registers", [](DeviceListLocator& d) { return d.Session().Registers().Read(15) != 0; }},
        {"poke", [](DeviceListLocator& d) { return d.Session().Registers().Poke("1", "2") != 0; }},
        {"status tick", [](DeviceListLocator& d) { return !d.Session().Registers().Tick(1); }},
    };
    for (const auto& op : operations) {
        r.status.clear();
        EXPECT_TRUE(op.refused(*c)) << op.what;
        // The status tick is the exception: it is refused without a message, so a page that keeps
        // ticking does not fill the status line during an update. The std::string makes this a
        // comparison of contents and not of pointers.
        if (std::string(op.what) != "status tick") {
            EXPECT_EQ(r.status.value(0), busy) << op.what;
        }
    }
    // Counts requests of whatever code, so an operation that sends something first and refuses
    // afterwards would be caught too.
    EXPECT_EQ(AllRequests(3), 0u);
    EXPECT_TRUE(c->Session().IsConnected());
    chain.Release();
    // The first operation of the table goes through once the lease is released, so the refusals
    // depended on the lease alone.
    EXPECT_TRUE(c->SelectDevice(0));
    EXPECT_TRUE(c->Session().IsConnected());
}

TEST_F(ControllerTest, OperationsAreRefusedDuringADiscoveryPass)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    int started = 0;
    // Connected before the start, because the signal has already been counted when
    // StartDiscovery() returns.
    QObject::connect(c.get(), &DeviceListLocator::DiscoveryStarted, [&] { ++started; });
    c->StartDiscovery();
    ASSERT_TRUE(c->IsDiscovering());
    EXPECT_EQ(started, 1);
    QString reason;
    EXPECT_TRUE(c->Session().LinkBusy(&reason));
    EXPECT_FALSE(reason.isEmpty());
    r.status.clear();
    EXPECT_FALSE(c->SelectDevice(0));
    EXPECT_EQ(c->Session().ConnectToPort(3), reason);
    EXPECT_FALSE(c->Session().Registers().Tick(1));
    // Three calls but two messages: selecting and connecting state the reason, while the tick is
    // refused silently.
    EXPECT_EQ(r.status, (QStringList{reason, reason}));
    ASSERT_TRUE(PumpUntil([&] { return r.discoveries == 1 && !c->IsDiscovering(); }));
    EXPECT_FALSE(c->Session().LinkBusy());
}

TEST_F(ControllerTest, StatusTickReadsTheRegistersOfThePageType)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    EXPECT_FALSE(c->Session().Registers().Tick(1)) << "not connected";
    ASSERT_TRUE(Discover(*c, r));
    // Register i holds 0x40 + i. The values differ from each other and from 0, so a register that
    // was not read, or that landed in the wrong place, can be told from a good one.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(modules.Sim().SetRegister(3, i, static_cast<uint8_t>(0x40 + i)));
    int reads = 0;
    QObject::connect(&c->Session().Registers(), &ModuleRegisters::StatusRegistersRead, [&] { ++reads; });

    // The counts rise from 0 to 48, so each case can only extend what the mirror holds. Page types
    // 4 and 0 need no registers: the tick succeeds and is announced, but sends nothing.
    const struct
    {
        int pageType;
        int count;
    } cases[] = {{4, 0}, {0, 0}, {1, 15}, {3, 16}, {2, 48}};
    int expectedReads = 0;
    int readSoFar = 0;
    for (const auto& t : cases) {
        modules.Sim().ResetCounters(3);
        EXPECT_TRUE(c->Session().Registers().Tick(t.pageType)) << t.pageType;
        EXPECT_EQ(reads, ++expectedReads) << t.pageType;
        // One 0x9E request fetches the whole range, whether it has 15 registers or 48.
        EXPECT_EQ(modules.Sim().RequestCount(3, 0x9E), t.count > 0 ? 1u : 0u) << t.pageType;
        EXPECT_EQ(AllRequests(3), t.count > 0 ? 1u : 0u) << t.pageType;
        // The mirror keeps what earlier ticks read beyond this count.
        readSoFar = std::max(readSoFar, t.count);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(c->Session().Registers().Values()[size_t(i)], i < readSoFar ? 0x40 + i : 0) << t.pageType << " register " << i;
    }
}

TEST_F(ControllerTest, ReleaseTextsHaveNoSideEffects)
{
    RunModeGuard mode(2);
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    ASSERT_TRUE(modules.Add(4, Model::Blank));
    auto c = Make();
    Recorder r(*c);
    int replaced = 0;
    QObject::connect(&c->Session().Settings(), &ModuleSettings::ConfigBlockReplaced, [&] { ++replaced; });
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("KG000001"));
    ASSERT_TRUE(Discover(*c, r));
    // At least one: the number of replacements during a pass depends on how many modules it
    // identifies.
    EXPECT_GE(replaced, 1);
    EXPECT_EQ(c->Devices().names, (QStringList{"KITE-3G", "untitled"}));
    ASSERT_TRUE(c->SelectDevice(1));
    r.progress.clear();
    // A step other than 0 is planted so that a reset can be seen. ReleaseTexts() has to leave the
    // 3 alone, while FillUpdateTab() sets it to 0 and posts its message.
    ChainStateOf(c->Session().Chain()).SetManufacturingStep(3);
    const auto texts = c->Session().Chain().ReleaseTexts();
    EXPECT_EQ(texts.desired, "1.1");
    EXPECT_TRUE(r.progress.isEmpty());
    EXPECT_EQ(c->Session().Chain().State().ManufacturingStep(), 3);
    const auto filled = c->Session().Chain().FillUpdateTab();
    EXPECT_EQ(filled.desired, texts.desired);
    EXPECT_EQ(filled.installed, texts.installed);
    EXPECT_EQ(r.progress, QStringList{"Manufacturing - First Birthday Update"});
    EXPECT_EQ(c->Session().Chain().State().ManufacturingStep(), 0);
}

}

namespace
{

// A module that has no type of its own (its type reads 0, or it runs its
// safe-boot firmware) must not keep the description and configuration block
// of the module identified before it on the same controller.
TEST_F(ControllerTest, ModuleWithoutTypeKeepsNothingOfThePreviousModel)
{
    ASSERT_TRUE(modules.Add(1, Model::Kite3g));
    ASSERT_TRUE(modules.Add(2, Model::Kite3g));
    // This module is a Kite-3G in everything but its type, which reads 0. It stands for the first
    // of the two ways to have no model; the blank one on port 4 stands for the other.
    ASSERT_TRUE(modules.Sim().UpdateState(2, [](calyxsim::ModuleState& s) { s.moduleType = 0; }));
    ASSERT_TRUE(modules.Add(4, Model::Blank));
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_EQ(c->Devices().ports, (PortList{1, 2, 4}));

    // An ASSERT inside a lambda returns from the lambda and not from the test. Here that is enough
    // to keep the next line from using a null block.
    const auto expectKite = [&] {
        EXPECT_EQ(c->Session().Engine().Module().mTypeId, 1u);
        EXPECT_FALSE(c->Session().Engine().Module().mFpgas.empty());
        ASSERT_NE(c->Session().Settings().ConfigBlock(), nullptr);
        EXPECT_EQ(c->Session().Settings().ConfigBlock()->GroupName(), "KITE-3G");
    };
    const auto expectNoModel = [&](const char* what) {
        EXPECT_EQ(c->Session().Engine().Module().mTypeId, 0u) << what;
        EXPECT_TRUE(c->Session().Engine().Module().mFpgas.empty()) << what;
        EXPECT_EQ(c->Session().Settings().ConfigBlock(), nullptr) << what;
    };
    // The numbers are list indexes: 0 is the Kite-3G, 1 the module with type 0 and 2 the blank
    // one. Both directions are run, since leaving a model and returning to it can fail separately.
    const struct
    {
        int first;
        int second;
    } orders[] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}};
    for (const auto& o : orders) {
        int replaced = 0;
        // The lambda refers to a variable of this loop round. The connection is kept so that it
        // can be cut at the end of the round; otherwise the next round's signals would reach a
        // variable that no longer exists.
        const auto connection =
            QObject::connect(&c->Session().Settings(), &ModuleSettings::ConfigBlockReplaced, [&] { ++replaced; });
        for (const int index : {o.first, o.second}) {
            // Counted anew for each selection, so the second module has to announce its own change
            // and cannot profit from the first one's.
            replaced = 0;
            ASSERT_TRUE(c->SelectDevice(index));
            ASSERT_TRUE(c->Session().IsConnected()) << index;
            EXPECT_GE(replaced, 1) << "the owner is told of the new type";
            if (index == 0)
                expectKite();
            else
                expectNoModel(index == 1 ? "type reads 0" : "safe boot");
        }
        QObject::disconnect(connection);
    }
}

}

namespace
{

// After the reboot only the module under update counts: another module
// identified while it is away fails the update (wrong module) and receives
// nothing; a module that does not come back fails with the time-out code.
TEST_F(ControllerTest, ReconnectWaitsForTheModuleUnderUpdate)
{
    const struct
    {
        const char* what;
        int rebootDelayMs;
        bool otherArrives;
        const char* final;
    } cases[] = {
        {"another module answers", 60000, true, "Update Failed: Error=-23"},
        {"nobody answers", 60000, false, "Update Failed: Error=-10"},
        {"back after another one", 1200, true, "Update Succeeded"},
    };
    for (const auto& t : cases) {
        // New modules for each case, so the second module of one case is not present in the next
        // one.
        VirtualModules local;
        auto a = local.Options(3, Model::Kite3g);
        a.serial = QStringLiteral("KG000003");
        a.rebootDelayMs = t.rebootDelayMs;
        ASSERT_TRUE(local.Add(a));
        auto c = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        // 25 steps of 100 ms give a wait of 2.5 seconds. A reboot of 60000 ms lies far beyond it
        // and one of 1200 ms within it, and this difference decides between failure and success in
        // the table.
        c->Session().Chain().SetReconnectWait(25, 100);
        Recorder r(*c);
        c->StartHotPlugWatcher();
        ASSERT_TRUE(Discover(*c, r));
        const auto texts = c->Session().Chain().ReleaseTexts();
        c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        ASSERT_TRUE(c->Session().Chain().UpdateInProgress()) << t.what;
        ASSERT_TRUE(PumpUntil([&] { return r.progress.contains("Reconnecting..."); }, 60s)) << t.what;
        // The other module is added after the first one has left. Otherwise the two could be
        // present together, and the case would not show a wrong module taking the empty place.
        ASSERT_TRUE(local.Sim().WaitUnplugged(3, 10s)) << t.what;
        calyxsim::ModuleState before;
        if (t.otherArrives) {
            auto b = local.Options(5, Model::Kite3g);
            // Same model, other serial number: the two modules can be told apart by the number and
            // not by their type.
            b.serial = QStringLiteral("KG000005");
            ASSERT_TRUE(local.Add(b)) << t.what;
            // Taken before the chain can meet the other module, as the reference for the
            // comparisons after the update.
            before = local.Sim().State(5);
        }
        ASSERT_TRUE(PumpUntil([&] { return r.finished && !c->IsDiscovering(); }, 60s)) << t.what;
        EXPECT_EQ(r.final, t.final) << t.what << ": " << r.progress.join(" | ").toStdString();
        // A failed case must not have reached the configuration stage: that would mean that the
        // chain went on with a module it had not accepted.
        EXPECT_FALSE(r.progress.contains("Configuring the module...") && !r.succeeded) << t.what;
        if (t.otherArrives) {
            const calyxsim::ModuleState after = local.Sim().State(5);
            EXPECT_EQ(after.application, before.application) << t.what;
            EXPECT_EQ(after.fpgaVersions, before.fpgaVersions) << t.what;
            EXPECT_EQ(after.lutVersions, before.lutVersions) << t.what;
            EXPECT_EQ(after.release, before.release) << t.what;
            EXPECT_EQ(after.configHeader, before.configHeader) << t.what;
            // Equal versions alone would not reveal a transfer that was begun and given up; a
            // missing image record does.
            EXPECT_FALSE(local.Sim().Image(5, ImageKey::Fpga(0)).has_value()) << t.what;
        }
        if (r.succeeded) {
            EXPECT_EQ(local.Sim().State(3).fpgaVersions.at(0), Version(1, 1)) << t.what;
        }
    }
}

// A cancelled update ends as failed, never as success, and stops at the next item.
TEST_F(ControllerTest, CancelledUpdateIsReportedAsFailed)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    const auto texts = c->Session().Chain().ReleaseTexts();
    c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
    ASSERT_TRUE(c->Session().Chain().UpdateInProgress());
    // The text appears when the FPGA stage begins, so the cancel arrives while that stage is at
    // work and the lookup table is the next item.
    ASSERT_TRUE(PumpUntil([&] { return r.progress.contains("Updating FPGA 1..."); }, 60s));
    c->Session().Chain().CancelUpdate();
    ASSERT_TRUE(PumpUntil([&] { return r.finished && !c->IsDiscovering(); }, 60s));
    EXPECT_FALSE(r.succeeded);
    // -43 is the code of a cancelled update, as opposed to the codes of failed stages.
    EXPECT_EQ(r.final, "Update Failed: Error=-43");
    EXPECT_FALSE(r.progress.contains("Updating Lookup Table 1..."));
    // The application was already updated, but the release is recorded for a complete update
    // alone.
    EXPECT_NE(modules.Sim().State(3).release, Version(1, 1));
}

// The module stays away after its reboot and the wait for it would last two
// minutes: cancelling, or tearing the controller down, ends the wait at once;
// a cancelled update is reported as cancelled.
TEST_F(ControllerTest, CancelOrTeardownDuringTheReconnectWaitEndsPromptly)
{
    for (const bool teardown : {false, true}) {
        SCOPED_TRACE(teardown ? "teardown" : "cancel");
        VirtualModules local;
        auto options = local.Options(3, Model::Kite3g);
        options.rebootDelayMs = 600000;
        ASSERT_TRUE(local.Add(options));
        auto c = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        // 1200 steps of 100 ms are the two minutes. The reboot takes 600000 ms, which is ten
        // minutes, so the module cannot come back and end the wait early.
        c->Session().Chain().SetReconnectWait(1200, 100);
        Recorder r(*c);
        c->StartHotPlugWatcher();
        ASSERT_TRUE(Discover(*c, r));
        const auto texts = c->Session().Chain().ReleaseTexts();
        c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        ASSERT_TRUE(c->Session().Chain().UpdateInProgress());
        ASSERT_TRUE(PumpUntil([&] { return r.progress.contains("Reconnecting..."); }, 60s));
        // The text alone could still precede the reboot. Once the port is gone, the chain has
        // nothing left to do but wait.
        ASSERT_TRUE(local.Sim().WaitUnplugged(3, 10s));
        // Bounds far below the two minutes of the wait, far above a prompt end.
        const auto start = std::chrono::steady_clock::now();
        if (teardown) {
            c.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the teardown sat out the wait";
            // The controller no longer exists in this round, so the checks of the cancel do not
            // apply.
            continue;
        }
        c->Session().Chain().CancelUpdate();
        ASSERT_TRUE(PumpUntil([&] { return r.finished; }, 30s)) << "the cancel sat out the wait";
        EXPECT_FALSE(r.succeeded);
        EXPECT_EQ(r.final, "Update Failed: Error=-43") << r.progress.join(" | ").toStdString();
        EXPECT_FALSE(r.progress.contains("Connected to the module."));
        EXPECT_FALSE(c->Session().Chain().UpdateInProgress());
    }
}

// Teardown during a stage serves no events: nothing the stages queued
// reaches the owner while the controller goes away.
TEST_F(ControllerTest, TeardownDeliversNothingToTheOwner)
{
    // The texts pick three different moments: a transfer of the application, the wait after the
    // reboot, and a transfer that comes after the reconnect.
    for (const char* during : {"Updating CNC Application...", "Reconnecting...", "Updating FPGA 1..."}) {
        VirtualModules local;
        ASSERT_TRUE(local.Add(3, Model::Kite3g));
        auto c = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        Recorder r(*c);
        c->StartHotPlugWatcher();
        ASSERT_TRUE(Discover(*c, r));
        const auto texts = c->Session().Chain().ReleaseTexts();
        c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        ASSERT_TRUE(PumpUntil([&] { return r.progress.contains(during); }, 60s)) << during;
        // The handlers are connected while the update runs and add this flag as 0 or 1. Signals
        // before the destruction therefore count nothing, and just those during it raise late.
        bool destroying = false;
        int late = 0;
        // The three signals have the same signature, so pointers to them fit into one list.
        for (auto signal : {&DeviceListLocator::DeviceListChanged, &DeviceListLocator::DiscoveryFinished,
                            &DeviceListLocator::DiscoveryStarted})
            QObject::connect(c.get(), signal, [&] { late += destroying; });
        QObject::connect(&c->Session().Chain(), &UpdateChain::ProgressReset, [&](int) { late += destroying; });
        QObject::connect(&c->Session().Chain(), &UpdateChain::PostUpdateProgressMessage,
                         [&](const QString&, int) { late += destroying; });
        destroying = true;
        c.reset();
        EXPECT_EQ(late, 0) << during;
        // The module is usable afterwards (after its reboot, if it had one).
        auto again = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        // The port may still be away after the reboot, so the connection is tried again each time
        // the condition is evaluated until it works or 30 seconds are over.
        ASSERT_TRUE(PumpUntil([&] { return again->Session().ConnectToPort(3).startsWith("Connected to module"); }, 30s)) << during;
    }
}

}

namespace
{

// Lookup tables are rewritten when the update is forced or their FPGA gets a
// new image, even when their own version is current.
TEST_F(ControllerTest, LookupTablesFollowTheForceFlagAndANewFpgaImage)
{
    // In both cases the lookup table itself is at 1.1. They differ in the FPGA alone: current in
    // the first case, one release behind in the second.
    const struct
    {
        const char* what;
        Version fpga;
    } cases[] = {{"everything current, forced", Version(1, 1)}, {"new FPGA image", Version(1, 0)}};
    for (const auto& t : cases) {
        VirtualModules local;
        ASSERT_TRUE(local.Add(3, Model::Kite3g));
        ASSERT_TRUE(local.Sim().UpdateState(3, [&](calyxsim::ModuleState& s) {
            s.application = Version(1, 1);
            s.release = Version(1, 1);
            s.fpgaVersions[0] = t.fpga;
            s.lutVersions[{0, 1}] = Version(1, 1);
        }));
        auto c = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        c->Session().Chain().SetReconnectWait(150, 100);
        Recorder r(*c);
        c->StartHotPlugWatcher();
        ASSERT_TRUE(Discover(*c, r));
        // Makes sure that the controller knows the table to be current. If it were rewritten
        // because of its version, the test would prove nothing.
        ASSERT_EQ(c->Session().Engine().Module().GetFpga(0)->mLookupTables.at(1).mInstalledVersion, CVersion(1, 1)) << t.what;
        ASSERT_TRUE(Update(*c, r)) << t.what;
        EXPECT_TRUE(r.succeeded) << t.what << ": " << r.final.toStdString();
        EXPECT_TRUE(r.progress.contains("Updating Lookup Table 1...")) << t.what;
        const auto lut = local.Sim().Image(3, ImageKey::LookupTable(0, 1));
        // The progress text shows that the stage was run; the image record shows that the module
        // received the table completely.
        ASSERT_TRUE(lut.has_value()) << t.what;
        EXPECT_TRUE(lut->complete) << t.what;
    }
}

// The module connected last is preferred also when it is the first entry.
TEST_F(ControllerTest, LastConnectedModuleWinsAsFirstEntry)
{
    auto o3 = modules.Options(3, Model::Kite3g);
    o3.serial = QStringLiteral("KG000003");
    auto o7 = modules.Options(7, Model::Moth2);
    o7.serial = QStringLiteral("MO000007");
    ASSERT_TRUE(modules.Add(o3));
    ASSERT_TRUE(modules.Add(o7));
    auto c = Make();
    Recorder r(*c);
    // The first pass selects port 7, so that in the second pass the two rules point to different
    // modules.
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("MO000007"));
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_EQ(c->Devices().currentIndex, 1);
    // The previously selected port is 7; the serial number rule wins.
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("KG000003"));
    ASSERT_TRUE(Discover(*c, r));
    EXPECT_EQ(c->Devices().currentIndex, 0);
    EXPECT_EQ(c->Session().Engine().Module().mSerialNumber, "KG000003");
}

// The progress bar never moves backwards within a phase, stands still while
// idle and while another module (or none) is identified.
TEST_F(ControllerTest, UpdateTimerTargetNeverMovesBackwards)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    ASSERT_TRUE(c->Session().ConnectToPort(3).startsWith("Connected to module"));
    // The target moves just while the identified module is the one under update. No update runs
    // here, so the serial numbers are made to match by hand.
    c->Session().SetLastConnectedSerialNumber(c->Session().Chain().UpdateSerialNumber()); // the module under update
    // The bar is 320 wide. A fraction of 0.5 gives 160; 0.25 would give 80, so 160 and 200 stay
    // where they are; 0.75 gives 240 and moves the bar on from 200. In idle mode the 37 is
    // returned unchanged.
    const struct
    {
        int mode;
        float fraction;
        int current;
        int expected;
    } ticks[] = {
        {UpdateChain::kProgressIdle, 0.5f, 37, 37},
        {UpdateChain::kProgressEngine, 0.5f, 0, 160},
        {UpdateChain::kProgressEngine, 0.25f, 160, 160},
        {UpdateChain::kProgressEngine, 0.25f, 200, 200},
        {UpdateChain::kProgressEngine, 0.75f, 200, 240},
    };
    int lastMode = -1;
    for (const auto& t : ticks) {
        // A reset starts a new phase. It is done on a change of mode alone, so the last four ticks
        // belong to one phase and the rule against moving back applies between them.
        if (t.mode != lastMode)
            c->Session().Chain().ResetUpdateProgress(t.mode);
        lastMode = t.mode;
        c->Session().Engine().SetProgress(t.fraction);
        EXPECT_EQ(c->Session().Chain().UpdateTimerTarget(t.current, 320), t.expected) << t.mode << " " << t.fraction << " " << t.current;
    }
    c->Session().SetLastConnectedSerialNumber(QStringLiteral("someone else"));
    // The full fraction would give 320. With another serial number the bar stays at 10.
    c->Session().Engine().SetProgress(1.0f);
    EXPECT_EQ(c->Session().Chain().UpdateTimerTarget(10, 320), 10);
}

}

namespace
{

// Another program holding the port when the module under update comes back:
// discovery tries the port again while it is busy; if it stays busy, the
// failure names the port.
TEST_F(ControllerTest, BusyPortAtReconnectIsTriedAgain)
{
    for (const bool released : {true, false}) {
        VirtualModules local;
        ASSERT_TRUE(local.Add(3, Model::Kite3g));
        auto c = std::make_unique<DeviceListLocator>(local.Pattern(), VirtualModules::DemoDir());
        // 40 steps of 100 ms, so a port that stays busy fails the update after about 4 seconds.
        c->Session().Chain().SetReconnectWait(40, 100);
        Recorder r(*c);
        c->StartHotPlugWatcher();
        ASSERT_TRUE(Discover(*c, r));
        // Taken before the reboot; the return of the module then shows as one plug more than this.
        const int plugs = local.Sim().PlugCount(3);
        const auto texts = c->Session().Chain().ReleaseTexts();
        c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
        ASSERT_TRUE(PumpUntil([&] { return r.progress.contains("Reconnecting..."); }, 60s));
        // The controller sees the port come back only when its events are
        // served: take the port first, as a polling program would.
        ASSERT_TRUE(local.Sim().WaitPlugCount(3, plugs + 1, 10s));
        const QString path = local.Sim().PortPath(3);
        // O_NOCTTY keeps the port from becoming the test's controlling terminal, and O_NONBLOCK
        // keeps the open from waiting for a carrier.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        // A flock belongs to the open file and not to the process. It therefore conflicts with the
        // controller's own open, although both happen in the same program.
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        if (released) {
            // The port is given back after the chain has noticed that it is busy. Released
            // earlier, it might never have been found busy, and the case would pass without a
            // second try.
            EXPECT_TRUE(PumpUntil([&] { return !c->Session().Chain().BusyUpdatePort().isEmpty(); }, 10s));
            ::close(fd);
        }
        ASSERT_TRUE(PumpUntil([&] { return r.finished && !c->IsDiscovering(); }, 60s));
        if (released) {
            EXPECT_EQ(r.final, "Update Succeeded") << r.progress.join(" | ");
        } else {
            ::close(fd);
            EXPECT_EQ(r.final, "Update Failed: Error=-10");
            // The port is tried several times, but a single message names it together with the
            // word busy.
            EXPECT_EQ(r.status.filter(path).filter("busy").size(), 1) << r.status.join(" | ");
        }
    }
}

}

namespace
{

// A failed configuration stage reports its own code, never 0.
TEST_F(ControllerTest, FailedConfigurationReportsItsCode)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    modules.Sim().AddFault(3, Fault::Reject(0x8C)); // settings unreadable: the configuration stage runs
    modules.Sim().AddFault(3, Fault::Reject(0x9F)); // and the module refuses the module type
    auto c = Make();
    Recorder r(*c);
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_TRUE(c->Session().IsConnected());
    // This is the condition that brings in the configuration stage: the settings could not be read
    // when the module was identified.
    ASSERT_FALSE(c->Session().Engine().IsDataConfigEnabled());
    ASSERT_TRUE(Update(*c, r));
    EXPECT_TRUE(r.progress.contains("Module configure FAILED!")) << r.progress.join(" | ");
    // The stage fails at the second fault. Its code must reach the final text and must not be
    // replaced by the one of the unreadable settings.
    EXPECT_EQ(r.final, "Update Failed: Error=-13") << "the code of the refused module type request";
}

}

namespace
{

TEST(ModuleAnswerStateTest, StatusReadsAndTimeOutsDecideWhetherTheModuleAnswers)
{
    using C = ModuleAnswerState::Change;
    // The steps run in order on one state. A refused status read stops the module at once, a
    // refused write does not, and a time-out does so for either kind. To answer again it needs
    // three good status reads in a row; the busy reply in between sets the count back to 0.
    const struct
    {
        const char* step;
        bool statusRead; // else another exchange
        int code;
        C change;
        bool notAnswering;
    } steps[] = {
        {"a read that works", true, 0, C::None, false},
        {"a write the module refuses", false, EngineStatus::kBadReply, C::None, false},
        {"a status read the module refuses", true, EngineStatus::kBadReply, C::StoppedAnswering, true},
        {"another failed read", true, EngineStatus::kTimeout, C::None, true},
        {"one good read", true, 0, C::None, true},
        {"a second good read", true, 0, C::None, true},
        {"a busy reply breaks the run", true, EngineStatus::kModuleBusy, C::None, true},
        {"a good read after it", true, 0, C::None, true},
        {"a second one", true, 0, C::None, true},
        {"the third good read in a row", true, 0, C::AnsweringAgain, false},
        {"a write that times out", false, EngineStatus::kTimeout, C::StoppedAnswering, true},
        {"a module stuck in busy replies", true, EngineStatus::kModuleBusy, C::None, true},
    };
    ModuleAnswerState state;
    // Without a connected module a failure has nobody to be blamed on, so it changes nothing.
    EXPECT_EQ(state.RecordStatusRead(EngineStatus::kTimeout), C::None) << "no module";
    EXPECT_FALSE(state.NotAnswering());
    state.Connected(4);
    for (const auto& s : steps) {
        EXPECT_EQ(s.statusRead ? state.RecordStatusRead(s.code) : state.RecordExchange(s.code), s.change) << s.step;
        EXPECT_EQ(state.NotAnswering(), s.notAnswering) << s.step;
        // The refusal text is empty exactly while the module answers, so callers can use it as the
        // test and as the message.
        EXPECT_EQ(state.RefusalText().isEmpty(), !s.notAnswering) << s.step;
    }
    // The text follows the latest failure: a timed-out write stopped the module, but the busy read
    // after it changed the wording.
    EXPECT_EQ(state.RefusalText(), "The module on port 4 is not answering: it stays busy.");
    EXPECT_EQ(ModuleAnswerState::NotAnsweringText(4, EngineStatus::kTimeout), "The module on port 4 is not answering.");
    EXPECT_EQ(ModuleAnswerState::NotAnsweringText(2, EngineStatus::kBadReply),
              "The module on port 2 is not answering (the module's reply was malformed or a refusal).");
    EXPECT_EQ(ModuleAnswerState::AnsweringAgainText(4), "The module on port 4 is answering again.");
    // Disconnecting forgets the failure, so the next module does not inherit it.
    state.Disconnected();
    EXPECT_FALSE(state.NotAnswering());
    state.Connected(5);
    EXPECT_FALSE(state.NotAnswering()) << "a new module answers";
}

TEST(ModuleAnswerStateTest, AModuleFailingMostReadsStaysNotAnswering)
{
    // A storm of busy replies lets a read through now and then, never three
    // in a row: the module is not said to answer again until it does.
    using C = ModuleAnswerState::Change;
    const int busy = EngineStatus::kModuleBusy;
    // The longest run of good reads is two, one short of the three that are needed. The last read
    // is busy, so the count is 0 when the storm ends.
    const int reads[] = {busy, 0, busy, 0, 0, busy, busy, 0, busy, 0, 0, busy, 0, busy, busy, busy, 0, 0, busy};
    ModuleAnswerState state;
    state.Connected(3);
    QList<C> changes;
    for (const int r : reads)
        changes << state.RecordStatusRead(r);
    // The first busy reply reports the change; the later ones meet a module that is already marked
    // and report nothing.
    EXPECT_EQ(changes.count(C::StoppedAnswering), 1);
    EXPECT_EQ(changes.count(C::AnsweringAgain), 0);
    EXPECT_TRUE(state.NotAnswering());
    EXPECT_EQ(state.RefusalText(), "The module on port 3 is not answering: it stays busy.");

    // The storm ends.
    for (int i = 1; i < ModuleAnswerState::kGoodReadsToAnswerAgain; ++i)
        EXPECT_EQ(state.RecordStatusRead(0), C::None) << i;
    // The loop has covered the reads before the deciding one: the first and the second of three
    // change nothing, and this third one does.
    EXPECT_EQ(state.RecordStatusRead(0), C::AnsweringAgain);
    EXPECT_FALSE(state.NotAnswering());
}

TEST_F(ControllerTest, ASilentModuleIsReportedRefusedAndFoundAnsweringAgain)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    ASSERT_TRUE(c->Session().IsConnected());
    QList<bool> changes;
    int finished = 0;
    // Connected after the discovery pass, so the list holds just the changes that the reads of
    // this test cause.
    QObject::connect(&c->Session(), &ModuleSession::ModuleAnsweringChanged, [&](bool a) { changes << a; });
    QObject::connect(&c->Session().Registers(), &ModuleRegisters::StatusReadFinished, [&] { ++finished; });

    // A read of a healthy module ends with its registers; no second read while one is pending.
    ASSERT_TRUE(c->Session().Registers().StartRead(1));
    // A second read is turned away and not queued, which is why the finished count below is 1.
    EXPECT_FALSE(c->Session().Registers().StartRead(1));
    ASSERT_TRUE(PumpUntil([&] { return finished == 1 && !c->Session().Registers().ReadPending(); }));
    EXPECT_TRUE(changes.isEmpty());

    modules.Sim().AddFault(3, Fault::Silence());
    ASSERT_TRUE(c->Session().Registers().StartRead(1));
    ASSERT_TRUE(PumpUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QList<bool>{false});
    EXPECT_EQ(r.status.last(), "The module on port 3 is not answering.");
    EXPECT_TRUE(c->Session().IsConnected()) << "the link stays, so that it is found answering again";

    // Every action is refused at once, with the same text, and nothing is sent.
    ASSERT_TRUE(PumpUntil([&] { return !c->Session().Registers().ReadPending(); }));
    modules.Sim().ResetCounters(3);
    const QString refusal = "The module on port 3 is not answering.";
    EXPECT_EQ(c->Session().Settings().WriteSetting("_outputVideoMode", 1).message, refusal);
    EXPECT_EQ(c->Session().Settings().RevertSettings().message, refusal);
    EXPECT_EQ(c->Session().Identity().InfoSetModuleName("X"), refusal);
    // Poke() returns a code and not a text. It uses the one for a missing connection, although the
    // link is still open.
    EXPECT_EQ(c->Session().Registers().Poke("3", "1"), EngineStatus::kNotConnected);
    EXPECT_NE(c->Session().Settings().RefreshConfiguration(), 0);
    EXPECT_EQ(r.status.last(), refusal);
    // The callback agrees to the update, so the refusal comes from the state of the module.
    c->Session().Chain().StartFirmwareUpdate("1.0", "1.1", [](const QString&) { return true; });
    EXPECT_FALSE(c->Session().Chain().UpdateInProgress());
    // Among the codes are the begin of a block write, 0x8B, and of a block read, 0x8C. If the
    // actions had got past the refusal, some of these counts would not be 0.
    for (const int code : {0x8B, 0x8C, 0x98, 0x9D, 0x86})
        EXPECT_EQ(modules.Sim().RequestCount(3, code), 0u) << std::hex << code;

    // Asked again by itself; once it answers it is said so.
    modules.Sim().ClearFaults(3);
    // The test starts no read itself. The controller must ask again on its own and announce the
    // change, which adds the second entry.
    ASSERT_TRUE(PumpUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last(), true);
    EXPECT_EQ(r.status.last(), "The module on port 3 is answering again.");
    EXPECT_TRUE(c->Session().Settings().WriteSetting("_outputVideoMode", 1).ok);
}

TEST_F(ControllerTest, AStatusReadStuckInBusyRepliesIsBounded)
{
    calyxsim::ModuleOptions o = modules.Options(3, Model::Kite3g);
    o.throttle = true; // 100000 busy replies are minutes of line time
    ASSERT_TRUE(modules.Add(o));
    // The busy replies are timed on a clock of the test's own that moves on
    // by kStepMs at every look: the read's bound is counted in busy replies,
    // whatever the machine's speed. (Outlives the controller: its reads use it.)
    constexpr int64_t kStepMs = 100;
    // Atomic because the clock is looked at by the thread that does the read, while the test's
    // handler reads the count in its own thread.
    std::atomic<int64_t> looks{0};
    auto c = Make();
    Recorder r(*c);
    ASSERT_TRUE(Discover(*c, r));
    // Look number n returns n * 100 ms. The clock is installed after the discovery pass, so the
    // looks of the identification are not counted.
    c->Session().Engine().Protocol().SetClock([&looks] { return ++looks * kStepMs; });
    modules.Sim().AddFault(3, Fault::Busy(100000, 0x9E));
    QList<bool> changes;
    int64_t busyMs = 0; // from the first busy reply to giving up
    QObject::connect(&c->Session(), &ModuleSession::ModuleAnsweringChanged, [&](bool a) {
        changes << a;
        // The first look shows 100 ms and is the start of the measurement, so one step is taken
        // off: 11 looks would mean 1000 ms.
        busyMs = (looks - 1) * kStepMs;
    });
    ASSERT_TRUE(c->Session().Registers().StartRead(1));
    ASSERT_TRUE(PumpUntil([&] { return !changes.isEmpty(); }, 30s));
    EXPECT_EQ(r.status.last(), "The module on port 3 is not answering: it stays busy.");
    // Given up at the status read's own bound, not at that of other requests.
    static_assert(StatusReadThread::kBusyTimeLimitMs + kStepMs < CModuleProtocol::kShortBusyTimeLimitMs);
    EXPECT_GT(busyMs, StatusReadThread::kBusyTimeLimitMs);
    // The clock moves in steps, so the first look beyond the limit exceeds it by one step at most.
    EXPECT_LE(busyMs, StatusReadThread::kBusyTimeLimitMs + kStepMs);
    // The module is asked again meanwhile; an action takes the link back
    // from that read and is refused.
    ASSERT_TRUE(PumpUntil([&] { return c->Session().Registers().ReadPending(); }));
    // The name request 0x98 must not be sent. The refusal comes although the pending read holds
    // the link at that moment.
    EXPECT_EQ(c->Session().Identity().InfoSetModuleName("X"), "The module on port 3 is not answering: it stays busy.");
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x98), 0u);
}

// Finds nothing; says that a pass uses the session's link while reason is
// set, as a single module's discovery does while it probes the ports.
class IdleLocator : public ModuleLocator
{
public:
    void LocateModule() override {}
    bool Locating() const override { return false; }
    void UpdateRunning(bool) override {}
    bool PortHeldHere(int) const override { return false; }
};

// A module found not answering is asked again after the short retry
// interval, not after the read time-out; while a discovery pass or an update
// stage holds the link no status read starts, neither that quick re-ask nor
// one asked for, and no request goes out.
TEST_F(ControllerTest, ANotAnsweringModuleIsAskedAgainSoonUnlessTheLinkIsHeld)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    enum class Holder { None, Pass, Update };
    const struct
    {
        const char* what;
        Holder holder;
    } cases[] = {{"link free", Holder::None}, {"discovery pass", Holder::Pass}, {"update stage", Holder::Update}};
    for (const auto& t : cases) {
        // The silence of the previous round is still set and would spoil the new session's reads.
        modules.Sim().ClearFaults(3);
        // Declared before the session, which keeps a pointer to it, so it is destroyed after the
        // session.
        IdleLocator locator;
        ModuleSession s(modules.Pattern(), VirtualModules::DemoDir());
        s.SetLocator(&locator);
        s.ConnectToPort(3);
        ASSERT_TRUE(s.IsConnected()) << t.what;
        // Just the status register request stays unanswered. The connection and the other requests
        // are not affected.
        modules.Sim().AddFault(3, Fault::Silence(0x9E));
        // Counts the exchanges on the session's own link, so a request shows up whatever its code
        // is.
        const ExchangeRecorder& link = s.Engine().Protocol().Recorder();
        uint64_t requestsAtFailure = 0;
        // Empty until the timer has fired. This keeps "not looked yet" apart from the answer that
        // no read was started.
        std::optional<bool> askedAgain;
        // Lives outside the handler, because the link has to stay taken after the handler has
        // returned, until the checks are done.
        LinkOwner::Lease held;
        // Context of the connection and of the timer. It is declared last and so destroyed first,
        // which cuts both before the variables used by their lambdas go away.
        QObject guard;
        QObject::connect(&s, &ModuleSession::ModuleAnsweringChanged, &guard, [&](bool answering) {
            if (answering)
                return;
            // The holder takes the link as the module is found not answering,
            // before its re-ask is planned.
            if (t.holder == Holder::Pass)
                held = s.Link().ForDiscoveryPass();
            else if (t.holder == Holder::Update)
                held = s.Link().ForUpdateChain();
            // The failed read is included in this total; only what goes out later counts as asking
            // again.
            requestsAtFailure = link.Total();
            // Timers of one thread fire in the order they fall due, however
            // late: this one after a re-ask at the retry interval and before
            // one at the read time-out.
            QTimer::singleShot(2 * ModuleRegisters::kNotAnsweringRetryMs, &guard, [&] {
                // Either sign is enough: a read that is still waiting for its reply, or one that
                // has already sent a request.
                askedAgain = s.Registers().ReadPending() || link.Total() > requestsAtFailure;
            });
        });
        ASSERT_TRUE(s.Registers().StartRead(1)) << t.what;
        ASSERT_TRUE(PumpUntil([&] { return askedAgain.has_value(); })) << t.what;
        ASSERT_TRUE(s.AnswerState().NotAnswering()) << t.what;
        // With a free link the module was asked again within the two retry intervals; with a
        // holder it was not.
        EXPECT_EQ(*askedAgain, t.holder == Holder::None)
            << t.what << ": whether a status read started within twice the retry interval";
        if (t.holder != Holder::None) {
            EXPECT_FALSE(s.Registers().StartRead(1)) << t.what;
            // The explicit StartRead() has returned false as well, and the total still equals the
            // one at the failure: not a single request has gone out since.
            EXPECT_EQ(link.Total(), requestsAtFailure) << t.what;
        }
        held.Release();
    }
}

}
