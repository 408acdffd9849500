#pragma once

#include "config/CConfigBlockIF.h"

// Configuration block of the Kite-3G (module type 1, settings group
// "KITE-3G"): a 4-byte word with five SDI input and eight output settings.
class CKite : public CConfigBlockIF
{
public:
    CKite(uint8_t fpgaId, uint8_t blockId);
    ~CKite() override;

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
    int _inputVideoFormat = 0;
    int _inputVideoBitDepth = 0;
    int _inputVideoColor = 0;
    int _inputVideoColorRange = 0;
    int _input3G_BMode = 0;
    int _outputVideoFormat = 0;
    int _outputVideoBitDepth = 0;
    int _outputVideoColorRange = 0;
    int _outputVideoMode = 0;
    int _output2xHDChannel = 0;
    bool _output2KCenterCutIsOn = true; // stored inverted in the word
    int _outputHDMIAudioChannels = 0;
    int _outputAnalogAudio = 0;
};
