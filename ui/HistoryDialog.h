#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

// Help > Module History...: what was done to the connected module (every
// module when none is connected), newest first, from the user's history file.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString& serial, const QString& path, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The chosen record's whole message below the table.
    void ShowMessageOf(int row);
    // The failed results in the palette's colours.
    void ApplyColors();

    QTableWidget* mTable = nullptr;
    QLabel* mMessageLabel = nullptr;
};
