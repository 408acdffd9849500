#pragma once

#include "engine/ParamBlockMap.h"
#include "threads/LinkOwner.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class CCmdEngine;
class CConfigBlockIF;
class ModuleAnswerState;
class SessionSink;

// The settings of the connected model: its configuration block (rebuilt for
// every module type), reading them from the module, changing one, settings
// files, factory settings and the Compare dialog's several at once. Settings
// reach the module or a file only when they were read from the module; every
// refusal and failure is reported with its cause. Lives on the session's
// thread; every exchange holds a lease on the link.
class ModuleSettings : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        bool ok = false;
        QString message; // why it was refused or failed; on success an optional note
    };

    ModuleSettings(LinkOwner& link, CCmdEngine& engine, const ModuleAnswerState& answer, SessionSink& sink,
                   QObject* parent = nullptr);
    ~ModuleSettings() override;

    // The model's block, or none for a module type without settings.
    CConfigBlockIF* ConfigBlock() const { return mConfigBlock.get(); }
    // A new module type is known: the block is rebuilt for it (possibly to
    // none) and attached to the module description; ConfigBlockReplaced follows.
    void RebuildForModuleType();
    // The module description no longer points at the block (before it goes).
    void Detach();

    // Reads the configuration word(s) from the module; returns the engine code.
    int RefreshConfiguration();
    // A status read that found the module answering again read its
    // configuration too: the next refresh takes that result instead of
    // asking the module again.
    void TakeConfigurationReadInBackground(int engineCode);
    void ForgetConfigurationReadInBackground() { mFreshFromStatusRead = false; }
    // The settings shown are the module's: the last configuration read
    // succeeded and the model's block is attached to the module description.
    bool SettingsReadable() const;
    // Why the settings are not readable, in words for "could not be read (...)".
    QString SettingsUnreadableCause() const;
    // Stores value into the field of the settings file key and writes the
    // whole configuration word. Refused when not connected, when the settings
    // could not be read or while the link is busy.
    Result WriteSetting(const QString& key, int value);
    // Why Save would write no file; empty when it can save.
    QString SaveRefusal() const;
    // Writes the model's group into path; the old file stays until the new
    // content is complete. Refused (the file untouched) for SaveRefusal().
    Result SaveSettingsFile(const QString& path);
    // Loads the model's group of path and writes the whole word (files that
    // are not regular, too large or lack the group are refused, nothing
    // sent). On success the message names the settings whose values no list
    // offers (empty when none).
    Result OpenSettingsFile(const QString& path);
    // Factory settings, written to the module.
    Result RevertSettings();
    // Stores several fields (settings file key, raw value), writes the whole
    // word once and reads it back (the Compare dialog's Apply). An unknown
    // key refuses all, sending nothing.
    Result WriteSettings(const QList<QPair<QString, int>>& values, const QString& source);

signals:
    // The block was rebuilt for a new module type (possibly to none):
    // pointers from ConfigBlock() taken before are gone.
    void ConfigBlockReplaced();

private:
    bool Connected() const;
    bool Attached() const;
    // Common refusals of the operations that change settings; empty when allowed.
    QString Refusal(bool needReadable) const;
    Result Refuse(const QString& message);
    // The lease for a change of the settings, or none with the refusal
    // (shown) in refused.
    LinkOwner::Lease LeaseToChange(Result* refused);
    // Writes the whole word under lease; on failure reads the module's word
    // back so that the block shows what the module holds, or, when that read
    // fails too, restores held (the word before the change).
    Result WriteWord(const LinkOwner::Lease& lease, const QByteArray& held);

    LinkOwner& mLink;
    CCmdEngine& mEngine; // read here; its exchanges go through a lease
    const ModuleAnswerState& mAnswer;
    SessionSink& mSink;
    std::unique_ptr<CConfigBlockIF> mConfigBlock;
    // The block by parameter block; the engine reads and writes the
    // configuration through it.
    ParamBlockMap mParamBlocks;
    bool mFreshFromStatusRead = false;
    int mFreshResult = 0;
};
