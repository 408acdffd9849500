#pragma once

// The operations the line fuzz targets run, chosen by the operation byte and
// fed by the argument bytes of an input (FuzzLine.h). Shared with the program
// that records seed inputs, so that a recording replays the same requests.
#include "FuzzLine.h"

#include "link/CModuleProtocol.h"
#include "model/CModuleInfo.h"

#include <QString>

#include <sstream>
#include <string>

namespace fuzzops
{
using P = CModuleProtocol;

enum Command : uint8_t {
    kGetProtocolVersion,
    kGetModuleStatus,
    kWriteConfigHeader,
    kGetModuleType,
    kSetModuleType,
    kReadFpgaRevision,
    kReadLutRevision,
    kGetReleaseVersion,
    kSetReleaseVersion,
    kGetModuleName,
    kSetModuleName,
    kGetBoardAssembly,
    kSetBoardAssembly,
    kGetSerialNumber,
    kSetSerialNumber,
    kWriteDeviceMemory,
    kReadDeviceMemory,
    kRebootModule,
    kEndTransfer,
    kCommandCount
};

enum Transfer : uint8_t { kWriteBlock, kReadBlock, kUpdateCncApp, kUpdateFpga, kUpdateLut, kTransferCount };

// What a command gives back; each field keeps its preset unless the command succeeds.
struct CommandOutputs
{
    static constexpr unsigned char kPreset = 0xA5;
    unsigned char version = kPreset;
    unsigned char major = kPreset;
    unsigned char minor = kPreset;
    int type = -77;
    QString text = QStringLiteral("preset");
    P::ModuleStatus status;
    unsigned char memory[256];
    CommandOutputs() { std::fill(std::begin(memory), std::end(memory), kPreset); }
};

inline uint32_t Address(const fuzzline::Arguments& a, size_t i)
{
    return (uint32_t(a.Byte(i)) << 24) | (uint32_t(a.Byte(i + 1)) << 16) | (uint32_t(a.Byte(i + 2)) << 8) | a.Byte(i + 3);
}

// A text from the argument bytes, as a user could type it (UTF-8, up to 8 bytes).
inline QString Text(const fuzzline::Arguments& a)
{
    QByteArray bytes;
    for (size_t i = 0; i < fuzzline::kArgumentBytes; ++i)
        bytes.append(static_cast<char>(a.Byte(i)));
    return QString::fromUtf8(bytes);
}

// A module description for the configuration header: argument byte 0 gives
// the FPGA count, byte 1 the blocks per FPGA.
inline void Describe(const fuzzline::Arguments& a, CModuleInfo& module)
{
    const int fpgas = a.Byte(0) % 4;
    const int blocks = a.Byte(1) % 4;
    for (int f = 0; f < fpgas; ++f) {
        CFpgaInfo fpga;
        fpga.mId = static_cast<uint8_t>(f);
        fpga.mInterface = 1;
        fpga.mDeviceId = static_cast<uint8_t>(f + a.Byte(2));
        for (int b = 0; b < blocks; ++b) {
            CParamBlockInfo block;
            block.mId = static_cast<uint8_t>(b);
            block.mStart = static_cast<uint16_t>(b * 4 + a.Byte(3));
            block.mLength = 4;
            fpga.mParamBlocks[block.mId] = block;
        }
        module.mFpgas[fpga.mId] = fpga;
    }
}

inline int RunCommand(P& p, const fuzzline::Arguments& a, CommandOutputs& out)
{
    const int interface = a.Byte(0) % 6; // 4 and 5 are refused locally
    switch (a.Operation() % kCommandCount) {
    case kGetProtocolVersion: return p.GetProtocolVersion(out.version);
    case kGetModuleStatus: return p.GetModuleStatus(out.status);
    case kWriteConfigHeader: {
        CModuleInfo module;
        Describe(a, module);
        QByteArray image;
        module.AppendDescription(image);
        return p.WriteConfigHeader(image);
    }
    case kGetModuleType: return p.GetModuleType(out.type);
    case kSetModuleType: return p.SetModuleType(a.Byte(0));
    case kReadFpgaRevision: return p.ReadFpgaRevision(a.Byte(0), a.Byte(1), a.Word(2), out.major, out.minor);
    case kReadLutRevision: return p.ReadLutRevision(a.Byte(0), a.Byte(1), a.Byte(2), Address(a, 3), out.major, out.minor);
    case kGetReleaseVersion: return p.GetReleaseVersion(out.major, out.minor);
    case kSetReleaseVersion: return p.SetReleaseVersion(a.Byte(0), a.Byte(1));
    case kGetModuleName: return p.GetModuleName(out.text);
    case kSetModuleName: return p.SetModuleName(Text(a));
    case kGetBoardAssembly: return p.GetBoardAssembly(out.text);
    case kSetBoardAssembly: return p.SetBoardAssembly(Text(a));
    case kGetSerialNumber: return p.GetSerialNumber(out.text);
    case kSetSerialNumber: return p.SetSerialNumber(Text(a));
    case kWriteDeviceMemory: {
        unsigned char data[256];
        for (int i = 0; i < 256; ++i)
            data[i] = static_cast<unsigned char>(i * 13 + a.Byte(7));
        return p.WriteDeviceMemory(interface, a.Byte(1), Address(a, 2), data, a.Byte(6));
    }
    case kReadDeviceMemory: return p.ReadDeviceMemory(interface, a.Byte(1), Address(a, 2), out.memory, a.Byte(6));
    case kRebootModule: return p.RebootModule();
    default: return p.EndTransfer();
    }
}

// The image of a transfer: argument bytes 6 and 7 give its size (below 512).
inline std::string Image(const fuzzline::Arguments& a)
{
    const unsigned size = a.Word(6) % 512;
    std::string image(size, '\0');
    for (unsigned i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return image;
}

// Runs a transfer; a block read lands in readBack.
inline int RunTransfer(P& p, const fuzzline::Arguments& a, const std::string& image, std::string& readBack)
{
    const int size = static_cast<int>(image.size());
    std::istringstream stream(image);
    switch (a.Operation() % kTransferCount) {
    case kWriteBlock:
        return p.WriteBlock(a.Byte(0), a.Byte(1), reinterpret_cast<const unsigned char*>(image.data()), size);
    case kReadBlock:
        readBack.assign(image.size(), '\0');
        return p.ReadBlock(a.Byte(0), a.Byte(1), reinterpret_cast<unsigned char*>(readBack.data()), size);
    case kUpdateCncApp: return p.UpdateCncApp(stream, size);
    case kUpdateFpga: return p.UpdateFpga(a.Byte(0), a.Byte(1), (unsigned(a.Byte(2)) << 8) | a.Byte(3), stream, size);
    default:
        return p.UpdateLut(a.Byte(0), a.Byte(1), a.Byte(2), a.Byte(3), (unsigned(a.Byte(4)) << 8) | a.Byte(5), stream,
                           unsigned(size));
    }
}

// True for 0 and every result the protocol can return.
inline bool IsProtocolResult(int r)
{
    return r == 0 || (r <= -1 && r >= CModuleProtocol::kStayedBusy && r != -3);
}
}
