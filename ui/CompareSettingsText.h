#pragma once

#include "app/ModuleHistory.h"
#include "app/SettingsDiff.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the Compare with Settings File dialog and the History dialog show,
// decided without widgets.
namespace CompareSettingsText
{

struct RowView
{
    QString key;     // settings file key
    QString setting; // the key as the dialog names it (without the underscore)
    QString module;  // "Interlaced (2)"
    QString file;
    bool differs = false; // marked, with a checkbox
    int fileValue = 0;    // what Apply writes
};

// Differing rows first, each part in settings file order.
QList<RowView> Rows(const SettingsDiff::Result& result);
// The mark of a differing row's first column.
QString DifferenceMark();
// "2 of 13 settings differ." / "The module holds the settings of the file."
QString Summary(const SettingsDiff::Result& result);
// The notes (unknown keys, values outside their lists) and the error in one text.
QString Notes(const SettingsDiff::Result& result);
// The values of the checked rows: (settings file key, file value).
QList<QPair<QString, int>> CheckedValues(const QList<RowView>& rows, const QList<bool>& checked);
// The status line after Apply.
QString AppliedMessage(int count, const QString& fileName);
// Apply's failure when the module was unplugged under it.
QString UnpluggedMessage();

// The question's line naming the inputs whose live video an update stops;
// empty when there are none.
QString LiveVideoLine(const QStringList& inputs);

// The History dialog's columns and rows; the record's action and result
// words in the user's language (a word this version does not know as it is).
QStringList HistoryHeaders();
QString HistoryActionText(const QString& action);
QString HistoryResultText(const QString& result);
QStringList HistoryCells(const HistoryRecord& record);
// The line above the table: whose history it is and where it is kept.
QString HistoryCaption(const QString& serial, const QString& path, int count);
// A cell's tooltip: the cell's whole text, broken into lines where it is
// long and shown as it stands (never read as markup); none for an empty cell.
QString CellToolTip(const QString& text);

}
