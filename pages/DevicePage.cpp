#include "pages/DevicePage.h"

#include "app/ModuleIdentity.h"
#include "app/ModuleSettings.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/UpdateTabText.h"
#include "catalog/CModuleTypes.h"
#include "app/InputChecks.h"
#include "app/ModuleAnswerState.h"
#include "catalog/CatalogNames.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "config/ControlCaption.h"
#include "config/GroundStyle.h"
#include "config/LabelGeometry.h"
#include "config/PictureParts.h"
#include "config/SettingsListText.h"
#include "config/StatusWords.h"
#include "engine/CCmdEngine.h"
#include "engine/IdentityText.h"
#include "engine/RunMode.h"
#include "pages/IdentityFieldInput.h"
#include "pages/PageContext.h"
#include "pages/ActionRefusal.h"
#include "pages/PictureFit.h"

#include "ui_InfoTab.h"
#include "ui_UpdateTab.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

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
    // Where the module picture's own pixels lie on the page, for the parts
    // of it that texts leave visible.
    if (const auto* picture = findChild<QLabel*>(QStringLiteral("mImageMainLabel")); picture && !picture->pixmap().isNull()) {
        const QSize size = picture->pixmap().deviceIndependentSize().toSize();
        const QRect contents = picture->contentsRect();
        mPictureOrigin = picture->pos() + contents.topLeft() -
                         PictureFit::VisiblePart(size, contents.size(), picture->alignment()).topLeft();
        mHasPicture = true;
    }
    // The pictures of the form, cut to their boxes (the live pictures set
    // later keep theirs).
    for (QLabel* label : findChildren<QLabel*>())
        PictureFit::Apply(label);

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
    SetupIdentityInput();
    AdaptToGround();

    mGroupBox->setCurrentIndex(mContext.CurrentTabIndex());

    ConnectNamed(mUpdateUi->mUpdatePushButton, SIGNAL(clicked()), modelWord + "UpdatePushButtonChanged()",
                 SLOT(UpdatePushButtonChanged()));
    connect(mUpdateUi->mRecoveryTypeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &DevicePage::RecoveryTypeChosen);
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
    NameControls();
    // A list keeps Ctrl+Tab as a letter to search for: it goes to the tabs.
    // A list whose entry is cut in its box shows the whole entry as its tooltip.
    for (QComboBox* combo : mGroupBox->findChildren<QComboBox*>()) {
        combo->installEventFilter(this);
        connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { TipWhereCut(combo); });
    }
}

void DevicePage::TipWhereCut(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QString text = combo->currentText();
    const bool cut = combo->fontMetrics().horizontalAdvance(text) > field.width();
    if (combo->toolTip() != (cut ? text : QString()))
        combo->setToolTip(cut ? text : QString());
}

void DevicePage::NameControls()
{
    // Lists, fields and the progress bar are named by the caption on their line.
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!qobject_cast<QComboBox*>(control) && !qobject_cast<QLineEdit*>(control) &&
            !qobject_cast<QProgressBar*>(control))
            continue;
        // The module type choice of a module in safe boot shares the
        // progress line; it is named below.
        if (control == mUpdateUi->mRecoveryTypeComboBox)
            continue;
        if (control->parentWidget() && qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        QList<QLabel*> labels;
        QVector<QRect> boxes;
        for (QObject* sibling : control->parentWidget()->children())
            if (auto* label = qobject_cast<QLabel*>(sibling); label && !label->text().isEmpty()) {
                labels << label;
                boxes << label->geometry();
            }
        const int caption = ControlCaption::CaptionFor(control->geometry(), boxes);
        if (caption >= 0) {
            labels[caption]->setBuddy(control);
            control->setAccessibleName(ControlCaption::NameFromCaption(labels[caption]->text()));
        }
    }

    // The Set and Recall buttons say which field they act on.
    const std::pair<QPushButton*, QString> buttons[] = {
        {mInfoUi->mInfoSetNamePushButton, tr("Set name")},
        {mInfoUi->mInfoSetTypePushButton, tr("Set type")},
        {mInfoUi->mInfoSetAssemblyPushButton, tr("Set assembly")},
        {mInfoUi->mInfoSetSnPushButton, tr("Set serial number")},
        {mInfoUi->mInfoRecallNamePushButton, tr("Recall name")},
        {mInfoUi->mInfoRecallTypePushButton, tr("Recall type")},
        {mInfoUi->mInfoRecallAssemblyPushButton, tr("Recall assembly")},
        {mInfoUi->mInfoRecallSnPushButton, tr("Recall serial number")},
    };
    for (const auto& [button, name] : buttons)
        button->setAccessibleName(name);

    mUpdateUi->mRecoveryTypeComboBox->setAccessibleName(tr("Module type"));
    mUpdateUi->mRecoveryTypeComboBox->setAccessibleDescription(tr("Module type of the module in safe boot"));

    if (auto* picture = findChild<QLabel*>(QStringLiteral("mImageMainLabel")))
        picture->setAccessibleName(tr("Module picture"));
    // The USB connection is shown as a word beside the picture's USB socket.
    for (const char* name : {"mKite3dImageUSBStatusLabel", "mImageUnknownUSBStatusLabel"})
        if (auto* usb = findChild<QLabel*>(QString::fromLatin1(name)))
            usb->setAccessibleName(StatusWords::Described(tr("USB"), usb->text().toLower()));
}

void DevicePage::DescribeStatusLabels(const StatusWords::Captions& captions)
{
    // Until the first status read the status labels are named by their captions.
    for (const auto& [name, caption] : captions)
        if (auto* label = findChild<QLabel*>(name)) {
            label->setAccessibleName(caption);
            label->setAccessibleDescription(caption);
        }
}

void DevicePage::SetupIdentityInput()
{
    // Each field takes only what the module stores; a refused keystroke
    // names the rule on the status line.
    const std::pair<QLineEdit*, IdentityText::Field> fields[] = {
        {mInfoUi->mInfoNameLineEdit, IdentityText::Field::Name},
        {mInfoUi->mInfoAssemblyLineEdit, IdentityText::Field::Assembly},
        {mInfoUi->mInfoSnLineEdit, IdentityText::Field::Serial},
    };
    for (const auto& [edit, field] : fields) {
        ApplyIdentityRule(edit, field);
        connect(edit, &QLineEdit::inputRejected, this,
                [this, field = field] { mContext.PostAppStatusMessage(IdentityText::Rule(field)); });
    }
    mInfoUi->mInfoNameLineEdit->setPlaceholderText(IdentityText::DisplayName(QString()));
    mInfoUi->mInfoTypeLineEdit->setToolTip(InputChecks::ModuleTypeRule());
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
    ModuleSession& c = mContext.Session();
    const UpdateTexts texts = c.Chain().FillUpdateTab();
    SetTextIfDifferent(DesiredVersionEdit(), texts.desired);
    SetTextIfDifferent(InstalledVersionEdit(), c.IsConnected() ? texts.installed : QString());
    FillRecoveryTypeChoice();
}

void DevicePage::FillRecoveryTypeChoice()
{
    ModuleSession& c = mContext.Session();
    std::vector<int> installed;
    for (const auto& [type, folder] : c.ModuleTypes().mTypeFolders)
        installed.push_back(type);
    const UpdateTabText::RecoveryTypeChoice choice =
        UpdateTabText::RecoveryTypeChoiceFor(c.Release().NeedsRecovery(), c.Release().HasRecoveryRecord(),
                                             c.Release().RecoveryModuleType(), installed);
    QComboBox* combo = mUpdateUi->mRecoveryTypeComboBox;
    combo->setVisible(choice.shown);
    if (!choice.shown)
        return;
    const QSignalBlocker block(combo);
    // Filled again only when the types differ: a page refresh must not close
    // the list while the user is choosing.
    std::vector<int> shownTypes;
    for (int i = 0; i < combo->count(); ++i)
        shownTypes.push_back(combo->itemData(i).toInt());
    if (shownTypes != choice.types) {
        combo->clear();
        combo->setPlaceholderText(UpdateTabText::RecoveryTypePlaceholder());
        for (const int type : choice.types)
            combo->addItem(CatalogNames::ModuleTypeName(type), type);
    }
    if (combo->currentIndex() != choice.index)
        combo->setCurrentIndex(choice.index);
}

void DevicePage::RecoveryTypeChosen(int index)
{
    const int type = mUpdateUi->mRecoveryTypeComboBox->itemData(index).toInt();
    if (type <= 0)
        return;
    mContext.Session().NameRecoveryModel(type);
    FillUpdateTab();
}

void DevicePage::FillInfoTab()
{
    ModuleSession& c = mContext.Session();
    if (!c.IsConnected()) {
        for (QLineEdit* e : {InfoNameEdit(), InfoTypeEdit(), InfoAssemblyEdit(), InfoSerialEdit()})
            SetTextIfDifferent(e, QString());
        return;
    }
    const CModuleInfo& module = c.Engine().Module();
    // An unprogrammed (erased) field shows empty; the name's placeholder says "untitled".
    SetTextIfDifferent(InfoNameEdit(), IdentityText::EditableText(module.mName));
    SetTextIfDifferent(InfoTypeEdit(), CatalogNames::ModuleTypeName(static_cast<int>(module.mTypeId)));
    SetTextIfDifferent(InfoAssemblyEdit(), IdentityText::EditableText(module.mBoardAssembly));
    SetTextIfDifferent(InfoSerialEdit(), IdentityText::EditableText(module.mSerialNumber));
}

void DevicePage::UpdateDeviceHeader()
{
    SetTextIfDifferent(mHeaderLabel, mContext.Session().Chain().DeviceHeader());
}

// ---------------------------------------------------------------------------
// Update and Info tab actions

void DevicePage::UpdatePushButtonChanged()
{
    mContext.Session().Chain().StartFirmwareUpdate(InstalledVersionEdit()->text(), DesiredVersionEdit()->text(),
                                           [this](const QString& q) { return mContext.ConfirmUpdate(q); });
}

void DevicePage::InfoSetPushButtonChanged()
{
    ModuleSession& c = mContext.Session();
    QString reason;
    if (ActionRefusal::Refused(c, &reason)) {
        mContext.PostAppStatusMessage(reason);
        return;
    }
    RecallValues& recall = mContext.Recall();
    const QObject* button = sender();
    ModuleSession* session = &c;
    // The write runs off the GUI thread; its message and the page follow.
    const auto message = std::make_shared<QString>();
    std::function<void()> work;
    std::function<void()> after;
    if (button == mInfoUi->mInfoSetNamePushButton) {
        const QString text = InfoNameEdit()->text();
        *message = IdentityText::Problem(IdentityText::Field::Name, text);
        if (message->isEmpty()) {
            recall.name = text;
            work = [session, text, message] { *message = session->Identity().InfoSetModuleName(text); };
            // The entry names what the module holds (the typed name when no module is connected).
            after = [this, session, text] {
                mContext.RetitleCurrentDevice(session->IsConnected()
                                                  ? IdentityText::DisplayName(session->Engine().Module().mName)
                                                  : text);
            };
        }
    } else if (button == mInfoUi->mInfoSetTypePushButton) {
        const QString text = InfoTypeEdit()->text();
        recall.type = text;
        const bool valid = InputChecks::ModuleTypeFromText(text, nullptr);
        const CAssemblyInfo* release = c.Release().Current();
        work = [session, text, release, message] { *message = session->Identity().InfoSetModuleTypeId(text, release); };
        // A refused text sent nothing: its message stays. Otherwise the
        // module is identified again under its new type, and a failure is
        // shown again once that pass has connected.
        if (valid)
            after = [this, message] { mContext.StartDiscovery(*message); };
    } else if (button == mInfoUi->mInfoSetAssemblyPushButton) {
        const QString text = InfoAssemblyEdit()->text();
        recall.assembly = text;
        work = [session, text, message] { *message = session->Identity().InfoSetAssemblyId(text); };
    } else if (button == mInfoUi->mInfoSetSnPushButton) {
        const QString text = InfoSerialEdit()->text();
        recall.serial = text;
        work = [session, text, message] { *message = session->Identity().InfoSetSerialId(text); };
    }
    const auto shown = [this, message, after] {
        if (after)
            after();
        if (!message->isEmpty())
            mContext.PostAppStatusMessage(*message);
        mContext.RefreshDevicePage();
    };
    if (!work || !c.RunAction(work, shown))
        shown();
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
    const CConfigBlockIF* block = mContext.Session().Settings().ConfigBlock();
    const bool ownBlock = block && block->Layout().mTypeId == PageType();
    bool refilled = false;
    for (const CSettingDef& def : layout->mSettings) {
        auto* combo = findChild<QComboBox*>(def.mComboBox);
        if (!combo)
            continue;
        const QSignalBlocker blocker(combo);
        int value = def.mDefault;
        if (ownBlock)
            block->GetField(def.mKey, value);
        const SettingsListText::ListChoice choice = SettingsListText::ChoiceForValue(def, value);
        const int entries = int(def.mEntries.size());
        const bool extraShown = combo->count() == entries + 1 && combo->itemText(entries) == choice.extraText;
        if (combo->count() < entries || (combo->count() > entries && !extraShown)) {
            combo->clear();
            for (const CSettingEntry& entry : def.mEntries)
                combo->addItem(SettingsListText::EntryText(def, entry), entry.mValue);
            refilled = true;
        }
        // A value the list does not offer is shown as an extra entry that
        // cannot be chosen.
        if (!choice.extraText.isEmpty() && combo->count() == entries) {
            combo->addItem(choice.extraText, value);
            refilled = true;
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                if (QStandardItem* item = model->item(entries))
                    item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
        if (combo->currentIndex() != choice.position)
            combo->setCurrentIndex(choice.position);
    }
    // The lists take the room their new entries need.
    if (refilled) {
        mListRooms.clear();
        FitTextLabels();
    }
}

void DevicePage::ApplySetting(const QString& key, int index)
{
    ModuleSession& c = mContext.Session();
    if (!c.IsConnected())
        return;
    const CConfigLayout* layout = ConfigBlocks::LayoutFor(PageType());
    const CSettingDef* def = layout ? layout->Find(key) : nullptr;
    if (!def || index < 0)
        return;
    // The extra entry of a value the list does not offer is not a choice.
    if (def->mMapping != CListMapping::Switch && index >= int(def->mEntries.size()))
        return;
    int value = index;
    if (def->mMapping == CListMapping::ItemData) {
        value = def->mEntries[size_t(index)].mValue;
    } else if (def->mMapping == CListMapping::Switch) {
        value = index != 0 ? 1 : 0;
    }
    // Written off the GUI thread; the page shows the result when it comes.
    ModuleSession* session = &c;
    const QString settingKey = def->mKey;
    const auto result = std::make_shared<ModuleSettings::Result>();
    const auto shown = [this, session, result] {
        if (!result->ok && !result->message.isEmpty())
            mContext.PostAppStatusMessage(result->message);
        mContext.RefreshDevicePage();
        // After a failed write the lists show what the block holds again (the
        // module's word), also when the refresh could not read it.
        if (!result->ok && session->IsConnected())
            FillSettingLists();
    };
    if (!c.RunAction([session, settingKey, value, result] { *result = session->Settings().WriteSetting(settingKey, value); },
                     shown))
        shown(); // refused, the refusal shown: the lists show the settings as they are
}

// ---------------------------------------------------------------------------
// Status views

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
        if (!view.styleSheet.isEmpty()) {
            // Status texts lie on the window's own background: beside the
            // module drawing, where the picture is transparent, and in the tabs.
            const QString style = GroundStyle::ForGround(view.styleSheet, DarkGround());
            if (label->styleSheet() != style)
                label->setStyleSheet(style);
        }
        if (label->isHidden() == view.visible)
            label->setVisible(view.visible);
        if (!view.description.isEmpty() && label->accessibleDescription() != view.description) {
            label->setAccessibleName(view.description);
            label->setAccessibleDescription(view.description);
        }
    }
    // Placement and room for the texts are settled together, on the final
    // texts of every label.
    mPlacements.clear();
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        if (!it.value().besideLabel.isEmpty())
            mPlacements.insert(it.key(), {it.value().besideLabel, it.value().besideGap});
    }
    FitTextLabels();
}

// ---------------------------------------------------------------------------
// Room for the texts

namespace
{
// The room kept between a text on the page and the window's left and right edges.
constexpr int kPageEdgeMargin = 8;

bool IsTextLabel(const QLabel* label)
{
    return label->pixmap().isNull() && !label->property("calyxPicture").isValid() && !label->wordWrap();
}

// The room a label's text needs, frame and margins included: its advance
// and whatever of its glyphs reaches beyond.
QSize TextRoom(QLabel* label)
{
    label->ensurePolished();
    const QString text = label->text();
    if (text.isEmpty())
        return QSize();
    const QFontMetrics fm = label->fontMetrics();
    const QRect ink = fm.boundingRect(text);
    const int width = std::max(fm.horizontalAdvance(text), ink.right() + 1) - std::min(0, ink.left());
    const QRect contents = label->contentsRect();
    return QSize(width + label->width() - contents.width(), fm.height() + label->height() - contents.height());
}

// The width a list needs to show each of its entries whole in its closed
// box: the longest entry and the box's frame, padding and arrow.
int ListRoom(QComboBox* combo)
{
    combo->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    QVector<int> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->fontMetrics().horizontalAdvance(combo->itemText(i));
    return LabelGeometry::ListWidth(combo->width() - field.width(), entries);
}

LabelGeometry::Anchor AnchorOf(const QLabel* label)
{
    const Qt::Alignment a = label->alignment();
    if (a & Qt::AlignRight)
        return LabelGeometry::Anchor::Right;
    if (a & Qt::AlignHCenter)
        return LabelGeometry::Anchor::Centre;
    return LabelGeometry::Anchor::Left;
}

}

void DevicePage::FitTextLabels()
{
    // The labels and settings lists of one parent share their coordinates.
    QHash<QWidget*, QVector<QWidget*>> groups;
    for (QLabel* label : findChildren<QLabel*>()) {
        if (IsTextLabel(label))
            groups[label->parentWidget()].push_back(label);
    }
    if (mGroupBox) {
        for (QComboBox* combo : mGroupBox->findChildren<QComboBox*>()) {
            if (combo != mUpdateUi->mRecoveryTypeComboBox && combo->parentWidget())
                groups[combo->parentWidget()].push_back(combo);
        }
    }
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        QWidget* parent = group.key();
        if (parent != this)
            parent->installEventFilter(this);
        QVector<LabelGeometry::Item> items;
        for (QWidget* widget : group.value()) {
            // Every fit starts from the box of the form.
            QVariant form = widget->property("calyxFormGeometry");
            if (!form.isValid()) {
                form = widget->geometry();
                widget->setProperty("calyxFormGeometry", form);
            }
            LabelGeometry::Item item;
            item.name = widget->objectName();
            item.box = form.toRect();
            item.visible = !widget->isHidden();
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                // A list is as wide as its longest entry needs, growing to the
                // right; the texts of its line behind it make way.
                item.anchor = LabelGeometry::Anchor::Left;
                int& room = mListRooms[combo];
                if (room == 0)
                    room = ListRoom(combo);
                item.text = QSize(std::max(room, item.box.width()), item.box.height());
                items.push_back(item);
                continue;
            }
            auto* label = static_cast<QLabel*>(widget);
            item.anchor = AnchorOf(label);
            item.text = TextRoom(label);
            item.advance = label->fontMetrics().horizontalAdvance(label->text());
            const auto placement = mPlacements.constFind(item.name);
            if (placement != mPlacements.cend()) {
                item.behind = placement.value().first;
                item.behindGap = placement.value().second;
            }
            items.push_back(item);
        }
        // The tab pages get their size only when their tab widget is laid
        // out; the page itself has its size from the form.
        // Texts on the page keep a margin from the window's edges.
        const QRect area = parent == this ? rect().adjusted(kPageEdgeMargin, 0, -kPageEdgeMargin, 0) : QRect();
        // ... and leave the module picture's socket visible.
        QVector<QRect> clear;
        if (parent == this && mHasPicture) {
            for (const QRect& part : PictureParts::KeepClear(PageType()))
                clear.push_back(part.translated(mPictureOrigin));
        }
        const QVector<QRect> boxes = LabelGeometry::Fit(items, area, clear);
        for (int i = 0; i < boxes.size(); ++i) {
            QWidget* widget = group.value().at(i);
            if (widget->geometry() != boxes[i])
                widget->setGeometry(boxes[i]);
        }
    }
}

bool DevicePage::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        AdaptToGround();
        break;
    default:
        break;
    }
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        mListRooms.clear();
        FitTextLabels();
        break;
    case QEvent::Show:
    case QEvent::LayoutRequest:
        FitTextLabels();
        break;
    default:
        break;
    }
    return result;
}

bool DevicePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && mGroupBox && qobject_cast<QComboBox*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const int count = mGroupBox->count();
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            if (count > 1)
                mGroupBox->setCurrentIndex((mGroupBox->currentIndex() + (back ? count - 1 : 1)) % count);
            return true;
        }
    }
    // A label of a tab changed its text.
    if (event->type() == QEvent::LayoutRequest && watched != this)
        FitTextLabels();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Colours on the window's background

bool DevicePage::DarkGround() const
{
    const QColor window = palette().color(QPalette::Window);
    return GroundStyle::IsDark(window.red(), window.green(), window.blue());
}

void DevicePage::AdaptToGround()
{
    if (!mGroupBox)
        return;
    const bool dark = DarkGround();
    for (QWidget* widget : mGroupBox->findChildren<QWidget*>()) {
        // Every change starts from the style of the form.
        QVariant form = widget->property("calyxFormStyle");
        if (!form.isValid()) {
            form = widget->styleSheet();
            widget->setProperty("calyxFormStyle", form);
        }
        if (form.toString().isEmpty())
            continue;
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        const QString style = edit ? GroundStyle::FieldStyle(form.toString(), !edit->isReadOnly(), dark)
                                   : GroundStyle::ForGround(form.toString(), dark);
        if (widget->styleSheet() != style)
            widget->setStyleSheet(style);
    }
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
        ApplyLabelViews(StatusWords::Describe(ModuleAnswerState::NotAnsweringViews(), StatusWords::CommonCaptions()));
}
