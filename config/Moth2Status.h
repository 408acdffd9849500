#pragma once

// What the MOTH2 page shows over its picture and beside its settings,
// decided from status registers 13..47 and the configuration block.

#include "config/StatusView.h"

#include <QStringList>

class CMoth2;

// The status register fields of the MOTH2 as the page reads them.
struct Moth2StatusFields
{
    bool inputPresent = false;
    bool input2k = false;
    int inputLineStandard = 0; // 1 720p, 2 525i, 3 625i, 4 1080p, 5 2K1556psf, else 1080i/1080psf
    int inputFrameRate = 0;
    bool outputOk = false;
    int raster = 0;            // 0..63
    int colorSpace = 0;        // 2 444 RGB, 3 444 YCbCr, else 422 YCbCr
    int protocol = 0;          // 2 DVI, else HDMI
    int deepColor = 0;         // 2 on
    int colorRange = 0;        // 2 full
    int hdmiAudio = 0;         // 2: 8 channels
    int scaling = 0;           // 2 scale
    int frameRate = 0;         // output frame rate code
    int standard = 0;          // output standard code
};

Moth2StatusFields DecodeMoth2Status(const StatusRegisters& regs);

// Input format name such as "1080i59.94" or "2K1080psf24".
QString Moth2InputFormatText(int lineStandard, int frameRate, bool is2k);
// Output raster text such as "(1920x1080i)"; "(?x?)" for unknown values.
QString Moth2RasterText(int raster);
// Texts of the output standard and frame-rate codes.
QString Moth2StandardText(int standard);
QString Moth2FrameRateText(int frameRate);

// Every status label of the page: texts, colours, visibility, the LED
// picture and the placement of the labels that follow another's text.
LabelViews Moth2StatusViews(const StatusRegisters& regs, const CMoth2& block);

// The 24 labels (14 picture overlays, 10 tab status labels) that are shown
// exactly while the settings can be used.
const QStringList& Moth2StatusLabelNames();
