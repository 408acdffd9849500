// Version texts and release selection over assembly catalogs.
#include "catalog/CAssemblyCatalog.h"
#include "catalog/ReleaseSelection.h"
#include "model/CModuleInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{

// ---------------------------------------------------------------- version texts

TEST(VersionTextTest, Table)
{
    struct Case
    {
        CVersion version;
        const char* text;
    };
    // Both 0.0 and 255.255 read "None". Apart from 255.255, a major of 254 or a minor of 255 reads
    // "Pending", so 3.255 does too, while 255.0 is printed as a plain number. The minor part is
    // not padded or treated as a fraction: 2.10 stays "2.10".
    const Case cases[] = {
        {CVersion(0, 0), "None"},     {CVersion(255, 255), "None"}, {CVersion(254, 0), "Pending"},
        {CVersion(3, 255), "Pending"}, {CVersion(254, 255), "Pending"}, {CVersion(1, 0), "1.0"},
        {CVersion(2, 10), "2.10"},    {CVersion(1, 12), "1.12"},    {CVersion(0, 1), "0.1"},
        {CVersion(255, 0), "255.0"},  {CVersion(253, 254), "253.254"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionText(c.version), QString::fromLatin1(c.text))
            << int(c.version.mMajor) << "." << int(c.version.mMinor);
}

// A text has to split at its dots into exactly two parts, otherwise the result is 0.0, as for "2",
// "1.2.3" and "1..2". Each part is then converted by itself: one that is no number becomes 0, so
// "x.5" gives 0.5, and the rest is cut to 8 bits, so 300 becomes 44 and -1 becomes 255. There is
// no error result; 0.0 can stand for a bad text or for a real "0.0".
TEST(ParseVersionTest, Table)
{
    struct Case
    {
        const char* text;
        CVersion version;
    };
    const Case cases[] = {
        {"1.0", CVersion(1, 0)},   {"1.10", CVersion(1, 10)}, {"2", CVersion(0, 0)},     {"300.1", CVersion(44, 1)},
        {"1.", CVersion(1, 0)},    {".7", CVersion(0, 7)},    {"", CVersion(0, 0)},      {"1.2.3", CVersion(0, 0)},
        {"a.b", CVersion(0, 0)},   {"x.5", CVersion(0, 5)},   {"-1.2", CVersion(255, 2)}, {"255.255", CVersion::None()},
        {"1..2", CVersion(0, 0)},  {"1,2", CVersion(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersion(QString::fromLatin1(c.text)), c.version) << c.text;
}

// ---------------------------------------------------------------- catalogs

struct Entry
{
    uint8_t id;
    CVersion release;
    // Empty means an assembly for any board. The default lets most entries be written with id and
    // release alone.
    const char* board = "";
};

// The catalog is a map keyed by id, so the order of the list has no effect, and an id given twice
// would keep only its last entry.
CAssemblyCatalog Catalog(std::initializer_list<Entry> entries)
{
    CAssemblyCatalog catalog;
    for (const Entry& e : entries) {
        CAssemblyInfo info;
        info.mId = e.id;
        info.mRelease = e.release;
        info.mBoardAssembly = QString::fromLatin1(e.board);
        catalog.mAssemblies[e.id] = info;
    }
    return catalog;
}

// Lets the tables compare plain numbers and print them on failure. Ids have 8 bits without sign,
// so -1 cannot be mistaken for one.
int IdOf(const CAssemblyInfo* info)
{
    return info ? info->mId : -1;
}

// Starts from an empty list, because AssemblyIdsNewestFirst keeps what the list already holds.
std::vector<uint8_t> NewestFirst(const CAssemblyCatalog& catalog)
{
    std::vector<uint8_t> ids;
    AssemblyIdsNewestFirst(catalog, ids);
    return ids;
}

TEST(LatestAssemblyTest, HighestReleaseLowestIdOnTies)
{
    // 1.10 is newer than 1.2 because the parts compare as numbers, 266 against 258. Ids 1 and 2
    // tie, and the lower one wins.
    EXPECT_EQ(IdOf(LatestAssembly(Catalog({{0, {1, 2}}, {1, {1, 10}}, {2, {1, 10}}}))), 1);
    // The closest case of the key: 2.0 gives 512 and 1.255 gives 511.
    EXPECT_EQ(IdOf(LatestAssembly(Catalog({{5, {2, 0}}, {7, {1, 255}}}))), 5) << "ordered by major*256+minor";
    EXPECT_EQ(IdOf(LatestAssembly(Catalog({{3, {0, 0}}}))), 3) << "a single entry, whatever its release";
    EXPECT_EQ(IdOf(LatestAssembly(Catalog({{1, {1, 0}}, {2, {255, 255}}}))), 2)
        << "the key compares 255.255 like any other version";
    EXPECT_EQ(LatestAssembly(CAssemblyCatalog()), nullptr);
}

TEST(FindAssemblyByReleaseTest, Table)
{
    const CAssemblyCatalog catalog = Catalog({{1, {1, 0}}, {2, {1, 1}}, {3, {1, 1}, "B1"}, {4, {0, 9}}});
    struct Case
    {
        CVersion release;
        int id;
    };
    // Two entries carry release 1.1, and the lower id is returned although the other one names a
    // board. Both 0.0 and 255.255 ask for the latest release, which leads to id 2 again. A release
    // the catalog does not list gives null, not the nearest one.
    const Case cases[] = {
        {CVersion(1, 0), 1}, {CVersion(1, 1), 2}, {CVersion(0, 9), 4},
        {CVersion(2, 0), -1}, {CVersion(0, 0), 2}, {CVersion::None(), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(FindAssemblyByRelease(catalog, c.release)), c.id)
            << int(c.release.mMajor) << "." << int(c.release.mMinor);
    EXPECT_EQ(FindAssemblyByRelease(CAssemblyCatalog(), CVersion::None()), nullptr);
    EXPECT_EQ(FindAssemblyByRelease(CAssemblyCatalog(), CVersion(1, 0)), nullptr);
}

TEST(AssemblyIdsNewestFirstTest, Table)
{
    // On a tie the higher id comes first here, while LatestAssembly prefers the lower id. For this
    // catalog the list starts with 2 but LatestAssembly returns 1, so the head of the list must
    // not be taken for the latest assembly.
    EXPECT_EQ(NewestFirst(Catalog({{0, {1, 2}}, {1, {1, 10}}, {2, {1, 10}}})), (std::vector<uint8_t>{2, 1, 0}));
    EXPECT_EQ(NewestFirst(Catalog({{1, {3, 0}}, {2, {1, 0}}, {3, {2, 0}}})), (std::vector<uint8_t>{1, 3, 2}));
    EXPECT_EQ(NewestFirst(Catalog({{1, {1, 0}}, {2, {1, 0}}, {3, {1, 0}}})), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_TRUE(NewestFirst(CAssemblyCatalog()).empty());

    // IDs go in front of what the list already holds
    std::vector<uint8_t> ids{99};
    AssemblyIdsNewestFirst(Catalog({{1, {1, 0}}, {2, {2, 0}}}), ids);
    EXPECT_EQ(ids, (std::vector<uint8_t>{2, 1, 99}));
}

TEST(SelectAssemblyTest, Table)
{
    // Release 1.10 exists both for any board and for B1, while the older 1.2 exists for B1 alone.
    const CAssemblyCatalog boards = Catalog({{1, {1, 10}}, {2, {1, 10}, "B1"}, {3, {1, 2}, "B1"}});
    // The same release for two boards and nothing generic, so a module without a board number has
    // no unique match.
    const CAssemblyCatalog onlyBoards = Catalog({{1, {2, 0}, "B1"}, {2, {2, 0}, "B2"}});
    const CAssemblyCatalog single = Catalog({{4, {1, 0}, "B1"}});
    // Two generic entries of one release, to show that the lower id is taken.
    const CAssemblyCatalog genericTwice = Catalog({{1, {1, 0}, "B1"}, {2, {1, 0}}, {3, {1, 0}}});
    struct Case
    {
        const CAssemblyCatalog* catalog;
        CVersion release;
        const char* board;
        int id;
    };
    // First the release is fixed, with 0.0 and 255.255 standing for the latest. Among its entries
    // one for the same board wins, then the first generic one. Without a board number, a lone
    // entry is accepted even if it names a board. For boards and B2 the latest release falls back
    // to generic id 1, but release 1.2 gives nothing, because the search does not move on to
    // another release.
    const Case cases[] = {
        {&boards, CVersion::None(), "B1", 2},
        {&boards, CVersion::None(), "B2", 1},
        {&boards, CVersion::None(), "", 1},
        {&boards, CVersion(0, 0), "B1", 2},
        {&boards, CVersion(1, 2), "B1", 3},
        {&boards, CVersion(1, 2), "B2", -1}, // only a board-specific candidate, for another board
        {&boards, CVersion(1, 2), "", 3},    // exactly one candidate
        {&boards, CVersion(9, 9), "B1", -1},
        {&boards, CVersion::None(), "b1", 1}, // board numbers compare case-sensitively
        {&onlyBoards, CVersion::None(), "", -1},
        {&onlyBoards, CVersion::None(), "B2", 2},
        {&single, CVersion::None(), "", 4},
        {&single, CVersion::None(), "B9", -1},
        {&genericTwice, CVersion::None(), "B7", 2},
        {&genericTwice, CVersion::None(), "", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(SelectAssembly(*c.catalog, c.release, QString::fromLatin1(c.board))), c.id)
            << "release " << int(c.release.mMajor) << "." << int(c.release.mMinor) << " board '" << c.board << "'";
    EXPECT_EQ(SelectAssembly(CAssemblyCatalog(), CVersion::None(), QStringLiteral("B1")), nullptr);
}

// ---------------------------------------------------------------- installed release

class InstalledReleaseTest : public ::testing::Test
{
protected:
    // Describes a module that agrees with assembly 1 in release, safe boot, application, FPGA 0
    // and its table 1. The assembly names no board, so the module's B1 does not matter until a
    // test sets one.
    void SetUp() override
    {
        CAssemblyInfo a;
        a.mId = 1;
        a.mRelease = CVersion(1, 10);
        a.mSafeBoot.mVersion = CVersion(1, 0);
        a.mCncApp.mVersion = CVersion(1, 10);
        a.mFpgas[0].mVersion = CVersion(2, 3);
        a.mFpgas[0].mLookupTables[1].mVersion = CVersion(1, 0);
        // Present in the assembly alone. The comparison goes through the FPGAs of the module, so
        // this extra one must not spoil the match.
        a.mFpgas[1].mVersion = CVersion(2, 4);
        catalog.mAssemblies[1] = a;

        module.mRelease = CVersion(1, 10);
        module.mBoardAssembly = QStringLiteral("B1");
        module.mSafeBoot.mVersion = CVersion(1, 0);
        module.mCncApp.mVersion = CVersion(1, 10);
        module.mFpgas[0].mInstalledVersion = CVersion(2, 3);
        module.mFpgas[0].mLookupTables[1].mInstalledVersion = CVersion(1, 0);
    }

    // Computed anew on each call, so a test can change the catalog or the module and ask again.
    CVersion Installed() const { return InstalledRelease(catalog, module); }

    CAssemblyCatalog catalog;
    CModuleInfo module;
};

TEST_F(InstalledReleaseTest, MatchingModuleCarriesItsRelease)
{
    EXPECT_EQ(Installed(), CVersion(1, 10)) << "extra FPGAs of the assembly do not matter";
}

TEST_F(InstalledReleaseTest, ModuleWithoutReleaseOrUnknownRelease)
{
    // Both values mean that the module carries no release, and both come back as 255.255, so a
    // caller has one value to test for.
    module.mRelease = CVersion(0, 0);
    EXPECT_EQ(Installed(), CVersion::None());
    module.mRelease = CVersion::None();
    EXPECT_EQ(Installed(), CVersion::None());
    // Assembly 1 is release 1.10, so nothing describes 1.11. The module's own value is returned
    // unchecked, even with an application version that matches nothing.
    module.mRelease = CVersion(1, 11);
    module.mCncApp.mVersion = CVersion(9, 9);
    EXPECT_EQ(Installed(), CVersion(1, 11)) << "the catalog cannot contradict a release it does not list";
    EXPECT_EQ(InstalledRelease(CAssemblyCatalog(), module), CVersion(1, 11));
}

TEST_F(InstalledReleaseTest, ContradictionsGiveNoVersion)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture and can change only
        // the module and catalog they are given.
        void (*change)(CModuleInfo&, CAssemblyCatalog&);
    };
    const Case cases[] = {
        {"safe boot differs", [](CModuleInfo& m, CAssemblyCatalog&) { m.mSafeBoot.mVersion = CVersion(1, 1); }},
        {"application differs", [](CModuleInfo& m, CAssemblyCatalog&) { m.mCncApp.mVersion = CVersion(1, 9); }},
        {"FPGA differs", [](CModuleInfo& m, CAssemblyCatalog&) { m.mFpgas[0].mInstalledVersion = CVersion(2, 2); }},
        {"FPGA unread", [](CModuleInfo& m, CAssemblyCatalog&) { m.mFpgas[0].mInstalledVersion = CVersion::None(); }},
        {"table differs",
         [](CModuleInfo& m, CAssemblyCatalog&) { m.mFpgas[0].mLookupTables[1].mInstalledVersion = CVersion(0, 0); }},
        {"module FPGA missing in the assembly",
         [](CModuleInfo& m, CAssemblyCatalog&) { m.mFpgas[7].mInstalledVersion = CVersion(0, 0); }},
        {"module table missing in the assembly",
         [](CModuleInfo& m, CAssemblyCatalog&) {
             m.mFpgas[1].mInstalledVersion = CVersion(2, 4);
             m.mFpgas[1].mLookupTables[3].mInstalledVersion = CVersion(1, 0);
         }},
        {"assembly FPGA without version",
         [](CModuleInfo& m, CAssemblyCatalog& c) {
             c.mAssemblies[1].mFpgas[0].mVersion = CVersion(0, 0);
             m.mFpgas[0].mInstalledVersion = CVersion(0, 0);
         }},
        {"assembly table without version",
         [](CModuleInfo& m, CAssemblyCatalog& c) {
             c.mAssemblies[1].mFpgas[0].mLookupTables[1].mVersion = CVersion::None();
             m.mFpgas[0].mLookupTables[1].mInstalledVersion = CVersion::None();
         }},
        {"board of the assembly, module without board",
         [](CModuleInfo& m, CAssemblyCatalog& c) {
             c.mAssemblies[1].mBoardAssembly = QStringLiteral("B1");
             m.mBoardAssembly.clear();
         }},
        {"board of the assembly differs",
         [](CModuleInfo&, CAssemblyCatalog& c) { c.mAssemblies[1].mBoardAssembly = QStringLiteral("B2"); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(module, catalog);
        EXPECT_EQ(Installed(), CVersion::None()) << c.what;
    }
}

TEST_F(InstalledReleaseTest, OnlyTheFirstEntryOfTheReleaseCounts)
{
    catalog.mAssemblies[1].mBoardAssembly = QStringLiteral("B1");
    // A copy made after the board was set, so the two entries differ only in id and board. Any
    // difference in the result therefore comes from the board check.
    CAssemblyInfo later = catalog.mAssemblies[1];
    later.mId = 2;
    later.mBoardAssembly = QStringLiteral("B2");
    catalog.mAssemblies[2] = later;

    module.mBoardAssembly = QStringLiteral("B1");
    EXPECT_EQ(Installed(), CVersion(1, 10));
    // Assembly 2 would match this module completely, but assembly 1 has the same release and the
    // lower id, so it alone is compared and its B1 contradicts the module.
    module.mBoardAssembly = QStringLiteral("B2");
    EXPECT_EQ(Installed(), CVersion::None()) << "a later entry naming B2 is not consulted";
}

TEST_F(InstalledReleaseTest, GenericAssemblyAcceptsAnyBoard)
{
    module.mBoardAssembly.clear();
    EXPECT_EQ(Installed(), CVersion(1, 10));
    // With the FPGA list empty, only safe boot, application and board are left to compare, and
    // these still agree with the assembly.
    module.mFpgas.clear();
    EXPECT_EQ(Installed(), CVersion(1, 10)) << "no FPGAs to compare";
}

} // namespace
