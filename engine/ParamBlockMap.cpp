/*
 * Links the parameter blocks a module describes to the blocks the program keeps, and moves their
 * contents over the protocol. ReadAll, WriteAll and Write go by the module's description and look
 * up kept blocks with Find, so an entry the description does not name stays untouched. The map
 * holds plain pointers: a block must be detached before it is destroyed.
 */
#include "engine/ParamBlockMap.h"

#include "engine/CParamBlockIF.h"
#include "model/CModuleInfo.h"

void ParamBlockMap::Attach(uint8_t fpgaId, uint8_t blockId, CParamBlockIF* block)
{
    if (block)
        mBlocks[{fpgaId, blockId}] = block;
    else
        mBlocks.erase({fpgaId, blockId});
}

void ParamBlockMap::Detach(const CParamBlockIF* block)
{
    // The same block may be kept under several keys, so the search goes on after a match; erase
    // returns the next valid iterator.
    for (auto it = mBlocks.begin(); it != mBlocks.end();) {
        if (it->second == block)
            it = mBlocks.erase(it);
        else
            ++it;
    }
}

CParamBlockIF* ParamBlockMap::Find(uint8_t fpgaId, uint8_t blockId) const
{
    const auto it = mBlocks.find({fpgaId, blockId});
    return it == mBlocks.end() ? nullptr : it->second;
}

bool ParamBlockMap::ReadAll(const CModuleInfo& module, CModuleProtocol& protocol, int* failure) const
{
    if (failure)
        *failure = 0;
    if (module.mFpgas.empty())
        return false;
    for (const auto& [fpgaId, fpga] : module.mFpgas) {
        for (const auto& [blockId, info] : fpga.mParamBlocks) {
            CParamBlockIF* block = Find(fpgaId, blockId);
            // A parameter block with no kept block is skipped and does not count as a failure.
            if (block && block->ReadFromModule(protocol) == 0) {
                if (failure)
                    *failure = block->LastReadResult();
                return false;
            }
        }
    }
    return true;
}

void ParamBlockMap::WriteAll(const CModuleInfo& module, CModuleProtocol& protocol) const
{
    for (const auto& [fpgaId, fpga] : module.mFpgas) {
        for (const auto& [blockId, info] : fpga.mParamBlocks) {
            if (CParamBlockIF* block = Find(fpgaId, blockId))
                block->WriteToModule(protocol);
        }
    }
}

bool ParamBlockMap::Write(const CModuleInfo& module, CModuleProtocol& protocol, uint8_t fpgaId, uint8_t blockId,
                          int* writeResult) const
{
    if (writeResult)
        *writeResult = 0;
    if (!module.GetParamBlock(fpgaId, blockId))
        return false;
    if (CParamBlockIF* block = Find(fpgaId, blockId)) {
        const int r = block->WriteToModule(protocol);
        if (writeResult)
            *writeResult = r;
    }
    // True even when the write failed; only *writeResult tells.
    return true;
}
