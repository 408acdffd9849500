#pragma once

// Basic types of the virtual module: version pairs, the models it can play
// and the hardware layout of each model (the one table the module's command
// handlers consult for FPGA, lookup table and parameter block coordinates).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace calyxsim
{

// A version pair as it travels on the wire: major then minor.
struct Version
{
    uint8_t major = 255;
    uint8_t minor = 255;

    constexpr Version() = default;
    constexpr Version(uint8_t ma, uint8_t mi) : major(ma), minor(mi) {}

    static constexpr Version None() { return Version(255, 255); }
    // What the module reports for an image it could not identify.
    static constexpr Version Pending() { return Version(254, 0); }

    constexpr bool IsNone() const { return (major == 0 && minor == 0) || (major == 255 && minor == 255); }

    friend constexpr bool operator==(Version a, Version b) { return a.major == b.major && a.minor == b.minor; }
    friend constexpr bool operator!=(Version a, Version b) { return !(a == b); }

    QString Text() const { return QStringLiteral("%1.%2").arg(major).arg(minor); }
    // "M.m" with both parts decimal 0..255; false for anything else.
    static bool Parse(const QString& text, Version* out);
};

enum class Model
{
    Kite3g,
    Kite3d,
    Moth2,
    Blank,
};

// "kite3g", "kite3d", "moth2", "blank".
QString ModelName(Model model);
bool ParseModel(const QString& name, Model* out);

// Ports the host probes: 0 to kPortCount - 1.
constexpr int kPortCount = 10;

// Module type numbers as the module stores them (0xFF: none set).
constexpr int kTypeNone = 0xFF;
constexpr int kTypeKite3g = 1;
constexpr int kTypeMoth2 = 2;
constexpr int kTypeKite3d = 3;

// Bus numbers of the module.
constexpr uint8_t kInterfaceI2c = 0;
constexpr uint8_t kInterfaceSpiControl = 1;
constexpr uint8_t kInterfaceSpiConfig = 2;
constexpr uint8_t kInterfaceJtag = 3;

// Fixed addresses of the FPGA register maps.
constexpr uint32_t kFpgaRevisionRegister = 0x0000;
constexpr uint32_t kFpgaImageStart = 0x00000000;
constexpr uint32_t kLutRegister = 0x00000010;

constexpr int kStatusRegisterCount = 64;

struct LutLayout
{
    uint8_t id;
    uint8_t device;      // lookup table device on the FPGA
    uint32_t tableStart; // its revision lives at tableStart + 1
};

struct FpgaLayout
{
    uint8_t id;
    uint8_t device; // same number on "SPI Control" (registers) and "SPI Config" (images)
    std::vector<LutLayout> luts;
};

struct BlockLayout
{
    uint8_t fpgaId;
    uint8_t blockId;
    uint16_t start;
    uint16_t length;
};

// What a board carries and how it leaves the factory.
struct HardwareLayout
{
    int typeId;
    const char* displayName;
    std::vector<FpgaLayout> fpgas;
    std::vector<BlockLayout> blocks;
    Version safeBoot;
    Version application;
    Version fpgaVersion; // every FPGA image and lookup table of the factory release
    Version release;
    const char* name;
    const char* board;
    const char* serial;
    // Status registers 0..63 with a video input locked (see StatusRegisters()).
    std::vector<std::pair<uint8_t, uint8_t>> statusValues;

    const FpgaLayout* FpgaByDevice(uint8_t device) const;
    const BlockLayout* Block(uint8_t fpgaId, uint8_t blockId) const;
    QByteArray StatusRegisters() const;
    // The configuration header a host builds for this board (FPGA 0 carries
    // the configuration word), as stored by the factory.
    QByteArray FactoryConfigHeader() const;
};

// The board of a module type (1, 2, 3), or nullptr.
const HardwareLayout* LayoutForType(int typeId);
// The board a model is built on; nullptr for a blank module, whose board is
// decided by the module type it is given later.
const HardwareLayout* LayoutForModel(Model model);

}
