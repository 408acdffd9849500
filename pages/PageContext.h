#pragma once

#include <QString>

class ModuleSession;
class QAction;

// The Info tab recall values: the texts last submitted with each Set button.
struct RecallValues
{
    QString name;
    QString type;
    QString assembly;
    QString serial;
};

// What a device page needs from the window that holds it.
class PageContext
{
public:
    virtual ~PageContext() = default;

    // The session of the module the page shows.
    virtual ModuleSession& Session() = 0;
    // The full refresh cycle of the visible page.
    virtual void RefreshDevicePage() = 0;
    // The global status line.
    virtual void PostAppStatusMessage(const QString& message) = 0;
    virtual RecallValues& Recall() = 0;
    // The tab last chosen on any page.
    virtual int CurrentTabIndex() const = 0;
    virtual void SetCurrentTabIndex(int index) = 0;
    // Renames the selected device list entry after its module's name.
    virtual void RetitleCurrentDevice(const QString& name) = 0;
    // The device list holds at least one entry.
    virtual bool HasDevices() const = 0;
    // Shows or hides the window's "control disabled" line.
    virtual void SetOfflineLineVisible(bool visible) = 0;
    // Asks the update question; true to go ahead.
    virtual bool ConfirmUpdate(const QString& question) = 0;
    // Starts a discovery pass (after the module type was set); a non-empty
    // message is shown on the status line once the pass has ended.
    virtual void StartDiscovery(const QString& messageAfterPass = QString()) = 0;

    enum class EditAction
    {
        Cut,
        Copy,
        Paste,
    };
    virtual QAction* EditMenuAction(EditAction which) = 0;
};
