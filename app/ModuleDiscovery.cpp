#include "app/ModuleDiscovery.h"

#include "app/DeviceSelection.h"
#include "app/UnavailablePortsWatcher.h"
#include "link/HotPlugWatcher.h"
#include "threads/DiscoverThread.h"

#include <QCoreApplication>

namespace
{

// "Port:N (name)" → "name".
QString NameOfEntry(const QString& entry)
{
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
    connect(mThread, &DiscoverThread::PostAppStatusMessage, this, &ModuleDiscovery::StatusMessage);
    connect(mThread, &DiscoverThread::PostDeviceAddedList, this, &ModuleDiscovery::DevicesFound);
    connect(mThread, &QThread::finished, this, [this] {
        if (mUnavailableWatcher)
            mUnavailableWatcher->Watch(PortFailures(), PortsUnderOtherUpdate());
        emit PassFinished();
    });
}

ModuleDiscovery::~ModuleDiscovery()
{
    Wait();
}

bool ModuleDiscovery::IsRunning() const
{
    return mThread->isRunning();
}

void ModuleDiscovery::SetSkippedPorts(const QIntList& ports)
{
    mThread->SetSkippedPorts(ports);
}

void ModuleDiscovery::Start()
{
    mThread->start();
}

bool ModuleDiscovery::TakePendingRequest()
{
    return mPendingRequests.exchange(0) > 0;
}

void ModuleDiscovery::Wait()
{
    mThread->wait();
}

PortOpenFailures ModuleDiscovery::PortFailures() const
{
    return mThread->LastOpenFailures();
}

ClaimedPorts ModuleDiscovery::PortsUnderOtherUpdate() const
{
    return mThread->LastClaimedPorts();
}

int ModuleDiscovery::TakeDeviceList(const QStringList& entries, const QIntList& ports, const QStringList& serials,
                                    const QString& preferredSerial)
{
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
    }
    list.currentIndex = SelectDeviceEntry(list.ports, list.serials, previousPort, preferredSerial);
    mDevices = list;
    return list.currentIndex;
}

void ModuleDiscovery::StartHotPlugWatcher(const QString& portPattern)
{
    if (mHotPlugWatcher)
        return;
    mHotPlugWatcher = new HotPlugWatcher(portPattern, this);
    connect(mHotPlugWatcher, &HotPlugWatcher::DeviceArrived, this, &ModuleDiscovery::DeviceArrived);
    connect(mHotPlugWatcher, &HotPlugWatcher::DeviceRemoved, this, &ModuleDiscovery::DeviceRemoved);
}

void ModuleDiscovery::WatchUnavailablePorts()
{
    if (mUnavailableWatcher)
        return;
    mUnavailableWatcher =
        new UnavailablePortsWatcher(QStringLiteral("/proc"), QCoreApplication::applicationPid(), this);
    connect(mUnavailableWatcher, &UnavailablePortsWatcher::Freed, this, &ModuleDiscovery::UnavailablePortsFreed);
    mThread->SetListsUnavailablePorts(true);
    if (!IsRunning())
        mUnavailableWatcher->Watch(PortFailures(), PortsUnderOtherUpdate());
}
