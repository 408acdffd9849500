#pragma once

#include "link/ExchangeRecorder.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <vector>

// What happened around the modules, in the order it happened: the exchanges
// of the links it watches (their recorders) and the events its owner adds
// (discovery results, ports that could not be opened, status-line messages,
// the update chain's messages). Events are kept in a bounded list like the
// exchanges. Thread-safe. The text form is for people, the JSON form is what
// calyx-sim --replay plays.
class Timeline
{
public:
    static constexpr int kEventCapacity = 2000;

    // Kinds of events.
    static QString KindStatus() { return QStringLiteral("status"); }
    static QString KindDiscovery() { return QStringLiteral("discovery"); }
    static QString KindPortFailure() { return QStringLiteral("port-failure"); }
    static QString KindUpdate() { return QStringLiteral("update"); }
    static QString KindUpdateStart() { return QStringLiteral("update-start"); }
    static QString KindUpdateEnd() { return QStringLiteral("update-end"); }
    static QString KindExchange() { return QStringLiteral("exchange"); }

    struct Event
    {
        uint64_t sequence = 0;
        int64_t wallMs = 0;
        QString kind;
        QString text;
    };

    // One entry of the merged timeline: an event or an exchange.
    struct Entry
    {
        bool isExchange = false;
        Event event;
        ExchangeRecorder::Exchange exchange;

        uint64_t Sequence() const { return isExchange ? exchange.sequence : event.sequence; }
        int64_t WallMs() const { return isExchange ? exchange.wallMs : event.wallMs; }
    };

    explicit Timeline(int eventCapacity = kEventCapacity);

    // The recorder must outlive the timeline or be removed first.
    void Watch(const ExchangeRecorder* recorder);
    void Unwatch(const ExchangeRecorder* recorder);
    void Add(const QString& kind, const QString& text);

    std::vector<Event> Events() const;
    // Events and exchanges merged in the order they happened.
    std::vector<Entry> Snapshot() const;
    // The events of the last update chain (from its last start on), empty without one.
    std::vector<Event> LastUpdate() const;
    size_t EventCount() const;

    // "hh:mm:ss.zzz" of a time in ms since the epoch, local time.
    static QString TimeText(int64_t wallMs);
    // One line per event, two per exchange ("-> request" and "<- reply, result").
    static QString Text(const std::vector<Entry>& entries);
    static QString EventsText(const std::vector<Event>& events);
    // {"format":"calyx-timeline","version":1,"entries":[...]}; an exchange
    // carries its request and reply bytes in hex, the reply as the reads that
    // returned them with their offsets in microseconds.
    static QByteArray Json(const std::vector<Entry>& entries);
    static QString FormatName() { return QStringLiteral("calyx-timeline"); }

private:
    mutable std::mutex mMutex;
    int mEventCapacity;
    std::deque<Event> mEvents;
    std::vector<const ExchangeRecorder*> mRecorders;
};
