#pragma once

// The part of a module that survives power cycles: identity, installed
// versions, module type, release, configuration header and parameter blocks.
// It can be kept in a small JSON file so that a module keeps its settings
// across reboots and restarts of the simulator.

#include "SimTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <utility>

namespace calyxsim
{

// One parameter block as declared by the configuration header.
struct ParamBlock
{
    uint16_t start = 0;
    uint16_t length = 0;
    QByteArray data; // always `length` bytes
};

struct ModuleState
{
    // Fixed field widths of the identity texts.
    static constexpr int kNameWidth = 8;
    static constexpr int kBoardWidth = 9;
    static constexpr int kSerialWidth = 8;

    int moduleType = kTypeNone; // 0..255, 0xFF: none set
    Version release = Version::None();
    Version safeBoot = Version(1, 0);
    Version application = Version::None(); // None: no (complete) application in flash
    // The type folder of the installation whose catalog names the application
    // received last ("kite3g"); empty when none was received or none matched.
    QString applicationFolder;
    bool statusFlag = false;
    // Identity fields exactly as stored (zero padding stripped).
    QByteArray name;
    QByteArray board;
    QByteArray serial;
    // Installed FPGA images by FPGA device, lookup tables by (FPGA device, table id).
    std::map<uint8_t, Version> fpgaVersions;
    std::map<std::pair<uint8_t, uint8_t>, Version> lutVersions;
    // Configuration header image as last written, and the blocks it declares,
    // keyed by (FPGA id, block id). Empty header: no parameter blocks.
    QByteArray configHeader;
    std::map<std::pair<uint8_t, uint8_t>, ParamBlock> blocks;

    bool HasApplication() const { return !application.IsNone(); }

    // Factory state of a model (the blank module: safe boot 1.0 and nothing else).
    static ModuleState Factory(Model model);

    // Replaces the configuration header; the declared blocks keep the data they
    // had (cut or zero-padded to the new length), new ones start zeroed.
    // False (nothing changed) when the image is not a well-formed header.
    bool ApplyConfigHeader(const QByteArray& header);

    QJsonObject ToJson() const;
    // Missing keys keep the values of *out.
    static bool FromJson(const QJsonObject& json, ModuleState* out);

    // File form. Load returns false when the file does not exist or is not a state
    // file (then *out is untouched); Save writes atomically.
    static bool Load(const QString& path, ModuleState* out, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr) const;
};

// Fixed-width wire form of an identity text: cut or zero-padded to width.
QByteArray PadField(const QByteArray& value, int width);
// Stored form of a received field: trailing zero bytes stripped.
QByteArray StripField(const QByteArray& field);

}
