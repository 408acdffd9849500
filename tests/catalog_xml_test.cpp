// The catalog file readers: number rule, element lookups, the module type
// and assembly readers with their defaults and error texts.
#include "catalog/CAssembliesXML.h"
#include "catalog/CCommonXML.h"
#include "catalog/CModuleTypeXML.h"
#include "catalog/OwnedList.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

namespace
{

// The directory macro has to expand to a string literal, because the compiler joins it to the
// literal that follows. The name is appended as Latin-1.
QString Fixture(const char* name)
{
    return QStringLiteral(CALYX_TEST_DATA_DIR "/catalog/") + QLatin1String(name);
}

// Parses with namespace processing switched on. Bad XML only records a test failure here, since a
// fatal assertion cannot be used in a function that returns a value. The caller then goes on with
// whatever document is left, so a typo in a literal may show up as several failures.
QDomDocument Parse(const char* xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(QString::fromUtf8(xml), true));
    return document;
}

// ---------------------------------------------------------------- number rule

struct NumberCase
{
    const char* text;
    int value;
};

// Carries no state of its own. It exists to bind NumberCase as the parameter type for the cases
// listed below.
class NumberRuleTest : public ::testing::TestWithParam<NumberCase>
{
};

// Sends each text down two paths, the attribute getter and the static ParseNumber, and expects the
// same number from both. A change to one path that is not made in the other fails here.
TEST_P(NumberRuleTest, ConvertsAttributeText)
{
    const NumberCase& c = GetParam();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("E"));
    element.setAttribute(QStringLiteral("n"), QString::fromUtf8(c.text));

    // No case expects 12345, so a getter that returned true without storing anything would be
    // caught.
    int value = 12345;
    // The result reports that the attribute is present, not that its text is a number: "abc" also
    // gives true, with 0 stored.
    EXPECT_TRUE(CCommonXML().GetNumberAttribute(element, QStringLiteral("n"), value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(CCommonXML::ParseNumber(QString::fromUtf8(c.text)), c.value);
}

// A leading zero does not mean octal: "012" gives 12, where octal would give 10. Numbers outside
// the range are neither clamped nor wrapped: 2147483647 is kept, and one more gives 0. Trailing
// characters spoil the whole text, so "12abc" is 0 and not 12.
INSTANTIATE_TEST_SUITE_P(Cases, NumberRuleTest,
                         ::testing::Values(NumberCase{"0", 0}, NumberCase{"42", 42}, NumberCase{"012", 12},
                                           NumberCase{"-1", -1}, NumberCase{"300", 300},
                                           NumberCase{"0x1F", 31}, NumberCase{"0x1f", 31},
                                           // the prefix is case-sensitive: 0X reads as decimal
                                           NumberCase{"0X1F", 0}, NumberCase{"0x7FFFFFFF", INT_MAX},
                                           // out of the signed 32-bit range
                                           NumberCase{"0x80000000", 0}, NumberCase{"0xFFFFFFFF", 0},
                                           NumberCase{"2147483647", INT_MAX}, NumberCase{"2147483648", 0},
                                           NumberCase{"-2147483648", INT_MIN}, NumberCase{"-2147483649", 0},
                                           // not a number
                                           NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"0x", 0},
                                           NumberCase{"0x0x1F", 0}, NumberCase{"0x-1", 0}, NumberCase{"1e3", 0},
                                           NumberCase{"12abc", 0}, NumberCase{"0xG", 0}));

// Addresses at or above 0x80000000 must not load as 0 (an image would go to
// address 0); values that are no unsigned number keep the number rule.
TEST(NumberAttributeTest, ThirtyTwoBitAttributesAreUnsigned)
{
    QDomDocument document;
    const struct
    {
        const char* text;
        uint32_t value;
    } cases[] = {{"0x80000000", 0x80000000u}, {"0xFFFFFFFF", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu},
                 {"2147483648", 0x80000000u}, {"0x1F", 31u}, {"-1", 0xFFFFFFFFu}, {"0x100000000", 0u},
                 {"abc", 0u}, {"", 0u}};
    for (const auto& c : cases) {
        QDomElement element = document.createElement(QStringLiteral("E"));
        element.setAttribute(QStringLiteral("start"), QString::fromLatin1(c.text));
        // The text "-1" is no unsigned number, so the signed rule gives -1, whose 32-bit pattern
        // is 0xFFFFFFFF. "0x100000000" needs 33 bits, fits neither reading and gives 0. The
        // default 0x77 must not show up in this loop, because the attribute is present in each
        // case, even when it is empty.
        EXPECT_EQ(CCommonXML().GetUInt32Attribute(element, QStringLiteral("start"), 0x77), c.value) << c.text;
    }
    const QDomElement absent = document.createElement(QStringLiteral("E"));
    // The default applies when the attribute is missing, which keeps "not given" apart from "given
    // but unreadable".
    EXPECT_EQ(CCommonXML().GetUInt32Attribute(absent, QStringLiteral("start"), 0x77), 0x77u);
}

// The caller's variable doubles as the default: it is set beforehand, and the getter may overwrite
// it only when the attribute exists.
TEST(NumberAttributeTest, AbsentAttributeLeavesTheValue)
{
    QDomDocument document;
    const QDomElement element = document.createElement(QStringLiteral("E"));
    int value = 0x66;
    EXPECT_FALSE(CCommonXML().GetNumberAttribute(element, QStringLiteral("deviceID"), value));
    EXPECT_EQ(value, 0x66);
    // A null element counts as one without the attribute, so callers can pass on the result of a
    // failed lookup without testing it first.
    EXPECT_FALSE(CCommonXML().GetNumberAttribute(QDomElement(), QStringLiteral("deviceID"), value));
    EXPECT_EQ(value, 0x66);
}

TEST(NumberAttributeTest, WidthTruncationAndDefaults)
{
    const QDomDocument document = Parse(R"(<E a="300" b="-1" c="0x12345" d="70000" e="" f="0X10"/>)");
    const QDomElement e = document.documentElement();
    const CCommonXML xml;
    // Narrowing keeps the low bits and does not clamp. 300 is 0x12C, so 8 bits keep 0x2C, which is
    // 44; -1 keeps 0xFF, which is 255.
    EXPECT_EQ(xml.GetUInt8Attribute(e, QStringLiteral("a"), 9), 44);
    EXPECT_EQ(xml.GetUInt8Attribute(e, QStringLiteral("b"), 9), 255);
    // Sixteen bits drop the leading digit of 0x12345. In the same way 70000 becomes 70000 - 65536
    // = 4464.
    EXPECT_EQ(xml.GetUInt16Attribute(e, QStringLiteral("c"), 9), 0x2345);
    EXPECT_EQ(xml.GetUInt16Attribute(e, QStringLiteral("d"), 9), 70000 - 65536);
    EXPECT_EQ(xml.GetUInt32Attribute(e, QStringLiteral("b"), 9), 0xFFFFFFFFu);
    // present but not a number: 0, not the default
    EXPECT_EQ(xml.GetUInt8Attribute(e, QStringLiteral("e"), 0x66), 0);
    // The upper-case prefix is not taken as hexadecimal, so "0X10" fails as a decimal number and
    // gives 0, neither 16 nor the default 0x77.
    EXPECT_EQ(xml.GetUInt32Attribute(e, QStringLiteral("f"), 0x77), 0u);
    // absent: the default
    EXPECT_EQ(xml.GetUInt8Attribute(e, QStringLiteral("missing"), 0x66), 0x66);
}

// ---------------------------------------------------------------- lookups

TEST(ElementLookupTest, FirstDescendantIsPreOrderAndExcludesTheElement)
{
    // The tree holds a nested pair with the same tag and two B elements at different depths, so
    // that a breadth-first search, or one that tests the start element, would give other answers.
    const QDomDocument document = Parse(R"(
        <R>
          <X n="outer"><X n="inner"/></X>
          <A><B n="deep"/></A>
          <B n="shallow"/>
        </R>)");
    const QDomElement root = document.documentElement();
    const CCommonXML xml;

    // pre-order: the nested B comes before the later sibling B
    EXPECT_EQ(xml.FindFirstElement(root, QStringLiteral("B")).attribute(QStringLiteral("n")), QStringLiteral("deep"));
    // The outer X is visited before its child. It then serves as the start element below, where
    // the search has to skip it and find the inner one.
    const QDomElement outer = xml.FindFirstElement(root, QStringLiteral("X"));
    EXPECT_EQ(outer.attribute(QStringLiteral("n")), QStringLiteral("outer"));
    // the element itself is not a candidate
    EXPECT_EQ(xml.FindFirstElement(outer, QStringLiteral("X")).attribute(QStringLiteral("n")),
              QStringLiteral("inner"));
    // The only R is the start element itself, so nothing is found and the result is a null
    // element.
    EXPECT_TRUE(xml.FindFirstElement(root, QStringLiteral("R")).isNull());
    // the walk stays below the given element
    const QDomElement a = xml.FindFirstElement(root, QStringLiteral("A"));
    // X does occur in the document, but outside A.
    EXPECT_TRUE(xml.FindFirstElement(a, QStringLiteral("X")).isNull());
    EXPECT_TRUE(xml.FindFirstElement(root, QStringLiteral("b")).isNull()) << "tag names are case-sensitive";
    // Starting from a null element gives a null element again, so lookups can be chained.
    EXPECT_TRUE(xml.FindFirstElement(QDomElement(), QStringLiteral("B")).isNull());
}

TEST(ElementLookupTest, AllDescendantsAtAnyDepthInDocumentOrder)
{
    const QDomDocument document = Parse(R"(
        <R>
          <F n="1"><F n="2"/></F>
          <G><H><F n="3"/></H></G>
          <F n="4"/>
        </R>)");
    QStringList order;
    // A match does not end the descent: F 2 lies inside F 1 and is still listed, directly after
    // it. The order is that of the opening tags.
    for (const QDomElement& e : CCommonXML::FindAllElements(document.documentElement(), QStringLiteral("F")))
        order << e.attribute(QStringLiteral("n"));
    EXPECT_EQ(order, QStringList({"1", "2", "3", "4"}));

    // This is F 1. The start element is left out of its own result, so F 2 is the single hit.
    const QDomElement first = document.documentElement().firstChildElement();
    ASSERT_EQ(CCommonXML::FindAllElements(first, QStringLiteral("F")).size(), 1);
    EXPECT_TRUE(CCommonXML::FindAllElements(QDomElement(), QStringLiteral("F")).isEmpty());
}

// Unlike the two searches above, this lookup also counts the document's root element, because a
// ModuleType may be the root of its file.
TEST(ElementLookupTest, UniqueElementIncludesTheRoot)
{
    const QString version = QStringLiteral("version");
    const QString tag = QStringLiteral("ModuleType");
    struct Case
    {
        const char* xml;
        const char* expected;
    };
    // The lookup needs exactly one element with the tag. Two of them give "unknown" even when
    // their versions agree, whether they are siblings or nested. With one element, a missing
    // attribute gives "unknown", while an empty attribute is returned as the empty text.
    const Case cases[] = {
        {R"(<ModuleType version="0.1"/>)", "0.1"},
        {R"(<R><A><ModuleType version="0.3"/></A></R>)", "0.3"},
        {R"(<R><ModuleType version="0.1"/><ModuleType version="0.1"/></R>)", "unknown"},
        {R"(<ModuleType version="0.1"><ModuleType version="0.1"/></ModuleType>)", "unknown"},
        {R"(<R><ModuleType/></R>)", "unknown"},
        {R"(<R><ModuleType version=""/></R>)", ""},
        {R"(<R><moduletype version="0.1"/></R>)", "unknown"},
    };
    for (const Case& c : cases) {
        const QDomDocument document = Parse(c.xml);
        EXPECT_EQ(CCommonXML::GetUniqueElementAttribute(&document, tag, version), QString::fromUtf8(c.expected))
            << c.xml;
    }
    // A null document pointer is allowed and gives the same answer as a document without a match.
    EXPECT_EQ(CCommonXML::GetUniqueElementAttribute(nullptr, tag, version), QStringLiteral("unknown"));
}

// ---------------------------------------------------------------- module type reader

TEST(ModuleTypeXMLTest, ReadsEveryAttributeWithItsRule)
{
    CModuleTypeXML reader;
    // The streamed part is evaluated only when the assertion fails, so on success the error text
    // is not taken out of the reader here.
    ASSERT_TRUE(reader.Load(Fixture("moduletype_attributes.xml"))) << reader.TakeErrorText().toStdString();
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("0.1"));
    EXPECT_EQ(reader.GetType(), 2);
    EXPECT_EQ(reader.GetFpgaId(), 31);
    // The address is cut to 16 bits like the other 16-bit attributes, which leaves 4464.
    EXPECT_EQ(reader.GetAddress(), 70000 - 65536);

    QList<CModuleTypeFPGAXMLIF*> list;
    // The getter adds raw pointers to the caller's list, and TakeOwnership takes them over. The
    // references hex, upper and wide are reached through the resulting container, so it has to
    // stay in scope for the rest of the test.
    reader.GetFpgas(list);
    const auto fpgas = TakeOwnership(list);
    // This has to be a fatal assertion, because the elements are indexed right after it.
    ASSERT_EQ(fpgas.size(), 3u);

    const CModuleTypeFPGAXMLIF& hex = *fpgas[0];
    EXPECT_EQ(hex.GetId(), 0);
    EXPECT_EQ(hex.GetName(), QStringLiteral("Hex"));
    EXPECT_EQ(hex.GetInterface(), 1);
    EXPECT_EQ(hex.GetDeviceId(), 31);
    EXPECT_EQ(hex.GetFirmwareInterface(), 2);
    // There are two levels of default. If Firmware exists but lacks an attribute, the getter gives
    // that attribute's own default, here 0x66 and 0x77. If Firmware is missing altogether, as for
    // wide below, the device id and start are 0.
    EXPECT_EQ(hex.GetFirmwareDeviceId(), 0x66) << "Firmware present without deviceID";
    EXPECT_EQ(hex.GetFirmwareStart(), 0x77u) << "Firmware present without start";
    EXPECT_EQ(hex.GetFirmwareRevisionStart(), 0x12345u);
    EXPECT_EQ(hex.GetLookupTableRegisterStart(), 0x10u);

    const CModuleTypeFPGAXMLIF& upper = *fpgas[1];
    EXPECT_EQ(upper.GetInterface(), 3);
    EXPECT_EQ(upper.GetDeviceId(), 0) << "0X1F reads as decimal";
    EXPECT_EQ(upper.GetFirmwareInterface(), 0);
    // An empty attribute is still present, so the result is 0 and not the 0x66 that hex gets for a
    // missing one.
    EXPECT_EQ(upper.GetFirmwareDeviceId(), 0) << "empty deviceID";
    EXPECT_EQ(upper.GetFirmwareStart(), 0x80000000u) << "32-bit attributes are unsigned";
    EXPECT_EQ(upper.GetFirmwareRevisionStart(), 0x55u) << "element present, attribute absent";
    EXPECT_EQ(upper.GetLookupTableRegisterStart(), 0x55u);

    const CModuleTypeFPGAXMLIF& wide = *fpgas[2];
    // An interface name that is not recognised gives -1, and so does a missing Firmware element
    // further down. Callers therefore have to expect a negative interface number.
    EXPECT_EQ(wide.GetInterface(), -1) << "interface names are case-sensitive";
    EXPECT_EQ(wide.GetDeviceId(), 44);
    EXPECT_EQ(wide.GetFirmwareInterface(), -1) << "no Firmware element";
    EXPECT_EQ(wide.GetFirmwareDeviceId(), 0);
    EXPECT_EQ(wide.GetFirmwareStart(), 0u);
    EXPECT_EQ(wide.GetFirmwareRevisionStart(), 0u);
    EXPECT_EQ(wide.GetLookupTableRegisterStart(), 0u);

    QList<CModuleTypeBlockXMLIF*> blockList;
    hex.GetParamBlocks(blockList);
    wide.GetParamBlocks(blockList); // appends behind the first FPGA's block
    const auto blocks = TakeOwnership(blockList);
    // One block comes from each call, and the order of the calls decides the index: block 0
    // belongs to hex and block 1 to wide. Had the second call cleared the list, one block would
    // remain.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->GetId(), 0);
    EXPECT_EQ(blocks[0]->GetName(), QStringLiteral("Config"));
    EXPECT_EQ(blocks[0]->GetStart(), 0x1234);
    EXPECT_EQ(blocks[0]->GetLength(), 4);
    EXPECT_EQ(blocks[1]->GetId(), 44);
    EXPECT_EQ(blocks[1]->GetName(), QString());
    EXPECT_EQ(blocks[1]->GetStart(), 0xFFFF);
    EXPECT_EQ(blocks[1]->GetLength(), 1);

    QList<CModuleTypeLookupTableXMLIF*> tableList;
    hex.GetLookupTables(tableList);
    const auto tables = TakeOwnership(tableList);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->GetId(), 1);
    EXPECT_EQ(tables[0]->GetName(), QStringLiteral("Gamma"));
    EXPECT_EQ(tables[0]->GetDeviceId(), 1);
    EXPECT_EQ(tables[0]->GetStart(), 0x1000u);
    EXPECT_EQ(tables[0]->GetLength(), 0x1000u);
}

TEST(ModuleTypeXMLTest, ElementWithoutAttributesGivesDefaults)
{
    const QDomDocument document = Parse("<FPGA><ParamBlock/><LookupTable/></FPGA>");
    // The element readers can be built straight from an element, without a file and without the
    // version check that Load makes.
    const CModuleTypeFPGAXML fpga(document.documentElement());
    EXPECT_EQ(fpga.GetId(), 0);
    EXPECT_EQ(fpga.GetName(), QString());
    // A missing interface gives -1, while the numeric attributes around it fall back to 0.
    EXPECT_EQ(fpga.GetInterface(), -1);
    EXPECT_EQ(fpga.GetDeviceId(), 0);

    QList<CModuleTypeLookupTableXMLIF*> tableList;
    fpga.GetLookupTables(tableList);
    const auto tables = TakeOwnership(tableList);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->GetDeviceId(), 0);
    EXPECT_EQ(tables[0]->GetStart(), 0u);
    EXPECT_EQ(tables[0]->GetLength(), 0u);

    // The braces matter: with parentheses, C++ would read this line as the declaration of a
    // function.
    const CModuleTypeFPGAXML null{QDomElement()};
    EXPECT_EQ(null.GetFirmwareInterface(), -1);
    // Without an element there is no Firmware child either, so the start is 0 and not the 0x77
    // used when only the attribute is missing.
    EXPECT_EQ(null.GetFirmwareStart(), 0u);
}

TEST(ModuleTypeXMLTest, RootNamedModuleTypeLoadsWithoutFpgas)
{
    CModuleTypeXML reader;
    // The reader has to find its ModuleType when it is the root element, not just when it lies
    // below one. A search among descendants alone would miss it.
    ASSERT_TRUE(reader.Load(Fixture("moduletype_root.xml")));
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("0.1"));
    EXPECT_EQ(reader.GetType(), 1);
    EXPECT_EQ(reader.GetFpgaId(), 0);
    EXPECT_EQ(reader.GetAddress(), 0);
    QList<CModuleTypeFPGAXMLIF*> fpgas;
    reader.GetFpgas(fpgas);
    // Having no FPGA is no error: the load succeeds and the list stays empty.
    EXPECT_TRUE(fpgas.isEmpty());
}

TEST(ModuleTypeXMLTest, TwoModuleTypeElementsFailTheVersionCheck)
{
    CModuleTypeXML reader;
    EXPECT_FALSE(reader.Load(Fixture("moduletype_two.xml")));
    // With two elements the version is not unique and comes back as "unknown", which the version
    // check then refuses. The repetition is thus reported as a version error, without a message of
    // its own.
    EXPECT_EQ(reader.TakeErrorText(), QStringLiteral("Expected data format version '0.1', received 'unknown\n"));
    // After the refused load the getters answer as if nothing had been loaded, so values from a
    // file of the wrong format cannot leak out.
    EXPECT_EQ(reader.GetType(), 0);
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("unknown"));
    QList<CModuleTypeFPGAXMLIF*> fpgas;
    reader.GetFpgas(fpgas);
    EXPECT_TRUE(fpgas.isEmpty());
}

TEST(ModuleTypeXMLTest, TypeNamesAreCaseSensitive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* type;
        int id;
    };
    // The names must match exactly: a different case or a trailing space gives 0. As "Unknown"
    // itself is 0 too, the id alone does not tell an unrecognised name from that one, and Load
    // succeeds for both.
    for (const Case& c : {Case{"Unknown", 0}, Case{"KITE-3G", 1}, Case{"MOTH2", 2}, Case{"KITE-3D", 3},
                          Case{"Kite-3G", 0}, Case{"moth2", 0}, Case{"KITE-3G ", 0}}) {
        const QString path = dir.filePath(QStringLiteral("type.xml"));
        QFile file(path);
        // The same path is used for each case, so the file is truncated; otherwise the end of a
        // longer text could remain behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("<R><ModuleType version=\"0.1\" type=\"%1\"/></R>").arg(c.type).toUtf8());
        // Closing writes out the buffered text before the reader opens the file.
        file.close();
        // A new reader for each case keeps an earlier type from being mistaken for the result.
        CModuleTypeXML reader;
        ASSERT_TRUE(reader.Load(path));
        EXPECT_EQ(reader.GetType(), c.id) << c.type;
    }
}

TEST(ModuleTypeXMLTest, ErrorTextsAccumulateUntilTaken)
{
    CModuleTypeXML reader;
    const QString missing = Fixture("no-such-file.xml");
    EXPECT_FALSE(reader.Load(missing));
    EXPECT_TRUE(reader.HasError());
    EXPECT_FALSE(reader.Load(missing));
    const QString once = QStringLiteral("CModuleTypeXML::load - File open failed: ") + missing + QLatin1Char('\n');
    // Both failures are kept, one line each, because a new open error is added behind the text
    // already there.
    EXPECT_EQ(reader.TakeErrorText(), once + once);
    EXPECT_FALSE(reader.HasError());
    // Taking the text also clears it, so a second call returns nothing and HasError goes back to
    // false.
    EXPECT_EQ(reader.TakeErrorText(), QString());

    EXPECT_FALSE(reader.Load(Fixture("moduletype_version02.xml")));
    EXPECT_FALSE(reader.Load(missing));
    // Version errors and open errors share one text, in the order of the loads.
    EXPECT_EQ(reader.TakeErrorText(),
              QStringLiteral("Expected data format version '0.1', received '0.2\n") + once);

    // a successful load leaves the text alone
    EXPECT_FALSE(reader.Load(missing));
    EXPECT_TRUE(reader.Load(Fixture("moduletype_root.xml")));
    // The failure from before the successful load is still there. A caller that reuses a reader
    // has to take the text after a failure, or it will see it again later.
    EXPECT_EQ(reader.TakeErrorText(), once);
}

// Three loads run in a row on one reader: a good one, one that cannot open its file, and one that
// cannot parse it. The parse error differs from the other errors in that it overwrites the text
// collected so far.
TEST(ModuleTypeXMLTest, ParseFailureReplacesTheErrorTextAndDropsTheDocument)
{
    CModuleTypeXML reader;
    ASSERT_TRUE(reader.Load(Fixture("moduletype_attributes.xml")));
    EXPECT_FALSE(reader.Load(Fixture("no-such-file.xml")));
    EXPECT_FALSE(reader.Load(Fixture("malformed.xml")));

    const QString text = reader.TakeErrorText();
    EXPECT_FALSE(text.contains(QStringLiteral("File open failed"))) << text.toStdString();
    // The line number depends on the content of the fixture, so editing malformed.xml can break
    // this check. The column and the parser's own wording are left open.
    EXPECT_TRUE(text.contains(QStringLiteral("CModuleTypeXML::load - Parse failed line=5 colomn=")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));

    // nothing of the earlier document remains
    EXPECT_EQ(reader.GetType(), 0);
    EXPECT_EQ(reader.GetFpgaId(), 0);
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("unknown"));
    QList<CModuleTypeFPGAXMLIF*> fpgas;
    reader.GetFpgas(fpgas);
    EXPECT_TRUE(fpgas.isEmpty());
}

TEST(ModuleTypeXMLTest, GettersBeforeAnyLoadGiveDefaults)
{
    CModuleTypeXML reader;
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("unknown"));
    EXPECT_EQ(reader.GetType(), 0);
    EXPECT_EQ(reader.GetFpgaId(), 0);
    EXPECT_EQ(reader.GetAddress(), 0);
    EXPECT_FALSE(reader.HasError());
}

// ---------------------------------------------------------------- assembly reader

TEST(AssembliesXMLTest, ReadsAssembliesWithVersionRule)
{
    CAssembliesXML reader;
    ASSERT_TRUE(reader.Load(Fixture("assembly_edge.xml")));
    EXPECT_EQ(reader.GetType(), 1);
    EXPECT_EQ(reader.GetVersion(), QStringLiteral("0.1"));

    QList<CAssemblyXMLIF*> list;
    reader.GetAssemblies(list);
    const auto assemblies = TakeOwnership(list);
    // The assertion is fatal because the elements are indexed below. Nothing is merged or dropped
    // at this level, even if ids repeat.
    ASSERT_EQ(assemblies.size(), 3u) << "the reader lists every element; the catalog resolves repeated ids";

    const CAssemblyXMLIF& a = *assemblies[1];
    EXPECT_EQ(a.GetId(), 1);
    // Major and minor are two separate whole numbers: 1.10 has the minor part 10 and is not the
    // same as 1.1.
    EXPECT_EQ(a.GetReleaseVersion(), CVersion(1, 10));
    EXPECT_EQ(a.GetBoardAssembly(), QStringLiteral("102678-R2"));
    EXPECT_EQ(a.GetModuleTypeFile(), QStringLiteral("types/kite/kite.xml"));
    EXPECT_EQ(a.GetSafeBootVersion(), CVersion(1, 0)) << "empty minor part";
    EXPECT_EQ(a.GetSafeBootFile(), QStringLiteral("types/kite/boot.bin"));
    // The major part is narrowed like an 8-bit attribute; 300, for instance, would give 300 - 256
    // = 44.
    EXPECT_EQ(a.GetCncAppVersion(), CVersion(44, 1)) << "major truncated to 8 bits";
    EXPECT_EQ(a.GetCncAppFile(), QStringLiteral("types/kite/app.bin"));

    QList<CAssemblyFPGAXMLIF*> fpgaList;
    a.GetFpgas(fpgaList);
    const auto fpgas = TakeOwnership(fpgaList);
    ASSERT_EQ(fpgas.size(), 2u) << "an FPGA nested in another element counts";
    EXPECT_EQ(fpgas[0]->GetId(), 0);
    // A version needs two parts. A lone number is not taken as the major part but gives 0.0.
    EXPECT_EQ(fpgas[0]->GetVersion(), CVersion(0, 0)) << "a single number";
    EXPECT_EQ(fpgas[0]->GetFileName(), QStringLiteral("types/kite/fpga0.bin"));
    EXPECT_EQ(fpgas[1]->GetId(), 2);
    EXPECT_EQ(fpgas[1]->GetVersion(), CVersion(0, 5)) << "a part that does not convert is 0";

    QList<CAssemblyLookupTableXMLIF*> tableList;
    fpgas[0]->GetLookupTables(tableList);
    const auto tables = TakeOwnership(tableList);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[1]->GetVersion(), CVersion(1, 2));
    // Extra parts spoil the whole version; the first two are not used on their own.
    EXPECT_EQ(tables[2]->GetVersion(), CVersion(0, 0)) << "three numbers";

    const CAssemblyXMLIF& bare = *assemblies[2];
    EXPECT_EQ(bare.GetReleaseVersion(), CVersion(0, 0));
    // Qt treats a null and an empty string as equal here, so the check does not tell a missing
    // attribute from an empty one.
    EXPECT_EQ(bare.GetBoardAssembly(), QString());
    EXPECT_EQ(bare.GetCncAppVersion(), CVersion(0, 0)) << "element without the attribute";
    EXPECT_EQ(bare.GetSafeBootFile(), QString());
}

TEST(AssembliesXMLTest, NullElementsGiveDefaults)
{
    // A null element is what a failed lookup returns, so each getter has to cope with one and
    // answer with its default.
    const CAssemblyXML assembly{QDomElement()};
    EXPECT_EQ(assembly.GetId(), 0);
    EXPECT_EQ(assembly.GetReleaseVersion(), CVersion(0, 0));
    EXPECT_EQ(assembly.GetModuleTypeFile(), QString());
    QList<CAssemblyFPGAXMLIF*> fpgas;
    assembly.GetFpgas(fpgas);
    EXPECT_TRUE(fpgas.isEmpty());
    const CAssemblyLookupTableXML table{QDomElement()};
    EXPECT_EQ(table.GetVersion(), CVersion(0, 0));
    EXPECT_EQ(table.GetFileName(), QString());
}

TEST(AssembliesXMLTest, ErrorTexts)
{
    // One reader goes through three kinds of failure. Taking the text after each one empties it,
    // so the next check sees just its own message.
    CAssembliesXML reader;
    const QString missing = Fixture("no-such-file.xml");
    EXPECT_FALSE(reader.Load(missing));
    const QString openText = reader.TakeErrorText();
    // Only the start is compared, because the number after "fileError=" comes from Qt and depends
    // on why the open failed.
    EXPECT_TRUE(openText.startsWith(QStringLiteral("CAssembliesXML::load - File open failed: ") + missing +
                                    QStringLiteral(" fileError=")))
        << openText.toStdString();
    EXPECT_TRUE(openText.endsWith(QLatin1Char('\n')));
    // Zero is Qt's code for no error. Finding it here would mean that the code was read from
    // something other than the file that failed to open.
    EXPECT_NE(openText, QStringLiteral("CAssembliesXML::load - File open failed: ") + missing +
                            QStringLiteral(" fileError=0\n"))
        << "the code of the failed open, not 'no error'";

    EXPECT_FALSE(reader.Load(Fixture("assembly_version02.xml")));
    EXPECT_EQ(reader.TakeErrorText(), QStringLiteral("Expected data format version '0.1', received '0.2\n"));
    EXPECT_EQ(reader.GetType(), 0);
    QList<CAssemblyXMLIF*> assemblies;
    reader.GetAssemblies(assemblies);
    // The refused document must not be readable through the getters, so the list stays empty.
    EXPECT_TRUE(assemblies.isEmpty());

    EXPECT_FALSE(reader.Load(Fixture("malformed.xml")));
    EXPECT_TRUE(reader.TakeErrorText().contains(QStringLiteral("CAssembliesXML::load - Parse failed line=")));
}

TEST(AssembliesXMLTest, CatalogWithoutAssembliesLoads)
{
    CAssembliesXML reader;
    ASSERT_TRUE(reader.Load(Fixture("assembly_empty.xml")));
    // The type shows that the document really was read, so the empty list below means that it has
    // no assemblies and not that the load failed.
    EXPECT_EQ(reader.GetType(), 2);
    QList<CAssemblyXMLIF*> assemblies;
    reader.GetAssemblies(assemblies);
    EXPECT_TRUE(assemblies.isEmpty());
}

} // namespace
