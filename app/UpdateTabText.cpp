#include "app/UpdateTabText.h"

#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"
#include "model/VersionText.h"

#include <QCoreApplication>

namespace UpdateTabText
{

namespace
{

QString ReleaseText(CVersion release)
{
    return release.IsNone() ? QCoreApplication::translate("UpdateTabText", "Unknown") : VersionText(release);
}

// A field the factory left unprogrammed reads as 0xFF bytes.
bool Unprogrammed(const QString& text)
{
    return !text.isEmpty() && text.at(0).unicode() == 255;
}

}

UpdateTexts Versions(const CAssemblyInfo* chosen, bool connected, CVersion installed)
{
    UpdateTexts texts;
    texts.desired = chosen ? VersionText(chosen->mRelease) : QCoreApplication::translate("UpdateTabText", "Unknown");
    if (connected)
        texts.installed = ReleaseText(installed);
    return texts;
}

QString DeviceHeader(bool connected, CVersion installed, const QString& serial)
{
    if (!connected)
        return QCoreApplication::translate("UpdateTabText", "Unknown Device");
    return QCoreApplication::translate("UpdateTabText", "Version: %1  Sn: %2").arg(ReleaseText(installed), serial);
}

ManufacturingPrompt ManufacturingPromptFor(const CModuleInfo& module, int step)
{
    ManufacturingPrompt prompt;
    prompt.step = step;
    if (module.mCncApp.mVersion.IsNone()) {
        if (step == 1) {
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - Power Cycle");
        } else {
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - First Birthday Update");
            prompt.step = 0;
        }
    } else if (step == 2) {
        if (!Unprogrammed(module.mSerialNumber))
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - FPGA Update");
    } else if (step != 3 && Unprogrammed(module.mName)) {
        prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - Set Info");
        prompt.step = 2;
    }
    return prompt;
}

QString RecoveryNote(const QString& reason, int recoveryType, const CAssemblyInfo* chosen)
{
    if (recoveryType == 0 || !chosen)
        return QCoreApplication::translate("UpdateTabText", "Needs recovery: %1; module type unknown.").arg(reason);
    return QCoreApplication::translate("UpdateTabText", "Needs recovery: %1. Update restores %2.").arg(reason, VersionText(chosen->mRelease));
}

RecoveryTypeChoice RecoveryTypeChoiceFor(bool needsRecovery, bool hasRecord, int recoveryType,
                                         const std::vector<int>& installedTypes)
{
    RecoveryTypeChoice choice;
    if (!needsRecovery || hasRecord || installedTypes.size() < 2)
        return choice;
    choice.shown = true;
    choice.types = installedTypes;
    for (size_t i = 0; i < installedTypes.size(); ++i)
        if (installedTypes[i] == recoveryType)
            choice.index = static_cast<int>(i);
    return choice;
}

QString RecoveryTypePlaceholder()
{
    return QCoreApplication::translate("UpdateTabText", "Module type...");
}

QString AfterFailure(const QString& serial, HeldAfterFailure held, const UpdateTexts& texts, bool commandLine)
{
    const QString who = serial.isEmpty() ? QCoreApplication::translate("UpdateTabText", "The module") : serial;
    const QString again = commandLine ? QCoreApplication::translate("UpdateTabText", "Run calyx-cli update again to finish it.")
                                      : QCoreApplication::translate("UpdateTabText", "Press Update again to finish it.");
    switch (held) {
    case HeldAfterFailure::NotBack:
        return (commandLine ? QCoreApplication::translate("UpdateTabText", "%1 did not answer after the update. Plug it in again (or power it off and on) and "
                                 "run calyx-cli update again to finish it.")
                            : QCoreApplication::translate("UpdateTabText", "%1 did not answer after the update. Plug it in again (or power it off and on) and "
                                 "press Update again to finish it."))
            .arg(who);
    case HeldAfterFailure::NoApplication:
        return QCoreApplication::translate("UpdateTabText", "%1 has no application now (the update stopped before its application ran); until then it runs "
                  "its safe-boot firmware. %2")
            .arg(who, again);
    case HeldAfterFailure::OtherRelease:
        return QCoreApplication::translate("UpdateTabText", "%1 runs its application but does not carry release %2 (installed release: %3). %4")
            .arg(who, texts.desired, texts.installed, again);
    case HeldAfterFailure::Release:
        break;
    }
    return QCoreApplication::translate("UpdateTabText", "%1 carries release %2.").arg(who, texts.installed);
}

QString UpdateQuestion(bool upToDate, int minutes, const QString& olderNote)
{
    QString question = upToDate
        ? QCoreApplication::translate("UpdateTabText", "<p>Your converter appears to be up to date. Update anyway?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation.")
        : QCoreApplication::translate("UpdateTabText", "<p>Are you sure you want to update Converter firmware?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation.");
    question = question.arg(minutes);
    if (!olderNote.isEmpty())
        question += QStringLiteral("<p>") + olderNote;
    return question;
}

}
