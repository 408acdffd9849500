#pragma once

#include "catalog/RecoveryNeed.h"
#include "link/PortExclusion.h"
#include "link/PortFailure.h"
#include "link/UpdateClaim.h"
#include "threads/PortList.h"

#include <QHash>
#include <QMutex>

#include <QStringList>
#include <QThread>

class CCmdEngine;
class NonModulePorts;

// The modules of a pass that need recovery, by port.
using RecoveryNeeds = QHash<int, RecoveryNeed>;

// What a pass read of the module on one port: what tells modules apart.
struct ModuleSighting
{
    int port = -1;
    QString path;
    QString serial;   // as the module reported it; empty when it told none
    bool safeBoot = false;
    QString safeBootVersion; // the safe-boot version a module in safe boot reports
    QString name;            // the module's name as listed ("untitled" when it has none)
};
using ModuleSightings = QList<ModuleSighting>;

// Probes ports 0 .. GetPortCount()-1 for modules and reports what it found.
// Uses the engine and its serial link exclusively while it runs.
class DiscoverThread : public QThread
{
    Q_OBJECT

public:
    explicit DiscoverThread(QObject* parent = nullptr) : QThread(parent) {}
    CCmdEngine* mEngine = nullptr;

    // The ports the last finished pass found but could not open, in port
    // order. Set before the pass posts its device list.
    PortOpenFailures LastOpenFailures() const;
    // The modules the last finished pass left because another Calyx process
    // updates them (UpdateClaim). Set before the pass posts its device list.
    ClaimedPorts LastClaimedPorts() const;
    // The modules the last finished pass found needing recovery (safe-boot
    // firmware, erased images, versions of no known release; never in the
    // manufacturing run modes). Set before the pass posts its device list.
    RecoveryNeeds LastRecoveryNeeds() const;
    // Every module the last finished pass saw, those under another process's
    // update included (by their claim's serial number). Set before the pass
    // posts its device list.
    ModuleSightings LastSightings() const;
    // Ports the next pass leaves alone (held by the program's own links);
    // set while no pass runs.
    void SetSkippedPorts(const PortList& ports) { mSkippedPorts = ports; }
    // The device list shows the busy ports and the modules under another
    // process's update: a pass that finds no other module says so rather
    // than that none was found. Set while no pass runs.
    void SetListsUnavailablePorts(bool lists) { mListsUnavailable = lists; }
    // The status line at the end of a pass.
    static QString EndText(int modules, int unavailable, bool listsUnavailable);
    // Ports the passes never open; set while no pass runs.
    void SetExclusion(const PortExclusion& exclusion) { mExclusion = exclusion; }
    // Where the passes remember the ports that did not answer as modules and
    // leave them alone afterwards (null: every port is probed every pass).
    // newcomers: paths whose devices have only just arrived (they may still
    // be starting, or another program may be talking to them): probed, but
    // not remembered. Set while no pass runs.
    void SetNonModulePorts(NonModulePorts* ports) { mNonModules = ports; }
    void SetRememberNonModules(bool remember, const QStringList& newcomers)
    {
        mRememberNonModules = remember;
        mNewcomers = newcomers;
    }

    // The name a module running its safe-boot firmware is listed with
    // ("Port:3 (needs recovery: no application)"); its serial number is
    // listed empty, since it tells none.
    static QString NeedsRecoveryName();
    // The name a module that needs recovery is listed with
    // ("needs recovery: FPGA 0 erased"); it keeps its serial number.
    static QString NeedsRecoveryName(const RecoveryNeed& need);

signals:
    void PostAppStatusMessage(QString message);
    void PostDeviceAddedList(QStringList deviceNameList, PortList portList, QStringList serialIDList);

protected:
    void run() override;

private:
    mutable QMutex mFailuresMutex;
    PortOpenFailures mLastOpenFailures;
    ClaimedPorts mLastClaimedPorts;
    RecoveryNeeds mLastRecoveryNeeds;
    ModuleSightings mLastSightings;
    PortList mSkippedPorts;
    bool mListsUnavailable = false;
    PortExclusion mExclusion;
    NonModulePorts* mNonModules = nullptr;
    bool mRememberNonModules = true;
    QStringList mNewcomers;
};
