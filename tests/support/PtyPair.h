#pragma once

#include <QString>
#include <QTemporaryDir>

// A pseudo-terminal whose slave is reachable as <dir>/ttyACM<port>, for tests
// that need a real tty without a virtual module behind it.
class PtyPair
{
public:
    explicit PtyPair(int port = 3);
    ~PtyPair();

    bool IsValid() const { return mMaster >= 0; }
    QString Pattern() const { return mDir.path() + QStringLiteral("/ttyACM%1"); }
    int Master() const { return mMaster; }
    // Writes bytes as the module would.
    void Send(const QByteArray& bytes);
    // Reads what the host wrote, waiting up to timeoutMs for count bytes.
    QByteArray Receive(int count, int timeoutMs = 2000);
    // Bytes waiting in the host's input queue.
    int PendingForHost() const;
    // Closes both sides and removes the name: the device is gone.
    void Vanish();

private:
    QTemporaryDir mDir;
    int mMaster = -1;
    int mSlave = -1;
    QString mLink;
};
