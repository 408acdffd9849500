// The settings of the connected model: reading them from the module, changing
// one, settings files and factory settings. Settings reach the module or a
// file only when they were read from the module; every refusal and failure
// is reported with its cause.
#include "app/ModuleSession.h"

#include "app/DeviceSettingsFile.h"
#include "app/ModuleHistory.h"
#include "config/CConfigBlockIF.h"
#include "config/SettingsListText.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/StatusCodes.h"

#include <QCoreApplication>

// True only when the session's block is the very object registered in mParamBlocks under its FPGA
// and block ids, and the module description has a parameter block there too. The pointer
// comparison matters because WriteConfigWord passes the engine ids alone: with another object
// under the same ids, the values edited here would not be the ones looked up there.
bool ModuleSession::ConfigBlockAttached() const
{
    if (!mConfigBlock)
        return false;
    const uint8_t fpga = mConfigBlock->mFpgaId;
    const uint8_t block = mConfigBlock->mBlockId;
    return mEngine->Module().GetParamBlock(fpga, block) && mParamBlocks.Find(fpga, block) == mConfigBlock.get();
}

// Shows the refusal and returns it as a failed result, so a caller can leave with one return
// statement before it has changed the block or used the link.
ModuleSession::SettingsResult ModuleSession::Refuse(const QString& message)
{
    ShowStatus(message);
    return {false, message};
}

// Returns the first reason that forbids a settings operation, or an empty string when there is
// none. The order counts: the later checks presume a connected module and a non-null mConfigBlock,
// and callers dereference mConfigBlock as soon as the answer is empty.
QString ModuleSession::SettingsRefusal(bool needReadable) const
{
    QString busy;
    if (LinkBusy(&busy))
        return busy;
    if (!IsConnected())
        return QCoreApplication::translate("ModuleSession", "No module is connected.");
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!mConfigBlock)
        return QCoreApplication::translate("ModuleSession", "The connected module has no settings.");
    if (!ConfigBlockAttached())
        return QCoreApplication::translate("ModuleSession", "The module type description defines no parameter block for the settings; nothing was written.");
    // SettingsReadable also tests the connection and the attached block, but both have passed by
    // now, so a failure here means the engine holds its data configuration disabled.
    if (needReadable && !SettingsReadable())
        return QCoreApplication::translate("ModuleSession", "The module's settings could not be read (%1); nothing was written.").arg(SettingsUnreadableCause());
    return QString();
}

// Returns 0 or a status code, and asks the module only when the link is free, the module is
// connected and answering, and no result is waiting to be collected. The outcome of a real read
// goes through mAnswer, so a silent module is noticed here as well as in status reads.
int ModuleSession::RefreshConfiguration()
{
    // Comes before the busy check: on the owner's thread it takes the link back from a background
    // status read. On another thread it does nothing.
    StopStatusRead();
    QString busy;
    if (LinkBusy(&busy)) {
        // The code returned for a busy link is the same as for no connection, so the status text
        // alone tells the user the difference.
        ShowStatus(busy);
        return EngineStatus::kNotConnected;
    }
    if (!IsConnected())
        return EngineStatus::kNotConnected;
    if (mAnswer.NotAnswering())
        return mAnswer.LastFailure();
    // A waiting result is handed out once, without an exchange. Clearing the flag makes the next
    // call read the module again.
    if (mFreshSettings) {
        mFreshSettings = false;
        return mRecoveryConfigResult;
    }
    const int r = mEngine->ReadConfiguration();
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    return r;
}

bool ModuleSession::SettingsReadable() const
{
    return IsConnected() && mEngine->IsDataConfigEnabled() && ConfigBlockAttached();
}

QString ModuleSession::SettingsUnreadableCause() const
{
    if (!IsConnected())
        return QCoreApplication::translate("ModuleSession", "no module is connected");
    if (!ConfigBlockAttached())
        return QCoreApplication::translate("ModuleSession", "the module type description defines no parameter block for the settings");
    // A failure of 0 means no read failure is on record, so the cause given is that data
    // configuration is disabled. The text is a fragment, made to stand in the brackets of the
    // callers' messages.
    const int failure = mEngine->ConfigurationReadFailure();
    return failure != 0 ? ProtocolFailureText(failure) : FailureText(EngineStatus::kDataConfigDisabled);
}

// Sends the block as it stands now. The caller has already changed the fields and passes in held
// the word packed before that change, which is put back when the write fails and the module cannot
// be read. Callers must have passed SettingsRefusal first, as mConfigBlock is used unchecked.
ModuleSession::SettingsResult ModuleSession::WriteConfigWord(const QByteArray& held)
{
    StopStatusRead();
    int r = 0;
    // A false return counts as failure whatever r holds; without this, an r still at 0 would be
    // taken for success.
    if (!mEngine->WriteConfigBlock(mConfigBlock->mFpgaId, mConfigBlock->mBlockId, &r))
        r = EngineStatus::kFailure;
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    if (r == 0)
        return {true, QString()};
    QString message = QCoreApplication::translate("ModuleSession", "Writing the settings to the module failed: %1.").arg(FailureText(r));
    // A module that stopped answering is not asked again: the page shows the
    // word it held before.
    if (mAnswer.NotAnswering()) {
        // DecodeWord gets a bare pointer with no length, so held is decoded only when its size
        // matches the block's word.
        if (held.size() == mConfigBlock->WordSize())
            mConfigBlock->DecodeWord(reinterpret_cast<const unsigned char*>(held.constData()));
        message += QLatin1Char(' ') + mAnswer.RefusalText();
        ShowStatus(message);
        return {false, message};
    }
    // The module may or may not have taken the word: show what it holds,
    // or, when it cannot be read, the word it held before.
    const int readBack = mEngine->ReadConfiguration();
    if (readBack != 0) {
        if (held.size() == mConfigBlock->WordSize())
            mConfigBlock->DecodeWord(reinterpret_cast<const unsigned char*>(held.constData()));
        message += QLatin1Char(' ') + QCoreApplication::translate("ModuleSession", "The module's settings could not be read back (%1); the page shows the "
                                         "settings read last.").arg(SettingsUnreadableCause());
    }
    ShowStatus(message);
    return {false, message};
}

ModuleSession::SettingsResult ModuleSession::WriteSetting(const QString& key, int value)
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    // Packed before SetField, since afterwards the old word is gone from the block. An unknown key
    // ends the call before anything is sent.
    const QByteArray held = mConfigBlock->PackWord();
    if (!mConfigBlock->SetField(key, value))
        return Refuse(QCoreApplication::translate("ModuleSession", "Unknown setting \"%1\" for %2.").arg(key, mConfigBlock->GroupName()));
    return WriteConfigWord(held);
}

QString ModuleSession::SaveRefusal() const
{
    QString busy;
    if (LinkBusy(&busy))
        return busy;
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!IsConnected())
        return QCoreApplication::translate("ModuleSession", "No module is connected: there are no settings to save. No file was written.");
    if (!mConfigBlock)
        return QCoreApplication::translate("ModuleSession", "The connected module has no settings to save. No file was written.");
    if (!SettingsReadable())
        return QCoreApplication::translate("ModuleSession", "The module's settings could not be read (%1); nothing was saved.").arg(SettingsUnreadableCause());
    return QString();
}

ModuleSession::SettingsResult ModuleSession::SaveSettingsFile(const QString& path)
{
    // Only settings read from the module are saved; any refusal leaves the
    // file as it was.
    const QString refusal = SaveRefusal();
    if (!refusal.isEmpty())
        return Refuse(refusal);
    const QString group = DeviceSettingsFile::GroupName(static_cast<int>(mEngine->Module().mTypeId));
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(path, group, mConfigBlock.get());
    if (!r.ok)
        return {false, r.message};
    return {true, QString()};
}

ModuleSession::SettingsResult ModuleSession::OpenSettingsFile(const QString& path)
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    // Read fills the live block directly, so the word for the history and for a failed write must
    // be taken first.
    const QByteArray held = mConfigBlock->PackWord();
    const QString from = ModuleHistory::WordText(held);
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Read(path, mConfigBlock->GroupName(), *mConfigBlock);
    if (!r.ok) {
        RecordHistory(QStringLiteral("settings-file"), from, QString(), false, r.message);
        return {false, r.message};
    }
    // Taken before the write, because a failed write may replace the block's content with the old
    // or the read-back word, and the history should name the word that was attempted.
    const QString to = ModuleHistory::WordText(mConfigBlock->PackWord());
    SettingsResult written = WriteConfigWord(held);
    if (!written.ok) {
        RecordHistory(QStringLiteral("settings-file"), from, to, false, written.message);
        return written;
    }
    // Values the file gave that no list offers are kept (and written) as
    // they are; the user is told which.
    written.message = SettingsListText::OutOfListNote(SettingsListText::OutOfListKeys(*mConfigBlock));
    if (!written.message.isEmpty())
        ShowStatus(written.message);
    RecordHistory(QStringLiteral("settings-file"), from, to, true,
                  written.message.isEmpty() ? path : QStringLiteral("%1: %2").arg(path, written.message));
    return written;
}

ModuleSession::SettingsResult ModuleSession::RevertSettings()
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    const QByteArray held = mConfigBlock->PackWord();
    mConfigBlock->SetDefaults();
    const SettingsResult written = WriteConfigWord(held);
    RecordHistory(QStringLiteral("revert"), ModuleHistory::WordText(held), ModuleHistory::WordText(mConfigBlock->PackWord()),
                  written.ok, written.message);
    return written;
}

// Applies several values as one word and one write. All keys are checked before the first field
// changes, so one unknown key leaves the whole block untouched. If a key occurs twice, the later
// value is set last.
ModuleSession::SettingsResult ModuleSession::WriteSettings(const QList<QPair<QString, int>>& values, const QString& source)
{
    const QString refusal = SettingsRefusal(true);
    if (!refusal.isEmpty())
        return Refuse(refusal);
    for (const auto& v : values)
        if (!mConfigBlock->Layout().Find(v.first))
            return Refuse(QCoreApplication::translate("ModuleSession", "Unknown setting \"%1\" for %2.").arg(v.first, mConfigBlock->GroupName()));
    const QByteArray held = mConfigBlock->PackWord();
    for (const auto& v : values)
        mConfigBlock->SetField(v.first, v.second);
    const QString to = ModuleHistory::WordText(mConfigBlock->PackWord());
    SettingsResult written = WriteConfigWord(held);
    if (written.ok) {
        // Shows what the module holds now, as after a page's change.
        const int readBack = mEngine->ReadConfiguration();
        ApplyAnswerChange(mAnswer.RecordExchange(readBack));
        // A failed read-back leaves written.ok true: the write itself succeeded, so the history
        // says so and carries this text as a note.
        if (readBack != 0)
            written.message = QCoreApplication::translate("ModuleSession", "The module's settings could not be read back (%1); the page shows the settings "
                                 "written.").arg(SettingsUnreadableCause());
    }
    QStringList keys;
    for (const auto& v : values)
        keys << v.first;
    // With source "S" and keys a and b the record reads "S: a, b", and with a message "S: a, b;
    // message".
    RecordHistory(QStringLiteral("settings-compare"), ModuleHistory::WordText(held), to, written.ok,
                  QStringLiteral("%1: %2%3").arg(source, keys.join(QStringLiteral(", ")),
                                                 written.message.isEmpty() ? QString() : QStringLiteral("; ") + written.message));
    return written;
}
