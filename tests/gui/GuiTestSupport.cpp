/*
 * Lets a test drive the main window from the GUI thread, by serving events while it waits and by
 * answering dialogs from a timer. A modal dialog holds up the call that opens it, so a ModalAnswer
 * is armed beforehand; the dialog's own event loop then serves its timer, which passes the dialog
 * to a handler such as those made here. Trigger() ends in ActionsEnded(), which waits through
 * WaitUntil() for the window's session to finish.
 */
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QTest>
#include <QTimer>

namespace guitest
{

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond()) {
        // After the deadline the condition is asked one last time, so a change that came just
        // before still counts.
        if (std::chrono::steady_clock::now() >= end)
            return cond();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // One more round of events, so that work queued by the change is done before the caller looks.
    QApplication::processEvents();
    return true;
}

ModalAnswer::ModalAnswer(std::function<bool(QWidget*)> act)
    : mDone(std::make_shared<bool>(false))
    , mText(std::make_shared<QString>())
    , mAlive(std::make_shared<bool>(true))
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The timer's callback shares these values instead of using this, so it may run after the
    // ModalAnswer is gone. It then finds alive false and deletes its timer.
    auto done = mDone;
    auto text = mText;
    auto alive = mAlive;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, done, text, alive] {
        if (!*alive) {
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            *text = box->text();
        // The text is stored before this call, as a click may close the box. If the handler
        // declines, the timer keeps running and tries again 20 ms later, with whichever dialog is
        // active then.
        if (act(modal)) {
            *done = true;
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

ModalAnswer::~ModalAnswer()
{
    *mAlive = false;
}

std::function<bool(QWidget*)> PressNamedButton(const char* name)
{
    const QString objectName = QString::fromLatin1(name);
    return [objectName](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QAbstractButton* b = box ? box->findChild<QAbstractButton*>(objectName) : nullptr;
        if (!b)
            return false;
        b->click();
        return true;
    };
}

std::function<bool(QWidget*)> PressButton(int standardButton)
{
    return [standardButton](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        QAbstractButton* b = box->button(QMessageBox::StandardButton(standardButton));
        if (!b)
            return false;
        b->click();
        return true;
    };
}

std::function<bool(QWidget*)> ChooseFile(const QString& path)
{
    return [path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog)
            return false;
        // This field exists in Qt's own file dialog, not in a native one, hence
        // AA_DontUseNativeDialogs in GuiTestMain.cpp.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return false;
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    };
}

void ClearPreferences()
{
    // The names must match those set in GuiTestMain.cpp, or another store would be cleared.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    store.clear();
    store.sync();
}

std::unique_ptr<MainWindow> MakeWindow(VirtualModules& modules)
{
    MainWindowOptions options;
    options.portPattern = modules.Pattern();
    options.baseDir = VirtualModules::DemoDir();
    auto w = std::make_unique<MainWindow>(options);
    w->Session().Chain().SetReconnectWait(150, 100);
    w->show();
    return w;
}

bool ActionsEnded(QWidget* widget, std::chrono::milliseconds deadline)
{
    // From a dialog of the window too.
    QWidget* top = widget ? widget->window() : nullptr;
    auto* window = qobject_cast<MainWindow*>(top);
    // Goes up one parent window at most; a dialog opened from another dialog gives false.
    if (!window && top && top->parentWidget())
        window = qobject_cast<MainWindow*>(top->parentWidget()->window());
    if (!window)
        return false;
    ModuleSession& session = window->Session();
    return WaitUntil([&session] { return !session.ActionRunning(); }, deadline);
}

bool Trigger(QWidget* window, const char* actionName)
{
    auto* action = window->findChild<QAction*>(QString::fromLatin1(actionName));
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    // What the action started with the module has ended.
    return ActionsEnded(window);
}

}
