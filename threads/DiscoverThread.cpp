#include "threads/DiscoverThread.h"

#include "engine/CCmdEngine.h"
#include "link/CSerialIF.h"
#include "link/Log.h"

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
    for (int port = 0; port < count; ++port) {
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
        if (probe == 0 || probe == -2) {
            QString name;
            mEngine->GetModuleName(name);
            if (name.isEmpty())
                name = QCoreApplication::translate("QObject", "untitled");
            deviceNameList << QStringLiteral("Port:%1 (%2)").arg(port).arg(name);
            deviceIndexList << port;
            QString serialNumber;
            if (mEngine->GetSerialNumber(serialNumber) != 0)
                serialIDList << QStringLiteral("%1").arg(port);
            else
                serialIDList << serialNumber;
            qCDebug(lcThreads) << "module on port" << port << name << serialNumber;
        }
        serial->Close();
    }

    {
        QMutexLocker lock(&mFailuresMutex);
        mLastOpenFailures = failures;
    }
    if (deviceNameList.isEmpty())
        emit PostAppStatusMessage(tr("No Orvex Converter Devices found"));
    else
        emit PostAppStatusMessage(QStringLiteral("Found %1 Orvex converter devices").arg(deviceNameList.size()));
    emit PostDeviceAddedList(deviceNameList, deviceIndexList, serialIDList);
}

PortOpenFailures DiscoverThread::LastOpenFailures() const
{
    QMutexLocker lock(&mFailuresMutex);
    return mLastOpenFailures;
}
