// Two Calyx processes and one module: a module under update by one process
// is left alone by another, across its reboot; a claim held by another
// process keeps discovery and direct connections off the module.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "link/UpdateClaim.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <unistd.h>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using calyxsim::Model;
using namespace std::chrono_literals;

constexpr int kPort = 3;
const QString kSerial = QStringLiteral("KG000001");

QString UnavailableText(qint64 pid)
{
    return QStringLiteral("The module KG000001 is being updated by PID %1; it is left alone until that update has "
                          "ended.").arg(pid);
}

class UpdateClaimProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        // Shared with the child processes through the environment.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    }
    void TearDown() override
    {
        for (QProcess* p : {&child})
            if (p->state() != QProcess::NotRunning) {
                p->closeWriteChannel();
                p->kill();
                p->waitForFinished(10000);
            }
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    std::unique_ptr<DeviceListLocator> Locator()
    {
        auto c = std::make_unique<DeviceListLocator>(modules.Pattern(), VirtualModules::DemoDir());
        QObject::connect(&c->Session(), &ModuleSession::PostAppStatusMessage, [this](const QString& m) { status << m; });
        return c;
    }

    // One discovery pass of c, to its end.
    static bool Discover(DeviceListLocator& c)
    {
        bool finished = false;
        QObject guard;
        QObject::connect(&c, &DeviceListLocator::DiscoveryFinished, &guard, [&] { finished = true; });
        c.StartDiscovery();
        return PumpUntil([&] { return finished; }, 30s);
    }

    QTemporaryDir runtime;
    QByteArray saved;
    VirtualModules modules;
    QProcess child;
    QStringList status;
};

// While this process takes or gives up its claim the file is locked but holds
// no PID for a moment; its own discovery must not read that as another
// process's claim (it would close the port of its own module).
TEST_F(UpdateClaimProcessTest, OwnClaimWithoutItsPidIsStillOwn)
{
    UpdateClaim claim;
    ASSERT_TRUE(claim.Acquire(kSerial));
    ASSERT_TRUE(claim.IsHeld());
    QFile file(UpdateClaim::PathFor(kSerial));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(0));
    EXPECT_EQ(UpdateClaim::HolderOf(kSerial), 0);
    EXPECT_FALSE(UpdateClaim::AnyHeldByOthers());
    claim.Release();
    EXPECT_EQ(UpdateClaim::HolderOf(kSerial), 0);
}

// A claim file left by a process that has exited holds its PID but no lock.
// Another process that looks at the file holds a shared lock for an instant;
// the claim is taken once that look ends, not reported as held by the dead PID.
TEST_F(UpdateClaimProcessTest, StaleClaimIsTakenWhileAnotherProcessLooksAtIt)
{
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const QString path = UpdateClaim::PathFor(kSerial);
    ASSERT_FALSE(path.isEmpty());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(dead) + '\n');
    }

    // The look: a shared lock on a description of its own, let go once the
    // claim's PID has been read three times (a live holder's claim is given
    // up by then). The reads are seen through inotify, so nothing depends on
    // how long a look takes.
    const QByteArray native = QFile::encodeName(path);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, native.constData(), IN_ACCESS), 0);
    const int look = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    ASSERT_EQ(::flock(look, LOCK_SH | LOCK_NB), 0);
    std::atomic<bool> acquireReturned{false};
    int reads = 0;
    std::thread looker([&] {
        while (reads < 3 && !acquireReturned) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                reads += (e->mask & IN_ACCESS) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        ::flock(look, LOCK_UN);
    });

    UpdateClaim claim;
    qint64 holder = 0;
    const bool acquired = claim.Acquire(kSerial, &holder);
    acquireReturned = true;
    looker.join();
    ::close(look);
    ::close(watch);
    EXPECT_GE(reads, 3) << "the look ended before the claim's PID was read three times";
    EXPECT_TRUE(acquired) << "reported as held by PID " << holder << " (the exited process: " << dead << ")";
    EXPECT_EQ(holder, 0);
    EXPECT_TRUE(claim.IsHeld());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed().toLongLong(), qint64(::getpid()));
}

TEST_F(UpdateClaimProcessTest, ClaimOfAnotherProcessKeepsDiscoveryAndConnectionOff)
{
    // Another process holds the claim on the module's serial number (the
    // flock tool stands in for an updating Calyx).
    const QString claimFile = UpdateClaim::PathFor(kSerial);
    ASSERT_FALSE(claimFile.isEmpty());
    // -o: only the flock process holds the lock (not the cat it runs, which
    // ends when its input is closed).
    child.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-o"), claimFile, QStringLiteral("cat")});
    if (!child.waitForStarted(10000))
        GTEST_SKIP() << "the flock tool is not available";
    ASSERT_TRUE(PumpUntil([&] { return UpdateClaim::HolderOf(kSerial) != 0; }, 20s));
    {
        QFile f(claimFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(child.processId()) + '\n');
    }
    ASSERT_EQ(UpdateClaim::HolderOf(kSerial), child.processId());

    auto c = Locator();
    ASSERT_TRUE(Discover(*c));
    EXPECT_FALSE(c->Session().IsConnected());
    EXPECT_TRUE(c->Devices().entries.isEmpty());
    const ClaimedPorts claimed = c->PortsUnderOtherUpdate();
    ASSERT_EQ(claimed.size(), 1);
    EXPECT_EQ(claimed[0].port, kPort);
    EXPECT_EQ(claimed[0].serial, kSerial);
    EXPECT_EQ(claimed[0].pid, child.processId());
    const QString text = UnavailableText(child.processId());
    EXPECT_EQ(c->Session().LastStatusMessage(), text);
    // The port was closed at once: the module sees no identification.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x81), 0u);

    // A direct connection is refused the same way, before identification.
    EXPECT_EQ(c->Session().ConnectToPort(kPort), text);
    EXPECT_FALSE(c->Session().IsConnected());
    EXPECT_FALSE(c->Session().AppIF().GetSerialIF()->IsOpen());
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x81), 0u);

    // The claim ends with its process: the module is taken again.
    child.closeWriteChannel();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_TRUE(PumpUntil([&] { return UpdateClaim::HolderOf(kSerial) == 0; }, 20s));
    ASSERT_TRUE(Discover(*c));
    EXPECT_TRUE(c->Session().IsConnected());
    EXPECT_TRUE(c->PortsUnderOtherUpdate().isEmpty());
    EXPECT_EQ(c->Session().LastConnectedSerialNumber(), kSerial);
}

// Without XDG_RUNTIME_DIR the claims go to <temp>/calyx-<uid>; when another
// user has put a link or a folder of theirs there, an update is refused with
// the reason and the fix, unless unclaimed updates are allowed
// (calyx-cli --no-update-claim).
TEST_F(UpdateClaimProcessTest, UpdateIsRefusedWhenTheClaimCannotBeTaken)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString folder = temp.filePath(QStringLiteral("calyx-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkpath(temp.filePath("elsewhere")));
    const struct
    {
        const char* name;
        bool needsRoot;
        std::function<bool()> plant;
        QString why;
    } cases[] = {
        {"a link", false, [&] { return QFile::link(temp.filePath("elsewhere"), folder); },
         QStringLiteral("XDG_RUNTIME_DIR is not set, and %1 is a symbolic link, not a folder of your own.").arg(folder)},
        {"a file", false, [&] { QFile f(folder); return f.open(QIODevice::WriteOnly); },
         QStringLiteral("XDG_RUNTIME_DIR is not set, and %1 is not a folder.").arg(folder)},
        {"another user's folder", true,
         [&] { return QDir().mkdir(folder) && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0; },
         QStringLiteral("XDG_RUNTIME_DIR is not set, and %1 belongs to another user.").arg(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(c.plant());
        QString why;
        EXPECT_TRUE(UpdateClaim::Directory(&why).isEmpty());
        EXPECT_EQ(why, c.why);
        UpdateClaim claim;
        qint64 holder = -5;
        QString unavailable;
        EXPECT_FALSE(claim.Acquire(kSerial, &holder, &unavailable));
        EXPECT_EQ(holder, 0);
        EXPECT_EQ(unavailable, UpdateClaim::UnavailableText(c.why));
        UpdateClaim::SetUnclaimedUpdatesAllowed(true);
        EXPECT_TRUE(claim.Acquire(kSerial));
        EXPECT_FALSE(claim.IsHeld());
        UpdateClaim::SetUnclaimedUpdatesAllowed(false);
    }
    EXPECT_TRUE(UpdateClaim::UnavailableText(QStringLiteral("WHY")).startsWith(
        "The update was not started: Calyx cannot take its claim on the module, which keeps other Calyx programs off "
        "it during the update. WHY Set XDG_RUNTIME_DIR to a folder of your own"));

    // The update itself stops before anything is written to the module.
    auto c = Locator();
    c->Session().ConnectToPort(kPort);
    ASSERT_TRUE(c->Session().IsConnected());
    modules.Sim().ResetCounters(kPort);
    const auto texts = c->Session().Chain().FillUpdateTab();
    c->Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [](const QString&) { return true; });
    EXPECT_FALSE(c->Session().Chain().UpdateInProgress());
    EXPECT_TRUE(c->Session().Chain().UpdateFailed());
    ASSERT_FALSE(status.isEmpty());
    // What the last case left planted.
    EXPECT_EQ(status.last(), UpdateClaim::UnavailableText(::geteuid() == 0 ? cases[2].why : cases[1].why));
    for (const int code : {0x82, 0x86, 0x87, 0x88, 0x8B, 0x96, 0x9F, 0xA0, 0xA1})
        EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << "request " << code;
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
}

// The claim names the port and the USB device of the module: another
// process leaves that port alone without opening it, as it must while the
// module reboots (its serial number cannot be read then).
TEST_F(UpdateClaimProcessTest, AClaimNamingItsPortKeepsThePortUnopened)
{
    const QString claimFile = UpdateClaim::PathFor(kSerial);
    const QString port = modules.Pattern().arg(kPort);
    ASSERT_FALSE(claimFile.isEmpty());
    // The updating process holds the file open for writing, as Calyx does.
    child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 9<>\"$0\" && flock -x 9 && exec cat"),
                                       claimFile});
    if (!child.waitForStarted(10000))
        GTEST_SKIP() << "no shell";
    ASSERT_TRUE(PumpUntil([&] { return UpdateClaim::HolderOf(kSerial) != 0 || child.state() == QProcess::NotRunning; },
                          20s));
    {
        QFile f(claimFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(child.processId()) + "\nport=3\npath=" + QFile::encodeName(port) + "\nusb=\n");
    }
    ASSERT_EQ(UpdateClaim::HolderOf(kSerial), child.processId()) << "the PID line is read past the place";
    const ClaimedPort onPort = UpdateClaim::ClaimOnPort(port, QString());
    EXPECT_EQ(onPort.pid, child.processId());
    EXPECT_EQ(onPort.serial, kSerial);
    EXPECT_EQ(UpdateClaim::ClaimOnPort(modules.Pattern().arg(4), QString()).pid, 0) << "another port";
    EXPECT_EQ(UpdateClaim::ClaimOnPort(QString(), QStringLiteral("/sys/devices/usb9/9-9")).pid, 0) << "another device";

    // Every open of the port's node shows here.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(port).constData(), IN_OPEN), 0);
    const auto opens = [watch] {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t r; (r = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < r; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buffer + at)->len))
                ++n;
        return n;
    };

    auto c = Locator();
    ASSERT_TRUE(Discover(*c));
    const ClaimedPorts claimed = c->PortsUnderOtherUpdate();
    ASSERT_EQ(claimed.size(), 1);
    EXPECT_EQ(claimed[0].port, kPort);
    EXPECT_EQ(claimed[0].serial, kSerial);
    EXPECT_EQ(claimed[0].pid, child.processId());
    EXPECT_EQ(c->Session().LastStatusMessage(), UnavailableText(child.processId()));
    EXPECT_EQ(c->Session().ConnectToPort(kPort), UnavailableText(child.processId()));
    EXPECT_FALSE(c->Session().IsConnected());
    EXPECT_EQ(opens(), 0) << "the claimed port was opened";
    ::close(watch);
}

TEST_F(UpdateClaimProcessTest, SecondProcessLeavesAModuleUnderUpdateAcrossItsReboot)
{
    // The updating process: calyx-cli update on the module.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(runtime.filePath("cli.log"));
    child.setWorkingDirectory(VirtualModules::DemoDir());
    child.start(QStringLiteral(CALYX_CLI_PROGRAM),
                {QStringLiteral("--ports"), modules.Pattern(), QStringLiteral("--port"), QString::number(kPort),
                 QStringLiteral("update"), QStringLiteral("--yes")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(PumpUntil([&] { return UpdateClaim::HolderOf(kSerial) == child.processId() ||
                                       child.state() == QProcess::NotRunning; }, 60s));
    ASSERT_EQ(UpdateClaim::HolderOf(kSerial), child.processId()) << "the update did not start";

    // The second process looks for modules whenever ports come and go, as a
    // window does. While the module reboots the updating process is held
    // (SIGSTOP), so that the second process surely finds the module back
    // first; then it goes on.
    auto c = Locator();
    int passes = 0;
    int takenDuringUpdate = 0;
    QObject guard;
    QObject::connect(c.get(), &DeviceListLocator::DiscoveryFinished, &guard, [&] {
        ++passes;
        if (c->Session().IsConnected() && c->Session().LastConnectedSerialNumber() == kSerial && child.state() != QProcess::NotRunning)
            ++takenDuringUpdate;
    });
    c->StartHotPlugWatcher();
    c->StartDiscovery();
    const auto running = [&] { return child.state() != QProcess::NotRunning && !child.waitForFinished(2); };
    ASSERT_TRUE(PumpUntil([&] { return !modules.Sim().IsPlugged(kPort) || !running(); }, 240s));
    bool heldDuringReboot = false;
    if (running()) {
        heldDuringReboot = ::kill(pid_t(child.processId()), SIGSTOP) == 0;
        EXPECT_TRUE(PumpUntil([&] { return modules.Sim().IsPlugged(kPort); }, 30s)) << "the module did not come back";
        ASSERT_TRUE(PumpUntil([&] { return !c->IsDiscovering(); }, 30s));
        ASSERT_TRUE(Discover(*c));
        // The module is back and free, but its serial number is claimed.
        EXPECT_FALSE(c->Session().IsConnected());
        const ClaimedPorts claimed = c->PortsUnderOtherUpdate();
        ASSERT_EQ(claimed.size(), 1);
        EXPECT_EQ(claimed[0].pid, child.processId());
        EXPECT_EQ(c->Session().LastStatusMessage(), UnavailableText(child.processId()));
        ::kill(pid_t(child.processId()), SIGCONT);
    }
    ASSERT_TRUE(PumpUntil([&] { return !running(); }, 240s));
    EXPECT_TRUE(heldDuringReboot) << "the update ended before the module rebooted";
    QFile log(runtime.filePath("cli.log"));
    log.open(QIODevice::ReadOnly);
    const QString output = QString::fromLocal8Bit(log.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Update Succeeded")) << output.toStdString();
    EXPECT_GE(passes, 2);
    EXPECT_EQ(takenDuringUpdate, 0);
    EXPECT_TRUE(modules.Sim().Image(kPort, calyxsim::ImageKey::Application()).has_value());
    EXPECT_EQ(modules.Sim().State(kPort).release.Text(), "1.1");

    // Once the update has ended the module is free for the second process.
    ASSERT_TRUE(PumpUntil([&] { return !c->IsDiscovering(); }, 30s));
    ASSERT_TRUE(Discover(*c));
    EXPECT_TRUE(c->Session().IsConnected());
    EXPECT_EQ(c->Session().LastConnectedSerialNumber(), kSerial);
}

}
