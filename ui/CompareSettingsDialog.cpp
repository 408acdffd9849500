#include "ui/CompareSettingsDialog.h"

#include "app/ModuleSettings.h"
#include "app/ModuleSession.h"
#include "app/DeviceSettingsFile.h"
#include "config/CConfigBlockIF.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
enum Column
{
    kMarkColumn,
    kSettingColumn,
    kModuleColumn,
    kFileColumn,
    kColumnCount,
};
}

CompareSettingsDialog::CompareSettingsDialog(ModuleSession& session, const QString& fileName, QWidget* parent)
    : QDialog(parent)
    , mSession(session)
    , mFileName(fileName)
{
    setObjectName(QStringLiteral("mCompareSettingsDialog"));
    setWindowTitle(tr("Compare with %1").arg(QFileInfo(fileName).fileName()));
    resize(620, 460);

    auto* layout = new QVBoxLayout(this);
    mWarningLabel = new QLabel(this);
    mWarningLabel->setObjectName(QStringLiteral("mCompareWarningLabel"));
    mWarningLabel->setWordWrap(true);
    mWarningLabel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    layout->addWidget(mWarningLabel);
    mSummaryLabel = new QLabel(this);
    mSummaryLabel->setObjectName(QStringLiteral("mCompareSummaryLabel"));
    mSummaryLabel->setWordWrap(true);
    layout->addWidget(mSummaryLabel);

    mTable = new QTableWidget(0, kColumnCount, this);
    mTable->setObjectName(QStringLiteral("mCompareTable"));
    mTable->setHorizontalHeaderLabels({QString(), tr("Setting"), tr("Module"), tr("File")});
    mTable->verticalHeader()->hide();
    mTable->setSelectionMode(QAbstractItemView::NoSelection);
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->horizontalHeader()->setSectionResizeMode(kMarkColumn, QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setSectionResizeMode(kSettingColumn, QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setSectionResizeMode(kModuleColumn, QHeaderView::Stretch);
    mTable->horizontalHeader()->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
    layout->addWidget(mTable, 1);

    mNotesLabel = new QLabel(this);
    mNotesLabel->setObjectName(QStringLiteral("mCompareNotesLabel"));
    mNotesLabel->setWordWrap(true);
    layout->addWidget(mNotesLabel);

    auto* buttons = new QDialogButtonBox(this);
    mApplyButton = buttons->addButton(tr("Apply"), QDialogButtonBox::ApplyRole);
    mApplyButton->setObjectName(QStringLiteral("mCompareApplyButton"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("mCompareCloseButton"));
    layout->addWidget(buttons);
    connect(mApplyButton, &QPushButton::clicked, this, &CompareSettingsDialog::Apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(mTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { UpdateApplyButton(); });

    Compare();
}

void CompareSettingsDialog::Compare()
{
    const CConfigBlockIF* block = mSession.Settings().ConfigBlock();
    if (!block || !mSession.Settings().SettingsReadable()) {
        mResult = SettingsDiff::Result();
        mResult.ok = false;
        mResult.error = block ? tr("The module's settings could not be read (%1); there is nothing to compare.")
                                    .arg(mSession.Settings().SettingsUnreadableCause())
                              : tr("The connected module has no settings to compare.");
    } else {
        mResult = SettingsDiff::ModuleAgainstFile(*block, mFileName);
    }
    Fill();
}

void CompareSettingsDialog::Fill()
{
    mRows = CompareSettingsText::Rows(mResult);
    mWarningLabel->setText(mResult.ok ? QString() : mResult.error);
    mWarningLabel->setVisible(!mResult.ok);
    mSummaryLabel->setText(CompareSettingsText::Summary(mResult));
    mNotesLabel->setText(mResult.notes.join(QLatin1Char('\n')));
    mNotesLabel->setVisible(!mResult.notes.isEmpty());
    mTable->setVisible(mResult.ok);

    const QSignalBlocker blocker(mTable);
    mTable->setRowCount(mRows.size());
    for (int i = 0; i < mRows.size(); ++i) {
        const CompareSettingsText::RowView& r = mRows[i];
        auto* mark = new QTableWidgetItem(r.differs ? CompareSettingsText::DifferenceMark() : QString());
        mark->setFlags(r.differs ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        if (r.differs)
            mark->setCheckState(Qt::Checked);
        mTable->setItem(i, kMarkColumn, mark);
        const QString cells[] = {r.setting, r.module, r.file};
        for (int c = kSettingColumn; c < kColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c - kSettingColumn]);
            item->setFlags(Qt::ItemIsEnabled);
            if (r.differs) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(0xff, 0xf2, 0xcc));
            } else {
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            }
            mTable->setItem(i, c, item);
        }
    }
    UpdateApplyButton();
}

void CompareSettingsDialog::UpdateApplyButton()
{
    bool any = false;
    for (int i = 0; i < mTable->rowCount(); ++i)
        any = any || (mTable->item(i, kMarkColumn) && mTable->item(i, kMarkColumn)->checkState() == Qt::Checked);
    mApplyButton->setEnabled(any);
}

void CompareSettingsDialog::Apply()
{
    QList<bool> checked;
    for (int i = 0; i < mTable->rowCount(); ++i)
        checked << (mTable->item(i, kMarkColumn)->checkState() == Qt::Checked);
    const QList<QPair<QString, int>> values = CompareSettingsText::CheckedValues(mRows, checked);
    if (values.isEmpty())
        return;
    // Written and read back off the GUI thread; the table shows the result
    // when it comes (the dialog may be closed meanwhile).
    ModuleSession* session = &mSession;
    const QString file = mFileName;
    const auto r = std::make_shared<ModuleSettings::Result>();
    const QPointer<CompareSettingsDialog> self(this);
    mApplyButton->setEnabled(false);
    const bool started = session->RunAction([session, values, file, r] { *r = session->Settings().WriteSettings(values, file); },
                                            [self, r, values] {
                                                if (self)
                                                    self->ShowApplied(*r, int(values.size()));
                                            });
    if (!started)
        UpdateApplyButton();
}

void CompareSettingsDialog::ShowApplied(const ModuleSettings::Result& r, int count)
{
    if (r.ok) {
        mWritten += count;
        mLastMessage = r.message.isEmpty() ? CompareSettingsText::AppliedMessage(count, mFileName) : r.message;
    } else {
        mLastMessage = r.message;
    }
    // What the module holds now, against the file.
    Compare();
    if (!r.ok) {
        mWarningLabel->setText(r.message);
        mWarningLabel->setVisible(true);
    }
}
