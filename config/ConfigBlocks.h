#pragma once

#include <cstdint>

class CConfigBlockIF;
struct CConfigLayout;

namespace ConfigBlocks
{
// A new block for a module type (1 CKite, 2 CMoth2, 3 CKite3d), owned by the
// caller; null for any other type.
CConfigBlockIF* Create(int typeId, uint8_t fpgaId, uint8_t blockId);

// The description of a module type's settings; null for types without a block.
const CConfigLayout* LayoutFor(int typeId);
}
