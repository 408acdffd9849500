/*
 * Plays the far end of a serial link on a virtual clock. A write on an open port is recorded and
 * releases the next scripted reply, whose pieces move from mScript through mArrivals into mInput
 * as their time comes. Reading advances the clock until enough bytes are there or a time-out ends
 * the wait.
 */
#include "support/FakeSerial.h"

#include <algorithm>
#include <cstring>

QByteArray FakeSerial::Reply(int code, int status, const QByteArray& payload)
{
    // The length includes the 4 header bytes: a 3-byte payload gives 7.
    return Reply(code, status, static_cast<int>(payload.size()) + 4, payload);
}

QByteArray FakeSerial::Reply(int code, int status, int lengthField, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(code));
    bytes.append(static_cast<char>((lengthField >> 8) & 0xFF));
    bytes.append(static_cast<char>(lengthField & 0xFF));
    bytes.append(static_cast<char>(status));
    bytes.append(payload);
    return bytes;
}

QByteArray FakeSerial::AllWritten() const
{
    QByteArray all;
    for (const QByteArray& w : mWrites)
        all += w;
    return all;
}

int FakeSerial::WritesWithCode(int code) const
{
    int n = 0;
    // A write limit of 0 records empty writes, hence the check before w[0]. The cast keeps codes
    // above 127 from comparing as negative.
    for (const QByteArray& w : mWrites)
        n += (!w.isEmpty() && static_cast<unsigned char>(w[0]) == code) ? 1 : 0;
    return n;
}

bool FakeSerial::Open(int portNumber)
{
    Close();
    if (mOpenFails)
        return false;
    mOpenPort = portNumber;
    return true;
}

bool FakeSerial::Close()
{
    const bool was = IsOpen();
    mOpenPort = -1;
    return was;
}

void FakeSerial::TakeArrived()
{
    while (!mArrivals.empty() && mArrivals.front().atMs <= mNowMs) {
        mInput += mArrivals.front().bytes;
        mArrivals.pop_front();
    }
}

int FakeSerial::Read(void* buffer, int count)
{
    if (!IsOpen() || count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    // Fixed on entry: reading 2 bytes may take 500 + 500 * 2 = 1500 ms in total, while the 500 ms
    // silence limit restarts with each arrival.
    const int64_t total = mNowMs + kTotalTimeoutConstantMs + static_cast<int64_t>(kTotalTimeoutMultiplierMs) * count;
    int got = 0;
    for (;;) {
        TakeArrived();
        const int n = std::min<int>(count - got, static_cast<int>(mInput.size()));
        std::memcpy(out + got, mInput.constData(), static_cast<size_t>(n));
        mInput.remove(0, n);
        got += n;
        if (got == count)
            break;
        // Wait for the next piece within the time-outs, on the virtual clock.
        const int64_t limit = got > 0 ? std::min(total, mNowMs + kIntervalTimeoutMs) : total;
        // A piece due exactly at the limit still counts; otherwise the clock jumps there and the
        // read returns short.
        if (mArrivals.empty() || mArrivals.front().atMs > limit) {
            mNowMs = std::max(mNowMs, limit);
            break;
        }
        mNowMs = std::max(mNowMs, mArrivals.front().atMs);
    }
    mBytesRead += got;
    return got;
}

void FakeSerial::Write(const void* buffer, int count)
{
    if (!IsOpen())
        return;
    const int n = mWriteLimit >= 0 ? std::min(count, mWriteLimit) : count;
    mWrites.append(QByteArray(static_cast<const char*>(buffer), n));
    mPurgedBeforeWrite.append(mPurgedSinceWrite);
    mPurgedSinceWrite = false;
    if (!mScript.empty()) {
        int64_t at = mNowMs;
        for (const Piece& piece : mScript.front()) {
            at += std::max(0, piece.delayMs);
            mArrivals.push_back({at, piece.bytes});
        }
        mScript.pop_front();
        // Pieces of an earlier reply may still be due after new ones. TakeArrived looks only at
        // the front, so the order by time must hold.
        std::stable_sort(mArrivals.begin(), mArrivals.end(),
                         [](const Arrival& a, const Arrival& b) { return a.atMs < b.atMs; });
        TakeArrived();
    }
}

void FakeSerial::Purge()
{
    if (!IsOpen())
        return;
    // Pieces already due are discarded too; later ones still arrive after the purge.
    TakeArrived();
    ++mPurges;
    mPurgedSinceWrite = true;
    mPurgedBytes += static_cast<int>(mInput.size());
    mInput.clear();
}
