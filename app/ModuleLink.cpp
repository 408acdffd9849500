/*
 * Builds the services, then the type catalog from their base directory, then the engine that
 * points to both; destruction drops the engine first, while both still exist.
 */
#include "app/ModuleLink.h"

#include "catalog/CModuleTypes.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"

ModuleLink::ModuleLink(const QString& portPattern, const QString& baseDir)
    : mServices(std::make_unique<AppServices>(portPattern))
{
    mServices->SetBaseDirectory(baseDir);
    mTypes = std::make_unique<CModuleTypes>(mServices->GetBaseDirectory());
    mEngine = std::make_unique<CCmdEngine>(mServices->GetSerialIF(), mServices.get(), mTypes.get(), 0);
}

ModuleLink::~ModuleLink()
{
    // The engine holds pointers to the services and the catalog.
    mEngine.reset();
}
