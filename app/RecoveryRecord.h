#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// What Calyx remembers of a module while an update runs, so that a module
// left in its safe-boot firmware (which tells neither its serial number nor
// its type) can be brought back to the release it was being given. One small
// file per port, in the user's state folder: written when an update starts,
// removed when the chain ends well.
struct RecoveryRecord
{
    QString serial;
    int type = 0;
    QString assembly;
    QString fromRelease;
    QString toRelease;
    int port = -1;
    QString device;  // the port's device name
    QString usbPath; // the USB device the port belongs to; empty for ports without one
    QDateTime time;

    QJsonObject ToJson() const;
    // False when json is not a record (a type and a device are needed).
    static bool FromJson(const QJsonObject& json, RecoveryRecord* out);
};

namespace RecoveryRecords
{
// $XDG_STATE_HOME/calyx, else ~/.local/state/calyx.
QString Folder();
// The USB device path behind a serial device node (from /sys/class/tty);
// empty for a node without one (a pseudo terminal, a virtual port).
QString UsbPathOf(const QString& deviceName);
// The record file of a port: the same USB device path names the same file
// whatever its node is called this time; a port without one goes by its
// device name.
QString FileFor(const QString& deviceName, const QString& usbPath);

// Writes the record for its port in the state folder (StateFolder):
// through a scratch file renamed into place, readable by the user alone.
// False with the reason in *error.
bool Write(const RecoveryRecord& record, QString* error = nullptr);
// The record of the module on that port, when there is one.
std::optional<RecoveryRecord> Find(const QString& deviceName);
void Remove(const QString& deviceName);
}
