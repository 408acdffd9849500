// Which modules need recovery: AssessRecoveryNeed over the demo releases of
// a module with one FPGA and one lookup table.
#include "catalog/CAssemblyCatalog.h"
#include "catalog/RecoveryNeed.h"
#include "model/CModuleInfo.h"

#include <gtest/gtest.h>

namespace
{

// Checks AssessRecoveryNeed on hand-built data, with no device involved. Two builders make the
// catalog and the module's reported versions, and the table pairs each module with the need and
// reason text it must give. Both builders use FPGA 0 and lookup table 1, so the two sides line up.
constexpr CVersion kNone = CVersion::None();

// The application, the FPGA and the table share one version, so a module whose three items differ
// fits none of these releases.
CAssemblyInfo Assembly(uint8_t id, CVersion release, CVersion items)
{
    CAssemblyInfo a;
    a.mId = id;
    a.mRelease = release;
    a.mCncApp.mVersion = items;
    a.mFpgas[0].mVersion = items;
    a.mFpgas[0].mLookupTables[1] = CFirmwareFile{items, QStringLiteral("lut.bin")};
    return a;
}

// Releases 1.0 and 1.1, each carrying its own version of every item.
CAssemblyCatalog Releases()
{
    CAssemblyCatalog c;
    c.mAssemblies[1] = Assembly(1, CVersion(1, 0), CVersion(1, 0));
    c.mAssemblies[2] = Assembly(2, CVersion(1, 1), CVersion(1, 1));
    return c;
}

CModuleInfo Module(int runState, CVersion release, CVersion app, CVersion fpga, CVersion table)
{
    CModuleInfo m;
    m.mRunState = runState;
    m.mRelease = release;
    m.mCncApp.mVersion = app;
    m.mFpgas[0].mId = 0;
    m.mFpgas[0].mInstalledVersion = fpga;
    m.mFpgas[0].mLookupTables[1].mId = 1;
    m.mFpgas[0].mLookupTables[1].mInstalledVersion = table;
    return m;
}

TEST(RecoveryNeedTest, Table)
{
    using K = RecoveryNeed::Kind;
    const CVersion v10(1, 0), v11(1, 1), v12(1, 2);
    struct Case
    {
        const char* what;
        CModuleInfo module;
        // An index of -1 does not apply: {K::FpgaErased, 0, -1} names an FPGA but no table. {}
        // means nothing is needed, with an empty reason.
        RecoveryNeed need;
        const char* reason;
    };
    // Item versions decide, not the release number: release 1.0 with every item at 1.1 is whole.
    // None and 0.0 both read as erased, and an erased FPGA is named before an erased table. A
    // module wholly at 0.9 matches no release, while one wholly at 1.2, newer than the catalog's
    // 1.1, is left alone.
    const Case cases[] = {
        {"release 1.0 whole", Module(1, v10, v10, v10, v10), {}, ""},
        {"release 1.1 whole", Module(1, v11, v11, v11, v11), {}, ""},
        {"release number not yet written", Module(1, v10, v11, v11, v11), {}, ""},
        {"safe boot", Module(0, CVersion(0, 0), kNone, kNone, kNone), {K::NoApplication, -1, -1}, "no application"},
        {"FPGA erased", Module(1, v11, v11, kNone, v11), {K::FpgaErased, 0, -1}, "FPGA 0 erased"},
        {"FPGA erased as 0.0", Module(1, v10, v11, CVersion(0, 0), kNone), {K::FpgaErased, 0, -1}, "FPGA 0 erased"},
        {"table erased", Module(1, v10, v11, v11, kNone), {K::LookupTableErased, 0, 1}, "lookup table 1 of FPGA 0 erased"},
        {"new application, old images", Module(1, v10, v11, v10, v10), {K::NoRelease, -1, -1}, "versions match no release"},
        {"image of no release", Module(1, v11, v11, CVersion(254, 0), v11), {K::NoRelease, -1, -1}, "versions match no release"},
        {"release newer than the installation's", Module(1, v12, v12, v12, v12), {}, ""},
        {"newer release with an erased image", Module(1, v12, v12, kNone, v12), {K::FpgaErased, 0, -1}, "FPGA 0 erased"},
        {"older unknown release", Module(1, CVersion(0, 9), CVersion(0, 9), CVersion(0, 9), CVersion(0, 9)),
         {K::NoRelease, -1, -1}, "versions match no release"},
        {"run state not read", Module(-1, v10, v10, kNone, kNone), {}, ""},
    };
    const CAssemblyCatalog catalog = Releases();
    for (const Case& c : cases) {
        const RecoveryNeed need = AssessRecoveryNeed(catalog, c.module);
        EXPECT_EQ(need, c.need) << c.what;
        EXPECT_EQ(need.Reason(), QString::fromLatin1(c.reason)) << c.what;
    }
}

// With no release to compare against, erased images at run state 1 raise no need, but run state 0
// still gives NoApplication.
TEST(RecoveryNeedTest, AnInstallationWithoutReleasesOfTheTypeJudgesOnlyTheApplication)
{
    const CAssemblyCatalog none;
    EXPECT_FALSE(AssessRecoveryNeed(none, Module(1, CVersion(1, 0), CVersion(1, 0), kNone, kNone)).Needed());
    EXPECT_EQ(AssessRecoveryNeed(none, Module(0, CVersion(0, 0), kNone, kNone, kNone)), RecoveryNeed::NoApplication());
}

}
