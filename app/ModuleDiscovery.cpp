/*
 * Runs discovery passes on a worker thread and turns their results into the device list. Start
 * hands the thread its settings; OnDevicesFound then sorts the failures, corrects names and serial
 * numbers against the recovery records and emits DevicesFound, and the owner passes those lists to
 * TakeDeviceList, which reads the recovery state kept from the same pass. Node events from a
 * watcher feed mArrivals, which decides whether a busy port is reported or awaited on a timer. The
 * settings of a pass must be in place before Start.
 */
#include "app/ModuleDiscovery.h"

#include "app/DeviceSelection.h"
#include "app/Preferences.h"
#include "app/UnavailablePortsWatcher.h"
#include "link/HotPlugWatcher.h"
#include "link/Log.h"
#include "link/PortPattern.h"
#include "link/RemotePortWatcher.h"
#include "threads/DiscoverThread.h"
#include "engine/CCmdEngine.h"
#include "link/CSerialIF.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace
{

// "Port:N (name)" → "name".
QString NameOfEntry(const QString& entry)
{
    // Cuts from the first bracket to the final one, so a name with brackets of its own survives:
    // "Port:3 (A (B))" has 14 characters and its first bracket at 7, so 5 characters from 8 give
    // "A (B)". An entry of another shape is returned whole.
    const int open = entry.indexOf(QLatin1Char('('));
    if (open < 0 || !entry.endsWith(QLatin1Char(')')))
        return entry;
    return entry.mid(open + 1, entry.size() - open - 2);
}

}

ModuleDiscovery::ModuleDiscovery(CCmdEngine* engine, QObject* parent)
    : QObject(parent)
    , mThread(new DiscoverThread(this))
{
    mThread->mEngine = engine;
    // The thread gets a pointer, not a copy: what Forget and Clear do here reaches the ports it
    // remembers.
    mThread->SetNonModulePorts(&mNonModules);
    SetExclusion(PortExclusion(PortExclusion::FromEnvironment() + Preferences::ExcludedPorts()));
    connect(mThread, &DiscoverThread::PostAppStatusMessage, this, &ModuleDiscovery::StatusMessage);
    connect(mThread, &DiscoverThread::PostDeviceAddedList, this, &ModuleDiscovery::OnDevicesFound);
    // With this object as context the lambda runs on the owner's thread. Watch comes before
    // PassFinished because a listener may start the next pass straight from that signal, as
    // ModuleFleet does.
    connect(mThread, &QThread::finished, this, [this] {
        if (mUnavailableWatcher)
            mUnavailableWatcher->Watch(PortFailures(), PortsUnderOtherUpdate());
        emit PassFinished();
    });
    mAwaitTimer = new QTimer(this);
    mAwaitTimer->setInterval(kArrivalBusyCheckMs);
    connect(mAwaitTimer, &QTimer::timeout, this, &ModuleDiscovery::CheckAwaitedPorts);
}

ModuleDiscovery::~ModuleDiscovery()
{
    // Destroying a QThread that still runs aborts the program, and the pass also uses mNonModules,
    // which goes with this object.
    Wait();
}

bool ModuleDiscovery::IsRunning() const
{
    return mThread->isRunning();
}

void ModuleDiscovery::SetSkippedPorts(const PortList& ports)
{
    mThread->SetSkippedPorts(ports);
}

void ModuleDiscovery::SetExclusion(const PortExclusion& exclusion)
{
    // Kept in two places: the thread's for the pass, this one to drop node events and to build the
    // notice. Set both together.
    mExclusion = exclusion;
    mThread->SetExclusion(exclusion);
    if (!exclusion.IsEmpty())
        qCDebug(lcThreads) << "ports excluded from discovery:" << exclusion.Entries();
}

QStringList ModuleDiscovery::ExclusionNotice() const
{
    if (mExclusion.IsEmpty() || !mThread->mEngine || !mThread->mEngine->Serial())
        return QStringList();
    const CSerialIF* serial = mThread->mEngine->Serial();
    QStringList paths;
    // Appended in port order, so that an index in paths is the port number; ExclusionNoticeText
    // relies on it.
    for (int port = 0; port < serial->GetPortCount(); ++port)
        paths << serial->PortPath(port);
    return ExclusionNoticeText(mExclusion.EffectOn(paths), paths);
}

QStringList ModuleDiscovery::ExclusionNoticeText(const PortExclusion::Effect& effect, const QStringList& paths)
{
    QStringList lines;
    // The path and the entry go into one arg call, so a "%3" inside the path is not taken for a
    // placeholder.
    for (const auto& [path, entry] : effect.excluded)
        lines << QCoreApplication::translate("ModuleDiscovery", "Port %1 (%2) is excluded from discovery by \"%3\".")
                     .arg(paths.indexOf(path))
                     .arg(path, entry);
    // value() gives empty strings for the range when there are no paths, where at() would be out
    // of bounds.
    for (const QString& entry : effect.unmatched)
        lines << QCoreApplication::translate("ModuleDiscovery", "The port exclusion \"%1\" names none of the ports Calyx looks at now (%2 to %3); check CALYX_EXCLUDE_PORTS and the preference mExcludedPorts.")
                     .arg(entry, paths.value(0), paths.value(paths.size() - 1));
    return lines;
}

void ModuleDiscovery::Start()
{
    QStringList newcomers;
    for (auto it = mArrivals.begin(); it != mArrivals.end();) {
        if (it->hasExpired()) {
            it = mArrivals.erase(it);
        } else {
            newcomers << it.key();
            ++it;
        }
    }
    mThread->SetRememberNonModules(mRememberNonModules, newcomers);
    // QThread::start does nothing while the thread runs, so a call during a pass would be lost;
    // RequestAnotherPass is for that case.
    mThread->start();
}

void ModuleDiscovery::OnDevicesFound(const QStringList& entries, const PortList& ports, const QStringList& serials)
{
    // The pass's failures go with its device list. A port held by another
    // program just after it arrived is waited for instead of being reported.
    mFailures.clear();
    // With the default window of 5000 ms, a port that arrived 2 seconds ago and is busy goes to
    // mAwaited; at 6 seconds it goes to mFailures. Other kinds of failure are reported at once.
    for (const PortOpenFailure& f : mThread->LastOpenFailures()) {
        const auto arrival = mArrivals.constFind(f.path);
        if (f.Kind() == PortFailureKind::Busy && arrival != mArrivals.constEnd() && !arrival->hasExpired()) {
            qCDebug(lcThreads) << "port" << f.path << "busy just after its arrival: waiting for it";
            mAwaited.insert(f.path);
        } else {
            mFailures << f;
        }
    }
    if (!mAwaited.isEmpty() && !mAwaitTimer->isActive())
        mAwaitTimer->start();
    // Copied before NameModules, which compares with this table and edits it.
    mRecovery = mThread->LastRecoveryNeeds();
    // A port server's port the pass could not open (its module rebooting,
    // another desk on it) arrives again once it is up.
    if (mRemoteWatcher)
        for (const PortOpenFailure& f : mThread->LastOpenFailures())
            mRemoteWatcher->Rearm(f.path);
    QStringList listed = entries;
    QStringList listedSerials = serials;
    NameModules(ports, &listed, &listedSerials);
    // Emitted last: a listener may call TakeDeviceList at once, and that reads mRecovery and
    // mSafeBoot.
    emit DevicesFound(listed, ports, listedSerials);
}

void ModuleDiscovery::NameModules(const PortList& ports, QStringList* entries, QStringList* serials)
{
    mSeen.clear();
    mSafeBoot.clear();
    const ModuleSightings sightings = mThread->LastSightings();
    QHash<int, QString> names;
    for (const ModuleSighting& s : sightings) {
        PortCues cues = PortCues::OfPort(s.port, s.path);
        cues.serial = s.serial;
        cues.inSafeBoot = s.safeBoot;
        cues.safeBoot = s.safeBootVersion;
        mSeen << cues;
        names.insert(s.port, s.name);
    }
    // Taken after the loop above, since it joins the new mSeen with the held modules.
    const QList<PortCues> seen = ModulesSeen();
    const QList<RecoveryRecord> records = RecoveryRecords::All();
    for (int i = 0; i < ports.size(); ++i) {
        const int port = ports[i];
        const auto cues = std::find_if(mSeen.cbegin(), mSeen.cend(), [&](const PortCues& c) { return c.port == port; });
        if (cues == mSeen.cend())
            continue;
        RecoveryNeed need = mRecovery.value(port);
        // Safe boot is decided first and leaves the need as the pass gave it, so only the serial
        // number changes. An update running here comes next, as its record would otherwise make it
        // look unfinished. A need the pass itself reported is not replaced by a record's.
        if (cues->inSafeBoot) {
            const SafeBootMatch match = MatchSafeBootModule(*cues, seen, records);
            mSafeBoot.insert(port, match);
            // A module proven to be a record's goes by its serial number;
            // one that is not tells none.
            (*serials)[i] = match.IsProven() ? match.record->serial : QString();
        } else if (mUnderUpdate.contains(cues->serial)) {
            // Half-way through its update here: expected to differ.
            need = RecoveryNeed();
        } else if (!need.Needed() && UnfinishedRecordOf(cues->serial, records)) {
            need = RecoveryNeed::Unfinished();
        }
        // A port without an entry reads as a default need, so an unchanged module keeps the text
        // the pass gave it.
        if (need == mRecovery.value(port))
            continue;
        if (need.Needed())
            mRecovery.insert(port, need);
        else
            mRecovery.remove(port);
        (*entries)[i] = QStringLiteral("Port:%1 (%2)")
                            .arg(port)
                            .arg(need.Needed() ? DiscoverThread::NeedsRecoveryName(need) : names.value(port));
    }
}

QList<PortCues> ModuleDiscovery::ModulesSeen() const
{
    return mSeen + mHeld;
}

void ModuleDiscovery::CheckAwaitedPorts()
{
    // A pass running now tells again when it ends.
    if (mThread->isRunning())
        return;
    // The signals wait until the loop is done: a listener may start a pass or change mAwaited,
    // which would invalidate the iterator.
    QStringList ready;
    for (auto it = mAwaited.begin(); it != mAwaited.end();) {
        const auto arrival = mArrivals.constFind(*it);
        const bool waitOver = arrival == mArrivals.constEnd() || arrival->hasExpired();
        // Dropping the arrival when the wait is over keeps the next pass from waiting again. A
        // port freed earlier keeps its arrival, so if it is taken again within the window it is
        // awaited once more.
        if (waitOver || !PortHeldByAnotherProgram(*it)) {
            // Still held after the wait: the next pass reports it with its holder.
            if (waitOver)
                mArrivals.remove(*it);
            ready << *it;
            it = mAwaited.erase(it);
        } else {
            ++it;
        }
    }
    if (mAwaited.isEmpty())
        mAwaitTimer->stop();
    for (const QString& path : ready)
        emit DeviceArrived(path);
}

QStringList ModuleDiscovery::PortsAwaited() const
{
    QStringList paths(mAwaited.begin(), mAwaited.end());
    // A QSet has no fixed order; sorting gives callers a stable list.
    paths.sort();
    return paths;
}

void ModuleDiscovery::OnNodeArrived(const QString& path)
{
    if (mExclusion.Excludes(path))
        return;
    // A new node: whatever is behind it is probed again.
    mNonModules.Forget(path);
    // Set before the signal, as a listener may call Start, which reads mArrivals. A second arrival
    // of the same path begins a fresh window.
    mArrivals.insert(path, QDeadlineTimer(mArrivalBusyWindowMs));
    emit DeviceArrived(path);
}

void ModuleDiscovery::OnNodeRemoved(const QString& path)
{
    // The bookkeeping is cleared before the exclusion is asked, so a port excluded since its
    // arrival leaves nothing behind. The timer may go on with nothing awaited; its next check
    // stops it.
    mNonModules.Forget(path);
    mArrivals.remove(path);
    mAwaited.remove(path);
    if (mExclusion.Excludes(path))
        return;
    emit DeviceRemoved(path);
}

bool ModuleDiscovery::TakePendingRequest()
{
    // Reads and resets in one atomic step: three requests during a pass give one more pass, and a
    // request made just afterwards counts for the next call.
    return mPendingRequests.exchange(0) > 0;
}

void ModuleDiscovery::Wait()
{
    mThread->wait();
}

PortOpenFailures ModuleDiscovery::PortFailures() const
{
    return mFailures;
}

ClaimedPorts ModuleDiscovery::PortsUnderOtherUpdate() const
{
    return mThread->LastClaimedPorts();
}

int ModuleDiscovery::TakeDeviceList(const QStringList& entries, const PortList& ports, const QStringList& serials,
                                    const QString& preferredSerial)
{
    // Must be read before mDevices is replaced below; 0 stands for no earlier selection.
    const int previousPort = (mDevices.currentIndex >= 0 && mDevices.currentIndex < mDevices.ports.size())
        ? mDevices.ports[mDevices.currentIndex]
        : 0;
    DeviceList list;
    list.enabled = mDevices.enabled;
    for (int i = 0; i < entries.size(); ++i) {
        list.entries << entries[i];
        list.names << NameOfEntry(entries[i]);
        list.ports << ports.value(i);
        list.serials << serials.value(i);
        // Looked up by port in the last pass's tables, so the lists given here must be those of
        // the latest DevicesFound.
        list.recovery << mRecovery.value(ports.value(i));
        list.safeBoot << mSafeBoot.value(ports.value(i));
    }
    list.currentIndex = SelectDeviceEntry(list.ports, list.serials, previousPort, preferredSerial);
    mDevices = list;
    return list.currentIndex;
}

void ModuleDiscovery::StartHotPlugWatcher(const QString& portPattern)
{
    // One watcher of either kind is enough, and a later call with another pattern changes nothing.
    // Both kinds feed the same two slots.
    if (mHotPlugWatcher || mRemoteWatcher)
        return;
    if (PortPattern::IsUrl(portPattern)) {
        mRemoteWatcher = new RemotePortWatcher(portPattern, this);
        connect(mRemoteWatcher, &RemotePortWatcher::DeviceArrived, this, &ModuleDiscovery::OnNodeArrived);
        connect(mRemoteWatcher, &RemotePortWatcher::DeviceRemoved, this, &ModuleDiscovery::OnNodeRemoved);
        return;
    }
    mHotPlugWatcher = new HotPlugWatcher(portPattern, this);
    connect(mHotPlugWatcher, &HotPlugWatcher::DeviceArrived, this, &ModuleDiscovery::OnNodeArrived);
    connect(mHotPlugWatcher, &HotPlugWatcher::DeviceRemoved, this, &ModuleDiscovery::OnNodeRemoved);
}

void ModuleDiscovery::WatchUnavailablePorts()
{
    if (mUnavailableWatcher)
        return;
    mUnavailableWatcher =
        new UnavailablePortsWatcher(QStringLiteral("/proc"), QCoreApplication::applicationPid(), this);
    connect(mUnavailableWatcher, &UnavailablePortsWatcher::Freed, this, &ModuleDiscovery::UnavailablePortsFreed);
    mThread->SetListsUnavailablePorts(true);
    // Between passes the last result is watched at once; during a pass the finished handler does
    // it.
    if (!IsRunning())
        mUnavailableWatcher->Watch(PortFailures(), PortsUnderOtherUpdate());
}
