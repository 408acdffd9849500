// Draws the pictures compiled into the program: the four module pictures of
// the device pages, the status LEDs, the Kite-3D eye pictures and the
// application icon. Run at build time:
//
//   calyx-generate-images -platform offscreen --out <dir> [--icons <dir>]
//
// Everything is drawn with QPainter from fixed numbers, so the output is the
// same on every run.
//
// Module pictures are 441 x 294 and are shown unscaled in a 441 x 253 label,
// vertically centred: picture rows 21..273 are visible, and a page position
// (x, y) lies over picture pixel (x - 128, y + 19). The connectors below are
// placed where the page's overlay texts name them; the enclosure's dark top
// face carries the white captions, the transparent surroundings the status
// texts.

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QTransform>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Small helpers

QImage NewImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Vertical gradient that makes a horizontal cylinder look round, lit from
// above: bright band near the top, dark underside.
QLinearGradient CylinderGradient(double top, double bottom, const QColor& base)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, base.darker(130));
    g.setColorAt(0.18, base.lighter(150));
    g.setColorAt(0.32, base.lighter(175));
    g.setColorAt(0.55, base);
    g.setColorAt(0.85, base.darker(165));
    g.setColorAt(1.0, base.darker(210));
    return g;
}

// Horizontal counterpart for parts whose axis is vertical.
QLinearGradient ColumnGradient(double left, double right, const QColor& base)
{
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0.0, base.darker(140));
    g.setColorAt(0.25, base.lighter(160));
    g.setColorAt(0.5, base);
    g.setColorAt(1.0, base.darker(190));
    return g;
}

QFont SansFont(double pixelSize, int weight = QFont::Bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Path of a text, its box centred on (cx, cy).
QPainterPath CenteredText(const QString& text, const QFont& font, double cx, double cy)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF r = path.boundingRect();
    path.translate(cx - r.center().x(), cy - r.center().y());
    return path;
}

const QColor kSteel(188, 194, 202);
const QColor kNickel(206, 210, 214);
const QColor kGold(214, 170, 74);

// Slant of the view: the enclosure's ends lean by this much per row, and the
// connectors on them with it.
constexpr double kShear = 0.24;

// ---------------------------------------------------------------------------
// Connectors. Each is drawn pointing away from the enclosure: `dir` is -1
// for the left end (pointing left) and +1 for the right end. `rootX` is
// where the part leaves the enclosure, `cy` its axis.

// Paints `shape` (drawn for a connector pointing right from x = 0) mirrored
// for the left end.
void WithDirection(QPainter& p, double rootX, double cy, int dir, const std::function<void()>& shape)
{
    p.save();
    p.translate(rootX, cy);
    p.shear(kShear, 0);
    if (dir < 0)
        p.scale(-1, 1);
    shape();
    p.restore();
}

void DrawBnc(QPainter& p, double rootX, double cy, int dir, double length = 34)
{
    WithDirection(p, rootX, cy, dir, [&] {
        const double k = length / 34.0;
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        // Hex nut against the panel: three faces seen from the side.
        const QRectF nut(0, -10, 7 * k, 20);
        p.setBrush(CylinderGradient(-10, 10, kSteel));
        p.drawRoundedRect(nut, 1.2, 1.2);
        p.setPen(QPen(QColor(90, 95, 102, 160), 0.7));
        p.drawLine(QPointF(0.5, -5), QPointF(7 * k - 0.5, -5));
        p.drawLine(QPointF(0.5, 5), QPointF(7 * k - 0.5, 5));
        // Body with its bayonet stud.
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        const QRectF body(7 * k, -7, 17 * k, 14);
        p.setBrush(CylinderGradient(-7, 7, kNickel));
        p.drawRoundedRect(body, 1.5, 1.5);
        p.setBrush(CylinderGradient(-10.5, -6, kNickel));
        p.drawRoundedRect(QRectF(17 * k, -10.5, 4.2, 5), 1.5, 1.5);
        // Grooves.
        p.setPen(QPen(QColor(70, 75, 82, 170), 0.8));
        p.drawLine(QPointF(10 * k, -6.4), QPointF(10 * k, 6.4));
        p.drawLine(QPointF(12 * k, -6.4), QPointF(12 * k, 6.4));
        // Sleeve and the white insulator at the mouth.
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        p.setBrush(CylinderGradient(-6, 6, kNickel));
        p.drawRoundedRect(QRectF(24 * k, -6, 9 * k, 12), 1.2, 1.2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(238, 236, 228));
        p.drawRoundedRect(QRectF(33 * k - 1.5, -3.2, 2.6, 6.4), 1, 1);
    });
}

// RCA jack: nut, threaded barrel, coloured insulator ring at the mouth.
void DrawRca(QPainter& p, double rootX, double cy, int dir, const QColor& ring)
{
    WithDirection(p, rootX, cy, dir, [&] {
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        p.setBrush(CylinderGradient(-9, 9, kSteel));
        p.drawRoundedRect(QRectF(0, -9, 6, 18), 1.2, 1.2);
        p.setPen(QPen(QColor(90, 95, 102, 160), 0.7));
        p.drawLine(QPointF(0.5, -4.5), QPointF(5.5, -4.5));
        p.drawLine(QPointF(0.5, 4.5), QPointF(5.5, 4.5));
        p.setPen(QPen(QColor(110, 84, 30), 0.8));
        p.setBrush(CylinderGradient(-6, 6, kGold));
        p.drawRoundedRect(QRectF(6, -6, 11, 12), 1, 1);
        p.setPen(QPen(QColor(120, 90, 30, 150), 0.7));
        for (double x = 8; x < 17; x += 2)
            p.drawLine(QPointF(x, -5.5), QPointF(x, 5.5));
        p.setPen(QPen(ring.darker(170), 0.8));
        p.setBrush(CylinderGradient(-7, 7, ring));
        p.drawRoundedRect(QRectF(17, -7, 5, 14), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(CylinderGradient(-4, 4, kNickel));
        p.drawRoundedRect(QRectF(21.5, -4, 1.8, 8), 0.8, 0.8);
    });
}

// HDMI receptacle seen from above: a flat metal shell standing out of the
// end panel, its tapered plug face at the tip.
void DrawHdmi(QPainter& p, double rootX, double cy, int dir, double span = 30)
{
    WithDirection(p, rootX, cy, dir, [&] {
        const double h = span / 2;
        const double len = 17;
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        // Panel flange.
        p.setBrush(CylinderGradient(-h - 3, h + 3, kSteel));
        p.drawRoundedRect(QRectF(0, -h - 3, 4, span + 6), 1.2, 1.2);
        // Shell: the lower corner chamfered like the plug face.
        QPainterPath shell;
        shell.moveTo(4, -h);
        shell.lineTo(len - 1.5, -h);
        shell.quadTo(len, -h, len, -h + 1.5);
        shell.lineTo(len, h - 6);
        shell.lineTo(len - 3.5, h);
        shell.lineTo(4, h);
        shell.closeSubpath();
        p.setBrush(CylinderGradient(-h, h, kNickel));
        p.drawPath(shell);
        // Plug face at the tip: black mouth and contact tongue.
        QPainterPath mouth;
        mouth.moveTo(len - 4, -h + 2.5);
        mouth.lineTo(len - 0.8, -h + 2.5);
        mouth.lineTo(len - 0.8, h - 6.3);
        mouth.lineTo(len - 3.2, h - 2.5);
        mouth.lineTo(len - 4, h - 2.5);
        mouth.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(22, 24, 28));
        p.drawPath(mouth);
        p.setBrush(QColor(84, 88, 96));
        p.drawRect(QRectF(len - 2.8, -h + 5, 1.2, span - 13));
        // Grounding springs pressed into the shell.
        p.setPen(QPen(QColor(80, 85, 92, 190), 0.8));
        p.setBrush(Qt::NoBrush);
        for (double y : {-h * 0.45, h * 0.3})
            p.drawRoundedRect(QRectF(7, y - 2, 4.5, 4), 1, 1);
    });
}

// DVI receptacle seen from above: flange, two hex jack-screw posts and the
// D shell with its white insert between them.
void DrawDvi(QPainter& p, double rootX, double cy, int dir, double span = 58)
{
    WithDirection(p, rootX, cy, dir, [&] {
        const double h = span / 2;
        p.setPen(QPen(QColor(60, 64, 70), 0.8));
        p.setBrush(CylinderGradient(-h, h, kSteel));
        p.drawRoundedRect(QRectF(0, -h, 4, span), 1.2, 1.2);
        for (double y : {-h + 6.5, h - 6.5}) {
            p.setBrush(CylinderGradient(y - 5, y + 5, kNickel));
            p.drawRect(QRectF(4, y - 5, 11, 10));
            p.setPen(QPen(QColor(90, 95, 102, 170), 0.7));
            p.drawLine(QPointF(4.5, y - 2.5), QPointF(14.5, y - 2.5));
            p.drawLine(QPointF(4.5, y + 2.5), QPointF(14.5, y + 2.5));
            p.setPen(QPen(QColor(60, 64, 70), 0.8));
            p.setBrush(QColor(40, 42, 46));
            p.drawEllipse(QPointF(14.5, y), 0.9, 2.2);
        }
        // D shell, slightly tapered towards the tip.
        QPainterPath shell;
        shell.moveTo(4, -h + 12.5);
        shell.lineTo(13, -h + 14);
        shell.lineTo(13, h - 16.5);
        shell.lineTo(4, h - 12.5);
        shell.closeSubpath();
        p.setBrush(CylinderGradient(-h + 12, h - 12, kNickel));
        p.drawPath(shell);
        // White insert with its pin rows.
        const QRectF insert(10.5, -h + 16, 3.2, span - 34.5);
        p.setPen(QPen(QColor(150, 150, 140), 0.6));
        p.setBrush(QColor(238, 236, 226));
        p.drawRoundedRect(insert, 0.8, 0.8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 118, 110));
        for (double y = insert.top() + 2; y < insert.bottom() - 1; y += 2.6)
            p.drawEllipse(QPointF(12.3, y), 0.55, 0.55);
    });
}

// ---------------------------------------------------------------------------
// Enclosure

// Oblique view: box space (u across, v from back to front) maps to
// x = left + u + kShear * v, y = top + v; the front face hangs below the
// top face and the left end shows as a narrow strip.
constexpr double kTopY = 38;
constexpr double kLeftX = 27;
constexpr double kWidth = 315;
constexpr double kDepth = 206;
constexpr double kHeight = 20;
constexpr double kCorner = 11;

QTransform BoxTransform()
{
    return QTransform(1, 0, kShear, 1, kLeftX, kTopY);
}

// Screen x of the top face's left or right edge at row y.
double LeftEdgeAt(double y) { return kLeftX + kShear * (y - kTopY); }
double RightEdgeAt(double y) { return kLeftX + kWidth + kShear * (y - kTopY); }

enum class Connector { Bnc, Rca, Hdmi, Dvi };

struct Port
{
    Connector kind;
    int side; // -1 left end, +1 right end
    double y; // axis row in the picture
    QColor ring = QColor();
    double size = 0; // length (BNC) or span (HDMI, DVI); 0 = default
};

struct ModuleLook
{
    QColor face;          // top face
    QColor accent;        // stripe and emblem tint
    bool ghost = false;   // the generic, unidentified module
    std::vector<Port> ports;
    bool led = true;
    double usbY = 164;    // row of the USB caption
    double stripeEnd = 270; // where the stripe ends along the front (face units)
    std::function<void(QPainter&)> emblem;
};

QPainterPath TopFacePath()
{
    QPainterPath r;
    r.addRoundedRect(QRectF(0, 0, kWidth, kDepth), kCorner, kCorner);
    return BoxTransform().map(r);
}

void DrawShadow(QPainter& p)
{
    // Soft contact shadow under the box, light coming from the upper left.
    const QPainterPath base = TopFacePath().translated(3, kHeight + 2);
    p.setPen(Qt::NoPen);
    for (int i = 8; i >= 1; --i) {
        QPainterPathStroker stroker;
        stroker.setWidth(i * 2.4);
        stroker.setJoinStyle(Qt::RoundJoin);
        p.setBrush(QColor(0, 0, 0, 7));
        p.drawPath(base.united(stroker.createStroke(base)));
    }
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(base);
}

void DrawBody(QPainter& p, const ModuleLook& look)
{
    const QPainterPath top = TopFacePath();

    // Sides: the top face swept down by the box height.
    QPainterPath sweep = top;
    for (int t = 2; t <= int(kHeight); t += 2)
        sweep = sweep.united(top.translated(0, t));
    sweep = sweep.simplified();

    const QColor side = look.ghost ? QColor(150, 154, 160) : QColor(168, 174, 182);
    // Left end: lit from the left, a little darker than the top.
    p.setPen(Qt::NoPen);
    p.setBrush(side.lighter(112));
    p.drawPath(sweep);

    // Front face: brushed metal, darker towards the table.
    const double frontTop = kTopY + kDepth - kCorner;
    QPainterPath frontClip;
    frontClip.addRect(QRectF(0, frontTop, 441, 80));
    const QPainterPath front = sweep.subtracted(top).intersected(frontClip);
    QLinearGradient fg(0, kTopY + kDepth, 0, kTopY + kDepth + kHeight);
    fg.setColorAt(0.0, side.lighter(112));
    fg.setColorAt(0.5, side.darker(108));
    fg.setColorAt(1.0, side.darker(135));
    p.setBrush(fg);
    p.drawPath(front);
    // Fine horizontal brushing.
    p.save();
    p.setClipPath(front);
    for (int i = 0; i < 10; ++i) {
        const double y = kTopY + kDepth + 2 + i * 2;
        p.setPen(QPen(QColor(255, 255, 255, (i % 3 == 0) ? 26 : 12), 0.6));
        p.drawLine(QPointF(60, y), QPointF(420, y));
    }
    p.restore();
    // Parting line between front face and top (a lit chamfer).
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 44, 50, 110), 1.0));
    p.drawPath(sweep);

    // Top face: anodised plate, lighter at the back left.
    QLinearGradient tg(kLeftX, kTopY, kLeftX + kWidth * 0.7, kTopY + kDepth);
    tg.setColorAt(0.0, look.face.lighter(128));
    tg.setColorAt(0.55, look.face);
    tg.setColorAt(1.0, look.face.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(tg);
    p.drawPath(top);

    // Fine brushing of the plate.
    p.save();
    p.setClipPath(top);
    for (int i = 0; i < int(kDepth); i += 2) {
        const int a = 4 + (i * 7919 % 7);
        p.setPen(QPen(QColor(255, 255, 255, a), 0.5));
        p.drawLine(QPointF(0, kTopY + i + 0.5), QPointF(441, kTopY + i + 0.5));
    }
    p.restore();

    // Chamfer: bright along the back and left, dark along the front and right.
    p.save();
    p.setClipPath(top);
    QPainterPathStroker chamfer;
    chamfer.setWidth(3.2);
    chamfer.setJoinStyle(Qt::RoundJoin);
    const QPainterPath rim = chamfer.createStroke(top);
    QLinearGradient rg(kLeftX, kTopY, kLeftX + kWidth * 0.35, kTopY + kDepth);
    rg.setColorAt(0.0, QColor(255, 255, 255, 150));
    rg.setColorAt(0.5, QColor(255, 255, 255, 40));
    rg.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.setBrush(rg);
    p.drawPath(rim);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 22, 26, 170), 0.9));
    p.drawPath(top);
}

// A countersunk screw on the top face, at box position (u, v).
void DrawScrew(QPainter& p, double u, double v)
{
    const QPointF c = BoxTransform().map(QPointF(u, v));
    QRadialGradient g(c + QPointF(-1.2, -1.2), 4.2);
    g.setColorAt(0.0, QColor(235, 238, 242));
    g.setColorAt(0.6, QColor(150, 156, 164));
    g.setColorAt(1.0, QColor(80, 84, 92));
    p.setPen(QPen(QColor(10, 12, 15, 150), 0.7));
    p.setBrush(g);
    p.drawEllipse(c, 3.4, 3.4);
    p.setPen(QPen(QColor(40, 44, 50, 200), 0.9));
    p.drawLine(c + QPointF(-1.8, 0), c + QPointF(1.8, 0));
    p.drawLine(c + QPointF(0, -1.8), c + QPointF(0, 1.8));
}

// Window of the status LED; the page draws the LED itself at (48, 87),
// 10 x 13 pixels.
void DrawLedWindow(QPainter& p)
{
    const QRectF hole(45.5, 84.5, 15, 18);
    QLinearGradient g(0, hole.top(), 0, hole.bottom());
    g.setColorAt(0.0, QColor(5, 6, 8));
    g.setColorAt(1.0, QColor(30, 33, 38));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(hole.adjusted(0, 0.6, 0, 0.6), 3.5, 3.5);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(hole, 3.5, 3.5);
}

// Mini USB socket let into the top face at its left edge, between the
// "Connected" status and the "USB" caption.
void DrawUsbSocket(QPainter& p, double cy, bool ghost)
{
    const double x = LeftEdgeAt(cy) + 4.5;
    const QRectF shell(x, cy - 8, 9, 16);
    p.setPen(QPen(QColor(40, 44, 50), 0.8));
    p.setBrush(ColumnGradient(shell.left(), shell.right(), ghost ? QColor(170, 172, 176) : kNickel));
    p.drawRoundedRect(shell, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 20, 24));
    QPainterPath mouth;
    mouth.moveTo(x + 2, cy - 6);
    mouth.lineTo(x + 7, cy - 5);
    mouth.lineTo(x + 7, cy + 5);
    mouth.lineTo(x + 2, cy + 6);
    mouth.closeSubpath();
    p.drawPath(mouth);
    p.setBrush(QColor(120, 124, 130));
    p.drawRect(QRectF(x + 3.6, cy - 3.5, 1.3, 7));
}

// Accent line inset along the front of the top face.
void DrawStripe(QPainter& p, const QColor& accent, double end)
{
    const QTransform t = BoxTransform();
    QPainterPath stripe;
    stripe.addRoundedRect(QRectF(150, kDepth - 13, end - 150, 3), 1.5, 1.5);
    QLinearGradient g(t.map(QPointF(150, 0)).x(), 0, t.map(QPointF(end + 20, 0)).x() + 50, 0);
    g.setColorAt(0.0, WithAlpha(accent, 0));
    g.setColorAt(0.25, accent);
    g.setColorAt(0.75, accent);
    g.setColorAt(1.0, WithAlpha(accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(t.map(stripe));
}

// Raised emblem on the top face: lit edge up-left, shadow down-right.
void DrawEmbossed(QPainter& p, const QPainterPath& shape, const QColor& face, const QColor& tint)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawPath(shape.translated(1.2, 1.4));
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(shape.translated(-0.8, -0.9));
    QLinearGradient g(shape.boundingRect().topLeft(), shape.boundingRect().bottomRight());
    g.setColorAt(0.0, Mix(face.lighter(150), tint, 0.6));
    g.setColorAt(1.0, Mix(face.lighter(115), tint, 0.3));
    p.setBrush(g);
    p.drawPath(shape);
}

// Brand mark engraved into the front face.
void DrawMaker(QPainter& p)
{
    const QPainterPath text = CenteredText(QStringLiteral("ORVEX"), SansFont(9), 265, kTopY + kDepth + kHeight / 2 + 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawPath(text.translated(0, 0.7));
    p.setBrush(QColor(60, 64, 72, 200));
    p.drawPath(text);
}

void DrawPort(QPainter& p, const Port& port, bool ghost)
{
    const double edge = port.side < 0 ? LeftEdgeAt(port.y) - kShear * kHeight * 0.5 : RightEdgeAt(port.y) - 1.5;
    if (ghost) {
        p.setOpacity(0.45);
    }
    switch (port.kind) {
    case Connector::Bnc:
        DrawBnc(p, edge, port.y, port.side, port.size > 0 ? port.size : 34);
        break;
    case Connector::Rca:
        DrawRca(p, edge, port.y, port.side, port.ring);
        break;
    case Connector::Hdmi:
        DrawHdmi(p, edge, port.y, port.side, port.size > 0 ? port.size : 30);
        break;
    case Connector::Dvi:
        DrawDvi(p, edge, port.y, port.side, port.size > 0 ? port.size : 58);
        break;
    }
    p.setOpacity(1.0);
}

QImage DrawModule(const ModuleLook& look)
{
    QImage img = NewImage(441, 294);
    QPainter p(&img);
    Prepare(p);
    DrawShadow(p);
    // Connectors first: the enclosure covers their roots.
    for (const Port& port : look.ports)
        if (port.side < 0)
            DrawPort(p, port, look.ghost);
    DrawBody(p, look);
    for (const Port& port : look.ports)
        if (port.side > 0)
            DrawPort(p, port, look.ghost);
    for (const QPointF& s : {QPointF(9, 9), QPointF(kWidth - 9, 9), QPointF(9, kDepth - 9), QPointF(kWidth - 9, kDepth - 9)})
        DrawScrew(p, s.x(), s.y());
    if (look.led)
        DrawLedWindow(p);
    DrawUsbSocket(p, look.usbY, look.ghost);
    if (look.accent.isValid())
        DrawStripe(p, look.accent, look.stripeEnd);
    if (look.emblem)
        look.emblem(p);
    DrawMaker(p);
    p.end();
    return img;
}

// Kite emblem centred on (cx, cy): four facets shaded for light from the
// upper left, with its spars.
void DrawKiteEmblem(QPainter& p, double cx, double cy, double w, double h, const QColor& tint, double opacity)
{
    const QPointF top(cx, cy - h * 0.5);
    const QPointF right(cx + w * 0.5, cy - h * 0.12);
    const QPointF bottom(cx, cy + h * 0.5);
    const QPointF left(cx - w * 0.5, cy - h * 0.12);
    const QPointF centre(cx, cy - h * 0.12);
    p.save();
    p.setOpacity(opacity);
    QPolygonF outline({top, right, bottom, left});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawPolygon(outline.translated(1.5, 2));
    const struct
    {
        QPointF a, b;
        int shade;
    } facets[] = {{left, top, 135}, {top, right, 112}, {right, bottom, 80}, {bottom, left, 98}};
    for (const auto& f : facets) {
        p.setBrush(tint.lighter(f.shade));
        p.drawPolygon(QPolygonF({f.a, f.b, centre}));
    }
    p.setPen(QPen(QColor(255, 255, 255, 120), 0.9));
    p.drawLine(left, top);
    p.drawLine(top, right);
    p.setPen(QPen(QColor(0, 0, 0, 90), 0.9));
    p.drawLine(right, bottom);
    p.drawLine(bottom, left);
    p.setPen(QPen(QColor(20, 22, 26, 150), 1.1));
    p.drawLine(top, bottom);
    p.drawLine(left, right);
    // Tail.
    QPainterPath tail;
    tail.moveTo(bottom);
    tail.cubicTo(bottom + QPointF(-9, 8), bottom + QPointF(9, 14), bottom + QPointF(2, 24));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(tint.lighter(110), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(tint.lighter(120));
    for (double t : {0.4, 0.85}) {
        const QPointF at = tail.pointAtPercent(t);
        p.drawPolygon(QPolygonF({at, at + QPointF(-3.5, -2), at + QPointF(-3.5, 2)}));
        p.drawPolygon(QPolygonF({at, at + QPointF(3.5, -2), at + QPointF(3.5, 2)}));
    }
    p.restore();
}

QPainterPath MothShape(double cx, double cy, double s)
{
    QPainterPath wings;
    for (int side : {-1, 1}) {
        QPainterPath w;
        w.moveTo(cx, cy - 2 * s);
        w.cubicTo(cx + side * 10 * s, cy - 14 * s, cx + side * 30 * s, cy - 12 * s, cx + side * 27 * s, cy + 1 * s);
        w.cubicTo(cx + side * 25 * s, cy + 6 * s, cx + side * 12 * s, cy + 4 * s, cx, cy + 2 * s);
        w.closeSubpath();
        QPainterPath h;
        h.moveTo(cx, cy + 1 * s);
        h.cubicTo(cx + side * 14 * s, cy + 5 * s, cx + side * 17 * s, cy + 16 * s, cx + side * 8 * s, cy + 17 * s);
        h.cubicTo(cx + side * 4 * s, cy + 17 * s, cx + side * 2 * s, cy + 10 * s, cx, cy + 6 * s);
        h.closeSubpath();
        wings = wings.united(w).united(h);
    }
    QPainterPath body;
    body.addEllipse(QPointF(cx, cy + 4 * s), 2.2 * s, 11 * s);
    QPainterPath antennae;
    antennae.moveTo(cx - 1 * s, cy - 6 * s);
    antennae.quadTo(cx - 5 * s, cy - 13 * s, cx - 9 * s, cy - 14 * s);
    antennae.moveTo(cx + 1 * s, cy - 6 * s);
    antennae.quadTo(cx + 5 * s, cy - 13 * s, cx + 9 * s, cy - 14 * s);
    QPainterPathStroker thin;
    thin.setWidth(1.2 * s);
    thin.setCapStyle(Qt::RoundCap);
    // Wings cut apart from the body by a thin gap.
    QPainterPathStroker gap;
    gap.setWidth(2.2 * s);
    QPainterPath bodyGap = gap.createStroke(body).united(body);
    return wings.subtracted(bodyGap).united(body).united(thin.createStroke(antennae)).simplified();
}

const QColor kFace(44, 50, 60);

QImage DrawKite3g()
{
    ModuleLook look;
    look.face = kFace;
    look.accent = QColor(32, 190, 170);
    look.ports = {
        {Connector::Bnc, -1, 71},
        {Connector::Bnc, -1, 117},
        {Connector::Hdmi, +1, 94, {}, 32},
        {Connector::Rca, +1, 157, QColor(205, 40, 40)},
        {Connector::Rca, +1, 201, QColor(235, 235, 230)},
    };
    look.emblem = [](QPainter& p) { DrawKiteEmblem(p, 232, 96, 48, 64, QColor(40, 150, 140), 0.75); };
    return DrawModule(look);
}

QImage DrawKite3d()
{
    ModuleLook look;
    look.face = kFace;
    look.accent = QColor(200, 70, 170);
    // Clear of the audio caption's "L", which sits lower on this model.
    look.stripeEnd = 225;
    look.ports = {
        {Connector::Bnc, -1, 71},
        {Connector::Bnc, -1, 113},
        {Connector::Bnc, +1, 64, {}, 36},
        {Connector::Hdmi, +1, 127, {}, 30},
        {Connector::Rca, +1, 182, QColor(205, 40, 40)},
        {Connector::Rca, +1, 226, QColor(235, 235, 230)},
    };
    look.emblem = [&](QPainter& p) {
        // Two kites offset like the two eyes of a stereo pair.
        DrawKiteEmblem(p, 226, 96, 46, 62, QColor(190, 60, 60), 0.6);
        DrawKiteEmblem(p, 237, 96, 46, 62, QColor(30, 150, 180), 0.6);
    };
    return DrawModule(look);
}

QImage DrawMoth2()
{
    ModuleLook look;
    look.face = kFace;
    look.accent = QColor(240, 160, 40);
    look.ports = {
        {Connector::Bnc, -1, 71},
        {Connector::Bnc, -1, 117},
        {Connector::Rca, +1, 59, QColor(205, 40, 40)},
        {Connector::Rca, +1, 96, QColor(235, 235, 230)},
        {Connector::Dvi, +1, 184, {}, 60},
    };
    look.emblem = [&](QPainter& p) {
        DrawEmbossed(p, MothShape(234, 98, 1.55), look.face, look.accent);
        // Eye spots on the fore wings.
        p.setPen(Qt::NoPen);
        for (int side : {-1, 1}) {
            const QPointF spot(234 + side * 22 * 1.55, 98 - 4 * 1.55);
            p.setBrush(QColor(40, 30, 20, 150));
            p.drawEllipse(spot, 4.2, 3.6);
            p.setBrush(QColor(255, 220, 150, 170));
            p.drawEllipse(spot + QPointF(-0.8, -0.8), 1.4, 1.2);
        }
    };
    return DrawModule(look);
}

QImage DrawUnknown()
{
    ModuleLook look;
    look.face = QColor(80, 85, 94);
    look.ghost = true;
    look.led = false;
    look.usbY = 169;
    look.ports = {
        {Connector::Bnc, -1, 76},
        {Connector::Bnc, -1, 122},
        {Connector::Hdmi, +1, 110, {}, 30},
    };
    look.emblem = [&](QPainter& p) {
        const QPainterPath q = CenteredText(QStringLiteral("?"), SansFont(78), 232, 170);
        DrawEmbossed(p, q, look.face, QColor(160, 166, 176));
    };
    return DrawModule(look);
}

// ---------------------------------------------------------------------------
// Status LEDs (10 x 13): a 3 mm dome seen from the side.

QImage DrawLed(const QColor& colour, bool lit)
{
    QImage img = NewImage(10, 13);
    QPainter p(&img);
    Prepare(p);
    const QRectF dome(1.5, 0.8, 7, 10.2);
    if (lit) {
        QRadialGradient glow(QPointF(5, 5), 6.5);
        glow.setColorAt(0.0, WithAlpha(colour.lighter(140), 200));
        glow.setColorAt(0.6, WithAlpha(colour, 90));
        glow.setColorAt(1.0, WithAlpha(colour, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRect(img.rect());
    }
    // Epoxy body: round top, straight sides.
    QPainterPath body;
    body.moveTo(dome.left(), 11);
    body.lineTo(dome.left(), 4.3);
    body.arcTo(QRectF(dome.left(), dome.top(), dome.width(), 7), 180, -180);
    body.lineTo(dome.right(), 11);
    body.closeSubpath();
    QRadialGradient fill(QPointF(4.2, 3.6), 7.5);
    if (lit) {
        fill.setColorAt(0.0, QColor(255, 255, 245));
        fill.setColorAt(0.25, colour.lighter(150));
        fill.setColorAt(0.7, colour);
        fill.setColorAt(1.0, colour.darker(150));
    } else {
        fill.setColorAt(0.0, QColor(150, 156, 150));
        fill.setColorAt(0.5, QColor(90, 96, 92));
        fill.setColorAt(1.0, QColor(50, 54, 52));
    }
    p.setPen(QPen(lit ? colour.darker(190) : QColor(30, 32, 32), 0.6));
    p.setBrush(fill);
    p.drawPath(body);
    // Flange at the base.
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? colour.darker(130) : QColor(60, 64, 62));
    p.drawRoundedRect(QRectF(0.8, 10.6, 8.4, 2.0), 0.8, 0.8);
    // Specular highlight.
    p.setBrush(QColor(255, 255, 255, lit ? 220 : 150));
    p.drawEllipse(QRectF(3.0, 2.0, 2.0, 3.0));
    p.end();
    return img;
}

// ---------------------------------------------------------------------------
// Eye pictures (56 x 32): a small screen with a landscape and the letter of
// the eye. Nothing in it is symmetric, so a flipped picture is plainly
// flipped. The left eye is framed red, the right eye cyan.

const QColor kLeftEye(226, 64, 56);
const QColor kRightEye(28, 178, 214);

void DrawEye(QPainter& p, const QRectF& r, bool left)
{
    const QColor eye = left ? kLeftEye : kRightEye;
    const QRectF screen = r.adjusted(1, 1, -1, -1);
    QPainterPath frame;
    frame.addRoundedRect(screen, 4, 4);
    // Sky.
    QLinearGradient sky(0, screen.top(), 0, screen.bottom());
    sky.setColorAt(0.0, QColor(40, 86, 160));
    sky.setColorAt(0.65, QColor(130, 180, 230));
    sky.setColorAt(1.0, QColor(190, 220, 245));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawPath(frame);
    p.save();
    p.setClipPath(frame);
    const double w = screen.width();
    const double h = screen.height();
    const double x0 = screen.left();
    const double y0 = screen.top();
    // Sun, top right.
    QRadialGradient sun(QPointF(x0 + w * 0.82, y0 + h * 0.26), h * 0.22);
    sun.setColorAt(0.0, QColor(255, 250, 210));
    sun.setColorAt(0.55, QColor(255, 214, 90));
    sun.setColorAt(1.0, QColor(255, 214, 90, 0));
    p.setBrush(sun);
    p.drawEllipse(QPointF(x0 + w * 0.82, y0 + h * 0.26), h * 0.22, h * 0.22);
    // Mountain rising to the left, hill to the right.
    QPainterPath mountain;
    mountain.moveTo(x0, y0 + h);
    mountain.lineTo(x0, y0 + h * 0.55);
    mountain.lineTo(x0 + w * 0.22, y0 + h * 0.22);
    mountain.lineTo(x0 + w * 0.36, y0 + h * 0.48);
    mountain.lineTo(x0 + w * 0.46, y0 + h * 0.40);
    mountain.lineTo(x0 + w * 0.72, y0 + h * 0.78);
    mountain.lineTo(x0 + w * 0.72, y0 + h);
    mountain.closeSubpath();
    QLinearGradient rock(x0, y0 + h * 0.2, x0 + w * 0.5, y0 + h);
    rock.setColorAt(0.0, QColor(120, 126, 150));
    rock.setColorAt(1.0, QColor(60, 66, 92));
    p.setBrush(rock);
    p.drawPath(mountain);
    QPainterPath snow;
    snow.moveTo(x0 + w * 0.22, y0 + h * 0.22);
    snow.lineTo(x0 + w * 0.29, y0 + h * 0.35);
    snow.lineTo(x0 + w * 0.25, y0 + h * 0.32);
    snow.lineTo(x0 + w * 0.21, y0 + h * 0.37);
    snow.lineTo(x0 + w * 0.16, y0 + h * 0.31);
    snow.closeSubpath();
    p.setBrush(QColor(245, 248, 255));
    p.drawPath(snow);
    QPainterPath meadow;
    meadow.moveTo(x0, y0 + h);
    meadow.lineTo(x0, y0 + h * 0.86);
    meadow.cubicTo(x0 + w * 0.35, y0 + h * 0.72, x0 + w * 0.7, y0 + h * 0.66, x0 + w, y0 + h * 0.58);
    meadow.lineTo(x0 + w, y0 + h);
    meadow.closeSubpath();
    QLinearGradient grass(0, y0 + h * 0.58, 0, y0 + h);
    grass.setColorAt(0.0, QColor(120, 196, 80));
    grass.setColorAt(1.0, QColor(40, 120, 50));
    p.setBrush(grass);
    p.drawPath(meadow);
    // The letter, lower left, white with a coloured shadow.
    const QString letter = left ? QStringLiteral("L") : QStringLiteral("R");
    const QPainterPath glyph = CenteredText(letter, SansFont(h * 0.95), x0 + w * 0.30, y0 + h * 0.52);
    p.setBrush(WithAlpha(eye.darker(160), 230));
    p.drawPath(glyph.translated(1.0, 1.0));
    QPainterPathStroker halo;
    halo.setWidth(2.0);
    halo.setJoinStyle(Qt::RoundJoin);
    p.setBrush(WithAlpha(eye.darker(130), 200));
    p.drawPath(halo.createStroke(glyph));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(glyph);
    p.restore();
    // Frame in the colour of the eye, glossy top edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(eye, 2.0));
    p.drawRoundedRect(screen.adjusted(0, 0, 0, 0), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.8));
    p.drawLine(QPointF(screen.left() + 4, screen.top() + 1.6), QPointF(screen.right() - 4, screen.top() + 1.6));
}

QImage DrawEyeImage(bool left)
{
    QImage img = NewImage(56, 32);
    QPainter p(&img);
    Prepare(p);
    DrawEye(p, QRectF(0, 0, 56, 32), left);
    p.end();
    return img;
}

// No video on the link: the picture greyed and darkened, with a crossed-out
// signal mark.
QImage NoVideo(const QImage& picture)
{
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int grey = qGray(c);
            const int v = 60 + grey * 45 / 100;
            line[x] = qRgba(v, v, v + 4 > 255 ? 255 : v + 4, qAlpha(c));
        }
    }
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    Prepare(p);
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    const double r = img.height() * 0.30;
    p.setPen(QPen(QColor(20, 20, 24, 160), 4.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(235, 70, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(c, r, r);
    const QPointF d(r * 0.7071, r * 0.7071);
    p.setPen(QPen(QColor(20, 20, 24, 160), 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - d, c + d);
    p.setPen(QPen(QColor(235, 70, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - d, c + d);
    p.end();
    return img;
}

QImage DrawSideBySide()
{
    QImage img = NewImage(56, 32);
    QPainter p(&img);
    Prepare(p);
    // Both eyes squeezed to half width, as a side-by-side frame carries them.
    for (int i = 0; i < 2; ++i) {
        p.save();
        p.translate(i * 28.0, 0);
        p.scale(0.5, 1.0);
        DrawEye(p, QRectF(0, 0, 56, 32), i == 0);
        p.restore();
    }
    p.end();
    return img;
}

// ---------------------------------------------------------------------------
// Application icon: the green calyx of a flower holding a glowing bud, on a
// deep teal tile.

QImage DrawIcon(int size)
{
    QImage img = NewImage(size, size);
    QPainter p(&img);
    Prepare(p);
    p.scale(size / 256.0, size / 256.0);
    const bool tiny = size <= 24;

    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 54, 54);
    if (!tiny) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        p.drawPath(tile.translated(0, 5));
    }
    QLinearGradient bg(0, 8, 0, 248);
    bg.setColorAt(0.0, QColor(36, 120, 140));
    bg.setColorAt(1.0, QColor(12, 52, 72));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(tile);
    if (!tiny) {
        // Gloss on the upper half.
        QPainterPath gloss;
        gloss.addRoundedRect(QRectF(16, 14, 224, 112), 46, 46);
        QLinearGradient gl(0, 14, 0, 126);
        gl.setColorAt(0.0, QColor(255, 255, 255, 60));
        gl.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(gl);
        p.drawPath(gloss);
    }

    // Sepal of the calyx: a pointed leaf from the base at (128, 212).
    const QPointF base(128, 212);
    auto sepal = [&](double angle, double length, double width) {
        QPainterPath leaf;
        leaf.moveTo(0, 0);
        leaf.cubicTo(-width, -length * 0.3, -width * 0.8, -length * 0.8, 0, -length);
        leaf.cubicTo(width * 0.8, -length * 0.8, width, -length * 0.3, 0, 0);
        QTransform t;
        t.translate(base.x(), base.y());
        t.rotate(angle);
        return t.map(leaf);
    };
    auto drawSepal = [&](double angle, double length, double width, bool front) {
        const QPainterPath leaf = sepal(angle, length, width);
        const QRectF b = leaf.boundingRect();
        QLinearGradient g(b.left(), b.bottom(), b.right(), b.top());
        g.setColorAt(0.0, front ? QColor(36, 140, 66) : QColor(24, 104, 56));
        g.setColorAt(1.0, front ? QColor(160, 230, 120) : QColor(96, 180, 96));
        p.setPen(QPen(QColor(8, 50, 34, 170), tiny ? 7 : 3.5));
        p.setBrush(g);
        p.drawPath(leaf);
        if (!tiny) {
            QTransform t;
            t.translate(base.x(), base.y());
            t.rotate(angle);
            p.setPen(QPen(QColor(230, 255, 210, 120), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(t.map(QPointF(0, -10)), t.map(QPointF(0, -length * 0.8)));
        }
    };

    // Back sepals, then the bud, then the front sepals cupping it.
    drawSepal(-62, 118, 40, false);
    drawSepal(62, 118, 40, false);
    const QPointF budCentre(128, 102);
    QRadialGradient halo(budCentre, 86);
    halo.setColorAt(0.0, QColor(255, 210, 100, 170));
    halo.setColorAt(1.0, QColor(255, 210, 100, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(budCentre, 86, 86);
    QRadialGradient bud(budCentre + QPointF(-16, -20), 60);
    bud.setColorAt(0.0, QColor(255, 250, 226));
    bud.setColorAt(0.35, QColor(255, 200, 90));
    bud.setColorAt(1.0, QColor(226, 104, 40));
    p.setBrush(bud);
    p.drawEllipse(budCentre, 50, 54);
    drawSepal(-34, 112, 36, true);
    drawSepal(34, 112, 36, true);
    drawSepal(0, 84, 30, true);
    // Stem.
    p.setPen(Qt::NoPen);
    QLinearGradient stem(116, 0, 140, 0);
    stem.setColorAt(0.0, QColor(30, 110, 60));
    stem.setColorAt(1.0, QColor(80, 170, 90));
    p.setBrush(stem);
    p.drawRoundedRect(QRectF(120, 206, 16, 30), 7, 7);
    p.end();
    return img;
}

bool Save(const QImage& img, const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the pictures compiled into the program."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the resource pictures."),
                                       QStringLiteral("dir"));
    const QCommandLineOption iconOption(QStringLiteral("icons"),
                                        QStringLiteral("Folder for the application icons calyx-<N>.png."),
                                        QStringLiteral("dir"));
    parser.addOption(outOption);
    parser.addOption(iconOption);
    parser.process(app);
    if (!parser.isSet(outOption)) {
        QTextStream(stderr) << "missing --out\n";
        return 2;
    }
    const QString out = parser.value(outOption);
    QDir().mkpath(out);

    bool ok = true;
    ok &= Save(DrawKite3g(), out, QStringLiteral("Kitea.png"));
    ok &= Save(DrawKite3d(), out, QStringLiteral("Kite3Da.png"));
    ok &= Save(DrawMoth2(), out, QStringLiteral("Moth2a.png"));
    ok &= Save(DrawUnknown(), out, QStringLiteral("Unknowna.png"));

    ok &= Save(DrawLed(QColor(), false), out, QStringLiteral("ledoff.png"));
    ok &= Save(DrawLed(QColor(40, 210, 70), true), out, QStringLiteral("ledgreen.png"));
    ok &= Save(DrawLed(QColor(235, 45, 40), true), out, QStringLiteral("ledred.png"));
    ok &= Save(DrawLed(QColor(250, 165, 20), true), out, QStringLiteral("ledamber.png"));

    // Flipped forms are exact mirror images of the upright picture.
    struct Flip
    {
        const char* suffix;
        bool horizontal;
        bool vertical;
    };
    const Flip flips[] = {{"", false, false},
                          {"FlipHorizontal", true, false},
                          {"FlipVertical", false, true},
                          {"FlipHorzVert", true, true}};
    for (bool left : {true, false}) {
        const QImage upright = DrawEyeImage(left);
        for (const Flip& f : flips) {
            const QImage picture = upright.mirrored(f.horizontal, f.vertical);
            const QString base = QString::fromLatin1(left ? "Left" : "Right") + QString::fromLatin1(f.suffix);
            ok &= Save(picture, out, base + QStringLiteral(".png"));
            ok &= Save(NoVideo(picture), out, base + QStringLiteral("None.png"));
        }
    }
    ok &= Save(DrawSideBySide(), out, QStringLiteral("3dSideBySide.png"));

    ok &= Save(DrawIcon(256), out, QStringLiteral("calyx.png"));
    if (parser.isSet(iconOption)) {
        const QString icons = parser.value(iconOption);
        QDir().mkpath(icons);
        for (int size : {16, 32, 48, 64, 128, 256})
            ok &= Save(DrawIcon(size), icons, QStringLiteral("calyx-%1.png").arg(size));
    }
    return ok ? 0 : 1;
}
