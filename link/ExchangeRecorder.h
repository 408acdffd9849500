#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The last exchanges of one link, kept in memory at all times: each request
// with what arrived for it, when, the result and whether a purge followed a
// failure. A fixed ring of slots whose buffers are reused, so that recording
// allocates nothing once the ring has gone round and its memory stays flat
// however long the link runs. Requests longer than kMaxRequestBytes keep their
// first bytes and their length (firmware chunks); replies keep up to
// kMaxReplyBytes. Written by the thread that drives the protocol, read by
// any thread (Snapshot).
class ExchangeRecorder
{
public:
    static constexpr int kDefaultCapacity = 4096;
    static constexpr int kMaxRequestBytes = 64;
    static constexpr int kMaxReplyBytes = 1024;
    // Reads of one exchange kept apart (with their times); later ones join the last.
    static constexpr int kMaxSegments = 32;

    // A run of reply bytes that one read returned, offsetUs after the request went out.
    struct Segment
    {
        uint32_t offsetUs = 0;
        uint32_t length = 0;
    };

    struct Exchange
    {
        uint64_t sequence = 0;      // order among everything recorded in this process
        int64_t wallMs = 0;         // when the request went out, ms since the epoch
        int port = -1;              // port number of the link, -1 when unknown
        std::vector<uint8_t> request; // at most kMaxRequestBytes
        uint32_t requestLength = 0;   // the whole request
        std::vector<uint8_t> reply;   // at most kMaxReplyBytes
        uint32_t replyLength = 0;     // every byte that arrived
        std::vector<Segment> segments;
        uint32_t durationUs = 0;      // request to the last byte read
        int result = 0;               // protocol result; 0 unless a failure was marked
        bool purged = false;          // input drained after the failure

        bool RequestComplete() const { return requestLength == request.size(); }
        bool ReplyComplete() const { return replyLength == reply.size(); }
    };

    explicit ExchangeRecorder(int capacity = kDefaultCapacity);

    ExchangeRecorder(const ExchangeRecorder&) = delete;
    ExchangeRecorder& operator=(const ExchangeRecorder&) = delete;

    // A request goes out: a new exchange begins.
    void Request(int port, const uint8_t* bytes, int count);
    // Bytes arrived for the current exchange (count may be 0: a read timed out).
    void Reply(const void* bytes, int count);
    // The current exchange failed with result and the input was drained.
    void Failed(int result);

    // The exchanges held, oldest first.
    std::vector<Exchange> Snapshot() const;
    size_t Size() const;
    size_t Capacity() const { return mCapacity; }
    // Exchanges recorded since construction (also those the ring dropped).
    uint64_t Total() const;
    // Bytes the ring holds: its slots and the capacity of every slot's buffers.
    size_t BufferBytes() const;
    // The most BufferBytes() can reach for a capacity.
    static size_t BufferBound(size_t capacity)
    {
        return capacity * (sizeof(Exchange) + kMaxRequestBytes + kMaxReplyBytes + kMaxSegments * sizeof(Segment));
    }
    void Clear();

private:
    Exchange* Current();

    mutable std::mutex mMutex;
    size_t mCapacity;
    std::vector<Exchange> mSlots; // grows to mCapacity, then is reused
    size_t mNext = 0;    // slot the next request goes to
    size_t mCount = 0;   // slots in use
    uint64_t mTotal = 0;
    int64_t mStartUs = 0; // steady clock of the current request
};

// Process-wide order of recorded exchanges and timeline events.
uint64_t NextRecordSequence();
// Milliseconds since the epoch.
int64_t RecordWallClockMs();
