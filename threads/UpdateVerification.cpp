/*
 * Decides after an update whether the module matches the release. ReadModuleVersions refreshes the
 * engine's module description from the module, and ReleaseMismatch then compares that description
 * with the release without talking to the module itself, so the read has to come first. The
 * comparison goes from the run state to the application and on to the FPGAs with their lookup
 * tables, and it stops at the first difference, which it returns as translated text.
 */
#include "threads/UpdateVerification.h"

#include "engine/CCmdEngine.h"
#include "engine/StatusCodes.h"

#include <QCoreApplication>

#include <vector>

namespace UpdateVerification
{

namespace
{

// "the module reports ITEM at V; the release has W", or "has ITEM erased" for
// an item that reads as erased flash.
QString Difference(const QString& item, CVersion reported, CVersion wanted)
{
    if (reported.IsNone())
        return QCoreApplication::translate("UpdateVerification", "the module reports %1 erased; the release has %2").arg(item, RawVersionText(wanted));
    return QCoreApplication::translate("UpdateVerification", "the module reports %1 at %2; the release has %3")
        .arg(item, RawVersionText(reported), RawVersionText(wanted));
}

}

QString RawVersionText(CVersion version)
{
    return QStringLiteral("%1.%2").arg(version.mMajor).arg(version.mMinor);
}

int ReadModuleVersions(CCmdEngine& engine)
{
    CModuleInfo& module = engine.Module();
    std::vector<uint8_t> ids;
    module.GetFpgaIds(ids);
    // Cleared before anything is read, so that a revision the read does not deliver stays none
    // instead of keeping its value from before the update.
    for (const uint8_t id : ids) {
        CFpgaInfo* fpga = module.GetFpga(id);
        fpga->mInstalledVersion = CVersion::None();
        for (auto& entry : fpga->mLookupTables)
            entry.second.mInstalledVersion = CVersion::None();
    }
    const int r = engine.ReadModuleStatus();
    if (r != 0) {
        // The FPGA and table versions are already none here; with the application cleared too, no
        // earlier version can pass for a fresh one.
        module.mCncApp.mVersion = CVersion::None();
        return EngineStatus::kNoModuleInformation;
    }
    engine.ReadInstalledVersions();
    return 0;
}

QString ReleaseMismatch(const CModuleInfo& module, const CAssemblyInfo& release)
{
    if (module.mRunState != CModuleInfo::kRunApplication)
        return QCoreApplication::translate("UpdateVerification", "the module runs its safe-boot firmware, not the application");
    const CVersion app = release.mCncApp.mVersion;
    // A release without an application version skips this check.
    if (!app.IsNone() && module.mCncApp.mVersion != app) {
        if (module.mCncApp.mVersion.IsNone())
            return QCoreApplication::translate("UpdateVerification", "the module reports no application; the release has %1").arg(RawVersionText(app));
        return Difference(QCoreApplication::translate("UpdateVerification", "application"), module.mCncApp.mVersion, app);
    }
    // The ids come from the release, so an FPGA that only the module has is not compared.
    std::vector<uint8_t> ids;
    release.GetFpgaIds(ids);
    for (const uint8_t id : ids) {
        const CVersion wanted = release.GetFpgaVersion(id);
        const CFpgaInfo* fpga = module.GetFpga(id);
        if (!fpga)
            return QCoreApplication::translate("UpdateVerification", "the module type has no FPGA %1; the release has %2").arg(id).arg(RawVersionText(wanted));
        if (fpga->mInstalledVersion != wanted)
            return Difference(QCoreApplication::translate("UpdateVerification", "FPGA %1").arg(id), fpga->mInstalledVersion, wanted);
        // Walks the module's tables of this FPGA; one that the release gives no version for is
        // passed over.
        for (const auto& [lutId, table] : fpga->mLookupTables) {
            const CVersion tableWanted = release.GetLookupTableVersion(id, lutId);
            if (tableWanted.IsNone())
                continue;
            if (table.mInstalledVersion != tableWanted)
                return Difference(QCoreApplication::translate("UpdateVerification", "lookup table %1 of FPGA %2").arg(lutId).arg(id), table.mInstalledVersion,
                                  tableWanted);
        }
    }
    return QString();
}

}
