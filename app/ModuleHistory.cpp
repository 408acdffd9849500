/*
 * Stores records as JSON Lines and reads them back as records, raw lines or display text. Append
 * completes a record and passes it to AppendTo, which serialises it into one line; Read and
 * LastLines both load the file through ReadTail, which caps the amount read. The mutex, the notice
 * sink and the once-per-process flag are shared by Append and SetNoticeSink, while the reading
 * functions use none of them.
 */
#include "app/ModuleHistory.h"

#include "app/StateFolder.h"
#include "model/ShownText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Larger histories are read from their last part.
constexpr qint64 kMaxReadBytes = 16 * 1024 * 1024;

// Guards Sink() and Noticed() as well as the write in Append. The three are function-local
// statics, so each is built on first use, whatever the order of static initialisation.
QMutex& Lock()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString&)>& Sink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

bool& Noticed()
{
    static bool noticed = false;
    return noticed;
}

QString UserName()
{
    // The name is copied at once because getpwuid returns storage that later calls may overwrite.
    // A user without a passwd entry is recorded by number.
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

}

QJsonObject HistoryRecord::ToJson() const
{
    return QJsonObject{{QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("user"), user},
                       {QStringLiteral("serial"), serial},
                       {QStringLiteral("model"), model},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("action"), action},
                       {QStringLiteral("from"), from},
                       {QStringLiteral("to"), to},
                       {QStringLiteral("result"), result},
                       {QStringLiteral("message"), message}};
}

// Absent or wrongly typed values do not fail: texts become empty, the port becomes -1 and the time
// becomes invalid. Callers decide what makes a usable record; Read requires an action.
HistoryRecord HistoryRecord::FromJson(const QJsonObject& o)
{
    HistoryRecord r;
    r.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    r.user = o.value(QStringLiteral("user")).toString();
    r.serial = o.value(QStringLiteral("serial")).toString();
    r.model = o.value(QStringLiteral("model")).toString();
    r.port = o.value(QStringLiteral("port")).toInt(-1);
    r.action = o.value(QStringLiteral("action")).toString();
    r.from = o.value(QStringLiteral("from")).toString();
    r.to = o.value(QStringLiteral("to")).toString();
    r.result = o.value(QStringLiteral("result")).toString();
    r.message = o.value(QStringLiteral("message")).toString();
    return r;
}

namespace ModuleHistory
{

QString FilePath()
{
    return StateFolder::Path() + QStringLiteral("/history.jsonl");
}

QString AppendTo(const QString& path, const HistoryRecord& record)
{
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(QFileInfo(path).absolutePath(), true, &refusal);
    if (!folder.IsOpen())
        return refusal;
    // JSON escapes line breaks inside strings, so even a multi-line message stays on one line. The
    // readers depend on this when they split at '\n'.
    const QByteArray line = QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact) + '\n';
    QString error;
    folder.Append(QFileInfo(path).fileName(), line, &error);
    return error;
}

void Append(HistoryRecord record)
{
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTimeUtc();
    if (record.user.isEmpty())
        record.user = UserName();
    // Held while the sink runs, so a sink must not call Append or SetNoticeSink: this mutex is not
    // recursive and would deadlock.
    QMutexLocker lock(&Lock());
    const QString error = AppendTo(FilePath(), record);
    if (error.isEmpty() || Noticed())
        return;
    Noticed() = true;
    const QString notice = QCoreApplication::translate("ModuleHistory", "The history could not be written (%1); what was done is not recorded.").arg(error);
    if (Sink())
        Sink()(notice);
    else
        std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
}

void SetNoticeSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&Lock());
    Sink() = std::move(sink);
}

namespace
{

// The last kMaxReadBytes of the history at path; empty when there is none.
// False with the reason when the folder or the file is refused.
bool ReadTail(const QString& path, QByteArray* text, QString* error)
{
    text->clear();
    QString refusal;
    const SafeFile::Folder folder = StateFolder::Open(QFileInfo(path).absolutePath(), false, &refusal);
    if (!folder.IsOpen()) {
        *error = refusal;
        // A folder that did not open but gave no refusal counts as an empty history, not as a
        // failure.
        return refusal.isEmpty();
    }
    bool missing = false;
    const int fd = folder.OpenForReading(QFileInfo(path).fileName(), error, &missing);
    if (fd < 0) {
        if (missing)
            error->clear();
        return missing;
    }
    QFile file;
    // Once open succeeds, the QFile owns the descriptor and closes it; when it fails, the
    // descriptor must be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // A 20 MiB file is read from offset 4 MiB, which may fall inside a line. Read drops such a
    // fragment when it does not parse as an object.
    if (file.size() > kMaxReadBytes)
        file.seek(file.size() - kMaxReadBytes);
    *text = file.read(kMaxReadBytes);
    return true;
}

}

QList<HistoryRecord> Read(const QString& path, const QString& serial, QString* error)
{
    QList<HistoryRecord> records;
    QByteArray text;
    QString why;
    if (!ReadTail(path, &text, &why)) {
        if (error)
            *error = why;
        return records;
    }
    for (const QByteArray& line : text.split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject())
            continue;
        HistoryRecord r = HistoryRecord::FromJson(doc.object());
        // An object without an action is not taken as a record. The serial filter applies only
        // when a serial was given.
        if (r.action.isEmpty() || (!serial.isEmpty() && r.serial != serial))
            continue;
        records << r;
    }
    return records;
}

QByteArray LastLines(const QString& path, int count)
{
    QByteArray text;
    QString error;
    if (!ReadTail(path, &text, &error))
        return QByteArray();
    QList<QByteArray> lines = text.split('\n');
    // The final newline leaves an empty piece after the split, which would use up one of the
    // requested lines: "a\nb\n" with count 1 must give "b\n".
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.isEmpty() ? QByteArray() : lines.join('\n') + '\n';
}

QString TextLine(const HistoryRecord& r)
{
    // All five values go into one arg call, so a "%2" inside a serial or model is not taken for a
    // placeholder.
    QString line = QStringLiteral("%1  %2  %3  %4  %5")
                       .arg(r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.serial.isEmpty() ? QStringLiteral("-") : r.serial,
                            r.model.isEmpty() ? QStringLiteral("-") : r.model,
                            r.port >= 0 ? QStringLiteral("port %1").arg(r.port) : QStringLiteral("-"), r.action);
    // Left out when both ends are empty; a single missing end shows as a dash, as in "- -> 1.1".
    if (!r.from.isEmpty() || !r.to.isEmpty())
        line += QStringLiteral("  %1 -> %2").arg(r.from.isEmpty() ? QStringLiteral("-") : r.from,
                                                  r.to.isEmpty() ? QStringLiteral("-") : r.to);
    line += QStringLiteral("  %1").arg(r.result);
    if (!r.message.isEmpty())
        line += QStringLiteral(": %1").arg(QString(r.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (!r.user.isEmpty())
        line += QStringLiteral("  (%1)").arg(r.user);
    // The file is anyone's text: its controls are written out.
    return ShownText::Escaped(line);
}

QString WordText(const QByteArray& word)
{
    // Bytes keep their array order, two lowercase digits each: 0x0A 0xFF gives "0a ff".
    return QString::fromLatin1(word.toHex(' '));
}

}
