#include "threads/DiscoverThread.h"

#include "engine/CCmdEngine.h"
#include "engine/IdentityText.h"
#include "link/CAppIF.h"
#include "link/CSerialIF.h"
#include "link/Log.h"
#include "link/NonModulePorts.h"
#include "link/UpdateClaim.h"

#include <QCoreApplication>

#include <algorithm>

void RegisterWorkerMetaTypes()
{
    qRegisterMetaType<PortList>("PortList");
}

QString DiscoverThread::NeedsRecoveryName()
{
    return tr("needs recovery: no application");
}

void DiscoverThread::run()
{
    QStringList deviceNameList;
    PortList portList;
    QStringList serialIDList;

    emit PostAppStatusMessage(tr("Looking for devices"));

    CSerialIF* serial = mEngine->mSerial;
    serial->PrepareDiscovery();
    const int count = serial->GetPortCount();
    PortOpenFailures failures;
    ClaimedPorts claimed;
    for (int port = 0; port < count; ++port) {
        if (mSkippedPorts.contains(port))
            continue;
        const QString path = serial->PortPath(port);
        if (const QString entry = mExclusion.EntryFor(path); !entry.isEmpty()) {
            qCDebug(lcThreads) << "port" << port << path << "excluded by" << entry;
            continue;
        }
        if (mNonModules && mNonModules->Contains(path)) {
            qCDebug(lcThreads) << "port" << port << path << "did not answer as a module: left alone";
            continue;
        }
        // A port another Calyx process has claimed for an update (also while
        // its module reboots) is not opened at all.
        ClaimedPort onPort = UpdateClaim::ClaimOnPort(path, UpdateClaim::UsbPathOf(path));
        if (onPort.pid != 0) {
            onPort.port = port;
            claimed << onPort;
            qCDebug(lcThreads) << "port" << port << "claimed for" << onPort.serial << "by" << onPort.pid;
            continue;
        }
        serial->Open(port);
        if (!serial->IsOpen()) {
            const PortOpenFailure failure{port, serial->PortPath(port), serial->LastOpenError()};
            if (ShouldRecordOpenFailure(failure.path, failure.error)) {
                qCDebug(lcThreads) << "port" << port << failure.path << PortFailureReason(failure.error);
                failures << failure;
            }
            continue;
        }
        const int probe = mEngine->Probe();
        if (mNonModules && probe != 0 && probe != -2 && mRememberNonModules && !mNewcomers.contains(path)) {
            mNonModules->Remember(path);
            qCDebug(lcThreads) << "port" << port << path << "is no module: not probed again until it comes back";
        }
        if (probe == 0 || probe == -2) {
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
            bool safeBoot = false;
            if (!serialRead && !(mEngine->mApp && mEngine->mApp->IsManufacturingMode())) {
                CModuleInfo status;
                safeBoot = mEngine->mProtocol.GetModuleStatus(status) == 0
                    && status.mRunState != CModuleInfo::kRunApplication;
                if (safeBoot)
                    name = NeedsRecoveryName();
            }
            // A module another Calyx process is updating is left at once.
            if (const qint64 holder = serialRead ? UpdateClaim::HolderOf(serialNumber) : 0) {
                serial->Close();
                claimed << ClaimedPort{port, serial->PortPath(port), serialNumber, holder};
                qCDebug(lcThreads) << "module on port" << port << serialNumber << "under update by" << holder;
                continue;
            }
            deviceNameList << QStringLiteral("Port:%1 (%2)").arg(port).arg(name);
            portList << port;
            serialIDList << (serialRead || safeBoot ? serialNumber : QStringLiteral("%1").arg(port));
            qCDebug(lcThreads) << "module on port" << port << name << serialNumber;
        }
        serial->Close();
    }

    {
        QMutexLocker lock(&mFailuresMutex);
        mLastOpenFailures = failures;
        mLastClaimedPorts = claimed;
    }
    const int unavailable = int(claimed.size() + std::count_if(failures.cbegin(), failures.cend(), [](const auto& f) {
                                    return f.Kind() == PortFailureKind::Busy;
                                }));
    emit PostAppStatusMessage(EndText(int(deviceNameList.size()), unavailable, mListsUnavailable));
    emit PostDeviceAddedList(deviceNameList, portList, serialIDList);
}

QString DiscoverThread::EndText(int modules, int unavailable, bool listsUnavailable)
{
    if (modules > 0)
        return QStringLiteral("Found %1 Orvex converter devices").arg(modules);
    if (!listsUnavailable || unavailable == 0)
        return tr("No Orvex Converter Devices found");
    // The list holds those ports: the line does not deny them.
    if (unavailable == 1)
        return tr("No free Orvex Converter Devices found; the port listed is in use elsewhere");
    return tr("No free Orvex Converter Devices found; the %1 ports listed are in use elsewhere").arg(unavailable);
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
