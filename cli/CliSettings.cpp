#include "cli/CliSettings.h"

#include "app/CDeviceController.h"
#include "cli/CliOutput.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"

#include <QJsonArray>
#include <QJsonObject>

using CliOutput::Err;
using CliOutput::Out;

namespace
{

QString PlainKey(const QString& key)
{
    return key.startsWith(QLatin1Char('_')) ? key.mid(1) : key;
}

QString Choices(const CSettingDef& def)
{
    QStringList texts;
    for (const CSettingEntry& e : def.mEntries)
        texts << QStringLiteral("%1 = \"%2\"").arg(e.mValue).arg(e.mText);
    return texts.join(QStringLiteral(", "));
}

}

int PrintSettings(CDeviceController& controller, const QString& key, bool json)
{
    CConfigBlockIF* block = controller.ConfigBlock();
    if (!block) {
        Err(QStringLiteral("The connected module has no settings (module type %1).")
                .arg(controller.Engine().mModule.mTypeId));
        return kExitFailure;
    }
    if (!controller.Engine().mDataConfigEnabled)
        Err(QStringLiteral("Warning: the module's settings could not be read; showing factory defaults."));
    const auto states = block->ListSettings();
    QJsonObject settings;
    bool found = key.isEmpty();
    for (const auto& s : states) {
        if (!key.isEmpty() && PlainKey(s.mDef->mKey) != PlainKey(key))
            continue;
        found = true;
        if (json) // the settings file's keys exactly
            settings[s.mDef->mKey] = QJsonObject{{QStringLiteral("value"), s.mValue},
                                                           {QStringLiteral("text"), s.mText}};
        else
            Out(QStringLiteral("%1\t%2\t%3").arg(PlainKey(s.mDef->mKey)).arg(s.mValue).arg(s.mText));
    }
    if (!found) {
        Err(QStringLiteral("Unknown setting \"%1\" for %2.").arg(key, block->GroupName()));
        return kExitUsage;
    }
    if (json)
        CliOutput::Json(QJsonObject{{QStringLiteral("group"), block->GroupName()},
                                    {QStringLiteral("settings"), settings}});
    return kExitOk;
}

int ApplySetting(CDeviceController& controller, const QString& key, const QString& value, bool json)
{
    CConfigBlockIF* block = controller.ConfigBlock();
    if (!block) {
        Err(QStringLiteral("The connected module has no settings (module type %1).")
                .arg(controller.Engine().mModule.mTypeId));
        return kExitFailure;
    }
    switch (block->SetSetting(key, value)) {
    case CConfigBlockIF::SetResult::UnknownKey:
        Err(QStringLiteral("Unknown setting \"%1\" for %2.").arg(key, block->GroupName()));
        return kExitUsage;
    case CConfigBlockIF::SetResult::InvalidValue: {
        const CSettingDef* def = block->Layout().Find(key);
        Err(QStringLiteral("\"%1\" is not a value of %2; choose one of: %3").arg(value, key, def ? Choices(*def) : QString()));
        return kExitUsage;
    }
    case CConfigBlockIF::SetResult::Ok:
        break;
    }
    // Like a page's list: the whole word goes to the module, to the parameter
    // block the module type defines for it.
    const CFpgaInfo* fpga = controller.Engine().mModule.GetFpga(block->mFpgaId);
    if (!fpga || !fpga->mParamBlocks.count(block->mBlockId)) {
        Err(QStringLiteral("The module type defines no parameter block for the settings; nothing was written."));
        return kExitFailure;
    }
    const int r = block->WriteToModule(controller.Engine().mProtocol);
    if (r != 0) {
        Err(QStringLiteral("Writing the settings to the module failed with error %1").arg(r));
        return kExitFailure;
    }
    return PrintSettings(controller, key, json);
}
