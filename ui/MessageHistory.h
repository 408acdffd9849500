#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The messages the status line has shown, oldest first, so that one replaced
// or cut short can still be read. A message shown again right after itself
// is counted, not stored twice. Holds at most kCapacity entries; the oldest
// go first.
class MessageHistory
{
public:
    static constexpr int kCapacity = 500;

    struct Entry
    {
        QDateTime time;   // when it was first shown
        QString text;
        int repeats = 1;  // times shown in a row
    };

    // Records a message shown at `time`; empty text is not a message.
    void Add(const QString& text, const QDateTime& time = QDateTime::currentDateTime());
    const QList<Entry>& Entries() const { return mEntries; }
    void Clear() { mEntries.clear(); }

    // One line of the history: "hh:mm:ss  text", with " (×N)" for repeats.
    static QString LineText(const Entry& entry);

private:
    QList<Entry> mEntries;
};
