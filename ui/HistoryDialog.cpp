#include "ui/HistoryDialog.h"

#include "app/ModuleHistory.h"
#include "ui/CompareSettingsText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

HistoryDialog::HistoryDialog(const QString& serial, const QString& path, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mHistoryDialog"));
    setWindowTitle(serial.isEmpty() ? tr("History") : tr("History of %1").arg(serial));
    resize(760, 420);

    QString error;
    QList<HistoryRecord> records = ModuleHistory::Read(path, serial, &error);
    std::reverse(records.begin(), records.end());

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(error.isEmpty() ? CompareSettingsText::HistoryCaption(serial, path, records.size()) : error, this);
    caption->setObjectName(QStringLiteral("mHistoryCaptionLabel"));
    caption->setWordWrap(true);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption);

    const QStringList headers = CompareSettingsText::HistoryHeaders();
    auto* table = new QTableWidget(records.size(), headers.size(), this);
    table->setObjectName(QStringLiteral("mHistoryTable"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(false);
    for (int i = 0; i < records.size(); ++i) {
        const QStringList cells = CompareSettingsText::HistoryCells(records[i]);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            if (c == 4 && records[i].result != QLatin1String("succeeded"))
                item->setForeground(QColor(0xb0, 0, 0));
            table->setItem(i, c, item);
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    layout->addWidget(table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
