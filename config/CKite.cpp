/*
 * Describes the KITE-3G settings as a table and leaves the work on them to the shared code in
 * CConfigBlockIF. The table is built once, on first use, and shared by all CKite objects; each
 * object holds just its own field values. The virtual methods pass straight to the base class
 * helpers, which come back to the table through Layout().
 */
#include "config/CKite.h"

#include "catalog/CatalogNames.h"

#include <QCoreApplication>

namespace
{
// The order of the add() calls is the order in which settings are listed and saved. The numbers
// after each key are byte, shift and width in bits; fields in one byte must not overlap, because
// packing ORs them together.
CConfigLayout BuildLayout()
{
    CConfigLayout layout;
    layout.mTypeId = CatalogNames::kTypeKite3G;
    layout.mWordSize = 4;
    // Binds the description to its CKite member before storing it, so that mGet and mSet work on
    // that field. The member is passed as auto, which lets one helper take members of different
    // types.
    auto add = [&layout](CSettingDef def, auto member) {
        BindField(def, member);
        def.mTextContext = "KiteUi";
        layout.mSettings.push_back(std::move(def));
    };

    add(MakeSetting("_inputVideoFormat", 0, 0, 2, "mInputVideoFormatComboBox",
                    IndexedEntries({"Auto", "Progressive", "Interlaced", "PsF"})),
        &CKite::_inputVideoFormat);
    // The page fills this list from here: its texts are marked for translation here.
    add(MakeSetting("_inputVideoBitDepth", 0, 4, 2, "mInputBitDepthComboBox",
                    {{QT_TRANSLATE_NOOP("KiteUi", "Auto"), 0},
                     {QT_TRANSLATE_NOOP("KiteUi", "10 Bit"), 2},
                     {QT_TRANSLATE_NOOP("KiteUi", "12 Bit"), 3}},
                    CListMapping::ItemData),
        &CKite::_inputVideoBitDepth);
    add(MakeSetting("_inputVideoColor", 0, 2, 2, "mInputColorSpaceComboBox",
                    IndexedEntries({"Auto", "YCbCr", "RGB", "XYZ"})),
        &CKite::_inputVideoColor);
    add(MakeSetting("_inputVideoColorRange", 0, 6, 1, "mInputColorRangeComboBox", IndexedEntries({"SMPTE", "Full"})),
        &CKite::_inputVideoColorRange);
    // Three entries in a two-bit field leave one value without a text. If the module sends that
    // value it is still stored, and ListSettings() then gives an empty text for it.
    add(MakeSetting("_input3G_BMode", 1, 0, 2, "mInput3gbModeComboBox", IndexedEntries({"Auto", "Dual Link", "2xHD"})),
        &CKite::_input3G_BMode);
    add(MakeSetting("_outputVideoFormat", 2, 2, 2, "mOutputColorSpaceComboBox",
                    IndexedEntries({"Auto", "422 YCbCr", "444 RGB", "444 YCbCr"})),
        &CKite::_outputVideoFormat);
    add(MakeSetting("_outputVideoBitDepth", 2, 4, 2, "mOutputBitDepthComboBox",
                    IndexedEntries({"Auto", "24 Bit", "20/30 Bit", "36 Bit"})),
        &CKite::_outputVideoBitDepth);
    add(MakeSetting("_outputVideoColorRange", 2, 6, 2, "mOutputColorRangeComboBox",
                    IndexedEntries({"Auto", "SMPTE", "Full"})),
        &CKite::_outputVideoColorRange);
    add(MakeSetting("_outputVideoMode", 2, 0, 2, "mOutputProtocolComboBox", IndexedEntries({"Auto", "HDMI", "DVI"})),
        &CKite::_outputVideoMode);
    add(MakeSetting("_output2xHDChannel", 3, 4, 1, "mOutput2xHDComboBox", IndexedEntries({"Channel 1", "Channel 2"})),
        &CKite::_output2xHDChannel);
    // Stored inverted: the bit is set when the switch is off.
    CSettingDef centerCut = MakeSetting("_output2KCenterCutIsOn", 3, 5, 1, "mOutput2kCenterCutComboBox",
                                        IndexedEntries({"Off", "On"}), CListMapping::Switch);
    // With the switch off (0) this contributes 1 << 5, or 0x20, to byte 3; with it on it
    // contributes 0. An all-zero byte 3 therefore decodes as switched on.
    centerCut.mInverted = true;
    centerCut.mDefault = 1;
    add(std::move(centerCut), &CKite::_output2KCenterCutIsOn);
    add(MakeSetting("_outputHDMIAudioChannels", 3, 0, 2, "mOutputHdmiAudioComboBox",
                    IndexedEntries({"Auto", "2 Channel", "8 Channel"})),
        &CKite::_outputHDMIAudioChannels);
    // Byte 3 is now used from bit 0 to bit 5; bits 6 and 7 belong to no setting and are written as
    // 0.
    add(MakeSetting("_outputAnalogAudio", 3, 2, 2, "mOutputAnalogAudioComboBox",
                    IndexedEntries({"Ch 1+2", "Ch 3+4", "Ch 5+6", "Ch 7+8"})),
        &CKite::_outputAnalogAudio);
    return layout;
}
}

CKite::CKite(uint8_t fpgaId, uint8_t blockId) : CConfigBlockIF(fpgaId, blockId)
{
    // The base constructor cannot do this, as Layout() is still pure virtual there. The qualified
    // name makes plain that this class's version runs, even while a derived object is being built.
    CKite::SetDefaults();
}

CKite::~CKite() = default;

const CConfigLayout& CKite::Description()
{
    // Initialised on the first call and kept until the program ends, so pointers to its settings,
    // such as those from ListSettings(), stay valid after a CKite is gone.
    static const CConfigLayout layout = BuildLayout();
    return layout;
}

const CConfigLayout& CKite::Layout() const
{
    return Description();
}

int CKite::SetDefaults()
{
    SetLayoutDefaults();
    return 0;
}

bool CKite::SaveSettings(QSettings& settings)
{
    SaveLayout(settings);
    return true;
}

bool CKite::LoadSettings(QSettings& settings)
{
    LoadLayout(settings);
    return true;
}

int CKite::ReadFromModule(CModuleProtocol& protocol)
{
    return ReadWord(protocol);
}

int CKite::WriteToModule(CModuleProtocol& protocol)
{
    return WriteWord(protocol);
}

int CKite::PackByte(int index) const
{
    return PackLayoutByte(index);
}
