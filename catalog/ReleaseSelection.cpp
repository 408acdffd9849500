/*
 * Picks the assembly to install from a catalog and checks which release a module really carries.
 * Releases are ordered by their Key(), while the loops rely on the catalog giving its assemblies
 * in ascending ID to settle ties. The assemblies returned are pointers into the catalog, so they
 * are valid only as long as it lives unchanged.
 */
#include "catalog/ReleaseSelection.h"

#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"

#include <QStringList>

#include <algorithm>
#include <utility>

const CAssemblyInfo* LatestAssembly(const CAssemblyCatalog& catalog)
{
    const CAssemblyInfo* latest = nullptr;
    for (const auto& entry : catalog.mAssemblies) {
        // Strictly greater, so that a later assembly of the same release does not replace the
        // first.
        if (!latest || entry.second.mRelease.Key() > latest->mRelease.Key())
            latest = &entry.second;
    }
    return latest;
}

const CAssemblyInfo* FindAssemblyByRelease(const CAssemblyCatalog& catalog, CVersion release)
{
    if (release.IsNone())
        return LatestAssembly(catalog);
    for (const auto& entry : catalog.mAssemblies) {
        if (entry.second.mRelease == release)
            return &entry.second;
    }
    return nullptr;
}

void AssemblyIdsNewestFirst(const CAssemblyCatalog& catalog, std::vector<uint8_t>& ids)
{
    std::vector<std::pair<uint16_t, uint8_t>> keyed;
    for (const auto& entry : catalog.mAssemblies)
        keyed.emplace_back(entry.second.mRelease.Key(), entry.first);
    // Sorts oldest first, since inserting each ID at the front below turns the order round. IDs 1,
    // 2 and 3 with releases 1.0, 2.0 and 2.0 sort as 1, 2, 3 and end up as 3, 2, 1.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : keyed)
        ids.insert(ids.begin(), item.second);
}

const CAssemblyInfo* SelectAssembly(const CAssemblyCatalog& catalog, CVersion release, const QString& board)
{
    if (release.IsNone()) {
        std::vector<uint8_t> ids;
        AssemblyIdsNewestFirst(catalog, ids);
        if (ids.empty())
            return nullptr;
        release = catalog.GetAssembly(ids.front())->mRelease;
    }

    std::vector<const CAssemblyInfo*> candidates;
    for (const auto& entry : catalog.mAssemblies) {
        if (entry.second.mRelease == release)
            candidates.push_back(&entry.second);
    }
    if (candidates.empty())
        return nullptr;

    // Without a board number a single candidate is taken even if it is made for one board; among
    // several only the generic one will do.
    if (board.isEmpty() && candidates.size() == 1)
        return candidates.front();
    if (!board.isEmpty()) {
        for (const CAssemblyInfo* candidate : candidates) {
            if (candidate->mBoardAssembly == board)
                return candidate;
        }
    }
    for (const CAssemblyInfo* candidate : candidates) {
        if (candidate->mBoardAssembly.isEmpty())
            return candidate;
    }
    return nullptr;
}

CVersion InstalledRelease(const CAssemblyCatalog& catalog, const CModuleInfo& module)
{
    const CVersion none = CVersion::None();
    if (module.mRelease.IsNone())
        return none;

    const CAssemblyInfo* assembly = nullptr;
    for (const auto& entry : catalog.mAssemblies) {
        if (entry.second.mRelease == module.mRelease) {
            assembly = &entry.second;
            break;
        }
    }
    // A release that the catalog does not list cannot be checked, so the reported one is returned
    // as it is.
    if (!assembly)
        return module.mRelease;

    if (assembly->mSafeBoot.mVersion != module.mSafeBoot.mVersion ||
        assembly->mCncApp.mVersion != module.mCncApp.mVersion)
        return none;
    if (!assembly->mBoardAssembly.isEmpty() && assembly->mBoardAssembly != module.mBoardAssembly)
        return none;

    for (const auto& [fpgaId, fpga] : module.mFpgas) {
        const CVersion expected = assembly->GetFpgaVersion(fpgaId);
        // An FPGA or table that the assembly gives no version for counts as a contradiction here,
        // unlike in AssessRecoveryNeed, which passes over it.
        if (expected.IsNone() || fpga.mInstalledVersion != expected)
            return none;
        for (const auto& [tableId, table] : fpga.mLookupTables) {
            const CVersion expectedTable = assembly->GetLookupTableVersion(fpgaId, tableId);
            if (expectedTable.IsNone() || table.mInstalledVersion != expectedTable)
                return none;
        }
    }
    return module.mRelease;
}
