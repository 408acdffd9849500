/*
 * Describes the nine settings of the 3-byte word as one table and routes the block's loading,
 * saving and module transfer through the base class. BuildLayout ties each setting to a member of
 * CKite3d through accessors, its place in the word and its list of entries. Description() builds
 * that table on first use, and Layout() returns the same table for an instance. A new setting
 * therefore needs a member and an entry in the table, while the methods below stay as they are.
 */
#include "config/CKite3d.h"

#include "catalog/CatalogNames.h"

namespace
{
// The order of the add calls is the settings file order; the place in the word comes only from the
// byte, shift and width arguments. No call sets mDefault or mInverted, so the factory default of
// each setting is 0, its first entry.
CConfigLayout BuildLayout()
{
    CConfigLayout layout;
    layout.mTypeId = CatalogNames::kTypeKite3D;
    layout.mWordSize = 3;
    // Binding needs the member pointer's type, hence the generic parameter. The accessors cast the
    // block to CKite3d without a check, so they may be used only on a CKite3d.
    auto add = [&layout](CSettingDef def, auto member) {
        BindField(def, member);
        def.mTextContext = "Kite3dUi";
        layout.mSettings.push_back(std::move(def));
    };

    add(MakeSetting("_hdmi3dMode", 0, 0, 2, "mVideo3dModeComboBox",
                    IndexedEntries({"Auto ", "Side by Side", "Top Bottom", "Frame Packed"})),
        &CKite3d::_hdmi3dMode);
    add(MakeSetting("_inputFlipLeft", 0, 2, 2, "mVideoLeftFlipComboBox",
                    IndexedEntries({"None", "Horizontal", "Vertical", "Horiz/Vert"})),
        &CKite3d::_inputFlipLeft);
    // Value 2 (Vertical) is 2 << 4 = 0x20 in byte 0.
    add(MakeSetting("_inputFlipRight", 0, 4, 2, "mVideoRightFlipComboBox",
                    IndexedEntries({"None", "Horizontal", "Vertical", "Horiz/Vert"})),
        &CKite3d::_inputFlipRight);
    // Two bits can hold 3, but the list ends at 2, so EntryForValue(3) returns null here.
    add(MakeSetting("_protocol", 1, 0, 2, "mVideoHdmiProtocolComboBox",
                    IndexedEntries({"Auto", "HDMI", "DVI"})),
        &CKite3d::_protocol);
    add(MakeSetting("_colorSpace", 1, 2, 2, "mVideoHdmiColorSpaceComboBox",
                    IndexedEntries({"Auto", "RGB 8Bit", "RGB 10Bit", "YCbCr 10Bit"})),
        &CKite3d::_colorSpace);
    add(MakeSetting("_colorRange", 1, 4, 2, "mVideoHdmiColorRangeComboBox",
                    IndexedEntries({"Auto", "SMPTE", "Full Range"})),
        &CKite3d::_colorRange);
    add(MakeSetting("_hdmiVideoSelect", 2, 0, 2, "mVideoSdiInSelectComboBox",
                    IndexedEntries({"Auto", "SDI 1", "SDI 2 ", "3D SDI 1+2"})),
        &CKite3d::_hdmiVideoSelect);
    add(MakeSetting("_analogAudioOut", 2, 4, 2, "mAudioAnalogSelectComboBox",
                    IndexedEntries({"Channel 1+2", "Channel 3+4", "Channel 5+6", "Channel 7+8"})),
        &CKite3d::_analogAudioOut);
    add(MakeSetting("_hdmiAudioOut", 2, 6, 2, "mAudioHdmiSelectComboBox",
                    IndexedEntries({"Auto", "2 Channel", "8 Channel"})),
        &CKite3d::_hdmiAudioOut);
    return layout;
}
}

CKite3d::CKite3d(uint8_t fpgaId, uint8_t blockId) : CConfigBlockIF(fpgaId, blockId)
{
    CKite3d::SetDefaults();
}

CKite3d::~CKite3d() = default;

const CConfigLayout& CKite3d::Description()
{
    // Initialised once, at the first call, and kept until the program ends, so references and
    // pointers to it stay valid.
    static const CConfigLayout layout = BuildLayout();
    return layout;
}

const CConfigLayout& CKite3d::Layout() const
{
    return Description();
}

int CKite3d::SetDefaults()
{
    SetLayoutDefaults();
    return 0;
}

bool CKite3d::SaveSettings(QSettings& settings)
{
    SaveLayout(settings);
    return true;
}

bool CKite3d::LoadSettings(QSettings& settings)
{
    LoadLayout(settings);
    return true;
}

int CKite3d::ReadFromModule(CModuleProtocol& protocol)
{
    return ReadWord(protocol);
}

int CKite3d::WriteToModule(CModuleProtocol& protocol)
{
    return WriteWord(protocol);
}

int CKite3d::PackByte(int index) const
{
    return PackLayoutByte(index);
}
