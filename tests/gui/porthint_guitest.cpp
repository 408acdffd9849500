// The hint below the status line when a pass finds no module but a port
// could not be opened: shown once per cause, dismissible, never a dialog.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "link/CPosixSerialIF.h"
#include "support/PtyPair.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QImage>
#include <QPalette>
#include <QPushButton>

#include "ui/PortHintBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using calyxsim::Model;
using namespace guitest;

// Checks when the port hint appears, stays, goes and changes colour, against a real window whose
// port 5 is kept open by the fixture itself. SetUp links port 5 into the virtual modules'
// directory and opens it first, so a window made afterwards meets a busy port in its discovery.
// The window tests then wait on conditions, since discovery ends asynchronously, and some drive
// further passes and compare the hint before and after. The colour helpers at the end serve both a
// check of the bar's computed colours and one of the live bar after a palette change.
class PortHintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPreferences();
        ASSERT_TRUE(pty.IsValid());
        // Port 5 is a serial port that another program holds.
        ASSERT_TRUE(QFile::link(QFile::symLinkTarget(QString(pty.Pattern()).replace("%1", "3")),
                                modules.Dir() + "/ttyACM5"));
        // The port stays open as long as the fixture's member lives, so later passes of the same
        // test find it busy too.
        ASSERT_TRUE(holder.Open(5));
    }

    // The lookups go by object name, so these strings must stay equal to the names the window
    // gives its widgets.
    static QLabel* StatusLabel(QWidget* w) { return w->findChild<QLabel*>("mGlobalStatusLabel"); }
    static QWidget* Hint(QWidget* w) { return w->findChild<QWidget*>("mPortHintFrame"); }
    static QString HintText(QWidget* w) { return w->findChild<QLabel*>("mPortHintLabel")->text(); }

    // One more discovery pass to its end.
    static bool Pass(MainWindow& w, int& passes)
    {
        // The count is taken before the start, so a pass that ends inside StartDiscovery still
        // counts. The caller must have connected its counter to DiscoveryFinished, or the wait can
        // never succeed.
        const int before = passes;
        w.StartDiscovery();
        return WaitUntil([&] { return passes > before && !w.Locator().IsDiscovering(); });
    }

    VirtualModules modules;
    PtyPair pty;
    // Declared after modules because its initializer reads modules.Pattern(), and members are
    // built in order of declaration.
    CPosixSerialIF holder{modules.Pattern()};
};

TEST_F(PortHintTest, NamesThePortAndTheFixOncePerCause)
{
    auto w = MakeWindow(modules);
    int passes = 0;
    QObject::connect(&w->Locator(), &DeviceListLocator::DiscoveryFinished, [&] { ++passes; });
    ASSERT_TRUE(WaitUntil([&] { return Hint(w.get())->isVisible(); }));
    // Measured while the hint is still showing; the window must have exactly this height after the
    // dismissal.
    const int plainHeight = w->height() - Hint(w.get())->height() - 4;

    EXPECT_EQ(StatusLabel(w.get())->text(), "No free Orvex Converter Devices found; the port listed is in use elsewhere")
        << "the status text stays, and agrees with the list";
    EXPECT_TRUE(HintText(w.get()).contains("Port 5 (" + modules.Dir() + "/ttyACM5) could not be opened: busy."))
        << HintText(w.get()).toStdString();
    EXPECT_TRUE(HintText(w.get()).contains("Close ")) << "the fix";
    EXPECT_GT(Hint(w.get())->y(), StatusLabel(w.get())->y()) << "below the status line";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog";

    // The same cause on the next pass keeps the hint as it is.
    ASSERT_TRUE(Pass(*w, passes));
    EXPECT_TRUE(Hint(w.get())->isVisible());

    w->findChild<QPushButton*>("mPortHintDismissButton")->click();
    EXPECT_FALSE(Hint(w.get())->isVisible());
    EXPECT_EQ(w->height(), plainHeight) << "the window gives the room back";
    // The cause is unchanged, port 5 still being held, so this pass would bring the hint back if
    // the dismissal were forgotten.
    ASSERT_TRUE(Pass(*w, passes));
    EXPECT_FALSE(Hint(w.get())->isVisible()) << "a dismissed cause does not come back";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PortHintTest, NoHintWhileAModuleIsFound)
{
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return w->Session().IsConnected() && !w->Locator().IsDiscovering(); }));
    // The failure is recorded even though a module was found, so the hint's absence below comes
    // from the module and not from a lack of failures.
    EXPECT_EQ(w->Locator().PortFailures().size(), 1) << "port 5 could not be opened";
    EXPECT_FALSE(Hint(w.get())->isVisible());

    int passes = 0;
    QObject::connect(&w->Locator(), &DeviceListLocator::DiscoveryFinished, [&] { ++passes; });
    ASSERT_TRUE(modules.Sim().Unplug(3));
    ASSERT_TRUE(Pass(*w, passes));
    EXPECT_TRUE(Hint(w.get())->isVisible()) << "the module is gone and port 5 is still busy";
    ASSERT_TRUE(modules.Sim().Plug(3));
    ASSERT_TRUE(Pass(*w, passes));
    EXPECT_FALSE(Hint(w.get())->isVisible());
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b)
{
    // Channels run from 0 to 1 and are made linear before weighting. White on black gives (1 +
    // 0.05) / (0 + 0.05) = 21, equal colours give 1, and the order of the arguments doesn't
    // matter.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(220, 220, 220));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Text, QColor(220, 220, 220));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220)); // a theme may keep light tooltips
    return p;
}

TEST(PortHintColors, ReadableOnLightAndDarkPalettes)
{
    const struct
    {
        const char* name;
        QPalette palette;
        bool dark;
    } cases[] = {{"light", QPalette(QColor(239, 239, 239)), false}, {"dark", DarkPalette(), true}};
    for (const auto& c : cases) {
        const PortHintBar::Colors colors = PortHintBar::ColorsFor(c.palette);
        EXPECT_GE(Contrast(colors.background, colors.text), 4.5) << c.name;
        // Lightness runs from 0 to 255, so 128 splits it in half: the window grey 239 must give a
        // light bar, 53 a dark one.
        EXPECT_EQ(colors.background.lightness() < 128, c.dark) << c.name << " keeps its lightness";
        EXPECT_NE(colors.background, c.palette.color(QPalette::Window)) << c.name << " is tinted";
    }
}

TEST_F(PortHintTest, TheBarFollowsAPaletteChange)
{
    const QPalette before = QApplication::palette();
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return Hint(w.get())->isVisible(); }));
    QApplication::setPalette(DarkPalette());
    // The expected colours come from the parent's palette, as the bar's own may already carry its
    // tint.
    const PortHintBar::Colors dark = PortHintBar::ColorsFor(Hint(w.get())->parentWidget()->palette());
    const bool followed = WaitUntil([&] {
        // Left of the text, inside the frame's border.
        const QImage image = Hint(w.get())->grab().toImage();
        // Both the style sheet and a drawn pixel must match, so a new style that was never painted
        // doesn't pass. The grabbed image is in device pixels: at a ratio of 2, x is 8, while its
        // height is already scaled.
        return Hint(w.get())->styleSheet().contains(dark.background.name()) &&
               image.pixelColor(int(4 * image.devicePixelRatio()), image.height() / 2) == dark.background;
    });
    // Read before the old palette returns, which could recolour the label. The checks follow the
    // restore, so later tests get the original palette even if these fail.
    const QColor text = w->findChild<QLabel*>("mPortHintLabel")->palette().color(QPalette::WindowText);
    QApplication::setPalette(before);
    EXPECT_TRUE(followed) << Hint(w.get())->styleSheet().toStdString();
    EXPECT_GE(Contrast(dark.background, text), 4.5) << text.name().toStdString();
}

}
