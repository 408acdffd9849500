#pragma once

#include "link/CSerialIF.h"
#include "link/PortUrl.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

// Serial link to a module port served by a port server over TCP: telnet with
// the COM-port option (RFC 2217), optionally inside TLS, through the gensio
// library. Port n is the TCP port the URL pattern gives it (PortUrl).
//
// The open sets 38400 baud, 8 data bits, no parity and one stop bit through
// the COM-port option and waits until the server has confirmed all four; it
// asks nothing about the modem lines (a server in front of a pseudo-terminal
// never answers those). The bytes of an exchange are those of a local port.
// Time-outs are the module's (a read or write of n bytes gives up after
// 500 + 500*n ms, a read also after 500 ms of silence once bytes flow), each
// counted from the call, plus the network allowance: twice the round trip the
// server took to confirm the line settings, at least kMinAllowanceMs and at
// most kMaxAllowanceMs. An open gives up after kOpenTimeoutMs.
//
// A plain-text URL to a host that is not a loopback address is refused unless
// PlainTextPorts::Allowed().
class CRfc2217SerialIF : public CSerialIF
{
public:
    static constexpr int kPortCount = 10;
    static constexpr int kIntervalTimeoutMs = 500;
    static constexpr int kTotalTimeoutMultiplierMs = 500;
    static constexpr int kTotalTimeoutConstantMs = 500;
    static constexpr int kDrainWaitMs = 1;
    static constexpr int kOpenTimeoutMs = 3000;
    static constexpr int kMinAllowanceMs = 250;
    static constexpr int kMaxAllowanceMs = 2000;

    explicit CRfc2217SerialIF(const QString& pattern);
    ~CRfc2217SerialIF() override;

    CRfc2217SerialIF(const CRfc2217SerialIF&) = delete;
    CRfc2217SerialIF& operator=(const CRfc2217SerialIF&) = delete;

    void PrepareDiscovery() override;
    bool Open(int portNumber) override;
    bool Close() override;
    bool IsOpen() const override { return mConnection != nullptr; }
    int GetPortCount() const override { return kPortCount; }
    int Read(void* buffer, int count) override;
    void Write(const void* buffer, int count) override;
    void Purge() override;

    int LastOpenError() const override { return mLastOpenError; }
    QString LastOpenErrorText() const override { return mLastOpenErrorText; }
    QString Pattern() const override { return mPattern; }
    QString PortPath(int portNumber) const override;
    int OpenPort() const override { return IsOpen() ? mPortNumber : -1; }
    bool IsNetworkLink() const override { return true; }

    void SetReadTimeoutCap(int ms) override { mReadTimeoutCapMs = ms; }
    void InterruptWaits() override;
    void ResumeWaits() override;
    bool WaitsInterrupted() const override { return mInterrupted; }

    // The allowance added to every time-out of the open connection.
    int AllowanceMs() const { return mAllowanceMs; }

    // A link that only looks whether ports are up (RemotePortWatcher): its
    // open leaves a port that another link of this process holds or opens
    // (EALREADY), and the other links' opens wait for its look to end
    // rather than find the port busy.
    void SetLooksOnly(bool looksOnly) { mLooksOnly = looksOnly; }
    // A link of this process other than a looking one has url open.
    static bool HeldHere(const QString& url);

    struct Connection; // shared with the library's callbacks

private:
    bool Fail(int error, const QString& text);
    bool Claim(const QString& url);
    void Unclaim();

    QString mPattern;
    QString mPatternError;
    std::optional<PortUrl> mUrl; // after mPatternError, which its parse fills
    Connection* mConnection = nullptr; // open; swapped under mSwapMutex
    Connection* mOpening = nullptr;    // being opened; under mSwapMutex
    std::mutex mSwapMutex;             // InterruptWaits reaches the connections under it
    int mPortNumber = -1;
    int mLastOpenError = 0;
    QString mLastOpenErrorText;
    int mReadTimeoutCapMs = 0;
    int mAllowanceMs = kMinAllowanceMs;
    std::atomic<bool> mInterrupted{false};
    // A host that did not answer at all in this discovery pass is not waited
    // for again on its other ports.
    bool mHostSilent = false;
    bool mLooksOnly = false;
    QString mClaimed; // the URL this link holds in the process's list
};
