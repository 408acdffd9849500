// The virtual module seen from the wire: a small raw-byte client opens the
// port the simulator made, writes request bytes and reads the replies.
#include "sim/Simulator.h"
#include "support/SimRawPort.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace calyxsim
{
// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of Version.
// It makes a failed version comparison print readable text instead of raw bytes.
inline void PrintTo(const Version& v, std::ostream* os) { *os << v.Text().toStdString(); }
}

namespace
{

using namespace std::chrono_literals;
using calyxsim::Fault;
using calyxsim::ModuleOptions;
using calyxsim::Simulator;
namespace ImageKey = calyxsim::ImageKey;
using testsupport::Be16;
using testsupport::Be32;
using testsupport::Bytes;
using testsupport::Request;
using testsupport::StatusOf;

constexpr int kPort = 3;

// Makes repeatable test content: the same size and seed give the same bytes, and another seed
// gives different ones. Seed 1 starts 13, 20, 27.
QByteArray Image(int size, int seed)
{
    QByteArray image(size, '\0');
    // Since 7 * 256 is a multiple of 256, the first two terms alone would repeat every 256 bytes;
    // the i >> 8 term makes each such stretch differ from the one before.
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return image;
}

// Uses lstat because it looks at the link itself. A check that follows the link would report a
// dangling one as absent, although the name is still taken.
bool LinkExists(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Holds one simulated module and a raw client on its port. The host is declared last and so
// destroyed first, before the simulator and the directory that contains the port link.
class SimModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Small counts and short delays keep the tests quick, but they are also part of the expected
    // values: chunkSize 16 appears as 0, 16 in begin replies, and endBusyCount as the busy count
    // after an end of transfer.
    ModuleOptions Options(calyxsim::Model model = calyxsim::Model::Kite3g)
    {
        ModuleOptions o;
        o.port = kPort;
        o.model = model;
        o.chunkSize = 16;
        o.eraseBusyCount = 2;
        o.endBusyCount = 1;
        o.busyIntervalMs = 5;
        o.rebootDelayMs = 100;
        return o;
    }

    // Options must be complete before this call, since the module is added and started here. A
    // failed ASSERT leaves only this helper, not the calling test.
    void StartSim(const ModuleOptions& options)
    {
        sim = std::make_unique<Simulator>(dir.path() + "/ttyACM%1");
        QString error;
        ASSERT_TRUE(sim->AddModule(options, &error)) << error.toStdString();
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    }

    // A write transfer from the begin request to the end-of-transfer reply.
    QByteArray WriteImage(const QByteArray& begin, const QByteArray& image, bool sendEnd = true)
    {
        const QByteArray reply = host.Exchange(begin);
        // An accepted begin has 6 bytes and status 0. Anything else goes back to the caller
        // unchanged, so a test can compare the refusal itself.
        if (reply.size() != 6 || reply[3] != 0)
            return reply;
        // The chunk size is big-endian. The casts to uint8_t keep a byte of 0x80 or more from
        // being sign-extended where char is signed.
        const int k = static_cast<uint8_t>(reply[4]) << 8 | static_cast<uint8_t>(reply[5]);
        for (int at = 0; at < image.size(); at += k) {
            // mid() stops at the end of the data, so the last chunk may be shorter: 69 bytes at k
            // = 16 go out as four chunks of 16 and one of 5.
            const QByteArray part = image.mid(at, k);
            const QByteArray chunkReply = host.Exchange(Request(0x88, Be16(part.size()) + part));
            // Stops at the first chunk that is not accepted and returns that reply, without
            // sending an end of transfer.
            if (chunkReply != Bytes({0xC8, 0, 4, 0}))
                return chunkReply;
        }
        // Without sendEnd the transfer is left open and the begin reply is returned, so the test
        // can end it, abandon it or cut the power.
        return sendEnd ? host.Exchange(Request(0x8A)) : reply;
    }

    // Returns the whole reply rather than just the version, so that a missing device (status 0xFE)
    // can be compared in the same way.
    QByteArray FpgaRevision(int device) { return host.Exchange(Request(0x84, Bytes({1, device}) + Be16(0))); }

    QTemporaryDir dir;
    std::unique_ptr<Simulator> sim;
    testsupport::SimRawPort host;
};

TEST_F(SimModuleTest, RepliesAreFramedAsTheCommandTableSays)
{
    StartSim(Options());
    struct Case { const char* what; QByteArray request; QByteArray reply; };
    // A reply carries the request code with bit 6 set, then a two-byte length that counts the
    // whole packet, then the status. For 0x80 that is 0xC0 and length 5: three header bytes, the
    // status and one data byte. Requests that are unknown or badly framed get code 0xFF instead,
    // while a well-formed request that cannot be served keeps its own code and carries an error
    // status.
    const Case cases[] = {
        {"protocol version", Request(0x80), Bytes({0xC0, 0, 5, 0, 1})},
        {"module status: safe boot 1.0, application 1.0, running", Request(0x81), Bytes({0xC1, 0, 9, 0, 1, 0, 1, 0, 0x01})},
        {"module type", Request(0x83), Bytes({0xC3, 0, 5, 0, 1})},
        {"release", Request(0x95), Bytes({0xD5, 0, 6, 0, 1, 0})},
        {"name, zero padded", Request(0x97), Bytes({0xD7, 0, 12, 0}) + QByteArray("KITE-3G\0", 8)},
        {"board assembly fills 9 bytes", Request(0x99), Bytes({0xD9, 0, 13, 0}) + QByteArray("102678-R1")},
        {"serial number", Request(0x9B), Bytes({0xDB, 0, 12, 0}) + QByteArray("KG000001")},
        {"FPGA 0 revision", Request(0x84, Bytes({1, 0, 0, 0})), Bytes({0xC4, 0, 6, 0, 1, 0})},
        {"no FPGA on device 5", Request(0x84, Bytes({1, 5, 0, 0})), Bytes({0xC4, 0, 4, 0xFE})},
        {"lookup table 1 at table start + 1", Request(0xA2, Bytes({1, 0, 1}) + Be32(0x1001)), Bytes({0xE2, 0, 6, 0, 1, 0})},
        {"lookup table at the wrong address", Request(0xA2, Bytes({1, 0, 1}) + Be32(0x1000)), Bytes({0xE2, 0, 4, 0xFE})},
        {"status registers 8..12: input locked 1080i59.94",
         Request(0x9E, Bytes({1, 0}) + Be32(8) + Bytes({5})), Bytes({0xDE, 0, 10, 0, 5, 0xC0, 0x20, 0x82, 0x48, 0x80})},
        {"device memory on interface 4", Request(0x9E, Bytes({4, 0}) + Be32(0) + Bytes({1})), Bytes({0xDE, 0, 4, 0xFE})},
        {"unknown code", Request(0x85), Bytes({0xFF, 0, 4, 0xFF})},
        {"length field disagrees with the command", Bytes({0x80, 0, 4, 0}), Bytes({0xFF, 0, 4, 0xFF})},
        {"chunk count disagrees with the length", Request(0x88, Be16(5) + Bytes({1, 2})), Bytes({0xFF, 0, 4, 0xFF})},
        {"chunk without a transfer", Request(0x88, Be16(1) + Bytes({1})), Bytes({0xC8, 0, 4, 0xFE})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.Exchange(c.request).toHex(' '), c.reply.toHex(' ')) << c.what;
    // Two rows send 0x9E, and the one refused with 0xFE counts as well.
    EXPECT_EQ(sim->RequestCount(kPort, 0x9E), 2u);
}

TEST_F(SimModuleTest, SettersChangeWhatTheGettersReport)
{
    StartSim(Options());
    EXPECT_EQ(host.Exchange(Request(0x98, QByteArray("Studio 4"))), Bytes({0xD8, 0, 4, 0}));
    // The explicit size is needed: built from the literal alone, the array would end at the first
    // zero, and the request would be six bytes short.
    EXPECT_EQ(host.Exchange(Request(0x9C, QByteArray("AB\0\0\0\0\0\0", 8))), Bytes({0xDC, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0x9F, Bytes({2}))), Bytes({0xDF, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0x96, Bytes({1, 7}))), Bytes({0xD6, 0, 4, 0}));
    // Writes two bytes at address 62, which the read further down fetches again from the same
    // address.
    EXPECT_EQ(host.Exchange(Request(0x9D, Bytes({1, 0}) + Be32(62) + Bytes({2, 0xAB, 0xCD}))), Bytes({0xDD, 0, 4, 0}));

    // mid(4) drops the code, the two length bytes and the status.
    EXPECT_EQ(host.Exchange(Request(0x97)).mid(4), QByteArray("Studio 4"));
    EXPECT_EQ(host.Exchange(Request(0x9B)).mid(4), QByteArray("AB\0\0\0\0\0\0", 8));
    EXPECT_EQ(host.Exchange(Request(0x83)).mid(4), Bytes({2}));
    EXPECT_EQ(host.Exchange(Request(0x95)).mid(4), Bytes({1, 7}));
    EXPECT_EQ(host.Exchange(Request(0x9E, Bytes({1, 0}) + Be32(62) + Bytes({2}))).mid(4), Bytes({2, 0xAB, 0xCD}));
    const calyxsim::ModuleState state = sim->State(kPort);
    EXPECT_EQ(state.name, QByteArray("Studio 4"));
    // The state holds the serial number without its zero padding, while the wire reply above has
    // all 8 bytes.
    EXPECT_EQ(state.serial, QByteArray("AB"));
    EXPECT_EQ(state.moduleType, 2);
}

TEST_F(SimModuleTest, BlockWriteAndReadRoundTrip)
{
    ModuleOptions o = Options();
    o.chunkSize = 3; // the 4-byte word takes two chunks both ways
    StartSim(o);
    const QByteArray word = Bytes({0x12, 0x34, 0x56, 0x78});
    // The last two reply bytes announce the chunk size, here the 3 set above, so four bytes go out
    // as 3 + 1.
    EXPECT_EQ(host.Exchange(Request(0x8B, Bytes({0, 0}) + Be16(4))), Bytes({0xCB, 0, 6, 0, 0, 3}));
    EXPECT_EQ(host.Exchange(Request(0x88, Be16(3) + word.left(3))), Bytes({0xC8, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0x88, Be16(1) + word.mid(3))), Bytes({0xC8, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0x8A)), Bytes({0xCA, 0, 4, 0}));

    EXPECT_EQ(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4))), Bytes({0xCC, 0, 6, 0, 0, 3}));
    // The reply gives the number of bytes it holds before the data. The length 9 is 3 header
    // bytes, the status, 2 count bytes and 3 data bytes.
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(3))), Bytes({0xC9, 0, 9, 0, 0, 3, 0x12, 0x34, 0x56}));
    // Asking for more than remains gives what remains.
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(3))), Bytes({0xC9, 0, 7, 0, 0, 1, 0x78}));
    // A read transfer is closed by the same end request as a write.
    EXPECT_EQ(host.Exchange(Request(0x8A)), Bytes({0xCA, 0, 4, 0}));

    const auto record = sim->Image(kPort, ImageKey::Block(0, 0));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->complete);
    EXPECT_EQ(record->data, word);
    EXPECT_EQ(sim->State(kPort).blocks.at({0, 0}).data, word);

    struct Case { const char* what; QByteArray request; int status; };
    // Block (0,0) is four bytes long. Reads and writes are both covered: an undeclared block gives
    // 0xFE, and a length of 5 or 0 gives 0xFD.
    const Case refused[] = {
        {"block the header does not declare", Request(0x8B, Bytes({0, 1}) + Be16(4)), 0xFE},
        {"longer than the block", Request(0x8C, Bytes({0, 0}) + Be16(5)), 0xFD},
        {"empty", Request(0x8B, Bytes({0, 0}) + Be16(0)), 0xFD},
    };
    for (const Case& c : refused)
        EXPECT_EQ(StatusOf(host.Exchange(c.request)), c.status) << c.what;
}

TEST_F(SimModuleTest, ShortChunkReadsDeliverTheRestOnRequest)
{
    StartSim(Options());
    // Puts the data straight into the module state, so no write transfer takes part in this test.
    sim->UpdateState(kPort, [](calyxsim::ModuleState& s) { s.blocks[{0, 0}].data = Bytes({9, 8, 7, 6}); });
    sim->AddFault(kPort, Fault::ShortRead());
    ASSERT_EQ(StatusOf(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4)))), 0);
    QByteArray got;
    std::vector<int> counts;
    // The limit of 10 ends the loop with a failed comparison if replies stop bringing data.
    for (int i = 0; i < 10 && got.size() < 4; ++i) {
        // Asks only for what is still missing: 4 brings 2, 2 brings 1, and for the last byte half
        // would be 0, so 1 is sent.
        const QByteArray reply = host.Exchange(Request(0x89, Be16(4 - got.size())));
        ASSERT_GE(reply.size(), 6);
        const int m = static_cast<uint8_t>(reply[4]) << 8 | static_cast<uint8_t>(reply[5]);
        counts.push_back(m);
        got += reply.mid(6, m);
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1})) << "half of what was asked, at least one byte";
    EXPECT_EQ(got, Bytes({9, 8, 7, 6}));
}

TEST_F(SimModuleTest, EraseSendsBusyRepliesBeforeTheBeginReply)
{
    ModuleOptions o = Options();
    o.eraseBusyCount = 3;
    StartSim(o);
    // Sent with Write because Exchange reads past busy replies and only counts them; ReadPacket
    // hands over each packet in turn.
    host.Write(Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(100)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.ReadPacket(), Bytes({0xC7, 0, 6, 2, 0, 0})) << "busy reply " << i;
    EXPECT_EQ(host.ReadPacket(), Bytes({0xC7, 0, 6, 0, 0, 16}));

    // No erase for a target that does not exist.
    int busy = -1;
    // busy starts at -1, so the 0 checked next must have been set by Exchange.
    EXPECT_EQ(host.Exchange(Request(0x87, Bytes({2, 7}) + Be32(0) + Be32(100)), &busy), Bytes({0xC7, 0, 4, 0xFE}));
    EXPECT_EQ(busy, 0);
}

// Walks one module through cut-short, incomplete, recognized and unknown images. The steps build
// on each other, since each expected revision depends on the transfer before it.
TEST_F(SimModuleTest, FirmwareRevisionChangesOnlyWhenTheTransferIsComplete)
{
    // A small installation: release 1.1 of the Kite-3G with its own FPGA and application images.
    const QByteArray fpga11 = Image(16 * 4 + 5, 1);
    // 48 bytes are exactly three chunks, while the 69-byte FPGA image ends in a short one, so both
    // endings are covered.
    const QByteArray app11 = Image(16 * 3, 2);
    ASSERT_TRUE(QDir(dir.path()).mkpath("base/types/kite/fw"));
    const QString base = dir.path() + "/base";
    for (const auto& [name, content] : {std::pair{QString("fw/fpga-1.1.bin"), fpga11}, std::pair{QString("fw/app-1.1.bin"), app11}}) {
        // These names are relative to types/kite, whereas the filename attributes in the catalog
        // start at the base directory. Both must lead to the same file.
        QFile f(base + "/types/kite/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QFile catalog(base + "/types/kite/assembly.xml");
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(R"(<Catalog><Module version="0.1" type="KITE-3G">
  <Assembly id="2"><Release version="1.1"/>
    <CNCApp version="1.1" filename="types/kite/fw/app-1.1.bin"/>
    <FPGA id="0" version="1.1" filename="types/kite/fw/fpga-1.1.bin"/>
  </Assembly></Module></Catalog>)");
    // Closing writes out the buffered text. Without it the simulator could find an empty or
    // partial catalog, as this object lives until the end of the test.
    catalog.close();

    ModuleOptions o = Options();
    o.baseDir = base;
    StartSim(o);
    const QByteArray begin = Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(fpga11.size()));

    // The begin request erases the image: every byte but no end of transfer
    // leaves its revision reading as erased flash, and so does a power cycle.
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 1, 0}));
    WriteImage(begin, fpga11, false);
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 255, 255}));
    // The bytes that arrived are on record, but only an accepted end of transfer marks the image
    // complete.
    EXPECT_FALSE(sim->Image(kPort, ImageKey::Fpga(0))->complete);
    ASSERT_TRUE(sim->Unplug(kPort));
    ASSERT_TRUE(sim->Plug(kPort));
    // Plugging in again does not revive the old connection, so the host has to open the port anew.
    ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 255, 255}));

    // End of transfer with bytes missing is refused.
    WriteImage(begin, fpga11.left(16), false);
    // The begin announced 69 bytes and only 16 were sent.
    EXPECT_EQ(host.Exchange(Request(0x8A)), Bytes({0xCA, 0, 4, 0xFD}));
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 255, 255}));

    // Complete: the image is found in the installation.
    int busy = -1;
    WriteImage(begin, fpga11, false);
    EXPECT_EQ(host.Exchange(Request(0x8A), &busy), Bytes({0xCA, 0, 4, 0}));
    EXPECT_EQ(busy, 1);
    // The transfer carries no version number. 1.1 can only come from matching the received bytes
    // with the file in the catalog.
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 1, 1}));
    const auto record = sim->Image(kPort, ImageKey::Fpga(0));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->complete);
    EXPECT_EQ(record->data, fpga11);
    // 69 bytes make 4 * 16 + 5, hence five chunks. The earlier attempts are not counted, as each
    // begin starts a new record.
    EXPECT_EQ(record->chunks, 5);

    // An image the installation does not hold shows as pending (254.0).
    const QByteArray foreign = Image(40, 9);
    EXPECT_EQ(WriteImage(Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(foreign.size())), foreign), Bytes({0xCA, 0, 4, 0}));
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 254, 0}));

    // A lookup table goes by its own coordinates.
    const QByteArray lut = Image(20, 3);
    // The table is written at its start, 0x1000, but its revision is read at 0x1001.
    const QByteArray lutBegin = Request(0xA1, Bytes({1, 0, 1}) + Be32(0x1000) + Be32(lut.size()) + Be32(0x10));
    EXPECT_EQ(WriteImage(lutBegin, lut), Bytes({0xCA, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0xA2, Bytes({1, 0, 1}) + Be32(0x1001))), Bytes({0xE2, 0, 6, 0, 254, 0}));
    EXPECT_EQ(sim->Image(kPort, ImageKey::LookupTable(0, 1))->data, lut);
    // A table transfer cut short leaves that table erased and no other.
    WriteImage(lutBegin, lut.left(16), false);
    EXPECT_EQ(host.Exchange(Request(0x95)).size(), 6) << "another request abandons the transfer";
    EXPECT_EQ(host.Exchange(Request(0xA2, Bytes({1, 0, 1}) + Be32(0x1001))), Bytes({0xE2, 0, 6, 0, 255, 255}));
    // The FPGA image on the same device still reads 254.0, so the erase touched the table alone.
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 254, 0}));
    // Differs from the accepted begin only in the last field, 0x11 instead of 0x10, and is refused
    // before any transfer starts.
    EXPECT_EQ(host.Exchange(Request(0xA1, Bytes({1, 0, 1}) + Be32(0x1000) + Be32(20) + Be32(0x11))), Bytes({0xE1, 0, 4, 0xFE}));

    // The application image of release 1.1 runs as 1.1 after the reboot.
    const QByteArray appBegin = Request(0x86, Be16(app11.size()));
    EXPECT_EQ(WriteImage(appBegin, app11), Bytes({0xCA, 0, 4, 0}));
    // The new version 1.1 is already reported, but bit 0 of the last byte is clear: the
    // application is not running yet.
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 1, 1, 0x00})) << "application before the reboot";
    // Read before the reboot request. Read afterwards, it might already include the new plug-in,
    // and the wait would then be for one that never comes.
    const int plugs = sim->PlugCount(kPort);
    EXPECT_EQ(host.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    host.Close();
    ASSERT_TRUE(sim->WaitPlugCount(kPort, plugs + 1, 5s));
    ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 1, 1, 0x01}));
}

TEST_F(SimModuleTest, InterruptedApplicationTransferLeavesSafeBoot)
{
    StartSim(Options());
    const QByteArray app = Image(16 * 4, 4);
    // The accepted begin is enough to lose the old application; the single chunk that follows does
    // not change that.
    ASSERT_EQ(host.Exchange(Request(0x86, Be16(app.size()))), Bytes({0xC6, 0, 6, 0, 0, 16}));
    EXPECT_EQ(host.Exchange(Request(0x88, Be16(16) + app.left(16))), Bytes({0xC8, 0, 4, 0}));
    // The host gives up; the boot loader has the module now and knows no identity commands.
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 255, 255, 0x00}));
    // 0x97 is answered like an unknown code here, although the same request works once an
    // application runs.
    EXPECT_EQ(host.Exchange(Request(0x97)), Bytes({0xFF, 0, 4, 0xFF}));
    EXPECT_FALSE(sim->Image(kPort, ImageKey::Application())->complete);

    // A power cycle does not bring the application back.
    ASSERT_TRUE(sim->Unplug(kPort));
    ASSERT_TRUE(sim->Plug(kPort));
    ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 255, 255, 0x00}));
    // The protocol version is still answered without an application, so a host can recognize the
    // module and load a new one.
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 1}));

    // A complete transfer and a reboot do.
    EXPECT_EQ(WriteImage(Request(0x86, Be16(app.size())), app), Bytes({0xCA, 0, 4, 0}));
    const int plugs = sim->PlugCount(kPort);
    EXPECT_EQ(host.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    ASSERT_TRUE(sim->WaitPlugCount(kPort, plugs + 1, 5s));
    ASSERT_TRUE(host.Open(sim->PortPath(kPort)));
    // No installation is configured here, so the image cannot be matched and shows as 254.0, yet
    // it runs: the last byte is 0x01.
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 254, 0, 0x01}));
    // The name outlived the lost application, the power cycle and the reboot.
    EXPECT_EQ(host.Exchange(Request(0x97)).mid(4), QByteArray("KITE-3G\0", 8));
}

TEST_F(SimModuleTest, BlankModuleTakesAnApplicationAndAType)
{
    StartSim(Options(calyxsim::Model::Blank));
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 255, 255, 0x00}));
    EXPECT_EQ(host.Exchange(Request(0x83)), Bytes({0xFF, 0, 4, 0xFF}));
    const QByteArray app = Image(30, 5);
    EXPECT_EQ(WriteImage(Request(0x86, Be16(app.size())), app), Bytes({0xCA, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    // The plug-in at start counts as the first, so 2 means back after the reboot.
    ASSERT_TRUE(sim->WaitPlugCount(kPort, 2, 5s));
    ASSERT_TRUE(host.Open(sim->PortPath(kPort)));

    // The identity commands work now, but the type is still unset and reads 0xFF.
    EXPECT_EQ(host.Exchange(Request(0x83)), Bytes({0xC3, 0, 5, 0, 0xFF}));
    EXPECT_EQ(host.Exchange(Request(0x97)), Bytes({0xD7, 0, 12, 0}) + QByteArray(8, '\0'));
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 4, 0xFE})) << "no board before a type is set";
    EXPECT_EQ(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4))), Bytes({0xCC, 0, 4, 0xFE})) << "no header, no blocks";

    // Configured as a Kite-3G: the board has FPGA 0 (nothing loaded) and the header declares block (0,0).
    EXPECT_EQ(host.Exchange(Request(0x9F, Bytes({1}))), Bytes({0xDF, 0, 4, 0}));
    EXPECT_EQ(FpgaRevision(0), Bytes({0xC4, 0, 6, 0, 255, 255}));
    const QByteArray header = Bytes({1, 0, 1, 1, 0, 0, 0, 0, 0, 4});
    EXPECT_EQ(host.Exchange(Request(0x82, header)), Bytes({0xC2, 0, 4, 0}));
    // The same request was refused with 0xFE before the header was written.
    EXPECT_EQ(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4))), Bytes({0xCC, 0, 6, 0, 0, 16}));
    // A block that was declared but never written reads as zeros.
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(4))), Bytes({0xC9, 0, 10, 0, 0, 4, 0, 0, 0, 0}));
    // A header that does not parse is refused and changes nothing.
    EXPECT_EQ(host.Exchange(Request(0x82, Bytes({2, 0, 1, 1, 0}))), Bytes({0xC2, 0, 4, 0xFD}));
    EXPECT_EQ(sim->State(kPort).configHeader, header);
}

TEST_F(SimModuleTest, RebootVanishesAndReappearsOnANewPty)
{
    ModuleOptions o = Options();
    // Longer than the usual 100 ms, so that the polling below has time to see the link missing.
    o.rebootDelayMs = 300;
    StartSim(o);
    // The link path stays the same across a reboot, while the pty behind it is replaced. Hosts
    // should therefore keep the link and open it again.
    const QString link = sim->PortPath(kPort);
    const QString before = sim->PtyPath(kPort);
    ASSERT_TRUE(LinkExists(link));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), before);

    EXPECT_EQ(host.Exchange(Request(0xA0)), Bytes({0xE0, 0, 4, 0}));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !LinkExists(link); }, 5s)) << "the port did not go away";
    EXPECT_FALSE(sim->IsPlugged(kPort));
    ASSERT_TRUE(testsupport::WaitFor([&] { return LinkExists(link); }, 5s)) << "the port did not come back";
    EXPECT_TRUE(sim->IsPlugged(kPort));
    EXPECT_EQ(sim->PlugCount(kPort), 2);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim->PtyPath(kPort));
    host.Close();
    ASSERT_TRUE(host.Open(link));
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 1}));

    // Unplugged by hand the port stays away until plugged again.
    ASSERT_TRUE(sim->Unplug(kPort));
    // No waiting here, unlike after the reboot: the link is gone by the time Unplug returns.
    EXPECT_FALSE(LinkExists(link));
    ASSERT_TRUE(sim->Plug(kPort));
    EXPECT_TRUE(LinkExists(link));
}

TEST_F(SimModuleTest, PortNamesOfOthersAreNotTaken)
{
    // A stale link to a pty is replaced; a file or a link elsewhere is left alone.
    const QString name = dir.path() + "/ttyACM3";
    // The target need not exist. A dangling link still occupies the name, and the simulator has to
    // replace it.
    ASSERT_EQ(symlink("/dev/pts/4242", QFile::encodeName(name).constData()), 0);
    StartSim(Options());
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), sim->PtyPath(kPort));
    // Destroying the simulator removes the link it made, which frees the name for the second half.
    sim.reset();
    EXPECT_FALSE(LinkExists(name));

    QFile other(dir.path() + "/other");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ASSERT_EQ(symlink(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(name).constData()), 0);
    // A separate simulator, because StartSim asserts success and here Start has to fail. AddModule
    // still succeeds: the name is only checked when the port is created.
    Simulator s(dir.path() + "/ttyACM%1");
    QString error;
    ASSERT_TRUE(s.AddModule(Options(), &error));
    EXPECT_FALSE(s.Start(&error));
    EXPECT_TRUE(error.contains("ttyACM3")) << error.toStdString();
    EXPECT_EQ(QFileInfo(name).symLinkTarget(), other.fileName());
}

TEST_F(SimModuleTest, StateFileKeepsSettingsAcrossRestarts)
{
    ModuleOptions o = Options(calyxsim::Model::Moth2);
    o.stateFile = dir.path() + "/moth.json";
    o.serial = "MO000042";
    StartSim(o);
    EXPECT_EQ(host.Exchange(Request(0x9B)).mid(4), QByteArray("MO000042"));
    EXPECT_EQ(host.Exchange(Request(0x98, QByteArray("Edit Bay"))), Bytes({0xD8, 0, 4, 0}));
    EXPECT_EQ(host.Exchange(Request(0x96, Bytes({3, 1}))), Bytes({0xD6, 0, 4, 0}));
    EXPECT_EQ(WriteImage(Request(0x8B, Bytes({0, 0}) + Be16(4)), Bytes({0, 0x1C, 0x20, 0x90})), Bytes({0xCA, 0, 4, 0}));
    // Set directly in the state; it comes back as bit 7 of the status byte, the 0x80 in the 0x81
    // expected below.
    sim->UpdateState(kPort, [](calyxsim::ModuleState& s) { s.statusFlag = true; });
    host.Close();
    sim.reset();

    // With the option cleared, the serial number read after the restart can only come from the
    // state file.
    o.serial.reset();
    StartSim(o);
    EXPECT_EQ(host.Exchange(Request(0x97)).mid(4), QByteArray("Edit Bay"));
    EXPECT_EQ(host.Exchange(Request(0x9B)).mid(4), QByteArray("MO000042"));
    EXPECT_EQ(host.Exchange(Request(0x95)).mid(4), Bytes({3, 1}));
    EXPECT_EQ(host.Exchange(Request(0x81)), Bytes({0xC1, 0, 9, 0, 1, 0, 3, 0, 0x81}));
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4)))), 0);
    // mid(6) also skips the two count bytes, leaving just the block data.
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(4))).mid(6), Bytes({0, 0x1C, 0x20, 0x90}));
}

TEST_F(SimModuleTest, DamagedStateFileIsRefusedAndKept)
{
    const QString path = dir.path() + "/broken.json";
    // Three kinds of damage: text that is not JSON, a value of the wrong type, and a number too
    // large for the single byte the module type has on the wire.
    for (const QByteArray& content : {QByteArray("{ not json"), QByteArray(R"({"release": "one"})"), QByteArray(R"({"moduleType": 300})")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closed before AddModule so that the content is really on disk when the simulator reads
        // it.
        f.close();
        ModuleOptions o = Options();
        o.stateFile = path;
        Simulator s(dir.path() + "/ttyACM%1");
        QString error;
        EXPECT_FALSE(s.AddModule(o, &error)) << content.toStdString();
        EXPECT_TRUE(error.contains("broken.json")) << error.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Refusing is not enough: a file replaced with defaults would lose whatever a user could
        // still repair by hand.
        EXPECT_EQ(f.readAll(), content) << "the file was overwritten";
    }
}

TEST_F(SimModuleTest, FaultSwitches)
{
    StartSim(Options());
    // Error status on the second name request only.
    sim->AddFault(kPort, Fault::Status(0xFC, 0x97, 2));
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x97))), 0);
    EXPECT_EQ(host.Exchange(Request(0x97)), Bytes({0xD7, 0, 4, 0xFC}));
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x97))), 0);

    // Reply code 0xFF, and a wrong length field, on every request of a code.
    sim->AddFault(kPort, Fault::Reject(0x95));
    EXPECT_EQ(host.Exchange(Request(0x95)), Bytes({0xFF, 0, 4, 0xFF}));
    sim->AddFault(kPort, Fault::BadLength(0x80, 0, 2));
    // Read raw, because the length field claims 7 bytes while only 5 are sent; a reader that
    // trusts the length would wait for two more.
    host.Write(Request(0x80));
    EXPECT_EQ(host.Read(5), Bytes({0xC0, 0, 7, 0, 1}));

    // A busy storm before every reply.
    sim->AddFault(kPort, Fault::Busy(7));
    int busy = 0;
    // The faults added earlier are still active, but they are tied to other codes, so 0x83 meets
    // only the busy storm.
    EXPECT_EQ(host.Exchange(Request(0x83), &busy), Bytes({0xC3, 0, 5, 0, 1}));
    EXPECT_EQ(busy, 7);

    // Silence: nothing comes back, and the silenced request has no effect. The
    // first reply after clearing is the reply to the next request.
    sim->ClearFaults(kPort);
    sim->AddFault(kPort, Fault::Silence());
    host.Write(Request(0x98, QByteArray("Silenced")));
    // The request must have reached the module before the fault is cleared. Otherwise it could be
    // handled normally, changing the name and sending a reply.
    ASSERT_TRUE(sim->WaitRequestCount(kPort, 0x98, 1, 5s));
    sim->ClearFaults(kPort);
    EXPECT_EQ(host.Exchange(Request(0x95), &busy), Bytes({0xD5, 0, 6, 0, 1, 0}));
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(sim->State(kPort).name, QByteArray("KITE-3G"));
}

TEST_F(SimModuleTest, UnplugAfterAChunkKeepsWhatArrived)
{
    StartSim(Options());
    // Takes effect at the third chunk, and the module then plugs itself in again; the test never
    // calls Plug.
    sim->AddFault(kPort, Fault::UnplugAfterChunk(3, 100));
    const QByteArray image = Image(16 * 6, 6);
    const QByteArray begin = Request(0x87, Bytes({2, 0}) + Be32(0) + Be32(image.size()));
    ASSERT_EQ(StatusOf(host.Exchange(begin)), 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(host.Exchange(Request(0x88, Be16(16) + image.mid(16 * i, 16))), Bytes({0xC8, 0, 4, 0}));
    // Sent without waiting for a reply, since the port disappears instead of answering.
    host.Write(Request(0x88, Be16(16) + image.mid(32, 16)));
    EXPECT_EQ(host.ReadPacket(1000ms), QByteArray()) << "the third chunk was answered";
    ASSERT_TRUE(sim->WaitPlugCount(kPort, 2, 5s)) << "did not come back";
    const auto record = sim->Image(kPort, ImageKey::Fpga(0));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->complete);
    // 48 bytes are three chunks: the third was stored although it was never acknowledged. A host
    // cannot take a missing reply as proof that nothing was written.
    EXPECT_EQ(record->data, image.left(48));
    EXPECT_EQ(sim->State(kPort).fpgaVersions.at(0), calyxsim::Version::None()) << "a half-written image is not usable";
}

TEST_F(SimModuleTest, ProtocolVersionAndRegistersAreSwitchable)
{
    StartSim(Options(calyxsim::Model::Kite3d));
    // Options can be changed while the module runs; the next request already sees the new version.
    sim->UpdateOptions(kPort, [](ModuleOptions& o) { o.protocolVersion = 2; });
    EXPECT_EQ(host.Exchange(Request(0x80)), Bytes({0xC0, 0, 5, 0, 2}));
    ASSERT_TRUE(sim->SetRegister(kPort, 11, 0x00)); // control switch off
    // Reads registers 10..13. Only register 11 differs from the usual 80 02 0f 40.
    EXPECT_EQ(host.Exchange(Request(0x9E, Bytes({1, 0}) + Be32(10) + Bytes({4}))), Bytes({0xDE, 0, 9, 0, 4, 0x80, 0x00, 0x0F, 0x40}));
    // The Kite-3D has FPGAs on devices 0 and 1 and a 3-byte word.
    EXPECT_EQ(FpgaRevision(1), Bytes({0xC4, 0, 6, 0, 2, 0}));
    EXPECT_EQ(FpgaRevision(2), Bytes({0xC4, 0, 4, 0xFE}));
    EXPECT_EQ(StatusOf(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(3)))), 0);
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(3))), Bytes({0xC9, 0, 9, 0, 0, 3, 0, 0, 0}));
}

TEST_F(SimModuleTest, ThrottledLineStillCarriesEveryByte)
{
    ModuleOptions o = Options();
    o.throttle = true;
    StartSim(o);
    const QByteArray word = Bytes({0xA5, 0x5A, 0x0F, 0xF0});
    // The final reply alone would not show lost or altered bytes, so the word is read back and
    // compared below.
    EXPECT_EQ(WriteImage(Request(0x8B, Bytes({0, 0}) + Be16(4)), word), Bytes({0xCA, 0, 4, 0}));
    ASSERT_EQ(StatusOf(host.Exchange(Request(0x8C, Bytes({0, 0}) + Be16(4)))), 0);
    EXPECT_EQ(host.Exchange(Request(0x89, Be16(4))), Bytes({0xC9, 0, 10, 0, 0, 4}) + word);
    // A request split over several writes is assembled before it is answered.
    host.Write(Bytes({0x97, 0}));
    // This byte completes the length field. A length of 3 means the header is the whole request,
    // so the module can answer only now.
    host.Write(Bytes({3}));
    EXPECT_EQ(host.ReadReply().mid(4), QByteArray("KITE-3G\0", 8));
}

}
