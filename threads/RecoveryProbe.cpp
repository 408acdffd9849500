/*
 * Fills a local CModuleInfo step by step and hands it to AssessRecoveryNeed. Each step rests on
 * the one before: the type picks the catalog, the release picks the assembly, and the assembly's
 * type file says which FPGAs and tables to ask about. A failed request ends the probe with a
 * default RecoveryNeed.
 */
#include "threads/RecoveryProbe.h"

#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypeXMLIF.h"
#include "catalog/ModuleDescription.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"
#include "link/CAppIF.h"

#include <memory>

RecoveryNeed ProbeRecoveryNeed(CCmdEngine& engine)
{
    CModuleProtocol& protocol = engine.Protocol();
    CModuleProtocol::ModuleStatus status;
    if (protocol.GetModuleStatus(status) != 0)
        return RecoveryNeed();
    CModuleInfo module;
    module.mCncApp.mVersion = CVersion(status.mCncAppMajor, status.mCncAppMinor);
    module.mSafeBoot.mVersion = CVersion(status.mSafeBootMajor, status.mSafeBootMinor);
    module.mRunState = status.mRunState;
    // Settled before type and release are asked for, so this verdict does not depend on those
    // requests succeeding.
    if (module.mRunState != CModuleInfo::kRunApplication)
        return RecoveryNeed::NoApplication();

    int type = 0;
    unsigned char major = 255, minor = 255;
    if (protocol.GetModuleType(type) != 0 || type == 0 || protocol.GetReleaseVersion(major, minor) != 0
        || protocol.GetBoardAssembly(module.mBoardAssembly) != 0)
        return RecoveryNeed();
    module.mRelease = CVersion(major, minor);
    CAssemblyCatalog catalog;
    engine.LoadAssemblyCatalog(type, catalog);
    if (catalog.IsEmpty() || !engine.App())
        return RecoveryNeed();

    // The module type file of the assembly of its release, as identification reads it.
    const CAssemblyInfo* assembly = FindAssemblyByRelease(catalog, module.mRelease);
    // Without an accepted assembly or a reader no description is loaded; the verdict then rests on
    // the versions and board assembly read above.
    if (assembly && assembly->mRefusals.isEmpty()) {
        std::unique_ptr<CModuleTypeXMLIF> reader(engine.App()->CreateModuleTypeReader());
        if (reader)
            LoadModuleDescription(module, reader.get(),
                                  QStringLiteral("%1/%2").arg(engine.App()->GetBaseDirectory(), assembly->mModuleTypeFile));
    }
    for (auto& [id, fpga] : module.mFpgas) {
        // major and minor are reused for each revision, so a failed read must return before the
        // previous pair is stored as this item's version.
        if (protocol.ReadFpgaRevision(fpga.mInterface, fpga.mDeviceId, fpga.mFirmwareRevisionStart, major, minor) != 0)
            return RecoveryNeed();
        fpga.mInstalledVersion = CVersion(major, minor);
        for (auto& [tableId, table] : fpga.mLookupTables) {
            if (protocol.ReadLutRevision(fpga.mInterface, fpga.mDeviceId, table.mId, table.mStart + 1, major, minor) != 0)
                return RecoveryNeed();
            table.mInstalledVersion = CVersion(major, minor);
        }
    }
    return AssessRecoveryNeed(catalog, module);
}
