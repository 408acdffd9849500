/*
 * Event calls pass straight through to the handler stored for them, on the caller's thread, and
 * are dropped when none is set. The two catalog readers are made fresh on each request, while the
 * serial link is created once and lives as long as the object.
 */
#include "engine/AppServices.h"

#include "catalog/CAssembliesXML.h"
#include "catalog/CModuleTypeXML.h"
#include "engine/RunMode.h"
#include "link/Log.h"
#include "link/SerialLinks.h"

#include <QDir>

AppServices::AppServices(const QString& portPattern)
    : mSerialIF(CreateSerialLink(portPattern))
{
}

void AppServices::NotifyDeviceArrival(const QString& path)
{
    qCDebug(lcLink) << "DeviceChangedCallback - SystemDeviceChange_Added" << path;
    // Calling an empty std::function throws, so the check lets events arrive before a handler is
    // set.
    if (mOnDeviceArrival)
        mOnDeviceArrival(path);
}

void AppServices::NotifyDeviceRemoval(const QString& path)
{
    qCDebug(lcLink) << "DeviceChangedCallback - SystemDeviceChange_Removed" << path;
    if (mOnDeviceRemoval)
        mOnDeviceRemoval(path);
}

void AppServices::ModuleTypeChanged()
{
    if (mOnModuleTypeChanged)
        mOnModuleTypeChanged();
}

void AppServices::ModuleIdentified()
{
    if (mOnModuleIdentified)
        mOnModuleIdentified();
}

void AppServices::ModuleDisconnected()
{
    qCDebug(lcLink) << "DisConnection";
}

bool AppServices::IsManufacturingMode()
{
    return IsManufacturingRunMode();
}

CModuleTypeXMLIF* AppServices::CreateModuleTypeReader()
{
    // The caller takes ownership of the new reader.
    return new CModuleTypeXML();
}

CAssembliesXMLIF* AppServices::CreateAssembliesReader()
{
    return new CAssembliesXML();
}

QString AppServices::GetBaseDirectory()
{
    // The working directory is looked up at each call, so it is not frozen at start.
    return mBaseDirectory.isEmpty() ? QDir::currentPath() : mBaseDirectory;
}
