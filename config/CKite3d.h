#pragma once

#include "config/CConfigBlockIF.h"

// Configuration block of the Kite-3D (module type 3, settings group
// "KITE-3D"): a 3-byte word with nine stereo input, output and audio settings.
class CKite3d : public CConfigBlockIF
{
public:
    CKite3d(uint8_t fpgaId, uint8_t blockId);
    ~CKite3d() override;

    int SetDefaults() override;
    bool SaveSettings(QSettings& settings) override;
    bool LoadSettings(QSettings& settings) override;
    int ReadFromModule(CModuleProtocol& protocol) override;
    int WriteToModule(CModuleProtocol& protocol) override;
    const CConfigLayout& Layout() const override;

    // Byte n (0..2) of the configuration word; 0 for any other index.
    int PackByte(int index) const;

    static const CConfigLayout& Description();

    // Fields in settings file order; values in the coding of the word.
    int _hdmi3dMode = 0;
    int _inputFlipLeft = 0;
    int _inputFlipRight = 0;
    int _protocol = 0;
    int _colorSpace = 0;
    int _colorRange = 0;
    int _hdmiVideoSelect = 0;
    int _analogAudioOut = 0;
    int _hdmiAudioOut = 0;
};
