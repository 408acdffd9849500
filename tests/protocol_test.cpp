// Protocol framing, commands and transfers against a scripted serial link.
#include "engine/CCmdEngine.h"
#include "link/CModuleProtocol.h"
#include "link/CProgressIF.h"
#include "model/CModuleInfo.h"
#include "support/FakeSerial.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace
{

using P = CModuleProtocol;

// Takes ints because a braced 0x80 or above does not convert to a signed char without a narrowing
// error. The cast keeps the low eight bits, so a caller can pass size & 0xFF and size >> 8 as they
// are.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// The configuration header image of a module description.
QByteArray HeaderImage(const CModuleInfo& module)
{
    QByteArray image;
    module.AppendDescription(image);
    return image;
}

// The step of 7 has no factor in common with 256, so any 256 bytes in a row are all different and
// a chunk that is lost, doubled or swapped with its neighbour shows up in the comparison. Byte 37,
// for example, is 259 & 0xFF = 3 with seed 0.
QByteArray Filled(int size, int seed = 0)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return out;
}

// Keeps each reported fraction as it came, without limiting it, so that tests can look at the
// whole course and not just at the last value. Before the first report the progress counts as 0.
struct RecordingProgress : CProgressIF
{
    void SetProgress(float fraction) override { values.push_back(fraction); }
    float GetProgress() const override { return values.empty() ? 0.0f : values.back(); }
    std::vector<float> values;
};

class ProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override { serial.Open(3); }

    // Reply to a chunk size begin request.
    static QByteArray BeginReply(int code, int chunk)
    {
        // A reply carries the request code plus 0x40, and the chunk size follows as two bytes,
        // high byte first. BeginReply(0x87, 256) therefore has code 0xC7 and the payload 01 00.
        return FakeSerial::Reply(code + 0x40, 0, Bytes({chunk >> 8, chunk & 0xFF}));
    }

    // The link and the progress receiver stand before the protocol, which is given their
    // addresses: members are constructed in this order and destroyed in reverse, so both outlive
    // it.
    FakeSerial serial;
    RecordingProgress progress;
    P protocol{&serial, &progress};
};

// ---------------------------------------------------------------------------
// Requests on the wire, byte for byte.

TEST_F(ProtocolTest, RequestsAreFramedExactly)
{
    // A request is its code, a 16-bit length with the high byte first, and the payload. The length
    // counts the three header bytes too: a module name is padded to 8 bytes and gives 3 + 8 = 11.
    // A reply has a fourth header byte, the status, so a reply with one payload byte has length 5.
    struct Case
    {
        const char* name;
        std::function<int(P&)> call;
        QByteArray reply;
        QByteArray request;
    };
    P::ModuleStatus status;
    const unsigned char data3[3] = {0xAA, 0xBB, 0xCC};
    unsigned char out[4];
    unsigned char major = 0, minor = 0, version = 0;
    int type = 0;
    QString text;
    // Some rows pin down conversions. SetModuleType(0x103) sends the low byte 3, and the memory
    // address 0x0A goes out as the four bytes 00 00 00 0A. In the board assembly row the literal
    // is split because the hex escape would otherwise swallow the digits after 0C, and the size 12
    // is given because the text contains a zero byte.
    const Case cases[] = {
        {"GetProtocolVersion", [&](P& p) { return p.GetProtocolVersion(version); }, FakeSerial::Reply(0xC0, 0, Bytes({1})), Bytes({0x80, 0, 3})},
        {"GetModuleStatus", [&](P& p) { return p.GetModuleStatus(status); }, FakeSerial::Reply(0xC1, 0, Bytes({1, 2, 3, 4, 0x81})), Bytes({0x81, 0, 3})},
        {"GetModuleType", [&](P& p) { return p.GetModuleType(type); }, FakeSerial::Reply(0xC3, 0, Bytes({2})), Bytes({0x83, 0, 3})},
        {"SetModuleType", [&](P& p) { return p.SetModuleType(0x103); }, FakeSerial::Reply(0xDF), Bytes({0x9F, 0, 4, 0x03})},
        {"ReadFpgaRevision", [&](P& p) { return p.ReadFpgaRevision(1, 2, 0x1234, major, minor); }, FakeSerial::Reply(0xC4, 0, Bytes({1, 0})), Bytes({0x84, 0, 7, 1, 2, 0x12, 0x34})},
        {"ReadLutRevision", [&](P& p) { return p.ReadLutRevision(1, 0, 5, 0x00011001, major, minor); }, FakeSerial::Reply(0xE2, 0, Bytes({1, 0})), Bytes({0xA2, 0, 10, 1, 0, 5, 0x00, 0x01, 0x10, 0x01})},
        {"GetReleaseVersion", [&](P& p) { return p.GetReleaseVersion(major, minor); }, FakeSerial::Reply(0xD5, 0, Bytes({1, 10})), Bytes({0x95, 0, 3})},
        {"SetReleaseVersion", [&](P& p) { return p.SetReleaseVersion(1, 10); }, FakeSerial::Reply(0xD6), Bytes({0x96, 0, 5, 1, 10})},
        {"GetModuleName", [&](P& p) { return p.GetModuleName(text); }, FakeSerial::Reply(0xD7, 0, QByteArray(8, 'A')), Bytes({0x97, 0, 3})},
        {"SetModuleName", [&](P& p) { return p.SetModuleName("KITE"); }, FakeSerial::Reply(0xD8), Bytes({0x98, 0, 11, 'K', 'I', 'T', 'E', 0, 0, 0, 0})},
        {"GetBoardAssembly", [&](P& p) { return p.GetBoardAssembly(text); }, FakeSerial::Reply(0xD9, 0, QByteArray(9, 'B')), Bytes({0x99, 0, 3})},
        {"SetBoardAssembly", [&](P& p) { return p.SetBoardAssembly("102678-R1"); }, FakeSerial::Reply(0xDA), QByteArray("\x9A\x00\x0C" "102678-R1", 12)},
        {"GetSerialNumber", [&](P& p) { return p.GetSerialNumber(text); }, FakeSerial::Reply(0xDB, 0, QByteArray(8, 'S')), Bytes({0x9B, 0, 3})},
        {"SetSerialNumber", [&](P& p) { return p.SetSerialNumber("SN1"); }, FakeSerial::Reply(0xDC), Bytes({0x9C, 0, 11, 'S', 'N', '1', 0, 0, 0, 0, 0})},
        {"WriteDeviceMemory", [&](P& p) { return p.WriteDeviceMemory(1, 0, 0x0A, data3, 3); }, FakeSerial::Reply(0xDD), Bytes({0x9D, 0, 13, 1, 0, 0, 0, 0, 0x0A, 3, 0xAA, 0xBB, 0xCC})},
        {"ReadDeviceMemory", [&](P& p) { return p.ReadDeviceMemory(1, 0, 0x20, out, 4); }, FakeSerial::Reply(0xDE, 0, Bytes({4, 9, 8, 7, 6})), Bytes({0x9E, 0, 10, 1, 0, 0, 0, 0, 0x20, 4})},
        {"RebootModule", [&](P& p) { return p.RebootModule(); }, FakeSerial::Reply(0xE0), Bytes({0xA0, 0, 3})},
        {"EndTransfer", [&](P& p) { return p.EndTransfer(); }, FakeSerial::Reply(0xCA), Bytes({0x8A, 0, 3})},
    };
    for (const Case& c : cases) {
        // A new link for each row, so that the first recorded write is this row's request and no
        // input is left over from the row before.
        FakeSerial fresh;
        fresh.Open(1);
        // The commands have to work without a progress receiver as well.
        P p(&fresh, nullptr);
        fresh.Script(c.reply);
        EXPECT_EQ(c.call(p), 0) << c.name;
        ASSERT_EQ(fresh.mWrites.size(), 1) << c.name;
        EXPECT_EQ(fresh.mWrites[0].toHex(' '), c.request.toHex(' ')) << c.name;
        // A payload byte left here would stand in front of the next reply and be read as part of
        // its header whenever the next command does not purge first.
        EXPECT_EQ(fresh.PendingInput(), 0) << c.name << ": reply payload left unread";
    }
}

TEST_F(ProtocolTest, ConfigHeaderCarriesTheDescription)
{
    // The image is one count byte, then four bytes per FPGA (id, number of blocks, interface,
    // device id) and five per block (id, 16-bit start, 16-bit length). One FPGA with one block
    // gives 1 + 4 + 5 = 10 bytes, 13 with the request header. The interface -1 is sent as 0xFF.
    CModuleInfo module;
    CFpgaInfo fpga;
    fpga.mId = 0;
    fpga.mInterface = -1;
    fpga.mDeviceId = 7;
    CParamBlockInfo block;
    block.mId = 2;
    block.mStart = 0x1234;
    block.mLength = 4;
    fpga.mParamBlocks[2] = block;
    module.mFpgas[0] = fpga;

    serial.Script(FakeSerial::Reply(0xC2));
    EXPECT_EQ(protocol.WriteConfigHeader(HeaderImage(module)), 0);
    EXPECT_EQ(serial.mWrites[0].toHex(' '), Bytes({0x82, 0, 13, 1, 0, 1, 0xFF, 7, 2, 0x12, 0x34, 0, 4}).toHex(' '));
}

TEST_F(ProtocolTest, EveryCommandPurgesFirstExactlyWhereTheCommandSetSaysSo)
{
    // One row per command of the command set; for transfers, every request
    // of the transfer in order (begin, chunk(s), end).
    struct Case
    {
        const char* name;
        std::function<int(P&)> call;
        std::vector<QByteArray> replies;
        // One flag per request in the order of sending. A block write has true, true, false: the
        // input is purged before the begin and before the chunk, but not before the end request. A
        // change in the order of requests needs a change here too.
        std::vector<bool> purgedBefore;
    };
    P::ModuleStatus status;
    // A description without FPGAs is enough here, since the row for 0x82 looks at the purge and
    // not at the content.
    const CModuleInfo module;
    const unsigned char word[4] = {1, 2, 3, 4};
    unsigned char out[4];
    unsigned char major = 0, minor = 0, version = 0;
    int type = 0;
    QString text;
    const auto ok = [](int code, const QByteArray& payload = QByteArray()) {
        return FakeSerial::Reply(code, 0, payload);
    };
    const QByteArray chunk64 = Bytes({0, 64});
    const Case cases[] = {
        {"0x80", [&](P& p) { return p.GetProtocolVersion(version); }, {ok(0xC0, Bytes({1}))}, {true}},
        {"0x81", [&](P& p) { return p.GetModuleStatus(status); }, {ok(0xC1, Bytes({1, 0, 1, 0, 1}))}, {false}},
        {"0x82", [&](P& p) { return p.WriteConfigHeader(HeaderImage(module)); }, {ok(0xC2)}, {false}},
        {"0x83", [&](P& p) { return p.GetModuleType(type); }, {ok(0xC3, Bytes({1}))}, {true}},
        {"0x84", [&](P& p) { return p.ReadFpgaRevision(1, 0, 0, major, minor); }, {ok(0xC4, Bytes({1, 0}))}, {true}},
        {"0x86 0x88 0x8A", [&](P& p) { std::istringstream s("abcd"); return p.UpdateCncApp(s, 4); },
         {ok(0xC6, chunk64), ok(0xC8), ok(0xCA)}, {false, true, false}},
        {"0x87 0x88 0x8A", [&](P& p) { std::istringstream s("abcd"); return p.UpdateFpga(2, 0, 0, s, 4); },
         {ok(0xC7, chunk64), ok(0xC8), ok(0xCA)}, {true, true, false}},
        {"0x8B 0x88 0x8A", [&](P& p) { return p.WriteBlock(0, 0, word, 4); },
         {ok(0xCB, chunk64), ok(0xC8), ok(0xCA)}, {true, true, false}},
        {"0x8C 0x89 0x8A", [&](P& p) { return p.ReadBlock(0, 0, out, 4); },
         {ok(0xCC, chunk64), ok(0xC9, Bytes({0, 4, 1, 2, 3, 4})), ok(0xCA)}, {false, true, false}},
        {"0x8A", [&](P& p) { return p.EndTransfer(); }, {ok(0xCA)}, {false}},
        {"0x95", [&](P& p) { return p.GetReleaseVersion(major, minor); }, {ok(0xD5, Bytes({1, 0}))}, {true}},
        {"0x96", [&](P& p) { return p.SetReleaseVersion(1, 0); }, {ok(0xD6)}, {true}},
        {"0x97", [&](P& p) { return p.GetModuleName(text); }, {ok(0xD7, QByteArray(8, 'N'))}, {true}},
        {"0x98", [&](P& p) { return p.SetModuleName("N"); }, {ok(0xD8)}, {false}},
        {"0x99", [&](P& p) { return p.GetBoardAssembly(text); }, {ok(0xD9, QByteArray(9, 'B'))}, {true}},
        {"0x9A", [&](P& p) { return p.SetBoardAssembly("B"); }, {ok(0xDA)}, {false}},
        {"0x9B", [&](P& p) { return p.GetSerialNumber(text); }, {ok(0xDB, QByteArray(8, 'S'))}, {true}},
        {"0x9C", [&](P& p) { return p.SetSerialNumber("S"); }, {ok(0xDC)}, {false}},
        {"0x9D", [&](P& p) { return p.WriteDeviceMemory(1, 0, 0, word, 4); }, {ok(0xDD)}, {true}},
        {"0x9E", [&](P& p) { return p.ReadDeviceMemory(1, 0, 0, out, 4); }, {ok(0xDE, Bytes({4, 1, 2, 3, 4}))}, {true}},
        {"0x9F", [&](P& p) { return p.SetModuleType(1); }, {ok(0xDF)}, {true}},
        {"0xA0", [&](P& p) { return p.RebootModule(); }, {ok(0xE0)}, {true}},
        {"0xA1 0x88 0x8A", [&](P& p) { std::istringstream s("abcd"); return p.UpdateLut(1, 0, 1, 0x10, 0, s, 4); },
         {ok(0xE1, chunk64), ok(0xC8), ok(0xCA)}, {true, true, false}},
        {"0xA2", [&](P& p) { return p.ReadLutRevision(1, 0, 1, 1, major, minor); }, {ok(0xE2, Bytes({1, 0}))}, {true}},
    };
    for (const Case& c : cases) {
        FakeSerial fresh;
        fresh.Open(1);
        P p(&fresh, nullptr);
        for (const QByteArray& reply : c.replies)
            fresh.Script(reply);
        ASSERT_EQ(c.call(p), 0) << c.name;
        // The loop below indexes both lists with the same counter, so their sizes must agree
        // first. This also catches a request too many or too few.
        ASSERT_EQ(fresh.mPurgedBeforeWrite.size(), static_cast<qsizetype>(c.purgedBefore.size())) << c.name;
        for (size_t i = 0; i < c.purgedBefore.size(); ++i)
            EXPECT_EQ(fresh.mPurgedBeforeWrite[static_cast<qsizetype>(i)], c.purgedBefore[i])
                << c.name << ": request " << i << " (" << fresh.mWrites[static_cast<qsizetype>(i)].left(3).toHex(' ')
                << ")";
    }
}

TEST_F(ProtocolTest, PurgeFirstOnlyWhereTheCommandSaysSo)
{
    // Stale bytes on the line are drained before requests that purge first;
    // the others leave them, so the reply reader sees them.
    unsigned char version = 0;
    // This byte arrives before the request is sent. The version question purges first, so the
    // reader starts at the real header; without the purge it would read 55 C0 00 05 as one.
    serial.Inject(Bytes({0x55}));
    serial.Script(FakeSerial::Reply(0xC0, 0, Bytes({1})));
    EXPECT_EQ(protocol.GetProtocolVersion(version), 0);
    EXPECT_EQ(version, 1);

    P::ModuleStatus status;
    // Four stale bytes fill exactly one reply header. The status request does not purge, so the
    // reader sees the code 0x55 where 0xC1 is due and reports a foreign reply.
    serial.Inject(Bytes({0x55, 0x55, 0x55, 0x55}));
    serial.Script(FakeSerial::Reply(0xC1, 0, Bytes({1, 0, 1, 2, 1})));
    EXPECT_EQ(protocol.GetModuleStatus(status), P::kWrongReply);
}

// ---------------------------------------------------------------------------
// Reply reader

TEST_F(ProtocolTest, StatusBytesMapToResults)
{
    // 0xF8 to 0xFC run in step with -21 to -17, while the three statuses above them have results
    // of their own and other failures fall together to -1. 0x02 is not in the table: it means busy
    // and makes the reader wait for a further reply. Since 0xFE gives -4, the value of kTimeout, a
    // caller cannot tell a timeout reported by the module from silence on the line.
    const struct { int status; int result; } cases[] = {
        {0xF8, -21}, {0xF9, -20}, {0xFA, -19}, {0xFB, -18}, {0xFC, -17},
        {0xFD, -5}, {0xFE, -4}, {0xFF, -2}, {0x01, -1}, {0x03, -1}, {0x80, -1},
    };
    for (const auto& c : cases) {
        serial.Script(FakeSerial::Reply(0xDF, c.status));
        serial.Inject(QByteArray());
        EXPECT_EQ(protocol.SetModuleType(1), c.result) << std::hex << c.status;
    }
}

TEST_F(ProtocolTest, RejectedAndForeignRepliesAndShortHeaders)
{
    const struct { QByteArray reply; int result; } cases[] = {
        {FakeSerial::Reply(0xFF, 0x00), P::kRejected},       // 0xFF wins over a success status
        {FakeSerial::Reply(0xFF, 0x02), P::kRejected},
        {FakeSerial::Reply(0xC0, 0x00), P::kWrongReply},     // reply to another command
        {Bytes({0xDF, 0x00}), P::kTimeout},                  // header cut short
        {QByteArray(), P::kTimeout},                         // silence
    };
    // The two replies shorter than a header go out without trailing bytes. With 99 99 behind it,
    // the cut header DF 00 would become a full one and the row would no longer test a timeout.
    for (const auto& c : cases) {
        // Trailing bytes after a full header must be drained too.
        serial.Script(c.reply.size() < 4 ? c.reply : c.reply + Bytes({0x99, 0x99}));
        const int purgesBefore = serial.mPurges;
        EXPECT_EQ(protocol.SetModuleType(1), c.result) << c.reply.toHex();
        EXPECT_GT(serial.mPurges, purgesBefore);
        EXPECT_EQ(serial.PendingInput(), 0) << "input not drained after a failure";
    }
}

TEST_F(ProtocolTest, TheVersionQuestionReadsPastRepliesAnEarlierRunLeft)
{
    // A run killed while the module finished its end of transfer: the module
    // answers that request first, then the version question of the next run.
    const QByteArray version = FakeSerial::Reply(0xC0, 0, Bytes({1}));
    const QByteArray endBusy = FakeSerial::Reply(0xCA, 0x02, Bytes({0, 0}));
    const QByteArray endDone = FakeSerial::Reply(0xCA, 0x00);
    const QByteArray chunk = FakeSerial::Reply(0xC9, 0x00, Bytes({0, 3, 7, 7, 7}));
    // CA 00 04 00 loses its first two bytes, so the line carries 04 00 C0 00 05 00 01. Read from
    // the start, the header is 04 00 C0 00, which has no reply code and swallows half of the real
    // answer. The reader cannot find its place again, so the question has to be asked a second
    // time.
    const QByteArray cut = endDone.mid(2); // the purge took the first half
    const struct
    {
        const char* name;
        // The first entry may hold several replies in one piece: they all come after a single
        // question, and the reader has to step over the old ones by their length fields to reach
        // the answer.
        std::vector<QByteArray> replies; // one per version request
        int result;
        // The number of version questions expected on the line. A second one is for input that
        // makes no sense; silence and a rejection are final after the first.
        int requests;
    } cases[] = {
        {"end reply", {endDone + version}, 0, 1},
        {"busy, then the end reply", {endBusy + endBusy + endDone + version}, 0, 1},
        {"read chunk with data", {chunk + version}, 0, 1},
        {"a reply cut in two", {cut + version, version}, 0, 2},
        {"silence", {QByteArray()}, P::kTimeout, 1},
        {"no module", {Bytes({0x41, 0x54, 0x0D, 0x0A}), Bytes({0x41, 0x54, 0x0D, 0x0A})}, P::kWrongReply, 2},
        {"a rejection", {FakeSerial::Reply(0xFF, 0xFF)}, P::kRejected, 1},
    };
    for (const auto& c : cases) {
        FakeSerial line;
        line.Open(3);
        P p(&line, nullptr);
        // Time limits are measured on the simulated time of the fake link, so waits cost no real
        // time and the bounds can be checked exactly.
        p.SetClock([&line] { return line.NowMs(); });
        for (const QByteArray& r : c.replies)
            line.Script(r);
        unsigned char v = 0;
        EXPECT_EQ(p.GetProtocolVersion(v), c.result) << c.name;
        EXPECT_EQ(line.WritesWithCode(0x80), c.requests) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(v, 1) << c.name;
        }
        if (c.result == P::kTimeout) {
            // The bound is the wait for one header: the constant part plus four bytes at the time
            // per byte. A second question would wait as long again and exceed it.
            EXPECT_LE(line.NowMs(), FakeSerial::kTotalTimeoutConstantMs + 4 * FakeSerial::kTotalTimeoutMultiplierMs)
                << "a silent port is asked once";
        }
    }
}

TEST_F(ProtocolTest, StaleRepliesAreReadPastOnlyWithinTheBusyTimeLimit)
{
    // A module that keeps answering something else is given up on like one
    // that stays busy.
    protocol.SetClock([this] { return serial.NowMs(); });
    std::vector<FakeSerial::Piece> pieces;
    // A hundred busy replies to the end request, 100 ms apart, make ten seconds in which something
    // keeps arriving but nothing answers the version question. A limit on silence alone would
    // never strike here.
    for (int i = 0; i < 100; ++i)
        pieces.push_back({100, FakeSerial::Reply(0xCA, 0x02, Bytes({0, 0}))});
    serial.Script(pieces);
    unsigned char v = 0;
    EXPECT_EQ(protocol.GetProtocolVersion(v), P::kStayedBusy);
    EXPECT_LE(serial.NowMs(), P::kShortBusyTimeLimitMs + 1000);
}

TEST_F(ProtocolTest, BusyRepliesEarnProgressUntilTheAnswer)
{
    // Each busy reply earns two ticks, whatever its filler, so three of them give 6. No total has
    // been set, and the fraction is ticks / (200 + ticks): 2 / 202 after the first and 6 / 206
    // after the third. Ticks count above and below the line, so waiting moves the progress on but
    // cannot complete it.
    QByteArray replies;
    replies += FakeSerial::Reply(0xDF, 0x02, Bytes({0, 0, 0}));  // busy with 3 filler bytes
    replies += FakeSerial::Reply(0xDF, 0x02);                     // busy without filler
    // A length of 304 needs both bytes of the length field. All 300 filler bytes must be skipped,
    // or the next header would be read from the middle of them.
    replies += FakeSerial::Reply(0xDF, 0x02, QByteArray(300, 'x'));
    replies += FakeSerial::Reply(0xDF, 0x00);
    serial.Script(replies);
    protocol.ResetProgress();
    // Drops whatever the reset itself reported, so that the three values below belong to the three
    // busy replies.
    progress.values.clear();
    EXPECT_EQ(protocol.SetModuleType(1), 0);
    EXPECT_EQ(protocol.BusyTicks(), 6u);
    ASSERT_EQ(progress.values.size(), 3u);
    EXPECT_FLOAT_EQ(progress.values[0], 2.0f / 202.0f);
    EXPECT_FLOAT_EQ(progress.values[2], 6.0f / 206.0f);
}

TEST_F(ProtocolTest, BusyReplyShorterThanItsHeaderIsAReplyErrorAtOnce)
{
    // Skipping such a reply would mean waiting for almost 64 KiB of filler.
    for (int length : {0, 1, 2, 3}) {
        FakeSerial fresh;
        fresh.Open(1);
        P p(&fresh, nullptr);
        p.SetClock([&fresh] { return fresh.NowMs(); });
        // The length field counts the four header bytes, so anything below 4 cannot be right. A
        // proper success reply stands behind the bad one; it must be drained with the rest and not
        // be taken for the answer.
        fresh.Script(FakeSerial::Reply(0xDF, 0x02, length, Bytes({0, 0, 0, 0})) + FakeSerial::Reply(0xDF));
        EXPECT_EQ(p.SetModuleType(1), P::kBadLength) << length;
        EXPECT_EQ(fresh.PendingInput(), 0) << length;
        EXPECT_EQ(fresh.NowMs(), 0) << "waited for filler with length field " << length;
    }
}

TEST_F(ProtocolTest, BusyRepliesAreBoundedInTime)
{
    protocol.SetClock([this] { return serial.NowMs(); });
    // Builds replies that arrive a second apart: the given number of busy ones and, if asked for,
    // a begin reply with a chunk size of 64. The 8-byte images below then fit into one chunk,
    // which is why one chunk reply and one end reply are enough.
    const auto storm = [](int replies, bool answer) {
        std::vector<FakeSerial::Piece> pieces;
        for (int i = 0; i < replies; ++i)
            pieces.push_back({1000, FakeSerial::Reply(0xC7, 0x02)});
        if (answer)
            pieces.push_back({1000, FakeSerial::Reply(0xC7, 0, Bytes({0, 64}))});
        return pieces;
    };
    // A ten-minute erase is waited for.
    serial.Script(storm(600, true));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    std::istringstream image(std::string(8, 'F'));
    EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, image, 8), 0);

    // Busy replies that go on beyond the limit fail the reply.
    serial.mWrites.clear();
    // The simulated clock runs on from the first transfer, which took more than ten minutes, so
    // the second one is measured from here.
    const int64_t start = serial.NowMs();
    serial.Script(storm(1000, false));
    std::istringstream again(std::string(8, 'F'));
    EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, again, 8), P::kStayedBusy);
    // Arrivals still to come show that the protocol gave up at its limit and did not simply run
    // out of the 1000 replies.
    EXPECT_GT(serial.PendingArrivals(), 0) << "read the whole storm";
    EXPECT_LE(serial.NowMs() - start, P::kBusyTimeLimitMs + 2000);
    // The begin request is the one write: after a failed begin neither a chunk nor an end may
    // follow.
    EXPECT_EQ(serial.mWrites.size(), 1);
}

TEST_F(ProtocolTest, BusyRepliesOutsideFirmwareTransfersAreBoundedInSeconds)
{
    unsigned char out[8] = {};
    const unsigned char word[4] = {1, 2, 3, 4};
    // Busy replies every second, then the real reply.
    const auto storm = [](int code, int replies, const QByteArray& answer) {
        std::vector<FakeSerial::Piece> pieces;
        for (int i = 0; i < replies; ++i)
            pieces.push_back({1000, FakeSerial::Reply(code, 0x02)});
        pieces.push_back({1000, answer});
        return pieces;
    };
    // Three kinds of request, a register read, a text setting and a block write, which all fall
    // under the short limit. The block write matters most here: it shares its begin, chunk and end
    // scheme with the firmware transfers, which get the long one.
    const struct
    {
        const char* name;
        std::function<int(P&)> request;
        int replyCode;
        QByteArray answer;
    } cases[] = {
        {"status registers", [&](P& p) { return p.ReadDeviceMemory(1, 0, 0, out, 4); }, 0xDE,
         FakeSerial::Reply(0xDE, 0, Bytes({4, 1, 2, 3, 4}))},
        {"module name", [&](P& p) { return p.SetModuleName("KITE"); }, 0xD8, FakeSerial::Reply(0xD8)},
        {"settings word", [&](P& p) { return p.WriteBlock(0, 0, word, 4); }, 0xCB,
         FakeSerial::Reply(0xCB, 0, Bytes({0, 64}))},
    };
    for (const auto& c : cases) {
        // Two busy replies bring the answer after three seconds, sixty would bring it after 61.
        // The short limit has to lie between the two.
        for (const int replies : {2, 60}) {
            FakeSerial line;
            line.Open(3);
            P p(&line, nullptr);
            p.SetClock([&line] { return line.NowMs(); });
            line.Script(storm(c.replyCode, replies, c.answer));
            // Used by the settings word alone, which goes on with a chunk and an end after its
            // begin reply. For the other two rows these replies stay unsent.
            line.Script(FakeSerial::Reply(0xC8));
            line.Script(FakeSerial::Reply(0xCA));
            if (replies == 2) {
                // Within the bound the request gets through ...
                EXPECT_EQ(c.request(p), 0) << c.name;
                continue;
            }
            // ... beyond it the request fails, saying that the module stayed busy.
            EXPECT_EQ(c.request(p), P::kStayedBusy) << c.name;
            EXPECT_LE(line.NowMs(), P::kShortBusyTimeLimitMs + 2000) << c.name;
            EXPECT_EQ(line.mWrites.size(), 1) << c.name;
            EXPECT_EQ(p.BusyTimeLimitMs(), P::kShortBusyTimeLimitMs);
        }
    }
}

TEST_F(ProtocolTest, BusyThenSilenceTimesOut)
{
    // Busy keeps the request waiting but is no answer. If nothing follows, the result is the
    // timeout of a silent line and not kStayedBusy, which stands for a module that keeps talking.
    serial.Script(FakeSerial::Reply(0xDF, 0x02));
    EXPECT_EQ(protocol.SetModuleType(1), P::kTimeout);
}

TEST_F(ProtocolTest, ProgressNeverRunsPastCompletion)
{
    // A block write after a short firmware transfer steps beyond the
    // firmware's total.
    serial.Script(BeginReply(0x87, 64));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    std::istringstream image(std::string(8, 'F'));
    ASSERT_EQ(protocol.UpdateFpga(2, 0, 0, image, 8), 0);
    ASSERT_EQ(protocol.StepsTotal(), 1u);
    const unsigned char word[4] = {1, 2, 3, 4};
    // A chunk size of 2 splits the 4 bytes into two chunks. Their steps come on top of the one
    // step of the firmware transfer, whose total was 1, so an unlimited fraction would run past 1.
    serial.Script(BeginReply(0x8B, 2));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    progress.values.clear();
    ASSERT_EQ(protocol.WriteBlock(0, 0, word, 4), 0);
    // With no report at all the loop below would check nothing and the test would pass.
    ASSERT_FALSE(progress.values.empty());
    for (float f : progress.values) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

TEST(EngineProgress, FractionIsKeptWithinZeroToOne)
{
    FakeSerial serial;
    CCmdEngine engine(&serial, nullptr, nullptr, 0);
    // NaN has a row of its own because it compares false with both bounds, so a plain check
    // against 0 and 1 could let it through; it is kept as 0. The other values have exact float
    // forms, which allows the comparison with EXPECT_EQ.
    const struct { float in; float kept; } cases[] = {
        {0.25f, 0.25f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f},
    };
    for (const auto& c : cases) {
        engine.SetProgress(c.in);
        EXPECT_EQ(engine.GetProgress(), c.kept) << c.in;
    }
}

TEST_F(ProtocolTest, ProgressTotalRescalesBusyCredit)
{
    QByteArray busy;
    // Fifty busy replies at two ticks each give 100 ticks, and against the initial total of 200
    // that is 100 / 300, one third.
    for (int i = 0; i < 50; ++i)
        busy += FakeSerial::Reply(0xDF, 0x02);
    serial.Script(busy + FakeSerial::Reply(0xDF));
    protocol.ResetProgress();
    ASSERT_EQ(protocol.SetModuleType(1), 0);
    ASSERT_EQ(protocol.BusyTicks(), 100u);
    EXPECT_FLOAT_EQ(progress.GetProgress(), 1.0f / 3.0f);
    // The ticks shrink in proportion to the total: 100 of 200 become 20 of 40, so the fraction
    // stays at 20 / 60 and does not jump. One step then makes (1 + 20) / (40 + 20) = 21 / 60.
    protocol.SetProgressTotal(40);
    EXPECT_EQ(protocol.BusyTicks(), 20u);
    EXPECT_EQ(protocol.StepsTotal(), 40u);
    protocol.StepProgress();
    EXPECT_FLOAT_EQ(progress.GetProgress(), 21.0f / 60.0f);
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(ProtocolTest, ModuleStatusRecordIsDecoded)
{
    P::ModuleStatus status;
    // The first four bytes are the two version pairs in order. The last byte, 0x81, carries two
    // fields, and both come out as 1.
    serial.Script(FakeSerial::Reply(0xC1, 0, Bytes({1, 2, 3, 4, 0x81})));
    ASSERT_EQ(protocol.GetModuleStatus(status), 0);
    EXPECT_EQ(status.mSafeBootMajor, 1);
    EXPECT_EQ(status.mSafeBootMinor, 2);
    EXPECT_EQ(status.mCncAppMajor, 3);
    EXPECT_EQ(status.mCncAppMinor, 4);
    EXPECT_EQ(status.mStatusFlag, 1);
    EXPECT_EQ(status.mRunState, 1);

    // The full reply has nine bytes; cut to six, it delivers two of the five record bytes. The
    // record must arrive whole before anything is copied, otherwise the 9s would show up in the
    // status decoded above.
    serial.Script(FakeSerial::Reply(0xC1, 0, Bytes({9, 9, 9, 9, 0x7F})).left(6));
    EXPECT_EQ(protocol.GetModuleStatus(status), P::kTimeout);
    EXPECT_EQ(status.mSafeBootMajor, 1) << "output written on failure";
    EXPECT_EQ(status.mRunState, 1) << "output written on failure";
}

TEST_F(ProtocolTest, ModuleTypeFFMeansNoType)
{
    int type = 5;
    // 0xFF is a valid answer: the call succeeds and the caller sees type 0, not 255.
    serial.Script(FakeSerial::Reply(0xC3, 0, Bytes({0xFF})));
    EXPECT_EQ(protocol.GetModuleType(type), 0);
    EXPECT_EQ(type, 0);
    // The length field 5 promises one payload byte that never comes, so the call times out and the
    // caller's old type stays.
    serial.Script(FakeSerial::Reply(0xC3, 0, 5, QByteArray()));
    type = 5;
    EXPECT_EQ(protocol.GetModuleType(type), P::kTimeout);
    EXPECT_EQ(type, 5);
}

TEST_F(ProtocolTest, TextFieldsAreCutPaddedAndReadToTheFirstZero)
{
    serial.Script(FakeSerial::Reply(0xD8));
    // The field holds 8 bytes, not 8 characters. Ä takes two of them in UTF-8, which leaves room
    // for the six letters B to G. The check skips the three header bytes.
    EXPECT_EQ(protocol.SetModuleName(QString::fromUtf8("ÄBCDEFGHIJ")), 0);  // Ä takes two bytes
    EXPECT_EQ(serial.mWrites.last().mid(3), QString::fromUtf8("ÄBCDEFG").toUtf8());

    QString text = "old";
    // The size 8 is given because the text contains a zero byte, at which the literal would
    // otherwise end. The bytes behind the zero are read from the line but do not belong to the
    // name.
    serial.Script(FakeSerial::Reply(0xD7, 0, QByteArray("AB\0CDEFG", 8)));
    EXPECT_EQ(protocol.GetModuleName(text), 0);
    EXPECT_EQ(text, "AB");

    // 0xC4 followed by a digit is not valid UTF-8. The field must still be readable, with each
    // byte taken as one Latin-1 character.
    serial.Script(FakeSerial::Reply(0xD9, 0, QByteArray("\xC4" "2678-R12", 9)));
    EXPECT_EQ(protocol.GetBoardAssembly(text), 0);
    EXPECT_EQ(text, QString::fromLatin1("\xC4" "2678-R12"));

    text = "keep";
    // A name reply is exactly 4 + 8 = 12 bytes long. This one says 13 and does bring its nine
    // bytes, but it is refused on the length alone, and the unread payload has to be drained.
    serial.Script(FakeSerial::Reply(0xD7, 0, 13, QByteArray(9, 'N')));
    EXPECT_EQ(protocol.GetModuleName(text), P::kBadLength);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(serial.PendingInput(), 0);
}

TEST_F(ProtocolTest, DeviceMemoryChecks)
{
    unsigned char buffer[4] = {1, 1, 1, 1};
    // The reply is complete in itself, but its count byte says 3 where 4 bytes were asked for.
    // Nothing is copied, not even the three bytes that did arrive.
    serial.Script(FakeSerial::Reply(0xDE, 0, Bytes({3, 9, 9, 9})));
    EXPECT_EQ(protocol.ReadDeviceMemory(1, 0, 0, buffer, 4), P::kCountMismatch);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(serial.PendingInput(), 0);

    // Here the count is right and the data stops after two bytes, so the reader waits for the rest
    // until it times out.
    serial.Script(FakeSerial::Reply(0xDE, 0, Bytes({4, 9, 9})));
    EXPECT_EQ(protocol.ReadDeviceMemory(1, 0, 0, buffer, 4), P::kTimeout);

    const int writes = serial.mWrites.size();
    // Interface 4 is refused before anything is sent, for writing and for reading alike, so the
    // number of writes stays the same.
    EXPECT_EQ(protocol.WriteDeviceMemory(4, 0, 0, buffer, 1), P::kBadInterface);
    EXPECT_EQ(protocol.ReadDeviceMemory(4, 0, 0, buffer, 1), P::kBadInterface);
    EXPECT_EQ(serial.mWrites.size(), writes);
}

TEST_F(ProtocolTest, DeviceMemoryReadCutShortLeavesTheBufferAlone)
{
    unsigned char buffer[4] = {7, 7, 7, 7};
    // Two of the four bytes arrive. Read straight into the caller's memory they would leave 1 2 7
    // 7, a mix of new and old, so the data may be handed over only once it is complete.
    serial.Script(FakeSerial::Reply(0xDE, 0, Bytes({4, 1, 2})));
    EXPECT_EQ(protocol.ReadDeviceMemory(1, 0, 0, buffer, 4), P::kTimeout);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 4), Bytes({7, 7, 7, 7}));
}

TEST_F(ProtocolTest, DeviceMemoryCountIsTakenModulo256)
{
    QByteArray data = Filled(257);
    serial.Script(FakeSerial::Reply(0xDD));
    // The count goes out as a single byte: 257 keeps its low byte 1, and one data byte follows.
    // The request is 3 + 6 + 1 + 1 = 11 bytes long with the count at index 9, and the call still
    // returns 0.
    EXPECT_EQ(protocol.WriteDeviceMemory(1, 0, 0, reinterpret_cast<const unsigned char*>(data.constData()), 257), 0);
    EXPECT_EQ(serial.mWrites.last().size(), 11);
    EXPECT_EQ(static_cast<unsigned char>(serial.mWrites.last()[9]), 1);
}

// ---------------------------------------------------------------------------
// Transfers

struct AppCase { int size; int chunk; int chunks; unsigned total; };

TEST_F(ProtocolTest, ApplicationTransferChunksAndProgressTotal)
{
    // 1000 bytes in chunks of 64 take 15 full chunks and one of 40. The total is not simply the
    // number of chunks: 2000 bytes go out in 32 chunks against a total of 33, so the progress ends
    // at 32 / 33. An empty image sends the begin and the end with no chunk between them.
    for (const AppCase c : {AppCase{1000, 64, 16, 16}, AppCase{2000, 64, 32, 33}, AppCase{256, 64, 4, 4}, AppCase{0, 64, 0, 0}}) {
        FakeSerial s;
        s.Open(1);
        RecordingProgress pr;
        P p(&s, &pr);
        const QByteArray image = Filled(c.size, c.size);
        s.Script(BeginReply(0x86, c.chunk));
        for (int i = 0; i < c.chunks; ++i)
            s.Script(FakeSerial::Reply(0xC8));
        s.Script(FakeSerial::Reply(0xCA));
        std::istringstream stream(image.toStdString());
        ASSERT_EQ(p.UpdateCncApp(stream, c.size), 0) << c.size;
        EXPECT_EQ(s.mWrites[0].toHex(), Bytes({0x86, 0, 5, c.size >> 8, c.size & 0xFF}).toHex());
        EXPECT_EQ(s.WritesWithCode(0x88), c.chunks);
        EXPECT_EQ(s.WritesWithCode(0x8A), 1);
        EXPECT_EQ(p.StepsTotal(), c.total);
        EXPECT_EQ(p.StepsDone(), static_cast<unsigned>(c.chunks));
        QByteArray sent;
        for (const QByteArray& w : s.mWrites)
            if (static_cast<unsigned char>(w[0]) == 0x88) {
                // A chunk request is the code, the 16-bit length, a 16-bit data count and the
                // data, so its length is the count plus 5. The casts matter because char may be
                // signed and a byte from 0x80 up would spoil the sum.
                const int n = (static_cast<unsigned char>(w[3]) << 8) | static_cast<unsigned char>(w[4]);
                EXPECT_EQ(w.size(), n + 5);
                EXPECT_EQ((static_cast<unsigned char>(w[1]) << 8) | static_cast<unsigned char>(w[2]), n + 5);
                EXPECT_GT(n, 0) << "empty chunk sent";
                sent += w.mid(5);
            }
        EXPECT_EQ(sent, image);
        // With no chunks the fraction would be 0 / 0, which is NaN and equals nothing.
        if (c.chunks > 0) {
            EXPECT_FLOAT_EQ(pr.GetProgress(), float(c.chunks) / float(c.total));
        }
    }
}

TEST_F(ProtocolTest, ApplicationImageTooLargeForTheSizeFieldIsRefused)
{
    // The begin request of this transfer has 16 bits for the size, at most 65535. 70000 would go
    // out as 4464, so it is refused before the first write.
    std::istringstream stream(std::string(70000, 'x'));
    EXPECT_EQ(protocol.UpdateCncApp(stream, 70000), P::kImageTooLarge);
    EXPECT_TRUE(serial.mWrites.isEmpty());
}

TEST_F(ProtocolTest, ChunksThatCannotBeFramedAreRefusedBeforeSending)
{
    // 5 header bytes plus the data must fit the 16-bit length field.
    const std::string image(65531, 'I');
    // 65530 data bytes and 5 header bytes make 65535, the largest length there is. One byte more
    // makes 65536, which would be sent as 0. What counts is the chunk really sent: with a chunk
    // size of 65535 announced, a 10-byte image still goes through as a request of 15 bytes.
    const struct { int chunk; size_t imageSize; int result; int chunks; } cases[] = {
        {65530, image.size(), 0, 2},
        {65531, image.size(), P::kUnusableChunkSize, 0},
        {65535, image.size(), P::kUnusableChunkSize, 0},
        {65535, 10, 0, 1},  // the announced size is not used up: the chunk fits
    };
    for (const auto& c : cases) {
        FakeSerial fresh;
        fresh.Open(1);
        P p(&fresh, nullptr);
        fresh.Script(BeginReply(0x87, c.chunk));
        for (int i = 0; i < c.chunks; ++i)
            fresh.Script(FakeSerial::Reply(0xC8));
        fresh.Script(FakeSerial::Reply(0xCA));
        std::istringstream stream(image.substr(0, c.imageSize));
        EXPECT_EQ(p.UpdateFpga(2, 0, 0, stream, static_cast<unsigned>(c.imageSize)), c.result) << c.chunk;
        EXPECT_EQ(fresh.WritesWithCode(0x88), c.chunks) << c.chunk;
        // A refused chunk size stops the transfer right after the begin, without a chunk and
        // without an end request.
        EXPECT_EQ(fresh.WritesWithCode(0x8A), c.result == 0 ? 1 : 0) << c.chunk;
        for (const QByteArray& w : fresh.mWrites) {
            const int length = (static_cast<unsigned char>(w[1]) << 8) | static_cast<unsigned char>(w[2]);
            EXPECT_EQ(length, w.size()) << c.chunk;
        }
    }
}

TEST_F(ProtocolTest, BlocksBeyondTheSizeFieldAreRefused)
{
    // 0x10000 is the first length that does not fit into 16 bits; it would be sent as 0. Both
    // directions refuse it, and the read leaves the buffer as it was.
    std::vector<unsigned char> block(0x10000, 1);
    EXPECT_EQ(protocol.WriteBlock(0, 0, block.data(), 0x10000), P::kImageTooLarge);
    EXPECT_EQ(protocol.ReadBlock(0, 0, block.data(), 0x10000), P::kImageTooLarge);
    EXPECT_TRUE(serial.mWrites.isEmpty());
    EXPECT_EQ(block[0], 1);
}

TEST_F(ProtocolTest, ConfigHeaderTooLargeForOneRequestIsRefused)
{
    // FPGAs of 256 blocks take 4 + 256 * 5 bytes each after the count byte.
    const auto describe = [](int fpgas) {
        // Each FPGA takes 4 + 256 * 5 = 1284 bytes. 51 of them and the count byte give 65,485,
        // with the request header 65,488 or 0xFFD0, which still fits. One more FPGA goes beyond
        // 65,535.
        CModuleInfo module;
        for (int f = 0; f < fpgas; ++f) {
            CFpgaInfo& fpga = module.mFpgas[static_cast<uint8_t>(f)];
            fpga.mId = static_cast<uint8_t>(f);
            for (int b = 0; b < 256; ++b)
                fpga.mParamBlocks[static_cast<uint8_t>(b)].mId = static_cast<uint8_t>(b);
        }
        return module;
    };
    const CModuleInfo fits = describe(51);    // 65,485 bytes
    serial.Script(FakeSerial::Reply(0xC2));
    EXPECT_EQ(protocol.WriteConfigHeader(HeaderImage(fits)), 0);
    ASSERT_EQ(serial.mWrites.size(), 1);
    EXPECT_EQ(serial.mWrites[0].size(), 3 + 65485);
    EXPECT_EQ(serial.mWrites[0].mid(1, 2).toHex(), QByteArray("ffd0"));

    const CModuleInfo tooLarge = describe(52); // 66,769 bytes
    serial.mWrites.clear();
    EXPECT_EQ(protocol.WriteConfigHeader(HeaderImage(tooLarge)), P::kImageTooLarge);
    EXPECT_TRUE(serial.mWrites.isEmpty());
}

TEST_F(ProtocolTest, FpgaTransferOfExactMultipleSendsNoEmptyChunk)
{
    const QByteArray image = Filled(512);
    // 512 bytes are exactly two chunks of 256. A loop that stopped only at a short chunk would
    // send a third, empty one, for which no reply is scripted.
    serial.Script(BeginReply(0x87, 256));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    std::istringstream stream(image.toStdString());
    EXPECT_EQ(protocol.UpdateFpga(2, 1, 0x00010000, stream, 512), 0);
    // After the two single bytes come the address 0x00010000 and the size 512 = 0x200, four bytes
    // each with the high byte first.
    EXPECT_EQ(serial.mWrites[0].toHex(' '), Bytes({0x87, 0, 13, 2, 1, 0, 1, 0, 0, 0, 0, 2, 0}).toHex(' '));
    EXPECT_EQ(serial.WritesWithCode(0x88), 2);
    EXPECT_EQ(protocol.StepsTotal(), 2u);
}

TEST_F(ProtocolTest, LutTransferRequestLayout)
{
    serial.Script(BeginReply(0xA1, 16));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    std::istringstream stream(std::string(10, 'L'));
    // The order on the wire is not the order of the arguments. After the three leading bytes comes
    // 0x1000, the fifth argument, then the size 10, and last 0x10, the fourth one. Each takes four
    // bytes, so the length is 3 + 3 + 12 = 18.
    EXPECT_EQ(protocol.UpdateLut(1, 0, 1, 0x10, 0x1000, stream, 10), 0);
    EXPECT_EQ(serial.mWrites[0].toHex(' '),
              Bytes({0xA1, 0, 18, 1, 0, 1, 0, 0, 0x10, 0, 0, 0, 0, 10, 0, 0, 0, 0x10}).toHex(' '));
}

TEST_F(ProtocolTest, ChunkFailureEndsTheTransferWithoutEnd)
{
    serial.Script(BeginReply(0x87, 4));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xC8));
    // The third of five chunks fails. The kTimeout below comes from the module's status 0xFE and
    // not from a silent line; the two remaining chunks and the end are not sent, and the three
    // bytes behind the reply are drained.
    serial.Script(FakeSerial::Reply(0xC8, 0xFE) + Bytes({1, 2, 3}));
    std::istringstream stream(std::string(20, 'F'));
    EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, stream, 20), P::kTimeout);
    EXPECT_EQ(serial.WritesWithCode(0x88), 3);
    EXPECT_EQ(serial.WritesWithCode(0x8A), 0);
    EXPECT_EQ(serial.PendingInput(), 0);
}

TEST_F(ProtocolTest, BeginReplyChecks)
{
    // A chunk size of 0 would never move the transfer on, so it has an error of its own. The next
    // two rows differ in the length field: 6 is right, but the second byte never comes, while 5 is
    // already wrong by itself and fails without waiting.
    const struct { QByteArray reply; int result; } cases[] = {
        {BeginReply(0x87, 0), P::kZeroChunkSize},
        {FakeSerial::Reply(0xC7, 0, 6, Bytes({1})), P::kTimeout},   // chunk size cut short
        {FakeSerial::Reply(0xC7, 0, 5, Bytes({1})), P::kBadLength},
        {FakeSerial::Reply(0xC7, 0xFA), P::kModuleErrorFA},
    };
    for (const auto& c : cases) {
        serial.mWrites.clear();
        serial.Script(c.reply);
        std::istringstream stream(std::string(8, 'F'));
        EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, stream, 8), c.result) << c.reply.toHex();
        EXPECT_EQ(serial.mWrites.size(), 1) << "chunks sent after a failed begin";
    }
}

TEST_F(ProtocolTest, BlockWriteNeedsExactBeginLength)
{
    const unsigned char word[4] = {1, 2, 3, 4};
    // The three payload bytes match the length 7, yet the begin reply of a block write must have
    // exactly 6 bytes, the header and the chunk size. A longer one is refused and not cut.
    serial.Script(FakeSerial::Reply(0xCB, 0, 7, Bytes({0, 64, 0})));
    EXPECT_EQ(protocol.WriteBlock(0, 0, word, 4), P::kBadLength);

    serial.mWrites.clear();
    serial.Script(BeginReply(0x8B, 64));
    serial.Script(FakeSerial::Reply(0xC8));
    serial.Script(FakeSerial::Reply(0xCA));
    EXPECT_EQ(protocol.WriteBlock(0, 2, word, 4), 0);
    EXPECT_EQ(serial.mWrites[0].toHex(' '), Bytes({0x8B, 0, 7, 0, 2, 0, 4}).toHex(' '));
    EXPECT_EQ(serial.mWrites[1].toHex(' '), Bytes({0x88, 0, 9, 0, 4, 1, 2, 3, 4}).toHex(' '));
}

TEST_F(ProtocolTest, StreamShortOrBrokenFailsLocally)
{
    serial.Script(BeginReply(0x87, 4));
    serial.Script(FakeSerial::Reply(0xC8));
    // The stream holds 6 of the 8 bytes announced to the module. The first chunk of 4 goes out;
    // the second finds 2 bytes and fails before sending, so the module gets neither a short chunk
    // nor an end request.
    std::istringstream shortStream(std::string(6, 'F'));
    EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, shortStream, 8), P::kStreamShort);
    EXPECT_EQ(serial.WritesWithCode(0x88), 1);
    EXPECT_EQ(serial.WritesWithCode(0x8A), 0);

    serial.Script(BeginReply(0x87, 4));
    std::istringstream broken(std::string(8, 'F'));
    // A broken stream is told apart from a short one: it has its own result, although no data can
    // be read in either case.
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(protocol.UpdateFpga(2, 0, 0, broken, 8), P::kStreamError);
}

TEST_F(ProtocolTest, BlockReadAsksAgainForShortfalls)
{
    // Each request asks for the smaller of the chunk size and what is still missing. Of 6 bytes it
    // asks for 4 and gets 2; 4 are missing, so it asks for 4 and gets none; it asks for 4 again
    // and gets 3; the last request is for 1. An empty reply is not an error by itself.
    serial.Script(BeginReply(0x8C, 4));
    serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 2, 'a', 'b'})));
    serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 0})));
    serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 3, 'c', 'd', 'e'})));
    serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 1, 'f'})));
    serial.Script(FakeSerial::Reply(0xCA));
    unsigned char buffer[6] = {};
    ASSERT_EQ(protocol.ReadBlock(0, 0, buffer, 6), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 6), "abcdef");
    // Requests: begin, four chunk reads for 4, 2, 2, 1 bytes, end.
    EXPECT_EQ(serial.mWrites[0].toHex(' '), Bytes({0x8C, 0, 7, 0, 0, 0, 6}).toHex(' '));
    EXPECT_EQ(serial.mWrites[1].toHex(' '), Bytes({0x89, 0, 5, 0, 4}).toHex(' '));
    EXPECT_EQ(serial.mWrites[2].toHex(' '), Bytes({0x89, 0, 5, 0, 4}).toHex(' '));
    EXPECT_EQ(serial.mWrites[3].toHex(' '), Bytes({0x89, 0, 5, 0, 4}).toHex(' '));
    EXPECT_EQ(serial.mWrites[4].toHex(' '), Bytes({0x89, 0, 5, 0, 1}).toHex(' '));
    EXPECT_EQ(serial.WritesWithCode(0x8A), 1);
}

TEST_F(ProtocolTest, BlockReadRefusesOverrunAndEndlessEmptyReplies)
{
    unsigned char buffer[4] = {};
    serial.Script(BeginReply(0x8C, 4));
    // Five bytes come in reply to a request for four, and the buffer has no room for the fifth.
    // The read must stop here and not copy by the count in the reply.
    serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 5, 1, 2, 3, 4, 5})));
    EXPECT_EQ(protocol.ReadBlock(0, 0, buffer, 4), P::kChunkOverrun);

    serial.mWrites.clear();
    serial.Script(BeginReply(0x8C, 4));
    // More empty replies than are tolerated, so that the protocol's own limit ends the read and
    // not a lack of replies. Without that limit a module that never delivers would hold the loop
    // for good.
    for (int i = 0; i < 100; ++i)
        serial.Script(FakeSerial::Reply(0xC9, 0, Bytes({0, 0})));
    EXPECT_EQ(protocol.ReadBlock(0, 0, buffer, 4), P::kTimeout);
    EXPECT_EQ(serial.WritesWithCode(0x89), P::kMaxEmptyChunkReplies);
    EXPECT_EQ(serial.WritesWithCode(0x8A), 0);
}

// Collects the messages of the protocol trace.
QStringList gTrace;

// A Qt message handler is a plain function and cannot carry state, so the messages go to a global
// list. The category may be null and is checked before the comparison; messages of other
// categories are dropped while the handler is installed.
void CollectTrace(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("calyx.protocol"))
        gTrace.append(message);
}

TEST_F(ProtocolTest, TraceShowsRequestsRepliesAndPurgesAfterFailures)
{
    gTrace.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("calyx.protocol.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(CollectTrace);
    unsigned char version = 0;
    serial.Script(FakeSerial::Reply(0xC0, 0, Bytes({1})));
    protocol.GetProtocolVersion(version);
    // The length 13 is one too many for a name, which makes the call fail after the header and
    // brings the purge into the trace.
    serial.Script(FakeSerial::Reply(0xD7, 0, 13, QByteArray(9, 'N')));
    QString text;
    protocol.GetModuleName(text);
    // The old handler is put back before the first check, so that messages from here on take their
    // normal way again.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    const QString all = gTrace.join('\n');
    EXPECT_TRUE(all.contains("-> 80 00 03")) << all;
    // Header and payload are read separately and give a line each: first the four bytes with
    // length 5 and status 0, then the version byte.
    EXPECT_TRUE(all.contains("<- c0 00 05 00")) << all;
    EXPECT_TRUE(all.contains("<- 01")) << all;
    EXPECT_FALSE(all.contains("<- 4e 4e 4e 4e 4e 4e 4e 4e 4e")) << "payload read after a bad length";
    EXPECT_TRUE(all.contains("-> 97 00 03")) << all;
    EXPECT_TRUE(all.contains("purge after command 0x97 failed with -5")) << all;
}

TEST_F(ProtocolTest, ClosedLinkFailsEveryCommandQuietly)
{
    serial.Close();
    unsigned char version = 7;
    // A closed link looks to the caller like a silent module: the result is the timeout, the
    // output keeps its 7, and nothing is written.
    EXPECT_EQ(protocol.GetProtocolVersion(version), P::kTimeout);
    EXPECT_EQ(version, 7);
    EXPECT_TRUE(serial.mWrites.isEmpty());
}

}

namespace
{

// A link whose ports have names, as the program's own link has.
struct NamedPortSerial : FakeSerial
{
    // Gives the two ports of the test different names, /dev/ttyFAKE3 and /dev/ttyFAKE5, by which a
    // transfer left open can be assigned to its port.
    QString PortPath(int n) const override { return QStringLiteral("/dev/ttyFAKE%1").arg(n); }
    int OpenPort() const override { return mOpenPort; }
};

// A firmware transfer that failed and was not ended: the next request on its
// port ends it first (once); another port is not sent it.
TEST(TransferLeftOpen, TheNextRequestOnItsPortEndsItFirstAndNoOtherPortIsSentIt)
{
    NamedPortSerial serial;
    RecordingProgress progress;
    // One protocol object lives through all the changes of port below. What it remembers of the
    // failed transfer must outlast the closing of the link.
    P protocol{&serial, &progress};
    serial.Open(3);
    serial.Script(FakeSerial::Reply(0x87 + 0x40, 0, Bytes({0, 2}))); // begin: chunks of 2 bytes
    serial.Script(FakeSerial::Reply(0x88 + 0x40, 0xFA));              // the first chunk: a write error
    std::istringstream image("abcd");
    EXPECT_NE(protocol.UpdateFpga(2, 0, 0, image, 4), 0);

    unsigned char version = 0;
    serial.Close();
    // On port 5 the question goes out alone. An end request here would reach a module that has no
    // transfer open, and it would take the one scripted reply.
    serial.Open(5);
    serial.Script(FakeSerial::Reply(0xC0, 0, Bytes({1})));
    EXPECT_EQ(protocol.GetProtocolVersion(version), 0);
    EXPECT_EQ(serial.WritesWithCode(0x8A), 0);

    serial.Close();
    serial.Open(3);
    // Two replies in the order of the requests: the first answers the end of the old transfer, the
    // second the version question.
    serial.Script(FakeSerial::Reply(0x8A + 0x40));
    serial.Script(FakeSerial::Reply(0xC0, 0, Bytes({1})));
    EXPECT_EQ(protocol.GetProtocolVersion(version), 0);
    // The next line reads the write before the last, so there must be at least two.
    ASSERT_GE(serial.mWrites.size(), 2);
    EXPECT_EQ(serial.mWrites[serial.mWrites.size() - 2], Bytes({0x8A, 0, 3}));
    EXPECT_EQ(serial.mWrites.back(), Bytes({0x80, 0, 3}));
    serial.Script(FakeSerial::Reply(0xC0, 0, Bytes({1})));
    EXPECT_EQ(protocol.GetProtocolVersion(version), 0);
    // Still one end request after another question on the same port: once the module has confirmed
    // the end, the transfer is forgotten.
    EXPECT_EQ(serial.WritesWithCode(0x8A), 1);
}

}
