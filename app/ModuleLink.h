#pragma once

#include <QString>

#include <memory>

class AppServices;
class CCmdEngine;
class CModuleTypes;

// One serial link with what speaks over it, built in one place: the
// program's services to the engine (which own the link), the module type
// catalog of the installation and the command engine. A session has one for
// its module; a fleet's discovery has one of its own to probe the ports with.
class ModuleLink
{
public:
    // portPattern and baseDir: empty for the defaults (the port pattern in
    // force, the current directory).
    ModuleLink(const QString& portPattern, const QString& baseDir);
    ~ModuleLink();
    ModuleLink(const ModuleLink&) = delete;
    ModuleLink& operator=(const ModuleLink&) = delete;

    AppServices& Services() const { return *mServices; }
    CModuleTypes& Types() const { return *mTypes; }
    CCmdEngine& Engine() const { return *mEngine; }

private:
    std::unique_ptr<AppServices> mServices;
    std::unique_ptr<CModuleTypes> mTypes;
    std::unique_ptr<CCmdEngine> mEngine;
};
