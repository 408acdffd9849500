#pragma once

#include <QDialog>

// Help > Module History...: what was done to the connected module (every
// module when none is connected), newest first, from the user's history file.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString& serial, const QString& path, QWidget* parent = nullptr);
};
