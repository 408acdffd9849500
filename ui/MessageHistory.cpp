/*
 * Merges consecutive equal messages into one entry, trims the list from the front and formats
 * entries as text.
 */
#include "ui/MessageHistory.h"

#include <QCoreApplication>

void MessageHistory::Add(const QString& text, const QDateTime& time)
{
    if (text.isEmpty())
        return;
    if (!mEntries.isEmpty() && mEntries.last().text == text) {
        // The time stays that of the first showing: A, A, B, A gives three entries, the first with
        // two repeats.
        ++mEntries.last().repeats;
        return;
    }
    mEntries.append({time, text, 1});
    if (mEntries.size() > kCapacity)
        mEntries.remove(0, mEntries.size() - kCapacity);
}

QString MessageHistory::LineText(const Entry& entry)
{
    QString line = entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + entry.text;
    if (entry.repeats > 1)
        line += QCoreApplication::translate("MessageHistory", " (\u00d7%1)").arg(entry.repeats);
    return line;
}
