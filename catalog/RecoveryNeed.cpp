/*
 * Decides whether a module needs recovery and words the reason, once in fixed English and once in
 * the user's language. AssessRecoveryNeed tests the run state first, then looks for erased images,
 * and only then compares versions with the assemblies of the catalog through CarriesVersionsOf.
 * The order matters, because an erased image would otherwise be reported as versions that match no
 * release.
 */
#include "catalog/RecoveryNeed.h"

#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"

#include <QCoreApplication>

#include <vector>

QString RecoveryNeed::Reason() const
{
    switch (kind) {
    case Kind::None: return QString();
    case Kind::NoApplication: return QStringLiteral("no application");
    case Kind::FpgaErased: return QStringLiteral("FPGA %1 erased").arg(fpga);
    case Kind::LookupTableErased: return QStringLiteral("lookup table %1 of FPGA %2 erased").arg(table).arg(fpga);
    case Kind::NoRelease: return QStringLiteral("versions match no release");
    case Kind::Unfinished: return QStringLiteral("update not finished");
    }
    // Reached only if kind holds a value outside the enum; a new kind needs a case here and in
    // ReasonText.
    return QString();
}

QString RecoveryNeed::ReasonText() const
{
    switch (kind) {
    case Kind::None: return QString();
    case Kind::NoApplication: return QCoreApplication::translate("RecoveryNeed", "no application");
    case Kind::FpgaErased: return QCoreApplication::translate("RecoveryNeed", "FPGA %1 erased").arg(fpga);
    case Kind::LookupTableErased:
        return QCoreApplication::translate("RecoveryNeed", "lookup table %1 of FPGA %2 erased").arg(table).arg(fpga);
    case Kind::NoRelease: return QCoreApplication::translate("RecoveryNeed", "versions match no release");
    case Kind::Unfinished: return QCoreApplication::translate("RecoveryNeed", "update not finished");
    }
    return QString();
}

namespace
{

// The assembly names the module's versions: its application and every FPGA
// and table of the module that it lists.
bool CarriesVersionsOf(const CModuleInfo& module, const CAssemblyInfo& assembly)
{
    // A version of 0.0 or 255.255 in the assembly counts as not named and is passed over, so an
    // assembly that names nothing of the module matches it.
    if (!assembly.mCncApp.mVersion.IsNone() && assembly.mCncApp.mVersion != module.mCncApp.mVersion)
        return false;
    for (const auto& [id, fpga] : module.mFpgas) {
        const auto named = assembly.mFpgas.find(id);
        if (named == assembly.mFpgas.end())
            continue;
        if (named->second.mVersion != fpga.mInstalledVersion)
            return false;
        for (const auto& [tableId, table] : fpga.mLookupTables) {
            const CVersion wanted = named->second.GetLookupTableVersion(tableId);
            if (!wanted.IsNone() && wanted != table.mInstalledVersion)
                return false;
        }
    }
    return true;
}

}

RecoveryNeed AssessRecoveryNeed(const CAssemblyCatalog& catalog, const CModuleInfo& module)
{
    if (module.mRunState >= 0 && module.mRunState != CModuleInfo::kRunApplication)
        return RecoveryNeed::NoApplication();
    // A negative run state means that it is not known, so nothing is concluded from the versions.
    if (module.mRunState < 0 || catalog.IsEmpty())
        return RecoveryNeed();
    for (const auto& [id, fpga] : module.mFpgas) {
        if (fpga.mInstalledVersion.IsNone())
            return RecoveryNeed{RecoveryNeed::Kind::FpgaErased, id, -1};
        for (const auto& [tableId, table] : fpga.mLookupTables)
            if (table.mInstalledVersion.IsNone())
                return RecoveryNeed{RecoveryNeed::Kind::LookupTableErased, id, tableId};
    }
    // Stays true only if each assembly has a lower release: for a module at 3.0, assemblies 1.0
    // and 2.0 leave it true, and one at 3.0 clears it. A module that reports no release starts
    // with false and must match an assembly.
    bool newer = !module.mRelease.IsNone();
    for (const auto& [id, assembly] : catalog.mAssemblies) {
        if (CarriesVersionsOf(module, assembly))
            return RecoveryNeed();
        if (assembly.mRelease.Key() >= module.mRelease.Key())
            newer = false;
    }
    if (newer)
        return RecoveryNeed();
    return RecoveryNeed{RecoveryNeed::Kind::NoRelease, -1, -1};
}
