/*
 * Shows the settings and live state of a Kite-3D module. A fill stores the control flag, fills the
 * shared tabs and the lists, and sets what is enabled and shown; a status render then combines
 * that stored flag with newly read registers to place and draw the labels. Both take the settings
 * from the session's configuration block, and a choice in a settings list goes to ApplySetting()
 * under its key.
 */
#include "pages/Kite3dPage.h"

#include "app/ModuleSession.h"
#include "config/CConfigBlockIF.h"
#include "config/CKite3d.h"
#include "pages/PageContext.h"

#include "ui_Kite3dPage.h"

#include <QComboBox>

Kite3dPage::Kite3dPage(PageContext& context, QWidget* container)
    : DevicePage(context, container)
    , ui(std::make_unique<Ui::Kite3dUi>())
{
    ui->setupUi(this);
    // Has to follow setupUi(), which creates the widgets the common set-up looks for.
    SetupCommonWidgets(QStringLiteral("Kite3d"));
    DescribeStatusLabels(StatusWords::Kite3dCaptions());
    // Taken before any render, because RenderStatus() moves labels; a rectangle measured later
    // could already be shifted, and the shifts would add up.
    mIconRects.hdmi = ui->mImageHdmiOutIconLabel->geometry();
    mIconRects.sdi = ui->mImageSdiOutIconLabel->geometry();

    // activated() is sent for a user's choice only, so a fill that selects the block's value is
    // not written back to the module.
    connect(ui->mVideoSdiInSelectComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dVideoSdiInSelectComboBoxChanged);
    connect(ui->mVideoLeftFlipComboBox, &QComboBox::activated, this, &Kite3dPage::Kite3dVideoLeftFlipComboBoxChanged);
    connect(ui->mVideoRightFlipComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dVideoRightFlipComboBoxChanged);
    connect(ui->mVideo3dModeComboBox, &QComboBox::activated, this, &Kite3dPage::Kite3dVideo3dModeComboBoxChanged);
    connect(ui->mVideoHdmiProtocolComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dVideoHdmiProtocolComboBoxChanged);
    connect(ui->mVideoHdmiColorSpaceComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dVideoHdmiColorSpaceComboBoxChanged);
    connect(ui->mVideoHdmiColorRangeComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dVideoHdmiColorRangeComboBoxChanged);
    connect(ui->mAudioAnalogSelectComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dAnalogAudioSelectComboBoxChanged);
    connect(ui->mAudioHdmiSelectComboBox, &QComboBox::activated, this,
            &Kite3dPage::Kite3dHdmiAudioSelectComboBoxChanged);
}

// Defined here because the header only declares Ui::Kite3dUi, and unique_ptr needs the complete
// type to delete it.
Kite3dPage::~Kite3dPage() = default;

Kite3dStatus::Settings Kite3dPage::CurrentSettings()
{
    // The cast gives null both without a block and with another model's block; default settings
    // then stand in, so callers need no check.
    const auto* block = dynamic_cast<const CKite3d*>(Context().Session().ConfigBlock());
    return block ? Kite3dStatus::Settings::FromBlock(*block) : Kite3dStatus::Settings();
}

void Kite3dPage::FillPage(bool controlEnabled)
{
    mControlEnabled = controlEnabled;
    FillCommon();
    // An empty comboIndexes leaves the lists as they are, and an unset offlineLineVisible leaves
    // the offline line as it was.
    const Kite3dStatus::FillView view =
        Kite3dStatus::Fill(CurrentSettings(), Context().Session().IsConnected(), controlEnabled);
    // The lists show the block's values; a value a list does not offer
    // shows as "Code N".
    if (!view.comboIndexes.isEmpty())
        FillSettingLists();
    ApplyEnableVisibility(view.combosEnabled, view.labelsVisible);
    if (view.offlineLineVisible)
        Context().SetOfflineLineVisible(*view.offlineLineVisible);
}

void Kite3dPage::ApplyEnableVisibility(bool enable, bool show)
{
    // This list stands for the whole group: one that is enabled or disabled elsewhere on its own
    // stays out of step until this one changes.
    if (ui->mVideoSdiInSelectComboBox->isEnabled() != enable) {
        for (const QString& name : Kite3dStatus::ComboBoxNames()) {
            if (auto* combo = findChild<QComboBox*>(name))
                combo->setEnabled(enable);
        }
    }
    // isHidden() reports the label's own state, while isVisible() is also false when its page is
    // not shown. Equal values mean a change is due: hidden with show true runs the loop, hidden
    // with show false skips it.
    if (ui->mImageSdiOutSelectLabel->isHidden() == show) {
        for (const QString& name : Kite3dStatus::SwitchedLabelNames()) {
            if (auto* label = findChild<QLabel*>(name))
                label->setVisible(show);
        }
    }
}

void Kite3dPage::RenderStatus(const StatusRegisters& registers)
{
    const Kite3dStatus::RenderView view = Kite3dStatus::Render(
        registers, CurrentSettings(), mIconRects, Context().Session().IsConnected(), mControlEnabled);
    if (!view.render)
        return;
    // Comes before ApplyLabelViews(), whose views carry visibility too; showing the group
    // afterwards could bring back a label that a view had hidden.
    ApplyEnableVisibility(view.combosEnabled, true);
    Context().SetOfflineLineVisible(view.offlineLineVisible);
    for (auto it = view.geometries.cbegin(); it != view.geometries.cend(); ++it) {
        if (auto* label = findChild<QLabel*>(it.key()); label && label->geometry() != it.value())
            label->setGeometry(it.value());
    }
    ApplyLabelViews(StatusWords::Describe(view.labels, StatusWords::Kite3dCaptions()));
}

void Kite3dPage::Kite3dVideoSdiInSelectComboBoxChanged(int index)
{
    // The key names the setting in the block, not the widget: the SDI input list stores
    // _hdmiVideoSelect.
    ApplySetting(QStringLiteral("_hdmiVideoSelect"), index);
}

void Kite3dPage::Kite3dVideoLeftFlipComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_inputFlipLeft"), index);
}

void Kite3dPage::Kite3dVideoRightFlipComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_inputFlipRight"), index);
}

void Kite3dPage::Kite3dVideo3dModeComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_hdmi3dMode"), index);
}

void Kite3dPage::Kite3dVideoHdmiProtocolComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_protocol"), index);
}

void Kite3dPage::Kite3dVideoHdmiColorSpaceComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_colorSpace"), index);
}

void Kite3dPage::Kite3dVideoHdmiColorRangeComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_colorRange"), index);
}

void Kite3dPage::Kite3dAnalogAudioSelectComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_analogAudioOut"), index);
}

void Kite3dPage::Kite3dHdmiAudioSelectComboBoxChanged(int index)
{
    ApplySetting(QStringLiteral("_hdmiAudioOut"), index);
}

void Kite3dPage::Kite3dGroupBoxChanged(int index)
{
    // The slots from here on are connected by name, formed from the word given to
    // SetupCommonWidgets(), so a renamed one is no longer picked. They replace the common slots,
    // hence the forwarding calls.
    GroupBoxChanged(index);
}

void Kite3dPage::Kite3dUpdatePushButtonChanged()
{
    UpdatePushButtonChanged();
}

void Kite3dPage::Kite3dInfoSetPushButtonChanged()
{
    InfoSetPushButtonChanged();
}

void Kite3dPage::Kite3dInfoRecallPushButtonChanged()
{
    InfoRecallPushButtonChanged();
}
