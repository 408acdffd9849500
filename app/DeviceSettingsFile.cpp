#include "app/DeviceSettingsFile.h"

#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "link/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace DeviceSettingsFile
{

namespace
{

QString CannotOpenText()
{
    return QCoreApplication::translate("DeviceSettingsFile", "Cannot open file %1:\n%2.");
}

QString CannotOpen(const QString& fileName, const QString& reason)
{
    return CannotOpenText().arg(fileName, reason);
}

// Settings values are decimal numbers. QSettings turns values such as
// "@Variant(...)" (also quoted, escaped or inside a list) into deserialised
// objects, which a crafted file uses to make it allocate gigabytes. Every
// value that is not plainly a number is emptied here, which reads as 0 just as
// any other text does; lines that are neither a group, a comment nor a
// "key=value" pair are dropped.
QByteArray PlainNumbersOnly(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('[') || line.startsWith(';') || line.startsWith('#')) {
            out += line + '\n';
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray value = line.mid(eq + 1).trimmed();
        bool plain = true;
        for (const char c : value)
            plain = plain && ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '"');
        out += line.left(eq + 1) + (plain ? value : QByteArray()) + '\n';
    }
    return out;
}

// QSettings reports a failed write without its cause: writing the scratch
// file directly tells what the file system says (a full disk, a read-only
// folder).
QString ScratchWriteError(const QString& scratchName)
{
    QFile probe(scratchName);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return probe.errorString();
    const QByteArray filler(4096, '\n');
    if (probe.write(filler) != filler.size() || !probe.flush())
        return probe.errorString();
    return QCoreApplication::translate("DeviceSettingsFile", "The settings could not be written");
}

}

QString GroupName(int moduleTypeId)
{
    return CatalogNames::ModuleTypeName(moduleTypeId);
}

QString DefaultFileName(int moduleTypeId)
{
    return QStringLiteral("%1/%2 Setup").arg(QDir::homePath(), GroupName(moduleTypeId));
}

Result Write(const QString& fileName, const QString& group, CConfigBlockIF* block)
{
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        return {false, CannotOpen(fileName, QCoreApplication::translate("DeviceSettingsFile", "It is not a regular file"))};

    // QSettings renders the INI text into a scratch file of a private
    // folder (its lock file too): nothing is made beside the target before
    // SafeFile::Write has proven the target's folder, and the target itself
    // is only ever replaced in one step.
    QByteArray content;
    if (block) {
        QTemporaryDir work;
        if (!work.isValid())
            return {false, CannotOpen(fileName, work.errorString())};
        const QString scratch = work.filePath(QStringLiteral("settings.ini"));
        bool written = false;
        {
            QSettings store(scratch, QSettings::IniFormat);
            store.beginGroup(group);
            block->SaveSettings(store);
            store.endGroup();
            store.sync();
            written = store.status() == QSettings::NoError;
        }
        if (!written)
            return {false, CannotOpen(fileName, ScratchWriteError(scratch))};
        QFile in(scratch);
        if (!in.open(QIODevice::ReadOnly))
            return {false, CannotOpen(fileName, in.errorString())};
        content = in.readAll();
        if (in.error() != QFileDevice::NoError || content.isEmpty())
            return {false, CannotOpen(fileName, QCoreApplication::translate("DeviceSettingsFile", "The settings could not be written"))};
    }

    QString reason;
    if (!SafeFile::Write(fileName, content, &reason))
        return {false, CannotOpen(fileName, reason)};
    return {};
}

namespace
{

// Opens fileName as a settings file: a regular file of at most kMaxFileSize
// bytes that QSettings can read. The store reads a cleaned copy, held by plain.
Result OpenStore(const QString& fileName, QTemporaryFile& plain, std::unique_ptr<QSettings>& store)
{
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return {false, CannotOpen(fileName, QCoreApplication::translate("DeviceSettingsFile", "It is not a regular file"))};
    QByteArray text;
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {false, CannotOpen(fileName, file.errorString())};
        if (file.size() > kMaxFileSize)
            return {false, QCoreApplication::translate("DeviceSettingsFile", "%1 is not a settings file: it holds %2 bytes, a settings file at most %3.")
                               .arg(fileName).arg(file.size()).arg(kMaxFileSize)};
        text = file.read(kMaxFileSize + 1);
        if (text.size() > kMaxFileSize)
            return {false, QCoreApplication::translate("DeviceSettingsFile", "%1 is not a settings file: it holds more than %2 bytes.").arg(fileName).arg(kMaxFileSize)};
    }

    // QSettings reads files only: it parses a cleaned copy.
    plain.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("calyx-settings-XXXXXX.ini")));
    if (!plain.open() || plain.write(PlainNumbersOnly(text)) < 0 || !plain.flush())
        return {false, CannotOpen(fileName, plain.errorString())};
    plain.close();
    store = std::make_unique<QSettings>(plain.fileName(), QSettings::IniFormat);
    if (store->status() != QSettings::NoError)
        return {false, QCoreApplication::translate("DeviceSettingsFile", "%1 is not a settings file: it cannot be read as one.").arg(fileName)};
    return {};
}

}

QStringList Groups(const QString& fileName, Result* result)
{
    QTemporaryFile plain;
    std::unique_ptr<QSettings> store;
    const Result r = OpenStore(fileName, plain, store);
    if (result)
        *result = r;
    return r.ok ? store->childGroups() : QStringList();
}

QStringList GroupKeys(const QString& fileName, const QString& group, Result* result)
{
    QTemporaryFile plain;
    std::unique_ptr<QSettings> store;
    const Result r = OpenStore(fileName, plain, store);
    if (result)
        *result = r;
    if (!r.ok)
        return QStringList();
    store->beginGroup(group);
    return store->childKeys();
}

Result Read(const QString& fileName, const QString& group, CConfigBlockIF& block)
{
    QTemporaryFile plain;
    std::unique_ptr<QSettings> settings;
    const Result opened = OpenStore(fileName, plain, settings);
    if (!opened.ok)
        return opened;
    QSettings& store = *settings;
    if (!store.childGroups().contains(group))
        return {false, QCoreApplication::translate("DeviceSettingsFile", "%1 holds no settings for a %2 module: the group [%2] is missing.").arg(fileName, group)};
    store.beginGroup(group);
    block.LoadSettings(store);
    store.endGroup();
    return {};
}

bool CannotOpenMessage(const QString& message)
{
    const QString text = CannotOpenText();
    return message.startsWith(text.left(text.indexOf(QLatin1String("%1"))));
}

}
