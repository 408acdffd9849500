/*
 * Holds the connected module's settings as a configuration block and moves them between that
 * block, the module and settings files. A change takes one path: LeaseToChange refuses or hands
 * out a lease, the word in the block is packed as held, the block is edited in memory, and
 * WriteWord sends the whole word and corrects the block if that fails. The engine works on the
 * same block through mParamBlocks, so a block has to be detached there before it is destroyed.
 * Refusals, exchange results and history entries go out through mSink.
 */
#include "app/ModuleSettings.h"

#include "app/DeviceSettingsFile.h"
#include "app/ModuleAnswerState.h"
#include "app/ModuleHistory.h"
#include "app/SessionSink.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "config/SettingsListText.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/StatusCodes.h"

#include <QStringList>

ModuleSettings::ModuleSettings(LinkOwner& link, CCmdEngine& engine, const ModuleAnswerState& answer,
                               SessionSink& sink, QObject* parent)
    : QObject(parent)
    , mLink(link)
    , mEngine(engine)
    , mAnswer(answer)
    , mSink(sink)
{
    // The engine is given the address of a member, so the destructor has to take it back.
    mEngine.SetParamBlocks(&mParamBlocks);
}

ModuleSettings::~ModuleSettings()
{
    // Runs in the destructor body because mParamBlocks and mConfigBlock still exist here; members
    // are destroyed only after it.
    Detach();
    mEngine.SetParamBlocks(nullptr);
}

bool ModuleSettings::Connected() const
{
    return mEngine.IsConnected();
}

void ModuleSettings::Detach()
{
    // Only the map's entry goes; mConfigBlock still owns the block, so Detach is no substitute for
    // the reset in RebuildForModuleType.
    if (mConfigBlock)
        mParamBlocks.Detach(mConfigBlock.get());
}

void ModuleSettings::RebuildForModuleType()
{
    // The map holds a raw pointer, so the old block has to leave it before the reset below deletes
    // the block.
    Detach();
    mConfigBlock.reset();
    mConfigBlock.reset(ConfigBlocks::Create(static_cast<int>(mEngine.Module().mTypeId), 0, 0));
    // A type without settings yields no block. Nothing is attached then, and Refusal and
    // SaveRefusal turn requests away for the missing block.
    if (mConfigBlock)
        mParamBlocks.Attach(mConfigBlock->mFpgaId, mConfigBlock->mBlockId, mConfigBlock.get());
    // Emitted even when there is no new block, because pointers to the old one are dangling either
    // way.
    emit ConfigBlockReplaced();
}

bool ModuleSettings::Attached() const
{
    if (!mConfigBlock)
        return false;
    // Two things must hold for this address pair: the module description has a parameter block
    // there, and the map's entry is this very block and not another one.
    const uint8_t fpga = mConfigBlock->mFpgaId;
    const uint8_t block = mConfigBlock->mBlockId;
    return mEngine.Module().GetParamBlock(fpga, block) && mParamBlocks.Find(fpga, block) == mConfigBlock.get();
}

ModuleSettings::Result ModuleSettings::Refuse(const QString& message)
{
    mSink.ShowStatus(message);
    return {false, message};
}

QString ModuleSettings::Refusal(bool needReadable) const
{
    // The first obstacle found gives the text, so the order matters: a missing connection is
    // reported as such and not as a module without settings.
    QString busy;
    if (mLink.Busy(&busy))
        return busy;
    if (!Connected())
        return tr("No module is connected.");
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!mConfigBlock)
        return tr("The connected module has no settings.");
    if (!Attached())
        return tr("The module type description defines no parameter block for the settings; nothing was written.");
    // Connected() and Attached() have passed by now, so what can still fail here is the engine's
    // data configuration being disabled.
    if (needReadable && !SettingsReadable())
        return tr("The module's settings could not be read (%1); nothing was written.").arg(SettingsUnreadableCause());
    return QString();
}

void ModuleSettings::TakeConfigurationReadInBackground(int engineCode)
{
    // Keeps the code and not just success, so a failed background read is also handed to the next
    // refresh.
    mFreshFromStatusRead = true;
    mFreshResult = engineCode;
}

int ModuleSettings::RefreshConfiguration()
{
    const LinkOwner::Lease lease = mSink.ActionLease(mLink);
    if (!lease)
        return EngineStatus::kNotConnected;
    if (!Connected())
        return EngineStatus::kNotConnected;
    if (mAnswer.NotAnswering())
        return mAnswer.LastFailure();
    // The stored result serves once. After a background read that ended with 0, the first refresh
    // returns 0 without an exchange and the second one asks the module again.
    if (mFreshFromStatusRead) {
        mFreshFromStatusRead = false;
        return mFreshResult;
    }
    const int r = lease.Engine().ReadConfiguration();
    mSink.RecordExchange(r);
    return r;
}

bool ModuleSettings::SettingsReadable() const
{
    return Connected() && mEngine.IsDataConfigEnabled() && Attached();
}

QString ModuleSettings::SettingsUnreadableCause() const
{
    if (!Connected())
        return tr("no module is connected");
    if (!Attached())
        return tr("the module type description defines no parameter block for the settings");
    // A recorded failure code of 0 means there is no protocol failure to name, so the text falls
    // back to the disabled data configuration.
    const int failure = mEngine.ConfigurationReadFailure();
    return failure != 0 ? ProtocolFailureText(failure) : FailureText(EngineStatus::kDataConfigDisabled);
}

LinkOwner::Lease ModuleSettings::LeaseToChange(Result* refused)
{
    // The checks run before a lease is held, so the link can still be taken in between; ForAction
    // then refuses and its own text is reported. Callers test the lease, since refused is filled
    // in only when there is none.
    const QString refusal = Refusal(true);
    if (!refusal.isEmpty()) {
        *refused = Refuse(refusal);
        return {};
    }
    LinkOwner::Lease lease = mLink.ForAction();
    if (!lease)
        *refused = Refuse(lease.Refusal());
    return lease;
}

ModuleSettings::Result ModuleSettings::WriteWord(const LinkOwner::Lease& lease, const QByteArray& held)
{
    // Expects the new values already in the block and held packed before they went in.
    // LeaseToChange has made sure that a block exists.
    CCmdEngine& engine = lease.Engine();
    int r = 0;
    if (!engine.WriteConfigBlock(mConfigBlock->mFpgaId, mConfigBlock->mBlockId, &r))
        r = EngineStatus::kFailure;
    mSink.RecordExchange(r);
    if (r == 0)
        return {true, QString()};
    QString message = tr("Writing the settings to the module failed: %1.").arg(FailureText(r));
    // A module that stopped answering is not asked again: the page shows the
    // word it held before.
    if (mAnswer.NotAnswering()) {
        // DecodeWord gets a bare pointer without a length, so held is decoded only when it has
        // exactly the block's word size.
        if (held.size() == mConfigBlock->WordSize())
            mConfigBlock->DecodeWord(reinterpret_cast<const unsigned char*>(held.constData()));
        message += QLatin1Char(' ') + mAnswer.RefusalText();
        mSink.ShowStatus(message);
        return {false, message};
    }
    // The module may or may not have taken the word: show what it holds,
    // or, when it cannot be read, the word it held before.
    const int readBack = engine.ReadConfiguration();
    // A read that succeeds needs no restoring: the engine reads into the attached block, which
    // then shows the module's word, old or new.
    if (readBack != 0) {
        if (held.size() == mConfigBlock->WordSize())
            mConfigBlock->DecodeWord(reinterpret_cast<const unsigned char*>(held.constData()));
        message += QLatin1Char(' ') + tr("The module's settings could not be read back (%1); the page shows the "
                                         "settings read last.").arg(SettingsUnreadableCause());
    }
    mSink.ShowStatus(message);
    return {false, message};
}

ModuleSettings::Result ModuleSettings::WriteSetting(const QString& key, int value)
{
    Result refused;
    const LinkOwner::Lease lease = LeaseToChange(&refused);
    if (!lease)
        return refused;
    // Has to be packed before SetField, or a failed write would restore the changed word.
    const QByteArray held = mConfigBlock->PackWord();
    if (!mConfigBlock->SetField(key, value))
        return Refuse(tr("Unknown setting \"%1\" for %2.").arg(key, mConfigBlock->GroupName()));
    return WriteWord(lease, held);
}

QString ModuleSettings::SaveRefusal() const
{
    // Saving sends nothing, so no lease is taken. Unlike in Refusal, a module that stopped
    // answering is asked about before the connection, so its own text wins even when the engine is
    // no longer connected.
    QString busy;
    if (mLink.Busy(&busy))
        return busy;
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!Connected())
        return tr("No module is connected: there are no settings to save. No file was written.");
    if (!mConfigBlock)
        return tr("The connected module has no settings to save. No file was written.");
    if (!SettingsReadable())
        return tr("The module's settings could not be read (%1); nothing was saved.").arg(SettingsUnreadableCause());
    return QString();
}

ModuleSettings::Result ModuleSettings::SaveSettingsFile(const QString& path)
{
    // Only settings read from the module are saved; any refusal leaves the
    // file as it was.
    const QString refusal = SaveRefusal();
    if (!refusal.isEmpty())
        return Refuse(refusal);
    const QString group = DeviceSettingsFile::GroupName(static_cast<int>(mEngine.Module().mTypeId));
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Write(path, group, mConfigBlock.get());
    if (!r.ok)
        return {false, r.message};
    return {true, QString()};
}

ModuleSettings::Result ModuleSettings::OpenSettingsFile(const QString& path)
{
    Result refused;
    const LinkOwner::Lease lease = LeaseToChange(&refused);
    if (!lease)
        return refused;
    const QByteArray held = mConfigBlock->PackWord();
    const QString from = ModuleHistory::WordText(held);
    // Reads straight into the block, so the word to send is packed only after this has succeeded.
    const DeviceSettingsFile::Result r = DeviceSettingsFile::Read(path, mConfigBlock->GroupName(), *mConfigBlock);
    if (!r.ok) {
        // The target word stays empty in this entry because nothing was sent.
        mSink.RecordHistory(QStringLiteral("settings-file"), from, QString(), false, r.message);
        return {false, r.message};
    }
    // Packed before the write: a failed WriteWord may leave the old word in the block, and the
    // history should name the word that was tried.
    const QString to = ModuleHistory::WordText(mConfigBlock->PackWord());
    Result written = WriteWord(lease, held);
    if (!written.ok) {
        mSink.RecordHistory(QStringLiteral("settings-file"), from, to, false, written.message);
        return written;
    }
    // Values the file gave that no list offers are kept (and written) as
    // they are; the user is told which.
    written.message = SettingsListText::OutOfListNote(SettingsListText::OutOfListKeys(*mConfigBlock));
    if (!written.message.isEmpty())
        mSink.ShowStatus(written.message);
    mSink.RecordHistory(QStringLiteral("settings-file"), from, to, true,
                        written.message.isEmpty() ? path : QStringLiteral("%1: %2").arg(path, written.message));
    return written;
}

ModuleSettings::Result ModuleSettings::RevertSettings()
{
    Result refused;
    const LinkOwner::Lease lease = LeaseToChange(&refused);
    if (!lease)
        return refused;
    const QByteArray held = mConfigBlock->PackWord();
    mConfigBlock->SetDefaults();
    const Result written = WriteWord(lease, held);
    // Here the target word is packed after the write, so it is what the block ended up with. If a
    // failed write restored the old word, both words in the entry are equal.
    mSink.RecordHistory(QStringLiteral("revert"), ModuleHistory::WordText(held),
                        ModuleHistory::WordText(mConfigBlock->PackWord()), written.ok, written.message);
    return written;
}

ModuleSettings::Result ModuleSettings::WriteSettings(const QList<QPair<QString, int>>& values, const QString& source)
{
    Result refused;
    const LinkOwner::Lease lease = LeaseToChange(&refused);
    if (!lease)
        return refused;
    // Every key is checked before the first field is stored, so one unknown key among five leaves
    // the block unchanged. That is also why the results of SetField are not looked at below.
    for (const auto& v : values)
        if (!mConfigBlock->Layout().Find(v.first))
            return Refuse(tr("Unknown setting \"%1\" for %2.").arg(v.first, mConfigBlock->GroupName()));
    const QByteArray held = mConfigBlock->PackWord();
    for (const auto& v : values)
        mConfigBlock->SetField(v.first, v.second);
    const QString to = ModuleHistory::WordText(mConfigBlock->PackWord());
    Result written = WriteWord(lease, held);
    // A failed read after a good write leaves ok true and only adds a note. When the write itself
    // failed, WriteWord has already dealt with the block.
    if (written.ok) {
        // Shows what the module holds now, as after a page's change.
        const int readBack = lease.Engine().ReadConfiguration();
        mSink.RecordExchange(readBack);
        if (readBack != 0)
            written.message = tr("The module's settings could not be read back (%1); the page shows the settings "
                                 "written.").arg(SettingsUnreadableCause());
    }
    QStringList keys;
    for (const auto& v : values)
        keys << v.first;
    mSink.RecordHistory(QStringLiteral("settings-compare"), ModuleHistory::WordText(held), to, written.ok,
                        QStringLiteral("%1: %2%3").arg(source, keys.join(QStringLiteral(", ")),
                                                       written.message.isEmpty() ? QString()
                                                                                 : QStringLiteral("; ") + written.message));
    return written;
}
