/*
 * Prints a finished settings comparison, either as an aligned text table or as one JSON document,
 * and turns its outcome into the exit code. The comparison itself is done before: Show only picks
 * the differing rows out of the result and formats them. A failed result goes through Fail, which
 * callers can also use directly for errors that come earlier. Both output forms give the same exit
 * code for the same result.
 */
#include "cli/CliDiff.h"

#include "app/SettingsDiff.h"
#include "cli/CliOutput.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace CliDiff
{

namespace
{

// Drops a single leading underscore for the table: "_gain" shows as "gain", "__gain" as "_gain".
// The JSON rows keep the key unchanged, so scripts see the real one.
QString PlainKey(const QString& key)
{
    return key.startsWith(QLatin1Char('_')) ? key.mid(1) : key;
}

// The raw code stands beside the list text, for example "Auto (3)", so two values with the same
// text can still be told apart.
QString Cell(const QString& text, int value)
{
    return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

QJsonObject Side(const QString& text, int value, bool inList)
{
    return QJsonObject{{QStringLiteral("value"), value}, {QStringLiteral("text"), text},
                       {QStringLiteral("inList"), inList}};
}

}

// The message goes to stderr in either mode; with json, a document with an "error" member is
// printed as well, so a script still gets something to parse.
int Fail(const QString& error, bool json)
{
    CliOutput::Err(error);
    if (json)
        CliOutput::Json(QJsonObject{{QStringLiteral("error"), error}});
    return kExitUsage;
}

int Show(const SettingsDiff::Result& result, const QString& leftLabel, const QString& rightLabel, bool json)
{
    // Must come first: the rows of a failed result say nothing about equality.
    if (!result.ok)
        return Fail(result.error, json);
    for (const QString& note : result.notes)
        CliOutput::Err(note);
    const std::vector<SettingsDiff::Row> rows = result.DifferingRows();
    // With several groups the same key can occur in more than one, so the group's name is put
    // before it; with one group it would only repeat.
    const bool manyGroups = result.groups.size() > 1;
    const auto keyText = [&](const SettingsDiff::Row& r) {
        return manyGroups ? QStringLiteral("%1 %2").arg(r.group, PlainKey(r.key)) : PlainKey(r.key);
    };

    if (json) {
        QJsonArray list;
        for (const SettingsDiff::Row& r : rows)
            list.append(QJsonObject{{QStringLiteral("group"), r.group},
                                    {QStringLiteral("key"), r.key},
                                    {QStringLiteral("left"), Side(r.leftText, r.left, r.leftInList)},
                                    {QStringLiteral("right"), Side(r.rightText, r.right, r.rightInList)}});
        CliOutput::Json(QJsonObject{{QStringLiteral("left"), leftLabel},
                                    {QStringLiteral("right"), rightLabel},
                                    {QStringLiteral("groups"), QJsonArray::fromStringList(result.groups)},
                                    {QStringLiteral("settings"), static_cast<int>(result.rows.size())},
                                    {QStringLiteral("differing"), static_cast<int>(rows.size())},
                                    {QStringLiteral("equal"), rows.empty()},
                                    {QStringLiteral("rows"), list},
                                    {QStringLiteral("notes"), QJsonArray::fromStringList(result.notes)}});
        // A difference is reported as a failure code although the command itself worked, so
        // scripts can test for equality without reading the output.
        return rows.empty() ? kExitOk : kExitFailure;
    }

    const QString models = result.groups.join(QStringLiteral(", "));
    if (rows.empty()) {
        CliOutput::Out(QStringLiteral("No differences: %1 and %2 hold the same %3 settings.")
                           .arg(leftLabel, rightLabel, models));
        return kExitOk;
    }
    // Both widths start at their headings and grow to the longest cell. With the keys "gain" and
    // "exposure" the first column goes from 7 to 8 characters.
    int keyWidth = QStringLiteral("setting").size();
    int leftWidth = leftLabel.size();
    for (const SettingsDiff::Row& r : rows) {
        keyWidth = std::max(keyWidth, static_cast<int>(keyText(r).size()));
        leftWidth = std::max(leftWidth, static_cast<int>(Cell(r.leftText, r.left).size()));
    }
    // Negative widths align to the left. The last column is not padded, and trimming removes the
    // blanks left at the end when it is empty.
    const auto line = [&](const QString& key, const QString& left, const QString& right) {
        CliOutput::Out(QStringLiteral("%1  %2  %3").arg(key, -keyWidth).arg(left, -leftWidth).arg(right).trimmed());
    };
    line(QStringLiteral("setting"), leftLabel, rightLabel);
    for (const SettingsDiff::Row& r : rows)
        line(keyText(r), Cell(r.leftText, r.left), Cell(r.rightText, r.right));
    // Counts the differing rows against all compared ones, as in "3 of 40".
    CliOutput::Out(QStringLiteral("%1 of %2 %3 settings differ.").arg(rows.size()).arg(result.rows.size()).arg(models));
    return kExitFailure;
}

}
