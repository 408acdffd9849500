#pragma once

#include "ui/MessageHistory.h"

#include <QFontMetrics>
#include <QObject>
#include <QPointer>
#include <QString>

class MessageHistoryDialog;
class QLabel;

// The window's one-line status line on a label: a message that does not fit
// is shown cut short with "…" and whole in the label's tooltip, and every
// message is kept in a history the user can open (a click on the line). The
// label's text stays the whole message (for screen readers and tests); only
// its drawing is cut.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    explicit StatusLine(QLabel* label);

    void Show(const QString& message);
    // Keeps a message shown elsewhere (the update message line) in the
    // history, without showing it here.
    void Remember(const QString& message);
    const MessageHistory& History() const { return mHistory; }
    // Shows the message history beside the window (one dialog, raised when
    // already open); a click on the line does the same.
    void OpenHistory();
    // The text as drawn: the message, or its start with "…" when it does not fit.
    QString ShownText() const;

    // The text drawn for `text` in `width` pixels of `metrics`.
    static QString Fitted(const QString& text, const QFontMetrics& metrics, int width);
    // The label's tooltip for a message: the whole text when it is cut, else none.
    static QString ToolTipFor(const QString& text, const QString& shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateToolTip();

    QLabel* mLabel;
    MessageHistory mHistory;
    QPointer<MessageHistoryDialog> mDialog;
};
