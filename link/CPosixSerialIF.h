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

    QString Pattern() const override { return mPattern; }
    QString PortPath(int portNumber) const override;
    int OpenPort() const override { return IsOpen() ? mPortNumber : -1; }

    void SetReadTimeoutCap(int ms) override { mReadTimeoutCapMs = ms; }
    void InterruptWaits() override;
    void ResumeWaits() override;
    bool WaitsInterrupted() const override { return mInterrupted; }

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
