/*
 * Makes a plain QLabel a clickable status line by filtering its events instead of subclassing it.
 * Show() records a message, then sets the label's text and tooltip; the paint event draws a
 * shortened copy. Drawing and tooltip both take that copy from ShownText(), so they agree on what
 * was cut. The history dialog reads the history owned here and is refreshed after an addition
 * while it is visible.
 */
#include "ui/StatusLine.h"

#include "model/ShownText.h"

#include "ui/MessageHistoryDialog.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

// The label is also the parent, so it deletes this object together with the history.
StatusLine::StatusLine(QLabel* label) : QObject(label), mLabel(label)
{
    mLabel->installEventFilter(this);
    mLabel->setCursor(Qt::PointingHandCursor);
    mLabel->setWhatsThis(tr("The last message. Click it to see the earlier ones."));
}

void StatusLine::Show(const QString& text)
{
    // Messages carry names and file names: their controls are written out.
    const QString message = ShownText::ForTerminal(text);
    mHistory.Add(message);
    if (mLabel->text() != message)
        mLabel->setText(message);
    UpdateToolTip();
    if (mDialog && mDialog->isVisible())
        mDialog->Refresh();
}

void StatusLine::Remember(const QString& message)
{
    mHistory.Add(message);
    if (mDialog && mDialog->isVisible())
        mDialog->Refresh();
}

void StatusLine::OpenHistory()
{
    // WA_DeleteOnClose deletes the dialog once it is closed, which turns the QPointer null, so the
    // next click builds a new one.
    if (!mDialog) {
        mDialog = new MessageHistoryDialog(mHistory, mLabel->window());
        mDialog->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        mDialog->Refresh();
    }
    mDialog->show();
    mDialog->raise();
    mDialog->activateWindow();
}

QString StatusLine::ShownText() const
{
    return Fitted(mLabel->text(), mLabel->fontMetrics(), mLabel->contentsRect().width());
}

QString StatusLine::Fitted(const QString& text, const QFontMetrics& metrics, int width)
{
    // One line: line breaks in a message are shown as spaces.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return metrics.elidedText(line, Qt::ElideRight, width);
}

QString StatusLine::ToolTipFor(const QString& text, const QString& shown)
{
    // Compared with the text as drawn: "a\nb" is drawn as "a b" and so gets a tooltip even when it
    // fits.
    return shown == text ? QString() : text;
}

void StatusLine::UpdateToolTip()
{
    const QString tip = ToolTipFor(mLabel->text(), ShownText());
    if (mLabel->toolTip() != tip)
        mLabel->setToolTip(tip);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mLabel)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // Rich text is left to the label.
        if (mLabel->textFormat() == Qt::RichText ||
            (mLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(mLabel->text())))
            return false;
        // Drawn as the label would, with the text cut to its width.
        QPainter painter(mLabel);
        mLabel->style()->drawItemText(&painter, mLabel->contentsRect(), int(mLabel->alignment()) | Qt::TextSingleLine,
                                      mLabel->palette(), mLabel->isEnabled(), ShownText(), mLabel->foregroundRole());
        // Stops the label's own painting, which would draw the uncut text as well.
        return true;
    }
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Width and font decide where the text is cut, so the tooltip can change without a new
        // message.
        UpdateToolTip();
        return false;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            OpenHistory();
            return true;
        }
        return false;
    default:
        return false;
    }
}
