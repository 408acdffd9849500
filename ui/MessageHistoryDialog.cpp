/*
 * Shows a message history as read-only text. The history is held by reference, so it must outlive
 * the dialog. The constructor builds the widgets and then calls Refresh(), which rebuilds the
 * whole text; nothing here listens for new messages, so the owner calls Refresh() again after
 * adding one.
 */
#include "ui/MessageHistoryDialog.h"

#include "ui/MessageHistory.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

MessageHistoryDialog::MessageHistoryDialog(const MessageHistory& history, QWidget* parent)
    : QDialog(parent)
    , mHistory(history)
{
    setObjectName(QStringLiteral("mMessageHistoryDialog"));
    setWindowTitle(tr("Messages"));
    mText = new QPlainTextEdit(this);
    mText->setObjectName(QStringLiteral("mMessageHistoryText"));
    mText->setReadOnly(true);
    mText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mText->setAccessibleName(tr("Messages of the status line"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mText);
    layout->addWidget(buttons);
    resize(620, 320);
    Refresh();
}

void MessageHistoryDialog::Refresh()
{
    QStringList lines;
    for (const MessageHistory::Entry& entry : mHistory.Entries())
        lines << MessageHistory::LineText(entry);
    if (lines.isEmpty())
        lines << tr("No messages yet.");
    mText->setPlainText(lines.join(QLatin1Char('\n')));
    // Set after the text, because the scroll range depends on it.
    mText->verticalScrollBar()->setValue(mText->verticalScrollBar()->maximum());
}
