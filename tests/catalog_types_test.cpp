// Assembly catalogs in memory, the scan of the types folder and the demo
// installation.
#include "catalog/CAssembliesXML.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypeXML.h"
#include "catalog/CModuleTypes.h"
#include "catalog/ModuleDescription.h"
#include "catalog/ReleaseSelection.h"
#include "model/CModuleInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The directory macro is a string literal fixed at compile time, so the tests find their files
// whatever the working directory is.
QString Fixture(const char* name)
{
    return QStringLiteral(CALYX_TEST_DATA_DIR "/catalog/") + QLatin1String(name);
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed open ends only this
// function: the test is marked as failed but its caller carries on.
void WriteFile(const QString& path, const QByteArray& content)
{
    // Creates the missing parent folders, since QFile creates the file but not the folders above
    // it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// The default version 0.1 is the one the scan accepts; a test passes another to have the file
// refused. The two-argument form of arg() fills both places in one pass, so a percent sign in a
// value is not taken for a place marker.
QByteArray CatalogXml(const char* type, const char* version = "0.1")
{
    return QStringLiteral("<Assemblies><Module version=\"%1\" type=\"%2\"/></Assemblies>")
        .arg(QLatin1String(version), QLatin1String(type))
        .toUtf8();
}

// ---------------------------------------------------------------- catalog

TEST(AssemblyCatalogTest, FillResolvesRepeatedIdsAndDefaults)
{
    CAssembliesXML reader;
    ASSERT_TRUE(reader.Load(Fixture("assembly_edge.xml")));
    CAssemblyCatalog catalog;
    catalog.Fill(&reader);

    // Two entries are left once the repeated id has been resolved.
    ASSERT_EQ(catalog.mAssemblies.size(), 2u);
    const CAssemblyInfo* a = catalog.GetAssembly(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mId, 1);
    EXPECT_EQ(a->mRelease, CVersion(1, 10)) << "the later assembly with id 1 replaced the earlier one";
    EXPECT_EQ(a->mBoardAssembly, QStringLiteral("102678-R2"));
    EXPECT_EQ(a->mModuleTypeFile, QStringLiteral("types/kite/kite.xml"));
    EXPECT_EQ(a->mSafeBoot.mVersion, CVersion(1, 0));
    EXPECT_EQ(a->mSafeBoot.mFile, QStringLiteral("types/kite/boot.bin"));
    EXPECT_EQ(a->mCncApp.mVersion, CVersion(44, 1));
    EXPECT_EQ(a->mCncApp.mFile, QStringLiteral("types/kite/app.bin"));

    // Filled beforehand to show that GetFpgaIds replaces the content of the list, unlike
    // AssemblyIdsNewestFirst, which keeps it.
    std::vector<uint8_t> fpgaIds{9, 9, 9};
    a->GetFpgaIds(fpgaIds);
    EXPECT_EQ(fpgaIds, (std::vector<uint8_t>{0, 2}));
    // An FPGA that is listed without a usable version reads 0.0, while one that is not listed at
    // all reads 255.255, as FPGA 1 does below. Callers can tell the two apart, and the same holds
    // for tables 4 and 2.
    EXPECT_EQ(a->GetFpgaVersion(0), CVersion(0, 0));
    EXPECT_EQ(a->GetFpgaFile(0), QStringLiteral("types/kite/fpga0.bin"));
    EXPECT_EQ(a->GetFpgaVersion(2), CVersion(0, 5));
    EXPECT_EQ(a->GetLookupTableVersion(0, 1), CVersion(1, 2)) << "the later table with id 1 wins";
    EXPECT_EQ(a->GetLookupTableFile(0, 1), QStringLiteral("types/kite/lut-b.bin"));
    EXPECT_EQ(a->GetLookupTableVersion(0, 4), CVersion(0, 0));
    // absent FPGA or table
    EXPECT_EQ(a->GetFpgaVersion(1), CVersion::None());
    EXPECT_EQ(a->GetFpgaFile(1), QString());
    EXPECT_EQ(a->GetLookupTableVersion(0, 2), CVersion::None());
    EXPECT_EQ(a->GetLookupTableVersion(5, 1), CVersion::None());
    EXPECT_EQ(a->GetLookupTableFile(5, 1), QString());
    // The FPGA entry has the same fallback as the assembly's getter, so asking it directly for a
    // missing table is no error.
    EXPECT_EQ(a->mFpgas.at(0).GetLookupTableVersion(7), CVersion::None());

    // An assembly without FPGAs still gets an entry, and its getters fall back as they do for a
    // missing FPGA.
    const CAssemblyInfo* bare = catalog.GetAssembly(2);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->mFpgas.empty());
    EXPECT_EQ(bare->GetFpgaVersion(0), CVersion::None());
    EXPECT_EQ(bare->mRelease, CVersion(0, 0)) << "absent values become 0.0 once filled";
    EXPECT_EQ(bare->mSafeBoot.mVersion, CVersion(0, 0));
    EXPECT_EQ(bare->mCncApp.mFile, QStringLiteral("types/kite/app2.bin"));

    EXPECT_EQ(catalog.GetAssembly(0), nullptr);
}

// The counterpart to a filled entry: an info that was only constructed holds 255.255 in its
// versions, whereas Fill turns absent values into 0.0.
TEST(AssemblyCatalogTest, FreshInfoHasNoVersions)
{
    const CAssemblyInfo info;
    EXPECT_EQ(info.mId, 0);
    EXPECT_EQ(info.mRelease, CVersion::None());
    EXPECT_EQ(info.mSafeBoot.mVersion, CVersion::None());
    EXPECT_EQ(info.mCncApp.mVersion, CVersion::None());
    EXPECT_TRUE(info.mBoardAssembly.isEmpty());
    EXPECT_TRUE(info.mModuleTypeFile.isEmpty());
}

TEST(AssemblyCatalogTest, FillReplacesTheWholeCatalog)
{
    CAssembliesXML reader;
    ASSERT_TRUE(reader.Load(Fixture("assembly_edge.xml")));
    CAssemblyCatalog catalog;
    // An id the fixture does not contain, so it can disappear only if Fill clears the map before
    // adding to it.
    catalog.mAssemblies[77].mId = 77;
    catalog.Fill(&reader);
    EXPECT_EQ(catalog.GetAssembly(77), nullptr);

    // a failed load leaves the reader without a document: the catalog empties
    EXPECT_FALSE(reader.Load(Fixture("assembly_version02.xml")));
    catalog.Fill(&reader);
    EXPECT_TRUE(catalog.IsEmpty());

    // A valid document without assemblies, so here an empty catalog is the result of a load that
    // succeeded.
    ASSERT_TRUE(reader.Load(Fixture("assembly_empty.xml")));
    catalog.Fill(&reader);
    EXPECT_TRUE(catalog.IsEmpty());
    EXPECT_EQ(LatestAssembly(catalog), nullptr);

    // Puts an entry back so that the call with null has something to remove.
    catalog.mAssemblies[1].mId = 1;
    catalog.Fill(nullptr);
    EXPECT_TRUE(catalog.IsEmpty());
}

// ---------------------------------------------------------------- type scan

class ScanTypesTest : public ::testing::Test
{
protected:
    // Without a temporary folder the paths below would point elsewhere, so the test stops before
    // it writes.
    void SetUp() override { ASSERT_TRUE(base.isValid()); }

    QString Types() const { return base.path() + QStringLiteral("/types"); }
    // Writes types/<folder>/assembly.xml, the one place below the base folder where the scan looks
    // for a catalog.
    void Catalog(const char* folder, const QByteArray& content)
    {
        WriteFile(Types() + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/assembly.xml"), content);
    }

    // Each test gets its own fixture object and so its own folder, which is deleted along with its
    // content when the object ends.
    QTemporaryDir base;
};

TEST_F(ScanTypesTest, MapsEachTypeToItsFolder)
{
    // sorted ignoring case: "a-kite" before "B-kite", so B-kite is the later one
    Catalog("B-kite", CatalogXml("KITE-3G"));
    // Written second, yet B-kite has to win, so the order of creation does not count. In a plain
    // byte order "B" sorts before "a" and a-kite would be the last one.
    Catalog("a-kite", CatalogXml("KITE-3G"));
    Catalog("moth", CatalogXml("MOTH2"));
    Catalog("misspelled", CatalogXml("KITE3D"));
    // From here on several files name KITE-3D, each spoiled in a different way: a newer version, a
    // missing end of the XML and a place directly in the types folder. If one of them were
    // accepted, type 3 would appear.
    Catalog("newer-format", CatalogXml("KITE-3D", "0.2"));
    Catalog("broken", "<Assemblies><Module version=\"0.1\" type=\"KITE-3D\">");
    // A folder without a catalog file is passed over and does not end the scan.
    QDir().mkpath(Types() + QStringLiteral("/empty"));
    WriteFile(Types() + QStringLiteral("/assembly.xml"), CatalogXml("KITE-3D"));

    CModuleTypes types(base.path());
    types.ScanTypes();

    // Of two folders for one type the later one stays. The stored path ends with a slash, so
    // callers append a file name directly.
    EXPECT_EQ(types.GetTypeFolder(1), Types() + QStringLiteral("/B-kite/"));
    EXPECT_EQ(types.GetTypeFolder(2), Types() + QStringLiteral("/moth/"));
    EXPECT_EQ(types.GetTypeFolder(0), Types() + QStringLiteral("/misspelled/")) << "a misspelled type is Unknown";
    EXPECT_FALSE(types.HasType(3)) << "version 0.2, broken XML and stray files give no folder";
    EXPECT_EQ(types.GetTypeFolder(3), QString());
    // Types 0, 1 and 2. The misspelled type takes up an entry of its own under 0.
    EXPECT_EQ(types.mTypeFolders.size(), 3u);
    EXPECT_TRUE(types.HasType(1));
}

TEST_F(ScanTypesTest, KeepsEarlierEntriesAndToleratesAMissingFolder)
{
    CModuleTypes types(base.path());
    // Set by hand before the scan. It survives the first scan, which finds no types folder, and is
    // replaced in the second, which finds a folder for the same type.
    types.mTypeFolders[3] = QStringLiteral("elsewhere/");
    types.ScanTypes();
    EXPECT_EQ(types.mTypeFolders.size(), 1u) << "no types folder: nothing found";

    Catalog("kite3d", CatalogXml("KITE-3D"));
    Catalog("moth", CatalogXml("MOTH2"));
    // The same object scans again after the folders were created, so an earlier scan without a
    // result does not prevent a later one.
    types.ScanTypes();
    EXPECT_EQ(types.GetTypeFolder(3), Types() + QStringLiteral("/kite3d/"));
    EXPECT_TRUE(types.HasType(2));

    // No folder on disk has type 1, so this entry can remain only if the scan leaves alone what it
    // does not find.
    CModuleTypes keeps(base.path());
    keeps.mTypeFolders[1] = QStringLiteral("old/");
    keeps.ScanTypes();
    EXPECT_EQ(keeps.GetTypeFolder(1), QStringLiteral("old/")) << "the scan does not clear the map";
}

// ---------------------------------------------------------------- demo installation

class DemoInstallationTest : public ::testing::Test
{
protected:
    static QString Demo() { return QStringLiteral(CALYX_DEMO_DIR); }
    // The file names in the catalogs are relative to the installation folder, not to the folder of
    // their type.
    static QString Path(const QString& relative) { return QStringLiteral("%1/%2").arg(Demo(), relative); }

    // Returns a value, so it can use only the EXPECT macros: the ASSERT macros need a void
    // function. After a failed load the test goes on with an empty catalog. The error text is
    // taken from the reader only if the check fails.
    static CAssemblyCatalog LoadCatalog(const CModuleTypes& types, int type)
    {
        CAssembliesXML reader;
        EXPECT_TRUE(reader.Load(types.GetTypeFolder(type) + QStringLiteral("assembly.xml")))
            << reader.TakeErrorText().toStdString();
        EXPECT_EQ(reader.GetType(), type);
        CAssemblyCatalog catalog;
        catalog.Fill(&reader);
        return catalog;
    }
};

TEST_F(DemoInstallationTest, ScansToTheThreeModels)
{
    CModuleTypes types(Demo());
    types.ScanTypes();
    ASSERT_EQ(types.mTypeFolders.size(), 3u);
    for (int type : {1, 2, 3})
        EXPECT_TRUE(types.HasType(type)) << type;
}

TEST_F(DemoInstallationTest, EveryNamedFileExistsAndEveryImageIsDistinct)
{
    CModuleTypes types(Demo());
    types.ScanTypes();

    struct Model
    {
        int type;
        uint16_t paramLength;
        std::vector<uint8_t> fpgas;
    };
    // Digests of the images seen so far, kept across the three models, so two models must not ship
    // the same content under different names either.
    QSet<QByteArray> digests;
    QSet<QString> images;
    // Record whether the demo files cover both kinds of size. 2048 bytes divide evenly by 256,
    // while 2100 leave a rest of 52. Each kind has to occur at least once over all models, not
    // within each model.
    bool exactMultiple = false;
    bool partialChunk = false;
    for (const Model& model : {Model{1, 4, {0}}, Model{2, 4, {0, 1, 2}}, Model{3, 3, {0, 1}}}) {
        SCOPED_TRACE(model.type);
        const CAssemblyCatalog catalog = LoadCatalog(types, model.type);
        std::vector<uint8_t> ids;
        AssemblyIdsNewestFirst(catalog, ids);
        ASSERT_GE(ids.size(), 2u);
        // The first map entry is the one with the lowest id. If its release differs from the
        // latest, the catalog holds at least two different releases, which the count of ids above
        // does not prove.
        EXPECT_NE(LatestAssembly(catalog)->mRelease, catalog.mAssemblies.begin()->second.mRelease)
            << "at least two releases";

        for (const auto& [id, assembly] : catalog.mAssemblies) {
            // Adds the assembly id to each failure message in this block. The cast makes it print
            // as a number and not as a character.
            SCOPED_TRACE(int(id));
            CModuleTypeXML typeReader;
            CModuleInfo module;
            LoadModuleDescription(module, &typeReader, Path(assembly.mModuleTypeFile));
            EXPECT_EQ(module.mTypeId, static_cast<uint32_t>(model.type));
            std::vector<uint8_t> moduleFpgas;
            module.GetFpgaIds(moduleFpgas);
            EXPECT_EQ(moduleFpgas, model.fpgas);
            std::vector<uint8_t> assemblyFpgas;
            assembly.GetFpgaIds(assemblyFpgas);
            EXPECT_EQ(assemblyFpgas, model.fpgas) << "the assembly names an image for every FPGA";
            ASSERT_NE(module.GetFpga(0), nullptr);
            ASSERT_EQ(module.GetFpga(0)->mParamBlocks.count(0), 1u);
            EXPECT_EQ(module.GetFpga(0)->mParamBlocks.at(0).mStart, 0);
            EXPECT_EQ(module.GetFpga(0)->mParamBlocks.at(0).mLength, model.paramLength);

            // Collects each image the assembly names, first the two programs, then one per FPGA
            // and its tables, so that one loop can check them all.
            QStringList files{assembly.mSafeBoot.mFile, assembly.mCncApp.mFile};
            for (const auto& [fpgaId, fpga] : assembly.mFpgas) {
                files << fpga.mFile;
                for (const auto& [tableId, table] : fpga.mLookupTables) {
                    // A table image can be placed only if the module description knows the table,
                    // so each table of the assembly is looked up there.
                    const CFpgaInfo* moduleFpga = module.GetFpga(fpgaId);
                    ASSERT_NE(moduleFpga, nullptr);
                    EXPECT_NE(moduleFpga->GetLookupTable(tableId), nullptr) << "table " << int(tableId);
                    files << table.mFile;
                }
            }
            for (const QString& file : files) {
                QFile image(Path(file));
                ASSERT_TRUE(image.open(QIODevice::ReadOnly)) << file.toStdString();
                const QByteArray bytes = image.readAll();
                EXPECT_GE(bytes.size(), 2048) << file.toStdString();
                // Assemblies may name the same file, for example when a new release keeps an old
                // image. Such a file is hashed once, and only different paths with equal content
                // are reported.
                if (!images.contains(file)) {
                    images.insert(file);
                    EXPECT_FALSE(digests.contains(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)))
                        << file.toStdString() << " has the same content as another image";
                    digests.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
                }
                (bytes.size() % 256 == 0 ? exactMultiple : partialChunk) = true;
            }
            // Not opened: QFile gives the size from the file system by name. The largest size that
            // fits is 65535.
            QFile app(Path(assembly.mCncApp.mFile));
            EXPECT_LT(app.size(), 65536) << "the application size travels in 16 bits";
        }
    }
    // Checked after the loops because the two flags collect over all three models.
    EXPECT_TRUE(exactMultiple);
    EXPECT_TRUE(partialChunk);
}

TEST_F(DemoInstallationTest, Kite3gLayoutAndBoardSpecificRelease)
{
    CModuleTypes types(Demo());
    types.ScanTypes();
    const CAssemblyCatalog catalog = LoadCatalog(types, 1);

    // No entry names board R1, so it gets the generic entry of the newest release, while R2 has
    // one of its own in the same release 1.1.
    const CAssemblyInfo* generic = SelectAssembly(catalog, CVersion::None(), QStringLiteral("102678-R1"));
    const CAssemblyInfo* special = SelectAssembly(catalog, CVersion::None(), QStringLiteral("102678-R2"));
    ASSERT_NE(generic, nullptr);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(generic->mRelease, CVersion(1, 1));
    EXPECT_TRUE(generic->mBoardAssembly.isEmpty());
    EXPECT_EQ(special->mRelease, CVersion(1, 1));
    EXPECT_EQ(special->mBoardAssembly, QStringLiteral("102678-R2"));
    // A separate entry for the board makes sense only with an image of its own, so the two must
    // name different files for FPGA 0.
    EXPECT_NE(generic->GetFpgaFile(0), special->GetFpgaFile(0));
    ASSERT_NE(FindAssemblyByRelease(catalog, CVersion(1, 0)), nullptr);
    // Release 1.0 already carries table 1, so going back to it has a table version to install as
    // well.
    EXPECT_EQ(FindAssemblyByRelease(catalog, CVersion(1, 0))->GetLookupTableVersion(0, 1), CVersion(1, 0));

    CModuleTypeXML reader;
    CModuleInfo module;
    // Only the generic entry's module type file is loaded; the layout checks below rest on it.
    LoadModuleDescription(module, &reader, Path(generic->mModuleTypeFile));
    const CFpgaInfo* fpga = module.GetFpga(0);
    ASSERT_NE(fpga, nullptr);
    EXPECT_EQ(fpga->mInterface, 1);
    EXPECT_EQ(fpga->mDeviceId, 0);
    EXPECT_EQ(fpga->mFirmwareInterface, 2);
    EXPECT_EQ(fpga->mFirmwareDeviceId, 0);
    EXPECT_EQ(fpga->mFirmwareStart, 0u);
    EXPECT_EQ(fpga->mFirmwareRevisionStart, 0);
    EXPECT_EQ(fpga->mLookupTableRegisterStart, 0x10u);
    const CLookupTableInfo* table = fpga->GetLookupTable(1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->mDeviceId, 1);
    EXPECT_EQ(table->mStart, 0x1000u);
    EXPECT_EQ(table->mLength, 0x1000u);
    // The table holds 0x1000 bytes, that is 4096, and the image may fill it completely.
    QFile lut(Path(generic->GetLookupTableFile(0, 1)));
    EXPECT_LE(lut.size(), static_cast<qint64>(table->mLength)) << "the table image fits its table";
}

} // namespace
