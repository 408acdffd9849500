#pragma once

#include "app/RecoveryMatch.h"
#include "catalog/RecoveryNeed.h"
#include "link/NonModulePorts.h"
#include "link/PortExclusion.h"
#include "link/PortFailure.h"
#include "link/UpdateClaim.h"
#include "threads/PortList.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class CCmdEngine;
class DiscoverThread;
class HotPlugWatcher;
class RemotePortWatcher;
class UnavailablePortsWatcher;
class QTimer;

// The modules found by the last discovery pass, as the device list shows them.
struct DeviceList
{
    QStringList entries;  // "Port:N (name)"
    QStringList names;    // the module's name as read ("untitled" when it has none)
    PortList ports;       // port number of each entry
    QStringList serials;  // serial number of each entry (the port number when unreadable)
    QList<RecoveryNeed> recovery; // whether each entry's module needs recovery, and why
    // For an entry whose module runs its safe-boot firmware: the record
    // proven to be its own (its serial number is the entry's), or the
    // records it might be (unknown in safe boot).
    QList<SafeBootMatch> safeBoot;
    int currentIndex = -1;
    bool enabled = true;
};

// Looks for modules on every port of the pattern and keeps the device list;
// watches the pattern's directory for device nodes coming and going. A pass
// uses the engine and its link exclusively: its owner decides when one may
// start and what to connect to afterwards. Lives on its owner's thread;
// IsRunning() and PendingRequests() may be asked from any thread.
//
// Other devices are disturbed as little as can be: excluded ports (the
// environment's and the preference's list) are never opened, and a port that
// did not answer as a module is not opened again until its device node has
// gone and come back (or ForgetNonModulePorts). A port that another program
// holds right after its device arrived (a modem manager probing every new
// port) is waited for, up to ArrivalBusyWindow after the arrival: once it
// is free DeviceArrived is sent again; only a port still held then is
// reported as busy.
class ModuleDiscovery : public QObject
{
    Q_OBJECT

public:
    static constexpr int kArrivalBusyWindowMs = 5000;
    static constexpr int kArrivalBusyCheckMs = 250;

    // Excludes the ports of CALYX_EXCLUDE_PORTS and of the preference.
    explicit ModuleDiscovery(CCmdEngine* engine, QObject* parent = nullptr);
    // Waits for a running pass.
    ~ModuleDiscovery() override;

    bool IsRunning() const;
    // Starts a pass; none may be running.
    void Start();
    // Ports the passes leave alone (held by the program's own links, as a
    // fleet's sessions hold theirs); set while no pass runs.
    void SetSkippedPorts(const PortList& ports);
    // Ports no pass opens (set while no pass runs).
    void SetExclusion(const PortExclusion& exclusion);
    const PortExclusion& Exclusion() const { return mExclusion; }
    // What the exclusion does now, for the user at start-up: one line per
    // port it excludes, one per entry that names none of the ports the
    // passes look at. Empty without an exclusion.
    QStringList ExclusionNotice() const;
    // The lines of ExclusionNotice for the ports at paths (port n at index n).
    static QStringList ExclusionNoticeText(const PortExclusion::Effect& effect, const QStringList& paths);
    // Whether the passes remember the ports that do not answer as modules;
    // off while a module is looked for that may not be answering yet.
    void SetRememberNonModules(bool remember) { mRememberNonModules = remember; }
    // The next pass probes every port again.
    void ForgetNonModulePorts() { mNonModules.Clear(); }
    int NonModulePortCount() const { return mNonModules.Size(); }
    // How long after its arrival a busy port is waited for.
    void SetArrivalBusyWindow(int ms) { mArrivalBusyWindowMs = ms; }
    // The ports waited for now: busy at the last pass, only just arrived.
    QStringList PortsAwaited() const;
    // Asks for one more pass once the running one has ended.
    void RequestAnotherPass() { ++mPendingRequests; }
    // Passes asked for while a pass ran.
    int PendingRequests() const { return mPendingRequests; }
    // True (once) when a pass was asked for while the last one ran.
    bool TakePendingRequest();
    void Wait();

    // The ports the last pass could not open, with the reason (without the
    // ports waited for); taken with the pass's device list.
    PortOpenFailures PortFailures() const;
    // The modules the last finished pass left because another Calyx process
    // updates them.
    ClaimedPorts PortsUnderOtherUpdate() const;

    const DeviceList& Devices() const { return mDevices; }
    // Every module the last pass saw, with the modules held here added
    // (SetHeldModules): what a module in safe boot is matched against.
    QList<PortCues> ModulesSeen() const;
    // Modules this program holds on ports the passes skip (a fleet's).
    void SetHeldModules(const QList<PortCues>& modules) { mHeld = modules; }
    // The modules updated here now: a pass does not list them as needing
    // recovery (half-way through an update they are expected to be).
    void SetSerialsUnderUpdate(const QStringList& serials) { mUnderUpdate = serials; }
    // The device list accepts the user's choice (not during an update).
    void SetEnabled(bool enabled) { mDevices.enabled = enabled; }
    // Takes a pass's result as the device list and selects the entry to
    // connect to (SelectDeviceEntry: preferredSerial, else the port selected
    // before, else the first entry); returns its index, -1 when empty.
    int TakeDeviceList(const QStringList& entries, const PortList& ports, const QStringList& serials,
                       const QString& preferredSerial);

    // Watches the pattern's directory for device nodes coming and going
    // (DeviceArrived, DeviceRemoved); for a port server's URL pattern, looks
    // at its ports every few seconds instead (RemotePortWatcher). Once.
    void StartHotPlugWatcher(const QString& portPattern);
    // Watches, after every pass, the busy ports and other processes' update
    // claims it found, and says when one has ended (UnavailablePortsFreed);
    // the passes' status then names them as listed (for a window whose
    // device list shows them). Once.
    void WatchUnavailablePorts();

signals:
    void StatusMessage(QString message);
    // A pass's result (its owner takes it with TakeDeviceList).
    void DevicesFound(QStringList entries, PortList ports, QStringList serials);
    void PassFinished();
    // Also when a port busy at its arrival came free or was waited for long enough.
    void DeviceArrived(QString path);
    void DeviceRemoved(QString path);
    // A busy port's holder closed it, or another process's update claim
    // ended: the device list is out of date.
    void UnavailablePortsFreed();

private:
    void OnDevicesFound(const QStringList& entries, const PortList& ports, const QStringList& serials);
    // Matches the pass's modules in safe boot to the recovery records, and
    // names those whose update was left unfinished (or is running here).
    void NameModules(const PortList& ports, QStringList* entries, QStringList* serials);
    void OnNodeArrived(const QString& path);
    void OnNodeRemoved(const QString& path);
    void CheckAwaitedPorts();

    DiscoverThread* mThread = nullptr;
    PortExclusion mExclusion;
    NonModulePorts mNonModules;
    bool mRememberNonModules = true;
    int mArrivalBusyWindowMs = kArrivalBusyWindowMs;
    // Device nodes that arrived lately, until their window ends.
    QHash<QString, QDeadlineTimer> mArrivals;
    // The last pass's modules that need recovery, by port.
    QHash<int, RecoveryNeed> mRecovery;
    QHash<int, SafeBootMatch> mSafeBoot;
    QList<PortCues> mSeen;
    QList<PortCues> mHeld;
    QStringList mUnderUpdate;
    QSet<QString> mAwaited;
    PortOpenFailures mFailures; // the last pass's, without the ports waited for
    QTimer* mAwaitTimer = nullptr;
    std::atomic<int> mPendingRequests{0};
    DeviceList mDevices;
    HotPlugWatcher* mHotPlugWatcher = nullptr;
    RemotePortWatcher* mRemoteWatcher = nullptr;
    UnavailablePortsWatcher* mUnavailableWatcher = nullptr;
};
