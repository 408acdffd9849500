/*
 * Holds the fixed data of the boards the virtual module can play and turns it into names and
 * bytes. One table is the source: the two lookups hand out pointers into it, and the members of a
 * layout search it or expand it into a register image and a configuration header. A lookup without
 * a match gives nullptr. The text conversions report failure by their return value and write their
 * output only on success.
 */
#include "SimTypes.h"

#include <QStringList>

namespace calyxsim
{

bool Version::Parse(const QString& text, Version* out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    // Just two parts will do, so "3" and "1.2.3" both fail.
    if (parts.size() != 2)
        return false;
    bool okMajor = false;
    bool okMinor = false;
    const int major = parts[0].toInt(&okMajor);
    const int minor = parts[1].toInt(&okMinor);
    // The range is tested while the parts are still int: a cast to uint8_t first would turn 256
    // into 0 and let it pass.
    if (!okMajor || !okMinor || major < 0 || major > 255 || minor < 0 || minor > 255)
        return false;
    *out = Version(static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
    return true;
}

QString ModelName(Model model)
{
    switch (model) {
    case Model::Kite3g: return QStringLiteral("kite3g");
    case Model::Kite3d: return QStringLiteral("kite3d");
    case Model::Moth2: return QStringLiteral("moth2");
    case Model::Blank: return QStringLiteral("blank");
    }
    return QString();
}

bool ParseModel(const QString& name, Model* out)
{
    // The names come from ModelName, so both directions share one spelling; a new model must be
    // added to this list too, or its name is refused.
    for (Model m : {Model::Kite3g, Model::Kite3d, Model::Moth2, Model::Blank}) {
        if (name.compare(ModelName(m), Qt::CaseInsensitive) == 0) {
            *out = m;
            return true;
        }
    }
    return false;
}

namespace
{

// The boards. Status register values describe a module with its input locked:
// Kite-3G: link A present (1080i59.94, YCbCr 10 bit, interlaced), output HDMI 444 RGB 24 bit,
//          no 3G level B, LED green.
// Kite-3D: both links 1080i29.97 present, 3D from SDI 1+2 side by side, HDMI YCbCr 10 bit,
//          control switch on, LED green.
// MOTH2:   input 1080i59.94 present, output 1080i 60/59.94 HDMI 444 YCbCr, raster 1920x1080i.
const std::vector<HardwareLayout>& Layouts()
{
    // Built on the first call and never resized, so the pointers LayoutForType gives out stay
    // valid until the program exits.
    static const std::vector<HardwareLayout> layouts = {
        {kTypeKite3g,
         "KITE-3G",
         {{0, 0, {{1, 1, 0x00001000}}}},
         {{0, 0, 0, 4}},
         Version(1, 0),
         Version(1, 0),
         Version(1, 0),
         Version(1, 0),
         "KITE-3G",
         "102678-R1",
         "KG000001",
         {{8, 0xC0}, {9, 0x20}, {10, 0x82}, {11, 0x48}, {12, 0x80}}},
        {kTypeMoth2,
         "MOTH2",
         {{0, 0, {}}, {1, 1, {}}, {2, 2, {}}},
         {{0, 0, 0, 4}},
         Version(1, 0),
         Version(3, 0),
         Version(3, 0),
         Version(3, 0),
         "MOTH2",
         "102680-R1",
         "MO000001",
         {{13, 0x02}, {15, 0x80}, {20, 0x80}, {24, 0x34}, {45, 0x0C}, {46, 0x00}, {47, 0x46}}},
        {kTypeKite3d,
         "KITE-3D",
         {{0, 0, {}}, {1, 1, {}}},
         {{0, 0, 0, 3}},
         Version(1, 0),
         Version(2, 0),
         Version(2, 0),
         Version(2, 0),
         "KITE-3D",
         "102679-R1",
         "KD000001",
         {{6, 0xC0}, {7, 0x01}, {8, 0xC0}, {9, 0x01}, {10, 0x80}, {11, 0x02}, {12, 0x0F}, {13, 0x40}}},
    };
    return layouts;
}

}

const FpgaLayout* HardwareLayout::FpgaByDevice(uint8_t device) const
{
    for (const FpgaLayout& f : fpgas) {
        if (f.device == device)
            return &f;
    }
    return nullptr;
}

const BlockLayout* HardwareLayout::Block(uint8_t fpgaId, uint8_t blockId) const
{
    for (const BlockLayout& b : blocks) {
        if (b.fpgaId == fpgaId && b.blockId == blockId)
            return &b;
    }
    return nullptr;
}

QByteArray HardwareLayout::StatusRegisters() const
{
    // Registers that statusValues leaves out read 0. A listed address must be below
    // kStatusRegisterCount, the size of this array.
    QByteArray regs(kStatusRegisterCount, '\0');
    for (const auto& [address, value] : statusValues)
        regs[address] = static_cast<char>(value);
    return regs;
}

// Writes the FPGA count, then per FPGA its id, block count, bus and device, followed by five bytes
// per block. The Kite-3G gives 01, 00 01 01 00, 00 00 00 00 04. An FPGA without blocks still gets
// its four bytes, so the MOTH2 takes 1 + 4 + 5 + 4 + 4 = 18.
QByteArray HardwareLayout::FactoryConfigHeader() const
{
    QByteArray h;
    h.append(static_cast<char>(fpgas.size()));
    for (const FpgaLayout& f : fpgas) {
        std::vector<const BlockLayout*> own;
        for (const BlockLayout& b : blocks) {
            if (b.fpgaId == f.id)
                own.push_back(&b);
        }
        h.append(static_cast<char>(f.id));
        h.append(static_cast<char>(own.size()));
        h.append(static_cast<char>(kInterfaceSpiControl));
        h.append(static_cast<char>(f.device));
        for (const BlockLayout* b : own) {
            h.append(static_cast<char>(b->blockId));
            // High byte first: 0x0104 becomes 01 04.
            h.append(static_cast<char>(b->start >> 8));
            h.append(static_cast<char>(b->start & 0xFF));
            h.append(static_cast<char>(b->length >> 8));
            h.append(static_cast<char>(b->length & 0xFF));
        }
    }
    return h;
}

const HardwareLayout* LayoutForType(int typeId)
{
    for (const HardwareLayout& l : Layouts()) {
        if (l.typeId == typeId)
            return &l;
    }
    return nullptr;
}

const HardwareLayout* LayoutForModel(Model model)
{
    switch (model) {
    case Model::Kite3g: return LayoutForType(kTypeKite3g);
    case Model::Kite3d: return LayoutForType(kTypeKite3d);
    case Model::Moth2: return LayoutForType(kTypeMoth2);
    case Model::Blank: return nullptr;
    }
    return nullptr;
}

}
