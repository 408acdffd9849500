#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What Calyx remembers of a module while an update runs, so that a module
// left in its safe-boot firmware (which tells neither its serial number nor
// its type) can be brought back to the release it was being given. One small
// file per port and module, in the user's state folder: written when an
// update starts, removed when the chain ends well. Which record a module in
// safe boot is, is RecoveryMatch's to say.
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
    // What the module's USB device presented when the update started (empty
    // where the port has no USB device, or the device presents none).
    QString usbVendor;
    QString usbProduct;
    QString usbSerial;
    // The version of the module's safe-boot firmware; an update never
    // changes it, so it is the same when the module is back in safe boot.
    QString safeBoot;
    QDateTime time;

    QJsonObject ToJson() const;
    // False when json is not a record (a type and a device are needed).
    static bool FromJson(const QJsonObject& json, RecoveryRecord* out);
};

namespace RecoveryRecords
{
// $XDG_STATE_HOME/calyx, else ~/.local/state/calyx.
QString Folder();
// The USB device path behind a serial device node (UsbIdentityOf); empty
// for a node without one (a pseudo terminal, a virtual port that publishes
// none).
QString UsbPathOf(const QString& deviceName);
// The record file of a module on a port: the same USB device path names the
// same file whatever its node is called this time; a port without one goes
// by its device name. A second module's record on the same port is another
// file.
QString FileFor(const RecoveryRecord& record);

// Writes the record for its port in the state folder (StateFolder):
// through a scratch file renamed into place, readable by the user alone.
// False with the reason in *error.
bool Write(const RecoveryRecord& record, QString* error = nullptr);
// The newest record written for that port, when there is one.
std::optional<RecoveryRecord> Find(const QString& deviceName);
// Every record in the folder, oldest first.
QList<RecoveryRecord> All();
// Removes the record (whatever port its module is on now).
void Remove(const RecoveryRecord& record);
}
