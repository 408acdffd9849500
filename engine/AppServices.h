#pragma once

#include "link/CAppIF.h"
#include "link/CSerialIF.h"

#include <functional>
#include <memory>

// The program's services to the command engine: owns the program's only
// serial link, creates the catalog readers, answers the run mode and the base
// directory, and forwards the engine's notifications and device hot-plug
// events to whoever owns the engine (the main window or the command-line tool).
class AppServices : public CAppIF
{
public:
    using Handler = std::function<void()>;
    using DeviceHandler = std::function<void(const QString& path)>;

    // The link is a port server's (a URL pattern) or the device nodes' (SerialLinks).
    explicit AppServices(const QString& portPattern = QString());

    void SetModuleTypeChangedHandler(Handler handler) { mOnModuleTypeChanged = std::move(handler); }
    void SetModuleIdentifiedHandler(Handler handler) { mOnModuleIdentified = std::move(handler); }
    // Hot-plug: a device node matching the port pattern appeared or went away.
    void SetDeviceArrivalHandler(DeviceHandler handler) { mOnDeviceArrival = std::move(handler); }
    void SetDeviceRemovalHandler(DeviceHandler handler) { mOnDeviceRemoval = std::move(handler); }
    void NotifyDeviceArrival(const QString& path);
    void NotifyDeviceRemoval(const QString& path);

    // The base directory; empty means the current working directory.
    void SetBaseDirectory(const QString& dir) { mBaseDirectory = dir; }

    CSerialIF& SerialLink() { return *mSerialIF; }

    void ModuleTypeChanged() override;
    void ModuleIdentified() override;
    void ModuleDisconnected() override;
    bool IsManufacturingMode() override;
    CModuleTypeXMLIF* CreateModuleTypeReader() override;
    CAssembliesXMLIF* CreateAssembliesReader() override;
    CSerialIF* GetSerialIF() override { return mSerialIF.get(); }
    QString GetBaseDirectory() override;

private:
    std::unique_ptr<CSerialIF> mSerialIF;
    QString mBaseDirectory;
    Handler mOnModuleTypeChanged;
    Handler mOnModuleIdentified;
    DeviceHandler mOnDeviceArrival;
    DeviceHandler mOnDeviceRemoval;
};
