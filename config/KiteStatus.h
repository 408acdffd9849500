#pragma once

// What the Kite-3G page shows over its picture and beside its settings,
// decided from status registers 8..12 and the configuration block.

#include "config/StatusView.h"

#include <QStringList>

class CKite;

// The status register fields of the Kite-3G as the page reads them.
struct KiteStatusFields
{
    bool linkA = false;     // video on input link A
    bool linkB = false;     // video on input link B
    int led = 0;            // 0 green, 1 red, 2 or 3 amber
    int inputColor = 0;     // 1 RGB, 3 XYZ, else YCbCr
    int inputBitDepth = 0;  // 1: 12 bit
    int inputRange = 0;     // 1: full range
    int inputScan = 0;      // 2 interlaced, 3 PsF, else progressive
    bool linksMatch = false;
    bool outputOk = false;
    int lineStandard = 0;
    int frameRate = 0;
    int outputColor = 0;    // 1 444 RGB, 2 444 YCbCr, else 422 YCbCr
    int outputBitDepth = 0; // 1 20/30 bit, 2 36 bit, else 24 bit
    int outputProtocol = 0; // 1 HDMI, 0 DVI
    int outputRange = 0;    // 1: full
    int hdmiAudio = 0;      // 1: 8 channels
    int mode3gb = 0;        // 0 dual link, 1 2xHD, else none
    int centerCut = 0;      // 1: on
    int analogPair = 0;     // 0 ch 1+2 .. 3 ch 7+8
};

KiteStatusFields DecodeKiteStatus(const StatusRegisters& regs);

// Input format name such as "1080i59.94" or "2K1080psf23.98"; *is2k tells
// whether the line standard is a 2K one.
QString KiteInputFormatText(int lineStandard, int scan, int frameRate, bool* is2k = nullptr);
// Output format name such as "720p50".
QString KiteOutputFormatText(int lineStandard, int frameRate);

// Every status label of the page: texts, colours, visibility, the LED
// picture and the placement of the crop label.
LabelViews KiteStatusViews(const StatusRegisters& regs, const CKite& block);

// The 26 labels (13 picture overlays, 13 tab status labels) that are shown
// exactly while the settings can be used.
const QStringList& KiteStatusLabelNames();
