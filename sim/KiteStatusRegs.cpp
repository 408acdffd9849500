/*
 * Turns a described SDI input and a configuration word into status register bytes. Text
 * assignments pass through Apply into a KiteInputSignal, and ComputeKiteStatus combines that
 * signal with the word and writes bytes 8 to 12 of the register array. Nothing is remembered
 * between calls, so the registers have to be computed again after the signal or the word changes.
 */
#include "KiteStatusRegs.h"

#include "InputAssignments.h"

#include <QRegularExpression>

namespace calyxsim
{

namespace
{

bool ParseFormat(const QString& text, KiteInputSignal* in)
{
    static const QRegularExpression re(QStringLiteral("^(2K1080|1556|1080|720|525|625)(psf|p|i)([0-9.]+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int rate = 0;
    if (!ParseRateName(m.captured(3), false, &rate))
        return false;
    const QString line = m.captured(1).toUpper();
    // The pattern ignores case, so "1080P50" gets this far with a capital P; without the lowering
    // it would match neither "p" nor "i" below and end up as PsF.
    const QString scan = m.captured(2).toLower();
    const bool progressive = scan == QLatin1String("p");
    if (line == QLatin1String("720"))
        in->line = 1;
    else if (line == QLatin1String("525"))
        in->line = 2;
    else if (line == QLatin1String("625"))
        in->line = 3;
    else if (line == QLatin1String("1080"))
        in->line = progressive ? 4 : 0;
    else if (line == QLatin1String("1556"))
        in->line = 5;
    else
        in->line = progressive ? 6 : 7;
    in->scan = progressive ? 1 : scan == QLatin1String("i") ? 2 : 3;
    in->rate = rate;
    return true;
}

// A byte beyond the end of the word reads as 0, which the settings below treat as Auto. Example:
// byte 0x25 with mask 0x30 and shift 4 gives 0x20 >> 4 = 2.
int Bits(const QByteArray& word, int byte, int mask, int shift)
{
    if (byte >= word.size())
        return 0;
    return (static_cast<uint8_t>(word[byte]) & mask) >> shift;
}

}

bool KiteInputSignal::Apply(const QStringList& assignments, QString* error)
{
    // The assignments work on a copy that replaces *this only when all of them were accepted. A
    // format sets line, scan and rate together, so one of those keys handled after it overrides
    // just its own part.
    KiteInputSignal next = *this;
    const bool ok = ForEachAssignment(assignments, error, [&next](const QString& key, const QString& value) {
        int n = 0;
        if (key == QLatin1String("video"))
            return ParseSwitch(value, &next.video);
        if (key == QLatin1String("format"))
            return ParseFormat(value, &next);
        if (key == QLatin1String("line"))
            return ParseNumber(value, 0, 7, &next.line);
        if (key == QLatin1String("scan"))
            return ParseChoice(value, {{"p", 1}, {"i", 2}, {"psf", 3}}, &next.scan);
        if (key == QLatin1String("rate"))
            return ParseNumber(value, 0, 15, &next.rate);
        if (key == QLatin1String("color"))
            return ParseChoice(value, {{"ycbcr", 0}, {"rgb", 1}, {"xyz", 3}}, &next.color);
        if (key == QLatin1String("depth")) {
            if (!ParseChoice(value, {{"10", 0}, {"12", 1}}, &n))
                return false;
            next.bits12 = n == 1;
            return true;
        }
        if (key == QLatin1String("level")) {
            if (!ParseChoice(value, {{"a", 0}, {"b", 1}}, &n))
                return false;
            next.levelB = n == 1;
            return true;
        }
        if (key == QLatin1String("linkb")) {
            if (!ParseChoice(value, {{"none", 0}, {"same", 1}, {"other", 2}}, &n))
                return false;
            next.linkB = n == 0 ? LinkB::None : n == 1 ? LinkB::Same : LinkB::Other;
            return true;
        }
        if (key == QLatin1String("audio"))
            return ParseChoice(value, {{"2", 2}, {"8", 8}}, &next.audioChannels);
        return false;
    });
    if (ok)
        *this = next;
    return ok;
}

void ComputeKiteStatus(const KiteInputSignal& in, const QByteArray& word, QByteArray* regs)
{
    if (regs->size() < 13)
        regs->resize(13);

    // Settings (configuration word layout of the Kite-3G).
    const int setInFormat = Bits(word, 0, 0x03, 0);
    // Byte 0 packs four settings: 0x2A means format 2 (interlaced), colour 2 (RGB), depth 2 (10
    // bit) and range 0.
    const int setInColor = Bits(word, 0, 0x0C, 2);
    const int setInDepth = Bits(word, 0, 0x30, 4);
    const int setInRange = Bits(word, 0, 0x40, 6);
    const int set3gb = Bits(word, 1, 0x03, 0);
    const int setProtocol = Bits(word, 2, 0x03, 0);
    const int setOutColor = Bits(word, 2, 0x0C, 2);
    const int setOutDepth = Bits(word, 2, 0x30, 4);
    const int setOutRange = Bits(word, 2, 0xC0, 6);
    const int setHdmiAudio = Bits(word, 3, 0x03, 0);
    const int setAnalog = Bits(word, 3, 0x0C, 2);
    // This bit is inverted: clear means on, so a word too short to hold byte 3 has the centre cut
    // on.
    const bool centerCutOn = Bits(word, 3, 0x20, 5) == 0;

    // Input side: the module decodes the stream as told, or as detected.
    const int scan = setInFormat != 0 ? setInFormat : in.scan;
    // Settings 1, 2 and 3 become register codes 0, 1 and 3. Code 2 is skipped, so subtracting one
    // from the setting would be wrong for XYZ.
    int color = in.color;
    if (setInColor == 1)
        color = 0;
    else if (setInColor == 2)
        color = 1;
    else if (setInColor == 3)
        color = 3;
    // Depth settings 0 and 1 both keep the detected depth; 2 and 3 force it.
    bool bits12 = in.bits12;
    if (setInDepth == 2)
        bits12 = false;
    else if (setInDepth == 3)
        bits12 = true;
    const bool linkB = in.linkB != KiteInputSignal::LinkB::None;
    const bool linksMatch = in.linkB == KiteInputSignal::LinkB::Same;
    // On Auto, level B reports 0 and level A reports 2. Setting 3 matches neither branch and
    // behaves like Auto.
    int mode3gb = in.levelB ? 0 : 2;
    if (set3gb == 1)
        mode3gb = 0;
    else if (set3gb == 2)
        mode3gb = 1;

    // Output side.
    const bool dvi = setProtocol == 2;
    const int protocol = dvi ? 0 : 1; // register: 1 HDMI, 0 DVI
    int outColor = 1; // 444 RGB unless told otherwise
    if (setOutColor == 1)
        outColor = 0;
    else if (setOutColor == 2)
        outColor = 1;
    else if (setOutColor == 3)
        outColor = 2;
    // Needs the final outColor, as the Auto depth follows it: a fixed YCbCr output gets depth 1,
    // which on DVI is enough to clear outputOk.
    int outDepth = outColor == 0 ? 1 : 0; // 4:2:2 carries 20/30 bit, 4:4:4 24 bit
    if (setOutDepth == 1)
        outDepth = 0;
    else if (setOutDepth == 2)
        outDepth = 1;
    else if (setOutDepth == 3)
        outDepth = 2;
    // Unless fixed by setting 1 or 2, the output range repeats the input range setting.
    int outRange = setInRange;
    if (setOutRange == 1)
        outRange = 0;
    else if (setOutRange == 2)
        outRange = 1;
    // Auto never picks 8 channels on DVI, so audio can spoil a DVI output only through the fixed
    // setting 2.
    int hdmiAudio = (!dvi && in.audioChannels == 8) ? 1 : 0;
    if (setHdmiAudio == 1)
        hdmiAudio = 0;
    else if (setHdmiAudio == 2)
        hdmiAudio = 1;
    // DVI carries 8-bit RGB without audio.
    const bool outputOk = !(dvi && (outColor != 1 || outDepth != 0 || hdmiAudio == 1));

    int led = 0; // green
    // Tested before the output check so that red replaces amber when both apply. With video,
    // mismatched links and a good output, register 8 becomes 0xC0 | 0x20 | 0x0C = 0xEC; without
    // video the LED bits stay 0.
    if (linkB && !linksMatch)
        led = 2; // amber
    if (!outputOk)
        led = 1; // red

    (*regs)[8] = static_cast<char>((in.video ? 0xC0 : 0x00) | (in.video ? led << 4 : 0) | (linkB ? 0x0C : 0x00));
    (*regs)[9] = static_cast<char>((linksMatch ? 0x40 : 0) | ((scan & 3) << 4) | (bits12 ? 0x08 : 0) | ((color & 3) << 1)
                                   | (setInRange & 1));
    (*regs)[10] = static_cast<char>((outputOk ? 0x80 : 0) | ((in.line & 7) << 4) | (in.rate & 0x0F));
    (*regs)[11] = static_cast<char>((outColor << 6) | (outDepth << 4) | (protocol << 3) | (outRange << 2) | (hdmiAudio << 1));
    // The centre cut is applied only to a 2K input.
    const bool input2k = in.video && in.line >= 5;
    (*regs)[12] = static_cast<char>((mode3gb << 6) | ((centerCutOn && input2k ? 1 : 0) << 4) | setAnalog);
}

}
