// Recovery of a module left in its safe-boot firmware. Such a module tells
// neither its serial number nor its type, so the session takes the type (and
// serial number) from the recovery record written when its update started,
// else from the user, else from the only installed module type, and an
// update sends it the whole release of that type.
#include "app/ModuleSession.h"

#include "catalog/CModuleTypes.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "link/Log.h"

#include <QMutexLocker>

bool ModuleSession::NeedsRecovery() const
{
    if (!IsConnected() || mEngine->Module().mRunState != CModuleInfo::kRunSafeBoot)
        return false;
    return mRecoveryRecord.has_value() || !IsManufacturingRunMode();
}

QString ModuleSession::RecoverySerial() const
{
    QMutexLocker lock(&mSharedMutex);
    return mRecoveryRecord ? mRecoveryRecord->serial : QString();
}

void ModuleSession::SelectRecoveryRelease()
{
    // Called under mSharedMutex, after the module's own release selection.
    mRecoveryRecord.reset();
    mRecoveryType = 0;
    if (!mEngine->IsConnected() || mEngine->Module().mRunState != CModuleInfo::kRunSafeBoot)
        return;
    const int port = mAppIF->SerialLink().OpenPortNumber();
    const QString device = mAppIF->SerialLink().PortPath(port);
    if (!device.isEmpty())
        mRecoveryRecord = RecoveryRecords::Find(device);
    QString board;
    if (mRecoveryRecord && mModuleTypes->HasType(mRecoveryRecord->type)) {
        mRecoveryType = mRecoveryRecord->type;
        board = mRecoveryRecord->assembly;
    } else if (IsManufacturingRunMode()) {
        return; // the manufacturing sequence gives a blank module its application alone
    } else if (mRecoveryModel > 0 && mModuleTypes->HasType(mRecoveryModel)) {
        mRecoveryType = mRecoveryModel;
    } else if (mModuleTypes->mTypeFolders.size() == 1) {
        mRecoveryType = mModuleTypes->mTypeFolders.begin()->first;
    }
    if (mRecoveryType == 0)
        return;
    mChain.SetIdentifiedModuleType(mRecoveryType);
    mEngine->LoadAssemblyCatalog(mRecoveryType, mReleaseCatalog);
    mCurrentRelease = SelectAssembly(mReleaseCatalog, CVersion::None(), board);
}

void ModuleSession::WriteRecoveryRecord(const QString& serial)
{
    const CPosixSerialIF& link = mAppIF->SerialLink();
    RecoveryRecord record;
    record.serial = serial;
    record.type = mRecoveryType > 0 && NeedsRecovery() ? mRecoveryType : static_cast<int>(mEngine->Module().mTypeId);
    record.assembly = mRecoveryRecord && NeedsRecovery() ? mRecoveryRecord->assembly : mEngine->Module().mBoardAssembly;
    record.fromRelease = mUpdateStartTexts.installed;
    record.toRelease = mCurrentRelease ? VersionText(mCurrentRelease->mRelease) : QString();
    record.port = link.OpenPortNumber();
    record.device = link.PortPath(record.port);
    record.usbPath = RecoveryRecords::UsbPathOf(record.device);
    record.time = QDateTime::currentDateTimeUtc();
    mRecoveryDevice = record.device;
    if (record.device.isEmpty() || record.type <= 0)
        return;
    QString error;
    if (!RecoveryRecords::Write(record, &error))
        qCWarning(lcApp).noquote() << "recovery record not written:" << error;
}

void ModuleSession::RemoveRecoveryRecord()
{
    if (!mRecoveryDevice.isEmpty())
        RecoveryRecords::Remove(mRecoveryDevice);
    mRecoveryDevice.clear();
}

QString ModuleSession::RecoveryNote() const
{
    if (!NeedsRecovery())
        return QString();
    if (mRecoveryType == 0 || !mCurrentRelease)
        return tr("Needs recovery: no application; module type unknown.");
    return tr("Needs recovery: no application. Update restores %1.").arg(VersionText(mCurrentRelease->mRelease));
}

void ModuleSession::PostRecoveryNote()
{
    if (!mUpdateThreadQueue.empty() || !FinalUpdateMessage().isEmpty())
        return;
    const QString note = RecoveryNote();
    if (!note.isEmpty())
        emit PostUpdateProgressMessage(note, 0);
}
