#pragma once

// A module's serial line: bytes from the host cut into requests (with the
// module's patience for a request that stops half-way), replies sent at the
// times they are due (at the line rate when throttled or trickling), and the
// counts of what crossed the line.

#include "ModuleOptions.h"
#include "ReplyPlan.h"

#include <QByteArray>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace calyxsim
{

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// What crossed a module's line: bytes from the host, bytes to the host, and
// the busy replies among the latter (each sent in full).
struct LineCounts
{
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    uint64_t busyReplies = 0;
};

// One request cut from the line, complete at `at`.
struct Request
{
    QByteArray bytes; // a malformed request is its first byte only
    TimePoint at;
};

// A planned answer with what the request's faults add to it.
struct Answer
{
    ReplyPlan plan;
    uint8_t code = 0;        // of the request
    int faultBusy = 0;       // busy replies of a busy fault, right away
    int lengthDelta = 0;     // added to the reply's length field
    int slowdown = 1;        // line time of a byte in byte times (above 1: a trickle)
};

class LineFraming
{
public:
    // A request whose last byte is followed by this much silence before it is
    // complete is thrown away.
    static constexpr std::chrono::milliseconds kPartialRequestTimeout{500};
    // Line time of one byte at 38400 baud, 10 bits per byte.
    static constexpr std::chrono::nanoseconds kByteTime{260417};

    explicit LineFraming(const ModuleOptions& options) : mOptions(options) {}

    // The line as after power-up: nothing in flight, free from now on.
    void Restart(TimePoint now);
    // Drops everything in flight both ways and a departure not yet taken.
    void Drop();

    // Bytes from the host; counted always, kept only when `listening`.
    void Receive(const char* data, int size, TimePoint now, bool listening);
    // Sends the bytes due by now to *out. True when nothing is left to send;
    // else *wake is lowered to when the next byte is due.
    bool Send(TimePoint now, QByteArray* out, TimePoint* wake);
    // The next request complete by now (counted under its code); else *wake
    // is lowered to when one may be.
    std::optional<Request> NextRequest(TimePoint now, TimePoint* wake);

    void Enqueue(TimePoint at, const Answer& answer);
    // Bytes sent as they stand (a recorded read).
    void EnqueueRaw(TimePoint due, const QByteArray& bytes, std::optional<Departure> departure = std::nullopt);
    // Busy replies of busy faults that have not begun to go out are dropped.
    void DropUnsentFaultBusy();

    // Set once a reply with a departure has gone out; the line then stays
    // silent until Restart.
    bool Departed() const { return mDeparture.has_value(); }
    std::optional<Departure> TakeDeparture();

    uint64_t RequestCount(int code) const { return mCounters[static_cast<uint8_t>(code)]; }
    LineCounts Counts() const { return mCounts; }
    void ResetCounters();

private:
    struct Output
    {
        TimePoint due;
        QByteArray bytes;
        int sent = 0;
        std::optional<Departure> departure;
        int slowdown = 1;       // line time of a byte in units of kByteTime (above 1: a trickle)
        bool fromFault = false; // a busy reply of a busy fault
        bool busy = false;      // a busy reply (of a busy fault or of the request's own busy run)
    };

    void DropInput();

    const ModuleOptions& mOptions;
    std::deque<char> mIn;
    std::deque<TimePoint> mInArrival;
    TimePoint mLineInFree{};
    TimePoint mLineOutFree{};
    std::deque<Output> mOut;
    std::optional<Departure> mDeparture;
    std::array<uint64_t, 256> mCounters{};
    LineCounts mCounts;
};

}
