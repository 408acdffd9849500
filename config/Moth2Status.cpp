/*
 * Turns the raw status registers and the configuration block into ready views, one for each label
 * name. Moth2StatusViews first decodes the registers into plain fields, then passes the codes
 * through the text helpers and pairs each text with a colour that depends on the matching setting.
 * The helpers give a fallback text for codes they don't list, so a view is built for every bit
 * pattern. Nothing is kept between calls except the fixed list of label names.
 */
#include "config/Moth2Status.h"

#include "config/CMoth2.h"

#include <QCoreApplication>

namespace
{

// The status texts of this model, in the user's language.
struct StatusText
{
    // Supplies the static tr() used below, with "Moth2Status" as the context. Translations are
    // looked up under that name, so changing it loses them.
    Q_DECLARE_TR_FUNCTIONS(Moth2Status)
};

}

// Each field is cut out by its mask and shifted down to bit 0, so the codes compared later start
// at 0. With register 13 at 0x42, the line standard is (0x42 & 0x70) >> 4 = 4 and the frame rate
// is 0x42 & 0x0F = 2, which reads as "1080p59.94".
Moth2StatusFields DecodeMoth2Status(const StatusRegisters& regs)
{
    Moth2StatusFields f;
    f.inputPresent = StatusBits(regs, 15, 0x80, 7) != 0;
    f.input2k = StatusBits(regs, 15, 0x40, 6) != 0;
    f.inputLineStandard = StatusBits(regs, 13, 0x70, 4);
    f.inputFrameRate = StatusBits(regs, 13, 0x0F, 0);
    f.outputOk = StatusBits(regs, 20, 0x80, 7) != 0;
    f.raster = StatusBits(regs, 24, 0x3F, 0);
    // Register 45 packs four fields of two bits each. For 0xA8 they are range 2, deep color 2,
    // color space 2 and protocol 0: full range, deep color on, 444 RGB over HDMI.
    f.colorSpace = StatusBits(regs, 45, 0x0C, 2);
    f.protocol = StatusBits(regs, 45, 0x03, 0);
    f.deepColor = StatusBits(regs, 45, 0x30, 4);
    f.colorRange = StatusBits(regs, 45, 0xC0, 6);
    f.hdmiAudio = StatusBits(regs, 46, 0x03, 0);
    f.scaling = StatusBits(regs, 46, 0x30, 4);
    f.frameRate = StatusBits(regs, 47, 0x0F, 0);
    f.standard = StatusBits(regs, 47, 0xF0, 4);
    return f;
}

QString Moth2InputFormatText(int lineStandard, int frameRate, bool is2k)
{
    QString line;
    switch (lineStandard) {
    case 1: line = QStringLiteral("720p"); break;
    case 2: line = QStringLiteral("525i"); break;
    case 3: line = QStringLiteral("625i"); break;
    case 4: line = QStringLiteral("1080p"); break;
    case 5: line = QStringLiteral("2K1556psf"); break;
    // Codes 0, 6 and 7 land here, and the frame rate decides between interlaced and segmented:
    // code 0 with rate 7 gives "1080psf23.98", with rate 2 "1080i59.94".
    default: line = (frameRate == 6 || frameRate == 7) ? QStringLiteral("1080psf") : QStringLiteral("1080i"); break;
    }
    QString rate;
    switch (frameRate) {
    case 2: rate = QStringLiteral("59.94"); break;
    case 3: rate = QStringLiteral("30"); break;
    case 4: rate = QStringLiteral("29.97"); break;
    case 5: rate = QStringLiteral("25"); break;
    case 6: rate = QStringLiteral("24"); break;
    case 7: rate = QStringLiteral("23.98"); break;
    case 8: rate = QStringLiteral("50"); break;
    case 13: rate = QStringLiteral("15"); break;
    case 14: rate = QStringLiteral("14.98"); break;
    // Codes without a case, such as 0 and 1, read as 60.
    default: rate = QStringLiteral("60"); break;
    }
    if (is2k)
        return QStringLiteral("2K%1%2").arg(line, rate);
    return QStringLiteral("%1%2").arg(line, rate);
}

QString Moth2RasterText(int raster)
{
    struct Range
    {
        int last;
        const char* text;
    };
    // Each row covers the codes from just above the previous row's last up to its own last,
    // inclusive. The first row that fits wins, so the rows must stay in ascending order. Code 20
    // passes 19 and stops at 23, giving "(1280x1024)".
    static const Range ranges[] = {
        {3, "(1920x1200)"},  {11, "(1920x1080p)"}, {15, "(1680x1050)"}, {19, "(1600x1200)"}, {23, "(1280x1024)"},
        {31, "(1280x720p)"}, {35, "(1024x768)"},   {39, "(720x576p)"},  {43, "(720x480p)"},  {47, "(720x576i)"},
        {51, "(720x480i)"},  {55, "(1920x1080i)"},
    };
    // Without this check a negative code would match the first row.
    if (raster >= 0) {
        for (const Range& r : ranges) {
            if (raster <= r.last)
                return QString::fromLatin1(r.text);
        }
    }
    // Codes from 56 up also end here; the six-bit field can reach 63.
    return QStringLiteral("(?x?)");
}

QString Moth2StandardText(int standard)
{
    switch (standard) {
    case 2: return QStringLiteral("720p");
    case 3: return QStringLiteral("1080p");
    case 4: return QStringLiteral("1080i");
    case 5: return QStringLiteral("480i");
    case 6: return QStringLiteral("480p");
    case 7: return QStringLiteral("576i");
    case 8: return QStringLiteral("576p");
    case 9: return QStringLiteral("WUXGA");
    // Codes 0, 1 and 10 to 15 take this text.
    default: return StatusText::tr("Native");
    }
}

QString Moth2FrameRateText(int frameRate)
{
    switch (frameRate) {
    case 2: return QStringLiteral("25");
    case 3: return QStringLiteral("30/29.97");
    case 4: return QStringLiteral("48/47.95");
    case 5: return QStringLiteral("50");
    case 6: return QStringLiteral("60/59.94");
    case 15: return QStringLiteral("VESA");
    // Codes 0, 1 and 7 to 14 share this text.
    default: return QStringLiteral("24/23.98");
    }
}

// Most colours follow one pattern: the output-ok bit is passed as "agrees", and "the setting is 0"
// as "active". With the setting at 0 the text is blue while the output is ok and dark red
// otherwise; with another setting it is black whatever the module reports.
LabelViews Moth2StatusViews(const StatusRegisters& regs, const CMoth2& block)
{
    const Moth2StatusFields f = DecodeMoth2Status(regs);
    LabelViews views;

    // Input and loop output.
    const QString input = f.inputPresent ? Moth2InputFormatText(f.inputLineStandard, f.inputFrameRate, f.input2k)
                                         : StatusText::tr("No Video");
    // Always active, so "No Video" shows in dark red.
    views[QStringLiteral("mImageSdiInFormatLabel")] = TextView(input, StatusColorStyle(f.inputPresent, true));
    // Repeats the input's text, but stays blue even without video.
    views[QStringLiteral("mImageSdiOutFormatLabel")] = TextView(input, StatusColorStyle(true, true));
    // Line standards 2 and 3 are 525i and 625i. The input must be present as well, so leftover
    // format bits don't count as SD. The SD format label and the LED below both use this.
    const bool sd = f.inputPresent && (f.inputLineStandard == 2 || f.inputLineStandard == 3);

    // Video tab.
    const QString colorText = f.colorSpace == 2 ? QStringLiteral("444 RGB") : f.colorSpace == 3 ? QStringLiteral("444 YCbCr") : QStringLiteral("422 YCbCr");
    const QString colorStyle = StatusColorStyle(f.outputOk, block._outputVideoFormat == 0);
    views[QStringLiteral("mVideoColorSpaceStatusLabel")] = TextView(colorText, colorStyle);

    // Comes from the block alone, with no register to compare, hence black.
    views[QStringLiteral("mVideoSDFormatStatusLabel")] =
        TextView(block._outputSDFormat == 1 ? StatusText::tr("Anamorphic") : StatusText::tr("Normal"), BlackStyle());

    const QString protocolText = f.protocol == 2 ? QStringLiteral("DVI") : QStringLiteral("HDMI");
    const QString protocolStyle = StatusColorStyle(f.outputOk, block._outputVideoMode == 0);
    views[QStringLiteral("mVideoProtocolStatusLabel")] = TextView(protocolText, protocolStyle);

    const bool deepOn = f.deepColor == 2;
    const QString deepStyle = StatusColorStyle(f.outputOk, block._outputVideoDeepColor == 0);
    views[QStringLiteral("mVideoDeepColorStatusLabel")] = TextView(deepOn ? StatusText::tr("On") : StatusText::tr("Off"), deepStyle);

    const QString rangeText = f.colorRange == 2 ? StatusText::tr("Full") : QStringLiteral("SMPTE");
    const QString rangeStyle = StatusColorStyle(f.outputOk, block._outputVideoColorRange == 0);
    views[QStringLiteral("mVideoColorRangeStatusLabel")] = TextView(rangeText, rangeStyle);

    // A fixed HDMI audio setting wins over what the module reports.
    const int hdmiAudio = block._outputHDMIAudioChannels != 0 ? block._outputHDMIAudioChannels : f.hdmiAudio;
    // With the setting at 1 the text is "2 Channels" even if the module reports 2; with the
    // setting at 0 the reported code decides.
    const QString audioText = hdmiAudio == 2 ? StatusText::tr("8 Channels") : StatusText::tr("2 Channels");
    const QString audioStyle = StatusColorStyle(f.outputOk, block._outputHDMIAudioChannels == 0);
    views[QStringLiteral("mVideoHdmiChannelStatusLabel")] = TextView(audioText, audioStyle);

    // Analog audio pair, from the block.
    int pair = 0;
    // The pair counts from 0 and stands for channels 2 * pair + 1 and 2 * pair + 2, so setting 3
    // gives channels 7 and 8. Settings outside 1 to 3 fall back to channels 1 and 2.
    switch (block._outputAnalogAudio) {
    case 1: pair = 1; break;
    case 2: pair = 2; break;
    case 3: pair = 3; break;
    default: pair = 0; break;
    }
    views[QStringLiteral("mVideoAnalogChannelStatusLabel")] =
        TextView(StatusText::tr("Channel %1+%2").arg(2 * pair + 1).arg(2 * pair + 2), BlackStyle());
    views[QStringLiteral("mImageAudioLeftStatusLabel")] = TextView(StatusText::tr("Channel %1").arg(2 * pair + 1), BlackStyle());
    views[QStringLiteral("mImageAudioRightStatusLabel")] = TextView(StatusText::tr("Channel %1").arg(2 * pair + 2), BlackStyle());

    const QString scaleText = f.scaling == 2 ? StatusText::tr("Scale") : QStringLiteral("1:1");
    const QString scaleStyle = StatusColorStyle(f.outputOk, block._outputScaling == 0);
    views[QStringLiteral("mVideoScalingStatusLabel")] = TextView(scaleText, scaleStyle);

    const QString rateText = Moth2FrameRateText(f.frameRate);
    const QString rateStyle = StatusColorStyle(f.outputOk, block._outputFrameRate == 0);
    views[QStringLiteral("mVideoFrameRateStatusLabel")] = TextView(rateText, rateStyle);

    const QString standardText = Moth2StandardText(f.standard);
    const QString standardStyle = StatusColorStyle(f.outputOk, block._outputFormat == 0);
    views[QStringLiteral("mVideoStandardStatusLabel")] = TextView(standardText, standardStyle);

    // Picture: output block.
    views[QStringLiteral("mImageDviOutStandardLabel")] = TextView(standardText, standardStyle);
    // The rate starts 4 pixels behind the end of the standard's text, so it moves when that text
    // gets longer or shorter.
    views[QStringLiteral("mImageDviOutRateLabel")] = PlacedBeside(TextView(rateText, rateStyle), QStringLiteral("mImageDviOutStandardLabel"), 4);
    views[QStringLiteral("mImageDviOutColorSpaceLabel")] = TextView(colorText, colorStyle);
    LabelView range = PlacedBeside(TextView(rangeText, rangeStyle), QStringLiteral("mImageDviOutColorSpaceLabel"), 4);
    // The range is shown over the picture only for 444 RGB. The tab's range label above stays
    // visible for every color space.
    range.visible = f.colorSpace == 2;
    views[QStringLiteral("mImageDviOutColorRangeLabel")] = range;
    views[QStringLiteral("mImageDviOutProtocolLabel")] = TextView(protocolText, protocolStyle);
    LabelView deep = PlacedBeside(TextView(QStringLiteral("Deep-Color"), deepStyle), QStringLiteral("mImageDviOutProtocolLabel"), 4);
    // The text is fixed, so the state is told by showing or hiding the label.
    deep.visible = deepOn;
    views[QStringLiteral("mImageDviOutDeepColorLabel")] = deep;

    // The raster text shares the standard's style, so its colour depends on the output format
    // setting.
    views[QStringLiteral("mImageHdmiGeometryLabel")] = TextView(Moth2RasterText(f.raster), standardStyle);
    views[QStringLiteral("mImageHdmiScaleLabel")] = PlacedBeside(TextView(scaleText, scaleStyle), QStringLiteral("mImageHdmiGeometryLabel"), 4);

    LabelView sdFormat = TextView(StatusText::tr("SD-Anamorphic"), BlackStyle());
    // Needs both the anamorphic setting and an SD input; with an HD input the label stays hidden
    // whatever the setting.
    sdFormat.visible = block._outputSDFormat == 1 && sd;
    views[QStringLiteral("mImageHdmiSdFormatLabel")] = sdFormat;

    // DVI replaces the channel count. This text ignores the audio setting, so it is blue or dark
    // red by the output-ok bit and not black.
    if (f.protocol == 2)
        views[QStringLiteral("mImageHdmiOutAudioChLabel")] = TextView(StatusText::tr("No Audio"), StatusColorStyle(f.outputOk, true));
    else
        views[QStringLiteral("mImageHdmiOutAudioChLabel")] = TextView(audioText, audioStyle);

    LabelView led;
    // Off means no input, green an SD input and red any other input. StatusWords::PictureWords
    // reads the colour from these file names, so a renamed picture needs a change there too.
    if (!f.inputPresent)
        led.picture = QStringLiteral(":/images/ledoff.png");
    else if (sd)
        led.picture = QStringLiteral(":/images/ledgreen.png");
    else
        led.picture = QStringLiteral(":/images/ledred.png");
    views[QStringLiteral("mImageLedIconLabel")] = led;

    return views;
}

// Holds every name Moth2StatusViews sets except mImageLedIconLabel, which therefore doesn't switch
// with the others. A new status label that should do so must be added both there and here. The
// list is built on the first call and then shared by reference.
const QStringList& Moth2StatusLabelNames()
{
    static const QStringList names = {
        QStringLiteral("mImageSdiInFormatLabel"),
        QStringLiteral("mImageSdiOutFormatLabel"),
        QStringLiteral("mImageAudioRightStatusLabel"),
        QStringLiteral("mImageAudioLeftStatusLabel"),
        QStringLiteral("mImageDviOutStandardLabel"),
        QStringLiteral("mImageDviOutRateLabel"),
        QStringLiteral("mImageDviOutColorSpaceLabel"),
        QStringLiteral("mImageDviOutColorRangeLabel"),
        QStringLiteral("mImageDviOutProtocolLabel"),
        QStringLiteral("mImageDviOutDeepColorLabel"),
        QStringLiteral("mImageHdmiScaleLabel"),
        QStringLiteral("mImageHdmiSdFormatLabel"),
        QStringLiteral("mImageHdmiOutAudioChLabel"),
        QStringLiteral("mImageHdmiGeometryLabel"),
        QStringLiteral("mVideoColorSpaceStatusLabel"),
        QStringLiteral("mVideoDeepColorStatusLabel"),
        QStringLiteral("mVideoColorRangeStatusLabel"),
        QStringLiteral("mVideoScalingStatusLabel"),
        QStringLiteral("mVideoSDFormatStatusLabel"),
        QStringLiteral("mVideoStandardStatusLabel"),
        QStringLiteral("mVideoFrameRateStatusLabel"),
        QStringLiteral("mVideoProtocolStatusLabel"),
        QStringLiteral("mVideoHdmiChannelStatusLabel"),
        QStringLiteral("mVideoAnalogChannelStatusLabel"),
    };
    return names;
}
