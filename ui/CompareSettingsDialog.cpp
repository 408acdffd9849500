/*
 * Shows the connected module's settings beside those of a settings file and writes the checked
 * differences to the module. Compare produces mResult, Fill turns it into mRows and the table, and
 * ApplyColors and UpdateApplyButton finish the display. Apply collects the checked rows and has
 * the session write them in an action; ShowApplied then reports the outcome and compares again.
 * Table row i and mRows[i] stand for the same setting throughout, so the two must be filled
 * together and the table must not be reordered on its own.
 */
#include "ui/CompareSettingsDialog.h"

#include "app/ModuleSettings.h"
#include "app/ModuleSession.h"
#include "app/DeviceSettingsFile.h"
#include "config/CConfigBlockIF.h"
#include "link/CSerialIF.h"
#include "ui/DialogColors.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The mark column has to stay first and the three text columns together after it: loops run from
// kSettingColumn to kColumnCount, and Fill picks the cell text by c - kSettingColumn.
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
    layout->addWidget(mWarningLabel);
    mSummaryLabel = new QLabel(this);
    mSummaryLabel->setObjectName(QStringLiteral("mCompareSummaryLabel"));
    mSummaryLabel->setWordWrap(true);
    layout->addWidget(mSummaryLabel);

    mTable = new QTableWidget(0, kColumnCount, this);
    mTable->setObjectName(QStringLiteral("mCompareTable"));
    mTable->setAccessibleName(tr("Settings of the module and of the file"));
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
    // Ticking or clearing a check mark arrives here as an item change and may enable or disable
    // Apply.
    connect(mTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { UpdateApplyButton(); });
    // A module identified again meanwhile (plugged in again, or another
    // one): the table shows what it holds now.
    connect(&mSession, &ModuleSession::ModuleIdentified, this, [this] {
        // Skipped while an action runs; after a write of this dialog, ShowApplied compares anyway.
        if (!mSession.ActionRunning())
            Compare();
    });

    Compare();
}

void CompareSettingsDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The warning label is created before the table, so a table that exists means that ApplyColors
    // finds both.
    if (event->type() == QEvent::PaletteChange && mTable)
        ApplyColors();
}

void CompareSettingsDialog::ApplyColors()
{
    const DialogColors::Colors colors = DialogColors::For(palette());
    mWarningLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colors.warning.name()));
    // Setting a colour counts as an item change; without the blocker each one would run
    // UpdateApplyButton.
    const QSignalBlocker blocker(mTable);
    // Bounded by both counts, since a colour needs a table row as well as its entry in mRows.
    for (int i = 0; i < mTable->rowCount() && i < mRows.size(); ++i) {
        for (int c = kSettingColumn; c < kColumnCount; ++c) {
            QTableWidgetItem* item = mTable->item(i, c);
            if (!item)
                continue;
            if (mRows[i].differs) {
                item->setBackground(colors.differsBackground);
                item->setForeground(colors.differsText);
            } else {
                // An empty brush takes back an earlier highlight and leaves the view's own
                // background.
                item->setBackground(QBrush());
                item->setForeground(colors.sameText);
            }
        }
        if (QTableWidgetItem* mark = mTable->item(i, kMarkColumn)) {
            mark->setBackground(mRows[i].differs ? QBrush(colors.differsBackground) : QBrush());
            mark->setForeground(mRows[i].differs ? colors.differsText : colors.sameText);
        }
    }
}

void CompareSettingsDialog::Compare()
{
    // Without a config block, or with settings that could not be read, a failed result is built
    // here, so that Fill has one path for both outcomes and shows the error in place of the table.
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

    // Keeps the table's itemChanged signal quiet while rows are half built, which is why
    // UpdateApplyButton is called by hand at the end. The view still redraws, because its model is
    // a separate object that is not blocked.
    const QSignalBlocker blocker(mTable);
    mTable->setRowCount(mRows.size());
    for (int i = 0; i < mRows.size(); ++i) {
        const CompareSettingsText::RowView& r = mRows[i];
        auto* mark = new QTableWidgetItem(r.differs ? CompareSettingsText::DifferenceMark() : QString());
        // Only a differing row can be ticked, and it starts ticked. Every refill therefore ticks
        // the remaining differences again, also those the user had cleared.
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
            }
            // The whole text where the column cuts it.
            item->setToolTip(cells[c - kSettingColumn]);
            mTable->setItem(i, c, item);
        }
    }
    ApplyColors();
    UpdateApplyButton();
}

void CompareSettingsDialog::UpdateApplyButton()
{
    bool any = false;
    for (int i = 0; i < mTable->rowCount(); ++i)
        any = any || (mTable->item(i, kMarkColumn) && mTable->item(i, kMarkColumn)->checkState() == Qt::Checked);
    // Rows without a check box read as unchecked, so a module equal to the file leaves Apply
    // disabled.
    mApplyButton->setEnabled(any);
}

void CompareSettingsDialog::Apply()
{
    // One entry for each table row, in row order, so that CheckedValues can match it with mRows by
    // index.
    QList<bool> checked;
    for (int i = 0; i < mTable->rowCount(); ++i)
        checked << (mTable->item(i, kMarkColumn)->checkState() == Qt::Checked);
    const QList<QPair<QString, int>> values = CompareSettingsText::CheckedValues(mRows, checked);
    if (values.isEmpty())
        return;
    // Written and read back off the GUI thread; the table shows the result
    // when it comes (the dialog may be closed meanwhile).
    ModuleSession* session = &mSession;
    // The write works on copies and on the session pointer, not on the dialog, which may be gone
    // before it ends. The session itself has to outlive the action.
    const QString file = mFileName;
    // Shared by the two lambdas: the first stores the result of the write, the second reads it
    // afterwards.
    const auto r = std::make_shared<ModuleSettings::Result>();
    // Becomes null when the dialog is destroyed, and the completion then does nothing.
    const QPointer<CompareSettingsDialog> self(this);
    // Disabled before the start, so that a second click cannot ask for the same write again while
    // this one runs.
    mApplyButton->setEnabled(false);
    // Taken before the write, so that a failure is judged by the port the write began on, even if
    // the session has lost its connection by then.
    const int port = session->ConnectedPort();
    const bool started = session->RunAction([session, values, file, r] { *r = session->Settings().WriteSettings(values, file); },
                                            [self, r, values, port] {
                                                if (self)
                                                    self->ShowApplied(*r, int(values.size()), port);
                                            });
    // No action began, so no completion will refresh the button; it is set from the check marks
    // again.
    if (!started)
        UpdateApplyButton();
}

// Chooses the message in order: success, then a port that has gone, then the error of the write
// itself. On success a message from the write takes precedence over the general one with the
// count.
void CompareSettingsDialog::ShowApplied(const ModuleSettings::Result& r, int count, int port)
{
    if (r.ok) {
        mWritten += count;
        mLastMessage = r.message.isEmpty() ? CompareSettingsText::AppliedMessage(count, mFileName) : r.message;
    } else if (PortGone(port)) {
        // Unplugged under the write: not a module that stopped answering.
        mLastMessage = CompareSettingsText::UnpluggedMessage();
    } else {
        mLastMessage = r.message;
    }
    // Said now, while it is true; nothing is repeated when the dialog closes.
    if (!mLastMessage.isEmpty())
        emit StatusMessage(mLastMessage);
    // What the module holds now, against the file.
    Compare();
    // Has to follow Compare, because Fill sets the warning label anew from the comparison and
    // would wipe out the text of the failed write.
    if (!r.ok) {
        mWarningLabel->setText(mLastMessage);
        mWarningLabel->setVisible(true);
    }
}

bool CompareSettingsDialog::PortGone(int port)
{
    // A negative port names no device to look up, so the session's connection state decides.
    if (port < 0)
        return !mSession.IsConnected();
    // Gone means that the port has a path and nothing exists there any more. An empty path proves
    // nothing and counts as still present, so the write's own error is shown.
    const QString path = mSession.AppIF().GetSerialIF()->PortPath(port);
    return !path.isEmpty() && !QFileInfo::exists(path);
}
