#pragma once

// Plays one or more virtual modules on pseudo-terminals. Each module appears
// as a port: a symlink named by the port pattern (e.g. <dir>/ttyACM3) that
// points at the slave side of its pty, and exists exactly while the module is
// plugged in; with PublishUsbIdentity its USB identity is published before
// the port name appears and withdrawn after it is gone. A module may come back from a reboot on another port
// (ModuleOptions::reappearOn); it then waits until no other module holds that
// port, so two modules can swap their ports. Methods taking a port number
// address the module plugged in there, else the one that was there last.
// All modules run on one simulator thread (poll() on the pty
// masters); every public method is thread-safe and may be called from any
// thread except from inside the event handler.

#include "UsbSysfs.h"
#include "VirtualModule.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace calyxsim
{

class ModulePort;

class Simulator
{
public:
    // pattern: "%1" stands for the port number; empty: $CALYX_PORT_PATTERN,
    // else "/dev/ttyACM%1".
    explicit Simulator(const QString& pattern = QString());
    ~Simulator();

    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    QString Pattern() const { return mPattern; }
    // Publishes the USB identity of every module from its next plug on in a
    // sysfs-like folder (UsbSysfs.h); empty: none (the default).
    void PublishUsbIdentity(const QString& sysfsRoot);
    // The name under which a port appears.
    QString PortPath(int port) const;

    // Adds a module (before or after Start; added after Start it is plugged at
    // once). False when the port is taken, its name is unusable or its state
    // file exists but is not a readable state file.
    bool AddModule(const ModuleOptions& options, QString* error = nullptr);

    // Starts the simulator thread and plugs every module; returns once every
    // port name exists (false, with the reason, when one could not be made).
    bool Start(QString* error = nullptr);
    // Unplugs every module and ends the thread. Called by the destructor.
    void Stop();
    bool IsRunning() const;

    // Hot-plug. Plug returns once the port name exists; Unplug once it is gone.
    // Unplug also cancels a pending reappearance (after a reboot).
    bool Plug(int port, QString* error = nullptr);
    bool Unplug(int port);
    bool IsPlugged(int port) const;
    // Reboots the plugged module as a reboot request does: it leaves now and
    // comes back after its reboot delay, on its reappearance port. False when
    // no module is plugged on port.
    bool Reboot(int port);
    // The pty slave behind the port ("/dev/pts/N"), empty while unplugged.
    QString PtyPath(int port) const;
    // How many times the port has appeared so far.
    int PlugCount(int port) const;

    // Fault switches.
    bool AddFault(int port, const Fault& fault);
    bool ClearFaults(int port);

    // Status registers 0..63 (interface 1, device 0) and other device memory.
    bool SetRegister(int port, int address, uint8_t value);
    bool SetMemory(int port, uint8_t interface, uint8_t device, uint32_t address, uint8_t value);
    QByteArray StatusRegisters(int port) const;
    // The simulated input signal ("key=value" assignments of the model).
    bool SetInput(int port, const QStringList& assignments, QString* error = nullptr);

    // Requests received per command code (malformed ones under their first byte).
    uint64_t RequestCount(int port, int code) const;
    // Bytes both ways on the module's line and the busy replies it sent.
    LineCounts Line(int port) const;
    void ResetCounters(int port);

    // The last write transfer to a target (ImageKey::...), if there was one.
    std::optional<ImageRecord> Image(int port, const QString& key) const;

    // Persistent state; UpdateState saves the state file when there is one.
    ModuleState State(int port) const;
    bool UpdateState(int port, const std::function<void(ModuleState&)>& change);
    bool RunsApplication(int port) const;

    // Options that may change while running: chunk size, busy counts and
    // interval, reboot delay, throttle, protocol version, installation folder.
    // Port, model and state file stay as they are.
    bool UpdateOptions(int port, const std::function<void(ModuleOptions&)>& change);

    // Waits (with a deadline) for a condition on a module, checked whenever the
    // simulator has done something. pred must not call the Simulator.
    bool WaitFor(int port, const std::function<bool(const VirtualModule&)>& pred, std::chrono::milliseconds timeout);
    bool WaitPlugged(int port, std::chrono::milliseconds timeout);
    bool WaitUnplugged(int port, std::chrono::milliseconds timeout);
    bool WaitPlugCount(int port, int count, std::chrono::milliseconds timeout);
    bool WaitRequestCount(int port, int code, uint64_t count, std::chrono::milliseconds timeout);

    // Receives one line per event ("plugged 3 /dev/pts/5", "unplugged 3",
    // "reboot 3", "image 3 fpga:0 complete 1234 version 1.1", ...), on the
    // simulator thread. The handler must not call the Simulator.
    void SetEventHandler(std::function<void(const QString&)> handler);

private:
    ModulePort* Find(int port) const;
    // The plugged module on `port` other than `except`, if any.
    ModulePort* PluggedAt(int port, const ModulePort* except) const;
    // Plugs a module in after its time away, on its reappearance port once
    // that is free; false while it waits or when the port could not be made.
    bool Reappear(ModulePort& p, TimePoint now);
    bool RunOnThread(const std::function<void()>& op);
    void Wake();
    void ThreadMain();
    bool DoPlug(ModulePort& p, QString* error);
    void DoUnplug(ModulePort& p);
    void Service(ModulePort& p, TimePoint now);
    void Emit(const QString& line);
    // Hands queued event lines to the handler; returns with the lock released.
    void DeliverEvents(std::unique_lock<std::mutex>& lock);

    QString mPattern;
    UsbSysfs mUsb;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<int, std::unique_ptr<ModulePort>> mPorts;
    std::deque<std::function<void()>> mOps;
    std::thread mThread;
    bool mRunning = false;
    bool mStopping = false;
    int mWakeFd = -1;
    std::function<void(const QString&)> mEventHandler;
    std::deque<QString> mPendingEvents;
    uint64_t mOpsDone = 0;
    uint64_t mDepartures = 0;
};

}
