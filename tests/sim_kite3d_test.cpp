// The virtual Kite-3D's status registers: two simulated SDI inputs, the
// control switch and the output fields that follow the configuration word.
#include "sim/ControlChannel.h"
#include "sim/Kite3dStatusRegs.h"
#include "sim/Simulator.h"
#include "support/SimRawPort.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using calyxsim::ExecuteControl;
using calyxsim::Kite3dStatusRegs;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::Bytes;
using testsupport::Request;

// The control lines in these tests spell the port out as text ("input 3", "reg 3 b 0"), so a
// change here has to be made there too.
constexpr int kPort = 3;

// Registers 6..13 as hex text, for readable comparisons.
QString Regs6To13(const QByteArray& registers)
{
    return QString::fromLatin1(registers.mid(6, 8).toHex(' '));
}

TEST(Kite3dStatusRegsTest, RegistersFollowInputsAndWord)
{
    // The low two bits of the last word byte choose the output: 0 Auto, 1 SDI 1, 2 SDI 2, 3 3D.
    // The resulting choice shows in the low two bits of register 12, so Auto with sdi2=off gives
    // 0d. Bits 2-3 and 4-5 of the first word byte turn up as bits 4-5 of registers 7 and 9: 1e
    // holds 3 and 1 there, hence 31 and 11.
    const struct
    {
        const char* what;
        // An empty list keeps the defaults: 1080i29.97 present on both inputs and the control
        // switch on.
        QStringList input;
        const char* word;
        const char* regs; // 6 7 8 9 10 11 12 13
    } cases[] = {
        {"factory: both 1080i29.97, Auto selects 3D, YCbCr 10 bit", {}, "000000", "c0 01 c0 01 80 02 0f 40"},
        {"flips and fixed 3D mode reach the registers", {}, "1e0000", "c0 31 c0 11 80 02 8f 40"},
        {"fixed output settings report themselves", {}, "252642", "c0 11 c0 21 80 02 66 58"},
        {"auto colour space on DVI is RGB 8 bit", {}, "000200", "c0 01 c0 01 80 02 27 40"},
        {"auto with input 2 missing selects SDI 1", {"sdi2=off"}, "000000", "c0 01 3f 00 80 02 0d 40"},
        {"auto with input 1 missing selects SDI 2", {"sdi1=off"}, "000000", "3f 00 c0 01 80 02 0e 40"},
        {"auto with no input stays 0, LED red", {"sdi1=off", "sdi2=off"}, "000000", "3f 00 3f 00 00 02 0c 80"},
        {"3D with one input missing: not ok, LED amber", {"sdi2=off"}, "000003", "c0 01 3f 00 00 02 0f c0"},
        {"3D with different formats: not ok", {"format2=720p50"}, "000003", "c0 01 c9 00 00 02 0f c0"},
        {"SDI 2 fixed without video on it", {"sdi2=off"}, "000002", "c0 01 3f 00 00 02 0e c0"},
        {"segmented frame input makes the output progressive", {"format1=1080sf23.98", "format2=1080sf23.98"},
         "000000", "c8 01 c8 01 80 03 0f 40"},
        {"525 lines on both inputs", {"format1=525i29.97", "format2=525i29.97"}, "000000", "d0 05 d0 05 80 02 0f 40"},
        {"3G level A, 8 channel audio, full range", {"format1=1080p50a", "format2=1080p50a"}, "002080",
         "ee 00 ee 00 80 03 0f 68"},
        {"raw fields", {"family1=3ga", "code1=13", "frac1=1", "sdi2=off"}, "000001", "ed 01 3f 00 80 03 0d 40"},
        {"control switch off", {"switch=off"}, "000000", "c0 01 c0 01 80 00 0f 40"},
    };
    for (const auto& c : cases) {
        // Each row gets its own object, so the inputs of one row cannot leak into the next.
        Kite3dStatusRegs sim;
        QString error;
        ASSERT_TRUE(sim.Apply(c.input, &error)) << c.what << ": " << error.toStdString();
        // Filled with zeros so that the checks below can tell which bytes Compute wrote.
        QByteArray regs(64, '\0');
        sim.Compute(QByteArray::fromHex(c.word), &regs);
        EXPECT_EQ(Regs6To13(regs), c.regs) << c.what;
        EXPECT_EQ(regs.size(), 64);
        EXPECT_EQ(regs.left(6), QByteArray(6, '\0')) << c.what;
        // 6 + 8 + 50 = 64: together with the two checks above, this shows that nothing outside
        // registers 6..13 was touched.
        EXPECT_EQ(regs.mid(14), QByteArray(50, '\0')) << c.what;
    }
}

TEST(Kite3dStatusRegsTest, BadInputChangesNothing)
{
    // The last entry puts a valid pair before a bad one, so it fails if pairs are applied while
    // they are still being checked. The code lands in the low nibble of register 6 (13 gives ed),
    // which is why 16 is out of range.
    const QStringList bad[] = {
        {"nosuch=1"}, {"sdi3=on"}, {"sdi1"}, {"=on"}, {"sdi1=maybe"}, {"format1=1081p"}, {"code2=16"},
        {"family1=4k"}, {"system1=8"}, {"switch=sometimes"}, {"sdi1=off", "code1=x"},
    };
    for (const QStringList& pairs : bad) {
        Kite3dStatusRegs sim;
        QString error;
        EXPECT_FALSE(sim.Apply(pairs, &error)) << pairs.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
        // A new object starts with input 1 present, and a leading sdi1=off would have cleared
        // that.
        EXPECT_TRUE(sim.inputs[0].present) << "partly applied: " << pairs.join(' ').toStdString();
        EXPECT_EQ(sim.inputs[1].code, 0);
    }
}

// Runs one module behind a real port. Members are destroyed in reverse order, so the host closes
// first, then the simulator goes, and the directory holding the port link is removed last.
class SimKite3dTest : public ::testing::Test
{
protected:
    // Called by each test rather than from SetUp, because the input options must be known before
    // AddModule. A failed ASSERT here leaves only this helper; the test body carries on.
    void Start(const QStringList& input = {}, calyxsim::Model model = calyxsim::Model::Kite3d)
    {
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + "/ttyACM%1");
        calyxsim::ModuleOptions o;
        o.port = kPort;
        o.model = model;
        o.input = input;
        QString error;
        ASSERT_TRUE(sim->AddModule(o, &error)) << error.toStdString();
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    }

    // Registers 6..13 as the host reads them (interface 1, device 0).
    QString ReadRegs()
    {
        const QByteArray reply = host.Exchange(Request(0x9E, Bytes({1, 0}) + Be32(0) + Bytes({16})));
        // The data follows five bytes: code, two length bytes, status and count. Any other size is
        // returned as text, so the failed comparison shows what came back.
        if (reply.size() != 5 + 16)
            return QStringLiteral("bad reply %1").arg(QString::fromLatin1(reply.toHex(' ')));
        return Regs6To13(reply.mid(5));
    }

    // Sends the three-byte word as a complete block write: begin, one chunk, end of transfer. The
    // count is fixed at 3, so the word must have exactly three bytes.
    void WriteWord(const QByteArray& word)
    {
        // A refusal has 4 bytes; 6 means the block was accepted and a chunk size came with it.
        ASSERT_EQ(host.Exchange(Request(0x8B, Bytes({0, 0}) + Be16(3))).size(), 6);
        ASSERT_EQ(host.Exchange(Request(0x88, Be16(3) + word)), Bytes({0xC8, 0, 4, 0}));
        ASSERT_EQ(host.Exchange(Request(0x8A)), Bytes({0xCA, 0, 4, 0}));
    }

    QTemporaryDir dir;
    std::unique_ptr<calyxsim::Simulator> sim;
    testsupport::SimRawPort host;
};

TEST_F(SimKite3dTest, ConfigurationWritesAndControlLinesReachTheRegisters)
{
    Start();
    EXPECT_EQ(ReadRegs(), "c0 01 c0 01 80 02 0f 40");
    // Left flip horizontal, right vertical, top/bottom.
    WriteWord(Bytes({0x26, 0x00, 0x00}));
    EXPECT_EQ(ReadRegs(), "c0 11 c0 21 80 02 8f 40");

    EXPECT_TRUE(ExecuteControl(*sim, "input 3 sdi2=off").ok);
    // The flip bits in register 9 stay although input 2 is gone, and Auto falls back to SDI 1: 8f
    // becomes 8d.
    EXPECT_EQ(ReadRegs(), "c0 11 3f 20 80 02 8d 40");
    // Giving input 2 a format also makes it present again, without sdi2=on.
    EXPECT_TRUE(ExecuteControl(*sim, "input 3 format2=720p59.94 format1=720p59.94").ok);
    EXPECT_EQ(ReadRegs(), "c7 11 c7 21 80 03 8f 40");

    EXPECT_TRUE(ExecuteControl(*sim, "dipswitch 3 off").ok);
    // The switch is bit 1 of register 11, so 03 becomes 01 and the bit beside it keeps its value.
    EXPECT_EQ(ReadRegs(), "c7 11 c7 21 80 01 8f 40");
    EXPECT_TRUE(ExecuteControl(*sim, "dipswitch 3 on").ok);
    EXPECT_EQ(ReadRegs(), "c7 11 c7 21 80 03 8f 40");

    const char* const refused[] = {"input 3", "input 3 sdi5=on", "input 9 sdi1=off", "dipswitch 3", "dipswitch 3 up"};
    for (const char* line : refused) {
        const calyxsim::ControlResult r = ExecuteControl(*sim, line);
        EXPECT_FALSE(r.ok) << line;
        EXPECT_TRUE(r.message.startsWith("error: ")) << line;
    }
    EXPECT_EQ(ReadRegs(), "c7 11 c7 21 80 03 8f 40");
}

TEST_F(SimKite3dTest, SetRegisterHoldsUntilTheWordChanges)
{
    Start();
    // The register number is hexadecimal: b is register 11.
    EXPECT_TRUE(ExecuteControl(*sim, "reg 3 b 0").ok);
    // Unrelated state changes (a name write) leave the register alone.
    ASSERT_EQ(host.Exchange(Request(0x98, QByteArray("KITE3D-X", 8))), Bytes({0xD8, 0, 4, 0}));
    EXPECT_EQ(ReadRegs(), "c0 01 c0 01 80 00 0f 40");
    WriteWord(Bytes({0x00, 0x00, 0x01}));
    // Writing the word computes the registers afresh, so the forced 00 in register 11 is 02 again.
    EXPECT_EQ(ReadRegs(), "c0 01 c0 01 80 02 0d 40");
}

TEST_F(SimKite3dTest, InputOptionAppliesAtStart)
{
    Start({"sdi1=off", "switch=off"});
    EXPECT_EQ(ReadRegs(), "3f 00 c0 01 80 00 0e 40");
}

TEST(SimKite3dOptionsTest, BadInputOptionRefusesTheModule)
{
    QTemporaryDir dir;
    calyxsim::Simulator sim(dir.path() + "/ttyACM%1");
    calyxsim::ModuleOptions o;
    o.port = kPort;
    o.model = calyxsim::Model::Kite3d;
    o.input = QStringList{"sdi1=sideways"};
    QString error;
    EXPECT_FALSE(sim.AddModule(o, &error));
    EXPECT_TRUE(error.contains("sdi1")) << error.toStdString();

    // Other models have no Kite-3D input keys.
    o.model = calyxsim::Model::Blank;
    // The test above starts a Kite-3D with this same pair, so here it is the model that gets it
    // refused.
    o.input = QStringList{"sdi1=off"};
    EXPECT_FALSE(sim.AddModule(o, &error));
}

}
