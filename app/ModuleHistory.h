#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// What was done to a module: one record per firmware update, settings write
// (from a file or the Compare dialog), revert to factory settings, identity
// write and fleet enforce, kept as JSON Lines in the user's state folder
// ($XDG_STATE_HOME/calyx/history.jsonl, else ~/.local/state/calyx/history.jsonl).
struct HistoryRecord
{
    QDateTime time; // UTC
    QString user;
    QString serial;
    QString model;
    int port = -1;
    QString action; // "update", "settings-file", "settings-compare", "revert", "identity", "enforce"
    QString from;
    QString to;
    QString result; // "succeeded", "failed", "cancelled", "skipped"
    QString message;

    QJsonObject ToJson() const;
    static HistoryRecord FromJson(const QJsonObject& object);
};

namespace ModuleHistory
{
// The history file of this user.
QString FilePath();

// Appends one line to path: created 0600 if missing, opened append-only,
// never through a symbolic link, in a folder the state folder's rules accept
// (StateFolder). Returns the reason when it could not be
// written, empty on success.
QString AppendTo(const QString& path, const HistoryRecord& record);

// Appends record (time and user filled in when empty) to FilePath(). Never
// fails the caller: the first time a record cannot be written in this
// process, the notice sink is told why; later failures are silent.
void Append(HistoryRecord record);
// Where the one notice goes (the status line, stderr); stderr when none is set.
void SetNoticeSink(std::function<void(const QString&)> sink);

// The records of path, oldest first; only those of serial when it is not
// empty. Lines that are not records are skipped. error (if given) says why
// the file could not be read (a folder that is not the user's own is not
// read); a missing file is an empty history. A long history is read from
// its last 16 MiB.
QList<HistoryRecord> Read(const QString& path, const QString& serial = QString(), QString* error = nullptr);

// The last count lines of path as they stand (JSON Lines); empty when there
// is no history.
QByteArray LastLines(const QString& path, int count);

// One line of text for a record: time, serial number, model, port, action,
// from -> to, result and message.
QString TextLine(const HistoryRecord& record);
// "00 00 00 20": a configuration word as the history shows it.
QString WordText(const QByteArray& word);
}
