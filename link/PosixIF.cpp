/*
 * Connects device and module events, run-mode checks, catalog readers and style sheets to the rest
 * of the program. Events go straight to the stored callbacks on the calling thread, and an event
 * whose callback is unset is dropped.
 */
#include "link/PosixIF.h"

#include "app/RunMode.h"
#include "catalog/CAssembliesXML.h"
#include "catalog/CModuleTypeXML.h"
#include "link/Log.h"

#include <QDir>

PosixIF::PosixIF(const QString& portPattern)
    : mSerialIF(portPattern)
{
}

void PosixIF::NotifyDeviceArrival(const QString& path)
{
    qCDebug(lcLink) << "DeviceChangedCallback - SystemDeviceChange_Added" << path;
    if (mOnDeviceArrival)
        mOnDeviceArrival(path);
}

void PosixIF::NotifyDeviceRemoval(const QString& path)
{
    qCDebug(lcLink) << "DeviceChangedCallback - SystemDeviceChange_Removed" << path;
    if (mOnDeviceRemoval)
        mOnDeviceRemoval(path);
}

void PosixIF::ModuleTypeChanged()
{
    if (mOnModuleTypeChanged)
        mOnModuleTypeChanged();
}

void PosixIF::ModuleIdentified()
{
    if (mOnModuleIdentified)
        mOnModuleIdentified();
}

void PosixIF::ModuleDisconnected()
{
    // No callback here: a disconnection is only logged.
    qCDebug(lcLink) << "DisConnection";
}

bool PosixIF::IsManufacturingMode()
{
    return IsManufacturingRunMode();
}

bool PosixIF::IsDeveloperMode()
{
    return IsDeveloperRunMode();
}

CModuleTypeXMLIF* PosixIF::CreateModuleTypeReader()
{
    // No pointer is kept here, so deleting the reader falls to the caller; the same holds for
    // CreateAssembliesReader.
    return new CModuleTypeXML();
}

CAssembliesXMLIF* PosixIF::CreateAssembliesReader()
{
    return new CAssembliesXML();
}

QString PosixIF::GetBaseDirectory()
{
    // The current directory is looked up at each call, so without a set base the result follows a
    // change of directory.
    return mBaseDirectory.isEmpty() ? QDir::currentPath() : mBaseDirectory;
}

QString PosixIF::GetWindowStyleSheet()
{
    return QStringLiteral("font: 9pt \"Arial\";");
}

QString PosixIF::GetApplicationStyleSheet()
{
    return QStringLiteral("QComboBox{ margin: 3px; padding-left: 5px; } QPushButton { max-height: 23px;}");
}

QString PosixIF::GetPageStyleSheet()
{
    return GetWindowStyleSheet();
}
