/*
 * Turns the module's status registers and the chosen settings into a description of what the page
 * shows: texts, colours, pictures and positions. ReadLink and ReadOutput first split the registers
 * into fields, FormatName and the picture helpers turn fields into names, and Render combines them
 * into one view. Fill does the same for the lists, from the settings alone. The functions here
 * touch no widgets; they return views keyed by object name, so those names must match the page's
 * form.
 */
#include "config/Kite3dStatus.h"

#include "config/CKite3d.h"
#include "config/SettingsListText.h"

#include <cmath>
#include <QCoreApplication>

namespace
{

// The status texts of this model, in the user's language.
struct StatusText
{
    // Gives tr() the context "Kite3dStatus", which the QT_TRANSLATE_NOOP marks below must repeat
    // for their texts to be found.
    Q_DECLARE_TR_FUNCTIONS(Kite3dStatus)
};

}

namespace Kite3dStatus
{

namespace
{

// Maps any value outside 0 to 3 to 0 (no flip), which keeps the array lookups below in range.
int Flip(int flip)
{
    return flip >= 0 && flip <= 3 ? flip : 0;
}

QString Blue()
{
    return StatusColorStyle(true, true);
}

LabelView Picture(const QString& picture)
{
    LabelView v;
    v.picture = picture;
    return v;
}

LabelView Hidden()
{
    LabelView v;
    v.visible = false;
    return v;
}

// Rounds halves upwards, so 2.5 gives 3 but -2.5 would give -2. LayoutEyePair therefore rounds the
// positive distance and negates it afterwards.
int RoundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

}

// Each link has two neighbouring registers, 6 and 7 or 8 and 9, with the same bit layout. With
// 0xC6 and 0x11 the fields are present 3, family 0, code 6, flip 1 and fractional, which
// FormatName calls 1080p23.98.
LinkFields ReadLink(const StatusRegisters& regs, Link link)
{
    const int a = link == Link::One ? 6 : 8;
    const int b = a + 1;
    LinkFields f;
    f.present = StatusBits(regs, a, 0xC0, 6);
    f.family = StatusBits(regs, a, 0x30, 4);
    f.code = StatusBits(regs, a, 0x0F, 0);
    f.sdSystem = StatusBits(regs, b, 0x0E, 1);
    f.fractional = StatusBits(regs, b, 0x01, 0) == 1;
    f.flip = StatusBits(regs, b, 0x30, 4);
    return f;
}

// Register 12 packs four 2-bit fields: 0x9B gives input select 3, colour space 2, protocol 1 and
// 3D mode 2, which Render shows as 3D SDI 1+2, RGB 10Bit, HDMI and Top Bottom.
OutputFields ReadOutput(const StatusRegisters& regs)
{
    OutputFields f;
    f.outputOk = StatusBits(regs, 10, 0x80, 7) == 1;
    f.progressive = StatusBits(regs, 11, 0x01, 0) == 1;
    f.controlSwitch = StatusBits(regs, 11, 0x02, 1) == 1;
    f.inputSelect = StatusBits(regs, 12, 0x03, 0);
    f.colorSpace = StatusBits(regs, 12, 0x0C, 2);
    f.protocol = StatusBits(regs, 12, 0x30, 4);
    f.mode3d = StatusBits(regs, 12, 0xC0, 6);
    f.colorRange = StatusBits(regs, 13, 0x0C, 2);
    f.hdmiAudio = StatusBits(regs, 13, 0x30, 4);
    f.led = StatusBits(regs, 13, 0xC0, 6);
    return f;
}

// Besides being shown, this text is the mark for a missing signal: Render compares format names
// with it, so every failing path of FormatName has to return exactly this text.
QString NoVideoText()
{
    return StatusText::tr("No Video");
}

// Both presence bits must be set (value 3), otherwise the rest of the link's fields is ignored.
// The family then selects the table: 1 is standard definition, 2 knows only codes 13 and 14, 0
// uses the long table below, and any other family has no name.
QString FormatName(const LinkFields& link, bool progressiveApplies, bool progressive)
{
    if (link.present != 3)
        return NoVideoText();
    const bool f = link.fractional;
    // The progressive bit comes from the output registers, so it counts only when the caller asks
    // for an output's format.
    const bool p = progressiveApplies && progressive;
    // Picks the name for the fractional or the whole frame rate; formats without such a pair
    // return a fixed text instead.
    const auto rate = [f](const char* fractional, const char* whole) {
        return QString::fromLatin1(f ? fractional : whole);
    };
    switch (link.family) {
    case 1:
        return link.sdSystem == 2 ? QStringLiteral("525i29.97") : QStringLiteral("625i25");
    case 2:
        if (link.code == 13)
            return rate("1080p59.94a", "1080p60a");
        if (link.code == 14)
            return QStringLiteral("1080p50a");
        return NoVideoText();
    // Leaves this switch and goes on to the code table below.
    case 0:
        break;
    default:
        return NoVideoText();
    }
    switch (link.code) {
    case 0: return rate("1080i29.97", "1080i30");
    case 1: return QStringLiteral("1080i25");
    // Codes 2, 3 and 8 are the only ones whose name depends on the progressive bit: code 2 with a
    // whole rate is 1080p30 when p is set and 1080i30 when not.
    case 2: return p ? rate("1080p29.97", "1080p30") : rate("1080i29.97", "1080i30");
    case 3: return p ? QStringLiteral("1080p25") : QStringLiteral("1080i25");
    case 4: return rate("1080p29.97", "1080p30");
    case 5: return QStringLiteral("1080p25");
    case 6: return rate("1080p23.98", "1080p24");
    case 7: return rate("720p59.94", "720p60");
    // Without the progressive bit this code is named as segmented frames ("sf") at the same rate.
    case 8: return p ? rate("1080p23.98", "1080p24") : rate("1080sf23.98", "1080sf24");
    case 9: return QStringLiteral("720p50");
    case 10: return QStringLiteral("720p30");
    case 11: return QStringLiteral("720p25");
    case 12: return QStringLiteral("720p24");
    case 13: return rate("1080p59.94a", "1080p60a");
    case 14: return QStringLiteral("1080p50a");
    // Code 15 is the one 4-bit value without a name.
    default: return NoVideoText();
    }
}

QString FormatName(const StatusRegisters& regs, Link link, bool progressiveApplies)
{
    return FormatName(ReadLink(regs, link), progressiveApplies, ReadOutput(regs).progressive);
}

// The array holds the untranslated texts and tr() runs at every call, so a change of language
// takes effect at the next call.
QString FlipStatusText(int flip)
{
    static const char* const texts[] = {QT_TRANSLATE_NOOP("Kite3dStatus", "None"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Horizontal"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Vertical"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Horiz/Vert")};
    return StatusText::tr(texts[Flip(flip)]);
}

// The shorter wording for the drawing; the order of the texts has to follow the flip codes, as in
// FlipStatusText.
QString FlipPictureText(int flip)
{
    static const char* const texts[] = {QT_TRANSLATE_NOOP("Kite3dStatus", "No Flip"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Flip Horiz"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Flip Vert"),
                                        QT_TRANSLATE_NOOP("Kite3dStatus", "Flip H/V")};
    return StatusText::tr(texts[Flip(flip)]);
}

// Builds the resource path from eye, flip and signal: left, flip 1 with video gives
// ":/images/LeftFlipHorizontal.png", and right, flip 0 without video gives
// ":/images/RightNone.png".
QString EyePicture(int flip, bool hasVideo, Eye eye)
{
    static const char* const flips[] = {"", "FlipHorizontal", "FlipVertical", "FlipHorzVert"};
    return QStringLiteral(":/images/%1%2%3.png")
        .arg(eye == Eye::Left ? QStringLiteral("Left") : QStringLiteral("Right"))
        .arg(QString::fromLatin1(flips[Flip(flip)]))
        .arg(hasVideo ? QString() : QStringLiteral("None"));
}

// Runs through every combination EyePicture can name, 2 eyes x 2 signal states x 4 flips = 16
// paths.
QStringList AllEyePictures()
{
    QStringList names;
    for (Eye eye : {Eye::Left, Eye::Right}) {
        for (bool video : {true, false}) {
            for (int flip = 0; flip < 4; ++flip)
                names.append(EyePicture(flip, video, eye));
        }
    }
    return names;
}

// Works out where the two eye pictures go inside or around the icon's stored rectangle. Callers
// must pass the original rectangle each time, not an earlier result, or the pictures would shrink
// or drift with every update.
PairLayout LayoutEyePair(const QRect& stored, int mode3d, bool threeD)
{
    PairLayout l;
    // A single picture fills the whole rectangle; the 3D mode plays no part and the second
    // rectangle stays empty.
    if (!threeD) {
        l.first = stored;
        l.secondVisible = false;
        return l;
    }
    l.secondVisible = true;
    const int x1 = stored.left();
    const int y1 = stored.top();
    const int x2 = stored.right();
    const int y2 = stored.bottom();
    const int w = stored.width();
    const int h = stored.height();
    // Top and bottom halves. QRect's corner points are inclusive, so both halves contain the row
    // y1 + half: top 20 and height 30 give rows 20 to 35 and 35 to 50.
    if (mode3d == 2) {
        const int half = h / 2;
        l.first = QRect(QPoint(x1, y1), QPoint(x2, y1 + half));
        l.second = QRect(QPoint(x1, y1 + half), QPoint(x2, y1 + 2 * half));
    } else if (mode3d == 3) {
        // Frame packed keeps the full size and shifts the two pictures apart diagonally. For 56 x
        // 30 pixels the first moves 3 left and 4 up, the second 4 right and 7 down.
        l.first = stored.translated(-RoundHalfUp(w * 3.0 / 56.0), -RoundHalfUp(h * 2.0 / 15.0));
        l.second = stored.translated(RoundHalfUp(w / 14.0), RoundHalfUp(h * 7.0 / 30.0));
    } else {
        // Side by side, also used for any other mode value. Left 10 and width 56 give columns 10
        // to 38 and 38 to 66.
        const int half = w / 2;
        l.first = QRect(QPoint(x1, y1), QPoint(x1 + half, y2));
        l.second = QRect(QPoint(x1 + half, y1), QPoint(x1 + 2 * half, y2));
    }
    return l;
}

// Copies the values, so Fill and Render work on a snapshot that later changes to the block don't
// affect.
Settings Settings::FromBlock(const CKite3d& block)
{
    Settings s;
    s.hdmiVideoSelect = block._hdmiVideoSelect;
    s.inputFlipLeft = block._inputFlipLeft;
    s.inputFlipRight = block._inputFlipRight;
    s.hdmi3dMode = block._hdmi3dMode;
    s.protocol = block._protocol;
    s.colorSpace = block._colorSpace;
    s.colorRange = block._colorRange;
    s.analogAudioOut = block._analogAudioOut;
    s.hdmiAudioOut = block._hdmiAudioOut;
    return s;
}

// The order is tied to the values array in Fill, which pairs names and values by index; change
// both together.
QStringList ComboBoxNames()
{
    return {QStringLiteral("mVideoSdiInSelectComboBox"),    QStringLiteral("mVideoLeftFlipComboBox"),
            QStringLiteral("mVideoRightFlipComboBox"),      QStringLiteral("mVideo3dModeComboBox"),
            QStringLiteral("mVideoHdmiProtocolComboBox"),   QStringLiteral("mVideoHdmiColorSpaceComboBox"),
            QStringLiteral("mVideoHdmiColorRangeComboBox"), QStringLiteral("mAudioAnalogSelectComboBox"),
            QStringLiteral("mAudioHdmiSelectComboBox")};
}

// Render has an entry for every name in this list, in the single-input case as well as in the 3D
// case. A label added here needs one in both of those branches too.
QStringList SwitchedLabelNames()
{
    return {
        // Overlay texts and eye pictures.
        QStringLiteral("mImageSdiIn1TransLabel"),
        QStringLiteral("mImageSdiIn1FormatLabel"),
        QStringLiteral("mImageSdiIn2TransLabel"),
        QStringLiteral("mImageSdiIn2FormatLabel"),
        QStringLiteral("mImageSdiIn1IconLabel"),
        QStringLiteral("mImageSdiIn2IconLabel"),
        QStringLiteral("mImageSdiOutIconLabel"),
        QStringLiteral("mImageSdiOutIcon2Label"),
        QStringLiteral("mImageSdiOutSelectLabel"),
        QStringLiteral("mImageSdiOut3dModeLabel"),
        QStringLiteral("mImageSdiOutFormatLabel"),
        QStringLiteral("mImageHdmiOutIconLabel"),
        QStringLiteral("mImageHdmiOutIcon2Label"),
        QStringLiteral("mImageHdmiOutProtocolLabel"),
        QStringLiteral("mImageHdmiOutSelectLabel"),
        QStringLiteral("mImageHdmiOut3dModeLabel"),
        QStringLiteral("mImageHdmiOutFormatLabel"),
        QStringLiteral("mImageHdmiOutColorSpaceLabel"),
        QStringLiteral("mImageHdmiOutColorRangeLabel"),
        QStringLiteral("mImageHdmiOutAudioChannelsLabel"),
        QStringLiteral("mImageAudioRightStatusLabel"),
        QStringLiteral("mImageAudioLeftStatusLabel"),
        // Status labels of the Video and Audio tabs.
        QStringLiteral("mVideoSdiInSelectStatusLabel"),
        QStringLiteral("mVideoLeftFlipStatusLabel"),
        QStringLiteral("mVideoRightFlipStatusLabel"),
        QStringLiteral("mVideo3dModeStatusLabel"),
        QStringLiteral("mVideoHdmiProtocolStatusLabel"),
        QStringLiteral("mVideoHdmiColorSpaceStatusLabel"),
        QStringLiteral("mVideoHdmiColorRangeStatusLabel"),
        QStringLiteral("mAudioSelectStatusLabel"),
        QStringLiteral("mAudioAnalogStatusLabel"),
    };
}

// List positions are given only while the module is connected and control is enabled; otherwise
// comboIndexes stays empty. The field values can serve as positions because each setting of this
// model uses IndexedEntries.
FillView Fill(const Settings& s, bool connected, bool controlEnabled)
{
    FillView v;
    if (connected && controlEnabled) {
        const int values[] = {s.hdmiVideoSelect, s.inputFlipLeft, s.inputFlipRight,  s.hdmi3dMode,  s.protocol,
                              s.colorSpace,      s.colorRange,    s.analogAudioOut, s.hdmiAudioOut};
        const QStringList names = ComboBoxNames();
        for (int i = 0; i < names.size(); ++i)
            v.comboIndexes.insert(names[i], values[i]);
    }
    v.combosEnabled = controlEnabled;
    v.labelsVisible = controlEnabled;
    // Only the disabled case decides about the offline line here; in the other case the view keeps
    // its initial value and Render sets the line from the control switch.
    if (!controlEnabled)
        v.offlineLineVisible = false;
    return v;
}

RenderView Render(const StatusRegisters& regs, const Settings& s, const IconRects& icons, bool connected,
                  bool controlEnabled)
{
    RenderView view;
    // Without a live module the view is returned in its initial state, with render not set and no
    // label entries.
    if (!connected || !controlEnabled)
        return view;
    view.render = true;
    LabelViews& l = view.labels;

    const OutputFields out = ReadOutput(regs);
    const LinkFields link1 = ReadLink(regs, Link::One);
    const LinkFields link2 = ReadLink(regs, Link::Two);
    const int leftFlip = link1.flip;
    const int rightFlip = link2.flip;

    // Inputs without the progressive bit, outputs with it.
    const QString in1 = FormatName(link1, false, out.progressive);
    const QString in2 = FormatName(link2, false, out.progressive);
    const QString out1 = FormatName(link1, true, out.progressive);
    const QString out2 = FormatName(link2, true, out.progressive);
    // The presence of video is judged by the name, so a link whose code has no name also counts as
    // having no video.
    const bool video1 = in1 != NoVideoText();
    const bool video2 = in2 != NoVideoText();

    // The texts below show what the module reports, while these flags come from the chosen
    // settings and affect only the colour, which tells an automatic choice from a fixed one.
    const bool autoSelect = s.hdmiVideoSelect == 0;
    const bool auto3d = s.hdmi3dMode == 0;

    // Input select.
    const QString selectText = out.inputSelect == 2   ? QStringLiteral("SDI 2")
                               : out.inputSelect == 3 ? QStringLiteral("3D SDI 1+2")
                                                      : QStringLiteral("SDI 1");
    l.insert(QStringLiteral("mVideoSdiInSelectStatusLabel"), TextView(selectText, StatusColorStyle(true, autoSelect)));

    // Input eye pictures and flips.
    const QString leftPicture = EyePicture(leftFlip, video1, Eye::Left);
    const QString rightPicture = EyePicture(rightFlip, video2, Eye::Right);
    l.insert(QStringLiteral("mImageSdiIn1IconLabel"), Picture(leftPicture));
    l.insert(QStringLiteral("mImageSdiIn2IconLabel"), Picture(rightPicture));
    l.insert(QStringLiteral("mImageSdiIn1TransLabel"), TextView(FlipPictureText(leftFlip)));
    l.insert(QStringLiteral("mVideoLeftFlipStatusLabel"), TextView(FlipStatusText(leftFlip)));
    l.insert(QStringLiteral("mImageSdiIn2TransLabel"), TextView(FlipPictureText(rightFlip)));
    l.insert(QStringLiteral("mVideoRightFlipStatusLabel"), TextView(FlipStatusText(rightFlip)));

    // 3D mode.
    const QString modeText = out.mode3d == 2   ? StatusText::tr("Top Bottom")
                             : out.mode3d == 3 ? StatusText::tr("Frame Packed")
                                               : StatusText::tr("Side by Side");
    // The reported 3D mode is shown only when both inputs are combined (input select 3); otherwise
    // the line reads "2D".
    if (out.inputSelect == 3)
        l.insert(QStringLiteral("mVideo3dModeStatusLabel"), TextView(modeText, StatusColorStyle(out.outputOk, auto3d)));
    else
        l.insert(QStringLiteral("mVideo3dModeStatusLabel"), TextView(QStringLiteral("2D"), Blue()));

    // HDMI output settings.
    const QString protocolText = out.protocol == 2 ? QStringLiteral("DVI") : QStringLiteral("HDMI");
    // The style is kept in a variable because the same value appears twice, on the tab and on the
    // drawing, and both have to agree in text and colour.
    const QString protocolStyle = StatusColorStyle(out.outputOk, s.protocol == 0);
    l.insert(QStringLiteral("mVideoHdmiProtocolStatusLabel"), TextView(protocolText, protocolStyle));

    const QString colorSpaceText = out.colorSpace == 2   ? QStringLiteral("RGB 10Bit")
                                   : out.colorSpace == 3 ? QStringLiteral("YCbCr 10Bit")
                                                         : QStringLiteral("RGB 8Bit");
    const QString colorSpaceStyle = StatusColorStyle(out.outputOk, s.colorSpace == 0);
    l.insert(QStringLiteral("mVideoHdmiColorSpaceStatusLabel"), TextView(colorSpaceText, colorSpaceStyle));

    const QString colorRangeText = out.colorRange == 2 ? QStringLiteral("FULL") : QStringLiteral("SMPTE");
    const QString colorRangeStyle = StatusColorStyle(out.outputOk, s.colorRange == 0);
    l.insert(QStringLiteral("mVideoHdmiColorRangeStatusLabel"), TextView(colorRangeText, colorRangeStyle));

    // Analog audio follows the setting, not the module.
    const int analog = s.analogAudioOut >= 1 && s.analogAudioOut <= 3 ? s.analogAudioOut : 0;
    // Each choice stands for a pair of channels: setting 2 gives 2 * 2 + 1 = 5, so the text is
    // "Channel 5+6", with 5 on the left output and 6 on the right.
    const int oddChannel = 2 * analog + 1;
    l.insert(QStringLiteral("mAudioAnalogStatusLabel"),
             TextView(StatusText::tr("Channel %1+%2").arg(oddChannel).arg(oddChannel + 1)));
    l.insert(QStringLiteral("mImageAudioLeftStatusLabel"), TextView(StatusText::tr("Channel %1").arg(oddChannel)));
    l.insert(QStringLiteral("mImageAudioRightStatusLabel"), TextView(StatusText::tr("Channel %1").arg(oddChannel + 1)));

    // HDMI audio.
    // The channel count in the words of the page's list (its entries 1 and 2).
    const bool eightChannels = out.hdmiAudio == 2;
    // The text comes from the setting's own entries, so the status reads like the list. Reported
    // value 2 selects entry 2 ("8 Channel"), any other value entry 1 ("2 Channel").
    const CSettingDef* hdmiAudio = CKite3d::Description().Find(QStringLiteral("_hdmiAudioOut"));
    const CSettingEntry* audioEntry = hdmiAudio ? hdmiAudio->EntryForValue(eightChannels ? 2 : 1) : nullptr;
    const QString audioStyle = StatusColorStyle(out.outputOk, s.hdmiAudioOut == 0);
    // The entry can be non-null only if the setting was found, so the one check covers both
    // pointers; without an entry the text is empty.
    l.insert(QStringLiteral("mAudioSelectStatusLabel"),
             TextView(audioEntry ? SettingsListText::EntryText(*hdmiAudio, *audioEntry) : QString(), audioStyle));

    // Control switch.
    view.combosEnabled = out.controlSwitch;
    view.offlineLineVisible = !out.controlSwitch;

    // Input formats.
    l.insert(QStringLiteral("mImageSdiIn1FormatLabel"), TextView(in1, StatusColorStyle(video1, true)));
    l.insert(QStringLiteral("mImageSdiIn2FormatLabel"), TextView(in2, StatusColorStyle(video2, true)));

    // Output formats.
    const QString outFormat = out.inputSelect == 2 ? out2 : out1;
    // The output shows link 2's format only when input 2 is selected; in 3D, link 1's format
    // stands for both.
    l.insert(QStringLiteral("mImageHdmiOutFormatLabel"), TextView(outFormat, StatusColorStyle(out.outputOk, true)));
    l.insert(QStringLiteral("mImageSdiOutFormatLabel"), TextView(outFormat, Blue()));
    l.insert(QStringLiteral("mImageHdmiOutProtocolLabel"), TextView(protocolText, protocolStyle));

    // Output pictures.
    const QString hdmiSelectStyle = StatusColorStyle(out.outputOk, autoSelect);
    const QString hdmiModeStyle = StatusColorStyle(out.outputOk, auto3d);
    // The HDMI styles depend on outputOk, while the SDI output's styles pass true and so don't
    // change with it.
    const QString sdiSelectStyle = StatusColorStyle(true, autoSelect);
    const QString sdiModeStyle = StatusColorStyle(true, auto3d);
    const QString hdmiSelect = QStringLiteral("mImageHdmiOutSelectLabel");
    const QString sdiSelect = QStringLiteral("mImageSdiOutSelectLabel");
    // Stores picture and rectangle under the same name, so an icon that is shown always gets its
    // position along with its picture.
    const auto placeIcon = [&view, &l](const QString& name, const QString& picture, const QRect& rect) {
        l.insert(name, Picture(picture));
        view.geometries.insert(name, rect);
    };
    // One selected input: both outputs show a single eye at full size, input 1 as the left and
    // input 2 as the right one.
    if (out.inputSelect == 1 || out.inputSelect == 2) {
        const bool left = out.inputSelect == 1;
        const QString picture = left ? leftPicture : rightPicture;
        const PairLayout hdmi = LayoutEyePair(icons.hdmi, out.mode3d, false);
        const PairLayout sdi = LayoutEyePair(icons.sdi, out.mode3d, false);
        l.insert(QStringLiteral("mImageHdmiOut3dModeLabel"), Hidden());
        l.insert(hdmiSelect, PlacedBeside(TextView(left ? StatusText::tr("Left") : StatusText::tr("Right"), hdmiSelectStyle),
                                    QStringLiteral("mImageHdmiOutProtocolLabel"), 4));
        placeIcon(QStringLiteral("mImageHdmiOutIconLabel"), picture, hdmi.first);
        // The second icon must be hidden explicitly, or it would remain from an earlier 3D view.
        l.insert(QStringLiteral("mImageHdmiOutIcon2Label"), Hidden());
        l.insert(QStringLiteral("mImageSdiOut3dModeLabel"), Hidden());
        l.insert(sdiSelect, TextView(left ? StatusText::tr("SDI Left") : StatusText::tr("SDI Right"), sdiSelectStyle));
        placeIcon(QStringLiteral("mImageSdiOutIconLabel"), picture, sdi.first);
        l.insert(QStringLiteral("mImageSdiOutIcon2Label"), Hidden());
    } else {
        const QString suffix = out.mode3d == 2   ? QStringLiteral("-TB")
                               : out.mode3d == 3 ? QStringLiteral("-FP")
                                                 : QStringLiteral("-SS");
        // Two eyes: the HDMI and SDI icons are split by the same mode, each within its own stored
        // rectangle.
        const PairLayout hdmi = LayoutEyePair(icons.hdmi, out.mode3d, true);
        const PairLayout sdi = LayoutEyePair(icons.sdi, out.mode3d, true);
        placeIcon(QStringLiteral("mImageHdmiOutIconLabel"), leftPicture, hdmi.first);
        placeIcon(QStringLiteral("mImageHdmiOutIcon2Label"), rightPicture, hdmi.second);
        l.insert(hdmiSelect, PlacedBeside(TextView(QStringLiteral("3D"), hdmiSelectStyle),
                                    QStringLiteral("mImageHdmiOutProtocolLabel"), 4));
        // The mode text is attached to the select label, which itself stands beside the protocol
        // label, so the parts read as one text such as "3D-TB".
        l.insert(QStringLiteral("mImageHdmiOut3dModeLabel"), PlacedBeside(TextView(suffix, hdmiModeStyle), hdmiSelect, 0));
        placeIcon(QStringLiteral("mImageSdiOutIconLabel"), leftPicture, sdi.first);
        placeIcon(QStringLiteral("mImageSdiOutIcon2Label"), rightPicture, sdi.second);
        l.insert(sdiSelect, TextView(QStringLiteral("SDI 3D"), sdiSelectStyle));
        l.insert(QStringLiteral("mImageSdiOut3dModeLabel"), PlacedBeside(TextView(suffix, sdiModeStyle), sdiSelect, 0));
    }

    // Colour space, range and audio on the picture.
    l.insert(QStringLiteral("mImageHdmiOutColorSpaceLabel"), TextView(colorSpaceText, colorSpaceStyle));
    LabelView range = PlacedBeside(TextView(colorRangeText, colorRangeStyle), QStringLiteral("mImageHdmiOutColorSpaceLabel"), 4);
    // Colour space 3 (YCbCr 10Bit) hides the range on the drawing; the status label on the tab
    // still shows it.
    range.visible = out.colorSpace != 3;
    l.insert(QStringLiteral("mImageHdmiOutColorRangeLabel"), range);
    l.insert(QStringLiteral("mImageHdmiOutAudioChannelsLabel"), TextView(eightChannels ? StatusText::tr("8 Ch Audio") : StatusText::tr("2 Ch Audio"), audioStyle));

    // LED.
    static const char* const leds[] = {"ledoff", "ledgreen", "ledred", "ledamber"};
    // The mask keeps the index within the four pictures whatever the field holds.
    l.insert(QStringLiteral("mImageLedIconLabel"),
             Picture(QStringLiteral(":/images/%1.png").arg(QString::fromLatin1(leds[out.led & 3]))));
    return view;
}

}
