// The compiled-in pictures: every one is present at the size the pages
// expect, the flipped eye pictures are true mirror images, the no-video forms
// are visibly different, and the module pictures keep the places under the
// page's white captions dark and the places of status texts light.

#include "config/PictureParts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cmath>

namespace {

QImage Load(const QString& name)
{
    return QImage(QStringLiteral(":/images/") + name).convertToFormat(QImage::Format_ARGB32);
}

struct PictureSize
{
    const char* name;
    int width;
    int height;
};

const PictureSize kPictures[] = {
    {"Kitea.png", 441, 294},
    {"Kite3Da.png", 441, 294},
    {"Moth2a.png", 441, 294},
    {"Unknowna.png", 441, 294},
    {"ledoff.png", 10, 13},
    {"ledgreen.png", 10, 13},
    {"ledred.png", 10, 13},
    {"ledamber.png", 10, 13},
    {"Left.png", 56, 32},
    {"Right.png", 56, 32},
    {"LeftNone.png", 56, 32},
    {"RightNone.png", 56, 32},
    {"LeftFlipHorizontal.png", 56, 32},
    {"LeftFlipVertical.png", 56, 32},
    {"LeftFlipHorzVert.png", 56, 32},
    {"RightFlipHorizontal.png", 56, 32},
    {"RightFlipVertical.png", 56, 32},
    {"RightFlipHorzVert.png", 56, 32},
    {"LeftFlipHorizontalNone.png", 56, 32},
    {"LeftFlipVerticalNone.png", 56, 32},
    {"LeftFlipHorzVertNone.png", 56, 32},
    {"RightFlipHorizontalNone.png", 56, 32},
    {"RightFlipVerticalNone.png", 56, 32},
    {"RightFlipHorzVertNone.png", 56, 32},
    {"3dSideBySide.png", 56, 32},
    {"calyx.png", 256, 256},
};

TEST(Images, EveryPictureHasItsSize)
{
    for (const PictureSize& p : kPictures) {
        SCOPED_TRACE(p.name);
        const QImage img = Load(QString::fromLatin1(p.name));
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), p.width);
        EXPECT_EQ(img.height(), p.height);
    }
}

struct Flip
{
    const char* suffix;
    bool horizontal;
    bool vertical;
};

const Flip kFlips[] = {{"FlipHorizontal", true, false}, {"FlipVertical", false, true}, {"FlipHorzVert", true, true}};

TEST(Images, FlippedEyePicturesAreMirrorImages)
{
    for (const char* eye : {"Left", "Right"}) {
        const QString name = QString::fromLatin1(eye);
        const QImage upright = Load(name + QStringLiteral(".png"));
        const QImage uprightNone = Load(name + QStringLiteral("None.png"));
        ASSERT_FALSE(upright.isNull());
        for (const Flip& f : kFlips) {
            const QString flipName = name + QString::fromLatin1(f.suffix);
            SCOPED_TRACE(flipName.toStdString());
            const QImage flipped = Load(flipName + QStringLiteral(".png"));
            EXPECT_TRUE(flipped == upright.mirrored(f.horizontal, f.vertical));
            // The motif has no symmetry, so every flip shows.
            EXPECT_FALSE(flipped == upright);
            // The no-video form keeps the flip (its no-signal mark stays upright).
            EXPECT_FALSE(Load(flipName + QStringLiteral("None.png")) == uprightNone);
        }
    }
    EXPECT_FALSE(Load(QStringLiteral("Left.png")) == Load(QStringLiteral("Right.png")));
}

double MeanSaturation(const QImage& img)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() < 128)
                continue;
            sum += c.hsvSaturationF() * c.valueF();
            ++count;
        }
    return count ? sum / count : 0;
}

TEST(Images, NoVideoFormsAreDimmed)
{
    for (const char* eye : {"Left", "Right"}) {
        for (const char* flip : {"", "FlipHorizontal", "FlipVertical", "FlipHorzVert"}) {
            const QString base = QString::fromLatin1(eye) + QString::fromLatin1(flip);
            SCOPED_TRACE(base.toStdString());
            const QImage video = Load(base + QStringLiteral(".png"));
            const QImage none = Load(base + QStringLiteral("None.png"));
            ASSERT_FALSE(video.isNull());
            ASSERT_FALSE(none.isNull());
            EXPECT_FALSE(video == none);
            EXPECT_LT(MeanSaturation(none), MeanSaturation(video) / 2);
        }
    }
}

// Mean brightness of the opaque part of a region given in page coordinates
// (the picture label sits at 128, 2 and shows picture row 21 at its top);
// transparent pixels count as the light page behind the picture.
double PageBrightness(const QImage& img, const QRect& pageRect)
{
    const QRect r = pageRect.translated(-128, 19).intersected(img.rect());
    double sum = 0;
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            const double a = c.alphaF();
            sum += a * c.lightnessF() + (1 - a) * 0.94;
            ++count;
        }
    return count ? sum / count : -1;
}

struct Area
{
    const char* picture;
    QRect page; // core of a label's text, page coordinates
    bool dark;  // white caption on top (dark) or status text (light)
};

const Area kAreas[] = {
    // White captions: "USB", "SDI-INPUT", "LINK B", model name, "HDMI", "R", "L".
    {"Kitea.png", QRect(200, 139, 28, 12), true},
    {"Kitea.png", QRect(231, 39, 60, 12), true},
    {"Kitea.png", QRect(231, 98, 50, 12), true},
    {"Kitea.png", QRect(305, 146, 84, 12), true},
    {"Kitea.png", QRect(428, 69, 36, 12), true},
    {"Kitea.png", QRect(455, 132, 9, 12), true},
    {"Kitea.png", QRect(455, 176, 9, 12), true},
    {"Kite3Da.png", QRect(231, 41, 55, 9), true},
    {"Kite3Da.png", QRect(405, 39, 59, 12), true},
    {"Kite3Da.png", QRect(428, 102, 36, 12), true},
    {"Kite3Da.png", QRect(418, 178, 46, 12), true},
    {"Moth2a.png", QRect(231, 39, 50, 12), true},
    {"Moth2a.png", QRect(418, 52, 46, 12), true},
    {"Moth2a.png", QRect(440, 159, 24, 12), true},
    {"Unknowna.png", QRect(290, 72, 113, 16), true},
    {"Unknowna.png", QRect(200, 144, 28, 12), true},
    // Status texts that reach over the picture: "Connected", audio channels.
    {"Kitea.png", QRect(128, 141, 50, 11), false},
    {"Kitea.png", QRect(537, 135, 31, 11), false},
    {"Kitea.png", QRect(537, 178, 31, 11), false},
    {"Kitea.png", QRect(525, 41, 43, 67), false},
    {"Kite3Da.png", QRect(534, 159, 34, 11), false},
    {"Kite3Da.png", QRect(534, 203, 34, 11), false},
    {"Moth2a.png", QRect(537, 35, 31, 50), false},
    {"Moth2a.png", QRect(536, 135, 32, 81), false},
    {"Unknowna.png", QRect(128, 146, 50, 11), false},
};

TEST(Images, ModulePicturesFitTheirOverlayTexts)
{
    for (const Area& a : kAreas) {
        SCOPED_TRACE(std::string(a.picture) + (a.dark ? " caption at " : " status at ") +
                     std::to_string(a.page.x()) + "," + std::to_string(a.page.y()));
        const QImage img = Load(QString::fromLatin1(a.picture));
        ASSERT_FALSE(img.isNull());
        const double b = PageBrightness(img, a.page);
        if (a.dark)
            EXPECT_LT(b, 0.40);
        else
            EXPECT_GT(b, 0.75);
    }
}

// The USB socket that the page's texts leave visible is where the pictures
// draw it: its dark mouth inside the part, and nothing of it beside.
TEST(Images, TheUsbSocketIsWhereThePagesKeepItClear)
{
    const struct
    {
        const char* picture;
        int pageType;
    } cases[] = {{"Unknowna.png", 0}, {"Kitea.png", 1}, {"Moth2a.png", 2}, {"Kite3Da.png", 3}};
    const auto mouth = [](const QColor& c) { return c.alpha() > 200 && c.red() < 40 && c.green() < 40 && c.blue() < 40; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const QImage img = Load(QString::fromLatin1(c.picture));
        ASSERT_FALSE(img.isNull());
        const QRect socket = PictureParts::UsbSocket(c.pageType);
        EXPECT_TRUE(PictureParts::KeepClear(c.pageType).contains(socket));
        // The mouth: dark pixels in the part, left of the contact pin.
        int dark = 0;
        for (int y = socket.top() + 5; y <= socket.bottom() - 5; ++y)
            dark += mouth(img.pixelColor(socket.left() + 3, y)) ? 1 : 0;
        EXPECT_GE(dark, 6);
        // The shell's nickel ends inside the part: the columns just beside
        // it hold no part of the socket (the face, darker and even).
        for (int y = socket.top(); y <= socket.bottom(); ++y) {
            for (const int x : {socket.left() - 2, socket.right() + 2}) {
                const QColor beside = img.pixelColor(x, y);
                EXPECT_LT(beside.lightness(), 150) << x << "," << y;
            }
        }
    }
}

// The audio jacks that the page's texts leave visible are where the
// pictures draw them: metal inside the part, the page's ground past its tip.
TEST(Images, TheAudioJacksAreWhereThePagesKeepThemClear)
{
    const struct
    {
        const char* picture;
        int pageType;
    } cases[] = {{"Kitea.png", 1}, {"Moth2a.png", 2}, {"Kite3Da.png", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const QImage img = Load(QString::fromLatin1(c.picture));
        ASSERT_FALSE(img.isNull());
        const QVector<QRect> jacks = PictureParts::AudioJacks(c.pageType);
        ASSERT_EQ(jacks.size(), 2);
        for (const QRect& jack : jacks) {
            EXPECT_TRUE(PictureParts::KeepClear(c.pageType).contains(jack));
            // Opaque along the jack's axis, from its root to its tip.
            for (int x = jack.left() + 3; x <= jack.right() - 4; ++x)
                EXPECT_GT(img.pixelColor(x, jack.center().y()).alpha(), 200) << x;
            // Nothing of it beyond the tip.
            for (int y = jack.top(); y <= jack.bottom(); ++y)
                EXPECT_LT(img.pixelColor(jack.right() + 2, y).alpha(), 60) << y;
        }
    }
    EXPECT_TRUE(PictureParts::AudioJacks(0).isEmpty());
}

} // namespace
