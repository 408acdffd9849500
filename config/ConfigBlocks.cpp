/*
 * Maps a module type to its settings block or to the description of its settings. The two switches
 * cover the same types; a new model has to be added to both.
 */
#include "config/ConfigBlocks.h"

#include "catalog/CatalogNames.h"
#include "config/CKite.h"
#include "config/CKite3d.h"
#include "config/CMoth2.h"

namespace ConfigBlocks
{
CConfigBlockIF* Create(int typeId, uint8_t fpgaId, uint8_t blockId)
{
    switch (typeId) {
    case CatalogNames::kTypeKite3G:
        return new CKite(fpgaId, blockId);
    case CatalogNames::kTypeMoth2:
        return new CMoth2(fpgaId, blockId);
    case CatalogNames::kTypeKite3D:
        return new CKite3d(fpgaId, blockId);
    default:
        return nullptr;
    }
}

// Returns the very table that the model's Description() refers to, so the caller must not delete
// it.
const CConfigLayout* LayoutFor(int typeId)
{
    switch (typeId) {
    case CatalogNames::kTypeKite3G:
        return &CKite::Description();
    case CatalogNames::kTypeMoth2:
        return &CMoth2::Description();
    case CatalogNames::kTypeKite3D:
        return &CKite3d::Description();
    default:
        return nullptr;
    }
}
}
