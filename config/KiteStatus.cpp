/*
 * Turns status registers 8 to 12 and the stored configuration block into the texts, colour styles,
 * visibility and pictures of the page's labels. The registers are first unpacked into a plain
 * field struct, then two format builders make the input and output names from it, and the view
 * builder files one entry per label name in a map. The module supplies what is currently in
 * effect, while the block mainly tells whether the matching setting is 0, which goes into the
 * colour style. Nothing here touches a widget or keeps state between calls; a separate fixed name
 * list serves for showing and hiding the labels.
 */
#include "config/KiteStatus.h"

#include "config/CKite.h"
#include "config/SettingsListText.h"

#include <QCoreApplication>

namespace
{

// The status texts of this model, in the user's language.
struct StatusText
{
    // Gives the struct a static tr() whose translation context is KiteStatus. Translations are
    // looked up under that context, so changing the name here detaches the existing ones. Texts
    // written as QStringLiteral below bypass it and read the same in every language.
    Q_DECLARE_TR_FUNCTIONS(KiteStatus)
};

QString NoVideo()
{
    return StatusText::tr("No Video");
}

// Codes 0, 1 and 9 to 15 of the four-bit field have no case of their own and read as 60.
QString RateText(int frameRate)
{
    switch (frameRate) {
    case 2: return QStringLiteral("59.94");
    case 3: return QStringLiteral("30");
    case 4: return QStringLiteral("29.97");
    case 5: return QStringLiteral("25");
    case 6: return QStringLiteral("24");
    case 7: return QStringLiteral("23.98");
    case 8: return QStringLiteral("50");
    default: return QStringLiteral("60");
    }
}

// The 1556 line standard, code 5, counts as 2K too, although its name does not say so. The result
// decides whether the centre cut texts apply.
bool Is2kStandard(int lineStandard)
{
    return lineStandard == 5 || lineStandard == 6 || lineStandard == 7;
}

}

// Unpacks the fields by register, mask and shift, and leaves the raw codes as they are; unknown
// codes are dealt with where the texts are chosen. For example, register 10 holding 0xC4 gives
// outputOk true, lineStandard 4 and frameRate 4, which reads as 1080p29.97 on the output.
KiteStatusFields DecodeKiteStatus(const StatusRegisters& regs)
{
    KiteStatusFields f;
    // The two link fields span two bits each and are only tested against zero, so either bit
    // counts as video on that link.
    f.linkA = StatusBits(regs, 8, 0xC0, 4) != 0;
    f.linkB = StatusBits(regs, 8, 0x0C, 2) != 0;
    f.led = StatusBits(regs, 8, 0x30, 4);
    f.inputColor = StatusBits(regs, 9, 0x06, 1);
    f.inputBitDepth = StatusBits(regs, 9, 0x08, 3);
    f.inputRange = StatusBits(regs, 9, 0x01, 0);
    f.inputScan = StatusBits(regs, 9, 0x30, 4);
    f.linksMatch = StatusBits(regs, 9, 0x40, 6) != 0;
    f.outputOk = StatusBits(regs, 10, 0x80, 7) != 0;
    f.lineStandard = StatusBits(regs, 10, 0x70, 4);
    f.frameRate = StatusBits(regs, 10, 0x0F, 0);
    f.outputColor = StatusBits(regs, 11, 0xC0, 6);
    f.outputBitDepth = StatusBits(regs, 11, 0x30, 4);
    f.outputProtocol = StatusBits(regs, 11, 0x08, 3);
    f.outputRange = StatusBits(regs, 11, 0x04, 2);
    f.hdmiAudio = StatusBits(regs, 11, 0x02, 1);
    f.mode3gb = StatusBits(regs, 12, 0xC0, 6);
    f.centerCut = StatusBits(regs, 12, 0x30, 4);
    f.analogPair = StatusBits(regs, 12, 0x03, 0);
    return f;
}

// Joins line count, scan and rate, for example standard 4, scan 3 and rate 7 to 1080psf23.98.
// Standards 6 and 7 share one name here because the scan comes from its own argument; any scan
// other than 2 or 3 reads as p.
QString KiteInputFormatText(int lineStandard, int scan, int frameRate, bool* is2k)
{
    QString line;
    switch (lineStandard) {
    case 1: line = QStringLiteral("720"); break;
    case 2: line = QStringLiteral("525"); break;
    case 3: line = QStringLiteral("625"); break;
    case 4: line = QStringLiteral("1080"); break;
    case 5: line = QStringLiteral("1556"); break;
    case 6:
    case 7: line = QStringLiteral("2K1080"); break;
    default: line = QStringLiteral("1080"); break;
    }
    const QString scanText = scan == 2 ? QStringLiteral("i") : scan == 3 ? QStringLiteral("psf") : QStringLiteral("p");
    // Callers that need only the text may leave the pointer null.
    if (is2k)
        *is2k = Is2kStandard(lineStandard);
    return QStringLiteral("%1%2%3").arg(line, scanText, RateText(frameRate));
}

// Takes no scan argument: the line standard alone fixes the letter. That is why 6 and 7, one name
// on the input side, are 2K1080p and 2K1080i here, and why 4 gives 1080p while 0 falls to the
// default 1080i.
QString KiteOutputFormatText(int lineStandard, int frameRate)
{
    QString line;
    switch (lineStandard) {
    case 1: line = QStringLiteral("720p"); break;
    case 2: line = QStringLiteral("525i"); break;
    case 3: line = QStringLiteral("625i"); break;
    case 4: line = QStringLiteral("1080p"); break;
    case 5: line = QStringLiteral("1556"); break;
    case 6: line = QStringLiteral("2K1080p"); break;
    case 7: line = QStringLiteral("2K1080i"); break;
    default: line = QStringLiteral("1080i"); break;
    }
    return QStringLiteral("%1%2").arg(line, RateText(frameRate));
}

LabelViews KiteStatusViews(const StatusRegisters& regs, const CKite& block)
{
    const KiteStatusFields f = DecodeKiteStatus(regs);
    LabelViews views;

    // Link and output format texts.
    bool formatIs2k = false;
    const QString inputText = KiteInputFormatText(f.lineStandard, f.inputScan, f.frameRate, &formatIs2k);
    const QString link1 = f.linkA ? inputText : NoVideo();
    // Link 2 has no format of its own in the registers. With video on it, it repeats the text of
    // link 1 when the links match and otherwise reports a mismatch; without video the match bit is
    // not looked at.
    const QString link2 = !f.linkB ? NoVideo() : f.linksMatch ? link1 : StatusText::tr("Video Mismatch");
    // The output name depends on video at link A, not on outputOk; outputOk only affects the
    // colour style of the label further down.
    const QString output = f.linkA ? KiteOutputFormatText(f.lineStandard, f.frameRate) : NoVideo();
    // Without video on link A the line standard is not taken as 2K, so the centre cut label shows
    // dashes and the picture carries no crop text.
    const bool input2k = f.linkA && formatIs2k;

    // Input tab.
    const QString mode3gb = f.mode3gb == 0 ? QStringLiteral("DualLink") : f.mode3gb == 1 ? QStringLiteral("2xHD") : QStringLiteral("---");
    const bool levelB = f.mode3gb == 0 || f.mode3gb == 1;
    const bool mode2xHD = f.mode3gb == 1;
    // The second argument tells whether the stored setting is 0; the same pattern is used for the
    // other settings below. Input labels pass true as the first argument, output labels pass
    // outputOk.
    views[QStringLiteral("mInput3gbModeStatusLabel")] = TextView(mode3gb, StatusColorStyle(true, block._input3G_BMode == 0));

    const QString inputColor = f.inputColor == 1 ? QStringLiteral("RGB") : f.inputColor == 3 ? QStringLiteral("XYZ") : QStringLiteral("YCbCr");
    views[QStringLiteral("mInputColorSpaceStatusLabel")] = TextView(inputColor, StatusColorStyle(true, block._inputVideoColor == 0));
    views[QStringLiteral("mInputBitDepthStatusLabel")] =
        TextView(f.inputBitDepth == 1 ? QStringLiteral("12 Bit") : QStringLiteral("10 Bit"), StatusColorStyle(true, block._inputVideoBitDepth == 0));
    // Despite its name, this label shows the range of the input, from register 9; the output range
    // has its own label below.
    views[QStringLiteral("mVideoHdmiColorRangeStatusLabel")] =
        TextView(f.inputRange == 1 ? StatusText::tr("Full") : QStringLiteral("SMPTE"), BlackStyle());
    const QString scan = f.inputScan == 2 ? StatusText::tr("Interlaced") : f.inputScan == 3 ? QStringLiteral("PsF") : StatusText::tr("Progressive");
    views[QStringLiteral("mInputVideoFormatStatusLabel")] = TextView(scan, StatusColorStyle(true, block._inputVideoFormat == 0));

    // Output tab.
    const QString colorText = f.outputColor == 1 ? QStringLiteral("444 RGB") : f.outputColor == 2 ? QStringLiteral("444 YCbCr") : QStringLiteral("422 YCbCr");
    // Text and style are kept in variables because the picture overlay further down shows the same
    // pair, so the tab and the picture cannot disagree. Depth, range, protocol and audio do
    // likewise.
    const QString colorStyle = StatusColorStyle(f.outputOk, block._outputVideoFormat == 0);
    views[QStringLiteral("mOutputColorSpaceStatusLabel")] = TextView(colorText, colorStyle);

    const QString depthText = f.outputBitDepth == 1 ? QStringLiteral("20/30 Bit") : f.outputBitDepth == 2 ? QStringLiteral("36 Bit") : QStringLiteral("24 Bit");
    const QString depthStyle = StatusColorStyle(f.outputOk, block._outputVideoBitDepth == 0);
    views[QStringLiteral("mOutputBitDepthStatusLabel")] = TextView(depthText, depthStyle);

    const QString rangeText = f.outputRange == 1 ? StatusText::tr("Full") : QStringLiteral("SMPTE");
    const QString rangeStyle = StatusColorStyle(f.outputOk, block._outputVideoColorRange == 0);
    views[QStringLiteral("mOutputColorRangeStatusLabel")] = TextView(rangeText, rangeStyle);

    const QString protocolText = f.outputProtocol == 1 ? QStringLiteral("HDMI") : QStringLiteral("DVI");
    const QString protocolStyle = StatusColorStyle(f.outputOk, block._outputVideoMode == 0);
    views[QStringLiteral("mOutputProtocolStatusLabel")] = TextView(protocolText, protocolStyle);

    // The 2xHD channel comes from the block, not from the module.
    const bool channel2 = block._output2xHDChannel == 1;
    const QString channelShort = channel2 ? QStringLiteral("Ch2") : QStringLiteral("Ch1");
    // The channel means something only while the module reports 2xHD, so any other mode shows
    // dashes even if channel 2 is stored in the block.
    views[QStringLiteral("mOutput2xHDStatusLabel")] =
        TextView(mode2xHD ? (channel2 ? StatusText::tr("Channel 2") : StatusText::tr("Channel 1")) : QStringLiteral("---"), BlackStyle());

    const QString centerCut = f.centerCut == 1 ? StatusText::tr("On") : StatusText::tr("Off");
    views[QStringLiteral("mOutput2kCenterCutStatusLabel")] = TextView(input2k ? centerCut : QStringLiteral("---"), BlackStyle());

    // The pair in the words of the page's list.
    const int pair = f.analogPair & 3;
    const CSettingDef* analog = CKite::Description().Find(QStringLiteral("_outputAnalogAudio"));
    // Both lookups are checked for null; if the setting or an entry for this pair is not found,
    // the label gets an empty text.
    const CSettingEntry* pairEntry = analog ? analog->EntryForValue(pair) : nullptr;
    views[QStringLiteral("mOutputAnalogAudioStatusLabel")] =
        TextView(pairEntry ? SettingsListText::EntryText(*analog, *pairEntry) : QString(), BlackStyle());

    const QString audioText = f.hdmiAudio == 1 ? StatusText::tr("8 Channel") : StatusText::tr("2 Channel");
    const QString audioStyle = StatusColorStyle(f.outputOk, block._outputHDMIAudioChannels == 0);
    views[QStringLiteral("mOutputHdmiAudioStatusLabel")] = TextView(audioText, audioStyle);

    // Picture: inputs.
    views[QStringLiteral("mImageSdiIn1FormatLabel")] = TextView(link1, StatusColorStyle(f.linkA, true));
    views[QStringLiteral("mImageSdiIn2FormatLabel")] = TextView(link2, StatusColorStyle(f.linkB, true));
    // Matching links are shown as one dual link on both inputs. Otherwise input 2 reads as
    // disabled whatever linkB says, and input 1 names 3Gb for modes 0 and 1.
    if (f.linksMatch) {
        views[QStringLiteral("mImageSdiIn1EnabledLabel")] = TextView(StatusText::tr("Dual Link"));
        views[QStringLiteral("mImageSdiIn2EnabledLabel")] = TextView(StatusText::tr("Dual Link"));
    } else {
        views[QStringLiteral("mImageSdiIn1EnabledLabel")] = TextView(levelB ? StatusText::tr("3Gb Enabled") : StatusText::tr("Link Enabled"));
        views[QStringLiteral("mImageSdiIn2EnabledLabel")] = TextView(StatusText::tr("Link Disabled"));
    }

    // Picture: output.
    views[QStringLiteral("mImageHdmiProtocolLabel")] = TextView(protocolText, protocolStyle);

    LabelView crop;
    // Joins the parts that apply: channel 2 in 2xHD with a 2K input and the cut on gives "Ch2
    // Crop-On", 2xHD alone gives "Ch2", a 2K input alone gives "Crop-On". With neither, the text
    // stays empty and the label is hidden.
    if (mode2xHD && input2k)
        crop.text = QStringLiteral("%1 Crop-%2").arg(channelShort, centerCut);
    else if (mode2xHD)
        crop.text = channelShort;
    else if (input2k)
        crop.text = QStringLiteral("Crop-%1").arg(centerCut);
    crop.visible = mode2xHD || input2k;
    // The label is placed relative to the protocol label, whose text changes between HDMI and DVI,
    // so that name must match the key used above.
    crop.besideLabel = QStringLiteral("mImageHdmiProtocolLabel");
    crop.besideGap = 4;
    views[QStringLiteral("mImageHdmi2kCropLabel")] = crop;

    views[QStringLiteral("mImageHdmiOutFormatLabel")] = TextView(output, StatusColorStyle(f.outputOk, true));
    views[QStringLiteral("mImageHdmiOutColorSpaceLabel")] = TextView(colorText, colorStyle);
    LabelView range = TextView(rangeText, rangeStyle);
    // The overlay shows the range for 444 RGB output only; the label on the output tab keeps
    // showing it for the other colour formats.
    range.visible = f.outputColor == 1;
    views[QStringLiteral("mImageHdmiOutColorRangeLabel")] = range;
    views[QStringLiteral("mImageHdmiBitDepthLabel")] = TextView(depthText, depthStyle);
    views[QStringLiteral("mImageHdmiOutAudioChLabel")] = TextView(audioText, audioStyle);
    // Pair 0 is channels 1 and 2, pair 3 is channels 7 and 8: the left label gets the odd channel
    // 2 * pair + 1, the right one the even channel after it.
    views[QStringLiteral("mImageAudioRightStatusLabel")] = TextView(StatusText::tr("Channel %1").arg(2 * pair + 2), BlackStyle());
    views[QStringLiteral("mImageAudioLeftStatusLabel")] = TextView(StatusText::tr("Channel %1").arg(2 * pair + 1), BlackStyle());

    // LED.
    LabelView led;
    // No video on link A wins over the LED code, which would otherwise show green for its zero
    // value.
    if (!f.linkA)
        led.picture = QStringLiteral(":/images/ledoff.png");
    else if (f.led == 0)
        led.picture = QStringLiteral(":/images/ledgreen.png");
    else if (f.led == 1)
        led.picture = QStringLiteral(":/images/ledred.png");
    else
        led.picture = QStringLiteral(":/images/ledamber.png");
    views[QStringLiteral("mImageLedIconLabel")] = led;

    return views;
}

// Holds the keys filled by KiteStatusViews except mImageLedIconLabel, so the LED is not switched
// along with the others. A new status label has to be added in both places under the same name.
const QStringList& KiteStatusLabelNames()
{
    // Built once on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names = {
        QStringLiteral("mImageHdmiProtocolLabel"),
        QStringLiteral("mImageHdmi2kCropLabel"),
        QStringLiteral("mImageHdmiOutFormatLabel"),
        QStringLiteral("mImageHdmiOutColorSpaceLabel"),
        QStringLiteral("mImageHdmiOutColorRangeLabel"),
        QStringLiteral("mImageHdmiBitDepthLabel"),
        QStringLiteral("mImageHdmiOutAudioChLabel"),
        QStringLiteral("mImageAudioRightStatusLabel"),
        QStringLiteral("mImageAudioLeftStatusLabel"),
        QStringLiteral("mImageSdiIn1EnabledLabel"),
        QStringLiteral("mImageSdiIn1FormatLabel"),
        QStringLiteral("mImageSdiIn2EnabledLabel"),
        QStringLiteral("mImageSdiIn2FormatLabel"),
        QStringLiteral("mInputColorSpaceStatusLabel"),
        QStringLiteral("mInputBitDepthStatusLabel"),
        QStringLiteral("mVideoHdmiColorRangeStatusLabel"),
        QStringLiteral("mInputVideoFormatStatusLabel"),
        QStringLiteral("mInput3gbModeStatusLabel"),
        QStringLiteral("mOutputColorSpaceStatusLabel"),
        QStringLiteral("mOutputBitDepthStatusLabel"),
        QStringLiteral("mOutputColorRangeStatusLabel"),
        QStringLiteral("mOutputProtocolStatusLabel"),
        QStringLiteral("mOutput2xHDStatusLabel"),
        QStringLiteral("mOutput2kCenterCutStatusLabel"),
        QStringLiteral("mOutputAnalogAudioStatusLabel"),
        QStringLiteral("mOutputHdmiAudioStatusLabel"),
    };
    return names;
}
