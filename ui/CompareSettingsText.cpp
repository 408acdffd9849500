#include "ui/CompareSettingsText.h"

#include "model/ShownText.h"

#include <QCoreApplication>

namespace CompareSettingsText
{

namespace
{

QString TrCompare(const char* text)
{
    return QCoreApplication::translate("CompareSettingsDialog", text);
}

QString TrHistory(const char* text)
{
    return QCoreApplication::translate("HistoryDialog", text);
}

QString Cell(const QString& text, int value)
{
    return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

}

QList<RowView> Rows(const SettingsDiff::Result& result)
{
    QList<RowView> rows;
    for (const SettingsDiff::Row& r : SettingsDiff::DifferingFirst(result.rows)) {
        RowView v;
        v.key = r.key;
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
    if (!result.ok)
        return QString();
    const int differing = result.DifferingCount();
    if (differing == 0)
        return TrCompare("The module holds the settings of the file.");
    return TrCompare("%1 of %2 settings differ. Check the ones to write and press Apply.")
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
    for (int i = 0; i < rows.size() && i < checked.size(); ++i)
        if (rows[i].differs && checked[i])
            values << qMakePair(rows[i].key, rows[i].fileValue);
    return values;
}

QString AppliedMessage(int count, const QString& fileName)
{
    return TrCompare("%1 setting(s) of %2 written to the module.").arg(count).arg(fileName);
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
    return {TrHistory("Time"), TrHistory("Action"), TrHistory("From"), TrHistory("To"), TrHistory("Result"),
            TrHistory("Message"), TrHistory("User")};
}

QStringList HistoryCells(const HistoryRecord& r)
{
    QStringList cells{r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.action, r.from, r.to,
                      r.result, r.message, r.user};
    for (QString& cell : cells)
        cell = ShownText::Escaped(cell);
    return cells;
}

QString HistoryCaption(const QString& serial, const QString& path, int count)
{
    if (serial.isEmpty())
        return TrHistory("Every module: %1 record(s) in %2").arg(count).arg(path);
    return TrHistory("Module %1: %2 record(s) in %3").arg(serial).arg(count).arg(path);
}

}
