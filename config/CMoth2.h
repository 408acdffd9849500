#pragma once

#include "config/CConfigBlockIF.h"

// Configuration block of the MOTH2 (module type 2, settings group "MOTH2"):
// a 4-byte word with ten video output and audio settings. The output format
// and the frame rate are 4-bit codes, not list positions.
class CMoth2 : public CConfigBlockIF
{
public:
    CMoth2(uint8_t fpgaId, uint8_t blockId);
    ~CMoth2() override;

    int SetDefaults() override;
    bool SaveSettings(QSettings& settings) override;
    bool LoadSettings(QSettings& settings) override;
    int ReadFromModule(CModuleProtocol& protocol) override;
    int WriteToModule(CModuleProtocol& protocol) override;
    const CConfigLayout& Layout() const override;

    // Byte n (0..3) of the configuration word; 0 for any other index.
    int PackByte(int index) const;

    static const CConfigLayout& Description();

    // Fields in settings file order; values in the coding of the word.
    int _outputVideoFormat = 0;
    int _outputVideoDeepColor = 0;
    int _outputVideoColorRange = 0;
    int _outputFormat = 0;
    int _outputVideoMode = 0;
    int _outputFrameRate = 0;
    int _outputScaling = 0;
    int _outputSDFormat = 0;
    int _outputHDMIAudioChannels = 0;
    int _outputAnalogAudio = 0;
};
