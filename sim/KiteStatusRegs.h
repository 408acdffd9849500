#pragma once

// Kite-3G status registers 8..12 as the module computes them from the SDI
// input signal and its configuration word. Settings at "Auto" report what the
// module chose for the input, fixed settings report themselves, and the
// output-ok bit is cleared when the output cannot follow the settings (a DVI
// output fixed together with a YCbCr colour space, a bit depth other than
// 24 bit or 8 audio channels).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace calyxsim
{

struct KiteInputSignal
{
    bool video = true;    // video on link A
    int line = 0;         // line standard code: 0 1080, 1 720, 2 525, 3 625, 4 1080p, 5 1556, 6 2K1080p, 7 2K1080
    int scan = 2;         // 1 progressive, 2 interlaced, 3 PsF
    int rate = 2;         // frame rate code: 2 59.94, 3 30, 4 29.97, 5 25, 6 24, 7 23.98, 8 50, other 60
    int color = 0;        // 0 YCbCr, 1 RGB, 3 XYZ
    bool bits12 = false;  // 12 bit instead of 10 bit
    bool levelB = false;  // 3G level B stream
    enum class LinkB { None, Same, Other } linkB = LinkB::None;
    int audioChannels = 2; // embedded audio channels: 2 or 8

    // Applies "key=value" assignments (all or none). Keys: video=on|off,
    // format=NAME (e.g. 1080i59.94, 720p50, 2K1080psf23.98), line=0..7,
    // scan=p|i|psf, rate=0..15, color=ycbcr|rgb|xyz, depth=10|12,
    // level=a|b, linkb=none|same|other, audio=2|8.
    bool Apply(const QStringList& assignments, QString* error);
};

// Writes registers 8..12 of regs (at least 13 bytes) from the input and the
// 4-byte configuration word (missing bytes count as 0).
void ComputeKiteStatus(const KiteInputSignal& input, const QByteArray& word, QByteArray* regs);

}
