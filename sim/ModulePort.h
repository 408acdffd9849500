#pragma once

// One virtual module and the port it appears on: plugging it in and out,
// moving bytes between the module and its pty, and its departure after a
// reply that takes it away (a reboot, an unplug fault): the host may read
// the last reply first, then the port goes, to come back after the
// module's delay. Not thread-safe; the Simulator serialises every access.

#include "PtyPort.h"
#include "UsbSysfs.h"
#include "VirtualModule.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace calyxsim
{

class ModulePort
{
public:
    explicit ModulePort(std::unique_ptr<VirtualModule> module) : mModule(std::move(module)) {}

    VirtualModule& Module() { return *mModule; }
    const VirtualModule& Module() const { return *mModule; }
    // The port the module is on, or was on last.
    int Number() const { return mModule->Port(); }
    bool Plugged() const { return mPty.IsOpen(); }
    int PlugCount() const { return mPlugCount; }
    QString PtyName() const { return mPty.PtyName(); }
    // Order of the last unplug, for finding the module that was last on a port.
    uint64_t LastUnplug() const { return mUnplugOrder; }

    // Opens a pty, powers the module up, publishes its USB identity in usb
    // and then makes the port name `path`, so that a host never finds the
    // port without its identity; false with the reason (nothing left behind).
    bool Plug(const QString& path, const UsbSysfs& usb, QString* why);
    // Removes the port name, then the USB identity, closes the pty and powers
    // the module down; returns the module's last event lines.
    QStringList Unplug(uint64_t order);

    // Moves the bytes that are due between the module and the pty, the
    // module's event lines to *events. True when the module leaves its port
    // now.
    bool Exchange(TimePoint now, QStringList* events);
    // Bytes from the host, read from the pty.
    void ReadFromHost(char* buffer, int size, TimePoint now);
    int Master() const { return mPty.Master(); }
    bool HasUnsent() const { return mPty.HasUnsent(); }

    // The reappearance after a departure, if the module comes back.
    void ScheduleReappearance(TimePoint now);
    // A reappearance replugMs from now, whatever the last departure said.
    void ScheduleReappearance(TimePoint now, int replugMs)
    {
        mReplugMs = replugMs;
        ScheduleReappearance(now);
    }
    void CancelReappearance() { mReplugAt.reset(); }
    std::optional<TimePoint> ReappearAt() const { return mReplugAt; }
    // Waiting for another module to free port `port`; true when it was not waiting for it yet.
    bool WaitForPort(int port);
    void StopWaiting() { mWaitingFor = -1; }

    // When the port next needs attention.
    TimePoint Wake() const { return mWake; }
    void SetWake(TimePoint wake) { mWake = wake; }

private:
    std::unique_ptr<VirtualModule> mModule;
    PtyPort mPty;
    UsbSysfs mUsb; // where the identity of the current plug is published
    int mPlugCount = 0;
    std::optional<TimePoint> mReplugAt;
    std::optional<TimePoint> mDrainUntil; // leaving after a reply the host should still read
    int mReplugMs = -1;                   // reappearance delay of that departure
    uint64_t mUnplugOrder = 0;
    int mWaitingFor = -1;                 // port taken by another module that it waits for
    TimePoint mWake = TimePoint::max();
};

}
