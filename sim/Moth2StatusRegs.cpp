/*
 * Turns a description of an input signal and a packed configuration word into status register
 * bytes. Apply fills the description from text assignments; ComputeMoth2Status unpacks the word,
 * puts a choice in place of each setting that is 0, and packs the results. The choices build on
 * one another: colour needs the protocol, range the colour, rate and raster the standard, and
 * scaling both rasters.
 */
#include "Moth2StatusRegs.h"

#include "InputAssignments.h"

#include <QRegularExpression>

namespace calyxsim
{

namespace
{

bool ParseFormat(const QString& text, Moth2InputSignal* in)
{
    // In "2K1556psf24" the 2K belongs to the line name: taken as the prefix it would leave
    // "1556psf", which fits no alternative, so the first group stays empty and is2k becomes false.
    static const QRegularExpression re(QStringLiteral("^(2K)?(720p|525i|625i|1080psf|1080p|1080i|2K1556psf)([0-9.]+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int rate = 0;
    if (!ParseRateName(m.captured(3), true, &rate))
        return false;
    const QString line = m.captured(2).toLower();
    const bool psfRate = rate == 6 || rate == 7;
    // Code 0 stands for both 1080i and 1080psf, which are told apart later by the rate alone.
    // Hence 1080i at rate 6 or 7 is refused, and so is 1080psf at another rate.
    int code = 0;
    if (line == QLatin1String("720p"))
        code = 1;
    else if (line == QLatin1String("525i"))
        code = 2;
    else if (line == QLatin1String("625i"))
        code = 3;
    else if (line == QLatin1String("1080p"))
        code = 4;
    else if (line == QLatin1String("2k1556psf"))
        code = 5;
    else if ((line == QLatin1String("1080psf")) != psfRate)
        return false; // the module reports 1080 segmented frames only at 24 and 23.98
    in->line = code;
    in->rate = rate;
    in->is2k = !m.captured(1).isEmpty();
    return true;
}

int Bits(const QByteArray& word, int byte, int mask, int shift)
{
    if (byte >= word.size())
        return 0;
    return (static_cast<uint8_t>(word[byte]) & mask) >> shift;
}

// The raster (status register 24) of an output standard; -1 for Native.
int RasterOfStandard(int standard)
{
    switch (standard) {
    case 2: return 24; // 1280x720p
    case 3: return 4;  // 1920x1080p
    case 4: return 52; // 1920x1080i
    case 5: return 48; // 720x480i
    case 6: return 40; // 720x480p
    case 7: return 44; // 720x576i
    case 8: return 36; // 720x576p
    case 9: return 0;  // 1920x1200
    default: return -1;
    }
}

int RasterOfInput(const Moth2InputSignal& in)
{
    if (!in.video)
        return 63; // unknown
    switch (in.line) {
    case 1: return 24;
    case 2: return 48;
    case 3: return 44;
    case 4: return 4;
    case 5: return 56; // 2K 1556 lines: no monitor raster
    default: return (in.rate == 6 || in.rate == 7) ? 4 : 52;
    }
}

// The standard the module picks for the input.
int StandardForInput(const Moth2InputSignal& in)
{
    if (!in.video)
        return 1;
    // The 2K flag outranks the line code, so a 2K input gets standard 3 whatever its line is.
    if (in.is2k)
        return 3;
    switch (in.line) {
    case 1: return 2;
    case 2: return 6;
    case 3: return 8;
    case 4: return 3;
    case 5: return 1;
    default: return (in.rate == 6 || in.rate == 7) ? 3 : 4;
    }
}

// The result uses the numbering of the rate setting, not that of in.rate: 24 and 23.98 (6 and 7)
// both give 1, 30 and 15 (3 and 13) both give 3.
int FrameRateForInput(const Moth2InputSignal& in)
{
    switch (in.rate) {
    case 3:
    case 4: return 3;
    case 5: return 2;
    case 6:
    case 7: return 1;
    case 8: return 5;
    case 13:
    case 14: return 3;
    default: return 6;
    }
}

}

bool Moth2InputSignal::Apply(const QStringList& assignments, QString* error)
{
    Moth2InputSignal next = *this;
    const bool ok = ForEachAssignment(assignments, error, [&next](const QString& key, const QString& value) {
        if (key == QLatin1String("video"))
            return ParseSwitch(value, &next.video);
        if (key == QLatin1String("format"))
            return ParseFormat(value, &next);
        // Codes 6 and 7 are accepted as well; the switches on the line treat them like 0.
        if (key == QLatin1String("line"))
            return ParseNumber(value, 0, 7, &next.line);
        if (key == QLatin1String("rate"))
            return ParseNumber(value, 0, 15, &next.rate);
        if (key == QLatin1String("2k"))
            return ParseSwitch(value, &next.is2k);
        if (key == QLatin1String("audio"))
            return ParseChoice(value, {{"2", 2}, {"8", 8}}, &next.audioChannels);
        return false;
    });
    if (ok)
        *this = next;
    return ok;
}

// With the default input (1080i59.94, 8 channels) and an all-zero word, protocol 1, colour 3, deep
// 1 and range 1 pack to 0x5D in register 45. Standard 4 has raster 52 like the input, so scaling
// is 1 and register 46 is 0x12; standard 4 with rate 6 makes register 47 0x46.
void ComputeMoth2Status(const Moth2InputSignal& in, const QByteArray& word, QByteArray* regs)
{
    if (regs->size() < 48)
        regs->resize(48);

    // Settings (configuration word layout of the MOTH2). The status registers
    // use the codes of the settings, 0 (Auto) excepted.
    const int setProtocol = Bits(word, 1, 0x03, 0);
    const int setColor = Bits(word, 1, 0x0C, 2);
    const int setDeep = Bits(word, 1, 0x30, 4);
    const int setRange = Bits(word, 1, 0xC0, 6);
    const int setHdmiAudio = Bits(word, 2, 0x03, 0);
    const int setScaling = Bits(word, 2, 0x30, 4);
    const int setRate = Bits(word, 3, 0x0F, 0);
    const int setStandard = Bits(word, 3, 0xF0, 4);

    const int protocol = setProtocol != 0 ? setProtocol : 1; // HDMI
    const bool dvi = protocol == 2;
    const int color = setColor != 0 ? setColor : (dvi ? 2 : 3); // DVI: 444 RGB, HDMI: 444 YCbCr
    const int deep = setDeep != 0 ? setDeep : 1;                // off
    const int range = setRange != 0 ? setRange : (color == 2 ? 2 : 1);
    const int hdmiAudio = setHdmiAudio != 0 ? setHdmiAudio : ((!dvi && in.audioChannels == 8) ? 2 : 1);
    const int standard = setStandard != 0 ? setStandard : StandardForInput(in);
    int rate = setRate;
    if (rate == 0)
        rate = standard == 9 ? 15 : FrameRateForInput(in);
    const int standardRaster = RasterOfStandard(standard);
    const int inputRaster = RasterOfInput(in);
    const int raster = standardRaster >= 0 ? standardRaster : inputRaster;
    // 525i at Auto gets standard 6, whose raster 40 differs from the input's 48, so scaling
    // reports 2. Standard 1 has no raster of its own and takes the input's, which gives 1.
    const int scaling = setScaling != 0 ? setScaling : (raster != inputRaster ? 2 : 1);

    const bool tvStandard = standard >= 2 && standard <= 8;
    // Only fixed settings can clear the bit: at Auto, DVI gets colour 2, deep 1 and audio 1, and
    // rate 15 is chosen for standard 9 alone, which is no TV standard.
    const bool outputOk = !(dvi && (color != 2 || deep == 2 || hdmiAudio == 2)) && !(rate == 15 && tvStandard);

    (*regs)[13] = static_cast<char>(((in.line & 7) << 4) | (in.rate & 0x0F));
    (*regs)[15] = static_cast<char>((in.video ? 0x80 : 0) | (in.is2k ? 0x40 : 0));
    (*regs)[20] = static_cast<char>(outputOk ? 0x80 : 0x00);
    (*regs)[24] = static_cast<char>(raster & 0x3F);
    (*regs)[45] = static_cast<char>((range << 6) | (deep << 4) | (color << 2) | protocol);
    (*regs)[46] = static_cast<char>((scaling << 4) | hdmiAudio);
    (*regs)[47] = static_cast<char>(((standard & 0x0F) << 4) | (rate & 0x0F));
}

}
