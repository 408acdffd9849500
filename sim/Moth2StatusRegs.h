#pragma once

// MOTH2 status registers 13, 15, 20, 24 and 45..47 as the module computes
// them from the SDI input signal and its configuration word. Settings at
// "Auto" report what the module chose for the input, fixed settings report
// themselves, and the output-ok bit is cleared when the output cannot follow
// the settings (a DVI output fixed together with a YCbCr colour space, deep
// colour or 8 audio channels; the VESA frame rate with a TV standard).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace calyxsim
{

struct Moth2InputSignal
{
    bool video = true;
    bool is2k = false;
    int line = 0;  // 0 1080i/1080psf, 1 720p, 2 525i, 3 625i, 4 1080p, 5 2K1556psf
    int rate = 2;  // 2 59.94, 3 30, 4 29.97, 5 25, 6 24, 7 23.98, 8 50, 13 15, 14 14.98, other 60
    int audioChannels = 8;

    // Applies "key=value" assignments (all or none). Keys: video=on|off,
    // format=NAME (e.g. 1080i59.94, 720p50, 1080psf23.98, 2K1080psf24),
    // line=0..7, rate=0..15, 2k=on|off, audio=2|8.
    bool Apply(const QStringList& assignments, QString* error);
};

// Writes the registers named above into regs (at least 48 bytes) from the
// input and the 4-byte configuration word (missing bytes count as 0).
void ComputeMoth2Status(const Moth2InputSignal& input, const QByteArray& word, QByteArray* regs);

}
