#pragma once

#include "support/VirtualModules.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QMessageBox;

namespace guitest
{
// Serves events until cond holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Answers the next modal dialog once it shows: `act` gets it and returns
// true when it handled it. Polls, so it may be armed before the click that
// opens the dialog.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<bool(QWidget*)> act);
    ~ModalAnswer();
    bool Done() const { return *mDone; }
    QString Text() const { return *mText; }

private:
    std::shared_ptr<bool> mDone;
    std::shared_ptr<QString> mText;
    std::shared_ptr<bool> mAlive;
};

// Handlers for ModalAnswer.
std::function<bool(QWidget*)> PressButton(int standardButton);
// A message box: clicks its button of that object name.
std::function<bool(QWidget*)> PressNamedButton(const char* name);
// A file dialog: types the name and accepts.
std::function<bool(QWidget*)> ChooseFile(const QString& path);

// Removes every stored preference.
void ClearPreferences();

// The window in a page container, e.g. the unknown page's widget by name.
template <class T>
T* InPage(QWidget* window, const char* container, const char* name)
{
    QWidget* c = window->findChild<QWidget*>(QString::fromLatin1(container));
    return c ? c->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// A window on the virtual modules of `modules`, shown.
std::unique_ptr<MainWindow> MakeWindow(VirtualModules& modules);

// Serves events until the exchanges the window of `widget` started with its
// module have ended and their results are shown.
bool ActionsEnded(QWidget* widget, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Triggers a menu action by its object name, as a click on the menu entry,
// and waits for the exchanges it started (ActionsEnded).
bool Trigger(QWidget* window, const char* actionName);
}
