#pragma once

#include "app/ModuleSettings.h"
#include "ui/CompareSettingsText.h"

#include <QDialog>

class ModuleSession;
class QLabel;
class QPushButton;
class QTableWidget;

// File > Compare with Settings File...: the connected module's settings
// beside a settings file's, one row per setting, differing rows first and
// marked, each with a checkbox. Apply writes the checked file values in one
// write of the configuration word and reads it back; Close leaves the module
// as it is.
class CompareSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    CompareSettingsDialog(ModuleSession& session, const QString& fileName, QWidget* parent = nullptr);

    // Settings written by Apply while the dialog was open.
    int WrittenCount() const { return mWritten; }
    // The status line text of the last Apply (empty before one).
    QString LastMessage() const { return mLastMessage; }

signals:
    // The result of an Apply, for the status line, when it comes.
    void StatusMessage(const QString& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void Compare();
    void Fill();
    void Apply();
    // The result of Apply's write and read-back, when it comes.
    void ShowApplied(const ModuleSettings::Result& r, int count, int port);
    // The module's port has gone from the system (the module was unplugged).
    bool PortGone(int port);
    // The colours of the warning and the rows, from the palette.
    void ApplyColors();
    void UpdateApplyButton();

    ModuleSession& mSession;
    QString mFileName;
    SettingsDiff::Result mResult;
    QList<CompareSettingsText::RowView> mRows;
    QLabel* mWarningLabel = nullptr;
    QLabel* mSummaryLabel = nullptr;
    QLabel* mNotesLabel = nullptr;
    QTableWidget* mTable = nullptr;
    QPushButton* mApplyButton = nullptr;
    int mWritten = 0;
    QString mLastMessage;
};
