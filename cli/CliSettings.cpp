/*
 * Shows a module's settings and changes one of them by its text. Both entry points need the
 * session's config block and fail when the module has none. A change is worked out on a separate
 * block, written through the session and then shown by the same code that lists settings.
 */
#include "cli/CliSettings.h"

#include "app/ModuleSession.h"
#include "cli/CliOutput.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/CCmdEngine.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <QCoreApplication>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CliSettings)
};

}

using CliOutput::Err;
using CliOutput::Out;

namespace
{

// Drops a single leading underscore, so "_Mode" and "Mode" compare equal and text output shows
// "Mode".
QString PlainKey(const QString& key)
{
    return key.startsWith(QLatin1Char('_')) ? key.mid(1) : key;
}

// Lists the permitted values for an error message, such as 0 = "Off", 1 = "On".
QString Choices(const CSettingDef& def)
{
    QStringList texts;
    for (const CSettingEntry& e : def.mEntries)
        texts << QStringLiteral("%1 = \"%2\"").arg(e.mValue).arg(e.mText);
    return texts.join(QStringLiteral(", "));
}

QString NoSettings(ModuleSession& session)
{
    return Text::tr("The connected module has no settings (module type %1).")
        .arg(session.Engine().Module().mTypeId);
}

}

int PrintSettings(ModuleSession& session, const QString& key, bool json)
{
    CConfigBlockIF* block = session.ConfigBlock();
    if (!block) {
        Err(NoSettings(session));
        return kExitFailure;
    }
    // Checked before readability, so a mistyped key is a usage error even when the module's
    // settings could not be read.
    if (!key.isEmpty() && !block->Layout().Find(key)) {
        Err(Text::tr("Unknown setting \"%1\" for %2.").arg(key, block->GroupName()));
        return kExitUsage;
    }
    // Only values read from the module are shown as the module's.
    if (!session.SettingsReadable()) {
        Err(Text::tr("The module's settings could not be read (%1); no values to show.")
                .arg(session.SettingsUnreadableCause()));
        return kExitFailure;
    }
    QJsonObject settings;
    for (const auto& s : block->ListSettings()) {
        // An empty key lists everything. Both sides lose their underscore, so the key matches with
        // or without it.
        if (!key.isEmpty() && PlainKey(s.mDef->mKey) != PlainKey(key))
            continue;
        if (json) // the settings file's keys exactly
            settings[s.mDef->mKey] = QJsonObject{{QStringLiteral("value"), s.mValue},
                                                           {QStringLiteral("text"), s.mText}};
        else
            Out(QStringLiteral("%1\t%2\t%3").arg(PlainKey(s.mDef->mKey)).arg(s.mValue).arg(s.mText));
    }
    // Text lines were printed inside the loop, but JSON has to wait until the object is complete.
    if (json)
        CliOutput::Json(QJsonObject{{QStringLiteral("group"), block->GroupName()},
                                    {QStringLiteral("settings"), settings}});
    return kExitOk;
}

int ApplySetting(ModuleSession& session, const QString& key, const QString& value, bool json)
{
    CConfigBlockIF* block = session.ConfigBlock();
    if (!block) {
        Err(NoSettings(session));
        return kExitFailure;
    }
    // The text is turned into the field value on a scratch block; the
    // session then changes the module's settings as a page's list does.
    std::unique_ptr<CConfigBlockIF> scratch(ConfigBlocks::Create(block->Layout().mTypeId, 0, 0));
    int number = 0;
    // If no scratch block could be created for this type, the key is reported as unknown rather
    // than a null pointer being used.
    switch (scratch ? scratch->SetSetting(key, value) : CConfigBlockIF::SetResult::UnknownKey) {
    case CConfigBlockIF::SetResult::UnknownKey:
        Err(Text::tr("Unknown setting \"%1\" for %2.").arg(key, block->GroupName()));
        return kExitUsage;
    case CConfigBlockIF::SetResult::InvalidValue: {
        const CSettingDef* def = block->Layout().Find(key);
        Err(Text::tr("\"%1\" is not a value of %2; choose one of: %3").arg(value, key, def ? Choices(*def) : QString()));
        return kExitUsage;
    }
    case CConfigBlockIF::SetResult::Ok:
        // Fetches the number the scratch block now holds for the accepted text, because
        // WriteSetting takes a number.
        scratch->GetField(key, number);
        break;
    }
    // The first point at which a write is requested; each error exit above leaves the module's
    // setting as it was.
    const ModuleSession::SettingsResult r = session.WriteSetting(key, number);
    if (!r.ok) {
        Err(r.message);
        return kExitFailure;
    }
    // The exit code comes from this listing, so the command can still fail after a successful
    // write if the settings are not readable then.
    return PrintSettings(session, key, json);
}
