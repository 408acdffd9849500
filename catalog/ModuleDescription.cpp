/*
 * Fills a CModuleInfo from a module type description by copying values out of the reader's element
 * objects, first for the module and then for each FPGA with its blocks and tables.
 */
#include "catalog/ModuleDescription.h"

#include "catalog/CModuleTypeXMLIF.h"
#include "catalog/OwnedList.h"
#include "model/CModuleInfo.h"

namespace
{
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
    // Read as 32 bits but stored as the low 16: 0x12345 becomes 0x2345.
    fpga.mFirmwareRevisionStart = static_cast<uint16_t>(element.GetFirmwareRevisionStart());

    QList<CModuleTypeBlockXMLIF*> blocks;
    element.GetParamBlocks(blocks);
    // GetParamBlocks leaves deletion to its caller, which is why the raw pointers go through
    // TakeOwnership.
    for (const auto& block : TakeOwnership(blocks)) {
        CParamBlockInfo info;
        info.mId = block->GetId();
        info.mName = block->GetName();
        info.mStart = block->GetStart();
        info.mLength = block->GetLength();
        // A later block with the same ID replaces the earlier one; blocks without an ID share 0.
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

void LoadModuleDescription(CModuleInfo& module, CModuleTypeXMLIF* reader, const QString& path)
{
    // Cleared before anything can fail, so no FPGAs of an earlier description remain. The type,
    // FPGA ID and address keep their old values on failure.
    module.mFpgas.clear();
    if (!reader)
        return;
    if (!reader->Load(path)) {
        // Taking the text and dropping it empties the reader's error state.
        reader->TakeErrorText();
        return;
    }

    module.mTypeId = static_cast<uint32_t>(reader->GetType());
    module.mFpgaId = reader->GetFpgaId();
    module.mAddress = reader->GetAddress();

    QList<CModuleTypeFPGAXMLIF*> fpgas;
    reader->GetFpgas(fpgas);
    for (const auto& element : TakeOwnership(fpgas)) {
        CFpgaInfo fpga = BuildFpga(*element);
        // The key is copied first, so that fpga is not read after the move.
        const uint8_t id = fpga.mId;
        module.mFpgas[id] = std::move(fpga);
    }
}
