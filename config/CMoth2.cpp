/*
 * Describes the ten settings of the 4-byte word as one table and hands loading, saving and module
 * transfer to the base class, which works with the block through Layout(). BuildLayout binds each
 * setting to a member of CMoth2 and gives its bits and list entries. Two settings use explicit
 * codes instead of list positions, so code that turns a list choice into a field value has to
 * respect the mapping stored with each setting.
 */
#include "config/CMoth2.h"

#include "catalog/CatalogNames.h"

#include <QCoreApplication>

namespace
{
// The calls follow the settings file order, not the bit order. Byte 1, for example, is filled by
// four of them: DVI (2), 444 RGB (2 << 2), deep colour Off (1 << 4) and range Full (2 << 6) add up
// to 0x9A.
CConfigLayout BuildLayout()
{
    CConfigLayout layout;
    layout.mTypeId = CatalogNames::kTypeMoth2;
    layout.mWordSize = 4;
    // Takes the definition by value, so it can be completed here and then moved into the table.
    auto add = [&layout](CSettingDef def, auto member) {
        BindField(def, member);
        def.mTextContext = "Moth2Ui";
        layout.mSettings.push_back(std::move(def));
    };

    add(MakeSetting("_outputVideoFormat", 1, 2, 2, "mVideoColorSpaceComboBox",
                    IndexedEntries({"Auto", "422 YCbCr", "444 RGB", "444 YCbCr"})),
        &CMoth2::_outputVideoFormat);
    add(MakeSetting("_outputVideoDeepColor", 1, 4, 2, "mVideoDeepColorComboBox",
                    IndexedEntries({"Auto", "Off", "On"})),
        &CMoth2::_outputVideoDeepColor);
    add(MakeSetting("_outputVideoColorRange", 1, 6, 2, "mVideoColorRangeComboBox",
                    IndexedEntries({"Auto", "SMPTE", "Full"})),
        &CMoth2::_outputVideoColorRange);
    // With ItemData the field holds the code beside the text: WUXGA stands at position 2 but is
    // stored as 9. Codes 5, 7 and 10 to 15 have no entry. Only the words Auto and Native are
    // marked for translation.
    add(MakeSetting("_outputFormat", 3, 4, 4, "mVideoStandardComboBox",
                    {{QT_TRANSLATE_NOOP("Moth2Ui", "Auto"), 0}, {QT_TRANSLATE_NOOP("Moth2Ui", "Native"), 1}, {"WUXGA", 9}, {"1080p", 3},
                     {"1080i", 4}, {"720p", 2}, {"576p", 8}, {"480p", 6}},
                    CListMapping::ItemData),
        &CMoth2::_outputFormat);
    add(MakeSetting("_outputVideoMode", 1, 0, 2, "mVideoProtocolComboBox",
                    IndexedEntries({"Auto", "HDMI", "DVI"})),
        &CMoth2::_outputVideoMode);
    // Shares byte 3 with the output format, which takes the upper four bits: 1080p (3) with
    // 60/59.94 (6) gives 0x36. VESA is 15, the largest value four bits can hold, though it stands
    // second in the list.
    add(MakeSetting("_outputFrameRate", 3, 0, 4, "mVideoFrameRateComboBox",
                    {{QT_TRANSLATE_NOOP("Moth2Ui", "Auto"), 0}, {"VESA", 15}, {"24/23.98", 1}, {"25", 2},
                     {"30/29.97", 3}, {"48/47.95", 4}, {"50", 5}, {"60/59.94", 6}},
                    CListMapping::ItemData),
        &CMoth2::_outputFrameRate);
    add(MakeSetting("_outputScaling", 2, 4, 2, "mVideoScalingComboBox",
                    IndexedEntries({"Auto", "1:1", "Scale"})),
        &CMoth2::_outputScaling);
    // A single bit, so Mask() is 1 and Anamorphic sets 0x04 in byte 0.
    add(MakeSetting("_outputSDFormat", 0, 2, 1, "mVideoSDFormatComboBox",
                    IndexedEntries({"Normal", "Anamorphic"})),
        &CMoth2::_outputSDFormat);
    add(MakeSetting("_outputHDMIAudioChannels", 2, 0, 2, "mAudioHdmiChannelComboBox",
                    IndexedEntries({"Auto", "2 Channel", "8 Channel"})),
        &CMoth2::_outputHDMIAudioChannels);
    add(MakeSetting("_outputAnalogAudio", 2, 2, 2, "mAudioAnalogChannelComboBox",
                    IndexedEntries({"Channel 1+2", "Channel 3+4", "channel 5+6", "Channel 7+8"})),
        &CMoth2::_outputAnalogAudio);
    return layout;
}
}

CMoth2::CMoth2(uint8_t fpgaId, uint8_t blockId) : CConfigBlockIF(fpgaId, blockId)
{
    CMoth2::SetDefaults();
}

CMoth2::~CMoth2() = default;

const CConfigLayout& CMoth2::Description()
{
    // One table serves all instances; it is built at the first call and never changed afterwards.
    static const CConfigLayout layout = BuildLayout();
    return layout;
}

const CConfigLayout& CMoth2::Layout() const
{
    return Description();
}

int CMoth2::SetDefaults()
{
    SetLayoutDefaults();
    return 0;
}

bool CMoth2::SaveSettings(QSettings& settings)
{
    SaveLayout(settings);
    return true;
}

bool CMoth2::LoadSettings(QSettings& settings)
{
    LoadLayout(settings);
    return true;
}

int CMoth2::ReadFromModule(CModuleProtocol& protocol)
{
    return ReadWord(protocol);
}

int CMoth2::WriteToModule(CModuleProtocol& protocol)
{
    return WriteWord(protocol);
}

int CMoth2::PackByte(int index) const
{
    return PackLayoutByte(index);
}
