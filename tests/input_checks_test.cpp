// The checks of typed input and the texts of values the module holds:
// identity fields, module type, register writes, list codes and the advice
// for settings that cannot be shown.
#include "app/DataConfigAdvice.h"
#include "app/InputChecks.h"
#include "app/UnavailablePorts.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "config/SettingsListText.h"
#include "engine/IdentityText.h"
#include "link/UpdateClaim.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using IdentityText::Field;
using IdentityText::TypingState;

// A row of the table gives one text with both answers: the problem text for a finished entry and
// the state while typing. The sweep after it then checks the storable set itself, character by
// character.
TEST(IdentityTextTest, FieldsTakeOnlyWhatTheModuleStoresUnchanged)
{
    const struct
    {
        Field field;
        QString text;
        // Compared as a beginning, so a row may stop before the end of the message. An empty text
        // would begin any message, hence the separate check for no problem at all.
        QString problemStart; // empty: storable
        // Intermediate is for text that more typing can mend, such as an empty or blank name. Too
        // long or not storable is Invalid: NINECHARS has 9 characters where 8 fit.
        TypingState typing;
    } cases[] = {
        {Field::Name, QStringLiteral("KITE-3G"), QString(), TypingState::Acceptable},
        {Field::Name, QStringLiteral("Lab 4 #2"), QString(), TypingState::Acceptable},
        {Field::Name, QString::fromUtf8("Grüße"), QString::fromUtf8("The module cannot store \"ü\" in its name"), TypingState::Invalid},
        {Field::Name, QString::fromUtf8("日本語名"), QString::fromUtf8("The module cannot store \"日\" in its name"), TypingState::Invalid},
        {Field::Name, QStringLiteral("tab\there"), QStringLiteral("The module cannot store U+0009 in its name"), TypingState::Invalid},
        {Field::Name, QStringLiteral("NINECHARS"), QStringLiteral("The name \"NINECHARS\" has 9 characters; the module stores at most 8."), TypingState::Invalid},
        {Field::Name, QString(), QStringLiteral("The name is empty"), TypingState::Intermediate},
        {Field::Name, QStringLiteral("  "), QStringLiteral("The name is empty"), TypingState::Intermediate},
        {Field::Assembly, QStringLiteral("102678-R1"), QString(), TypingState::Acceptable},
        {Field::Assembly, QStringLiteral("102678-R12"), QStringLiteral("The assembly number \"102678-R12\" has 10 characters; the module stores at most 9."), TypingState::Invalid},
        {Field::Serial, QStringLiteral("KG000001"), QString(), TypingState::Acceptable},
        {Field::Serial, QStringLiteral("KG0000010000000000000"), QStringLiteral("The serial number \"KG0000010000000000000\" has 21 characters"), TypingState::Invalid},
        {Field::Serial, QString(), QStringLiteral("The serial number is empty; nothing was written."), TypingState::Intermediate},
        {Field::Serial, QString(QChar(0xFF)), QString::fromUtf8("The module cannot store \"ÿ\" in its serial number"), TypingState::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString problem = IdentityText::Problem(c.field, c.text);
        if (c.problemStart.isEmpty())
            EXPECT_EQ(problem, QString());
        else
            EXPECT_TRUE(problem.startsWith(c.problemStart)) << problem.toStdString();
        EXPECT_EQ(IdentityText::StateWhileTyping(c.field, c.text), c.typing);
    }
    // Every storable character comes back unchanged through UTF-8 out and Latin-1 in.
    for (int u = 1; u < 0x3000; ++u) {
        const QChar c(u);
        // The letter A is one byte in UTF-8 and comes back as A. The letter ü (U+00FC) goes out as
        // the bytes C3 BC and comes back as two characters, so it must not be storable.
        const QString roundTrip = QString::fromLatin1(QString(c).toUtf8());
        // Control characters such as the tab survive the trip too and are refused all the same,
        // hence the exceptions below 0x20 and for 0x7F.
        if (IdentityText::IsStorable(c))
            EXPECT_EQ(roundTrip, QString(c)) << u;
        else
            EXPECT_TRUE(roundTrip != QString(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) << u;
    }
}

TEST(IdentityTextTest, ErasedAndEmptyNamesAreUntitled)
{
    // Eight characters 0xFF are an erased name. A single 0xFF after a letter is not: that text is
    // shown as it stands.
    EXPECT_EQ(IdentityText::DisplayName(QString(8, QChar(0xFF))), "untitled");
    EXPECT_EQ(IdentityText::DisplayName(QString()), "untitled");
    EXPECT_EQ(IdentityText::DisplayName(QStringLiteral("KITE-3G")), "KITE-3G");
    EXPECT_EQ(IdentityText::DisplayName(QString::fromLatin1("A\xFF")), QString::fromLatin1("A\xFF"));
    EXPECT_EQ(IdentityText::EditableText(QString(8, QChar(0xFF))), "");
    EXPECT_EQ(IdentityText::EditableText(QStringLiteral("KG000001")), "KG000001");
}

// Accepted are the digits 0 to 9 and the model names in the spellings listed, such as KITE-3G and
// Kite-3G. Case counts, so kite-3g is refused, and so are a leading blank, 10 and 1.5.
TEST(InputChecksTest, ModuleTypeIsANumberOfTheRangeOrAModelName)
{
    const struct
    {
        const char* text;
        int type; // -1: refused
    } cases[] = {{"0", 0},        {"1", 1},       {"9", 9},        {"KITE-3G", 1}, {"Kite-3G", 1}, {"MOTH2", 2},
                 {"Kite-3D", 3},  {"KITE-3D", 3}, {"12", -1},      {"-1", -1},     {"abc", -1},    {"kite-3g", -1},
                 {"", -1},        {" 1", -1},     {"1.5", -1},     {"moth2", -1},  {"10", -1}};
    for (const auto& c : cases) {
        // Neither a type nor the -1 of the table, so an accepted text that leaves the output
        // untouched fails the test.
        int type = -7;
        const bool ok = InputChecks::ModuleTypeFromText(QString::fromLatin1(c.text), &type);
        EXPECT_EQ(ok, c.type >= 0) << c.text;
        if (ok)
            EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST(InputChecksTest, RegisterWriteSaysWhyNothingIsWritten)
{
    const struct
    {
        const char* address;
        const char* value;
        // Text that is not a hexadecimal number is quoted in the message, while a number that is
        // too large is not: "zz" against 40. The address 40 is hexadecimal, one above the limit
        // 3f.
        const char* problem; // empty: written
    } cases[] = {
        {"3f", "ff", ""},
        {"0", "0", ""},
        {"zz", "1", "Nothing was written: the register address \"zz\" is not a hexadecimal number (0 to 3f)."},
        {"40", "1", "Nothing was written: the register address 40 is above 3f."},
        {"-1", "1", "Nothing was written: the register address \"-1\" is not a hexadecimal number (0 to 3f)."},
        {"", "1", "Nothing was written: the register address \"\" is not a hexadecimal number (0 to 3f)."},
        {"1", "ffff", "Nothing was written: the value ffff is above ff."},
        {"1", "-1", "Nothing was written: the value \"-1\" is not a hexadecimal number (0 to ff)."},
        {"1", "0x5", "Nothing was written: the value \"0x5\" is not a hexadecimal number (0 to ff)."},
    };
    for (const auto& c : cases) {
        unsigned address = 99, value = 999;
        EXPECT_EQ(InputChecks::RegisterWriteProblem(QString::fromLatin1(c.address), QString::fromLatin1(c.value),
                                                    &address, &value),
                  QString::fromLatin1(c.problem))
            << c.address << " " << c.value;
    }
    unsigned address = 0, value = 0;
    EXPECT_EQ(InputChecks::RegisterWriteProblem("3f", "a0", &address, &value), QString());
    EXPECT_EQ(address, 0x3Fu);
    EXPECT_EQ(value, 0xA0u);
}

TEST(SettingsListTextTest, ValuesOutsideAListAreCodes)
{
    std::unique_ptr<CConfigBlockIF> block(ConfigBlocks::Create(1, 0, 0));
    block->SetDefaults();
    EXPECT_EQ(SettingsListText::OutOfListKeys(*block), QStringList());
    EXPECT_EQ(SettingsListText::OutOfListNote({}), QString());
    // SetField does not check against the list: 3 is taken although no entry stands for it.
    ASSERT_TRUE(block->SetField(QStringLiteral("_outputVideoMode"), 3));
    const CSettingDef* def = block->Layout().Find(QStringLiteral("_outputVideoMode"));
    ASSERT_NE(def, nullptr);
    const SettingsListText::ListChoice out = SettingsListText::ChoiceForValue(*def, 3);
    // An unknown value takes the place just after the last entry, where its text "Code 3" can be
    // added without moving the others.
    EXPECT_EQ(out.position, int(def->mEntries.size()));
    EXPECT_EQ(out.extraText, "Code 3");
    const SettingsListText::ListChoice in = SettingsListText::ChoiceForValue(*def, 2);
    EXPECT_EQ(in.position, 2);
    EXPECT_EQ(in.extraText, QString());
    EXPECT_EQ(SettingsListText::OutOfListKeys(*block), QStringList{"_outputVideoMode"});
    EXPECT_EQ(SettingsListText::OutOfListNote({"_a", "_b"}),
              "Settings loaded; values outside their lists (shown as \"Code N\"): _a, _b.");
}

TEST(DataConfigAdviceTest, NamesTheMissingSupportAndWhere)
{
    DataConfigCause missing;
    // Type 2 has a model name and the advice gives both; type 7 further down has none, so the
    // number stands alone.
    missing.reportedType = 2;
    missing.typesDir = QStringLiteral("/opt/calyx/types");
    EXPECT_EQ(DataConfigAdvice(missing),
              "The support folder of MOTH2 (module type 2) is missing: install it below /opt/calyx/types (a folder "
              "holding its assembly.xml and module type files), then look for the module again.");
    missing.reportedType = 7;
    EXPECT_TRUE(DataConfigAdvice(missing).startsWith("The support folder of module type 7 is missing"));
    DataConfigCause none;
    EXPECT_EQ(DataConfigAdvice(none), "The module has no module type yet: set it on the Info tab in manufacturing mode.");
    // Filled by position: the type, two flags, the folder of the types and the folder of this
    // module. A new member in between would shift the values.
    DataConfigCause undescribed{1, true, false, QStringLiteral("/b/types"), QStringLiteral("/b/types/kite3g/")};
    EXPECT_TRUE(DataConfigAdvice(undescribed).contains("/b/types/kite3g/")) << DataConfigAdvice(undescribed).toStdString();
    DataConfigCause unread{1, true, true, QString(), QString()};
    EXPECT_EQ(DataConfigAdvice(unread), "The module's settings could not be read.");
}

TEST(UnavailablePortsTest, BusyAndClaimedPortsInPortOrder)
{
    // Of the two failures just EBUSY gives an entry; port 6 with EACCES is left out, hence three
    // entries from four ports.
    const PortOpenFailures failures = {{5, QStringLiteral("/nonexistent/ttyACM5"), EBUSY},
                                       {6, QStringLiteral("/nonexistent/ttyACM6"), EACCES}};
    const ClaimedPorts claimed = {{2, QStringLiteral("/x/ttyACM2"), QStringLiteral("KG000001"), 4242},
                                  {4, QStringLiteral("/x/ttyACM4"), QStringLiteral("KG000002"), -1}};
    // An empty folder as the last argument keeps the texts apart from the processes running on the
    // test machine.
    QTemporaryDir proc;
    const QList<UnavailablePorts::Entry> entries = UnavailablePorts::Entries(failures, claimed, proc.path());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].text, "Port:2 (being updated by PID 4242)");
    EXPECT_EQ(entries[1].text, "Port:4 (being updated by another Calyx process)");
    EXPECT_EQ(entries[2].text, "Port:5 (busy: held by another program)");
    EXPECT_EQ(UnavailablePorts::UnderUpdateText("KG000001", 4242),
              "The module KG000001 is being updated by PID 4242; it is left alone until that update has ended.");
}

TEST(UpdateClaimTest, OwnClaimIsNotAnotherProcesssAndEndsWithRelease)
{
    QTemporaryDir runtime;
    // The variable belongs to the whole process, so the old value is put back at the end. A null
    // result means unset, which is not the same as set to nothing. The checks in between are
    // EXPECT, since a fatal one would return before the restore.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(UpdateClaim::Directory(), runtime.path() + "/calyx");
    // The slash of a serial number is written as %2F, or it would split the file name into a
    // folder and a file.
    EXPECT_TRUE(UpdateClaim::PathFor("A/B").endsWith("/update-A%2FB.lock")) << UpdateClaim::PathFor("A/B").toStdString();
    {
        // The inner scope ends the claim: its destructor runs before the last check of the holder.
        UpdateClaim claim;
        EXPECT_TRUE(claim.Acquire(QStringLiteral("KG000001")));
        EXPECT_TRUE(claim.IsHeld());
        EXPECT_EQ(UpdateClaim::HolderOf(QStringLiteral("KG000001")), 0) << "this process's own claim";
        EXPECT_FALSE(UpdateClaim::AnyHeldByOthers());
        // An empty serial number is a success that claims nothing, so callers must ask IsHeld to
        // know whether a claim exists.
        UpdateClaim empty;
        EXPECT_TRUE(empty.Acquire(QString()));
        EXPECT_FALSE(empty.IsHeld());
    }
    EXPECT_EQ(UpdateClaim::HolderOf(QStringLiteral("KG000001")), 0);
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

}
