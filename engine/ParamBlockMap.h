#pragma once

#include <cstdint>
#include <map>
#include <utility>

class CModuleInfo;
class CModuleProtocol;
class CParamBlockIF;

// Which kept block stands for which parameter block of the module, by FPGA id
// and block id. The owner of the settings keeps the map and its blocks; the
// command engine reads and writes the module through it and empties it
// whenever it replaces the module's description. Blocks are not owned.
class ParamBlockMap
{
public:
    // Keeps block for the parameter block (replacing any other); null removes it.
    void Attach(uint8_t fpgaId, uint8_t blockId, CParamBlockIF* block);
    // Removes every entry that names block.
    void Detach(const CParamBlockIF* block);
    void Clear() { mBlocks.clear(); }
    // Null when none is kept for the parameter block.
    CParamBlockIF* Find(uint8_t fpgaId, uint8_t blockId) const;

    // Reads every kept block of a parameter block the module describes, in
    // FPGA then block order, and stops at the first read that fails. False
    // when one failed or the module describes no FPGA. failure, when given,
    // gets the protocol result of the failed read (0 when none failed).
    bool ReadAll(const CModuleInfo& module, CModuleProtocol& protocol, int* failure = nullptr) const;
    // Writes every kept block of a parameter block the module describes;
    // results are not looked at.
    void WriteAll(const CModuleInfo& module, CModuleProtocol& protocol) const;
    // True when the module describes the parameter block. writeResult, when
    // given, gets the protocol result of the write (0 also when no block is kept).
    bool Write(const CModuleInfo& module, CModuleProtocol& protocol, uint8_t fpgaId, uint8_t blockId,
               int* writeResult = nullptr) const;

private:
    std::map<std::pair<uint8_t, uint8_t>, CParamBlockIF*> mBlocks;
};
