/*
 * Drives the connected module through mProtocol and keeps what was learned in mModule.
 * Identification reads the version, status and type, then selects a description. That description
 * supplies the FPGA list which the later version, configuration and update calls walk or search,
 * so selection has to come before them. Protocol results are translated by a From... function
 * chosen for the kind of exchange, because callers expect engine codes. The parameter block map
 * belongs to someone else and is emptied whenever the description changes.
 */
#include "engine/CCmdEngine.h"

#include "catalog/CAssembliesXML.h"
#include "catalog/CAssemblyCatalog.h"
#include "catalog/CModuleTypeXML.h"
#include "catalog/CModuleTypes.h"
#include "catalog/CatalogFiles.h"
#include "catalog/ModuleDescription.h"
#include "catalog/ReleaseSelection.h"
#include "engine/StatusCodes.h"
#include "link/CAppIF.h"
#include "link/CSerialIF.h"
#include "link/Log.h"

#include <memory>

using namespace EngineStatus;

CCmdEngine::CCmdEngine(CSerialIF* serial, CAppIF* app, CModuleTypes* moduleTypes, int moduleType)
    : mSerial(serial)
    , mApp(app)
    , mProtocol(serial, this)
    , mModuleTypes(moduleTypes)
{
    // The scan has to come first, because SelectModuleType asks HasType. The selection can already
    // empty the block map, which works here since mParamBlocks starts out pointing at the engine's
    // own map.
    if (mModuleTypes)
        mModuleTypes->ScanTypes();
    SelectModuleType(moduleType, CVersion::None());
}

// Asks for the protocol version and nothing else, so mModule and the connection flags keep their
// values. A device that answers with a version other than 1 gives kProtocolMismatch and is not
// marked on the link.
int CCmdEngine::Probe()
{
    unsigned char version = 0;
    if (mProtocol.GetProtocolVersion(version) != 0) {
        // Whatever is behind the port is left as it was when it is closed.
        if (mSerial)
            mSerial->MarkNotAModule();
        return kUnknownDevice;
    }
    return version == 1 ? kOk : kProtocolMismatch;
}

int CCmdEngine::Identify()
{
    unsigned char version = 0;
    mIdentifyFailure = 0;
    if (const int r = mProtocol.GetProtocolVersion(version); r != 0) {
        // The returned code names only the stage that failed; the translated cause is kept here
        // for IdentifyFailure().
        mIdentifyFailure = FromStandard(r);
        return kUnknownDevice;
    }
    if (version != 1)
        return kProtocolMismatch;
    if (const int r = ReadModuleStatus(); r != 0) {
        mIdentifyFailure = FromStandard(r);
        return kNoModuleInformation;
    }

    // Reached only after both version and status were read. A return above this point leaves these
    // four values as the previous identification set them.
    mDataConfigEnabled = false;
    mConfigReadFailure = 0;
    mConnected = true;
    mReportedType = 0;

    int result = kOk;
    if (mModule.mRunState == CModuleInfo::kRunApplication) {
        QString serialNumber;
        mProtocol.GetSerialNumber(serialNumber);
        mModule.mSerialNumber = serialNumber;

        // The result of the release request is not checked, so 255.255 goes on as the release if
        // the call leaves the bytes untouched. The release then decides which assembly
        // SelectModuleType looks for.
        unsigned char major = 255, minor = 255;
        mProtocol.GetReleaseVersion(major, minor);
        const CVersion release(major, minor);
        mModule.mRelease = release;

        QString board;
        mProtocol.GetBoardAssembly(board);
        mModule.mBoardAssembly = board;

        int type = 0;
        const int typeResult = mProtocol.GetModuleType(type);
        // Leaves before ModuleIdentified() is called, with mConnected still true and mReportedType
        // still 0.
        if (typeResult != 0)
            return FromModuleTypeRequest(typeResult);
        mReportedType = type;

        // A module whose type reads 0 has no type yet (as in safe boot).
        if (type == 0) {
            mModule.mTypeId = 0;
        } else {
            if (mModuleTypes && mModuleTypes->HasType(type)) {
                mModule.mTypeId = static_cast<uint32_t>(type);
            } else {
                // An uninstalled type is refused in normal mode: type 5 gives kBadModuleType, type
                // 2 gives kTypeSupportNotInstalled. In manufacturing mode both carry on as type 0,
                // while mReportedType keeps the 5 or 2.
                if (type >= 4 && !mApp->IsManufacturingMode()) {
                    mConnected = false;
                    return kBadModuleType;
                }
                if (!mApp->IsManufacturingMode()) {
                    mConnected = false;
                    return kTypeSupportNotInstalled;
                }
                type = 0;
                mModule.mTypeId = 0;
            }
        }
        // Must precede the two reads below, since both work from the FPGAs in mModule, which the
        // description fills.
        SelectModuleType(type, release);

        QString name;
        mProtocol.GetModuleName(name);
        mModule.mName = name;

        ReadInstalledVersions();
        result = ReadConfiguration();
    } else {
        // Without a running application these values are not asked for, so they are cleared lest
        // those of an earlier module remain. The module still counts as connected and the result
        // is kOk.
        mModule.mTypeId = 0;
        mModule.mBoardAssembly.clear();
        mModule.mName.clear();
        mModule.mSerialNumber.clear();
        mModule.mRelease = CVersion(0, 0);
        SelectModuleType(0, CVersion::None());
        result = kOk;
    }
    // Also sent when the configuration could not be read, so a listener may find the module
    // identified but its data configuration disabled.
    mApp->ModuleIdentified();
    return result;
}

// Writes a type and release to the module, then its description header and parameter blocks. The
// run state checked first is the one from the last status read. kOk means that the type was set
// and the status read; the results of the later writes are not passed on.
int CCmdEngine::ConfigureModule(int type, CVersion release)
{
    if (mModule.mRunState != CModuleInfo::kRunApplication)
        return kNotRunningApplication;
    const int typeResult = mProtocol.SetModuleType(type);
    if (typeResult != 0)
        return FromStandard(typeResult);
    mProtocol.SetReleaseVersion(release.mMajor, release.mMinor);
    mModule.mTypeId = static_cast<uint32_t>(type);
    // The header below is built from mModule, so the new description has to be in place before it
    // is written.
    SelectModuleType(type, release);
    if (ReadModuleStatus() != 0)
        return kNoModuleInformation;
    WriteConfigHeader();
    ReadInstalledVersions();
    mParamBlocks->WriteAll(mModule, mProtocol);
    return kOk;
}

// Finds the assembly for the release in the type's catalog and loads its description into mModule.
// If that fails, the present description stays only when it belongs to the same type: with type 2
// described, a failed selection of 2 keeps its FPGAs, whereas a failed selection of 3 clears them
// and sets mDescribedType to -1.
void CCmdEngine::SelectModuleType(int type, CVersion release)
{
    bool loaded = false;
    if (mModuleTypes && mModuleTypes->HasType(type)) {
        CAssemblyCatalog catalog;
        LoadAssemblyCatalog(type, catalog);
        const CAssemblyInfo* assembly = FindAssemblyByRelease(catalog, release);
        // A description named outside the type's folder is not read.
        if (assembly && CatalogFiles::Refusal(mApp->GetBaseDirectory(), mModuleTypes->GetTypeFolder(type),
                                              assembly->mModuleTypeFile).isEmpty()) {
            std::unique_ptr<CModuleTypeXMLIF> reader(mApp->CreateModuleTypeReader());
            if (reader) {
                const QString path =
                    QStringLiteral("%1/%2").arg(mApp->GetBaseDirectory(), assembly->mModuleTypeFile);
                LoadModuleDescription(mModule, reader.get(), path);
                DropParamBlocks();
                loaded = true;
            }
        }
    }
    // Without a description of its own the module keeps none of another
    // type's: its FPGAs and parameter blocks would take that type's
    // configuration words.
    if (loaded)
        mDescribedType = type;
    else if (mDescribedType != type) {
        mModule.mFpgas.clear();
        DropParamBlocks();
        mDescribedType = -1;
    }
    // Set even when no description was loaded, and before the notification, so that listeners
    // already see the new type.
    mModule.mTypeId = static_cast<uint32_t>(type);
    if (mApp)
        mApp->ModuleTypeChanged();
}

// Leaves the catalog untouched for an uninstalled type or when no reader is supplied. A failed
// load is only logged, and the catalog is still filled from whatever the reader holds.
void CCmdEngine::LoadAssemblyCatalog(int type, CAssemblyCatalog& catalog)
{
    if (!mModuleTypes || !mModuleTypes->HasType(type))
        return;
    std::unique_ptr<CAssembliesXMLIF> reader(mApp->CreateAssembliesReader());
    if (!reader)
        return;
    // Joined without a separator, so GetTypeFolder must return a path that ends in one.
    const QString path = mModuleTypes->GetTypeFolder(type) + QStringLiteral("assembly.xml");
    if (!reader->Load(path))
        qCDebug(lcEngine) << reader->TakeErrorText();
    catalog.Fill(reader.get());
    // Entries naming files outside the type's folder stay in the catalog,
    // marked: an update of such an assembly is refused with the error.
    for (const QString& refusal : catalog.RefuseFilesOutside(mApp->GetBaseDirectory(), mModuleTypes->GetTypeFolder(type)))
        qCWarning(lcCatalog).noquote() << path << refusal;
}

// A failed read keeps the version known before.
void CCmdEngine::ReadFpgaRevisionInto(CFpgaInfo& fpga)
{
    unsigned char major = 0, minor = 0;
    if (mProtocol.ReadFpgaRevision(fpga.mInterface, fpga.mDeviceId, fpga.mFirmwareRevisionStart, major, minor) == 0)
        fpga.mInstalledVersion = CVersion(major, minor);
}

void CCmdEngine::ReadLutRevisionInto(const CFpgaInfo& fpga, CLookupTableInfo& table)
{
    unsigned char major = 0, minor = 0;
    // The revision is read one address past the table's start, so a table starting at 100 is asked
    // at 101. The device addressed is the FPGA's, not the table's own mDeviceId.
    if (mProtocol.ReadLutRevision(fpga.mInterface, fpga.mDeviceId, table.mId, table.mStart + 1, major, minor) == 0)
        table.mInstalledVersion = CVersion(major, minor);
}

// The first FPGA that fails to answer ends the whole pass, and those after it keep their earlier
// versions. A failing lookup table does not stop it.
void CCmdEngine::ReadInstalledVersions()
{
    for (auto& [id, fpga] : mModule.mFpgas) {
        unsigned char major = 0, minor = 0;
        if (mProtocol.ReadFpgaRevision(fpga.mInterface, fpga.mDeviceId, fpga.mFirmwareRevisionStart, major, minor)
            != 0)
            return;
        fpga.mInstalledVersion = CVersion(major, minor);
        for (auto& [lutId, table] : fpga.mLookupTables)
            ReadLutRevisionInto(fpga, table);
    }
}

int CCmdEngine::ReadModuleStatus()
{
    CModuleProtocol::ModuleStatus status;
    const int result = mProtocol.GetModuleStatus(status);
    if (result != 0)
        return result;
    // mModule changes only after a successful read, so versions, flag and run state always come
    // from the same answer.
    mModule.mSafeBoot.mVersion = CVersion(status.mSafeBootMajor, status.mSafeBootMinor);
    mModule.mCncApp.mVersion = CVersion(status.mCncAppMajor, status.mCncAppMinor);
    mModule.mStatusFlag = status.mStatusFlag;
    mModule.mRunState = status.mRunState;
    return 0;
}

void CCmdEngine::DropParamBlocks()
{
    // The blocks stood for parameter blocks of the description just replaced.
    mParamBlocks->Clear();
}

int CCmdEngine::ReadConfiguration()
{
    int failure = 0;
    const bool ok = mParamBlocks->ReadAll(mModule, mProtocol, &failure);
    // Kept as the raw protocol result, unlike mIdentifyFailure, which is already translated.
    mConfigReadFailure = failure;
    mDataConfigEnabled = ok;
    return ok ? kOk : kDataConfigDisabled;
}

int CCmdEngine::WriteConfigHeader()
{
    QByteArray image;
    mModule.AppendDescription(image);
    return FromStandard(mProtocol.WriteConfigHeader(image));
}

bool CCmdEngine::WriteConfigBlock(int fpgaId, int blockId, int* writeResult)
{
    int r = 0;
    // Ids are cut to one byte, so 257 would address FPGA 1.
    const uint8_t fpga = static_cast<uint8_t>(fpgaId);
    const uint8_t block = static_cast<uint8_t>(blockId);
    const bool exists = mParamBlocks->Write(mModule, mProtocol, fpga, block, &r);
    // If no block exists and r stays 0, this is merely the translation of 0; the return value has
    // to be looked at first.
    if (writeResult)
        *writeResult = FromStandard(r);
    return exists;
}

int CCmdEngine::GetModuleName(QString& text)
{
    return FromStandard(mProtocol.GetModuleName(text));
}

int CCmdEngine::SetModuleName(const QString& text)
{
    // The local copy is changed before the write and keeps the new text even if the module rejects
    // it.
    mModule.mName = text;
    return FromStandard(mProtocol.SetModuleName(text));
}

int CCmdEngine::SetBoardAssembly(const QString& text)
{
    mModule.mBoardAssembly = text;
    return FromStandard(mProtocol.SetBoardAssembly(text));
}

int CCmdEngine::GetSerialNumber(QString& text)
{
    return FromStandard(mProtocol.GetSerialNumber(text));
}

int CCmdEngine::SetSerialNumber(const QString& text)
{
    mModule.mSerialNumber = text;
    return FromStandard(mProtocol.SetSerialNumber(text));
}

int CCmdEngine::SetReleaseVersion(int major, int minor)
{
    const int result = mProtocol.SetReleaseVersion(major, minor);
    // Unlike the name and serial number, the release is taken over only once the module has
    // accepted it.
    if (result == 0)
        mModule.mRelease = CVersion(static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
    return FromStandard(result);
}

int CCmdEngine::RebootModule()
{
    return FromReboot(mProtocol.RebootModule());
}

int CCmdEngine::ReadDeviceMemory(int interface, int device, unsigned address, unsigned char* buffer, int count)
{
    return FromDeviceMemory(mProtocol.ReadDeviceMemory(interface, device, address, buffer, count));
}

int CCmdEngine::WriteDeviceMemory(int interface, int device, unsigned address, const unsigned char* data,
                                  int count)
{
    return FromDeviceMemory(mProtocol.WriteDeviceMemory(interface, device, address, data, count));
}

int CCmdEngine::WriteRegister(int interface, int device, unsigned address, unsigned char value)
{
    // Sent as a block of one byte; the pointer is to the parameter and is valid only during this
    // call.
    return WriteDeviceMemory(interface, device, address, &value, 1);
}

int CCmdEngine::UpdateCncApp(std::istream& stream, long long size)
{
    return FromFirmware(mProtocol.UpdateCncApp(stream, size));
}

// After a successful update only this FPGA's revision is read back. A failure of that read does
// not alter the result: kOk is returned and the old version stays in mModule.
int CCmdEngine::UpdateFpga(int fpgaId, std::istream& stream, unsigned size)
{
    const uint8_t id = static_cast<uint8_t>(fpgaId);
    const int result = mProtocol.UpdateFpga(mModule.GetFirmwareInterface(id), mModule.GetFirmwareDeviceId(id),
                                            mModule.GetFirmwareStart(id), stream, size);
    if (result != 0)
        return FromFpga(result);
    if (CFpgaInfo* fpga = mModule.GetFpga(id))
        ReadFpgaRevisionInto(*fpga);
    return kOk;
}

int CCmdEngine::UpdateLut(int fpgaId, int lutId, std::istream& stream, unsigned size)
{
    CFpgaInfo* fpga = mModule.GetFpga(static_cast<uint8_t>(fpgaId));
    // An FPGA or table that the description lacks is not treated as an error: nothing is sent, the
    // stream is not read and the result is kOk.
    if (!fpga)
        return kOk;
    CLookupTableInfo* table = fpga->GetLookupTable(static_cast<uint8_t>(lutId));
    if (!table)
        return kOk;
    // The write needs both device ids, the FPGA's and the table's, as well as the register start
    // that the FPGA's tables share.
    const int result = mProtocol.UpdateLut(fpga->mInterface, fpga->mDeviceId, table->mDeviceId,
                                           fpga->mLookupTableRegisterStart, table->mStart, stream, size);
    if (result != 0)
        return FromFirmware(result);
    ReadLutRevisionInto(*fpga, *table);
    return kOk;
}
