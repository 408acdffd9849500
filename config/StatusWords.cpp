/*
 * Builds spoken descriptions for status labels by joining a fixed caption with the state a view
 * currently shows. A page's caption list pairs label names with translated captions; Describe
 * walks that list, finds each label's view and takes the state from its picture or its text.
 * Pictures carry no words, so their state is read from the file name. Describe therefore has to
 * run after the views are filled in, and its result replaces the views passed in.
 */
#include "config/StatusWords.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace StatusWords
{

namespace
{

QString Tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// The label name is kept as it is because it serves as a lookup key; only the caption is
// translated. That happens here, once, so the list holds the language in force when it is made.
Captions Make(const char* context, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Captions captions;
    for (const auto& [name, caption] : entries)
        captions.append({QString::fromLatin1(name), Tr(context, caption)});
    return captions;
}

}

// Takes the file name apart from both ends: an "led" name gives its colour, otherwise a leading
// eye, a trailing "None" and a flip between them are read. A name that doesn't fit gives an empty
// text, which makes Describe fall back to the bare caption.
QString PictureWords(const QString& picture)
{
    // Drops the folder and the last suffix: ":/images/ledgreen.png" becomes "ledgreen".
    QString base = QFileInfo(picture).completeBaseName();
    if (base.startsWith(QLatin1String("led"))) {
        const QString colour = base.mid(3);
        if (colour == QLatin1String("green"))
            return Tr("DevicePage", "green");
        if (colour == QLatin1String("red"))
            return Tr("DevicePage", "red");
        if (colour == QLatin1String("amber"))
            return Tr("DevicePage", "amber");
        if (colour == QLatin1String("off"))
            return Tr("DevicePage", "off");
        return QString();
    }
    QString eye;
    if (base.startsWith(QLatin1String("Left"))) {
        eye = Tr("DevicePage", "left eye");
        // Cuts off the four letters of "Left"; the branch below cuts the five of "Right".
        base = base.mid(4);
    } else if (base.startsWith(QLatin1String("Right"))) {
        eye = Tr("DevicePage", "right eye");
        base = base.mid(5);
    } else {
        return QString();
    }
    // "None" has to go before the flip is compared, since the names below must match the whole
    // remainder. "LeftFlipVerticalNone" becomes "FlipVertical" here and ends as "left eye, flipped
    // vertically, no video".
    const bool noVideo = base.endsWith(QLatin1String("None"));
    if (noVideo)
        base.chop(4);
    QString flip;
    if (base == QLatin1String("FlipHorizontal"))
        flip = Tr("DevicePage", "flipped horizontally");
    else if (base == QLatin1String("FlipVertical"))
        flip = Tr("DevicePage", "flipped vertically");
    else if (base == QLatin1String("FlipHorzVert"))
        flip = Tr("DevicePage", "flipped horizontally and vertically");
    else if (!base.isEmpty())
        return QString();
    // Reached with a known flip or with nothing left over, so "Right" alone gives just "right
    // eye".
    QStringList words{eye};
    if (!flip.isEmpty())
        words << flip;
    if (noVideo)
        words << Tr("DevicePage", "no video");
    return words.join(QStringLiteral(", "));
}

QString Described(const QString& caption, const QString& state)
{
    // Both texts go in with one call, so a "%2" inside the caption is not taken for the state's
    // place. The pattern itself is translated, so a language can change the order or the colon.
    return Tr("DevicePage", "%1: %2").arg(caption, state);
}

// Works on its own copy of the views and returns it, so the caller must use the result. Labels
// without a caption keep the description they had.
LabelViews Describe(LabelViews views, const Captions& captions)
{
    for (const auto& [name, caption] : captions) {
        const auto it = views.find(name);
        // A caption may name a label the page has no view for; it is passed over and no empty view
        // is added.
        if (it == views.end())
            continue;
        LabelView& v = it.value();
        // A picture wins over a text. Line breaks and runs of spaces in a text become single
        // spaces, so it reads as one phrase and the comparison with the dashes below ignores space
        // around them.
        QString state = !v.picture.isEmpty() ? PictureWords(v.picture) : v.text.simplified();
        // The dashes a page shows for "does not apply".
        if (state == QLatin1String("---"))
            state = Tr("DevicePage", "none");
        // A hidden label or an empty state leaves just the caption, so the description never
        // states something that isn't on screen. A visible green LED gives "LED: green"; a hidden
        // deep color label gives "Output deep color".
        v.description = v.visible && !state.isEmpty() ? Described(caption, state) : caption;
    }
    return views;
}

const Captions& CommonCaptions()
{
    // Made on the first call and kept for the rest of the run, like the lists below. A translator
    // has to be installed before that call for its texts to appear.
    static const Captions captions = Make("DevicePage", {{"mImageLedIconLabel", "LED"}});
    return captions;
}

const Captions& KiteCaptions()
{
    // The captions are looked up under "KitePage", while state words such as "none" or "green"
    // come from "DevicePage", so a translation needs both contexts.
    static const Captions captions = Make("KitePage", {
        {"mImageSdiIn1EnabledLabel", "SDI input link A mode"},
        {"mImageSdiIn1FormatLabel", "SDI input link A"},
        {"mImageSdiIn2EnabledLabel", "SDI input link B mode"},
        {"mImageSdiIn2FormatLabel", "SDI input link B"},
        {"mImageLedIconLabel", "LED"},
        {"mImageHdmiProtocolLabel", "Output protocol"},
        {"mImageHdmi2kCropLabel", "Output channel and crop"},
        {"mImageHdmiOutFormatLabel", "Output format"},
        {"mImageHdmiOutColorSpaceLabel", "Output color space"},
        {"mImageHdmiOutColorRangeLabel", "Output color range"},
        {"mImageHdmiBitDepthLabel", "Output bit depth"},
        {"mImageHdmiOutAudioChLabel", "Output audio"},
        {"mImageAudioRightStatusLabel", "Analog audio right"},
        {"mImageAudioLeftStatusLabel", "Analog audio left"},
        {"mInputColorSpaceStatusLabel", "Input color space on the module"},
        {"mInputBitDepthStatusLabel", "Input bit depth on the module"},
        {"mVideoHdmiColorRangeStatusLabel", "Input RGB range on the module"},
        {"mInputVideoFormatStatusLabel", "Input video format on the module"},
        {"mInput3gbModeStatusLabel", "3G-B mode on the module"},
        {"mOutputColorSpaceStatusLabel", "Output color space on the module"},
        {"mOutputBitDepthStatusLabel", "Output bit depth on the module"},
        {"mOutputColorRangeStatusLabel", "Output color range on the module"},
        {"mOutputProtocolStatusLabel", "Output protocol on the module"},
        {"mOutput2xHDStatusLabel", "2xHD channel on the module"},
        {"mOutput2kCenterCutStatusLabel", "2K center cut on the module"},
        {"mOutputAnalogAudioStatusLabel", "Analog audio on the module"},
        {"mOutputHdmiAudioStatusLabel", "HDMI audio on the module"},
    });
    return captions;
}

// Names the same labels that Moth2StatusViews fills, the LED included. The two are tied by the
// name strings alone: if one side is renamed, the label silently gets no description.
const Captions& Moth2Captions()
{
    static const Captions captions = Make("Moth2Page", {
        {"mImageSdiInFormatLabel", "SDI input"},
        {"mImageSdiOutFormatLabel", "SDI output"},
        {"mImageLedIconLabel", "LED"},
        {"mImageDviOutStandardLabel", "Output standard"},
        {"mImageDviOutRateLabel", "Output frame rate"},
        {"mImageHdmiGeometryLabel", "Output geometry"},
        {"mImageHdmiScaleLabel", "Output scaling"},
        {"mImageDviOutProtocolLabel", "Output protocol"},
        {"mImageDviOutDeepColorLabel", "Output deep color"},
        {"mImageDviOutColorSpaceLabel", "Output color space"},
        {"mImageDviOutColorRangeLabel", "Output color range"},
        {"mImageHdmiOutAudioChLabel", "Output audio"},
        {"mImageHdmiSdFormatLabel", "Output SD format"},
        {"mImageAudioRightStatusLabel", "Analog audio right"},
        {"mImageAudioLeftStatusLabel", "Analog audio left"},
        {"mVideoColorSpaceStatusLabel", "Color space on the module"},
        {"mVideoDeepColorStatusLabel", "Deep color on the module"},
        {"mVideoColorRangeStatusLabel", "Color range on the module"},
        {"mVideoScalingStatusLabel", "Scaling on the module"},
        {"mVideoSDFormatStatusLabel", "SD format on the module"},
        {"mVideoStandardStatusLabel", "Video standard on the module"},
        {"mVideoFrameRateStatusLabel", "Frame rate on the module"},
        {"mVideoProtocolStatusLabel", "Protocol on the module"},
        {"mVideoHdmiChannelStatusLabel", "HDMI audio on the module"},
        {"mVideoAnalogChannelStatusLabel", "Analog audio on the module"},
    });
    return captions;
}

const Captions& Kite3dCaptions()
{
    // The two eyes and the two outputs have parallel labels, so the captions carry the input
    // number or the output's name to keep them apart when heard without the picture.
    static const Captions captions = Make("Kite3dPage", {
        {"mImageSdiIn1FormatLabel", "SDI input 1"},
        {"mImageSdiIn1TransLabel", "SDI input 1 flip"},
        {"mImageSdiIn1IconLabel", "SDI input 1 picture"},
        {"mImageSdiIn2FormatLabel", "SDI input 2"},
        {"mImageSdiIn2TransLabel", "SDI input 2 flip"},
        {"mImageSdiIn2IconLabel", "SDI input 2 picture"},
        {"mImageLedIconLabel", "LED"},
        {"mImageSdiOutIconLabel", "SDI output picture"},
        {"mImageSdiOutIcon2Label", "SDI output second picture"},
        {"mImageSdiOutSelectLabel", "SDI output eye"},
        {"mImageSdiOut3dModeLabel", "SDI output 3D mode"},
        {"mImageSdiOutFormatLabel", "SDI output format"},
        {"mImageHdmiOutIconLabel", "HDMI output picture"},
        {"mImageHdmiOutIcon2Label", "HDMI output second picture"},
        {"mImageHdmiOutProtocolLabel", "HDMI output protocol"},
        {"mImageHdmiOutSelectLabel", "HDMI output eye"},
        {"mImageHdmiOut3dModeLabel", "HDMI output 3D mode"},
        {"mImageHdmiOutFormatLabel", "HDMI output format"},
        {"mImageHdmiOutColorSpaceLabel", "HDMI output color space"},
        {"mImageHdmiOutColorRangeLabel", "HDMI output color range"},
        {"mImageHdmiOutAudioChannelsLabel", "HDMI output audio"},
        {"mImageAudioRightStatusLabel", "Analog audio right"},
        {"mImageAudioLeftStatusLabel", "Analog audio left"},
        {"mVideoSdiInSelectStatusLabel", "SDI input selection on the module"},
        {"mVideoLeftFlipStatusLabel", "Left eye flip on the module"},
        {"mVideoRightFlipStatusLabel", "Right eye flip on the module"},
        {"mVideo3dModeStatusLabel", "3D mode on the module"},
        {"mVideoHdmiProtocolStatusLabel", "HDMI protocol on the module"},
        {"mVideoHdmiColorSpaceStatusLabel", "HDMI color space on the module"},
        {"mVideoHdmiColorRangeStatusLabel", "HDMI color range on the module"},
        {"mAudioSelectStatusLabel", "HDMI audio on the module"},
        {"mAudioAnalogStatusLabel", "Analog audio on the module"},
    });
    return captions;
}

}
