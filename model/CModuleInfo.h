#pragma once

#include "model/CFirmwareFile.h"
#include "model/CVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

struct CParamBlockInfo
{
    uint8_t mId = 0;
    QString mName;
    uint16_t mStart = 0;
    uint16_t mLength = 0;
};

struct CLookupTableInfo
{
    uint8_t mId = 0;
    QString mName;
    uint8_t mDeviceId = 0;
    uint32_t mStart = 0;
    uint32_t mLength = 0;
    CVersion mInstalledVersion{0, 0};
};

struct CFpgaInfo
{
    uint8_t mId = 0;
    QString mName;
    int mInterface = -1;
    uint8_t mDeviceId = 0;
    uint32_t mLookupTableRegisterStart = 0;
    CVersion mInstalledVersion = CVersion::None();
    int mFirmwareInterface = -1;
    uint8_t mFirmwareDeviceId = 0;
    uint32_t mFirmwareStart = 0;
    uint16_t mFirmwareRevisionStart = 0;
    std::map<uint8_t, CParamBlockInfo> mParamBlocks;
    std::map<uint8_t, CLookupTableInfo> mLookupTables;

    CLookupTableInfo* GetLookupTable(uint8_t id);
    const CLookupTableInfo* GetLookupTable(uint8_t id) const;
};

// The connected module: identity reported by the module and the hardware
// layout of its module type.
class CModuleInfo
{
public:
    uint32_t mTypeId = 0;
    uint8_t mFpgaId = 0;
    uint16_t mAddress = 0;
    QString mName;
    CVersion mRelease{0, 0};
    QString mBoardAssembly;
    QString mSerialNumber;
    CFirmwareFile mSafeBoot{CVersion::None(), QString()};
    CFirmwareFile mCncApp{CVersion::None(), QString()};
    int mStatusFlag = 0;
    // What the module runs (module status reply): kRunSafeBoot or kRunApplication.
    static constexpr int kRunSafeBoot = 0;
    static constexpr int kRunApplication = 1;
    int mRunState = -1;
    std::map<uint8_t, CFpgaInfo> mFpgas;

    CFpgaInfo* GetFpga(uint8_t id);
    const CFpgaInfo* GetFpga(uint8_t id) const;
    void GetFpgaIds(std::vector<uint8_t>& ids) const;
    int GetFirmwareInterface(uint8_t fpgaId) const;
    uint8_t GetFirmwareDeviceId(uint8_t fpgaId) const;
    uint32_t GetFirmwareStart(uint8_t fpgaId) const;
    // The parameter block of an FPGA; null when either is not described.
    const CParamBlockInfo* GetParamBlock(uint8_t fpgaId, uint8_t blockId) const;

    // Appends the configuration header image sent with WriteConfigHeader.
    void AppendDescription(QByteArray& bytes) const;
};
