#include "app/RecoveryRecord.h"

#include "app/StateFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace
{

// Records are small; anything larger is not one.
constexpr qint64 kMaxRecordSize = 64 * 1024;

}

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
                       {QStringLiteral("time"), time.toUTC().toString(Qt::ISODate)}};
}

bool RecoveryRecord::FromJson(const QJsonObject& json, RecoveryRecord* out)
{
    const int type = json.value(QStringLiteral("type")).toInt(0);
    const QString device = json.value(QStringLiteral("device")).toString();
    if (type <= 0 || type > 255 || device.isEmpty())
        return false;
    RecoveryRecord r;
    r.serial = json.value(QStringLiteral("serial")).toString();
    r.type = type;
    r.assembly = json.value(QStringLiteral("assembly")).toString();
    r.fromRelease = json.value(QStringLiteral("fromRelease")).toString();
    r.toRelease = json.value(QStringLiteral("toRelease")).toString();
    r.port = json.value(QStringLiteral("port")).toInt(-1);
    r.device = device;
    r.usbPath = json.value(QStringLiteral("usbPath")).toString();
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
    // /dev/ttyACM0 -> /sys/class/tty/ttyACM0/device -> .../usb1/1-2/1-2:1.0;
    // the USB device is the interface's parent.
    const QString node = QFileInfo(deviceName).canonicalFilePath();
    if (node.isEmpty() || !node.startsWith(QLatin1String("/dev/")))
        return QString();
    const QString link = QStringLiteral("/sys/class/tty/%1/device").arg(QFileInfo(node).fileName());
    const QString iface = QFileInfo(link).canonicalFilePath();
    if (iface.isEmpty() || !iface.contains(QLatin1String("/usb")))
        return QString();
    return QFileInfo(iface).path();
}

QString FileFor(const QString& deviceName, const QString& usbPath)
{
    const QString key = usbPath.isEmpty() ? QStringLiteral("device:") + deviceName : QStringLiteral("usb:") + usbPath;
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(Folder()).filePath(QStringLiteral("recovery-%1.json").arg(QString::fromLatin1(hash)));
}

bool Write(const RecoveryRecord& record, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), true, &refusal);
    if (!folder.IsOpen())
        return fail(refusal);
    const QString path = FileFor(record.device, record.usbPath);
    QString reason;
    if (!folder.Replace(QFileInfo(path).fileName(), QJsonDocument(record.ToJson()).toJson(), 0600, &reason))
        return fail(QCoreApplication::translate("RecoveryRecord", "cannot write %1: %2").arg(path, reason));
    return true;
}

std::optional<RecoveryRecord> Find(const QString& deviceName)
{
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), false, &refusal);
    if (!folder.IsOpen())
        return std::nullopt;
    QByteArray text;
    QString reason;
    if (!folder.Read(QFileInfo(FileFor(deviceName, UsbPathOf(deviceName))).fileName(), kMaxRecordSize, &text, &reason))
        return std::nullopt;
    RecoveryRecord r;
    if (!RecoveryRecord::FromJson(QJsonDocument::fromJson(text).object(), &r))
        return std::nullopt;
    return r;
}

void Remove(const QString& deviceName)
{
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(Folder(), false, &refusal);
    if (folder.IsOpen())
        folder.Remove(QFileInfo(FileFor(deviceName, UsbPathOf(deviceName))).fileName());
}

}
