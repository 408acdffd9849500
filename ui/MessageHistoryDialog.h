#pragma once

#include <QDialog>

class MessageHistory;
class QPlainTextEdit;

// The messages of the status line, oldest first, to read and copy. Shows the
// history as it stands when opened or refreshed.
class MessageHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageHistoryDialog(const MessageHistory& history, QWidget* parent = nullptr);

    // Shows the history again (the newest message last, scrolled into view).
    void Refresh();

private:
    const MessageHistory& mHistory;
    QPlainTextEdit* mText = nullptr;
};
