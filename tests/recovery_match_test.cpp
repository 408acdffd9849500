// Which recovery record a module in safe boot is: only the one every cue
// agrees with and nothing contradicts, else none (unknown in safe boot).
#include "app/RecoveryMatch.h"

#include <gtest/gtest.h>

namespace
{

RecoveryRecord Record(const QString& serial, int type, int port, const QString& usbSerial = QString())
{
    RecoveryRecord r;
    r.serial = serial;
    r.type = type;
    r.port = port;
    r.device = QStringLiteral("/dev/ttyV%1").arg(port);
    if (!usbSerial.isEmpty()) {
        r.usbPath = QStringLiteral("/sys/devices/usb1/1-%1").arg(port);
        r.usbVendor = QStringLiteral("f055");
        r.usbSerial = usbSerial;
    }
    r.safeBoot = QStringLiteral("1.0");
    return r;
}

PortCues SafeBoot(int port, const QString& usbSerial = QString(), bool usb = false)
{
    PortCues c;
    c.port = port;
    c.device = QStringLiteral("/dev/ttyV%1").arg(port);
    if (usb || !usbSerial.isEmpty()) {
        c.usbPath = QStringLiteral("/sys/devices/usb1/1-%1").arg(port);
        c.usbVendor = QStringLiteral("f055");
    }
    c.usbSerial = usbSerial;
    c.safeBoot = QStringLiteral("1.0");
    c.inSafeBoot = true;
    return c;
}

PortCues Application(int port, const QString& serial)
{
    PortCues c;
    c.port = port;
    c.device = QStringLiteral("/dev/ttyV%1").arg(port);
    c.serial = serial;
    return c;
}

struct MatchCase
{
    const char* name;
    PortCues module;
    QList<PortCues> others;
    QList<RecoveryRecord> records;
    SafeBootMatch::Verdict verdict;
    QString serial;     // the record proven (Proven)
    QString candidates; // the records it might be (Unknown)
};

class RecoveryMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(RecoveryMatchTest, AppliesARecordOnlyWhenNothingContradictsIt)
{
    const MatchCase& c = GetParam();
    const SafeBootMatch m = MatchSafeBootModule(c.module, c.others, c.records);
    EXPECT_EQ(m.verdict, c.verdict);
    if (c.verdict == SafeBootMatch::Verdict::Proven) {
        ASSERT_TRUE(m.record);
        EXPECT_EQ(m.record->serial, c.serial);
    } else {
        EXPECT_FALSE(m.record);
    }
    if (c.verdict == SafeBootMatch::Verdict::Unknown) {
        EXPECT_EQ(m.CandidateSerials(), c.candidates);
    }
}

const RecoveryRecord kg3 = Record("KG000003", 1, 3);
const RecoveryRecord ma4 = Record("MA000004", 2, 4);
const RecoveryRecord kg3Usb = Record("KG000003", 1, 3, "KG000003");
const RecoveryRecord ma4Usb = Record("MA000004", 2, 4, "MA000004");

RecoveryRecord WithSafeBoot(RecoveryRecord r, const QString& version)
{
    r.safeBoot = version;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryMatchTest,
    ::testing::Values(
        // The one interrupted module, alone: its port's record.
        MatchCase{"alone", SafeBoot(3), {}, {kg3}, SafeBootMatch::Verdict::Proven, "KG000003", ""},
        MatchCase{"no record", SafeBoot(3), {}, {}, SafeBootMatch::Verdict::NoRecord, "", ""},
        // Two stuck modules in each other's sockets, no USB identity: neither is named.
        MatchCase{"swapped", SafeBoot(3), {SafeBoot(4)}, {kg3, ma4}, SafeBootMatch::Verdict::Unknown, "",
                  "MA000004, KG000003"},
        // The same with USB serial strings: each is its own string's record.
        MatchCase{"swapped, USB", SafeBoot(3, "MA000004"), {SafeBoot(4, "KG000003")}, {kg3Usb, ma4Usb},
                  SafeBootMatch::Verdict::Proven, "MA000004", ""},
        // The module of the port's record answers elsewhere: a stranger stands here.
        MatchCase{"stranger", SafeBoot(3), {Application(5, "KG000003")}, {kg3}, SafeBootMatch::Verdict::Unknown, "",
                  ""},
        // Another module in safe boot could be the one the record names.
        MatchCase{"rival", SafeBoot(3), {SafeBoot(6)}, {kg3}, SafeBootMatch::Verdict::Unknown, "", "KG000003"},
        // ... unless its USB serial string says it is another.
        MatchCase{"rival told apart", SafeBoot(3, QString(), true), {SafeBoot(6, "XX000009")}, {kg3Usb},
                  SafeBootMatch::Verdict::Proven, "KG000003", ""},
        // A safe-boot firmware that presents no serial string: the port and
        // the absence of rivals decide.
        MatchCase{"no string in safe boot", SafeBoot(3, QString(), true), {}, {kg3Usb}, SafeBootMatch::Verdict::Proven,
                  "KG000003", ""},
        // Another safe-boot version than the record's: not that module.
        MatchCase{"safe-boot version", SafeBoot(3), {}, {WithSafeBoot(kg3, "2.0")}, SafeBootMatch::Verdict::Unknown, "",
                  ""},
        // Plugged into another socket: its string finds its record there.
        MatchCase{"moved socket", SafeBoot(5, "KG000003"), {}, {kg3Usb}, SafeBootMatch::Verdict::Proven, "KG000003",
                  ""},
        // Another port's record with nothing to tie it to this module.
        MatchCase{"other port's record", SafeBoot(5), {}, {kg3}, SafeBootMatch::Verdict::Unknown, "", "KG000003"}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(RecoveryMatchTest, UnfinishedUpdateIsTheNewestRecordOfTheSerial)
{
    RecoveryRecord older = kg3;
    older.toRelease = "1.0";
    older.time = QDateTime::fromSecsSinceEpoch(1000);
    RecoveryRecord newer = kg3;
    newer.toRelease = "1.1";
    newer.time = QDateTime::fromSecsSinceEpoch(2000);
    const auto found = UnfinishedRecordOf("KG000003", {older, ma4, newer});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toRelease, "1.1");
    EXPECT_FALSE(UnfinishedRecordOf("KG000009", {older, ma4, newer}));
    EXPECT_FALSE(UnfinishedRecordOf(QString(), {older}));
}

}
