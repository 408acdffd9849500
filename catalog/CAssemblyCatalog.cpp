/*
 * Copies the reader's short-lived element objects into plain maps keyed by ID, which then serve
 * lookups without the XML. Fill rebuilds the whole catalog; RefuseFilesOutside then checks the
 * stored file names and records refusals in the assemblies. Fill discards earlier refusals, so the
 * check must be run again after each Fill. Lookups use find instead of operator[], so asking for
 * an absent ID never adds an empty entry.
 */
#include "catalog/CAssemblyCatalog.h"

#include "catalog/CAssembliesXMLIF.h"
#include "catalog/CatalogFiles.h"
#include "catalog/OwnedList.h"

CVersion CAssemblyFpgaInfo::GetLookupTableVersion(uint8_t tableId) const
{
    const auto it = mLookupTables.find(tableId);
    return it == mLookupTables.end() ? CVersion::None() : it->second.mVersion;
}

QString CAssemblyFpgaInfo::GetLookupTableFile(uint8_t tableId) const
{
    const auto it = mLookupTables.find(tableId);
    return it == mLookupTables.end() ? QString() : it->second.mFile;
}

// The ascending order comes from the std::map keys: FPGAs read as 4, 1 are returned as 1, 4.
void CAssemblyInfo::GetFpgaIds(std::vector<uint8_t>& ids) const
{
    ids.clear();
    for (const auto& entry : mFpgas)
        ids.push_back(entry.first);
}

CVersion CAssemblyInfo::GetFpgaVersion(uint8_t fpgaId) const
{
    const auto it = mFpgas.find(fpgaId);
    return it == mFpgas.end() ? CVersion::None() : it->second.mVersion;
}

QString CAssemblyInfo::GetFpgaFile(uint8_t fpgaId) const
{
    const auto it = mFpgas.find(fpgaId);
    return it == mFpgas.end() ? QString() : it->second.mFile;
}

// A missing FPGA and a missing table give the same result, so a caller that must tell them apart
// has to check the FPGA IDs first.
CVersion CAssemblyInfo::GetLookupTableVersion(uint8_t fpgaId, uint8_t tableId) const
{
    const auto it = mFpgas.find(fpgaId);
    return it == mFpgas.end() ? CVersion::None() : it->second.GetLookupTableVersion(tableId);
}

QString CAssemblyInfo::GetLookupTableFile(uint8_t fpgaId, uint8_t tableId) const
{
    const auto it = mFpgas.find(fpgaId);
    return it == mFpgas.end() ? QString() : it->second.GetLookupTableFile(tableId);
}


void CAssemblyCatalog::Fill(CAssembliesXMLIF* reader)
{
    // Cleared before the null check, so that a null reader also leaves an empty catalog.
    mAssemblies.clear();
    if (!reader)
        return;

    QList<CAssemblyXMLIF*> list;
    reader->GetAssemblies(list);
    // GetAssemblies hands over raw pointers that the caller must delete, hence TakeOwnership here
    // and for the nested lists below.
    for (const auto& assembly : TakeOwnership(list)) {
        const uint8_t id = assembly->GetId();
        CAssemblyInfo& info = mAssemblies[id];
        // operator[] returns the existing entry when an ID repeats, so it is reset first and the
        // last one wins. If assembly 3 appears twice and only the first has FPGA 1, the result has
        // no FPGA 1.
        info = CAssemblyInfo();
        info.mId = id;
        info.mRelease = assembly->GetReleaseVersion();
        info.mBoardAssembly = assembly->GetBoardAssembly();
        info.mModuleTypeFile = assembly->GetModuleTypeFile();
        info.mSafeBoot = CFirmwareFile{assembly->GetSafeBootVersion(), assembly->GetSafeBootFile()};
        info.mCncApp = CFirmwareFile{assembly->GetCncAppVersion(), assembly->GetCncAppFile()};
        info.mFpgas.clear();

        QList<CAssemblyFPGAXMLIF*> fpgaList;
        assembly->GetFpgas(fpgaList);
        for (const auto& fpga : TakeOwnership(fpgaList)) {
            CAssemblyFpgaInfo& fpgaInfo = info.mFpgas[fpga->GetId()];
            // Same reset for a repeated FPGA ID, so lookup tables of the earlier entry do not mix
            // with the later one.
            fpgaInfo = CAssemblyFpgaInfo();
            fpgaInfo.mVersion = fpga->GetVersion();
            fpgaInfo.mFile = fpga->GetFileName();

            QList<CAssemblyLookupTableXMLIF*> tableList;
            fpga->GetLookupTables(tableList);
            for (const auto& table : TakeOwnership(tableList))
                fpgaInfo.mLookupTables[table->GetId()] = CFirmwareFile{table->GetVersion(), table->GetFileName()};
        }
    }
}

QStringList CAssemblyCatalog::RefuseFilesOutside(const QString& baseDir, const QString& typeFolder)
{
    QStringList all;
    for (auto& entry : mAssemblies) {
        const uint8_t id = entry.first;
        CAssemblyInfo& info = entry.second;
        // Starting afresh keeps a second run from listing the same refusals twice.
        info.mRefusals.clear();
        const QString assembly = QStringLiteral("assembly %1 (release %2.%3)")
                                     .arg(id)
                                     .arg(info.mRelease.mMajor)
                                     .arg(info.mRelease.mMinor);
        const auto check = [&](const QString& entry, const QString& file) {
            const QString reason = CatalogFiles::Refusal(baseDir, typeFolder, file);
            // The four-argument arg() substitutes in one pass, so a file name containing "%4"
            // stays literal. Chained arg() calls would replace it with the reason.
            if (!reason.isEmpty())
                info.mRefusals << QStringLiteral("%1, %2: the file \"%3\" is refused: %4").arg(assembly, entry, file, reason);
        };
        check(QStringLiteral("ModuleType"), info.mModuleTypeFile);
        check(QStringLiteral("SafeBoot"), info.mSafeBoot.mFile);
        check(QStringLiteral("CNCApp"), info.mCncApp.mFile);
        // Goes by ascending ID, each FPGA's image before its tables; table 2 of FPGA 1 is reported
        // as "FPGA 1 LookupTable 2".
        for (const auto& [fpgaId, fpga] : info.mFpgas) {
            check(QStringLiteral("FPGA %1").arg(fpgaId), fpga.mFile);
            for (const auto& [tableId, table] : fpga.mLookupTables)
                check(QStringLiteral("FPGA %1 LookupTable %2").arg(fpgaId).arg(tableId), table.mFile);
        }
        // A refusal does not end the loop, so one run reports the problems of the whole catalog.
        all += info.mRefusals;
    }
    return all;
}

// The pointer refers into the map: it stays valid while other assemblies are added, but not past
// Fill or Clear. An unknown ID gives nullptr.
CAssemblyInfo* CAssemblyCatalog::GetAssembly(uint8_t id)
{
    const auto it = mAssemblies.find(id);
    return it == mAssemblies.end() ? nullptr : &it->second;
}

const CAssemblyInfo* CAssemblyCatalog::GetAssembly(uint8_t id) const
{
    const auto it = mAssemblies.find(id);
    return it == mAssemblies.end() ? nullptr : &it->second;
}
