// Loading of the module type description and dispatch of the configuration
// blocks attached to its parameter blocks.
#include "model/CModuleInfo.h"

#include "catalog/CModuleTypeXMLIF.h"
#include "catalog/OwnedList.h"
#include "config/CConfigBlockIF.h"

namespace
{
// Builds a module's FPGA map from its type description, then reads or writes the configuration
// blocks attached to the parameter blocks. LoadFrom has to run before AttachConfigBlock: it clears
// the map, and the attached pointers go with it. The read and write passes walk FPGAs, and the
// blocks within them, in ascending id order. Where a description repeats an id, the later entry
// replaces the earlier one.
CFpgaInfo BuildFpga(const CModuleTypeFPGAXMLIF& element)
{
    CFpgaInfo fpga;
    fpga.mId = element.GetId();
    fpga.mName = element.GetName();
    fpga.mInterface = element.GetInterface();
    fpga.mDeviceId = element.GetDeviceId();
    fpga.mLookupTableRegisterStart = element.GetLookupTableRegisterStart();
    fpga.mFirmwareInterface = element.GetFirmwareInterface();
    fpga.mFirmwareDeviceId = element.GetFirmwareDeviceId();
    fpga.mFirmwareStart = element.GetFirmwareStart();
    fpga.mFirmwareRevisionStart = static_cast<uint16_t>(element.GetFirmwareRevisionStart());

    QList<CModuleTypeBlockXMLIF*> blocks;
    element.GetParamBlocks(blocks);
    for (const auto& block : TakeOwnership(blocks)) {
        CParamBlockInfo info;
        info.mId = block->GetId();
        info.mName = block->GetName();
        info.mStart = block->GetStart();
        info.mLength = block->GetLength();
        fpga.mParamBlocks[info.mId] = info;
    }

    QList<CModuleTypeLookupTableXMLIF*> tables;
    element.GetLookupTables(tables);
    for (const auto& table : TakeOwnership(tables)) {
        CLookupTableInfo info;
        info.mId = table->GetId();
        info.mName = table->GetName();
        info.mDeviceId = table->GetDeviceId();
        info.mStart = table->GetStart();
        info.mLength = table->GetLength();
        fpga.mLookupTables[info.mId] = info;
    }
    return fpga;
}
}

void CModuleInfo::LoadFrom(CModuleTypeXMLIF* reader, const QString& path)
{
    // Cleared before the checks, so a null reader or a failed load leaves no FPGAs, while the type
    // id, FPGA id and address keep their earlier values.
    mFpgas.clear();
    if (!reader)
        return;
    if (!reader->Load(path)) {
        reader->TakeErrorText();
        return;
    }

    mTypeId = static_cast<uint32_t>(reader->GetType());
    mFpgaId = reader->GetFpgaId();
    mAddress = reader->GetAddress();

    QList<CModuleTypeFPGAXMLIF*> fpgas;
    reader->GetFpgas(fpgas);
    for (const auto& element : TakeOwnership(fpgas)) {
        CFpgaInfo fpga = BuildFpga(*element);
        const uint8_t id = fpga.mId;
        mFpgas[id] = std::move(fpga);
    }
}

// Stores the pointer only, so the block must stay alive as long as the map entry refers to it. A
// block whose FPGA or block id is not described is ignored, and a second block for the same place
// replaces the first.
void CModuleInfo::AttachConfigBlock(CConfigBlockIF* block)
{
    if (!block)
        return;
    CFpgaInfo* fpga = GetFpga(block->mFpgaId);
    if (!fpga)
        return;
    const auto it = fpga->mParamBlocks.find(block->mBlockId);
    if (it != fpga->mParamBlocks.end())
        it->second.mConfigBlock = block;
}

bool CModuleInfo::ReadAllConfigBlocks(CModuleProtocol& protocol, int* failure)
{
    // Set before the empty check, so a module without FPGAs returns false with *failure 0.
    if (failure)
        *failure = 0;
    if (mFpgas.empty())
        return false;
    for (auto& fpgaEntry : mFpgas) {
        for (auto& blockEntry : fpgaEntry.second.mParamBlocks) {
            CConfigBlockIF* block = blockEntry.second.mConfigBlock;
            // A result of 0 counts as a failed read and ends the pass: later blocks are not read.
            // Parameter blocks with nothing attached are skipped.
            if (block && block->ReadFromModule(protocol) == 0) {
                if (failure)
                    *failure = block->LastReadResult();
                return false;
            }
        }
    }
    return true;
}

// Returns true whatever the single writes give, and one result does not stop the next write.
// WriteConfigBlock is the call that hands a write's result back.
bool CModuleInfo::WriteAllConfigBlocks(CModuleProtocol& protocol)
{
    for (auto& fpgaEntry : mFpgas) {
        for (auto& blockEntry : fpgaEntry.second.mParamBlocks) {
            if (CConfigBlockIF* block = blockEntry.second.mConfigBlock)
                block->WriteToModule(protocol);
        }
    }
    return true;
}

bool CModuleInfo::WriteConfigBlock(CModuleProtocol& protocol, uint8_t fpgaId, uint8_t blockId, int* writeResult)
{
    if (writeResult)
        *writeResult = 0;
    CFpgaInfo* fpga = GetFpga(fpgaId);
    if (!fpga)
        return false;
    const auto it = fpga->mParamBlocks.find(blockId);
    if (it == fpga->mParamBlocks.end())
        return false;
    // The return value tells that the block is described, not how the write went; that is in
    // *writeResult. With nothing attached, nothing is sent and the caller gets true with
    // *writeResult 0.
    if (it->second.mConfigBlock) {
        const int r = it->second.mConfigBlock->WriteToModule(protocol);
        if (writeResult)
            *writeResult = r;
    }
    return true;
}
