#pragma once

// What the Kite-3D page shows: the live state of status registers 0..15
// drawn as texts, colours and eye pictures over the module picture, decided
// here without widgets; the page only applies the results.

#include "config/StatusView.h"

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class CKite3d;

namespace Kite3dStatus
{

// Status register fields of the Kite-3D.
enum class Link
{
    One = 1, // registers 6 and 7, the left eye
    Two = 2, // registers 8 and 9, the right eye
};

struct LinkFields
{
    int present = 0;    // 3: video present
    int family = 0;     // 0 HD, 1 SD, 2 3G level A, 3 none
    int code = 0;       // format code of the family
    int sdSystem = 0;   // 2: 525 lines
    bool fractional = false; // 1000/1001 rate
    int flip = 0;       // 0 none, 1 horizontal, 2 vertical, 3 both
};
LinkFields ReadLink(const StatusRegisters& regs, Link link);

struct OutputFields
{
    bool outputOk = false;
    bool progressive = false;
    bool controlSwitch = false; // false: control disabled at the module
    int inputSelect = 0;        // 0 or 1 SDI 1, 2 SDI 2, 3 3D SDI 1+2
    int colorSpace = 0;         // 2 RGB 10 bit, 3 YCbCr 10 bit, else RGB 8 bit
    int protocol = 0;           // 2 DVI, else HDMI
    int mode3d = 0;             // 2 top/bottom, 3 frame packed, else side by side
    int colorRange = 0;         // 2 full, else SMPTE
    int hdmiAudio = 0;          // 2: 8 channels
    int led = 0;                // 1 green, 2 red, 3 amber, 0 off
};
OutputFields ReadOutput(const StatusRegisters& regs);

// The text for a link without video.
QString NoVideoText();

// Format name of a link ("1080i29.97", "720p50", "No Video", ...). With
// progressiveApplies the progressive-output bit turns the segmented-frame
// codes into their progressive names (the output form); without it they keep
// their input names.
QString FormatName(const LinkFields& link, bool progressiveApplies, bool progressive);
QString FormatName(const StatusRegisters& regs, Link link, bool progressiveApplies);

// "None", "Horizontal", "Vertical", "Horiz/Vert"; other values as 0.
QString FlipStatusText(int flip);
// "No Flip", "Flip Horiz", "Flip Vert", "Flip H/V"; other values as 0.
QString FlipPictureText(int flip);

enum class Eye
{
    Left,
    Right,
};
// Picture resource of an eye, e.g. ":/images/RightFlipVerticalNone.png".
QString EyePicture(int flip, bool hasVideo, Eye eye);
// Every eye picture name (both eyes, four flips, with and without video).
QStringList AllEyePictures();

// Geometry of an eye-picture pair laid out in a stored rectangle.
struct PairLayout
{
    QRect first;
    QRect second;
    bool secondVisible = false;
};
// mode 2 top/bottom, 3 frame packed, any other side by side; without 3D the
// first picture fills the stored rectangle and the second is hidden.
PairLayout LayoutEyePair(const QRect& stored, int mode3d, bool threeD);

// The settings of the configuration block the page reads.
struct Settings
{
    int hdmiVideoSelect = 0;
    int inputFlipLeft = 0;
    int inputFlipRight = 0;
    int hdmi3dMode = 0;
    int protocol = 0;
    int colorSpace = 0;
    int colorRange = 0;
    int analogAudioOut = 0;
    int hdmiAudioOut = 0;

    static Settings FromBlock(const CKite3d& block);
};

// Object names of the nine settings combo boxes, in page order.
QStringList ComboBoxNames();
// The 31 labels switched by the enable/visibility rule: the overlay texts and
// eye pictures and the nine status labels of the tabs.
QStringList SwitchedLabelNames();

// The page fill: combo box positions and the enable/visibility rule.
struct FillView
{
    // Combo box name -> index; empty when the lists are not to be set.
    QMap<QString, int> comboIndexes;
    bool combosEnabled = false;
    bool labelsVisible = false;
    // Set: show or hide the main window's offline line; unset: leave it.
    std::optional<bool> offlineLineVisible;
};
FillView Fill(const Settings& settings, bool connected, bool controlEnabled);

// The stored rectangles of the HDMI and SDI output icon labels.
struct IconRects
{
    QRect hdmi;
    QRect sdi;
};

// The status rendering of one tick.
struct RenderView
{
    // False: nothing is to be changed (not connected or settings unreadable).
    bool render = false;
    LabelViews labels;
    // Geometries of the output eye pictures, by label name.
    QMap<QString, QRect> geometries;
    bool combosEnabled = false;
    bool offlineLineVisible = false;
};
RenderView Render(const StatusRegisters& regs, const Settings& settings, const IconRects& icons, bool connected,
                  bool controlEnabled);

}
