// Fuzzes the assembly catalog reader, the in-memory catalog, the release
// selection over it and the scan of a types folder holding the catalog.
#include "FuzzSupport.h"

#include "catalog/CAssembliesXML.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypes.h"
#include "catalog/ReleaseSelection.h"
#include "model/CModuleInfo.h"

#include <QDir>

// Feeds one input through the catalog code as a file and checks what must hold between the
// results. Check aborts on a broken rule, which the fuzzer reports as a crash. A failed load does
// not end the run: the later steps must also cope with the empty catalog it leaves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    // WriteInput aborts when it cannot open its file, and QFile creates no folders, so the path
    // must exist first.
    QDir().mkpath(fuzzsupport::Folder().filePath(QStringLiteral("types/any")));
    const QString path = fuzzsupport::WriteInput(QStringLiteral("types/any/assembly.xml"), data, size);

    CAssembliesXML reader;
    const bool loaded = reader.Load(path);
    // This holds both ways: a file of another version must not load, and a failed load must not
    // report 0.1.
    Check(loaded == (reader.GetVersion() == QLatin1String("0.1")), "Load succeeds exactly for version 0.1");
    Check(loaded || reader.HasError(), "a failed load leaves an error text");
    const int type = reader.GetType();
    Check(type >= 0 && type <= 3, "module type ID in 0..3");

    CAssemblyCatalog catalog;
    catalog.Fill(&reader);
    Check(loaded || catalog.IsEmpty(), "a failed load gives an empty catalog");

    const CAssemblyInfo* latest = LatestAssembly(catalog);
    Check((latest == nullptr) == catalog.IsEmpty(), "LatestAssembly is null only for an empty catalog");
    Check(FindAssemblyByRelease(catalog, CVersion::None()) == latest, "no release means the latest");
    std::vector<uint8_t> ids;
    AssemblyIdsNewestFirst(catalog, ids);
    Check(ids.size() == catalog.mAssemblies.size(), "every assembly listed once");
    // Neighbours are compared from index 1, so a list of zero or one ID passes; equal keys are
    // allowed.
    for (std::size_t i = 1; i < ids.size(); ++i)
        Check(catalog.GetAssembly(ids[i - 1])->mRelease.Key() >= catalog.GetAssembly(ids[i])->mRelease.Key(),
              "newest first");

    CModuleInfo module;
    for (const auto& [id, assembly] : catalog.mAssemblies) {
        Check(assembly.mId == id, "assembly keyed by its ID");
        // The result is dropped; the call only runs the code on whatever version the input holds.
        VersionText(assembly.mRelease);
        const CAssemblyInfo* chosen = SelectAssembly(catalog, assembly.mRelease, assembly.mBoardAssembly);
        Check(!chosen || chosen->mRelease == assembly.mRelease || assembly.mRelease.IsNone(), "chosen release");
        SelectAssembly(catalog, CVersion::None(), QString());

        // a module that carries exactly this assembly
        module = CModuleInfo();
        module.mRelease = assembly.mRelease;
        module.mBoardAssembly = assembly.mBoardAssembly;
        module.mSafeBoot.mVersion = assembly.mSafeBoot.mVersion;
        module.mCncApp.mVersion = assembly.mCncApp.mVersion;
        for (const auto& [fpgaId, fpga] : assembly.mFpgas) {
            // operator[] creates the FPGA entry, so module ends up with just the FPGAs and tables
            // of this assembly.
            module.mFpgas[fpgaId].mInstalledVersion = fpga.mVersion;
            for (const auto& [tableId, table] : fpga.mLookupTables)
                module.mFpgas[fpgaId].mLookupTables[tableId].mInstalledVersion = table.mVersion;
        }
        const CVersion installed = InstalledRelease(catalog, module);
        Check(installed == assembly.mRelease || installed == CVersion::None(), "installed release");
    }

    // The scan reads the file written above, so an input that fails to load must leave its type
    // unknown.
    CModuleTypes types(fuzzsupport::Folder().path());
    types.ScanTypes();
    Check(types.HasType(type) == loaded, "the scan finds the folder of a loadable catalog");
    return 0;
}
