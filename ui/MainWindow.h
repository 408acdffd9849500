#pragma once

#include "app/PortDoctor.h"
#include "app/Preferences.h"
#include "pages/PageContext.h"

#include <QMainWindow>
#include <QMutex>

#include <map>
#include <memory>

class DeviceListLocator;
class DevicePage;
class ModuleSession;
class PortHintBar;
class StatusLine;
class QLabel;
class QMenu;
class QTimer;

namespace Ui
{
class MainWindowUi;
}

// Where the window finds its modules and its installation.
struct MainWindowOptions
{
    QString portPattern; // empty: CALYX_PORT_PATTERN, else the default
    QString baseDir;     // empty: the current directory
    bool watchHotPlug = true;
};

// The program's only window: menus, device list, global status line, the
// four page containers, the developer register panel and the two timers,
// on top of the device list's locator (finding the module) and the module's
// session (everything else) that do the work.
class MainWindow : public QMainWindow, public PageContext
{
    Q_OBJECT

public:
    explicit MainWindow(const MainWindowOptions& options = MainWindowOptions(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The device list and its discovery.
    DeviceListLocator& Locator() { return *mLocator; }

    // PageContext
    ModuleSession& Session() override { return *mSession; }
    void RefreshDevicePage() override;
    RecallValues& Recall() override { return mRecall; }
    int CurrentTabIndex() const override { return mCurrentTabIndex; }
    void SetCurrentTabIndex(int index) override { mCurrentTabIndex = index; }
    void RetitleCurrentDevice(const QString& name) override;
    bool HasDevices() const override;
    void SetOfflineLineVisible(bool visible) override;
    bool ConfirmUpdate(const QString& question) override;
    // The update question's line naming the module's inputs with live video
    // (read from the module now); empty when none.
    QString LiveVideoLine();
    // A history that cannot be written is said once on the status line.
    void WatchHistoryNotice();
    void StartDiscovery(const QString& messageAfterPass = QString()) override;
    QAction* EditMenuAction(EditAction which) override;

    // The status half of the refresh cycle.
    // Draws the visible page from what is known (after its configuration
    // was read, when controlEnabled).
    void ShowRefreshedPage(bool controlEnabled);
    // Draws the status registers read last on the visible page.
    void ShowDeviceStatus();
    // Makes the page of a module type visible (the unknown page for a type
    // without a page of its own).
    void ShowDevicePage(int type);
    int CurrentPageType() const { return mCurrentPageType; }
    DevicePage* VisiblePage() const;
    int MenuBarHeight() const { return mMenuBarHeight; }
    int UserRunModeUi() const { return mUserRunModeUi; }
    void ApplyRunModeUi(int extraHeight);

public slots:
    // The global status line.
    void PostAppStatusMessage(const QString& message) override;
    void PostUpdateProgressMessage(QString message, int value);
    void ResetUpdateProgress(int progressMode);
    void Open();
    bool Save();
    bool Revert();
    bool Refresh();
    bool ChangeMode();
    bool About();
    // Help > Save Support Report...: asks where, writes the report, says where it went.
    bool SaveSupportReport();
    // File > Compare with Settings File... (MainWindowCompare.cpp): asks for
    // a file, shows it beside the module's settings, refreshes the page after
    // an Apply.
    void CompareWithSettingsFile();
    // Help > Module History...: the connected module's history.
    void ShowHistory();
    void UpdateTimer();
    void StatusTimer();
    void PokeRegister();
    void PokeUpdateAll();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void ReadPreferences();
    void WritePreferences();
    void ShiftBelowMenuBar();
    void NameControls();
    void FitDeviceListPopup();
    void FitRegisterPanelButtons();
    void AdaptToGround();
    void RegisterPage(DevicePage* page);
    void WireLocator();
    void WireSession();
    void WireRegisterPanel();
    void FillDeviceList();
    // The whole text of the device list's entry as its tooltip and in its
    // accessible description (the closed list may cut it).
    void DescribeCurrentDevice();
    void OnModuleIdentified();
    // Shows the update message of the page that was visible on the visible one.
    void CarryUpdateMessage(DevicePage* before);
    void ShowRegisterHex(const QString& addressText, QLabel* label);
    void ShowAllRegisters();
    // Asks before the module's settings go back to the factory's.
    bool ConfirmRevert();
    // Refuses a command while the link is owned elsewhere; true if refused.
    bool RefusedWhileBusy();
    // An action under way: the pages, the register panel and the device list
    // wait for it, the status line says so.
    void ShowActionUnderWay(bool underWay);
    // Shows the port hint the latch holds and makes room for it.
    void ApplyPortHint();

    std::unique_ptr<Ui::MainWindowUi> ui;
    std::unique_ptr<DeviceListLocator> mLocator;
    ModuleSession* mSession = nullptr; // the locator's session, while the locator lives
    MainWindowOptions mOptions;
    // The port pattern in force (empty: the default) and the host its
    // entries are named with (a port server's; empty for device nodes).
    QString mPortPattern;
    QString mDeviceHost;
    QMutex mStatusMutex;
    QMutex mUpdateMutex;
    QTimer* mStatusTimer = nullptr;
    QTimer* mUpdateTimer = nullptr;
    static constexpr int kActionShownAfterMs = 150;
    QTimer* mActionShownTimer = nullptr;
    bool mActionShown = false;
    bool mRefreshAfterAction = false;
    QString mTextBeforeAction;

    Preferences mPrefs;
    RecallValues mRecall;
    int mCurrentTabIndex = 0;
    int mCurrentPageType = 4;
    int mUserRunModeUi = 0;
    int mMenuBarHeight = 0;
    QString mLastStatusMessage;

    std::map<int, DevicePage*> mPages;

    PortHintBar* mPortHint = nullptr;
    StatusLine* mStatusLine = nullptr;
    PortDoctor::HintLatch mHintLatch;
    int mRegisterBoxY = 0;

    QMenu* mHelpMenu = nullptr;
    QAction* mCutAction = nullptr;
    QAction* mCopyAction = nullptr;
    QAction* mPasteAction = nullptr;
    QAction* mUserModeAction = nullptr;
    QAction* mManufacturingModeAction = nullptr;
    QAction* mDeveloperModeAction = nullptr;
};
