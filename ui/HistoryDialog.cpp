/*
 * Reads the history file once, when the dialog is made, and shows its records in a read-only table
 * with the chosen record's message below. CompareSettingsText supplies the headers, cells and
 * tooltips, and the two column numbers here must agree with its order. Filling the table marks the
 * results to be coloured; ApplyColors reads those marks at the end of construction and again when
 * the palette changes, so a theme change needs no second read of the file.
 */
#include "ui/HistoryDialog.h"

#include "app/ModuleHistory.h"
#include "ui/CompareSettingsText.h"
#include "ui/DialogColors.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QEvent>

#include <algorithm>

namespace
{
constexpr int kResultColumn = 4;
constexpr int kMessageColumn = 5;
}

HistoryDialog::HistoryDialog(const QString& serial, const QString& path, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mHistoryDialog"));
    setWindowTitle(serial.isEmpty() ? tr("History") : tr("History of %1").arg(serial));
    resize(760, 420);

    QString error;
    QList<HistoryRecord> records = ModuleHistory::Read(path, serial, &error);
    // Read's order is turned round here, before any row is made, so row i of the table is
    // records[i].
    std::reverse(records.begin(), records.end());

    auto* layout = new QVBoxLayout(this);
    // An error takes the caption's place; the table below is still built, from whatever records
    // Read returned.
    auto* caption = new QLabel(error.isEmpty() ? CompareSettingsText::HistoryCaption(serial, path, records.size()) : error, this);
    caption->setObjectName(QStringLiteral("mHistoryCaptionLabel"));
    caption->setWordWrap(true);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption);

    const QStringList headers = CompareSettingsText::HistoryHeaders();
    mTable = new QTableWidget(records.size(), headers.size(), this);
    QTableWidget* table = mTable;
    table->setObjectName(QStringLiteral("mHistoryTable"));
    table->setAccessibleName(tr("History records"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(false);
    for (int i = 0; i < records.size(); ++i) {
        const QStringList cells = CompareSettingsText::HistoryCells(records[i]);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // However narrow its column, the cell's whole text is in its tooltip.
            item->setToolTip(CompareSettingsText::CellToolTip(cells[c]));
            // The record's own word is tested, not the cell, whose text is translated. "cancelled"
            // and "skipped" are marked as well as "failed".
            if (c == kResultColumn && records[i].result != QLatin1String("succeeded"))
                item->setData(Qt::UserRole, true); // marked in the palette's colours
            table->setItem(i, c, item);
        }
    }
    table->resizeColumnsToContents();
    // The other columns have just been fitted to their contents; the message column takes the
    // width that is left, which is why the last one is not stretched.
    table->horizontalHeader()->setSectionResizeMode(kMessageColumn, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    // The whole message of the chosen record, however narrow its column.
    mMessageLabel = new QLabel(this);
    mMessageLabel->setObjectName(QStringLiteral("mHistoryMessageLabel"));
    mMessageLabel->setWordWrap(true);
    // Plain text keeps a message that holds markup from being rendered as such.
    mMessageLabel->setTextFormat(Qt::PlainText);
    mMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mMessageLabel->setAccessibleName(tr("Message of the chosen record"));
    layout->addWidget(mMessageLabel);
    connect(table, &QTableWidget::currentCellChanged, this, [this](int row) { ShowMessageOf(row); });
    if (table->rowCount() > 0)
        table->setCurrentCell(0, kMessageColumn);
    // In an empty table no cell becomes current and no signal comes, so this call, with row -1,
    // hides the label.
    ShowMessageOf(table->currentRow());
    ApplyColors();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void HistoryDialog::ShowMessageOf(int row)
{
    const QTableWidgetItem* item = row >= 0 ? mTable->item(row, kMessageColumn) : nullptr;
    const QString text = item ? item->text() : QString();
    mMessageLabel->setText(text.isEmpty() ? QString() : tr("Message: %1").arg(text));
    mMessageLabel->setVisible(!text.isEmpty());
}

void HistoryDialog::ApplyColors()
{
    const DialogColors::Colors colors = DialogColors::For(palette());
    for (int i = 0; i < mTable->rowCount(); ++i)
        if (QTableWidgetItem* item = mTable->item(i, kResultColumn); item && item->data(Qt::UserRole).toBool())
            item->setForeground(colors.failed);
}

void HistoryDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // mTable is null until the constructor has made the table, and a change event may arrive
    // before that.
    if (event->type() == QEvent::PaletteChange && mTable)
        ApplyColors();
}
