/*
 * Collects events in a bounded queue and merges them on request with the exchanges of the watched
 * recorders. Add stamps each event with a sequence number, and Snapshot sorts events and exchanges
 * by theirs into one list, which Text and Json turn into output. mMutex guards the queue and the
 * list of recorders; the formatting functions are static and work on what they are given.
 * LastUpdate and EventsText deal with events alone.
 */
#include "link/Timeline.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace
{

// Names a request by its first byte. A code without a name keeps its number in two hex digits:
// 0x85 gives "command 0x85", and 5 gives "command 0x05".
QString CommandName(uint8_t code)
{
    switch (code) {
    case 0x80: return QStringLiteral("protocol version");
    case 0x81: return QStringLiteral("module status");
    case 0x82: return QStringLiteral("write config header");
    case 0x83: return QStringLiteral("module type");
    case 0x84: return QStringLiteral("FPGA revision");
    case 0x86: return QStringLiteral("begin application update");
    case 0x87: return QStringLiteral("begin FPGA update");
    case 0x88: return QStringLiteral("write chunk");
    case 0x89: return QStringLiteral("read chunk");
    case 0x8A: return QStringLiteral("end transfer");
    case 0x8B: return QStringLiteral("begin block write");
    case 0x8C: return QStringLiteral("begin block read");
    case 0x95: return QStringLiteral("release version");
    case 0x96: return QStringLiteral("set release version");
    case 0x97: return QStringLiteral("module name");
    case 0x98: return QStringLiteral("set module name");
    case 0x99: return QStringLiteral("board assembly");
    case 0x9A: return QStringLiteral("set board assembly");
    case 0x9B: return QStringLiteral("serial number");
    case 0x9C: return QStringLiteral("set serial number");
    case 0x9D: return QStringLiteral("write device memory");
    case 0x9E: return QStringLiteral("read device memory");
    case 0x9F: return QStringLiteral("set module type");
    case 0xA0: return QStringLiteral("reboot");
    case 0xA1: return QStringLiteral("begin lookup table update");
    case 0xA2: return QStringLiteral("lookup table revision");
    default: return QStringLiteral("command 0x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
}

// The raw view borrows the vector's bytes without copying them; toHex builds a new array, so
// nothing returned points into the vector. The bytes 0x80 0x01 become "80 01".
QString Hex(const std::vector<uint8_t>& bytes)
{
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
            .toHex(' '));
}

// The same without spaces, for the JSON form: 0x80 0x01 becomes "8001". It takes a pointer and a
// count so that Json can pass a slice of a reply.
QString CompactHex(const uint8_t* bytes, size_t count)
{
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(count)).toHex());
}

}

// A capacity of zero or less becomes 1, so the newest event is kept in any case.
Timeline::Timeline(int eventCapacity)
    : mEventCapacity(std::max(1, eventCapacity))
{
}

void Timeline::Watch(const ExchangeRecorder* recorder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A recorder listed twice would put each of its exchanges into Snapshot twice. Null is
    // ignored, so Snapshot can use the pointers unchecked.
    if (recorder && std::find(mRecorders.begin(), mRecorders.end(), recorder) == mRecorders.end())
        mRecorders.push_back(recorder);
}

void Timeline::Unwatch(const ExchangeRecorder* recorder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A recorder that is not in the list changes nothing.
    mRecorders.erase(std::remove(mRecorders.begin(), mRecorders.end(), recorder), mRecorders.end());
}

void Timeline::Add(const QString& kind, const QString& text)
{
    // The event is numbered and timed before the lock is taken, so waiting for the lock does not
    // shift its time.
    Event e{NextRecordSequence(), RecordWallClockMs(), kind, text};
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(std::move(e));
    // The oldest events go first: with a capacity of 2000, adding the 2001st drops the first.
    while (static_cast<int>(mEvents.size()) > mEventCapacity)
        mEvents.pop_front();
}

// Hands out a copy, so the caller can go through it without the lock while other threads add
// events.
std::vector<Timeline::Event> Timeline::Events() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::vector<Event>(mEvents.begin(), mEvents.end());
}

size_t Timeline::EventCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents.size();
}

// Lists all events first, then each recorder's exchanges, and sorts the whole by sequence number.
// Events 1 and 4 with exchanges 2 and 3 are gathered as 1, 4, 2, 3 and come out as 1, 2, 3, 4.
std::vector<Timeline::Entry> Timeline::Snapshot() const
{
    std::vector<Entry> out;
    std::vector<const ExchangeRecorder*> recorders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        recorders = mRecorders;
        for (const Event& e : mEvents) {
            Entry entry;
            entry.event = e;
            out.push_back(std::move(entry));
        }
    }
    for (const ExchangeRecorder* r : recorders) {
        for (ExchangeRecorder::Exchange& x : r->Snapshot()) {
            Entry entry;
            entry.isExchange = true;
            entry.exchange = std::move(x);
            out.push_back(std::move(entry));
        }
    }
    // Sorts by sequence number and not by wall time, which can jump when the system clock is set.
    // Entries with equal numbers stay in the order they were gathered.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.Sequence() < b.Sequence(); });
    return out;
}

// Finds the last start, then keeps the update and status events from there to the end of the list.
// For update-start, update-end, update-start, discovery, update, it returns the second
// update-start and the last update. Status messages after an update-end are included.
std::vector<Timeline::Event> Timeline::LastUpdate() const
{
    // Events takes mMutex itself, and the mutex is not recursive, so this must not be called with
    // the lock held.
    const std::vector<Event> events = Events();
    auto start = events.end();
    // Runs through to the end without a break, so that a later start replaces an earlier one.
    for (auto it = events.begin(); it != events.end(); ++it)
        if (it->kind == KindUpdateStart())
            start = it;
    // Also the case when the start has already been pushed out of the bounded queue, even if later
    // messages of that update are still in it.
    if (start == events.end())
        return {};
    std::vector<Event> out;
    for (auto it = start; it != events.end(); ++it) {
        if (it->kind == KindUpdateStart() || it->kind == KindUpdate() || it->kind == KindUpdateEnd()
            || it->kind == KindStatus())
            out.push_back(*it);
    }
    return out;
}

// Gives date and time in 23 characters for a four-digit year; the indent of the reply lines in
// Text counts on that width.
QString Timeline::TimeText(int64_t wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QString Timeline::EventsText(const std::vector<Event>& events)
{
    QString text;
    // The negative width pads the kind on the right to 12 characters, the length of "update-start"
    // and "port-failure", so the texts line up. The text goes in last, so a "%1" inside it is not
    // taken for a placeholder.
    for (const Event& e : events)
        text += QStringLiteral("%1  %2 %3\n").arg(TimeText(e.wallMs)).arg(e.kind, -12).arg(e.text);
    return text;
}

QString Timeline::Text(const std::vector<Entry>& entries)
{
    QString text;
    for (const Entry& entry : entries) {
        if (!entry.isExchange) {
            text += EventsText({entry.event});
            continue;
        }
        const ExchangeRecorder::Exchange& x = entry.exchange;
        // The first byte of a request is its command code; an empty request has none and shows as
        // "?".
        const QString name = x.request.empty() ? QStringLiteral("?") : CommandName(x.request[0]);
        QString request = Hex(x.request);
        // When not all of the request was kept, the bytes at hand are followed by the recorded
        // length, as in "80 01 ... (300 bytes)".
        if (!x.RequestComplete())
            request += QStringLiteral(" ... (%1 bytes)").arg(x.requestLength);
        text += QStringLiteral("%1  %2 port %3 %4: -> %5\n")
                    .arg(TimeText(x.wallMs))
                    .arg(KindExchange(), -12)
                    .arg(x.port)
                    .arg(name, request);
        QString reply = x.reply.empty() ? QStringLiteral("(nothing)") : Hex(x.reply);
        if (!x.ReplyComplete())
            reply += QStringLiteral(" ... (%1 bytes)").arg(x.replyLength);
        // Microseconds become milliseconds with one decimal: 12340 gives "12.3 ms".
        QString outcome = QStringLiteral("%1 ms").arg(x.durationUs / 1000.0, 0, 'f', 1);
        outcome += x.result == 0 ? QStringLiteral(", ok") : QStringLiteral(", result %1").arg(x.result);
        if (x.purged)
            outcome += QStringLiteral(", input purged");
        // An empty string padded to 38 stands in for the time (23), the gap (2), the kind (12) and
        // a space (1), which puts the arrow two columns to the right of "port" in the line above.
        text += QStringLiteral("%1  <- %2 (%3)\n").arg(QString(), 23 + 2 + 12 + 1).arg(reply, outcome);
    }
    return text;
}

QByteArray Timeline::Json(const std::vector<Entry>& entries)
{
    QJsonArray list;
    for (const Entry& entry : entries) {
        if (!entry.isExchange) {
            list.append(QJsonObject{{QStringLiteral("seq"), static_cast<qint64>(entry.event.sequence)},
                                    {QStringLiteral("ms"), static_cast<qint64>(entry.event.wallMs)},
                                    {QStringLiteral("kind"), entry.event.kind},
                                    {QStringLiteral("text"), entry.event.text}});
            continue;
        }
        const ExchangeRecorder::Exchange& x = entry.exchange;
        QJsonArray reads;
        // Position in x.reply of the next read's bytes. Segments hold only lengths, so they must
        // be in reading order and add up to no more than the bytes in x.reply. Lengths 2 and 3
        // give bytes 0 to 1, then 2 to 4.
        size_t at = 0;
        for (const ExchangeRecorder::Segment& s : x.segments) {
            reads.append(QJsonObject{{QStringLiteral("us"), static_cast<qint64>(s.offsetUs)},
                                     {QStringLiteral("hex"), CompactHex(x.reply.data() + at, s.length)}});
            at += s.length;
        }
        // "us" is the duration of the whole exchange here, but the offset of a single read inside
        // "reply". The two length fields are written beside the bytes because the kept bytes may
        // be fewer.
        list.append(QJsonObject{{QStringLiteral("seq"), static_cast<qint64>(x.sequence)},
                                {QStringLiteral("ms"), static_cast<qint64>(x.wallMs)},
                                {QStringLiteral("kind"), KindExchange()},
                                {QStringLiteral("port"), x.port},
                                {QStringLiteral("request"), CompactHex(x.request.data(), x.request.size())},
                                {QStringLiteral("requestLength"), static_cast<qint64>(x.requestLength)},
                                {QStringLiteral("reply"), reads},
                                {QStringLiteral("replyLength"), static_cast<qint64>(x.replyLength)},
                                {QStringLiteral("us"), static_cast<qint64>(x.durationUs)},
                                {QStringLiteral("result"), x.result},
                                {QStringLiteral("purged"), x.purged}});
    }
    // One entry per line: readable in a diff, compact on disk.
    QByteArray out = "{\"format\":\"" + FormatName().toLatin1() + "\",\"version\":1,\"entries\":[\n";
    // JSON allows no comma after the last entry, so that one gets a line break alone. An empty
    // list leaves "entries":[ and ] on separate lines, which is still valid.
    for (qsizetype i = 0; i < list.size(); ++i) {
        out += QJsonDocument(list[i].toObject()).toJson(QJsonDocument::Compact);
        out += i + 1 < list.size() ? ",\n" : "\n";
    }
    out += "]}\n";
    return out;
}
