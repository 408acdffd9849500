#pragma once

// One pseudo-terminal shown as a serial port: a raw 38400 baud line whose
// slave side is reached through a port name (a symlink, e.g. <dir>/ttyACM3)
// that exists only while the port is open; it is given once the pty is open,
// so that whatever else describes the port can be in place before it
// appears. The master side is the module's end of the line.

#include <QByteArray>
#include <QString>

namespace calyxsim
{

class PtyPort
{
public:
    PtyPort() = default;
    ~PtyPort() { Close(); }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Opens a pty, still without a port name. False with the reason.
    bool Open(QString* error);
    // Makes the port name `path` point at the open pty. A left-over port name
    // (a link to a pty or to nothing) is replaced; anything else there is left
    // alone and refused. False with the reason.
    bool Name(const QString& path, QString* error);
    // Removes the port name if it still points at this pty; the pty stays open.
    void RemoveName();
    // Removes the port name and closes the pty.
    void Close();
    bool IsOpen() const { return mMaster >= 0; }

    int Master() const { return mMaster; }
    // The slave side ("/dev/pts/N"); empty while closed.
    QString PtyName() const { return mPtyName; }

    // Bytes for the host: queued, then written as far as the pty takes them.
    void Send(const QByteArray& bytes);
    void Flush();
    bool HasUnsent() const { return !mUnsent.isEmpty(); }
    // Everything sent has been read by the host.
    bool ReadByHost() const;
    // Bytes from the host (0: none waiting).
    int Read(char* buffer, int size);

private:
    int mMaster = -1;
    int mSlave = -1; // kept open so that the master never sees a hang-up while no host has the port
    QString mPtyName;
    QString mPath;
    QByteArray mUnsent; // bytes due but not yet taken by the pty
};

}
