#pragma once

// The signal side of a virtual Kite-3D: two SDI inputs and the control
// switch, and the status registers 6..13 the module reports for them and for
// its configuration word.
//
// Input keys (for "input N key=value ..." and --input), K = 1 or 2:
//   sdiK=on|off          video present on SDI input K
//   formatK=NAME         the input's format, e.g. 1080i29.97, 1080p24, 720p50,
//                        1080sf23.98, 1080sf30, 1080p59.94a, 525i29.97, 625i25
//                        (also makes the input present)
//   familyK=hd|sd|3ga|none or 0..3, codeK=0..15, fracK=0|1, systemK=0..7|525|625
//                        the raw fields of the input
//   switch=on|off        the control switch (off: the module ignores the host)

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace calyxsim
{

class Kite3dStatusRegs
{
public:
    struct Sdi
    {
        bool present = true;
        int family = 0; // 0 HD, 1 SD, 2 3G level A, 3 none
        int code = 0;   // format code of the family
        bool fractional = true;
        int sdSystem = 0; // 2: 525 lines
    };

    // Both inputs 1080i29.97, control switch on.
    std::array<Sdi, 2> inputs{};
    bool controlSwitch = true;

    // Applies "key=value" pairs (all or none); false with the reason.
    bool Apply(const QStringList& pairs, QString* error);

    // Writes registers 6..13 of a 64-byte register image from the inputs, the
    // switch and the configuration word (3 bytes; missing bytes read as 0):
    // the input select Auto follows the inputs (both with video and alike: 3D,
    // else the one with video), fixed settings report themselves, the output
    // is ok when the selected inputs carry (matching) video; LED green when
    // the output is ok, amber when only some input has video, red without any.
    void Compute(const QByteArray& word, QByteArray* registers) const;

    // Whether an input carries video the module can decode.
    static bool HasVideo(const Sdi& sdi);
    // Help text of the keys, one per line.
    static QString KeysHelp();
};

}
