/*
 * Turns a settings comparison or a history record into strings ready to show, and maps the user's
 * checkmarks back to the values to write. For a comparison, Rows fixes the order of the rows and
 * CheckedValues later matches checkmarks to them by position, so the caller must keep both lists
 * in the same order. For the history, HistoryHeaders and HistoryCells share one column order. The
 * functions keep no state between calls; translated texts come out in the language installed at
 * the time of the call.
 */
#include "ui/CompareSettingsText.h"

#include "model/ShownText.h"

#include <QCoreApplication>

namespace CompareSettingsText
{

namespace
{

// The dialogs' texts, in their translation contexts.
struct CompareText
{
    Q_DECLARE_TR_FUNCTIONS(CompareSettingsDialog)
};

struct HistoryText
{
    Q_DECLARE_TR_FUNCTIONS(HistoryDialog)
};

QString Cell(const QString& text, int value)
{
    // (A list entry may end in a blank.)
    return QStringLiteral("%1 (%2)").arg(text.trimmed()).arg(value);
}

}

QList<RowView> Rows(const SettingsDiff::Result& result)
{
    QList<RowView> rows;
    for (const SettingsDiff::Row& r : SettingsDiff::DifferingFirst(result.rows)) {
        RowView v;
        v.key = r.key;
        // The setting is shown without its leading underscore, so "_Mode" reads "Mode", while key
        // keeps the underscore because CheckedValues hands it back for writing.
        v.setting = r.key.startsWith(QLatin1Char('_')) ? r.key.mid(1) : r.key;
        v.module = Cell(r.leftText, r.left);
        v.file = Cell(r.rightText, r.right);
        v.differs = r.differs;
        v.fileValue = r.right;
        rows << v;
    }
    return rows;
}

QString DifferenceMark()
{
    return QStringLiteral("\u2260");
}

QString Summary(const SettingsDiff::Result& result)
{
    // A comparison that failed has no summary; its error comes from Notes.
    if (!result.ok)
        return QString();
    const int differing = result.DifferingCount();
    if (differing == 0)
        return CompareText::tr("The module holds the settings of the file.");
    return CompareText::tr("%1 of %2 settings differ. Check the ones to write and press Apply.")
        .arg(differing)
        .arg(result.rows.size());
}

QString Notes(const SettingsDiff::Result& result)
{
    QStringList lines;
    if (!result.ok)
        lines << result.error;
    lines << result.notes;
    return lines.join(QLatin1Char('\n'));
}

QList<QPair<QString, int>> CheckedValues(const QList<RowView>& rows, const QList<bool>& checked)
{
    QList<QPair<QString, int>> values;
    // A row past the end of the shorter list is left out, and a checkmark on a row that agrees is
    // ignored. With differs true, false, true and checked true, true, false, only the first row's
    // value is returned.
    for (int i = 0; i < rows.size() && i < checked.size(); ++i)
        if (rows[i].differs && checked[i])
            values << qMakePair(rows[i].key, rows[i].fileValue);
    return values;
}

QString AppliedMessage(int count, const QString& fileName)
{
    // The file name goes in last, so a percent sign in it is not taken for a place marker.
    return CompareText::tr("%1 setting(s) of %2 written to the module.").arg(count).arg(fileName);
}

QString UnpluggedMessage()
{
    return CompareText::tr("The module was unplugged; its settings were not written.");
}

QString LiveVideoLine(const QStringList& inputs)
{
    if (inputs.isEmpty())
        return QString();
    return QCoreApplication::translate("MainWindow", "<p>Live video on %1 stops while the converter restarts.")
        .arg(inputs.join(QStringLiteral(", ")));
}

QStringList HistoryHeaders()
{
    return {HistoryText::tr("Time"), HistoryText::tr("Action"), HistoryText::tr("From"), HistoryText::tr("To"), HistoryText::tr("Result"),
            HistoryText::tr("Message"), HistoryText::tr("User")};
}

QString HistoryActionText(const QString& action)
{
    // The record holds fixed English words, so they are compared as they stand and only the
    // returned text is translated.
    if (action == QLatin1String("update"))
        return HistoryText::tr("update");
    if (action == QLatin1String("settings-file"))
        return HistoryText::tr("settings file");
    if (action == QLatin1String("settings-compare"))
        return HistoryText::tr("settings compare");
    if (action == QLatin1String("revert"))
        return HistoryText::tr("revert");
    if (action == QLatin1String("identity"))
        return HistoryText::tr("identity");
    if (action == QLatin1String("enforce"))
        return HistoryText::tr("enforce");
    return action;
}

QString HistoryResultText(const QString& result)
{
    if (result == QLatin1String("succeeded"))
        return HistoryText::tr("succeeded");
    if (result == QLatin1String("failed"))
        return HistoryText::tr("failed");
    if (result == QLatin1String("cancelled"))
        return HistoryText::tr("cancelled");
    if (result == QLatin1String("skipped"))
        return HistoryText::tr("skipped");
    return result;
}

QStringList HistoryCells(const HistoryRecord& r)
{
    // The order matches HistoryHeaders and the column numbers in HistoryDialog.cpp; change all
    // three together.
    QStringList cells{r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), HistoryActionText(r.action),
                      r.from, r.to, HistoryResultText(r.result), r.message, r.user};
    // Text from a file is shown with its control characters written out.
    for (QString& cell : cells)
        cell = ShownText::Escaped(cell);
    return cells;
}

QString HistoryCaption(const QString& serial, const QString& path, int count)
{
    if (serial.isEmpty())
        return HistoryText::tr("Every module: %n record(s) in %1", nullptr, count).arg(path);
    // Both values go in with one call, so a serial holding "%2" is not filled in with the path.
    return HistoryText::tr("Module %1: %n record(s) in %2", nullptr, count).arg(serial, path);
}

QString CellToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Markup makes the tooltip wrap its lines; the text itself is escaped.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

}
