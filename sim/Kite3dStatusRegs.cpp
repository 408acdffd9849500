/*
 * Models two SDI inputs and a control switch, and packs them together with the configuration word
 * into status registers 6 to 13. Apply runs each pair through ApplyOne on a copy of the object and
 * takes the copy over only when every pair was accepted. Compute then judges which inputs carry
 * video, settles the input select and the state of the output, and writes the bytes. The format
 * table feeds both the parser and KeysHelp, so a new row shows up in both.
 */
#include "Kite3dStatusRegs.h"

#include "SimTypes.h"

namespace calyxsim
{

namespace
{

// One row turns a format name into the raw fields that Compute packs. A whole rate and its
// fractional partner share a code and differ only in the flag: 1080p24 and 1080p23.98 both have
// code 6.
struct NamedFormat
{
    const char* name;
    int family;
    int code;
    bool fractional;
    int sdSystem;
};

// The formats an input can carry, by the names the host shows for them.
const NamedFormat kFormats[] = {
    {"1080i29.97", 0, 0, true, 0},   {"1080i30", 0, 0, false, 0},     {"1080i25", 0, 1, false, 0},
    {"1080sf29.97", 0, 2, true, 0},  {"1080sf30", 0, 2, false, 0},    {"1080sf25", 0, 3, false, 0},
    {"1080p29.97", 0, 4, true, 0},   {"1080p30", 0, 4, false, 0},     {"1080p25", 0, 5, false, 0},
    {"1080p23.98", 0, 6, true, 0},   {"1080p24", 0, 6, false, 0},     {"720p59.94", 0, 7, true, 0},
    {"720p60", 0, 7, false, 0},      {"1080sf23.98", 0, 8, true, 0},  {"1080sf24", 0, 8, false, 0},
    {"720p50", 0, 9, false, 0},      {"720p30", 0, 10, false, 0},     {"720p25", 0, 11, false, 0},
    {"720p24", 0, 12, false, 0},     {"1080p59.94a", 2, 13, true, 0}, {"1080p60a", 2, 13, false, 0},
    {"1080p50a", 2, 14, false, 0},   {"525i29.97", 1, 0, true, 2},    {"625i25", 1, 0, false, 0},
};

bool OnOff(const QString& value, bool* out)
{
    const QString v = value.toLower();
    if (v == QLatin1String("on") || v == QLatin1String("1") || v == QLatin1String("yes")) {
        *out = true;
        return true;
    }
    if (v == QLatin1String("off") || v == QLatin1String("0") || v == QLatin1String("no")) {
        *out = false;
        return true;
    }
    return false;
}

bool Number(const QString& value, int min, int max, int* out)
{
    bool ok = false;
    const int v = value.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool SameFormat(const Kite3dStatusRegs::Sdi& a, const Kite3dStatusRegs::Sdi& b)
{
    // The system field counts only for SD, where 525i29.97 and 625i25 share code 0. A value left
    // in it from an earlier setting does not make two equal HD inputs differ.
    return a.family == b.family && a.code == b.code && a.fractional == b.fractional
           && (a.family != 1 || a.sdSystem == b.sdSystem);
}

// Outputs of the segmented-frame and progressive codes are progressive.
bool ProgressiveOut(const Kite3dStatusRegs::Sdi& sdi)
{
    if (!Kite3dStatusRegs::HasVideo(sdi))
        return false;
    // HD codes 0 and 1 are the interlaced ones: 1080i25 (code 1) gives false, 1080sf30 (code 2)
    // gives true. SD never counts as progressive.
    return sdi.family == 2 || (sdi.family == 0 && sdi.code >= 2);
}

// Writes to *error without a check, so it must not be null; Apply passes its own string. On
// failure regs must be thrown away by the caller, which is why Apply hands in a copy.
bool ApplyOne(Kite3dStatusRegs* regs, const QString& pair, QString* error)
{
    const int eq = pair.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        *error = QStringLiteral("expected key=value: %1").arg(pair);
        return false;
    }
    const QString key = pair.left(eq).toLower();
    const QString value = pair.mid(eq + 1).trimmed();
    // Fills in the error and returns false, so "parse || bad()" yields the result of a branch in
    // one expression.
    const auto bad = [&]() {
        *error = QStringLiteral("bad value for %1: %2").arg(key, value);
        return false;
    };
    // Must come before the digit check, since this key does not end in an input number.
    if (key == QLatin1String("switch"))
        return OnOff(value, &regs->controlSwitch) || bad();

    const QChar last = key.isEmpty() ? QChar() : key.back();
    if (last != QLatin1Char('1') && last != QLatin1Char('2')) {
        *error = QStringLiteral("unknown key %1 (a Kite-3D knows sdiK, formatK, familyK, codeK, fracK, systemK "
                                "with K = 1 or 2, and switch)")
                     .arg(key);
        return false;
    }
    Kite3dStatusRegs::Sdi& sdi = regs->inputs[last == QLatin1Char('1') ? 0 : 1];
    const QString field = key.left(key.size() - 1);
    if (field == QLatin1String("sdi"))
        return OnOff(value, &sdi.present) || bad();
    if (field == QLatin1String("format")) {
        // A match overwrites all the fields of the input, so the order of pairs matters: "sdi1=off
        // format1=720p50" leaves input 1 present, the reverse order leaves it absent.
        for (const NamedFormat& f : kFormats) {
            if (value.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
                sdi.present = true;
                sdi.family = f.family;
                sdi.code = f.code;
                sdi.fractional = f.fractional;
                sdi.sdSystem = f.sdSystem;
                return true;
            }
        }
        return bad();
    }
    if (field == QLatin1String("family")) {
        static const char* const names[] = {"hd", "sd", "3ga", "none"};
        // The position in the list is the family number, so "3ga" and "2" mean the same.
        for (int i = 0; i < 4; ++i) {
            if (value.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
                sdi.family = i;
                return true;
            }
        }
        return Number(value, 0, 3, &sdi.family) || bad();
    }
    if (field == QLatin1String("code"))
        return Number(value, 0, 15, &sdi.code) || bad();
    if (field == QLatin1String("frac"))
        return OnOff(value, &sdi.fractional) || bad();
    if (field == QLatin1String("system")) {
        // The line counts need their own tests, because the range check below refuses anything
        // above 7.
        if (value == QLatin1String("525")) {
            sdi.sdSystem = 2;
            return true;
        }
        if (value == QLatin1String("625")) {
            sdi.sdSystem = 0;
            return true;
        }
        return Number(value, 0, 7, &sdi.sdSystem) || bad();
    }
    *error = QStringLiteral("unknown key %1").arg(key);
    return false;
}

}

bool Kite3dStatusRegs::Apply(const QStringList& pairs, QString* error)
{
    Kite3dStatusRegs next = *this;
    QString why;
    for (const QString& pair : pairs) {
        // Blank pairs are skipped rather than refused.
        if (pair.trimmed().isEmpty())
            continue;
        if (!ApplyOne(&next, pair.trimmed(), &why)) {
            if (error)
                *error = why;
            return false;
        }
    }
    *this = next;
    return true;
}

bool Kite3dStatusRegs::HasVideo(const Sdi& sdi)
{
    if (!sdi.present)
        return false;
    // HD code 15 means no format, and 3G level A has video only with codes 13 and 14. An input set
    // through raw fields can therefore be present and still carry no video.
    switch (sdi.family) {
    case 0: return sdi.code != 15;
    case 1: return true;
    case 2: return sdi.code == 13 || sdi.code == 14;
    default: return false;
    }
}

void Kite3dStatusRegs::Compute(const QByteArray& word, QByteArray* registers) const
{
    // Pads a short array with zeros so that the indexed writes below stay inside it; bytes outside
    // registers 6 to 13 are otherwise left alone.
    if (registers->size() < kStatusRegisterCount)
        registers->append(QByteArray(kStatusRegisterCount - registers->size(), '\0'));
    const auto byte = [&word](int i) { return i < word.size() ? static_cast<uint8_t>(word[i]) : 0; };
    // Byte 0 packs three two-bit fields from the low end: 0x26 gives 3D mode 2, flip 1 for the
    // first input and flip 2 for the second.
    const int mode3d = byte(0) & 3;
    const int flips[2] = {(byte(0) >> 2) & 3, (byte(0) >> 4) & 3};
    const int protocol = byte(1) & 3;
    const int colorSpace = (byte(1) >> 2) & 3;
    const int colorRange = (byte(1) >> 4) & 3;
    const int select = byte(2) & 3;
    const int hdmiAudio = (byte(2) >> 6) & 3;

    const bool video[2] = {HasVideo(inputs[0]), HasVideo(inputs[1])};
    const bool alike = video[0] && video[1] && SameFormat(inputs[0], inputs[1]);

    // Input select: Auto follows the inputs; with nothing to follow it stays 0.
    int actualSelect = select;
    if (select == 0)
        actualSelect = video[0] && video[1] ? 3 : video[0] ? 1 : video[1] ? 2 : 0;
    bool outputOk = false;
    // A fixed select is not redirected: with select 1 and video only on input 2 the output is not
    // ok.
    switch (actualSelect) {
    case 1: outputOk = video[0]; break;
    case 2: outputOk = video[1]; break;
    case 3: outputOk = alike; break;
    default: outputOk = false; break;
    }
    // Select 3 takes input 1 as its source, which is enough because an ok output requires both
    // formats to match.
    const Sdi& source = actualSelect == 2 ? inputs[1] : inputs[0];

    // Auto output settings: HDMI, YCbCr 10 bit (RGB 8 bit on DVI), SMPTE range,
    // two audio channels, side by side; each reported as the module codes it.
    const int actualColorSpace = colorSpace != 0 ? colorSpace : protocol == 2 ? 1 : 3;

    // Input 1 goes to registers 6 and 7, input 2 to 8 and 9. 720p50 (family 0, code 9) gives link
    // 0xC9; 525i29.97 gives link 0xD0 and, without a flip, info 0x05. The flip bits are reported
    // even for an absent input.
    for (int i = 0; i < 2; ++i) {
        const Sdi& sdi = inputs[size_t(i)];
        uint8_t link = 0x3F; // nothing present: family none, code 15
        uint8_t info = static_cast<uint8_t>(flips[i] << 4);
        if (sdi.present) {
            link = static_cast<uint8_t>(0xC0 | (sdi.family & 3) << 4 | (sdi.code & 0x0F));
            info |= static_cast<uint8_t>((sdi.sdSystem & 7) << 1 | (sdi.fractional ? 1 : 0));
        }
        (*registers)[6 + 2 * i] = static_cast<char>(link);
        (*registers)[7 + 2 * i] = static_cast<char>(info);
    }
    // Value 3 covers any video without an ok output, including a live input that is not selected.
    // With the default inputs and a word of zeros, registers 10 to 13 become 0x80, 0x02, 0x0F and
    // 0x40.
    const int led = outputOk ? 1 : (video[0] || video[1]) ? 3 : 2;
    (*registers)[10] = static_cast<char>(outputOk ? 0x80 : 0x00);
    (*registers)[11] = static_cast<char>((controlSwitch ? 0x02 : 0x00) | (ProgressiveOut(source) ? 0x01 : 0x00));
    (*registers)[12] = static_cast<char>(mode3d << 6 | protocol << 4 | actualColorSpace << 2 | actualSelect);
    (*registers)[13] = static_cast<char>(led << 6 | hdmiAudio << 4 | colorRange << 2);
}

QString Kite3dStatusRegs::KeysHelp()
{
    QString names;
    int column = 0;
    for (const NamedFormat& f : kFormats) {
        // The count is tested before it is raised, so the first name also starts on a new line,
        // then every eighth one after it.
        if (column++ % 8 == 0)
            names += QStringLiteral("\n                          ");
        names += QLatin1String(f.name) + QLatin1Char(' ');
    }
    return QStringLiteral(
               "  sdiK=on|off           video present on SDI input K (K = 1 or 2)\n"
               "  formatK=NAME          input format (makes the input present), one of:%1\n"
               "  familyK=hd|sd|3ga|none, codeK=0..15, fracK=0|1, systemK=0..7|525|625   raw input fields\n"
               "  switch=on|off         the control switch\n")
        .arg(names);
}

}
