// The module pictures and their overlays at any scale factor: a picture
// larger than its box is given only the part the box shows, so that it is
// never drawn cut (which comes out shifted and cut short when the screen is
// scaled). Runs again under QT_SCALE_FACTOR 1.25, 1.5 and 2.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "pages/DevicePage.h"
#include "pages/PictureFit.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using calyxsim::Model;
using namespace guitest;

TEST(PictureFitTest, VisiblePartFollowsTheAlignment)
{
    const struct
    {
        QSize picture;
        QSize box;
        Qt::Alignment alignment;
        QRect part;
    } cases[] = {
        {{441, 294}, {441, 253}, Qt::AlignLeft | Qt::AlignVCenter, {0, 21, 441, 253}},
        {{441, 294}, {441, 253}, Qt::AlignTop, {0, 0, 441, 253}},
        {{441, 294}, {441, 253}, Qt::AlignBottom, {0, 41, 441, 253}},
        {{100, 50}, {80, 60}, Qt::AlignRight | Qt::AlignVCenter, {20, 0, 80, 50}},
        {{56, 30}, {56, 30}, Qt::AlignCenter, {0, 0, 56, 30}},
        {{20, 20}, {56, 30}, Qt::AlignCenter, {0, 0, 20, 20}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFit::VisiblePart(c.picture, c.box, c.alignment), c.part)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.box.width() << "x" << c.box.height();
}

TEST(PictureFitTest, ThePicturesOfTheFormFitTheirBoxes)
{
    const struct
    {
        Model model;
        int pageType;
    } cases[] = {{Model::Kite3g, 1}, {Model::Moth2, 2}, {Model::Kite3d, 3}};
    for (const auto& c : cases) {
        ClearPreferences();
        VirtualModules modules;
        ASSERT_TRUE(modules.Add(3, c.model));
        auto w = MakeWindow(modules);
        ASSERT_TRUE(WaitUntil([&] {
            return w->CurrentPageType() == c.pageType && w->Session().IsConnected() &&
                   !w->Locator().IsDiscovering();
        }));
        // One status tick draws the live pictures.
        w->RefreshDevicePage();
        ASSERT_TRUE(ActionsEnded(w.get()));
        DevicePage* page = w->VisiblePage();
        int pictures = 0;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            // The live pictures (LED, eyes) are set by the status views.
            const QPixmap pixmap = label->pixmap();
            if (pixmap.isNull() || label->property("calyxPicture").isValid())
                continue;
            ++pictures;
            const QSize size = pixmap.deviceIndependentSize().toSize();
            EXPECT_TRUE(label->contentsRect().width() >= size.width() && label->contentsRect().height() >= size.height())
                << "page " << c.pageType << ": " << label->objectName().toStdString() << " " << size.width() << "x"
                << size.height() << " in " << label->width() << "x" << label->height();
        }
        EXPECT_GE(pictures, 1) << "page " << c.pageType;

        // The main picture drawn where the box shows it: its first row of
        // the box is the picture's row at the part's top, not a row below.
        auto* main = page->findChild<QLabel*>(QStringLiteral("mImageMainLabel"));
        ASSERT_TRUE(main);
        const QImage drawn = main->grab().toImage();
        const QImage own = main->pixmap().toImage();
        const double scale = drawn.devicePixelRatio() / own.devicePixelRatio();
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
        };
        int opaque = 0;
        int same = 0;
        for (int y = own.height() / 10; y < own.height(); y += own.height() / 10) {
            for (int x = own.width() / 10; x < own.width(); x += own.width() / 10) {
                const QColor want = own.pixelColor(x, y);
                if (want.alpha() < 255)
                    continue;
                ++opaque;
                same += near(drawn.pixelColor(int(x * scale), int(y * scale)), want) ? 1 : 0;
            }
        }
        ASSERT_GT(opaque, 20) << "page " << c.pageType;
        EXPECT_GE(same, opaque * 9 / 10) << "page " << c.pageType << ": the picture is not drawn in place";
        w->close();
    }
}

}
