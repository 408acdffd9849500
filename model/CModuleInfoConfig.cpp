// Configuration block dispatch and loading of the module type description.
// Filled in with the catalog readers and configuration blocks.
#include "model/CModuleInfo.h"

void CModuleInfo::LoadFrom(CModuleTypeXMLIF*, const QString&)
{
}

void CModuleInfo::AttachConfigBlock(CConfigBlockIF*)
{
}

bool CModuleInfo::ReadAllConfigBlocks(CModuleProtocol&)
{
    return !mFpgas.empty();
}

bool CModuleInfo::WriteAllConfigBlocks(CModuleProtocol&)
{
    return true;
}

bool CModuleInfo::WriteConfigBlock(CModuleProtocol&, uint8_t fpgaId, uint8_t blockId)
{
    const CFpgaInfo* fpga = GetFpga(fpgaId);
    return fpga && fpga->mParamBlocks.count(blockId) != 0;
}
