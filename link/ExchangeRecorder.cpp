/*
 * Keeps the latest exchanges in a ring guarded by one mutex. Request claims the next slot and
 * makes it current; Reply and Failed then add to that slot, so they must follow the Request they
 * belong to, and they do nothing while the ring is empty. Snapshot copies the ring out under the
 * same mutex. Offsets and durations come from the steady clock, and wall times are derived from
 * it, so a later change of the system clock shifts neither.
 */
#include "link/ExchangeRecorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace
{

std::atomic<uint64_t> gSequence{0};

int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The wall clock of a steady clock reading, from one pair taken at start: a
// request costs one clock reading, not two.
int64_t WallMsOf(int64_t steadyUs)
{
    // On the first call steadyUs was read before steadyBase, so the difference is slightly
    // negative; signed arithmetic carries that. Later, a reading 2,500,000 us past the base gives
    // the base time plus 2500 ms.
    static const int64_t steadyBase = SteadyMicros();
    static const int64_t wallBase = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
    return (wallBase + (steadyUs - steadyBase)) / 1000;
}

}

uint64_t NextRecordSequence()
{
    // Relaxed order is enough because the counter guards no other data. The first number given is
    // 1, so 0 marks an exchange that was never filled.
    return gSequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

int64_t RecordWallClockMs()
{
    return WallMsOf(SteadyMicros());
}

// At least one slot, since the ring arithmetic divides by mCapacity.
ExchangeRecorder::ExchangeRecorder(int capacity)
    : mCapacity(static_cast<size_t>(std::max(1, capacity)))
{
}

// The caller must hold mMutex. The newest exchange sits just before mNext; adding mCapacity first
// keeps the unsigned value from wrapping: with capacity 4 and mNext 0 it is slot 3.
ExchangeRecorder::Exchange* ExchangeRecorder::Current()
{
    if (mCount == 0)
        return nullptr;
    return &mSlots[(mNext + mCapacity - 1) % mCapacity];
}

void ExchangeRecorder::Request(int port, const uint8_t* bytes, int count)
{
    // Read before taking the lock, so that waiting for a Snapshot does not delay the recorded
    // time.
    const int64_t now = SteadyMicros();
    const int64_t wall = WallMsOf(now);
    const uint64_t sequence = NextRecordSequence();
    std::lock_guard<std::mutex> lock(mMutex);
    // True only until every slot has been built. The reservation doubles from 16 but is cut at
    // mCapacity, so a capacity of 20 goes 16, then 20, and not 32.
    if (mSlots.size() <= mNext) {
        if (mSlots.size() == mSlots.capacity())
            mSlots.reserve(std::min(mCapacity, std::max<size_t>(16, 2 * mSlots.capacity())));
        mSlots.emplace_back();
    }
    Exchange& e = mSlots[mNext];
    mNext = (mNext + 1) % mCapacity;
    mCount = std::min(mCount + 1, mCapacity);
    ++mTotal;
    mStartUs = now;
    e.sequence = sequence;
    e.wallMs = wall;
    e.port = port;
    // A request of 200 bytes keeps 64 of them and a requestLength of 200, which makes
    // RequestComplete() false.
    const int kept = std::clamp(count, 0, kMaxRequestBytes);
    e.request.assign(bytes, bytes + kept);
    e.requestLength = static_cast<uint32_t>(std::max(count, 0));
    e.reply.clear();
    e.replyLength = 0;
    e.segments.clear();
    e.durationUs = 0;
    e.result = 0;
    e.purged = false;
}

void ExchangeRecorder::Reply(const void* bytes, int count)
{
    const int64_t now = SteadyMicros();
    std::lock_guard<std::mutex> lock(mMutex);
    Exchange* e = Current();
    if (!e)
        return;
    const uint32_t offset = static_cast<uint32_t>(std::max<int64_t>(0, now - mStartUs));
    // Set before the count is looked at, so a read that timed out also extends the duration.
    e->durationUs = offset;
    if (count <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const int room = kMaxReplyBytes - static_cast<int>(e->reply.size());
    const int kept = std::clamp(count, 0, room);
    // Grow within the bound only: the buffer is reused for every later exchange of the slot.
    const size_t need = e->reply.size() + static_cast<size_t>(kept);
    if (need > e->reply.capacity())
        e->reply.reserve(std::min<size_t>(kMaxReplyBytes, std::max(need, 2 * e->reply.capacity())));
    e->reply.insert(e->reply.end(), p, p + kept);
    e->replyLength += static_cast<uint32_t>(count);
    if (kept == 0)
        return;
    // Reads past the last free segment lengthen that one, so the segment lengths still add up to
    // reply.size().
    if (static_cast<int>(e->segments.size()) < kMaxSegments) {
        if (e->segments.size() == e->segments.capacity())
            e->segments.reserve(std::min<size_t>(kMaxSegments, std::max<size_t>(4, 2 * e->segments.capacity())));
        e->segments.push_back({offset, static_cast<uint32_t>(kept)});
    } else
        e->segments.back().length += static_cast<uint32_t>(kept);
}

void ExchangeRecorder::Failed(int result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Exchange* e = Current();
    // The first failure marked is the exchange's result; later purges of the
    // same failure change nothing.
    if (!e || e->purged)
        return;
    e->result = result;
    e->purged = true;
}

std::vector<ExchangeRecorder::Exchange> ExchangeRecorder::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Exchange> out;
    out.reserve(mCount);
    // The oldest slot: with capacity 4, a full ring and mNext 1 it is (1 + 4 - 4) % 4 = 1; with
    // three slots filled and mNext 3 it is 0.
    const size_t first = (mNext + mCapacity - mCount) % mCapacity;
    for (size_t i = 0; i < mCount; ++i)
        out.push_back(mSlots[(first + i) % mCapacity]);
    return out;
}

size_t ExchangeRecorder::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}

uint64_t ExchangeRecorder::Total() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTotal;
}

size_t ExchangeRecorder::BufferBytes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    size_t bytes = mSlots.capacity() * sizeof(Exchange);
    for (const Exchange& e : mSlots)
        bytes += e.request.capacity() + e.reply.capacity() + e.segments.capacity() * sizeof(Segment);
    return bytes;
}

// The slots keep their buffers and mTotal runs on. Until the next Request there is no current
// exchange, so a late Reply is dropped.
void ExchangeRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mNext = 0;
    mCount = 0;
}
