/*
 * Cuts incoming bytes into requests and paces the outgoing answers. Received bytes wait beside
 * their arrival times until NextRequest can take a whole frame off the front; answers wait as
 * timed outputs that Send works through strictly in order, so one that is not yet due holds back
 * those behind it. Once an output with a departure has gone out, input is discarded until the
 * departure is taken or dropped. Send and NextRequest only ever lower *wake, so the caller must
 * start it at a later time.
 */
#include "LineFraming.h"

#include "WireProtocol.h"

#include <algorithm>

namespace calyxsim
{

// Resetting both line clocks matters when throttled: time booked by bytes from before the restart
// would otherwise delay the new ones.
void LineFraming::Restart(TimePoint now)
{
    Drop();
    mLineInFree = now;
    mLineOutFree = now;
}

void LineFraming::Drop()
{
    DropInput();
    mOut.clear();
    mDeparture.reset();
}

// Both queues must be changed together, as mInArrival[i] is the arrival time of mIn[i].
void LineFraming::DropInput()
{
    mIn.clear();
    mInArrival.clear();
}

void LineFraming::Receive(const char* data, int size, TimePoint now, bool listening)
{
    mCounts.bytesIn += static_cast<uint64_t>(std::max(0, size));
    if (!listening || mDeparture)
        return;
    for (int i = 0; i < size; ++i) {
        TimePoint arrival = now;
        if (mOptions.throttle) {
            // Each byte takes its own slot after the previous one: three bytes handed over at once
            // on an idle line arrive 260417, 520834 and 781251 ns later. Arrival times can
            // therefore lie in the future, which NextRequest has to check.
            arrival = std::max(now, mLineInFree) + std::chrono::duration_cast<Clock::duration>(kByteTime);
            mLineInFree = arrival;
        }
        mIn.push_back(data[i]);
        mInArrival.push_back(arrival);
    }
}

bool LineFraming::Send(TimePoint now, QByteArray* out, TimePoint* wake)
{
    while (!mOut.empty()) {
        Output& o = mOut.front();
        if (o.due > now) {
            *wake = std::min(*wake, o.due);
            return false;
        }
        if (mOptions.throttle || o.slowdown > 1) {
            while (o.sent < o.bytes.size()) {
                // Counted from the end of the previous byte, not from now, so a late call catches
                // up by sending several bytes. A slowdown of 4 makes a byte last 1041668 ns.
                const TimePoint end = std::max(o.due, mLineOutFree)
                    + std::chrono::duration_cast<Clock::duration>(kByteTime * std::max(1, o.slowdown));
                if (end > now) {
                    *wake = std::min(*wake, end);
                    break;
                }
                out->append(o.bytes[o.sent++]);
                ++mCounts.bytesOut;
                mLineOutFree = end;
            }
            if (o.sent < o.bytes.size())
                return false;
        } else {
            out->append(o.bytes.mid(o.sent));
            mCounts.bytesOut += static_cast<uint64_t>(o.bytes.size() - o.sent);
            o.sent = o.bytes.size();
        }
        if (o.busy)
            ++mCounts.busyReplies;
        // The departure is copied before mOut.clear() destroys the output that o refers to.
        // Answers queued behind it are never sent.
        if (o.departure) {
            mDeparture = o.departure;
            mOut.clear();
            DropInput();
            return true;
        }
        mOut.pop_front();
    }
    return true;
}

std::optional<Request> LineFraming::NextRequest(TimePoint now, TimePoint* wake)
{
    if (mIn.empty())
        return std::nullopt;
    // The patience runs from the newest byte, so each further byte extends it.
    const auto incomplete = [&]() -> std::optional<Request> {
        const TimePoint giveUp = mInArrival.back() + kPartialRequestTimeout;
        if (now >= giveUp)
            DropInput();
        else
            *wake = std::min(*wake, giveUp);
        return std::nullopt;
    };
    if (mIn.size() < 3)
        return incomplete();
    const uint8_t code = static_cast<uint8_t>(mIn[0]);
    // Big-endian, and counting the whole frame with its three header bytes: 0x01 0x2C is 300 bytes
    // in all.
    const int length = static_cast<uint8_t>(mIn[1]) << 8 | static_cast<uint8_t>(mIn[2]);
    Request request;
    if (!HeaderPlausible(code, length)) {
        // No frame boundary to trust: answer once, drop everything buffered.
        request.at = mInArrival[2];
        if (request.at > now) {
            *wake = std::min(*wake, request.at);
            return std::nullopt;
        }
        request.bytes = QByteArray(&mIn[0], 1);
        DropInput();
    } else {
        if (static_cast<int>(mIn.size()) < length)
            return incomplete();
        request.at = mInArrival[length - 1];
        if (request.at > now) {
            *wake = std::min(*wake, request.at);
            return std::nullopt;
        }
        request.bytes.reserve(length);
        for (int i = 0; i < length; ++i)
            request.bytes.append(mIn[i]);
        mIn.erase(mIn.begin(), mIn.begin() + length);
        mInArrival.erase(mInArrival.begin(), mInArrival.begin() + length);
        // Whatever followed the inconsistent frame is dropped too. The first byte survives, so the
        // request is still counted under its code.
        if (!BodyConsistent(request.bytes)) {
            DropInput();
            request.bytes.truncate(1); // handled as a malformed request
        }
    }
    ++mCounters[code];
    return request;
}

// Delays all count from `at`, not from the preceding output. Busy replies of a fault go first,
// then the plan's own, then the reply.
void LineFraming::Enqueue(TimePoint at, const Answer& answer)
{
    const ReplyPlan& plan = answer.plan;
    const int slowdown = answer.slowdown;
    for (int i = 0; i < answer.faultBusy; ++i)
        mOut.push_back({at, BusyReply(answer.code + kReplyOffset), 0, std::nullopt, slowdown, true, true});
    for (const auto& [delay, bytes] : plan.busy)
        mOut.push_back({at + delay, bytes, 0, std::nullopt, slowdown, false, true});
    QByteArray reply = plan.reply;
    if (!reply.isEmpty() && answer.lengthDelta != 0) {
        // Only the length field changes, not the bytes sent, and it wraps at 16 bits: length 5
        // with delta -6 becomes 0xFFFF.
        const int length = (U16(reply, 1) + answer.lengthDelta) & 0xFFFF;
        reply[1] = static_cast<char>(length >> 8);
        reply[2] = static_cast<char>(length & 0xFF);
    }
    // An empty reply is still queued when it carries a departure, because Send is what triggers
    // the departure.
    if (!reply.isEmpty() || plan.departure)
        mOut.push_back({at + plan.replyDelay, reply, 0, plan.departure, slowdown});
}

void LineFraming::EnqueueRaw(TimePoint due, const QByteArray& bytes, std::optional<Departure> departure)
{
    mOut.push_back({due, bytes, 0, departure});
}

// A busy reply already partly sent stays, so the host gets it whole.
void LineFraming::DropUnsentFaultBusy()
{
    mOut.erase(std::remove_if(mOut.begin(), mOut.end(), [](const Output& o) { return o.fromFault && o.sent == 0; }),
               mOut.end());
}

std::optional<Departure> LineFraming::TakeDeparture()
{
    std::optional<Departure> d = mDeparture;
    mDeparture.reset();
    return d;
}

void LineFraming::ResetCounters()
{
    mCounters.fill(0);
    mCounts = LineCounts();
}

}
