#pragma once

// A module played from a recorded timeline (calyx-cli --record, or the
// timeline.json of a support report): each request that matches the next
// recorded request of the port gets the recorded reply, read by read; the
// first request that does not is reported and answered with silence from
// then on. Requests recorded as their first bytes and length (firmware
// chunks) match on those.

#include <QByteArray>
#include <QString>

#include "SimTypes.h"

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace calyxsim
{

class Replay
{
public:
    struct Exchange
    {
        QByteArray request;     // as recorded (possibly only its first bytes)
        int requestLength = 0;  // the whole request
        std::vector<std::pair<std::chrono::microseconds, QByteArray>> reads; // offset after the request, bytes
        int result = 0;
    };

    struct Answer
    {
        bool matches = false;
        std::vector<std::pair<std::chrono::microseconds, QByteArray>> reads;
        // Set once, for the first request that departs from the recording.
        QString departure;
        // The recording is used up with this request.
        bool complete = false;
    };

    // Recordings are read from regular files of at most this size.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // A recorded read comes at most this long after its request.
    static constexpr std::chrono::microseconds kMaxReadOffset = std::chrono::hours(1);

    // Loads the exchanges of port (-1: the port of the first exchange).
    // False with the reason when the file is no regular file of at most
    // kMaxFileSize bytes, no timeline, names a port outside 0..kPortCount-1
    // or a read time outside 0..kMaxReadOffset, or holds no exchange.
    bool Load(const QString& fileName, int port, QString* error);
    bool LoadJson(const QByteArray& json, int port, QString* error);

    int Port() const { return mPort; }
    size_t Count() const { return mExchanges.size(); }
    size_t Position() const { return mNext; }
    // With recorded times: each read goes out at its recorded offset.
    void SetTimed(bool timed) { mTimed = timed; }
    bool Timed() const { return mTimed; }

    Answer Next(const QByteArray& request);

private:
    std::vector<Exchange> mExchanges;
    size_t mNext = 0;
    int mPort = -1;
    bool mDeparted = false;
    bool mTimed = false;
};

}
