#pragma once

#include "link/CSerialIF.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <deque>
#include <vector>

// A scripted serial link for protocol tests and fuzz targets. Every Write is
// recorded; each Write lets the next scripted reply arrive on the input,
// where Read takes it. Purge discards what has arrived, as a real line would.
//
// Time is virtual: a reply may arrive in pieces some milliseconds apart, and
// Read applies the standard time-outs of the module link (500 ms + 500 ms per
// byte in total, 500 ms of silence once bytes flow) to that clock. Waiting
// moves the clock forward and costs no real time.
class FakeSerial : public CSerialIF
{
public:
    static constexpr int kIntervalTimeoutMs = 500;
    static constexpr int kTotalTimeoutMultiplierMs = 500;
    static constexpr int kTotalTimeoutConstantMs = 500;

    // Part of a scripted reply: arrives delayMs after the previous piece
    // (the first piece: after the Write that releases the reply).
    struct Piece
    {
        int delayMs = 0;
        QByteArray bytes;
    };

    // Builds a reply packet: code, 16-bit total length, status, payload.
    static QByteArray Reply(int code, int status = 0, const QByteArray& payload = QByteArray());
    static QByteArray Reply(int code, int status, int lengthField, const QByteArray& payload);

    // Queues the bytes that arrive after the next Write (one entry per Write).
    void Script(const QByteArray& reply) { mScript.push_back({Piece{0, reply}}); }
    void Script(std::vector<Piece> pieces) { mScript.push_back(std::move(pieces)); }
    // Bytes waiting on the line right now (stale input).
    void Inject(const QByteArray& bytes) { mInput += bytes; }

    // Writes of at most this many bytes get through (-1: no limit).
    int mWriteLimit = -1;

    QList<QByteArray> mWrites;
    // Per write: whether the input was purged since the write before it.
    QList<bool> mPurgedBeforeWrite;
    int mPurges = 0;
    int mPurgedBytes = 0;
    long long mBytesRead = 0;
    int mOpenPort = -1;
    bool mOpenFails = false;

    QByteArray AllWritten() const;
    int WritesWithCode(int code) const;
    // Bytes that have arrived and wait to be read.
    int PendingInput() const { return static_cast<int>(mInput.size()); }
    int PendingScript() const { return static_cast<int>(mScript.size()); }
    // Pieces released by a write that have not arrived yet.
    int PendingArrivals() const { return static_cast<int>(mArrivals.size()); }
    // The virtual clock in milliseconds.
    int64_t NowMs() const { return mNowMs; }

    void PrepareDiscovery() override {}
    bool Open(int portNumber) override;
    bool Close() override;
    bool IsOpen() const override { return mOpenPort >= 0; }
    int GetPortCount() const override { return 10; }
    int Read(void* buffer, int count) override;
    void Write(const void* buffer, int count) override;
    void Purge() override;

private:
    struct Arrival
    {
        int64_t atMs;
        QByteArray bytes;
    };
    // Moves every piece that has arrived by now into the input.
    void TakeArrived();

    QByteArray mInput;
    std::deque<std::vector<Piece>> mScript;
    std::deque<Arrival> mArrivals;
    int64_t mNowMs = 0;
    bool mPurgedSinceWrite = false;
};
