#pragma once

#include <QString>

class CAssembliesXMLIF;
class CModuleTypeXMLIF;
class CSerialIF;

// Services the command engine and the lower layers need from the application.
class CAppIF
{
public:
    virtual ~CAppIF() = default;

    // The engine selected a module type: the owner rebuilds the configuration
    // block and keeps it for the engine again. Called on the thread that
    // drives the engine.
    virtual void ModuleTypeChanged() = 0;
    // The engine finished identifying a module. Called on the engine's thread.
    virtual void ModuleIdentified() = 0;
    virtual void ModuleDisconnected() = 0;
    virtual bool IsManufacturingMode() = 0;
    // Readers belong to the caller, who deletes them.
    virtual CModuleTypeXMLIF* CreateModuleTypeReader() = 0;
    virtual CAssembliesXMLIF* CreateAssembliesReader() = 0;
    // The link stays owned by the services object.
    virtual CSerialIF* GetSerialIF() = 0;
    virtual QString GetBaseDirectory() = 0;
};
