// The link's exchange recorder and the timeline built on it.
#include "link/CModuleProtocol.h"
#include "link/ExchangeRecorder.h"
#include "link/Timeline.h"
#include "sim/Replay.h"
#include "support/FakeSerial.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace
{

// Records n exchanges of varying sizes, a failure every seventh.
void RecordMany(ExchangeRecorder& r, int from, int n)
{
    // Both buffers exceed the longest lengths used below: i % 297 peaks at 296, so a request has
    // at most 299 bytes, and i % 1900 keeps the second read to 1899.
    std::vector<uint8_t> request(300);
    std::vector<uint8_t> reply(2000);
    for (int i = from; i < from + n; ++i) {
        request[0] = static_cast<uint8_t>(i);
        r.Request(3, request.data(), 3 + i % 297);
        // The two reads belong to one exchange and their lengths add up to 4 + i % 1900. The
        // second read is empty whenever i is a multiple of 1900.
        r.Reply(reply.data(), 4);
        r.Reply(reply.data(), i % 1900);
        // The failure comes after the reads, so such an exchange carries reply bytes as well as
        // the result -4.
        if (i % 7 == 0)
            r.Failed(-4);
    }
}

TEST(ExchangeRecorder, MemoryStaysFlatOverAHundredThousandExchanges)
{
    ExchangeRecorder r(512);
    RecordMany(r, 0, 10000);
    // By now the 512 slots have been reused many times and every request and reply length has come
    // round. Growth over the next 90000 exchanges would mean that memory follows their number.
    const size_t early = r.BufferBytes();
    EXPECT_EQ(r.Size(), 512u);
    RecordMany(r, 10000, 90000);
    EXPECT_EQ(r.Size(), r.Capacity());
    EXPECT_EQ(r.Total(), 100000u);
    EXPECT_EQ(r.BufferBytes(), early);
    EXPECT_LE(r.BufferBytes(), ExchangeRecorder::BufferBound(r.Capacity()));

    // The ring holds the newest exchanges, oldest first, each cut to its bounds.
    const std::vector<ExchangeRecorder::Exchange> held = r.Snapshot();
    ASSERT_EQ(held.size(), 512u);
    for (size_t k = 1; k < held.size(); ++k)
        EXPECT_EQ(held[k].sequence, held[k - 1].sequence + 1);
    const ExchangeRecorder::Exchange& last = held.back();
    // The index of the last exchange, 10000 + 90000 - 1. It gives a first byte of 159, a request
    // of 3 + 207 = 210 bytes, a reply of 4 + 1199 = 1203 bytes and, as 99999 % 7 is 4, a result of
    // 0.
    const int i = 99999;
    EXPECT_EQ(last.request[0], static_cast<uint8_t>(i));
    // The recorded length is the full one even where the stored bytes are cut, so the vectors are
    // only checked against their limits.
    EXPECT_EQ(last.requestLength, static_cast<uint32_t>(3 + i % 297));
    EXPECT_LE(last.request.size(), size_t(ExchangeRecorder::kMaxRequestBytes));
    EXPECT_EQ(last.replyLength, static_cast<uint32_t>(4 + i % 1900));
    EXPECT_LE(last.reply.size(), size_t(ExchangeRecorder::kMaxReplyBytes));
    EXPECT_EQ(last.result, i % 7 == 0 ? -4 : 0);
}

TEST(ExchangeRecorder, DefaultRingOfTheProtocolIsBounded)
{
    FakeSerial serial;
    CModuleProtocol protocol(&serial, nullptr);
    EXPECT_EQ(protocol.Recorder().Capacity(), size_t(ExchangeRecorder::kDefaultCapacity));
    EXPECT_EQ(protocol.Recorder().Size(), 0u);
}

// What the protocol records per outcome: request, reply reads, result, purge.
TEST(ExchangeRecorder, ProtocolRecordsEachOutcome)
{
    struct Case
    {
        const char* what;
        std::vector<FakeSerial::Piece> reply;
        int result;
        bool purged;
        // Counts the bytes read across the whole exchange. A reply with one data byte counts 5,
        // and the busy reply with two adds 6 to the same exchange. The reply of the wrong length
        // would be 6 bytes, but only its first 4 are read before the call fails.
        int replyBytes;
    };
    const Case cases[] = {
        {"ok", {{0, FakeSerial::Reply(0xC0, 0, QByteArray(1, 1))}}, 0, false, 5},
        {"busy then ok",
         {{0, FakeSerial::Reply(0xC0, 2, QByteArray(2, 0))}, {5, FakeSerial::Reply(0xC0, 0, QByteArray(1, 1))}},
         0, false, 6 + 5},
        {"rejected", {{0, FakeSerial::Reply(0xFF, 0xFF)}}, CModuleProtocol::kRejected, true, 4},
        {"silent", {}, CModuleProtocol::kTimeout, true, 0},
        {"wrong length", {{0, FakeSerial::Reply(0xC0, 0, QByteArray(2, 1))}}, CModuleProtocol::kBadLength, true, 4},
    };
    // A fresh link and protocol for each case keep the recorder at exactly one exchange, which the
    // checks on held[0] rely on.
    for (const Case& c : cases) {
        FakeSerial serial;
        serial.Open(4);
        CModuleProtocol protocol(&serial, nullptr);
        serial.Script(c.reply);
        unsigned char version = 0;
        EXPECT_EQ(protocol.GetProtocolVersion(version), c.result) << c.what;
        const auto held = protocol.Recorder().Snapshot();
        ASSERT_EQ(held.size(), 1u) << c.what;
        EXPECT_EQ(held[0].request, (std::vector<uint8_t>{0x80, 0x00, 0x03})) << c.what;
        EXPECT_EQ(held[0].result, c.result) << c.what;
        EXPECT_EQ(held[0].purged, c.purged) << c.what;
        EXPECT_EQ(int(held[0].replyLength), c.replyBytes) << c.what;
        EXPECT_EQ(held[0].port, -1) << c.what; // the fake link does not tell its port
    }
}

TEST(Timeline, MergesEventsAndExchangesInOrderAndWritesTheReplayForm)
{
    // Declared before the timeline, so it is destroyed after the timeline that watches it.
    ExchangeRecorder recorder;
    Timeline timeline;
    timeline.Watch(&recorder);
    timeline.Add(Timeline::KindStatus(), "Looking for devices");
    const uint8_t request[] = {0x80, 0x00, 0x03};
    const uint8_t reply[] = {0xC0, 0x00, 0x05, 0x00, 0x01};
    recorder.Request(3, request, 3);
    recorder.Reply(reply, 4);
    // The reply is split into 4 + 1 bytes on purpose: the text form joins the reads, while the
    // JSON form must keep them apart.
    recorder.Reply(reply + 4, 1);
    timeline.Add(Timeline::KindUpdateStart(), "serial number KG000001");
    timeline.Add(Timeline::KindUpdate(), "Updating FPGA");
    timeline.Add(Timeline::KindUpdateEnd(), "succeeded: done");

    const auto entries = timeline.Snapshot();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_FALSE(entries[0].isExchange);
    EXPECT_TRUE(entries[1].isExchange);
    EXPECT_EQ(entries[4].event.kind, Timeline::KindUpdateEnd());
    // Start, step and end count; the status event and the exchange came before the start and do
    // not.
    EXPECT_EQ(timeline.LastUpdate().size(), 3u);

    const QString text = Timeline::Text(entries);
    EXPECT_TRUE(text.contains("port 3 protocol version: -> 80 00 03")) << text.toStdString();
    EXPECT_TRUE(text.contains("<- c0 00 05 00 01")) << text.toStdString();

    const QJsonObject root = QJsonDocument::fromJson(Timeline::Json(entries)).object();
    EXPECT_EQ(root["format"].toString(), "calyx-timeline");
    const QJsonObject x = root["entries"].toArray()[1].toObject();
    EXPECT_EQ(x["kind"].toString(), "exchange");
    EXPECT_EQ(x["request"].toString(), "800003");
    const QJsonArray reads = x["reply"].toArray();
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].toObject()["hex"].toString(), "c0000500");
    EXPECT_EQ(reads[1].toObject()["hex"].toString(), "01");

    timeline.Unwatch(&recorder);
    // The four events belong to the timeline itself, while the exchange goes with its recorder.
    EXPECT_EQ(timeline.Snapshot().size(), 4u);
}

// A replayed request matches its recording only with the recorded length:
// one that starts with the recorded bytes but is longer or shorter departs,
// whether it was recorded whole or, like a firmware chunk, only its first bytes.
TEST(Timeline, ReplayComparesTheLengthOfEachRequest)
{
    const QByteArray whole = QByteArray::fromHex("9e00090100000f");
    QByteArray chunk(300, '\x5a');
    chunk[0] = '\x88';
    // The cut cases need a request over the limit. Otherwise it would be stored whole, and they
    // would test the same thing as the first two.
    ASSERT_GT(chunk.size(), ExchangeRecorder::kMaxRequestBytes);

    const struct
    {
        const char* what;
        QByteArray recorded;
        QByteArray replayed;
        bool matches;
    } cases[] = {
        {"whole request as recorded", whole, whole, true},
        {"whole request one byte longer", whole, whole + '\0', false},
        {"cut request as recorded", chunk, chunk, true},
        {"cut request one byte longer", chunk, chunk + '\x5a', false},
        {"cut request one byte shorter", chunk, chunk.chopped(1), false},
    };
    for (const auto& c : cases) {
        ExchangeRecorder recorder;
        Timeline timeline;
        timeline.Watch(&recorder);
        recorder.Request(3, reinterpret_cast<const uint8_t*>(c.recorded.constData()), int(c.recorded.size()));
        const uint8_t reply[] = {0xC8, 0x00, 0x04, 0x00};
        recorder.Reply(reply, 4);

        calyxsim::Replay replay;
        QString error;
        // The port has to be the one the request was recorded on.
        ASSERT_TRUE(replay.LoadJson(Timeline::Json(timeline.Snapshot()), 3, &error)) << error.toStdString();
        timeline.Unwatch(&recorder);
        // The replayed bytes agree with all the recording kept, so only the length can cause a
        // departure: 301 or 299 bytes against the recorded 300.
        ASSERT_TRUE(c.replayed.startsWith(c.recorded.left(ExchangeRecorder::kMaxRequestBytes))) << c.what;

        const calyxsim::Replay::Answer a = replay.Next(c.replayed);
        EXPECT_EQ(a.matches, c.matches) << c.what;
        EXPECT_EQ(a.departure.contains("request 1 departs from the recording"), !c.matches)
            << c.what << ": " << a.departure.toStdString();
        // A departure is reported once; after a match the used-up recording
        // reports the next request.
        EXPECT_EQ(replay.Next(c.replayed).departure.isEmpty(), !c.matches) << c.what;
    }
}

}
