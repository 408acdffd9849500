// The settings of the connected model: reading them from the module, changing
// one, settings files and factory settings. Settings reach the module or a
// file only when they were read from the module; every refusal and failure
// is reported with its cause.
#include "app/CDeviceController.h"

#include "app/DeviceSettingsFile.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/StatusCodes.h"

#include <QCoreApplication>

namespace
{

// Looks the texts up under the "MainWindow" translation context; the class's own tr() would search
// under the class name and miss entries filed there.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

}

// True only if the engine's module description holds this very block object under the block's two
// ids. WriteConfigBlock is given just the ids, so a block that is not the one filed there could be
// edited here without the edit being what gets written.
bool CDeviceController::ConfigBlockAttached() const
{
    if (!mConfigBlock)
        return false;
    const CFpgaInfo* fpga = mEngine->mModule.GetFpga(mConfigBlock->mFpgaId);
    if (!fpga)
        return false;
    const auto it = fpga->mParamBlocks.find(mConfigBlock->mBlockId);
    return it != fpga->mParamBlocks.end() && it->second.mConfigBlock == mConfigBlock.get();
}

// Puts the same text on the status line and into the result, so a caller need not show it again.
CDeviceController::SettingsResult CDeviceController::Refuse(const QString& message)
{
    ShowStatus(message);
    return {false, message};
}

// Returns the first reason against touching the settings, or an empty text if there is none. The
// order matters: the null check on mConfigBlock precedes ConfigBlockAttached so that a module
// without settings gets its own message, and callers may use mConfigBlock once the text is empty.
QString CDeviceController::SettingsRefusal(bool needReadable) const
{
    QString busy;
    if (LinkBusy(&busy))
        return busy;
    if (!IsConnected())
        return Tr("No module is connected.");
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!mConfigBlock)
        return Tr("The connected module has no settings.");
    if (!ConfigBlockAttached())
        return Tr("The module type description defines no parameter block for the settings; nothing was written.");
    if (needReadable && !SettingsReadable())
        return Tr("The module's settings could not be read; nothing was written.");
    return QString();
}

int CDeviceController::RefreshConfiguration()
{
    // Ends a status read first, as it would use the same link that is tested next.
    StopStatusRead();
    QString busy;
    if (LinkBusy(&busy)) {
        ShowStatus(busy);
        return EngineStatus::kNotConnected;
    }
    if (!IsConnected())
        return EngineStatus::kNotConnected;
    if (mAnswer.NotAnswering())
        return mAnswer.LastFailure();
    // The flag is good for one call: settings already fetched are not read twice, and the stored
    // result of that read is returned. The next call goes to the module again.
    if (mFreshSettings) {
        mFreshSettings = false;
        return mRecoveryConfigResult;
    }
    const int r = mEngine->ReadConfiguration();
    // Each exchange's result feeds the answer state, which can turn the module to "not answering"
    // and make later calls stop early.
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    return r;
}

bool CDeviceController::SettingsReadable() const
{
    return IsConnected() && mEngine->mDataConfigEnabled && ConfigBlockAttached();
}

// Sends the block as it stands in memory. It checks nothing itself, so callers must first get an
// empty text from SettingsRefusal; otherwise mConfigBlock may be null.
CDeviceController::SettingsResult CDeviceController::WriteConfigWord()
{
    StopStatusRead();
    int r = 0;
    // r starts at 0, which means success, so a false return has to overwrite it or the failure
    // would pass for a completed write.
    if (!mEngine->WriteConfigBlock(mConfigBlock->mFpgaId, mConfigBlock->mBlockId, &r))
        r = EngineStatus::kFailure;
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    if (r == 0)
        return {true, QString()};
    // A module that stopped answering is not asked again.
    if (mAnswer.NotAnswering())
        return {false, mAnswer.RefusalText()};
    // The module may or may not have taken the word: show what it holds.
    const int readBack = mEngine->ReadConfiguration();
    // The text names the write error r, not the result of reading back; a failed read-back only
    // adds a second sentence.
    QString message = Tr("Writing the settings to the module failed: %1.").arg(FailureText(r));
    if (readBack != 0)
        message += QLatin1Char(' ') + Tr("The module's settings could not be read back.");
    ShowStatus(message);
    return {false, message};
}

CDeviceController::SettingsResult CDeviceController::WriteSetting(const QString& key, int value)
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    // The value is changed in memory first and then the block is sent. An unknown key stops here,
    // before anything reaches the module.
    if (!mConfigBlock->SetField(key, value))
        return Refuse(Tr("Unknown setting \"%1\" for %2.").arg(key, mConfigBlock->GroupName()));
    return WriteConfigWord();
}

CDeviceController::SettingsResult CDeviceController::SaveSettingsFile(const QString& path)
{
    QString busy;
    if (LinkBusy(&busy))
        return Refuse(busy);
    if (mAnswer.NotAnswering())
        return Refuse(mAnswer.RefusalText());
    const QString group = DeviceSettingsFile::GroupName(static_cast<int>(mEngine->mModule.mTypeId));
    CConfigBlockIF* block = nullptr;
    QString note;
    // Having no module or no settings is not a refusal: block stays null, the file is written
    // without settings, and the result is a success that carries a note. Settings that exist but
    // could not be read do refuse, since the file would hold values that are not the module's.
    if (!IsConnected() || !mConfigBlock) {
        note = Tr("No settings to save; the file holds none.");
    } else if (!SettingsReadable()) {
        return Refuse(Tr("The module's settings could not be read; nothing was saved."));
    } else {
        block = mConfigBlock.get();
    }
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(path, group, block);
    if (!r.ok)
        return {false, r.message};
    return {true, note};
}

CDeviceController::SettingsResult CDeviceController::OpenSettingsFile(const QString& path)
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    // The file is read straight into the live block. On failure the method returns before
    // WriteConfigWord, so nothing is sent to the module.
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Read(path, mConfigBlock->GroupName(), *mConfigBlock);
    if (!r.ok)
        return {false, r.message};
    return WriteConfigWord();
}

CDeviceController::SettingsResult CDeviceController::RevertSettings()
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    // Defaults are set in memory only; the following write is what brings them to the module.
    mConfigBlock->SetDefaults();
    return WriteConfigWord();
}
