#pragma once

#include "app/ModuleDiscovery.h"
#include "app/ModuleLocator.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ModuleSession;

// Finds the one module of the window and the command-line tool: the device
// list with its discovery pass and hot-plug watching, the user's choice of an
// entry, and connecting the session to the chosen entry. It is the session's
// ModuleLocator (a pass probes the ports over the session's link, so the link
// is busy while one runs). Everything else about the module is the session's:
// callers reach it through Session() and talk to it directly. Lives on the
// thread that owns the event loop.
class DeviceListLocator : public QObject, private ModuleLocator
{
    Q_OBJECT

public:
    // portPattern and baseDir: empty for the defaults (the port pattern in
    // force, the current directory); they are the session's.
    explicit DeviceListLocator(const QString& portPattern = QString(), const QString& baseDir = QString(),
                               QObject* parent = nullptr);
    // Cancels a running update and waits for a running discovery pass, status
    // read or update stage before going away, without serving the owner's events.
    ~DeviceListLocator() override;

    // The session of the module this locator finds; the locator owns it.
    ModuleSession& Session() { return *mSession; }
    const ModuleSession& Session() const { return *mSession; }

    // The user chose an entry of the device list: refused while the link is
    // busy; a failed update's module is no longer looked for, and a port
    // another program took since the last pass starts a pass that says so.
    void SelectDeviceByUser(int index);
    // Connects the session to entry index (-1: closes the link). Refused
    // (false, with a status message) while the link is busy.
    bool SelectDevice(int index);
    const DeviceList& Devices() const { return mDiscovery->Devices(); }
    // The ports the last finished discovery pass could not open, with the reason.
    PortOpenFailures PortFailures() const { return mDiscovery->PortFailures(); }
    // The modules the last finished discovery pass left because another
    // Calyx process updates them.
    ClaimedPorts PortsUnderOtherUpdate() const { return mDiscovery->PortsUnderOtherUpdate(); }
    // Safe to call from any thread; runs on the locator's thread.
    Q_INVOKABLE void StartDiscovery();
    bool IsDiscovering() const { return mDiscovery->IsRunning(); }
    // Shows message on the status line once the next discovery pass has
    // ended (after the texts of the pass and of its connection).
    void ShowAfterNextDiscovery(const QString& message) { mStatusAfterDiscovery = message; }
    int PendingDiscoveries() const { return mDiscovery->PendingRequests(); }
    // Watches the port pattern's directory for device nodes coming and going.
    void StartHotPlugWatcher();
    // For a device list that shows busy ports and modules under another
    // process's update: a pass looks again as soon as one of them has ended
    // (the holder closed the port, the claim ended), and a pass that finds
    // only those says so.
    void WatchUnavailablePorts();
    // Discovery's care for other devices (see ModuleDiscovery): the ports it
    // leaves alone, the next pass probing every port again (Refresh), and
    // the ports busy at their arrival that it waits for.
    const PortExclusion& PortsExcluded() const { return mDiscovery->Exclusion(); }
    // Which ports the exclusion keeps out, and its entries that name none.
    QStringList ExclusionNotice() const { return mDiscovery->ExclusionNotice(); }
    void SetPortsExcluded(const PortExclusion& exclusion) { mDiscovery->SetExclusion(exclusion); }
    void ForgetNonModulePorts() { mDiscovery->ForgetNonModulePorts(); }
    int NonModulePortCount() const { return mDiscovery->NonModulePortCount(); }
    QStringList PortsAwaited() const { return mDiscovery->PortsAwaited(); }
    void SetArrivalBusyWindow(int ms) { mDiscovery->SetArrivalBusyWindow(ms); }

signals:
    void DeviceListChanged();
    // A discovery pass has started (the link is closed until it ends).
    void DiscoveryStarted();
    // SelectDevice finished: the owner refreshes the page (index -1: no device).
    void DeviceSelected(int index);
    void DiscoveryFinished();

private:
    // ModuleLocator, for the session.
    void LocateModule() override { StartDiscovery(); }
    bool Locating() const override;
    void UpdateRunning(bool running) override;
    bool PortHeldHere(int) const override { return false; }

    // A device node came or went.
    void OnDeviceArrival();
    void OnDeviceRemoval();
    // The pass found these modules: the device list takes them and the
    // session connects to the entry the selection rule picks.
    void TakeDevicesFound(const QStringList& names, const PortList& ports, const QStringList& serials);
    void OnPassFinished();
    // Connects the entry's module (none for -1), then runs then.
    void ConnectSelected(int index, std::function<void()> then = {});
    void RecordDiscovery();

    std::unique_ptr<ModuleSession> mSession;
    ModuleDiscovery* mDiscovery = nullptr; // the pass and the device list; a child of this
    QString mStatusAfterDiscovery; // owner's thread only
    QStringList mSerialsAtUpdateStart; // the modules listed when the running update started
};
