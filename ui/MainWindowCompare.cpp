// The window's File > Compare with Settings File..., Help > Module History...
// and the live video line of the update question.
#include "app/ModuleSettings.h"
#include "ui/MainWindow.h"

#include "app/LiveVideoCheck.h"
#include "app/ModuleHistory.h"
#include "app/ModuleSession.h"
#include "engine/CCmdEngine.h"
#include "pages/ActionRefusal.h"
#include "ui/CompareSettingsDialog.h"
#include "ui/CompareSettingsText.h"
#include "ui/HistoryDialog.h"

#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>

void MainWindow::CompareWithSettingsFile()
{
    if (RefusedWhileBusy())
        return;
    QString reason;
    // The null test comes first because the refusal check dereferences the session.
    if (!mSession || ActionRefusal::Refused(*mSession, &reason)) {
        PostAppStatusMessage(reason);
        return;
    }
    const QString name = QFileDialog::getOpenFileName(this, tr("Compare with Settings File"));
    if (name.isEmpty())
        return;
    CompareSettingsDialog dialog(*mSession, name, this);
    // Apply's result is said when it comes, not again after Close: the
    // module may have changed meanwhile.
    connect(&dialog, &CompareSettingsDialog::StatusMessage, this, &MainWindow::PostAppStatusMessage);
    dialog.exec();
    // The dialog ran its own event loop, in which the connection can change, so it is tested again
    // here; nothing is redrawn when nothing was written.
    if (dialog.WrittenCount() > 0 && mSession->IsConnected() && mSession->Settings().ConfigBlock())
        RefreshDevicePage();
}

void MainWindow::ShowHistory()
{
    // Without a connected module the dialog still opens, with an empty serial.
    const QString serial = mSession && mSession->IsConnected()
        ? mSession->Engine().Module().mSerialNumber : QString();
    HistoryDialog dialog(serial, ModuleHistory::FilePath(), this);
    dialog.exec();
}

QString MainWindow::LiveVideoLine()
{
    if (!mSession || !mSession->IsConnected())
        return QString();
    return CompareSettingsText::LiveVideoLine(LiveVideoCheck::LiveInputs(*mSession));
}

void MainWindow::WatchHistoryNotice()
{
    // The sink can be called after the window is gone, so it holds a QPointer, which turns null on
    // destruction, and not a bare this. The queued call posts the notice later, from the event
    // loop of the window's thread, not from inside the code that raised it; hence the second test.
    QPointer<MainWindow> self(this);
    ModuleHistory::SetNoticeSink([self](const QString& notice) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, notice] {
                if (self)
                    self->PostAppStatusMessage(notice);
            }, Qt::QueuedConnection);
    });
}
