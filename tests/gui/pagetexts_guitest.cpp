// Every text of every page fits its label and no two texts of one line run
// into each other, while the module's status walks through many states:
// every value of every status register the page reads, over several
// backgrounds of the other registers, with the settings at their first and
// at their last entries.
#include "GuiTestSupport.h"

#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "config/PictureParts.h"
#include "pages/DevicePage.h"
#include "pages/PictureFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace
{

using calyxsim::Model;
using namespace guitest;
using namespace std::chrono_literals;

constexpr int kPort = 3;

// A label counts as shown when it and its ancestors up to the page are not
// hidden; a tab page counts as shown (the user can open every tab).
bool Shown(const QWidget* widget, const QWidget* page)
{
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// The page's header names the module's version (in the language the test runs in).
bool ShowsVersion(const QLabel* header)
{
    const QString version = QCoreApplication::translate("UpdateTabText", "Version: %1  Sn: %2");
    return header->text().startsWith(version.left(version.indexOf(QLatin1Char('%'))));
}

bool ShowsText(const QLabel* label)
{
    return !label->text().isEmpty() && label->pixmap().isNull();
}

// Where the label draws its text, in its parent's coordinates: with `ink`
// as far as its glyphs reach, else as far as its advance (where a text set
// behind it may start).
QRect TextRect(const QLabel* label, bool ink)
{
    const QFontMetrics fm = label->fontMetrics();
    const QRect bounds = fm.boundingRect(label->text());
    const int advance = fm.horizontalAdvance(label->text());
    const int width = ink ? std::max(advance, bounds.right() + 1) - std::min(0, bounds.left()) : advance;
    const QRect box = label->contentsRect().translated(label->pos());
    const int height = fm.height();
    const Qt::Alignment a = label->alignment();
    int x = box.left();
    if (a & Qt::AlignRight)
        x = box.right() + 1 - width;
    else if (a & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    int y = box.top() + (box.height() - height) / 2;
    if (a & Qt::AlignTop)
        y = box.top();
    else if (a & Qt::AlignBottom)
        y = box.bottom() + 1 - height;
    return QRect(x, y, width, height);
}

bool OneLine(const QRect& a, const QRect& b)
{
    return std::abs(a.center().y() - b.center().y()) * 2 < std::min(a.height(), b.height());
}

QString Describe(const QLabel* label)
{
    return QStringLiteral("%1 \"%2\"").arg(label->objectName(), label->text());
}

// The room a label's parent gives it; a tab page is as large as the stack
// of tab pages that holds it (pages of other tabs are laid out when shown).
// Texts on the page itself keep 8 px from the window's left and right edges.
QRect Area(const QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    if (const auto* stack = qobject_cast<const QStackedWidget*>(parent->parentWidget()))
        return QRect(QPoint(0, 0), stack->size());
    if (qobject_cast<const DevicePage*>(parent))
        return parent->rect().adjusted(8, 0, -8, 0);
    return parent->rect();
}

// Where the parts of the module picture that texts leave visible (the USB
// socket, the audio jacks) lie on the page: the picture label shows the part
// of the picture its box holds.
QVector<QRect> KeptPartsOnPage(const DevicePage* page)
{
    static const char* const pictures[] = {"Unknowna.png", "Kitea.png", "Moth2a.png", "Kite3Da.png"};
    static std::map<int, QSize> sizes;
    const int type = page->PageType() >= 0 && page->PageType() <= 3 ? page->PageType() : 0;
    QSize& picture = sizes[type];
    if (picture.isEmpty())
        picture = QImage(QStringLiteral(":/images/") + QLatin1String(pictures[type])).size();
    const auto* label = page->findChild<QLabel*>(QStringLiteral("mImageMainLabel"));
    if (!label || picture.isEmpty())
        return {};
    const QRect contents = label->contentsRect().translated(label->pos());
    const QPoint shown = PictureFit::VisiblePart(picture, contents.size(), label->alignment()).topLeft();
    QVector<QRect> parts;
    for (const QRect& part : QVector<QRect>{PictureParts::UsbSocket(type)} + PictureParts::AudioJacks(type))
        parts << part.translated(contents.topLeft() - shown);
    return parts;
}

// The faults of the page as it stands: texts cut by their label or by the
// edge of the label's parent, texts of one line that overlap, and texts on
// the module picture's USB socket or audio jacks, or touching them.
std::set<QString> Faults(const DevicePage* page)
{
    const QVector<QRect> parts = KeptPartsOnPage(page);
    struct Entry
    {
        const QLabel* label;
        QRect text;
    };
    std::set<QString> faults;
    std::map<const QWidget*, std::vector<Entry>> byParent;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (!Shown(label, page) || !ShowsText(label) || label->wordWrap())
            continue;
        const QRect text = TextRect(label, true);
        byParent[label->parentWidget()].push_back({label, TextRect(label, false)});
        const QRect box = label->contentsRect().translated(label->pos());
        if (text.width() > box.width())
            faults.insert(QStringLiteral("%1 needs %2 px, label is %3 wide").arg(Describe(label)).arg(text.width()).arg(box.width()));
        if (text.height() > box.height())
            faults.insert(QStringLiteral("%1 needs %2 px high, label is %3").arg(Describe(label)).arg(text.height()).arg(box.height()));
        if (!Area(label).contains(text))
            faults.insert(QStringLiteral("%1 is cut by the edge of its parent").arg(Describe(label)));
        for (const QRect& part : parts) {
            if (label->parentWidget() == page && text.intersects(part.adjusted(-2, 0, 2, 0)))
                faults.insert(QStringLiteral("%1 touches the picture's socket or jack at %2,%3")
                                  .arg(Describe(label))
                                  .arg(part.x())
                                  .arg(part.y()));
        }
    }
    // A text that runs into a settings list of its line.
    for (const QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (!Shown(combo, page))
            continue;
        const auto it = byParent.find(combo->parentWidget());
        if (it == byParent.end())
            continue;
        for (const Entry& e : it->second) {
            if (OneLine(e.text, combo->geometry()) && e.text.intersects(combo->geometry()))
                faults.insert(QStringLiteral("%1 runs into the list %2").arg(Describe(e.label), combo->objectName()));
        }
    }
    for (const auto& [parent, labels] : byParent) {
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const Entry& a = labels[i];
                const Entry& b = labels[j];
                if (OneLine(a.text, b.text) && a.text.intersects(b.text)) {
                    const bool aFirst = a.text.left() <= b.text.left();
                    faults.insert(QStringLiteral("%1 runs into %2")
                                      .arg(Describe(aFirst ? a.label : b.label), Describe(aFirst ? b.label : a.label)));
                }
            }
        }
    }
    return faults;
}

// Lists whose closed box cuts one of its entries (the list arrow covers the
// end of the text).
std::set<QString> ListFaults(const QWidget* page)
{
    std::set<QString> faults;
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        if (!Shown(combo, page) || combo->count() == 0)
            continue;
        combo->ensurePolished();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            const int needs = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (needs > field.width())
                faults.insert(QStringLiteral("list %1 entry \"%2\" needs %3 px, its box shows %4")
                                  .arg(combo->objectName(), combo->itemText(i))
                                  .arg(needs)
                                  .arg(field.width()));
        }
    }
    return faults;
}

// Relative luminance and contrast ratio of two colours (1 to 21).
double Luminance(const QColor& c)
{
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The palette of a dark desktop theme.
QPalette DarkPalette()
{
    QPalette p(QColor(53, 53, 53), QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    return p;
}

// Texts on the window's own background whose colour is too close to it.
// The white captions belong on the module drawing, not on the window.
std::set<QString> Illegible(const QWidget* page)
{
    std::set<QString> faults;
    const QColor ground = page->palette().color(QPalette::Window);
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!Shown(label, page) || !ShowsText(label) || label->styleSheet().contains(QLatin1String("white")))
            continue;
        label->ensurePolished();
        const QColor text = label->palette().color(QPalette::WindowText);
        const double contrast = Contrast(text, ground);
        if (contrast < 3.0)
            faults.insert(QStringLiteral("%1 in %2 on %3: contrast %4")
                              .arg(Describe(label), text.name(), ground.name())
                              .arg(contrast, 0, 'f', 1));
    }
    return faults;
}

class PageTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearPreferences(); }

    // Shows the page of a virtual module of `model`.
    std::unique_ptr<MainWindow> Open(Model model, int pageType)
    {
        EXPECT_TRUE(modules.Add(kPort, model));
        auto w = MakeWindow(modules);
        EXPECT_TRUE(WaitUntil([&] {
            return w->CurrentPageType() == pageType && w->Session().IsConnected() &&
                   !w->Locator().IsDiscovering() && ShowsVersion(w->VisiblePage()->HeaderLabel());
        }));
        return w;
    }

    // Sets every settings list of the page to the entry at `last` (its last
    // entry) or its first, as a user would, one after the other.
    static void ChooseAll(DevicePage* page, bool last)
    {
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            if (!combo->isEnabled() || combo->count() == 0)
                continue;
            const int index = last ? combo->count() - 1 : 0;
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
    }

    // Renders the page over every value of each register in `registers`, on
    // fixed and random backgrounds, and collects what went wrong.
    static void Walk(DevicePage* page, const std::vector<int>& registers, std::set<QString>& faults,
                     std::map<QString, std::pair<QSize, QSize>>& growth)
    {
        std::vector<StatusRegisters> backgrounds;
        StatusRegisters zero{};
        StatusRegisters ones;
        ones.fill(0xFF);
        backgrounds.push_back(zero);
        backgrounds.push_back(ones);
        std::mt19937 random(22);
        for (int i = 0; i < 2; ++i) {
            StatusRegisters r{};
            for (auto& byte : r)
                byte = static_cast<unsigned char>(random() & 0xFF);
            backgrounds.push_back(r);
        }
        for (const StatusRegisters& background : backgrounds) {
            for (int index : registers) {
                for (int value = 0; value < 256; ++value) {
                    StatusRegisters regs = background;
                    regs[size_t(index)] = static_cast<unsigned char>(value);
                    page->RenderStatus(regs);
                    const std::set<QString> now = Faults(page);
                    faults.insert(now.cbegin(), now.cend());
                    RecordGrowth(page, growth);
                }
            }
        }
    }

    static void Report(const std::set<QString>& faults)
    {
        QStringList lines;
        for (const QString& f : faults)
            lines << f;
        EXPECT_TRUE(faults.empty()) << faults.size() << " texts do not fit:\n" << lines.join('\n').toStdString();
    }

    // Notes the largest size each label had beyond the box of its form.
    static void RecordGrowth(const DevicePage* page, std::map<QString, std::pair<QSize, QSize>>& growth)
    {
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            const QRect form = label->property("calyxFormGeometry").toRect();
            if (!form.isValid() || label->isHidden() || label->size() == form.size())
                continue;
            auto& entry = growth[label->objectName()];
            entry.first = form.size();
            entry.second = entry.second.expandedTo(label->size());
        }
    }

    static void PrintGrowth(const std::map<QString, std::pair<QSize, QSize>>& growth)
    {
        for (const auto& [name, sizes] : growth)
            std::printf("grown: %s %dx%d -> %dx%d\n", qPrintable(name), sizes.first.width(), sizes.first.height(),
                        sizes.second.width(), sizes.second.height());
    }

    void CheckModelPage(Model model, int pageType, const std::vector<int>& registers)
    {
        auto w = Open(model, pageType);
        DevicePage* page = w->VisiblePage();
        ASSERT_NE(page, nullptr);
        std::set<QString> faults = Faults(page);
        std::map<QString, std::pair<QSize, QSize>> growth;
        for (bool last : {false, true}) {
            ChooseAll(page, last);
            Walk(page, registers, faults, growth);
        }
        const std::set<QString> lists = ListFaults(page);
        faults.insert(lists.cbegin(), lists.cend());
        PrintGrowth(growth);
        Report(faults);
        w->close();
    }

    VirtualModules modules;
};

TEST_F(PageTextsTest, KitePageTextsFit)
{
    CheckModelPage(Model::Kite3g, 1, {8, 9, 10, 11, 12});
}

TEST_F(PageTextsTest, Moth2PageTextsFit)
{
    CheckModelPage(Model::Moth2, 2, {13, 15, 20, 24, 45, 46, 47});
}

TEST_F(PageTextsTest, Kite3dPageTextsFit)
{
    CheckModelPage(Model::Kite3d, 3, {6, 7, 8, 9, 10, 11, 12, 13});
}

TEST_F(PageTextsTest, UnknownPageTextsFit)
{
    // Without a module ("No Device") and with a module of no known type.
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering() && w->CurrentPageType() != 1; }));
    std::set<QString> faults = Faults(w->VisiblePage());
    w->close();
    w.reset();

    ASSERT_TRUE(modules.Add(kPort, Model::Blank));
    w = MakeWindow(modules);
    // The "Connected" state beside the socket is shown.
    auto* state = w->VisiblePage()->findChild<QLabel*>(QStringLiteral("mImageUnknownUSBStatusLabel"));
    ASSERT_TRUE(state);
    ASSERT_TRUE(WaitUntil(
        [&] { return w->Session().IsConnected() && !w->Locator().IsDiscovering() && !state->isHidden(); }));
    const std::set<QString> connected = Faults(w->VisiblePage());
    faults.insert(connected.cbegin(), connected.cend());
    const std::set<QString> lists = ListFaults(w->VisiblePage());
    faults.insert(lists.cbegin(), lists.cend());
    std::map<QString, std::pair<QSize, QSize>> growth;
    RecordGrowth(w->VisiblePage(), growth);
    PrintGrowth(growth);
    Report(faults);
    w->close();
}

TEST_F(PageTextsTest, StatusTextsStayLegibleOnLightAndDarkDesktops)
{
    struct Case
    {
        Model model;
        int pageType;
    };
    const Case cases[] = {{Model::Kite3g, 1}, {Model::Moth2, 2}, {Model::Kite3d, 3}};
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkPalette() : light);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("page %1, %2").arg(c.pageType).arg(dark ? "dark" : "light").toStdString());
            VirtualModules own;
            ASSERT_TRUE(own.Add(kPort, c.model));
            auto w = MakeWindow(own);
            ASSERT_TRUE(WaitUntil([&] {
                return w->CurrentPageType() == c.pageType && w->Session().IsConnected() &&
                       !w->Locator().IsDiscovering() && ShowsVersion(w->VisiblePage()->HeaderLabel());
            }));
            DevicePage* page = w->VisiblePage();
            std::set<QString> faults = Illegible(page);
            // Agreeing (blue), disagreeing (dark red) and inactive (black) texts.
            for (const unsigned char value : {0x00, 0xFF, 0x5A, 0xA5}) {
                StatusRegisters regs;
                regs.fill(value);
                page->RenderStatus(regs);
                const std::set<QString> now = Illegible(page);
                faults.insert(now.cbegin(), now.cend());
            }
            Report(faults);
            w->close();
        }
    }
    QApplication::setPalette(light);
}

TEST_F(PageTextsTest, EditableInfoFieldsLookEditable)
{
    for (const int mode : {0, 2}) {
        RunModeGuard guard(mode);
        auto w = MakeWindow(modules);
        ASSERT_TRUE(WaitUntil([&] { return !w->Locator().IsDiscovering(); }));
        DevicePage* page = w->VisiblePage();
        for (QLineEdit* edit : {page->InfoTypeEdit(), page->InfoAssemblyEdit(), page->InfoSerialEdit()}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            EXPECT_EQ(edit->isReadOnly(), mode < 2);
            // Read-only fields keep the grey of the form, editable ones lose it.
            EXPECT_EQ(edit->styleSheet().contains(QLatin1String("243")), edit->isReadOnly());
        }
        EXPECT_TRUE(page->InstalledVersionEdit()->styleSheet().contains(QLatin1String("243")));
        w->close();
    }
}

TEST_F(PageTextsTest, TheDeviceListOpensWideEnoughForItsEntries)
{
    // A desktop with a large font: the open list draws its entries in it,
    // the closed box keeps the window's font.
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(16);
    QApplication::setFont(large);
    calyxsim::ModuleOptions options = modules.Options(kPort, Model::Kite3g);
    options.name = QStringLiteral("WWWWWWWW");
    ASSERT_TRUE(modules.Add(options));
    auto w = MakeWindow(modules);
    ASSERT_TRUE(WaitUntil([&] { return w->Session().IsConnected() && !w->Locator().IsDiscovering(); }));
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("mGlobalDeviceComboBox"));
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "Port:3 (WWWWWWWW)");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }));
    const int entry = std::max(view->sizeHintForColumn(0), view->fontMetrics().horizontalAdvance(combo->itemText(0)));
    EXPECT_GE(view->viewport()->width(), entry);
    combo->hidePopup();
    w->close();
    QApplication::setFont(font);
}

}
