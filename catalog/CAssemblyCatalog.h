#pragma once

#include "model/CFirmwareFile.h"
#include "model/CVersion.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

class CAssembliesXMLIF;

// One FPGA of an assembly: its image and the lookup tables loaded into it.
struct CAssemblyFpgaInfo
{
    CVersion mVersion = CVersion::None();
    QString mFile;
    std::map<uint8_t, CFirmwareFile> mLookupTables;

    // 255.255 / empty text when the table is absent.
    CVersion GetLookupTableVersion(uint8_t tableId) const;
    QString GetLookupTableFile(uint8_t tableId) const;
};

// One assembly of a module type: a release, optionally for one board
// assembly number, with the files that make it up.
struct CAssemblyInfo
{
    uint8_t mId = 0;
    CVersion mRelease = CVersion::None();
    QString mBoardAssembly;
    QString mModuleTypeFile;
    CFirmwareFile mSafeBoot{CVersion::None(), QString()};
    CFirmwareFile mCncApp{CVersion::None(), QString()};
    std::map<uint8_t, CAssemblyFpgaInfo> mFpgas;
    // Files of this assembly that CAssemblyCatalog::RefuseFilesOutside
    // refused, one catalog error each; an assembly with any is not installed.
    QStringList mRefusals;

    // The FPGA IDs, ascending (ids is cleared first).
    void GetFpgaIds(std::vector<uint8_t>& ids) const;
    // 255.255 / empty text when the FPGA (or the table) is absent.
    CVersion GetFpgaVersion(uint8_t fpgaId) const;
    QString GetFpgaFile(uint8_t fpgaId) const;
    CVersion GetLookupTableVersion(uint8_t fpgaId, uint8_t tableId) const;
    QString GetLookupTableFile(uint8_t fpgaId, uint8_t tableId) const;
};

// The assemblies of one module type keyed by assembly ID, ascending.
class CAssemblyCatalog
{
public:
    // Replaces the whole catalog with the assemblies of a loaded reader. A
    // reader without a document (failed load) or a null reader empties it.
    void Fill(CAssembliesXMLIF* reader);

    // Checks every file name of every assembly against the type's folder
    // (CatalogFiles::Refusal): each refused one becomes a catalog error that
    // names the assembly, the entry and the file, kept in the assembly's
    // mRefusals. Returns all of them.
    QStringList RefuseFilesOutside(const QString& baseDir, const QString& typeFolder);

    CAssemblyInfo* GetAssembly(uint8_t id);
    const CAssemblyInfo* GetAssembly(uint8_t id) const;

    bool IsEmpty() const { return mAssemblies.empty(); }
    void Clear() { mAssemblies.clear(); }

    std::map<uint8_t, CAssemblyInfo> mAssemblies;
};
