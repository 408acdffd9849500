#pragma once

#include "link/CSerialIF.h"

#include <QString>

#include <atomic>

#include <termios.h>

// Serial link over a POSIX tty (CDC-ACM device or pseudo-terminal): raw mode,
// 38400 baud 8N1 without flow control, exclusive open (TIOCEXCL and flock),
// and the module time-outs: a read or write of n bytes gives up after
// 500 + 500*n ms in total, a read also after 500 ms of silence once bytes flow.
// The line settings and the DTR and RTS lines found at the open are put back
// at the close, so a device that is not a module is left as it was; after
// MarkNotAModule the close also leaves hang-up on close (HUPCL) off, so that
// closing it drops no DTR.
class CPosixSerialIF : public CSerialIF
{
public:
    static constexpr int kPortCount = 10;
    static constexpr int kIntervalTimeoutMs = 500;
    static constexpr int kTotalTimeoutMultiplierMs = 500;
    static constexpr int kTotalTimeoutConstantMs = 500;
    static constexpr int kDrainWaitMs = 1;

    // pattern maps port numbers to device paths; empty means PortPattern::Current().
    explicit CPosixSerialIF(const QString& pattern = QString());
    ~CPosixSerialIF() override;

    CPosixSerialIF(const CPosixSerialIF&) = delete;
    CPosixSerialIF& operator=(const CPosixSerialIF&) = delete;

    void PrepareDiscovery() override;
    bool Open(int portNumber) override;
    bool Close() override;
    bool IsOpen() const override { return mHandle >= 0; }
    int GetPortCount() const override { return kPortCount; }
    int Read(void* buffer, int count) override;
    void Write(const void* buffer, int count) override;
    void Purge() override;
    int LastOpenError() const override { return mLastOpenError; }
    void MarkNotAModule() override { mNotAModule = true; }

    QString Pattern() const { return mPattern; }
    QString PortPath(int portNumber) const override;
    int OpenPortNumber() const { return mPortNumber; }
    int OpenPort() const override { return IsOpen() ? mPortNumber : -1; }

    // Shortens the total time-out of every read to at most ms (0: the
    // standard time-outs). Set by the thread that owns the link.
    void SetReadTimeoutCap(int ms) { mReadTimeoutCapMs = ms; }
    // Any thread: makes a read, write or purge in progress on the owning
    // thread return at once, and every later one until ResumeWaits().
    void InterruptWaits();
    void ResumeWaits();
    bool WaitsInterrupted() const { return mInterrupted; }

private:
    void RestoreLine();

    int mWakeFd = -1; // eventfd that wakes a poll on InterruptWaits()
    std::atomic<bool> mInterrupted{false};
    int mReadTimeoutCapMs = 0;
    int mHandle = -1;
    int mLastOpenError = 0;
    int mPortNumber = -1;
    QString mPattern;
    // What the open found, put back at the close.
    termios mFoundLine{};
    bool mFoundLineKnown = false;
    int mFoundModemLines = 0;
    bool mFoundModemLinesKnown = false; // pseudo-terminals have none
    bool mNotAModule = false;
};

// A short text for an errno from Open, with a hint how to fix it where there is one.
QString DescribeOpenError(int error);
