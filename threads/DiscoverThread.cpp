#include "threads/DiscoverThread.h"

#include "engine/CCmdEngine.h"
#include "engine/IdentityText.h"
#include "link/CSerialIF.h"
#include "link/Log.h"
#include "link/NonModulePorts.h"
#include "link/UpdateClaim.h"

#include <QCoreApplication>

void RegisterWorkerMetaTypes()
{
    qRegisterMetaType<QIntList>("QIntList");
}

void DiscoverThread::run()
{
    QStringList deviceNameList;
    QIntList deviceIndexList;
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
            // A module another Calyx process is updating is left at once.
            if (const qint64 holder = serialRead ? UpdateClaim::HolderOf(serialNumber) : 0) {
                serial->Close();
                claimed << ClaimedPort{port, serial->PortPath(port), serialNumber, holder};
                qCDebug(lcThreads) << "module on port" << port << serialNumber << "under update by" << holder;
                continue;
            }
            deviceNameList << QStringLiteral("Port:%1 (%2)").arg(port).arg(name);
            deviceIndexList << port;
            serialIDList << (serialRead ? serialNumber : QStringLiteral("%1").arg(port));
            qCDebug(lcThreads) << "module on port" << port << name << serialNumber;
        }
        serial->Close();
    }

    {
        QMutexLocker lock(&mFailuresMutex);
        mLastOpenFailures = failures;
        mLastClaimedPorts = claimed;
    }
    if (deviceNameList.isEmpty())
        emit PostAppStatusMessage(tr("No Orvex Converter Devices found"));
    else
        emit PostAppStatusMessage(tr("Found %1 Orvex converter devices").arg(deviceNameList.size()));
    emit PostDeviceAddedList(deviceNameList, deviceIndexList, serialIDList);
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
