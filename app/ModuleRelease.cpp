#include "app/ModuleRelease.h"

#include "app/ReleaseDirection.h"
#include "catalog/CModuleTypes.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"

#include <QMutexLocker>

ModuleRelease::ModuleRelease(CCmdEngine& engine, AppServices& services, CModuleTypes& types)
    : mEngine(engine)
    , mServices(services)
    , mTypes(types)
{
}

bool ModuleRelease::Connected() const
{
    return mEngine.IsConnected();
}

int ModuleRelease::SelectForModule()
{
    QMutexLocker lock(&mMutex);
    const CSerialIF& link = mServices.SerialLink();
    const QString device = link.PortPath(link.OpenPortNumber());
    // A module given its application by a recovery tells no type until the
    // update configures it: on its port it stays the type it is recovered as.
    if (Connected() && mEngine.Module().mTypeId == 0 && mEngine.Module().mRunState == CModuleInfo::kRunApplication &&
        mRecoveryType > 0 && device == mRecoveryDevice)
        return mRecoveryType;
    mEngine.LoadAssemblyCatalog(static_cast<int>(mEngine.Module().mTypeId), mCatalog);
    mCurrent = SelectAssembly(mCatalog, CVersion::None(), mEngine.Module().mBoardAssembly);
    SelectRecoveryRelease();
    return mRecoveryType > 0 ? mRecoveryType : static_cast<int>(mEngine.Module().mTypeId);
}

void ModuleRelease::SelectRecoveryRelease()
{
    mRecord.reset();
    mRecoveryType = 0;
    mRecoveryDevice.clear();
    if (!Connected() || mEngine.Module().mRunState != CModuleInfo::kRunSafeBoot)
        return;
    const CSerialIF& link = mServices.SerialLink();
    const QString device = link.PortPath(link.OpenPortNumber());
    mRecoveryDevice = device;
    if (!device.isEmpty())
        mRecord = RecoveryRecords::Find(device);
    QString board;
    if (mRecord && mTypes.HasType(mRecord->type)) {
        mRecoveryType = mRecord->type;
        board = mRecord->assembly;
    } else if (IsManufacturingRunMode()) {
        return; // the manufacturing sequence gives a blank module its application alone
    } else if (mRecoveryModel > 0 && mTypes.HasType(mRecoveryModel)) {
        mRecoveryType = mRecoveryModel;
    } else if (mTypes.mTypeFolders.size() == 1) {
        mRecoveryType = mTypes.mTypeFolders.begin()->first;
    }
    if (mRecoveryType == 0)
        return;
    mEngine.LoadAssemblyCatalog(mRecoveryType, mCatalog);
    mCurrent = SelectAssembly(mCatalog, CVersion::None(), board);
}

void ModuleRelease::SelectOfType(int type)
{
    QMutexLocker lock(&mMutex);
    mEngine.LoadAssemblyCatalog(type, mCatalog);
    mCurrent = SelectAssembly(mCatalog, CVersion::None(), mEngine.Module().mBoardAssembly);
}

bool ModuleRelease::Select(CVersion release)
{
    QMutexLocker lock(&mMutex);
    const CAssemblyInfo* chosen = SelectAssembly(mCatalog, release, mEngine.Module().mBoardAssembly);
    if (!chosen || chosen->mRelease != release)
        return false;
    mCurrent = chosen;
    return true;
}

CAssemblyInfo ModuleRelease::Chosen() const
{
    QMutexLocker lock(&mMutex);
    return mCurrent ? *mCurrent : CAssemblyInfo();
}

CVersion ModuleRelease::Installed() const
{
    return InstalledRelease(mCatalog, mEngine.Module());
}

int ModuleRelease::CountPendingUpdates(int* count, bool forced) const
{
    *count = 0;
    if (!Connected())
        return EngineStatus::kNotConnected;
    if (!mCurrent)
        return EngineStatus::kNoReleaseSelected;
    const CModuleInfo& module = mEngine.Module();
    const CAssemblyInfo& release = *mCurrent;
    int n = module.mRunState == CModuleInfo::kRunSafeBoot ? 1 : 0;
    if (module.mCncApp.mVersion != release.mCncApp.mVersion || forced)
        ++n;
    int result = 0;
    std::vector<uint8_t> ids;
    release.GetFpgaIds(ids);
    for (const uint8_t id : ids) {
        const CFpgaInfo* fpga = module.GetFpga(id);
        if (!fpga) {
            ++n;
            result = EngineStatus::kMissingFpga;
            continue;
        }
        result = 0;
        const bool fpgaPending = fpga->mInstalledVersion != release.GetFpgaVersion(id) || forced;
        if (fpgaPending)
            ++n;
        for (const auto& [lutId, table] : fpga->mLookupTables)
            if (table.mInstalledVersion != release.GetLookupTableVersion(id, lutId) || fpgaPending)
                ++n;
    }
    *count = n;
    return result;
}

bool ModuleRelease::IsDowngrade(QString* note) const
{
    if (!mCurrent || !Connected())
        return false;
    const CVersion from = mEngine.Module().mRelease;
    const CVersion to = mCurrent->mRelease;
    if (!ReleaseDirection::IsOlder(from, to))
        return false;
    if (note)
        *note = ReleaseDirection::OlderNote(from, to);
    return true;
}

int ModuleRelease::UpdateMinutes() const
{
    switch (mEngine.Module().mTypeId) {
    case CatalogNames::kTypeKite3G: return 7;
    case CatalogNames::kTypeMoth2: return 3;
    case CatalogNames::kTypeKite3D: return 12;
    default: return 1;
    }
}

RecoveryNeed ModuleRelease::Need() const
{
    if (!Connected())
        return RecoveryNeed();
    const CModuleInfo& module = mEngine.Module();
    if (module.mRunState != CModuleInfo::kRunApplication)
        return NeedsRecovery() ? RecoveryNeed::NoApplication() : RecoveryNeed();
    if (IsManufacturingRunMode())
        return RecoveryNeed();
    return AssessRecoveryNeed(mCatalog, module);
}

bool ModuleRelease::NeedsRecovery() const
{
    if (!Connected() || mEngine.Module().mRunState != CModuleInfo::kRunSafeBoot)
        return false;
    return mRecord.has_value() || !IsManufacturingRunMode();
}

QString ModuleRelease::RecoverySerial() const
{
    QMutexLocker lock(&mMutex);
    return mRecord ? mRecord->serial : QString();
}

QString ModuleRelease::RecoveryAssembly() const
{
    QMutexLocker lock(&mMutex);
    return mRecord ? mRecord->assembly : QString();
}
