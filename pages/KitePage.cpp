/*
 * Shows the settings and live state of a Kite-3G module. A fill stores the control flag, fills the
 * shared tabs and the lists, and enables or hides the page's widgets as a group. A status render
 * draws from the registers and the configuration block, but only while that stored flag is set and
 * the module is connected. A choice in a settings list goes the other way, through ApplySetting()
 * under the key of its setting.
 */
#include "pages/KitePage.h"

#include "app/ModuleSettings.h"
#include "app/ModuleSession.h"
#include "config/CKite.h"
#include "config/ConfigBlocks.h"
#include "config/SettingsListText.h"
#include "config/KiteStatus.h"
#include "pages/PageContext.h"

#include "ui_KitePage.h"

KitePage::KitePage(PageContext& context, QWidget* container)
    : DevicePage(context, container)
    , ui(std::make_unique<Ui::KiteUi>())
{
    ui->setupUi(this);
    // Needs the widgets setupUi() has just created, and its word has to match the prefix of the
    // page's slots, as in KiteGroupBoxChanged().
    SetupCommonWidgets(QStringLiteral("Kite"));
    DescribeStatusLabels(StatusWords::KiteCaptions());

    // The bit depth list carries the value of each entry.
    if (const CSettingDef* def = ConfigBlocks::LayoutFor(PageType())->Find(QStringLiteral("_inputVideoBitDepth"))) {
        // The code goes in as item data, so row and code may differ: a second entry with code 4
        // would sit in row 1 and carry 4.
        for (const CSettingEntry& entry : def->mEntries)
            ui->mInputBitDepthComboBox->addItem(SettingsListText::EntryText(*def, entry), entry.mValue);
    }

    // activated() is sent for a user's choice only; with currentIndexChanged(), a fill that moves
    // the selection would look like a new choice and reach the module.
    connect(ui->mInputVideoFormatComboBox, &QComboBox::activated, this, &KitePage::KiteSelectVideoInFormat);
    connect(ui->mInputBitDepthComboBox, &QComboBox::activated, this, &KitePage::KiteSelectVideoInBitDepth);
    connect(ui->mInputColorSpaceComboBox, &QComboBox::activated, this, &KitePage::KiteSelectVideoInColor);
    connect(ui->mInputColorRangeComboBox, &QComboBox::activated, this, &KitePage::KiteSelectVideoInColorRange);
    connect(ui->mInput3gbModeComboBox, &QComboBox::activated, this, &KitePage::KiteSelectVideoInColor3GMode);
    connect(ui->mOutputColorSpaceComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputFormat);
    connect(ui->mOutputBitDepthComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputBitDepth);
    connect(ui->mOutputColorRangeComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputColorRange);
    connect(ui->mOutputProtocolComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputHDMIDVI);
    connect(ui->mOutput2xHDComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutput2xHD);
    connect(ui->mOutput2kCenterCutComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputCenterCut);
    connect(ui->mOutputAnalogAudioComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputAnalogAudio);
    connect(ui->mOutputHdmiAudioComboBox, &QComboBox::activated, this, &KitePage::KiteSelectOutputHDMIAudio);
}

// Kept out of the header, where Ui::KiteUi is incomplete and unique_ptr could not delete it.
KitePage::~KitePage() = default;

QList<QComboBox*> KitePage::ComboBoxes() const
{
    // FillPage() enables and disables exactly these lists, so a new settings list has to be added
    // here as well or it ignores the control flag.
    return {ui->mInputVideoFormatComboBox,  ui->mInputBitDepthComboBox,     ui->mInputColorSpaceComboBox,
            ui->mInputColorRangeComboBox,   ui->mInput3gbModeComboBox,      ui->mOutputColorSpaceComboBox,
            ui->mOutputBitDepthComboBox,    ui->mOutputColorRangeComboBox,  ui->mOutputProtocolComboBox,
            ui->mOutput2xHDComboBox,        ui->mOutput2kCenterCutComboBox, ui->mOutputAnalogAudioComboBox,
            ui->mOutputHdmiAudioComboBox};
}

void KitePage::FillPage(bool controlEnabled)
{
    // Kept for RenderStatus(), which is not given the flag.
    mControlEnabled = controlEnabled;
    FillCommon();
    // Without control or connection the lists keep the entries they last showed.
    if (Context().Session().IsConnected() && controlEnabled)
        FillSettingLists();

    // The first list checked speaks for the others, which saves the loop on repeated fills but
    // relies on nothing else switching a single list.
    if (ui->mInputColorSpaceComboBox->isEnabled() != controlEnabled) {
        for (QComboBox* combo : ComboBoxes())
            combo->setEnabled(controlEnabled);
    }
    // Equal values mean the labels are in the wrong state: hidden while control is enabled, or not
    // hidden while it is disabled. isHidden() ignores whether the page itself is on screen, so a
    // page in the background does not trigger the loop.
    if (ui->mImageHdmiProtocolLabel->isHidden() == controlEnabled) {
        for (const QString& name : KiteStatusLabelNames()) {
            if (auto* label = findChild<QLabel*>(name))
                label->setVisible(controlEnabled);
        }
    }
    Context().SetOfflineLineVisible(false);
}

void KitePage::RenderStatus(const StatusRegisters& registers)
{
    ModuleSession& c = Context().Session();
    // Returns before touching a label, so the last drawn state stays until a fill changes it.
    if (!mControlEnabled || !c.IsConnected())
        return;
    // Null without a block, and also when the block belongs to another model; the registers cannot
    // be drawn without this model's settings.
    const auto* block = dynamic_cast<const CKite*>(c.Settings().ConfigBlock());
    if (!block)
        return;
    ApplyLabelViews(StatusWords::Describe(KiteStatusViews(registers, *block), StatusWords::KiteCaptions()));
}

void KitePage::KiteSelectVideoInFormat(int index) { ApplySetting(QStringLiteral("_inputVideoFormat"), index); }
void KitePage::KiteSelectVideoInBitDepth(int index) { ApplySetting(QStringLiteral("_inputVideoBitDepth"), index); }
void KitePage::KiteSelectVideoInColor(int index) { ApplySetting(QStringLiteral("_inputVideoColor"), index); }
void KitePage::KiteSelectVideoInColorRange(int index) { ApplySetting(QStringLiteral("_inputVideoColorRange"), index); }
void KitePage::KiteSelectVideoInColor3GMode(int index) { ApplySetting(QStringLiteral("_input3G_BMode"), index); }
// Reached from the output color space list; the output key _outputVideoFormat belongs to that
// list, not to a list of video standards.
void KitePage::KiteSelectOutputFormat(int index) { ApplySetting(QStringLiteral("_outputVideoFormat"), index); }
void KitePage::KiteSelectOutputBitDepth(int index) { ApplySetting(QStringLiteral("_outputVideoBitDepth"), index); }
void KitePage::KiteSelectOutputColorRange(int index) { ApplySetting(QStringLiteral("_outputVideoColorRange"), index); }
void KitePage::KiteSelectOutputHDMIDVI(int index) { ApplySetting(QStringLiteral("_outputVideoMode"), index); }
void KitePage::KiteSelectOutput2xHD(int index) { ApplySetting(QStringLiteral("_output2xHDChannel"), index); }
void KitePage::KiteSelectOutputCenterCut(int index) { ApplySetting(QStringLiteral("_output2KCenterCutIsOn"), index); }
void KitePage::KiteSelectOutputAnalogAudio(int index) { ApplySetting(QStringLiteral("_outputAnalogAudio"), index); }
void KitePage::KiteSelectOutputHDMIAudio(int index) { ApplySetting(QStringLiteral("_outputHDMIAudioChannels"), index); }

// These four replace the common slots when SetupCommonWidgets() finds them by name, so each has to
// forward or its button or tab change would do nothing.
void KitePage::KiteUpdatePushButtonChanged() { UpdatePushButtonChanged(); }
void KitePage::KiteInfoSetPushButtonChanged() { InfoSetPushButtonChanged(); }
void KitePage::KiteInfoRecallPushButtonChanged() { InfoRecallPushButtonChanged(); }
void KitePage::KiteGroupBoxChanged(int index) { GroupBoxChanged(index); }
