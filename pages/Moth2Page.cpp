/*
 * Shows the settings and live state of a MOTH2 module. The constructor prepares the form and the
 * two lists whose entries carry codes; each fill then stores the control flag, refreshes the lists
 * and switches the page's widgets as a group. A status render uses that flag, the registers and
 * the configuration block to draw the labels. Choices in the settings lists are stored through
 * ApplySetting(), each under its own key.
 */
#include "pages/Moth2Page.h"

#include "app/ModuleSettings.h"
#include "app/ModuleSession.h"
#include "config/CMoth2.h"
#include "config/ConfigBlocks.h"
#include "config/SettingsListText.h"
#include "config/Moth2Status.h"
#include "pages/PageContext.h"

#include "ui_Moth2Page.h"

Moth2Page::Moth2Page(PageContext& context, QWidget* container)
    : DevicePage(context, container)
    , ui(std::make_unique<Ui::Moth2Ui>())
{
    ui->setupUi(this);
    // Follows setupUi(), whose widgets it searches, and comes before the message label is moved,
    // as it sets up the Update tab.
    SetupCommonWidgets(QStringLiteral("Moth2"));
    DescribeStatusLabels(StatusWords::Moth2Captions());
    // The update message sits lower on this page.
    QLabel* message = UpdateMessageLabel();
    // Only the height changes; x stays as the shared tab has it.
    message->move(message->x(), 132);

    // The standard and frame rate lists carry the code of each entry.
    const CConfigLayout* layout = ConfigBlocks::LayoutFor(PageType());
    // Each key has to equal the one its list's slot passes to ApplySetting(); otherwise the list
    // would offer one setting's entries and store the choice in another.
    const std::pair<QComboBox*, const char*> coded[] = {
        {ui->mVideoStandardComboBox, "_outputFormat"},
        {ui->mVideoFrameRateComboBox, "_outputFrameRate"},
    };
    // A key the layout does not have leaves its list empty here instead of failing.
    for (const auto& [combo, key] : coded) {
        if (const CSettingDef* def = layout->Find(QLatin1String(key))) {
            for (const CSettingEntry& entry : def->mEntries)
                combo->addItem(SettingsListText::EntryText(*def, entry), entry.mValue);
        }
    }

    // activated() reports choices made by the user, not selections set by code, so filling the
    // lists does not write to the module.
    connect(ui->mVideoColorSpaceComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutFormat);
    connect(ui->mVideoDeepColorComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutDeepColor);
    connect(ui->mVideoColorRangeComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutColorRange);
    connect(ui->mVideoStandardComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutStandard);
    connect(ui->mVideoProtocolComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutHDMIDVI);
    connect(ui->mVideoFrameRateComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutFrameRate);
    connect(ui->mVideoScalingComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutScaling);
    connect(ui->mVideoSDFormatComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectVideoOutSDFormat);
    connect(ui->mAudioHdmiChannelComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectAudioOutHDMI);
    connect(ui->mAudioAnalogChannelComboBox, &QComboBox::activated, this, &Moth2Page::Moth2SelectAudioOutAnalog);
}

// Needs the complete Ui::Moth2Ui to delete the form, which the header only declares.
Moth2Page::~Moth2Page() = default;

QList<QComboBox*> Moth2Page::ComboBoxes() const
{
    // The lists that follow the control flag in FillPage(); one left out would keep its enabled
    // state whatever the flag says.
    return {ui->mVideoColorSpaceComboBox, ui->mVideoDeepColorComboBox, ui->mVideoColorRangeComboBox,
            ui->mVideoStandardComboBox,   ui->mVideoProtocolComboBox,  ui->mVideoFrameRateComboBox,
            ui->mVideoScalingComboBox,    ui->mVideoSDFormatComboBox,  ui->mAudioHdmiChannelComboBox,
            ui->mAudioAnalogChannelComboBox};
}

void Moth2Page::FillPage(bool controlEnabled)
{
    // RenderStatus() reads this later, so a status tick follows the flag of the latest fill.
    mControlEnabled = controlEnabled;
    FillCommon();
    // The lists show the block's values even while the settings are disabled.
    if (Context().Session().IsConnected())
        FillSettingLists();

    // Only the color space list is compared, and the rest are taken to be in the same state. If it
    // is disabled and control comes back, false differs from true and all ten are enabled; the
    // next fill finds them equal and skips the loop.
    if (ui->mVideoColorSpaceComboBox->isEnabled() != controlEnabled) {
        for (QComboBox* combo : ComboBoxes())
            combo->setEnabled(controlEnabled);
    }
    // Here equality asks for the change: hidden (true) with control enabled (true) shows the
    // labels. Names without a label on the form are passed over.
    if (ui->mImageSdiInFormatLabel->isHidden() == controlEnabled) {
        for (const QString& name : Moth2StatusLabelNames()) {
            if (auto* label = findChild<QLabel*>(name))
                label->setVisible(controlEnabled);
        }
    }
    Context().SetOfflineLineVisible(false);
}

void Moth2Page::RenderStatus(const StatusRegisters& registers)
{
    ModuleSession& c = Context().Session();
    // With control disabled the fill has hidden the status labels, so drawing stops here and no
    // view can show one again.
    if (!mControlEnabled || !c.IsConnected())
        return;
    // The cast also rejects a block of another model, whose settings would not fit these
    // registers.
    const auto* block = dynamic_cast<const CMoth2*>(c.Settings().ConfigBlock());
    if (!block)
        return;
    ApplyLabelViews(StatusWords::Describe(Moth2StatusViews(registers, *block), StatusWords::Moth2Captions()));
}

// Easily confused with _outputFormat: this key belongs to the color space list, while the video
// standard list stores _outputFormat through Moth2SelectVideoOutStandard().
void Moth2Page::Moth2SelectVideoOutFormat(int index) { ApplySetting(QStringLiteral("_outputVideoFormat"), index); }
void Moth2Page::Moth2SelectVideoOutDeepColor(int index) { ApplySetting(QStringLiteral("_outputVideoDeepColor"), index); }
void Moth2Page::Moth2SelectVideoOutColorRange(int index) { ApplySetting(QStringLiteral("_outputVideoColorRange"), index); }
void Moth2Page::Moth2SelectVideoOutStandard(int index) { ApplySetting(QStringLiteral("_outputFormat"), index); }
void Moth2Page::Moth2SelectVideoOutHDMIDVI(int index) { ApplySetting(QStringLiteral("_outputVideoMode"), index); }
void Moth2Page::Moth2SelectVideoOutFrameRate(int index) { ApplySetting(QStringLiteral("_outputFrameRate"), index); }
void Moth2Page::Moth2SelectVideoOutScaling(int index) { ApplySetting(QStringLiteral("_outputScaling"), index); }
void Moth2Page::Moth2SelectVideoOutSDFormat(int index) { ApplySetting(QStringLiteral("_outputSDFormat"), index); }
void Moth2Page::Moth2SelectAudioOutHDMI(int index) { ApplySetting(QStringLiteral("_outputHDMIAudioChannels"), index); }
void Moth2Page::Moth2SelectAudioOutAnalog(int index) { ApplySetting(QStringLiteral("_outputAnalogAudio"), index); }

// Found by name through the word "Moth2" and connected in place of the common slots, so the
// forwarding call is what keeps the shared behavior.
void Moth2Page::Moth2UpdatePushButtonChanged() { UpdatePushButtonChanged(); }
void Moth2Page::Moth2InfoSetPushButtonChanged() { InfoSetPushButtonChanged(); }
void Moth2Page::Moth2InfoRecallPushButtonChanged() { InfoRecallPushButtonChanged(); }
void Moth2Page::Moth2GroupBoxChanged(int index) { GroupBoxChanged(index); }
