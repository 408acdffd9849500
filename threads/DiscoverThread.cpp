/*
 * Runs one discovery pass on a thread of its own and publishes what it learned. WalkPorts drives
 * the pass through three callbacks: skip decides which ports are left alone, failed notes ports
 * that did not open, and visit questions the module on a port. The callbacks fill lists local to
 * run(), which are copied to the mLast members under mFailuresMutex before the device list is
 * posted, so a receiver of that signal finds the matching details ready. The settings, such as
 * mSkippedPorts, are read without a lock and must stay unchanged during a pass.
 */
#include "threads/DiscoverThread.h"

#include "engine/CCmdEngine.h"
#include "engine/IdentityText.h"
#include "link/CAppIF.h"
#include "link/CSerialIF.h"
#include "link/Log.h"
#include "link/NonModulePorts.h"
#include "link/PortWalk.h"
#include "link/UpdateClaim.h"
#include "threads/RecoveryProbe.h"

#include <QCoreApplication>

#include <algorithm>

// A queued signal stores its arguments by meta type, so this has to run before PostDeviceAddedList
// first carries a PortList across threads.
void RegisterWorkerMetaTypes()
{
    qRegisterMetaType<PortList>("PortList");
}

QString DiscoverThread::NeedsRecoveryName()
{
    return NeedsRecoveryName(RecoveryNeed::NoApplication());
}

QString DiscoverThread::NeedsRecoveryName(const RecoveryNeed& need)
{
    return tr("needs recovery: %1").arg(need.ReasonText());
}

void DiscoverThread::run()
{
    QStringList deviceNameList;
    PortList portList;
    QStringList serialIDList;

    emit PostAppStatusMessage(tr("Looking for devices"));

    CSerialIF* serial = mEngine->Serial();
    PortOpenFailures failures;
    ClaimedPorts claimed;
    RecoveryNeeds needs;
    ModuleSightings sightings;
    PortWalk walk;
    // True leaves the port alone. Own, excluded and remembered non-module ports leave no trace in
    // the results; a claimed port is recorded in claimed and sightings, so it can still be
    // reported.
    walk.skip = [&](int port, const QString& path) {
        if (mSkippedPorts.contains(port))
            return true;
        if (const QString entry = mExclusion.EntryFor(path); !entry.isEmpty()) {
            qCDebug(lcThreads) << "port" << port << path << "excluded by" << entry;
            return true;
        }
        if (mNonModules && mNonModules->Contains(path)) {
            qCDebug(lcThreads) << "port" << port << path << "did not answer as a module: left alone";
            return true;
        }
        // A port another Calyx process has claimed for an update (also while
        // its module reboots) is not opened at all.
        ClaimedPort onPort = UpdateClaim::ClaimOnPort(path, UpdateClaim::UsbPathOf(path));
        if (onPort.pid != 0) {
            // ClaimOnPort is given only paths, so the port number is filled in here.
            onPort.port = port;
            claimed << onPort;
            sightings << ModuleSighting{port, path, onPort.serial, false, QString(), QString()};
            qCDebug(lcThreads) << "port" << port << "claimed for" << onPort.serial << "by" << onPort.pid;
            return true;
        }
        return false;
    };
    walk.failed = [&](int port, const QString& path, int error) {
        const PortOpenFailure failure{port, path, error, serial->LastOpenErrorText()};
        if (ShouldRecordOpenFailure(failure.path, failure.error)) {
            qCDebug(lcThreads) << "port" << port << failure.path << PortFailureReason(failure.error);
            failures << failure;
        }
    };
    walk.visit = [&](int port, const QString& path) {
        const int probe = mEngine->Probe();
        // A result of 0 or -2 counts as a module. Another result is remembered only when
        // remembering is on and the device is no newcomer.
        if (mNonModules && probe != 0 && probe != -2 && mRememberNonModules && !mNewcomers.contains(path)) {
            mNonModules->Remember(path);
            qCDebug(lcThreads) << "port" << port << path << "is no module: not probed again until it comes back";
        }
        if (probe != 0 && probe != -2)
            return true;
        if (mNonModules)
            mNonModules->NoteModule(path);
        QString name;
        mEngine->GetModuleName(name);
        // No name, or erased bytes: "untitled".
        name = IdentityText::DisplayName(name);
        QString serialNumber;
        const bool serialRead = mEngine->GetSerialNumber(serialNumber) == 0;
        // A module that answers neither may run its safe-boot firmware.
        // The manufacturing run modes expect blank modules: they are not
        // listed as needing recovery.
        const bool manufacturing = mEngine->App() && mEngine->App()->IsManufacturingMode();
        bool safeBoot = false;
        ModuleSighting sighting{port, path, serialRead ? serialNumber : QString(), false, QString(), name};
        // The status is asked for only when the serial number could not be read. If that request
        // fails too, safeBoot stays false and the module is listed under its own name.
        if (!serialRead && !manufacturing) {
            CModuleProtocol::ModuleStatus status;
            safeBoot = mEngine->Protocol().GetModuleStatus(status) == 0
                && status.mRunState != CModuleInfo::kRunApplication;
            if (safeBoot) {
                // Only the listed name changes: the sighting was built before this and keeps the
                // module's display name.
                name = NeedsRecoveryName();
                sighting.safeBoot = true;
                sighting.safeBootVersion = QStringLiteral("%1.%2").arg(status.mSafeBootMajor).arg(status.mSafeBootMinor);
            }
        }
        // Recorded before the claim check, so a module under update by another process counts as
        // seen although it is not in the device list.
        sightings << sighting;
        // A module another Calyx process is updating is left at once.
        if (const qint64 holder = serialRead ? UpdateClaim::HolderOf(serialNumber) : 0) {
            claimed << ClaimedPort{port, path, serialNumber, holder};
            qCDebug(lcThreads) << "module on port" << port << serialNumber << "under update by" << holder;
            return true;
        }
        // A module that runs its application may still carry an erased image
        // or versions of no release (an update cut short after its reboot).
        RecoveryNeed need = safeBoot ? RecoveryNeed::NoApplication() : RecoveryNeed();
        // safeBoot is set only when the serial number was not read, so this never overwrites the
        // NoApplication need.
        if (serialRead && !manufacturing)
            need = ProbeRecoveryNeed(*mEngine);
        if (need.Needed()) {
            name = NeedsRecoveryName(need);
            needs.insert(port, need);
        }
        // The three lists run in parallel: the same index in each belongs to the same module, so
        // they must be appended to together.
        deviceNameList << QStringLiteral("Port:%1 (%2)").arg(port).arg(name);
        portList << port;
        // A module on port 3 that gave no serial number and is not known to be in safe boot gets
        // "3" in its place.
        serialIDList << (serialRead || safeBoot ? serialNumber : QStringLiteral("%1").arg(port));
        qCDebug(lcThreads) << "module on port" << port << name << serialNumber;
        return true;
    };
    WalkPorts(*serial, walk);

    {
        // The scope ends before the signals are emitted: a directly connected slot that calls one
        // of the getters would otherwise block on this non-recursive mutex.
        QMutexLocker lock(&mFailuresMutex);
        mLastOpenFailures = failures;
        mLastClaimedPorts = claimed;
        mLastRecoveryNeeds = needs;
        mLastSightings = sightings;
    }
    // Only busy ports count among the failures: one claimed port, two busy ones and one that
    // failed for another reason make 2 + 1 = 3.
    const int unavailable = int(claimed.size() + std::count_if(failures.cbegin(), failures.cend(), [](const auto& f) {
                                    return f.Kind() == PortFailureKind::Busy;
                                }));
    emit PostAppStatusMessage(EndText(int(deviceNameList.size()), unavailable, mListsUnavailable));
    emit PostDeviceAddedList(deviceNameList, portList, serialIDList);
}

// Found modules take precedence: (2, 1, true) reports just the two devices. (0, 2, true) speaks of
// the 2 ports listed, while (0, 2, false) says that none was found.
QString DiscoverThread::EndText(int modules, int unavailable, bool listsUnavailable)
{
    if (modules > 0)
        return tr("Found %1 Orvex converter devices").arg(modules);
    if (!listsUnavailable || unavailable == 0)
        return tr("No Orvex Converter Devices found");
    // The list holds those ports: the line does not deny them.
    if (unavailable == 1)
        return tr("No free Orvex Converter Devices found; the port listed is in use elsewhere");
    return tr("No free Orvex Converter Devices found; the %1 ports listed are in use elsewhere").arg(unavailable);
}

// Returns a copy made under the lock, so the caller can go on using it while a later pass replaces
// the member. The same holds for the three getters below.
ModuleSightings DiscoverThread::LastSightings() const
{
    QMutexLocker lock(&mFailuresMutex);
    return mLastSightings;
}

RecoveryNeeds DiscoverThread::LastRecoveryNeeds() const
{
    QMutexLocker lock(&mFailuresMutex);
    return mLastRecoveryNeeds;
}

ClaimedPorts DiscoverThread::LastClaimedPorts() const
{
    QMutexLocker lock(&mFailuresMutex);
    return mLastClaimedPorts;
}

PortOpenFailures DiscoverThread::LastOpenFailures() const
{
    QMutexLocker lock(&mFailuresMutex);
    return mLastOpenFailures;
}
