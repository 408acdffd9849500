#include "pages/DevicePage.h"

#include "app/CDeviceController.h"
#include "app/ModuleAnswerState.h"
#include "app/RunMode.h"
#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/CCmdEngine.h"
#include "pages/PageContext.h"
#include "ui/ControllerAccess.h"

#include "ui_InfoTab.h"
#include "ui_UpdateTab.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QPixmap>
#include <QSet>
#include <QSignalBlocker>

#include <functional>

DevicePage::DevicePage(PageContext& context, QWidget* container)
    : QWidget(container)
    , mContext(context)
    , mUpdateUi(std::make_unique<Ui::UpdateTabUi>())
    , mInfoUi(std::make_unique<Ui::InfoTabUi>())
{
}

DevicePage::~DevicePage() = default;

QLineEdit* DevicePage::InstalledVersionEdit() const { return mUpdateUi->mUpdateCurrVersionLineEdit; }
QLineEdit* DevicePage::DesiredVersionEdit() const { return mUpdateUi->mUpdateNewVersionLineEdit; }
QProgressBar* DevicePage::UpdateProgressBar() const { return mUpdateUi->mUpdateProgressProgressBar; }
QLabel* DevicePage::UpdateMessageLabel() const { return mUpdateUi->mUpdateProgressMessageLabel; }
QPushButton* DevicePage::UpdateButton() const { return mUpdateUi->mUpdatePushButton; }
QLineEdit* DevicePage::InfoNameEdit() const { return mInfoUi->mInfoNameLineEdit; }
QLineEdit* DevicePage::InfoTypeEdit() const { return mInfoUi->mInfoTypeLineEdit; }
QLineEdit* DevicePage::InfoAssemblyEdit() const { return mInfoUi->mInfoAssemblyLineEdit; }
QLineEdit* DevicePage::InfoSerialEdit() const { return mInfoUi->mInfoSnLineEdit; }

void DevicePage::SetupCommonWidgets(const QString& modelWord)
{
    mGroupBox = findChild<QTabWidget*>(QStringLiteral("mGroupBox"));
    mHeaderLabel = findChild<QLabel*>(QStringLiteral("mImageSerialNumberLabel"));
    Q_ASSERT(mGroupBox && mHeaderLabel);

    auto* updateTab = new QWidget;
    mUpdateUi->setupUi(updateTab);
    mGroupBox->addTab(updateTab, tr("Update"));
    auto* infoTab = new QWidget;
    mInfoUi->setupUi(infoTab);
    mGroupBox->addTab(infoTab, tr("Info"));

    mUpdateUi->mUpdateProgressMessageLabel->setText(QString());

    // Identity programming belongs to the manufacturing run modes.
    const bool manufacturing = IsManufacturingRunMode();
    for (QPushButton* b : {mInfoUi->mInfoSetTypePushButton, mInfoUi->mInfoSetAssemblyPushButton,
                           mInfoUi->mInfoSetSnPushButton, mInfoUi->mInfoRecallNamePushButton,
                           mInfoUi->mInfoRecallTypePushButton, mInfoUi->mInfoRecallAssemblyPushButton,
                           mInfoUi->mInfoRecallSnPushButton})
        b->setVisible(manufacturing);
    for (QLineEdit* e : {mInfoUi->mInfoTypeLineEdit, mInfoUi->mInfoAssemblyLineEdit, mInfoUi->mInfoSnLineEdit})
        e->setReadOnly(!manufacturing);

    mGroupBox->setCurrentIndex(mContext.CurrentTabIndex());

    ConnectNamed(mUpdateUi->mUpdatePushButton, SIGNAL(clicked()), modelWord + "UpdatePushButtonChanged()",
                 SLOT(UpdatePushButtonChanged()));
    for (QPushButton* b : {mInfoUi->mInfoSetNamePushButton, mInfoUi->mInfoSetTypePushButton,
                           mInfoUi->mInfoSetAssemblyPushButton, mInfoUi->mInfoSetSnPushButton})
        ConnectNamed(b, SIGNAL(clicked()), modelWord + "InfoSetPushButtonChanged()",
                     SLOT(InfoSetPushButtonChanged()));
    for (QPushButton* b : {mInfoUi->mInfoRecallNamePushButton, mInfoUi->mInfoRecallTypePushButton,
                           mInfoUi->mInfoRecallAssemblyPushButton, mInfoUi->mInfoRecallSnPushButton})
        ConnectNamed(b, SIGNAL(clicked()), modelWord + "InfoRecallPushButtonChanged()",
                     SLOT(InfoRecallPushButtonChanged()));
    ConnectNamed(mGroupBox, SIGNAL(currentChanged(int)), modelWord + "GroupBoxChanged(int)",
                 SLOT(GroupBoxChanged(int)));
    WireEditMenu();
}

void DevicePage::ConnectNamed(QObject* sender, const char* signal, const QString& slotName, const char* fallback)
{
    const QByteArray normalized = QMetaObject::normalizedSignature(slotName.toLatin1().constData());
    if (metaObject()->indexOfSlot(normalized.constData()) >= 0) {
        // SLOT() prefixes the code 1.
        const QByteArray slot = QByteArray("1") + normalized;
        connect(sender, signal, this, slot.constData());
        return;
    }
    connect(sender, signal, this, fallback);
}

void DevicePage::WireEditMenu()
{
    // Copy takes the selection of the version fields and the Info fields;
    // Cut and Paste act on the name field. Only the visible page answers.
    if (QAction* copy = mContext.EditMenuAction(PageContext::EditAction::Copy)) {
        connect(copy, &QAction::triggered, this, [this] {
            if (!isVisible())
                return;
            for (QLineEdit* e : {InstalledVersionEdit(), DesiredVersionEdit(), InfoNameEdit(), InfoTypeEdit(),
                                 InfoAssemblyEdit(), InfoSerialEdit()})
                if (e->hasSelectedText()) {
                    e->copy();
                    return;
                }
        });
    }
    if (QAction* cut = mContext.EditMenuAction(PageContext::EditAction::Cut))
        connect(cut, &QAction::triggered, this, [this] {
            if (isVisible())
                InfoNameEdit()->cut();
        });
    if (QAction* paste = mContext.EditMenuAction(PageContext::EditAction::Paste))
        connect(paste, &QAction::triggered, this, [this] {
            if (isVisible())
                InfoNameEdit()->paste();
        });
}

// ---------------------------------------------------------------------------
// Fill

void DevicePage::SetTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

void DevicePage::SetTextIfDifferent(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void DevicePage::FillCommon()
{
    FillUpdateTab();
    FillInfoTab();
    UpdateDeviceHeader();
}

void DevicePage::FillUpdateTab()
{
    CDeviceController& c = mContext.Controller();
    const CDeviceController::UpdateTexts texts = c.FillUpdateTab();
    SetTextIfDifferent(DesiredVersionEdit(), texts.desired);
    SetTextIfDifferent(InstalledVersionEdit(), c.IsConnected() ? texts.installed : QString());
}

void DevicePage::FillInfoTab()
{
    CDeviceController& c = mContext.Controller();
    if (!c.IsConnected()) {
        for (QLineEdit* e : {InfoNameEdit(), InfoTypeEdit(), InfoAssemblyEdit(), InfoSerialEdit()})
            SetTextIfDifferent(e, QString());
        return;
    }
    const CModuleInfo& module = c.Engine().mModule;
    SetTextIfDifferent(InfoNameEdit(), module.mName);
    SetTextIfDifferent(InfoTypeEdit(), CatalogNames::ModuleTypeName(static_cast<int>(module.mTypeId)));
    SetTextIfDifferent(InfoAssemblyEdit(), module.mBoardAssembly);
    SetTextIfDifferent(InfoSerialEdit(), module.mSerialNumber);
}

void DevicePage::UpdateDeviceHeader()
{
    SetTextIfDifferent(mHeaderLabel, mContext.Controller().DeviceHeader());
}

// ---------------------------------------------------------------------------
// Update and Info tab actions

void DevicePage::UpdatePushButtonChanged()
{
    mContext.Controller().StartFirmwareUpdate(InstalledVersionEdit()->text(), DesiredVersionEdit()->text(),
                                              [this](const QString& q) { return mContext.ConfirmUpdate(q); });
}

void DevicePage::InfoSetPushButtonChanged()
{
    CDeviceController& c = mContext.Controller();
    QString reason;
    if (ControllerAccess::ActionRefused(c, &reason)) {
        mContext.PostAppStatusMessage(reason);
        return;
    }
    RecallValues& recall = mContext.Recall();
    const QObject* button = sender();
    QString message;
    if (button == mInfoUi->mInfoSetNamePushButton) {
        const QString text = InfoNameEdit()->text();
        recall.name = text;
        message = c.InfoSetModuleName(text);
        mContext.RetitleCurrentDevice(text);
    } else if (button == mInfoUi->mInfoSetTypePushButton) {
        const QString text = InfoTypeEdit()->text();
        recall.type = text;
        message = c.InfoSetModuleTypeId(text);
        if (!message.isEmpty())
            mContext.PostAppStatusMessage(message);
        message.clear();
        // The module is identified again under its new type.
        mContext.StartDiscovery();
    } else if (button == mInfoUi->mInfoSetAssemblyPushButton) {
        const QString text = InfoAssemblyEdit()->text();
        recall.assembly = text;
        message = c.InfoSetAssemblyId(text);
    } else if (button == mInfoUi->mInfoSetSnPushButton) {
        const QString text = InfoSerialEdit()->text();
        recall.serial = text;
        message = c.InfoSetSerialId(text);
    }
    if (!message.isEmpty())
        mContext.PostAppStatusMessage(message);
    mContext.RefreshDevicePage();
}

void DevicePage::InfoRecallPushButtonChanged()
{
    const RecallValues& recall = mContext.Recall();
    const QObject* button = sender();
    if (button == mInfoUi->mInfoRecallNamePushButton)
        InfoNameEdit()->setText(recall.name);
    else if (button == mInfoUi->mInfoRecallTypePushButton)
        InfoTypeEdit()->setText(recall.type);
    else if (button == mInfoUi->mInfoRecallAssemblyPushButton)
        InfoAssemblyEdit()->setText(recall.assembly);
    else if (button == mInfoUi->mInfoRecallSnPushButton)
        InfoSerialEdit()->setText(recall.serial);
}

void DevicePage::GroupBoxChanged(int index)
{
    mContext.SetCurrentTabIndex(index);
}

// ---------------------------------------------------------------------------
// Settings lists

void DevicePage::FillSettingLists()
{
    const CConfigLayout* layout = ConfigBlocks::LayoutFor(PageType());
    if (!layout)
        return;
    const CConfigBlockIF* block = mContext.Controller().ConfigBlock();
    const bool ownBlock = block && block->Layout().mTypeId == PageType();
    for (const CSettingDef& def : layout->mSettings) {
        auto* combo = findChild<QComboBox*>(def.mComboBox);
        if (!combo)
            continue;
        const QSignalBlocker blocker(combo);
        if (combo->count() != int(def.mEntries.size())) {
            combo->clear();
            for (const CSettingEntry& entry : def.mEntries)
                combo->addItem(entry.mText, entry.mValue);
        }
        int value = def.mDefault;
        if (ownBlock)
            block->GetField(def.mKey, value);
        const int position = def.mMapping == CListMapping::Switch ? (value ? 1 : 0) : def.PositionOfValue(value);
        if (combo->currentIndex() != position)
            combo->setCurrentIndex(position);
    }
}

void DevicePage::ApplySetting(const QString& key, int index)
{
    CDeviceController& c = mContext.Controller();
    if (!c.IsConnected())
        return;
    const CConfigLayout* layout = ConfigBlocks::LayoutFor(PageType());
    const CSettingDef* def = layout ? layout->Find(key) : nullptr;
    if (!def || index < 0)
        return;
    int value = index;
    if (def->mMapping == CListMapping::ItemData) {
        if (index >= int(def->mEntries.size()))
            return;
        value = def->mEntries[size_t(index)].mValue;
    } else if (def->mMapping == CListMapping::Switch) {
        value = index != 0 ? 1 : 0;
    }
    const ControllerAccess::Result result = ControllerAccess::WriteSetting(c, def->mKey, value);
    if (!result.ok && !result.message.isEmpty())
        mContext.PostAppStatusMessage(result.message);
    mContext.RefreshDevicePage();
}

// ---------------------------------------------------------------------------
// Status views

void DevicePage::PlaceBesideText(const QLabel* label, QWidget* widget, int gap)
{
    if (!label || !widget)
        return;
    const int textWidth = label->fontMetrics().boundingRect(label->text()).width();
    QPoint start = label->pos();
    if (label->parentWidget() != widget->parentWidget() && label->parentWidget() && widget->parentWidget())
        start = label->parentWidget()->mapTo(widget->window(), start) -
                widget->parentWidget()->mapTo(widget->window(), QPoint(0, 0));
    const QPoint target(start.x() + textWidth + gap, widget->y());
    if (widget->pos() != target)
        widget->move(target);
}

void DevicePage::SetStatusColor(QLabel* label, bool agrees, bool active)
{
    const QString style = StatusColorStyle(agrees, active);
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
}

void DevicePage::ApplyLabelViews(const LabelViews& views)
{
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        auto* label = findChild<QLabel*>(it.key());
        if (!label)
            continue;
        const LabelView& view = it.value();
        if (!view.picture.isEmpty()) {
            if (label->property("calyxPicture").toString() != view.picture) {
                label->setPixmap(QPixmap(view.picture));
                label->setProperty("calyxPicture", view.picture);
            }
        } else {
            SetTextIfDifferent(label, view.text);
        }
        if (!view.styleSheet.isEmpty() && label->styleSheet() != view.styleSheet)
            label->setStyleSheet(view.styleSheet);
        if (label->isHidden() == view.visible)
            label->setVisible(view.visible);
    }
    // Placement reads the final texts; a label placed behind another placed
    // label waits until that one has moved (chains such as select label, then
    // its 3D suffix).
    QSet<QString> placed;
    const std::function<void(const QString&)> place = [&](const QString& name) {
        if (placed.contains(name))
            return;
        placed.insert(name);
        const auto it = views.constFind(name);
        if (it == views.cend() || it.value().besideLabel.isEmpty())
            return;
        place(it.value().besideLabel);
        PlaceBesideText(findChild<QLabel*>(it.value().besideLabel), findChild<QLabel*>(name), it.value().besideGap);
    };
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        place(it.key());
}

// ---------------------------------------------------------------------------
// A module that does not answer

void DevicePage::SetModuleAnswering(bool answering)
{
    for (QPushButton* b : {mInfoUi->mInfoSetNamePushButton, mInfoUi->mInfoSetTypePushButton,
                           mInfoUi->mInfoSetAssemblyPushButton, mInfoUi->mInfoSetSnPushButton})
        if (b->isEnabled() != answering)
            b->setEnabled(answering);
    if (!answering)
        ApplyLabelViews(ModuleAnswerState::NotAnsweringViews());
}
