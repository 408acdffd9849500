#include "ui/MainWindow.h"

#include "app/ModuleSettings.h"
#include "app/ModuleRegisters.h"
#include "app/DeviceListLocator.h"
#include "app/DeviceSelection.h"
#include "app/DeviceSettingsFile.h"
#include "app/ModuleHistory.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "engine/RunMode.h"
#include "app/SupportReport.h"
#include "app/UnavailablePorts.h"
#include "app/WindowPlacement.h"
#include "config/CConfigBlockIF.h"
#include "config/GroundStyle.h"
#include "config/LabelGeometry.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "link/CSerialIF.h"
#include "link/PortUrl.h"
#include "engine/RunMode.h"
#include "pages/DevicePage.h"
#include "pages/Kite3dPage.h"
#include "pages/KitePage.h"
#include "pages/Moth2Page.h"
#include "pages/UnknownPage.h"
#include "threads/ActionRunner.h"
#include "ui/PortHintBar.h"
#include "ui/StatusLine.h"

#include "ui_MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QMutexLocker>
#include <QProgressBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace
{

const char* const kWindowStyleSheet = "font: 9pt \"Arial\";";
const char* const kApplicationStyleSheet = "QComboBox{ margin: 3px; padding-left: 5px; } QPushButton { max-height: 23px;}";
constexpr int kWindowWidth = 709;
constexpr int kUserHeight = 537;
constexpr int kDeveloperHeight = 622;
constexpr int kStatusIntervalMs = 1000;
constexpr int kUpdateIntervalMs = 500;

}

MainWindow::MainWindow(const MainWindowOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindowUi>())
    , mOptions(options)
{
    mUserRunModeUi = gRunMode;
    CreateMenus();
    ReadPreferences();
    WatchHistoryNotice();

    ui->setupUi(this);
    mStatusLine = new StatusLine(ui->mGlobalStatusLabel);
    connect(ui->mGlobalDeviceComboBox, &QComboBox::activated, this,
            [this](int index) { mLocator->SelectDeviceByUser(index); });
    connect(ui->mGlobalDeviceComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::DescribeCurrentDevice);
    mHelpMenu->addAction(ui->mSaveSupportReportAction);
    connect(ui->mSaveSupportReportAction, &QAction::triggered, this, &MainWindow::SaveSupportReport);
    FitDeviceListPopup();
    NameControls();

    // The form was designed without a menu bar.
    mMenuBarHeight = menuBar()->sizeHint().height();
    ShiftBelowMenuBar();

    // Why no module was found, below the status line while there is a reason.
    const QRect status = ui->mGlobalStatusLabel->geometry();
    mPortHint = new PortHintBar(ui->mGlobalStatusLabel->parentWidget());
    mPortHint->setGeometry(status.x(), status.bottom() + 3, status.width(), PortHintBar::kHeight);
    mRegisterBoxY = ui->mRegisterGroupBox->y();
    connect(mPortHint, &PortHintBar::Dismissed, this, [this] {
        mHintLatch.Dismiss();
        ApplyPortHint();
    });

    // Pages, one line each: the page is built into its container.
    RegisterPage(new UnknownPage(*this, ui->mUnknownWidget));
    RegisterPage(new Kite3dPage(*this, ui->mKite3dWidget));
    RegisterPage(new Moth2Page(*this, ui->mMoth2Widget));
    RegisterPage(new KitePage(*this, ui->mKiteWidget));

    ui->mGlobalOfflineStatusLabel->setStyleSheet(QStringLiteral("color: rgb(153,0,0)"));
    AdaptToGround();
    ui->mGlobalOfflineStatusLabel->hide();

    if (gRunMode == 3)
        WireRegisterPanel();
    ApplyRunModeUi(mMenuBarHeight);

    ui->mUnknownWidget->show();
    ui->mKiteWidget->hide();
    ui->mMoth2Widget->hide();
    ui->mKite3dWidget->hide();
    mCurrentPageType = 0;
    RefreshDevicePage();

    setStyleSheet(QString::fromLatin1(kWindowStyleSheet));
    ui->mRegisterGroupBox->setStyleSheet(QString::fromLatin1(kWindowStyleSheet));
    FitRegisterPanelButtons(); // in the panel's font
    for (const auto& [type, page] : mPages)
        page->TabWidget()->setStyleSheet(QString::fromLatin1(kWindowStyleSheet));
    qApp->setStyleSheet(QString::fromLatin1(kApplicationStyleSheet));
    for (QWidget* container : {ui->mKite3dWidget, ui->mKiteWidget, ui->mMoth2Widget, ui->mUnknownWidget})
        container->setStyleSheet(QString::fromLatin1(kWindowStyleSheet));
    const QPixmap icon(QStringLiteral(":/images/calyx.png"));
    if (!icon.isNull())
        setWindowIcon(icon);

    mLocator = std::make_unique<DeviceListLocator>(mPortPattern, mOptions.baseDir);
    mSession = &mLocator->Session();
    // A port server's modules are named with its host in the device list.
    mDeviceHost = DeviceListHost(mSession->AppIF().SerialLink().Pattern());
    // The window's exchanges with the module run off the GUI thread.
    mSession->SetActionsInBackground(true);
    mSession->SetLastConnectedSerialNumber(mPrefs.lastConnectedSerialNumber);
    // A slow module may be given longer to come back from its reboot.
    mSession->Chain().SetReconnectWait(Preferences::ReconnectWaitSeconds(), 1000);
    WireSession();
    WireLocator();
    mLocator->WatchUnavailablePorts();
    // The ports kept out of discovery stay in the status line's history.
    for (const QString& line : mLocator->ExclusionNotice())
        PostAppStatusMessage(line);
    if (mOptions.watchHotPlug)
        mLocator->StartHotPlugWatcher();
    mLocator->StartDiscovery();

    mStatusTimer = new QTimer(this);
    connect(mStatusTimer, &QTimer::timeout, this, &MainWindow::StatusTimer);
    mStatusTimer->start(kStatusIntervalMs);
    mUpdateTimer = new QTimer(this);
    connect(mUpdateTimer, &QTimer::timeout, this, &MainWindow::UpdateTimer);
}

MainWindow::~MainWindow()
{
    ModuleHistory::SetNoticeSink({});
    // The locator and its session wait for their workers; nothing may reach
    // the pages then.
    if (mLocator) {
        mLocator->disconnect(this);
        mSession->disconnect(this);
    }
    mSession = nullptr;
    mLocator.reset();
}

// ---------------------------------------------------------------------------
// Construction

void MainWindow::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open..."), this, &MainWindow::Open);
    open->setObjectName(QStringLiteral("mOpenAction"));
    open->setShortcut(QKeySequence::Open);
    open->setStatusTip(tr("Open a device settings file"));
    QAction* compare = file->addAction(tr("Compare with Settings &File..."), this, &MainWindow::CompareWithSettingsFile);
    compare->setObjectName(QStringLiteral("mCompareAction"));
    compare->setStatusTip(tr("Show a device settings file beside the module's settings"));
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("mCloseAction"));
    close->setShortcut(QKeySequence::Close);
    QAction* save = file->addAction(tr("&Save"), this, &MainWindow::Save);
    save->setObjectName(QStringLiteral("mSaveAction"));
    save->setShortcut(QKeySequence::Save);
    save->setStatusTip(tr("Save device settings to file"));
    QAction* revert = file->addAction(tr("&Revert to Factory Settings"), this, &MainWindow::Revert);
    revert->setObjectName(QStringLiteral("mRevertAction"));
    file->addSeparator();
    QAction* refresh = file->addAction(tr("&Refresh"), this, &MainWindow::Refresh);
    refresh->setObjectName(QStringLiteral("mRefreshAction"));
    refresh->setShortcut(QKeySequence::Refresh);
    refresh->setStatusTip(tr("Refresh device list"));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    mCutAction = edit->addAction(tr("Cu&t"));
    mCutAction->setObjectName(QStringLiteral("mCutAction"));
    mCutAction->setShortcut(QKeySequence::Cut);
    mCutAction->setStatusTip(tr("Cut the current selection's contents to the clipboard"));
    mCopyAction = edit->addAction(tr("&Copy"));
    mCopyAction->setObjectName(QStringLiteral("mCopyAction"));
    mCopyAction->setShortcut(QKeySequence::Copy);
    mCopyAction->setStatusTip(tr("Copy the current selection's contents to the clipboard"));
    mPasteAction = edit->addAction(tr("&Paste"));
    mPasteAction->setObjectName(QStringLiteral("mPasteAction"));
    mPasteAction->setShortcut(QKeySequence::Paste);
    mPasteAction->setStatusTip(tr("Paste the clipboard's contents into the current selection"));

    if (gRunMode == 3) {
        QMenu* mode = menuBar()->addMenu(tr("&Mode"));
        mode->setObjectName(QStringLiteral("mModeMenu"));
        const auto add = [&](const QString& text, const QString& tip, const char* name) {
            QAction* a = mode->addAction(text, this, &MainWindow::ChangeMode);
            a->setObjectName(QString::fromLatin1(name));
            a->setCheckable(true);
            a->setStatusTip(tip);
            return a;
        };
        mUserModeAction = add(tr("&User"), tr("Put application into User mode"), "mUserModeAction");
        mManufacturingModeAction = add(tr("&Manufacturing"), tr("Put application into Manufacturing mode"),
                                       "mManufacturingModeAction");
        mDeveloperModeAction = add(tr("&Developer"), tr("Put application into Developer mode"),
                                   "mDeveloperModeAction");
    }

    menuBar()->addSeparator();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    mHelpMenu = help;
    QAction* about = help->addAction(tr("&About"), this, &MainWindow::About);
    about->setObjectName(QStringLiteral("mAboutAction"));
    about->setStatusTip(tr("Show the application's About box"));
    QAction* messages = help->addAction(tr("&Messages..."), this, [this] { mStatusLine->OpenHistory(); });
    messages->setObjectName(QStringLiteral("mMessageHistoryAction"));
    messages->setStatusTip(tr("Show the messages of the status line"));
    QAction* history = help->addAction(tr("Module &History..."), this, &MainWindow::ShowHistory);
    history->setObjectName(QStringLiteral("mHistoryAction"));
    history->setStatusTip(tr("Show what was done to the module: updates, settings, identity"));
}

void MainWindow::NameControls()
{
    // What a screen reader says for the controls without a caption of their own.
    // On Linux a list's name is its current entry; the description says what the list is.
    ui->mGlobalDeviceComboBox->setAccessibleName(tr("Device"));
    ui->mGlobalDeviceComboBox->setAccessibleDescription(tr("Device list"));
    // Labels keep their text as their name; the description says what they show.
    ui->mGlobalStatusLabel->setAccessibleDescription(tr("Status"));
    for (int n = 0; n < Preferences::kRegisterRows; ++n) {
        const QString row = QString::number(n + 1);
        ui->mRegisterGroupBox->findChild<QLineEdit*>(QStringLiteral("mAddressLineEdit%1").arg(n))
            ->setAccessibleName(tr("Register address %1").arg(row));
        ui->mRegisterGroupBox->findChild<QLineEdit*>(QStringLiteral("mPokeValueLineEdit%1").arg(n))
            ->setAccessibleName(tr("Value to write %1").arg(row));
        ui->mRegisterGroupBox->findChild<QPushButton*>(QStringLiteral("mPokePushButton%1").arg(n))
            ->setAccessibleName(tr("Write register %1").arg(row));
        ui->mRegisterGroupBox->findChild<QLabel*>(QStringLiteral("mPeekValueLabel%1").arg(n))
            ->setAccessibleDescription(tr("Value read %1").arg(row));
    }
}

void MainWindow::ShiftBelowMenuBar()
{
    // The register panel moves as a whole; its rows stay where they are in it.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->mGlobalStatusLabel, ui->mGlobalDeviceComboBox,
                                                      ui->mKite3dWidget, ui->mKiteWidget, ui->mMoth2Widget,
                                                      ui->mUnknownWidget, ui->mRegisterGroupBox,
                                                      ui->mGlobalOfflineStatusLabel})
        w->move(w->x(), w->y() + mMenuBarHeight);
}

void MainWindow::RegisterPage(DevicePage* page)
{
    page->setGeometry(0, 0, kWindowWidth, 470);
    mPages[page->PageType()] = page;
}

void MainWindow::WireSession()
{
    ModuleSession* s = mSession;
    connect(s, &ModuleSession::PostAppStatusMessage, this, &MainWindow::PostAppStatusMessage);
    connect(&s->Chain(), &UpdateChain::PostUpdateProgressMessage, this, &MainWindow::PostUpdateProgressMessage);
    connect(&s->Chain(), &UpdateChain::ProgressReset, this, &MainWindow::ResetUpdateProgress);
    connect(s, &ModuleSession::ModuleIdentified, this, &MainWindow::OnModuleIdentified);
    // A status read off the GUI thread ended; the page draws the registers.
    connect(&s->Registers(), &ModuleRegisters::StatusReadFinished, this, [this] { ShowDeviceStatus(); });
    // The module stopped answering (the page shows no live state and takes no
    // changes) or answers again (read again as after identification).
    connect(s, &ModuleSession::ModuleAnsweringChanged, this, [this] { RefreshDevicePage(); }, Qt::QueuedConnection);
    connect(&s->Chain(), &UpdateChain::UpdateStarted, this, [this] {
        mUpdateTimer->start(kUpdateIntervalMs);
        mStatusTimer->stop();
    });
    connect(&s->Chain(), &UpdateChain::UpdateChainFinished, this, [this](bool succeeded) {
        // A finished update shows a full bar, a failed one an empty bar.
        QProgressBar* bar = VisiblePage()->UpdateProgressBar();
        bar->setValue(succeeded ? bar->maximum() : 0);
        RefreshDevicePage();
    });
    // An action under way: its page waits for the result (shown after a
    // moment, so that quick ones do not flicker).
    mActionShownTimer = new QTimer(this);
    mActionShownTimer->setSingleShot(true);
    mActionShownTimer->setInterval(kActionShownAfterMs);
    connect(mActionShownTimer, &QTimer::timeout, this, [this] { ShowActionUnderWay(true); });
    connect(&s->Actions(), &ActionRunner::Started, mActionShownTimer, qOverload<>(&QTimer::start));
    connect(&s->Actions(), &ActionRunner::Finished, this, [this] {
        if (mSession->ActionRunning())
            return;
        mActionShownTimer->stop();
        ShowActionUnderWay(false);
        // A refresh asked for while the action ran.
        if (std::exchange(mRefreshAfterAction, false))
            RefreshDevicePage();
    });
}

void MainWindow::ShowActionUnderWay(bool underWay)
{
    if (underWay == mActionShown || (underWay && !mSession->ActionRunning()))
        return;
    mActionShown = underWay;
    // The page in view (one that replaces it meanwhile is filled when the
    // action has ended).
    for (QWidget* container : {ui->mUnknownWidget, ui->mKiteWidget, ui->mMoth2Widget, ui->mKite3dWidget})
        if (container->isVisible() || !container->isEnabled())
            container->setEnabled(!underWay);
    if (ui->mRegisterGroupBox->isVisible() || !ui->mRegisterGroupBox->isEnabled())
        ui->mRegisterGroupBox->setEnabled(!underWay);
    ui->mGlobalDeviceComboBox->setEnabled(!underWay && mLocator->Devices().enabled);
    const QString text = ModuleSession::ActionUnderWayText();
    if (underWay) {
        mTextBeforeAction = ui->mGlobalStatusLabel->text();
        PostAppStatusMessage(text);
    } else if (ui->mGlobalStatusLabel->text() == text) {
        // Nothing said since: the line shows what it showed before.
        PostAppStatusMessage(mTextBeforeAction);
    }
}

void MainWindow::WireLocator()
{
    DeviceListLocator* l = mLocator.get();
    connect(l, &DeviceListLocator::DeviceListChanged, this, &MainWindow::FillDeviceList);
    connect(l, &DeviceListLocator::DiscoveryFinished, this, [this] {
        const int modules = int(mLocator->Devices().entries.size());
        mHintLatch.AfterPass(PortDoctor::HintForPass(modules, mLocator->PortFailures(),
                                                     PortDoctor::UserIdentity::Current()));
        ApplyPortHint();
    });
    connect(l, &DeviceListLocator::DeviceSelected, this, [this](int index) {
        if (index < 0 && mCurrentPageType != 4) {
            DevicePage* before = VisiblePage();
            ui->mUnknownWidget->show();
            ui->mKiteWidget->hide();
            ui->mMoth2Widget->hide();
            ui->mKite3dWidget->hide();
            mCurrentPageType = 4;
            CarryUpdateMessage(before);
        }
        RefreshDevicePage();
    });
}

void MainWindow::WireRegisterPanel()
{
    QLineEdit* addresses[] = {ui->mAddressLineEdit0, ui->mAddressLineEdit1, ui->mAddressLineEdit2,
                              ui->mAddressLineEdit3, ui->mAddressLineEdit4, ui->mAddressLineEdit5};
    QLineEdit* values[] = {ui->mPokeValueLineEdit0, ui->mPokeValueLineEdit1, ui->mPokeValueLineEdit2,
                           ui->mPokeValueLineEdit3, ui->mPokeValueLineEdit4, ui->mPokeValueLineEdit5};
    for (QPushButton* b : {ui->mPokePushButton0, ui->mPokePushButton1, ui->mPokePushButton2, ui->mPokePushButton3,
                           ui->mPokePushButton4, ui->mPokePushButton5})
        connect(b, &QPushButton::clicked, this, &MainWindow::PokeRegister);
    connect(ui->mUpdateAllButton, &QPushButton::clicked, this, &MainWindow::PokeUpdateAll);
    for (int n = 0; n < Preferences::kRegisterRows; ++n) {
        addresses[n]->setText(Preferences::HexText(mPrefs.regAddress[size_t(n)]));
        values[n]->setText(Preferences::HexText(mPrefs.regValue[size_t(n)]));
    }
}

// ---------------------------------------------------------------------------
// Run mode and preferences

void MainWindow::ApplyPortHint()
{
    mPortHint->ShowHint(mHintLatch.Current().text);
    ApplyRunModeUi(mMenuBarHeight);
}

void MainWindow::ApplyRunModeUi(int extraHeight)
{
    const bool developer = mUserRunModeUi == 3;
    const int hint = mPortHint && !mHintLatch.Current().text.isEmpty() ? PortHintBar::kHeight + 4 : 0;
    ui->mRegisterGroupBox->setVisible(developer);
    ui->mRegisterGroupBox->move(ui->mRegisterGroupBox->x(), mRegisterBoxY + hint);
    setFixedSize(kWindowWidth, extraHeight + hint + (developer ? kDeveloperHeight : kUserHeight));
    if (mUserModeAction) {
        mUserModeAction->setChecked(mUserRunModeUi == 0 || mUserRunModeUi == 1);
        mManufacturingModeAction->setChecked(mUserRunModeUi == 2);
        mDeveloperModeAction->setChecked(mUserRunModeUi == 3);
    }
}

bool MainWindow::ChangeMode()
{
    const QObject* from = sender();
    if (from && from == mUserModeAction)
        mUserRunModeUi = 0;
    else if (from && from == mManufacturingModeAction)
        mUserRunModeUi = 2;
    else if (from && from == mDeveloperModeAction)
        mUserRunModeUi = 3;
    ApplyRunModeUi(mMenuBarHeight);
    return true;
}

void MainWindow::ReadPreferences()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    mPrefs.Read(store, gRunMode);
    if (WindowPlacement::PlatformHasGlobalPosition(QGuiApplication::platformName()))
        move(mPrefs.position);
    mCurrentTabIndex = mPrefs.currentTabIndex;
    if (gRunMode == 3)
        mUserRunModeUi = mPrefs.userRunModeUi;
    mRecall = {mPrefs.deviceNamePref, mPrefs.deviceTypePref, mPrefs.deviceAssemblyPref,
               mPrefs.deviceSerialNumberPref};
    // The ports: the caller's, else CALYX_PORT_PATTERN, else the user's key.
    mPortPattern = mOptions.portPattern.isEmpty() ? Preferences::WindowPortPattern(store) : mOptions.portPattern;
    PlainTextPorts::SetAllowed(Preferences::InsecurePorts(store));
}

void MainWindow::WritePreferences()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvex"),
                    QStringLiteral("Orvex Calyx"));
    mPrefs.position = WindowPlacement::PositionToStore(QGuiApplication::platformName(), pos(), mPrefs.position);
    mPrefs.currentTabIndex = mCurrentTabIndex;
    if (mSession)
        mPrefs.lastConnectedSerialNumber = mSession->LastConnectedSerialNumber();
    if (gRunMode == 3) {
        const QLineEdit* addresses[] = {ui->mAddressLineEdit0, ui->mAddressLineEdit1, ui->mAddressLineEdit2,
                                        ui->mAddressLineEdit3, ui->mAddressLineEdit4, ui->mAddressLineEdit5};
        const QLineEdit* values[] = {ui->mPokeValueLineEdit0, ui->mPokeValueLineEdit1, ui->mPokeValueLineEdit2,
                                     ui->mPokeValueLineEdit3, ui->mPokeValueLineEdit4, ui->mPokeValueLineEdit5};
        for (int n = 0; n < Preferences::kRegisterRows; ++n) {
            mPrefs.regAddress[size_t(n)] = Preferences::HexTextValue(addresses[n]->text());
            mPrefs.regValue[size_t(n)] = Preferences::HexTextValue(values[n]->text());
        }
        mPrefs.userRunModeUi = mUserRunModeUi;
    }
    mPrefs.deviceNamePref = mRecall.name;
    mPrefs.deviceTypePref = mRecall.type;
    mPrefs.deviceAssemblyPref = mRecall.assembly;
    mPrefs.deviceSerialNumberPref = mRecall.serial;
    mPrefs.Write(store, gRunMode);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The update stages own the module until the chain has ended; leaving now
    // could leave it without firmware.
    if (mSession && mSession->Chain().UpdateInProgress()) {
        event->ignore();
        const QString why = tr("Calyx cannot close while a firmware update is running. "
                               "Wait until the update has finished.");
        PostAppStatusMessage(why);
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Orvex Calyx"), why, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("mCloseRefusedBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    mUpdateTimer->stop();
    mStatusTimer->stop();
    WritePreferences();
    // A discovery pass still running owns the link: the locator waits for
    // it when it goes away and the session closes the link then.
    if (mSession && !mSession->LinkBusy())
        mSession->CloseModuleLink();
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Status line, device list and pages

void MainWindow::PostAppStatusMessage(const QString& message)
{
    QMutexLocker lock(&mStatusMutex);
    mStatusLine->Show(message);
}

void MainWindow::FillDeviceList()
{
    const DeviceList& list = mLocator->Devices();
    QComboBox* combo = ui->mGlobalDeviceComboBox;
    const QSignalBlocker blocker(combo);
    // After the modules: ports the user cannot use now, not selectable.
    const QList<UnavailablePorts::Entry> unavailable = UnavailablePorts::Entries(
        mLocator->PortFailures(), mLocator->PortsUnderOtherUpdate(), QStringLiteral("/proc"),
        QCoreApplication::applicationPid());
    bool same = combo->count() == list.entries.size() + unavailable.size();
    for (int i = 0; same && i < list.entries.size(); ++i)
        same = combo->itemText(i) == DeviceEntryText(mDeviceHost, list.entries[i])
            && combo->itemData(i).toInt() == list.ports[i];
    for (int i = 0; same && i < unavailable.size(); ++i)
        same = combo->itemText(int(list.entries.size()) + i) == DeviceEntryText(mDeviceHost, unavailable[i].text);
    if (!same) {
        combo->clear();
        for (int i = 0; i < list.entries.size(); ++i)
            combo->addItem(DeviceEntryText(mDeviceHost, list.entries[i]), list.ports[i]);
        for (const UnavailablePorts::Entry& entry : unavailable) {
            combo->addItem(DeviceEntryText(mDeviceHost, entry.text), entry.port);
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                if (QStandardItem* item = model->item(combo->count() - 1))
                    item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
    }
    // Each entry's whole text as its tooltip: the closed list cuts long ones.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::ToolTipRole).toString() != combo->itemText(i))
            combo->setItemData(i, combo->itemText(i), Qt::ToolTipRole);
    // With no module to choose, the closed list shows the first port in use
    // elsewhere, so that it says what the status line speaks of.
    const int shown = list.currentIndex >= 0 || unavailable.isEmpty() ? list.currentIndex : int(list.entries.size());
    combo->setCurrentIndex(shown);
    combo->setEnabled(list.enabled);
    DescribeCurrentDevice();
}

void MainWindow::DescribeCurrentDevice()
{
    QComboBox* combo = ui->mGlobalDeviceComboBox;
    const QString text = combo->currentText();
    combo->setToolTip(text);
    combo->setAccessibleDescription(text.isEmpty() ? tr("Device list") : tr("Device list: %1").arg(text));
}

bool MainWindow::HasDevices() const
{
    return mLocator && !mLocator->Devices().entries.isEmpty();
}

void MainWindow::RetitleCurrentDevice(const QString& name)
{
    QComboBox* combo = ui->mGlobalDeviceComboBox;
    const int index = combo->currentIndex();
    if (index < 0)
        return;
    combo->setItemText(index,
                       DeviceEntryText(mDeviceHost, tr("Port:%1 (%2)").arg(combo->itemData(index).toInt()).arg(name)));
    combo->setItemData(index, combo->itemText(index), Qt::ToolTipRole);
    DescribeCurrentDevice();
}

void MainWindow::SetOfflineLineVisible(bool visible)
{
    if (ui->mGlobalOfflineStatusLabel->isHidden() == visible)
        ui->mGlobalOfflineStatusLabel->setVisible(visible);
}

void MainWindow::StartDiscovery(const QString& messageAfterPass)
{
    if (!messageAfterPass.isEmpty())
        mLocator->ShowAfterNextDiscovery(messageAfterPass);
    mLocator->StartDiscovery();
}

QAction* MainWindow::EditMenuAction(EditAction which)
{
    switch (which) {
    case EditAction::Cut: return mCutAction;
    case EditAction::Copy: return mCopyAction;
    case EditAction::Paste: return mPasteAction;
    }
    return nullptr;
}

DevicePage* MainWindow::VisiblePage() const
{
    const auto it = mPages.find(mCurrentPageType);
    return it != mPages.end() ? it->second : mPages.at(0);
}

void MainWindow::ShowDevicePage(int type)
{
    if (type == mCurrentPageType)
        return;
    DevicePage* before = VisiblePage();
    const auto it = mPages.find(type);
    QWidget* shown = (it != mPages.end() ? it->second : mPages.at(0))->parentWidget();
    for (QWidget* container : {ui->mUnknownWidget, ui->mKiteWidget, ui->mMoth2Widget, ui->mKite3dWidget})
        container->setVisible(container == shown);
    mCurrentPageType = type;
    CarryUpdateMessage(before);
}

void MainWindow::CarryUpdateMessage(DevicePage* before)
{
    // The update message (a failed update's final one above all) stays in
    // view when another page replaces the one that showed it.
    DevicePage* now = VisiblePage();
    if (before == now)
        return;
    QMutexLocker lock(&mUpdateMutex);
    if (now->UpdateMessageLabel()->text() != before->UpdateMessageLabel()->text())
        now->UpdateMessageLabel()->setText(before->UpdateMessageLabel()->text());
    // An elided message keeps its whole text in the tooltip there too.
    now->UpdateMessageLabel()->setToolTip(before->UpdateMessageLabel()->toolTip());
}

void MainWindow::OnModuleIdentified()
{
    if (!mSession)
        return;
    ShowDevicePage(static_cast<int>(mSession->Engine().Module().mTypeId));
    RefreshDevicePage();
}

void MainWindow::RefreshDevicePage()
{
    // The page waits for a running action; it is refreshed when that ends.
    if (mSession && mSession->ActionRunning()) {
        mRefreshAfterAction = true;
        return;
    }
    // While another thread owns the link the page is drawn from what is known.
    if (!mSession || !mSession->IsConnected() || mSession->LinkBusy()) {
        ShowRefreshedPage(false);
        return;
    }
    // The configuration and the status registers are read off the GUI thread.
    ModuleSession* session = mSession;
    const int type = mCurrentPageType;
    const auto readable = std::make_shared<bool>(false);
    const bool started = session->RunAction(
        [session, type, readable] {
            *readable = session->Settings().RefreshConfiguration() == 0 && session->Settings().SettingsReadable();
            session->Registers().Tick(type);
        },
        [this, readable] { ShowRefreshedPage(*readable); });
    if (!started)
        ShowRefreshedPage(false);
}

void MainWindow::ShowRefreshedPage(bool controlEnabled)
{
    VisiblePage()->FillPage(controlEnabled);
    VisiblePage()->SetModuleAnswering(!mSession || !mSession->AnswerState().NotAnswering());
    ShowDeviceStatus();
}

void MainWindow::ShowDeviceStatus()
{
    if (mSession)
        VisiblePage()->RenderStatus(mSession->Registers().Values());
    if (gRunMode == 3 && ui->mAutoUpdateCheckBox->isChecked())
        ShowAllRegisters();
}

void MainWindow::StatusTimer()
{
    // The registers are read off the GUI thread (a module that does not
    // answer must not freeze the window); the page draws them when they
    // arrive. Nothing happens while a read is still pending.
    if (mSession && mSession->IsConnected() && !mSession->LinkBusy())
        mSession->Registers().StartRead(mCurrentPageType);
}

// ---------------------------------------------------------------------------
// Update tab of the visible page

bool MainWindow::ConfirmUpdate(const QString& question)
{
    QMessageBox box(QMessageBox::Question, tr("QMessageBox::question()"), question + LiveVideoLine(),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("mUpdateQuestionBox"));
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::PostUpdateProgressMessage(QString message, int)
{
    QMutexLocker lock(&mUpdateMutex);
    // A message longer than the line keeps its whole text in the tooltip.
    QLabel* label = VisiblePage()->UpdateMessageLabel();
    const int room = label->parentWidget() ? label->parentWidget()->width() - label->x() - 4 : label->width();
    const QString shown = label->fontMetrics().elidedText(message, Qt::ElideRight, qMax(room, 40));
    label->setToolTip(shown == message ? QString() : message);
    label->setText(shown);
    // The message history keeps it, whatever page shows later.
    if (mStatusLine && !message.isEmpty())
        mStatusLine->Remember(message);
}

void MainWindow::ResetUpdateProgress(int progressMode)
{
    // The chain's progress has ended: the progress bar stops following it
    // and the page's status is read again.
    if (progressMode == UpdateChain::kProgressIdle) {
        mUpdateTimer->stop();
        mStatusTimer->start(kStatusIntervalMs);
    }
    VisiblePage()->UpdateProgressBar()->setValue(0);
}

void MainWindow::UpdateTimer()
{
    if (!mSession)
        return;
    QProgressBar* bar = VisiblePage()->UpdateProgressBar();
    const int target = mSession->Chain().UpdateTimerTarget(bar->value(), bar->maximum());
    if (target > bar->value())
        bar->setValue(target);
}

// ---------------------------------------------------------------------------
// File and Help menus

bool MainWindow::RefusedWhileBusy()
{
    QString reason;
    if (mSession && mSession->Chain().UpdateInProgress() && mSession->LinkBusy(&reason)) {
        PostAppStatusMessage(reason);
        return true;
    }
    return false;
}

bool MainWindow::SaveSupportReport()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Save Support Report"),
                                                      SupportReport::DefaultFileName(QDir::homePath()),
                                                      tr("Support reports (*.tar.gz)"));
    if (name.isEmpty())
        return false;
    const SupportReport::Outcome outcome = SupportReport::WriteWindowReport(*mLocator, name, mPortPattern);
    PostAppStatusMessage(outcome.message);
    return outcome.ok;
}

bool MainWindow::Save()
{
    if (RefusedWhileBusy())
        return false;
    // Nothing to save: refused before a file is chosen, so no file changes.
    if (const QString refusal = mSession->Settings().SaveRefusal(); !refusal.isEmpty()) {
        PostAppStatusMessage(refusal);
        QMessageBox::warning(this, tr("Orvex Calyx"), refusal);
        return false;
    }
    const int type = static_cast<int>(mSession->Engine().Module().mTypeId);
    const QString name = QFileDialog::getSaveFileName(this, tr("Save Device Settings to File"),
                                                      DeviceSettingsFile::DefaultFileName(type));
    if (name.isEmpty())
        return false;
    const ModuleSettings::Result result = mSession->Settings().SaveSettingsFile(name);
    if (!result.ok) {
        QMessageBox::warning(this, tr("Orvex Calyx"), result.message);
        return false;
    }
    return true;
}

void MainWindow::Open()
{
    if (RefusedWhileBusy())
        return;
    // A module that does not answer cannot take the file's settings.
    if (mSession && mSession->AnswerState().NotAnswering()) {
        PostAppStatusMessage(mSession->NotAnsweringRefusal());
        return;
    }
    const QString name = QFileDialog::getOpenFileName(this, tr("Select Setup File"));
    if (name.isEmpty())
        return;
    ModuleSession* session = mSession;
    const auto result = std::make_shared<ModuleSettings::Result>();
    session->RunAction([session, name, result] { *result = session->Settings().OpenSettingsFile(name); },
                       [this, result] {
                           if (!result->ok) {
                               // A file that cannot be read gets the warning; refusals go to the status line.
                               if (DeviceSettingsFile::CannotOpenMessage(result->message))
                                   QMessageBox::warning(this, tr("Orvex Calyx"), result->message);
                               else if (!result->message.isEmpty())
                                   PostAppStatusMessage(result->message);
                               return;
                           }
                           if (mSession->IsConnected() && mSession->Settings().ConfigBlock())
                               RefreshDevicePage();
                           // Names the settings whose values no list offers.
                           if (!result->message.isEmpty())
                               PostAppStatusMessage(result->message);
                       });
}

bool MainWindow::Revert()
{
    if (RefusedWhileBusy())
        return true;
    if (!mSession->IsConnected() || !mSession->Settings().ConfigBlock())
        return true;
    // Refusals first: nothing is asked that could not be done now.
    if (mSession->AnswerState().NotAnswering()) {
        PostAppStatusMessage(mSession->NotAnsweringRefusal());
        return true;
    }
    if (mSession->RefuseWhileBusy() || !ConfirmRevert())
        return true;
    ModuleSession* session = mSession;
    const auto result = std::make_shared<ModuleSettings::Result>();
    session->RunAction([session, result] { *result = session->Settings().RevertSettings(); },
                       [this, result] {
                           if (!result->ok && !result->message.isEmpty())
                               PostAppStatusMessage(result->message);
                           RefreshDevicePage();
                       });
    return true;
}

bool MainWindow::ConfirmRevert()
{
    // Every setting of the module is lost: asked first, with Cancel as the
    // answer Return gives (the File menu's mnemonic R also reaches Refresh).
    QMessageBox box(QMessageBox::Question, tr("Orvex Calyx"),
                    tr("Revert the module to its factory settings? Every setting it holds now is lost."),
                    QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("mRevertQuestionBox"));
    QPushButton* revert = box.addButton(tr("Revert"), QMessageBox::AcceptRole);
    revert->setObjectName(QStringLiteral("mRevertConfirmButton"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == revert;
}

bool MainWindow::Refresh()
{
    if (RefusedWhileBusy())
        return true;
    // Waits its turn like every other action: refused while one waits for
    // the module (a pass now would take the module out of the list under it).
    if (mSession && mSession->RefuseWhileBusy())
        return true;
    // Asked by the user: ports found not to be modules are probed again.
    mLocator->ForgetNonModulePorts();
    mLocator->StartDiscovery();
    return true;
}

bool MainWindow::About()
{
    QMessageBox box(QMessageBox::NoIcon, tr("QMessageBox::question()"),
                    tr("<p><b>Orvex Calyx</b> %1<p>Configures and updates Orvex video converter modules "
                       "attached by USB.")
                        .arg(QCoreApplication::applicationVersion()),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("mAboutBox"));
    box.exec();
    return true;
}

// ---------------------------------------------------------------------------
// Register panel

void MainWindow::ShowRegisterHex(const QString& addressText, QLabel* label)
{
    bool ok = false;
    const uint address = addressText.toUInt(&ok, 16);
    if (!ok || address > 63 || !mSession)
        return;
    const QString text = Preferences::HexText(mSession->Registers().Values()[address]);
    if (label->text() != text)
        label->setText(text);
}

void MainWindow::ShowAllRegisters()
{
    const QLineEdit* addresses[] = {ui->mAddressLineEdit0, ui->mAddressLineEdit1, ui->mAddressLineEdit2,
                                    ui->mAddressLineEdit3, ui->mAddressLineEdit4, ui->mAddressLineEdit5};
    QLabel* labels[] = {ui->mPeekValueLabel0, ui->mPeekValueLabel1, ui->mPeekValueLabel2,
                        ui->mPeekValueLabel3, ui->mPeekValueLabel4, ui->mPeekValueLabel5};
    for (int n = 0; n < Preferences::kRegisterRows; ++n)
        ShowRegisterHex(addresses[n]->text(), labels[n]);
}

void MainWindow::PokeUpdateAll()
{
    // The page type's registers into the mirror; refused with a status
    // message while the link is busy.
    const int count = ModuleRegisters::CountOfModuleType(mCurrentPageType);
    ModuleSession* session = mSession;
    if (!session || count <= 0 || !session->RunAction([session, count] { session->Registers().Read(count); },
                                                      [this] { ShowAllRegisters(); }))
        ShowAllRegisters();
}

void MainWindow::PokeRegister()
{
    const QObject* from = sender();
    const QPushButton* buttons[] = {ui->mPokePushButton0, ui->mPokePushButton1, ui->mPokePushButton2,
                                    ui->mPokePushButton3, ui->mPokePushButton4, ui->mPokePushButton5};
    const QLineEdit* addresses[] = {ui->mAddressLineEdit0, ui->mAddressLineEdit1, ui->mAddressLineEdit2,
                                    ui->mAddressLineEdit3, ui->mAddressLineEdit4, ui->mAddressLineEdit5};
    const QLineEdit* values[] = {ui->mPokeValueLineEdit0, ui->mPokeValueLineEdit1, ui->mPokeValueLineEdit2,
                                 ui->mPokeValueLineEdit3, ui->mPokeValueLineEdit4, ui->mPokeValueLineEdit5};
    for (int n = 0; n < Preferences::kRegisterRows; ++n) {
        if (from != buttons[n])
            continue;
        const QString address = addresses[n]->text();
        const QString value = values[n]->text();
        const QString problem = mSession->Registers().PokeProblem(address, value);
        ModuleSession* session = mSession;
        const auto r = std::make_shared<int>(ModuleRegisters::kInvalidRegisterInput);
        const auto shown = [this, problem, address, r] {
            // (A refusal while the link was busy has been shown.)
            const bool failed = *r != 0 && *r != ModuleRegisters::kInvalidRegisterInput && !mSession->LinkBusy();
            if (*r == 0 && ui->mAutoUpdateCheckBox->isChecked())
                RefreshDevicePage();
            RefreshDevicePage();
            // Why nothing was written, after the refresh so that it stays readable.
            if (!problem.isEmpty())
                PostAppStatusMessage(problem);
            else if (failed)
                PostAppStatusMessage(tr("Writing register %1 failed with error %2.").arg(address).arg(*r));
        };
        // Input that writes nothing is told at once.
        if (!problem.isEmpty()) {
            shown();
            return;
        }
        session->RunAction([session, address, value, r] { *r = session->Registers().Poke(address, value); }, shown);
        return;
    }
    RefreshDevicePage();
}

void MainWindow::FitDeviceListPopup()
{
    // The list opens as wide as its longest entry (module names are long).
    QComboBox* combo = ui->mGlobalDeviceComboBox;
    const auto fit = [combo] {
        QAbstractItemView* view = combo->view();
        const int chrome = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QVector<int> entries;
        entries << view->sizeHintForColumn(0) + chrome;
        view->setMinimumWidth(LabelGeometry::PopupWidth(combo->width(), entries));
    };
    QAbstractItemModel* model = combo->model();
    connect(model, &QAbstractItemModel::rowsInserted, combo, fit);
    connect(model, &QAbstractItemModel::dataChanged, combo, fit);
    connect(model, &QAbstractItemModel::modelReset, combo, fit);
}

void MainWindow::FitRegisterPanelButtons()
{
    // "Auto Update" and "Update All" take the room their texts need in this
    // language, up to the panel's edge; a text still cut is whole in the tooltip.
    QWidget* panel = ui->mRegisterGroupBox;
    for (QWidget* control : std::initializer_list<QWidget*>{ui->mAutoUpdateCheckBox, ui->mUpdateAllButton}) {
        control->ensurePolished();
        const int room = panel->width() - 6 - control->x();
        const int wanted = control->sizeHint().width();
        control->resize(std::clamp(wanted, control->width(), std::max(room, control->width())), control->height());
        const QString text = static_cast<QAbstractButton*>(control)->text().remove(QLatin1Char('&'));
        control->setToolTip(wanted > control->width() ? text : QString());
    }
}

void MainWindow::AdaptToGround()
{
    // The status line's colours and the register panel's grey fields on a
    // dark desktop theme.
    const QColor window = palette().color(QPalette::Window);
    const bool dark = GroundStyle::IsDark(window.red(), window.green(), window.blue());
    QList<QWidget*> widgets = ui->mRegisterGroupBox->findChildren<QWidget*>();
    widgets << ui->mGlobalOfflineStatusLabel;
    for (QWidget* widget : widgets) {
        const QString style = GroundStyle::ForGround(widget->styleSheet(), dark);
        if (widget->styleSheet() != style)
            widget->setStyleSheet(style);
    }
}
