/*
 * Stores recovery records as small JSON files, one for each pairing of a port with a module
 * serial. A record turns into JSON and back through ToJson and FromJson, and FileFor derives its
 * file name from the record's own fields, so Write and Remove reach the same file without any
 * index. All is the one reader of the folder; Find searches its result. Nothing is cached, so each
 * call opens the folder again and sees what is on disk at that moment.
 */
#include "app/RecoveryRecord.h"

#include "app/StateFolder.h"
#include "link/UsbIdentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace
{

// Records are small; anything larger is not one.
constexpr qint64 kMaxRecordSize = 64 * 1024;

}

// The time is stored in UTC with whole seconds, so two records written within one second compare
// as equal in age after reading.
QJsonObject RecoveryRecord::ToJson() const
{
    return QJsonObject{{QStringLiteral("serial"), serial},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("assembly"), assembly},
                       {QStringLiteral("fromRelease"), fromRelease},
                       {QStringLiteral("toRelease"), toRelease},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("usbPath"), usbPath},
                       {QStringLiteral("usbVendor"), usbVendor},
                       {QStringLiteral("usbProduct"), usbProduct},
                       {QStringLiteral("usbSerial"), usbSerial},
                       {QStringLiteral("safeBoot"), safeBoot},
                       {QStringLiteral("time"), time.toUTC().toString(Qt::ISODate)}};
}

bool RecoveryRecord::FromJson(const QJsonObject& json, RecoveryRecord* out)
{
    // A missing or non-numeric type becomes 0 and fails the range check below, which accepts 1 to
    // 255.
    const int type = json.value(QStringLiteral("type")).toInt(0);
    const QString device = json.value(QStringLiteral("device")).toString();
    if (type <= 0 || type > 255 || device.isEmpty())
        return false;
    // Filled in a local record first, so *out stays untouched when the JSON is refused.
    RecoveryRecord r;
    r.serial = json.value(QStringLiteral("serial")).toString();
    r.type = type;
    r.assembly = json.value(QStringLiteral("assembly")).toString();
    r.fromRelease = json.value(QStringLiteral("fromRelease")).toString();
    r.toRelease = json.value(QStringLiteral("toRelease")).toString();
    r.port = json.value(QStringLiteral("port")).toInt(-1);
    r.device = device;
    r.usbPath = json.value(QStringLiteral("usbPath")).toString();
    r.usbVendor = json.value(QStringLiteral("usbVendor")).toString();
    r.usbProduct = json.value(QStringLiteral("usbProduct")).toString();
    r.usbSerial = json.value(QStringLiteral("usbSerial")).toString();
    r.safeBoot = json.value(QStringLiteral("safeBoot")).toString();
    // A missing or malformed time gives an invalid QDateTime; the record is still accepted, since
    // only type and device are required.
    r.time = QDateTime::fromString(json.value(QStringLiteral("time")).toString(), Qt::ISODate);
    *out = r;
    return true;
}

namespace RecoveryRecords
{

QString Folder()
{
    return StateFolder::Path();
}

QString UsbPathOf(const QString& deviceName)
{
    return UsbIdentityOf(deviceName).path;
}

QString FileFor(const RecoveryRecord& record)
{
    // The prefix keeps a USB path and a device name with the same text from giving the same key.
    const QString place = record.usbPath.isEmpty() ? QStringLiteral("device:") + record.device
                                                   : QStringLiteral("usb:") + record.usbPath;
    // Port number, type and releases stay out of the key, so a new update of the same module on
    // the same port replaces its earlier record. An empty serial still gives a valid key.
    const QString key = place + QLatin1Char('\n') + record.serial;
    // Hashing turns slashes and other characters of the path into a fixed, file-safe name; 16 hex
    // digits keep 64 bits of the digest.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(Folder()).filePath(QStringLiteral("recovery-%1.json").arg(QString::fromLatin1(hash)));
}

bool Write(const RecoveryRecord& record, QString* error)
{
    // Sets the reason only when the caller asked for one, as error may be null.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), true, &refusal);
    if (!folder.IsOpen())
        return fail(refusal);
    const QString path = FileFor(record);
    QString reason;
    if (!folder.Replace(QFileInfo(path).fileName(), QJsonDocument(record.ToJson()).toJson(), 0600, &reason))
        return fail(QCoreApplication::translate("RecoveryRecord", "cannot write %1: %2").arg(path, reason));
    return true;
}

// All sorts oldest first, so walking backwards returns the newest match. A port with a USB path is
// matched by that path alone; one without is matched by device name, and only against records that
// have no USB path either, so a reused device name does not pick up a USB module's record.
std::optional<RecoveryRecord> Find(const QString& deviceName)
{
    const QString usbPath = UsbPathOf(deviceName);
    const QList<RecoveryRecord> records = All();
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        if (usbPath.isEmpty() ? it->usbPath.isEmpty() && it->device == deviceName : it->usbPath == usbPath)
            return *it;
    return std::nullopt;
}

// A folder that cannot be opened gives an empty list, which callers cannot tell from a folder
// without records.
QList<RecoveryRecord> All()
{
    QList<RecoveryRecord> records;
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), false, &refusal);
    if (!folder.IsOpen())
        return records;
    // Bounded: a folder full of strangers' files is not read to its end.
    constexpr int kMaxRecords = 256;
    // The names are hashes, so this order says nothing about age; the sort by time below provides
    // that.
    const QStringList names =
        QDir(Folder()).entryList({QStringLiteral("recovery-*.json")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names.mid(0, kMaxRecords)) {
        QByteArray text;
        QString reason;
        RecoveryRecord r;
        // A file that cannot be read or is not a record is skipped without ending the loop. Text
        // that is not JSON parses to an empty object, whose type of 0 FromJson refuses.
        if (folder.Read(name, kMaxRecordSize, &text, &reason) &&
            RecoveryRecord::FromJson(QJsonDocument::fromJson(text).object(), &r))
            records << r;
    }
    std::sort(records.begin(), records.end(),
              [](const RecoveryRecord& a, const RecoveryRecord& b) { return a.time < b.time; });
    return records;
}

// The name is rebuilt from the usbPath, device and serial held in the record, so these must be as
// they were when it was written. A folder that does not open is passed over silently.
void Remove(const RecoveryRecord& record)
{
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), false, &refusal);
    if (folder.IsOpen())
        folder.Remove(QFileInfo(FileFor(record)).fileName());
}

}
