#pragma once

#include "link/CSerialIF.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QList>

#include <deque>

// A scripted serial link for protocol tests. Every Write is recorded; each
// Write moves the next scripted reply into the input, where Read takes it.
// Purge discards what is waiting in the input, as a real line would.
class FakeSerial : public CSerialIF
{
public:
    // Builds a reply packet: code, 16-bit total length, status, payload.
    static QByteArray Reply(int code, int status = 0, const QByteArray& payload = QByteArray());
    static QByteArray Reply(int code, int status, int lengthField, const QByteArray& payload);

    // Queues the bytes that arrive after the next Write (one entry per Write).
    void Script(const QByteArray& reply) { mScript.push_back(reply); }
    // Bytes waiting on the line right now (stale input).
    void Inject(const QByteArray& bytes) { mInput += bytes; }

    // Writes of at most this many bytes get through (-1: no limit).
    int mWriteLimit = -1;

    QList<QByteArray> mWrites;
    int mPurges = 0;
    int mPurgedBytes = 0;
    int mOpenPort = -1;
    bool mOpenFails = false;

    QByteArray AllWritten() const;
    int WritesWithCode(int code) const;
    int PendingInput() const { return static_cast<int>(mInput.size()); }
    int PendingScript() const { return static_cast<int>(mScript.size()); }

    void PrepareDiscovery() override {}
    bool Open(int portNumber) override;
    bool Close() override;
    bool IsOpen() const override { return mOpenPort >= 0; }
    int GetPortCount() const override { return 10; }
    int Read(void* buffer, int count) override;
    void Write(const void* buffer, int count) override;
    void Purge() override;

private:
    QByteArray mInput;
    std::deque<QByteArray> mScript;
};
