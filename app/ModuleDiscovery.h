#pragma once

#include "link/PortFailure.h"
#include "link/UpdateClaim.h"
#include "threads/QIntList.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class CCmdEngine;
class DiscoverThread;
class HotPlugWatcher;
class UnavailablePortsWatcher;

// The modules found by the last discovery pass, as the device list shows them.
struct DeviceList
{
    QStringList entries;  // "Port:N (name)"
    QStringList names;    // the module's name as read ("untitled" when it has none)
    QIntList ports;       // port number of each entry
    QStringList serials;  // serial number of each entry (the port number when unreadable)
    int currentIndex = -1;
    bool enabled = true;
};

// Looks for modules on every port of the pattern and keeps the device list;
// watches the pattern's directory for device nodes coming and going. A pass
// uses the engine and its link exclusively: its owner decides when one may
// start and what to connect to afterwards. Lives on its owner's thread;
// IsRunning() and PendingRequests() may be asked from any thread.
class ModuleDiscovery : public QObject
{
    Q_OBJECT

public:
    explicit ModuleDiscovery(CCmdEngine* engine, QObject* parent = nullptr);
    // Waits for a running pass.
    ~ModuleDiscovery() override;

    bool IsRunning() const;
    // Starts a pass; none may be running.
    void Start();
    // Ports the passes leave alone (held by the program's own links, as a
    // fleet's sessions hold theirs); set while no pass runs.
    void SetSkippedPorts(const QIntList& ports);
    // Asks for one more pass once the running one has ended.
    void RequestAnotherPass() { ++mPendingRequests; }
    // Passes asked for while a pass ran.
    int PendingRequests() const { return mPendingRequests; }
    // True (once) when a pass was asked for while the last one ran.
    bool TakePendingRequest();
    void Wait();

    // The ports the last finished pass could not open, with the reason.
    PortOpenFailures PortFailures() const;
    // The modules the last finished pass left because another Calyx process
    // updates them.
    ClaimedPorts PortsUnderOtherUpdate() const;

    const DeviceList& Devices() const { return mDevices; }
    // The device list accepts the user's choice (not during an update).
    void SetEnabled(bool enabled) { mDevices.enabled = enabled; }
    // Takes a pass's result as the device list and selects the entry to
    // connect to (SelectDeviceEntry: preferredSerial, else the port selected
    // before, else the first entry); returns its index, -1 when empty.
    int TakeDeviceList(const QStringList& entries, const QIntList& ports, const QStringList& serials,
                       const QString& preferredSerial);

    // Watches the pattern's directory for device nodes coming and going
    // (DeviceArrived, DeviceRemoved); once.
    void StartHotPlugWatcher(const QString& portPattern);
    // Watches, after every pass, the busy ports and other processes' update
    // claims it found, and says when one has ended (UnavailablePortsFreed);
    // the passes' status then names them as listed (for a window whose
    // device list shows them). Once.
    void WatchUnavailablePorts();

signals:
    void StatusMessage(QString message);
    // A pass's result (its owner takes it with TakeDeviceList).
    void DevicesFound(QStringList entries, QIntList ports, QStringList serials);
    void PassFinished();
    void DeviceArrived(QString path);
    void DeviceRemoved(QString path);
    // A busy port's holder closed it, or another process's update claim
    // ended: the device list is out of date.
    void UnavailablePortsFreed();

private:
    DiscoverThread* mThread = nullptr;
    std::atomic<int> mPendingRequests{0};
    DeviceList mDevices;
    HotPlugWatcher* mHotPlugWatcher = nullptr;
    UnavailablePortsWatcher* mUnavailableWatcher = nullptr;
};
