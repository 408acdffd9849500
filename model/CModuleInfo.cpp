/*
 * Finds FPGAs, lookup tables and parameter blocks by one-byte id in the maps of a module's
 * description, and packs that description into bytes. A lookup of an id that is not there gives
 * null or a fixed fallback value. The pointers handed out point into the maps, so they are good
 * only until the entry is removed or the map is cleared.
 */
#include "model/CModuleInfo.h"

CLookupTableInfo* CFpgaInfo::GetLookupTable(uint8_t id)
{
    // find, not operator[], which would add an empty table for an unknown id.
    const auto it = mLookupTables.find(id);
    return it == mLookupTables.end() ? nullptr : &it->second;
}

const CLookupTableInfo* CFpgaInfo::GetLookupTable(uint8_t id) const
{
    const auto it = mLookupTables.find(id);
    return it == mLookupTables.end() ? nullptr : &it->second;
}

CFpgaInfo* CModuleInfo::GetFpga(uint8_t id)
{
    const auto it = mFpgas.find(id);
    return it == mFpgas.end() ? nullptr : &it->second;
}

const CFpgaInfo* CModuleInfo::GetFpga(uint8_t id) const
{
    const auto it = mFpgas.find(id);
    return it == mFpgas.end() ? nullptr : &it->second;
}

void CModuleInfo::GetFpgaIds(std::vector<uint8_t>& ids) const
{
    ids.clear();
    // The map is ordered, so the ids come out ascending.
    for (const auto& entry : mFpgas)
        ids.push_back(entry.first);
}

int CModuleInfo::GetFirmwareInterface(uint8_t fpgaId) const
{
    const CFpgaInfo* fpga = GetFpga(fpgaId);
    // -1 is also the field's default, so an unknown FPGA and one with no interface set look the
    // same.
    return fpga ? fpga->mFirmwareInterface : -1;
}

uint8_t CModuleInfo::GetFirmwareDeviceId(uint8_t fpgaId) const
{
    const CFpgaInfo* fpga = GetFpga(fpgaId);
    return fpga ? fpga->mFirmwareDeviceId : 0;
}

uint32_t CModuleInfo::GetFirmwareStart(uint8_t fpgaId) const
{
    const CFpgaInfo* fpga = GetFpga(fpgaId);
    return fpga ? fpga->mFirmwareStart : 0;
}

const CParamBlockInfo* CModuleInfo::GetParamBlock(uint8_t fpgaId, uint8_t blockId) const
{
    const CFpgaInfo* fpga = GetFpga(fpgaId);
    if (!fpga)
        return nullptr;
    const auto it = fpga->mParamBlocks.find(blockId);
    return it == fpga->mParamBlocks.end() ? nullptr : &it->second;
}

// Keeps what bytes already holds. One FPGA with two blocks adds 1 + 4 + 2 * 5 = 15 bytes.
void CModuleInfo::AppendDescription(QByteArray& bytes) const
{
    bytes.append(static_cast<char>(mFpgas.size() & 0xFF));
    for (const auto& [id, fpga] : mFpgas) {
        bytes.append(static_cast<char>(id));
        bytes.append(static_cast<char>(fpga.mParamBlocks.size() & 0xFF));
        // An interface of -1 goes out as 0xFF.
        bytes.append(static_cast<char>(fpga.mInterface & 0xFF));
        bytes.append(static_cast<char>(fpga.mDeviceId));
        for (const auto& [blockId, block] : fpga.mParamBlocks) {
            bytes.append(static_cast<char>(blockId));
            // High byte first: a start of 0x1234 is written as 0x12, 0x34.
            bytes.append(static_cast<char>(block.mStart >> 8));
            bytes.append(static_cast<char>(block.mStart & 0xFF));
            bytes.append(static_cast<char>(block.mLength >> 8));
            bytes.append(static_cast<char>(block.mLength & 0xFF));
        }
    }
}
