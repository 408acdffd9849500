/*
 * Decides which release an update installs on the connected module, and what that release means
 * for it. Identification enters through SelectForModule, which loads the catalog of the reported
 * type, picks an assembly, and lets SelectRecoveryRelease replace both for a module in safe boot.
 * The questions asked later (items pending, downgrade, minutes, recovery need) combine that stored
 * choice with the engine's live module description, so they mean something only after a selection.
 * The current choice is a pointer into the catalog held here, so loading a catalog must be
 * followed at once by choosing again, under the same lock.
 */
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
    // The early return below leaves catalog, choice and record as the safe-boot identification set
    // them; the device path must match, so another module on another port does not inherit them.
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

PortCues ModuleRelease::ConnectedCues() const
{
    const CSerialIF& link = mServices.SerialLink();
    const int port = link.OpenPortNumber();
    PortCues cues = PortCues::OfPort(port, link.PortPath(port));
    if (!Connected())
        return cues;
    const CModuleInfo& module = mEngine.Module();
    cues.inSafeBoot = module.mRunState == CModuleInfo::kRunSafeBoot;
    // The serial number is left blank in safe boot, so matching has to rest on the port and the
    // safe-boot version.
    cues.serial = cues.inSafeBoot ? QString() : module.mSerialNumber;
    const CVersion safeBoot = module.mSafeBoot.mVersion;
    if (!safeBoot.IsNone())
        cues.safeBoot = QStringLiteral("%1.%2").arg(safeBoot.mMajor).arg(safeBoot.mMinor);
    return cues;
}

// Called with mMutex held by SelectForModule. The mutex is not recursive, so nothing here may call
// Record(), RecoverySerial() or another method that locks it.
void ModuleRelease::SelectRecoveryRelease()
{
    // Everything found by the previous identification is dropped before the first return, so a
    // module that is gone or runs its application keeps no recovery record or type.
    mRecord.reset();
    mUnfinished.reset();
    mMatch = SafeBootMatch();
    mRecoveryType = 0;
    mRecoveryDevice.clear();
    if (!Connected())
        return;
    if (mEngine.Module().mRunState != CModuleInfo::kRunSafeBoot) {
        // A module whose update left its record behind has not been given
        // the whole release (the last step, at least, is missing).
        if (!IsManufacturingRunMode())
            mUnfinished = UnfinishedRecordOf(mEngine.Module().mSerialNumber, RecoveryRecords::All());
        return;
    }
    const PortCues self = ConnectedCues();
    mRecoveryDevice = self.device;
    const QList<RecoveryRecord> records = RecoveryRecords::All();
    if (mModulesSeenKnown) {
        // The other modules seen take part in the match: their cues can rule out a record that
        // would otherwise fit.
        mMatch = MatchSafeBootModule(self, mModulesSeen, records);
    } else {
        // Nobody has looked at the other ports: no record is proven.
        mMatch.candidates = MatchSafeBootModule(self, {}, records).candidates;
        // Only the candidates are kept from a match against an empty list; its verdict is
        // replaced, because an empty list here means not looked, not that no other module is
        // present.
        mMatch.verdict = mMatch.candidates.isEmpty() ? SafeBootMatch::Verdict::NoRecord : SafeBootMatch::Verdict::Unknown;
    }
    if (mMatch.IsProven()) {
        mRecord = mMatch.record;
    } else if (!mRecoverySerialNamed.isEmpty()) {
        // Only candidates are searched, so a named serial number that belongs to no candidate
        // leaves mRecord empty.
        for (const RecoveryRecord& r : mMatch.candidates)
            if (r.serial == mRecoverySerialNamed)
                mRecord = r;
    }
    // Stays empty unless a record of the very type chosen supplies it. For example, a proven
    // record of type 5 that is not installed, with type 7 named by the user, gives type 7 and no
    // board.
    QString board;
    if (mMatch.IsProven() && mTypes.HasType(mRecord->type)) {
        mRecoveryType = mRecord->type;
        board = mRecord->assembly;
    } else if (IsManufacturingRunMode() && !mMatch.IsProven()) {
        return; // the manufacturing sequence gives a blank module its application alone
    } else if (mRecoveryModel > 0 && mTypes.HasType(mRecoveryModel)) {
        // The user's word: the type named, the board of the record named
        // when it is of that type.
        mRecoveryType = mRecoveryModel;
        if (mRecord && mRecord->type == mRecoveryModel)
            board = mRecord->assembly;
    } else if (mMatch.verdict == SafeBootMatch::Verdict::NoRecord && mTypes.mTypeFolders.size() == 1) {
        mRecoveryType = mTypes.mTypeFolders.begin()->first;
    }
    // Without a type, the catalog and choice made by SelectForModule from the reported type stay
    // in place.
    if (mRecoveryType == 0)
        return;
    mEngine.LoadAssemblyCatalog(mRecoveryType, mCatalog);
    mCurrent = SelectAssembly(mCatalog, CVersion::None(), board);
}

void ModuleRelease::SetModulesSeen(const QList<PortCues>& modules)
{
    QMutexLocker lock(&mMutex);
    mModulesSeen = modules;
    // Set even for an empty list: a look that found nothing still counts as a look. The match
    // itself changes only at the next SelectForModule.
    mModulesSeenKnown = true;
}

std::optional<RecoveryRecord> ModuleRelease::Record() const
{
    QMutexLocker lock(&mMutex);
    return mRecord;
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
    // The release is compared again, so an assembly of any other release is refused and the
    // earlier choice stays.
    if (!chosen || chosen->mRelease != release)
        return false;
    mCurrent = chosen;
    return true;
}

CAssemblyInfo ModuleRelease::Chosen() const
{
    QMutexLocker lock(&mMutex);
    // Copied under the lock, because a later catalog load would leave a stage thread's pointer
    // dangling.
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
    // Example, not forced: a module in safe boot (1) with a differing application (1) and one FPGA
    // whose image differs (1) and which has two lookup tables (2) gives 5.
    int n = module.mRunState == CModuleInfo::kRunSafeBoot ? 1 : 0;
    if (module.mCncApp.mVersion != release.mCncApp.mVersion || forced)
        ++n;
    int result = 0;
    std::vector<uint8_t> ids;
    release.GetFpgaIds(ids);
    for (const uint8_t id : ids) {
        const CFpgaInfo* fpga = module.GetFpga(id);
        if (!fpga) {
            // A missing FPGA counts as one item; its tables are not counted, since they are walked
            // through the module's own FPGA entry.
            ++n;
            result = EngineStatus::kMissingFpga;
            continue;
        }
        result = 0;
        const bool fpgaPending = fpga->mInstalledVersion != release.GetFpgaVersion(id) || forced;
        if (fpgaPending)
            ++n;
        // A pending FPGA image makes each of its tables pending too, even those whose version
        // already matches.
        for (const auto& [lutId, table] : fpga->mLookupTables)
            if (table.mInstalledVersion != release.GetLookupTableVersion(id, lutId) || fpgaPending)
                ++n;
    }
    // An update that stopped before its last step: the release number is
    // the item left.
    if (!forced && mUnfinished && module.mRunState == CModuleInfo::kRunApplication && module.mRelease != release.mRelease)
        ++n;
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
    // A module in safe boot takes as long as the type it is given.
    switch (mRecoveryType > 0 ? static_cast<uint32_t>(mRecoveryType) : mEngine.Module().mTypeId) {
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
    // Run states other than application and safe boot end here with no need, since NeedsRecovery
    // accepts safe boot alone.
    if (module.mRunState != CModuleInfo::kRunApplication)
        return NeedsRecovery() ? RecoveryNeed::NoApplication() : RecoveryNeed();
    if (IsManufacturingRunMode())
        return RecoveryNeed();
    // What the catalog check finds takes precedence; a leftover record is reported only when that
    // check finds nothing.
    const RecoveryNeed need = AssessRecoveryNeed(mCatalog, module);
    if (!need.Needed() && mUnfinished)
        return RecoveryNeed::Unfinished();
    return need;
}

bool ModuleRelease::NeedsRecovery() const
{
    if (!Connected() || mEngine.Module().mRunState != CModuleInfo::kRunSafeBoot)
        return false;
    // In a manufacturing run mode a blank module without a record is expected and gives false;
    // with a record it gives true.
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
