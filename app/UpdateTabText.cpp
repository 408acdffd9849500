/*
 * Builds the sentences and small choices shown around a firmware update, each as a plain function
 * of its arguments with no state kept between calls. ReleaseText is shared by the version fields
 * and the device header, so both name an unmatched release the same way. The pair of texts from
 * Versions is meant to be handed on to AfterFailure, which quotes them in its advice. The
 * manufacturing step is the one value that travels in a circle: the caller passes it in and has to
 * keep the one returned for the next call. Wording goes through translate at call time, so a
 * language change affects later calls only.
 */
#include "app/UpdateTabText.h"

#include "catalog/CAssemblyCatalog.h"
#include "model/CModuleInfo.h"
#include "model/VersionText.h"

#include <QCoreApplication>

namespace UpdateTabText
{

namespace
{

// Covers a release of none before VersionText is reached, so the caller gets a word to display in
// that case too.
QString ReleaseText(CVersion release)
{
    return release.IsNone() ? QCoreApplication::translate("UpdateTabText", "Unknown") : VersionText(release);
}

// A field the factory left unprogrammed reads as 0xFF bytes.
bool Unprogrammed(const QString& text)
{
    // Judges by the first character alone: an 0xFF byte widened one to one becomes U+00FF, which
    // is 255. Empty text has no first character and counts as programmed, so the emptiness test
    // must come first.
    return !text.isEmpty() && text.at(0).unicode() == 255;
}

}

UpdateTexts Versions(const CAssemblyInfo* chosen, bool connected, CVersion installed)
{
    UpdateTexts texts;
    texts.desired = chosen ? VersionText(chosen->mRelease) : QCoreApplication::translate("UpdateTabText", "Unknown");
    // Without a module the field stays the empty string it was constructed as, which differs from
    // "Unknown", the text for a connected module whose release is none.
    if (connected)
        texts.installed = ReleaseText(installed);
    return texts;
}

QString DeviceHeader(bool connected, CVersion installed, const QString& serial)
{
    if (!connected)
        return QCoreApplication::translate("UpdateTabText", "Unknown Device");
    // The two-argument arg fills both markers in one pass, so a percent sign inside the first
    // value is not taken for a marker.
    return QCoreApplication::translate("UpdateTabText", "Version: %1  Sn: %2").arg(ReleaseText(installed), serial);
}

// Picks the prompt from the application version, the step and the unprogrammed fields. Example:
// step 0 with a version present and a name of 0xFF bytes gives "Set Info" and step 2; the next
// call with step 2 gives "FPGA Update" once the serial number is programmed.
ManufacturingPrompt ManufacturingPromptFor(const CModuleInfo& module, int step)
{
    ManufacturingPrompt prompt;
    prompt.step = step;
    // With no application version, step 1 is the only one that keeps its number; a call with step
    // 3, for instance, asks for the first update and falls back to step 0.
    if (module.mCncApp.mVersion.IsNone()) {
        if (step == 1) {
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - Power Cycle");
        } else {
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - First Birthday Update");
            prompt.step = 0;
        }
    } else if (step == 2) {
        // While the serial number is still unprogrammed the text stays empty and the step stays 2,
        // so the prompt appears on a later call after the number is written.
        if (!Unprogrammed(module.mSerialNumber))
            prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - FPGA Update");
    } else if (step != 3 && Unprogrammed(module.mName)) {
        // Step 3 never gets here, so a module at that step shows no prompt even if its name is
        // unprogrammed.
        prompt.text = QCoreApplication::translate("UpdateTabText", "Manufacturing - Set Info");
        prompt.step = 2;
    }
    return prompt;
}

QString RecoveryNote(const QString& reason, int recoveryType, const CAssemblyInfo* chosen)
{
    // Either gap leads to the same note, and the null test also guards the dereference of chosen
    // below.
    if (recoveryType == 0 || !chosen)
        return QCoreApplication::translate("UpdateTabText", "Needs recovery: %1; module type unknown.").arg(reason);
    return QCoreApplication::translate("UpdateTabText", "Needs recovery: %1. Update restores %2.").arg(reason, VersionText(chosen->mRelease));
}

RecoveryTypeChoice RecoveryTypeChoiceFor(bool needsRecovery, bool hasRecord, int recoveryType,
                                         const std::vector<int>& installedTypes)
{
    RecoveryTypeChoice choice;
    // The defaults returned here mean hidden, no types and index -1, so a caller can use the
    // result without checking which condition failed.
    if (!needsRecovery || hasRecord || installedTypes.size() < 2)
        return choice;
    choice.shown = true;
    choice.types = installedTypes;
    // Index is a position in the list, not a type number: types 3, 5, 9 with recoveryType 5 give
    // index 1. A type not in the list leaves -1, and with duplicates the last position wins.
    for (size_t i = 0; i < installedTypes.size(); ++i)
        if (installedTypes[i] == recoveryType)
            choice.index = static_cast<int>(i);
    return choice;
}

QString RecoveryTypePlaceholder()
{
    return QCoreApplication::translate("UpdateTabText", "Module type...");
}

// Turns the held state into one message. The wording differs between command line and window only
// where the advice is to update again.
QString AfterFailure(const QString& serial, HeldAfterFailure held, const UpdateTexts& texts, bool commandLine)
{
    const QString who = serial.isEmpty() ? QCoreApplication::translate("UpdateTabText", "The module") : serial;
    const QString again = commandLine ? QCoreApplication::translate("UpdateTabText", "Run calyx-cli update again to finish it.")
                                      : QCoreApplication::translate("UpdateTabText", "Press Update again to finish it.");
    switch (held) {
    // The plus signs bind tighter than the conditional, so the reconnect-wait hint belongs to the
    // command line text alone.
    case HeldAfterFailure::NotBack:
        // A module that is only slow to come back needs a longer wait.
        return commandLine ? QCoreApplication::translate("UpdateTabText", "%1 did not answer after the update. Plug it in again (or power it off and on) and "
                                 "run calyx-cli update again to finish it.").arg(who)
                                 + QLatin1Char(' ')
                                 + QCoreApplication::translate("UpdateTabText", "If it is only slow to come back from its reboot, run it "
                                                                                "with --reconnect-wait SECONDS.")
                           : QCoreApplication::translate("UpdateTabText", "%1 did not answer after the update. Plug it in again (or power it off and on) and "
                                 "press Update again to finish it.").arg(who);
    case HeldAfterFailure::Rebooting:
        // The parentheses let the one arg call serve whichever of the two texts was picked;
        // without them it would apply only to the second.
        return (commandLine ? QCoreApplication::translate("UpdateTabText", "%1 was rebooting into its new application when the update stopped. Once it "
                                 "answers, run calyx-cli update again to finish it.")
                            : QCoreApplication::translate("UpdateTabText", "%1 was rebooting into its new application when the update stopped. Once it "
                                 "answers, press Update again to finish it."))
            .arg(who);
    // Leaves out the advice in again, because a repeated update would send the same wrong file.
    case HeldAfterFailure::ImageAtFault:
        return QCoreApplication::translate("UpdateTabText", "%1 was sent the release's files, but does not report the release's versions: "
                  "the installation's file for the item named above is wrong or mislabeled. Running the update again "
                  "would send the same file; replace the installation's firmware files first.")
            .arg(who);
    case HeldAfterFailure::NoApplication:
        return QCoreApplication::translate("UpdateTabText", "%1 has no application now (the update stopped before its application ran); until then it runs "
                  "its safe-boot firmware. %2")
            .arg(who, again);
    case HeldAfterFailure::OtherRelease:
        return QCoreApplication::translate("UpdateTabText", "%1 runs its application but does not carry release %2 (installed release: %3). %4")
            .arg(who, texts.desired, texts.installed, again);
    // Leaves the switch for the closing sentence, which quotes the installed release rather than
    // the desired one. There is no default label, so a compiler can warn when a new enumerator is
    // not handled.
    case HeldAfterFailure::Release:
        break;
    }
    return QCoreApplication::translate("UpdateTabText", "%1 carries release %2.").arg(who, texts.installed);
}

QString ChooseTypeFirst(const QString& candidates)
{
    if (candidates.isEmpty())
        return QCoreApplication::translate("UpdateTabText", "Choose the module's type first: it runs its safe-boot "
                                                            "firmware, which tells no type.");
    return QCoreApplication::translate("UpdateTabText", "Choose the module's type first: it runs its safe-boot firmware, "
                                                        "which tells no type, and nothing shows which module it is (it "
                                                        "might be %1).")
        .arg(candidates);
}

QString RecordNotWritten(const QString& reason)
{
    return QCoreApplication::translate("UpdateTabText", "The update was not started: its recovery record could not be "
                                                        "written (%1). Without it a module cut off in its safe-boot "
                                                        "firmware could not be told apart afterwards.")
        .arg(reason);
}

QString OtherModuleAnswered(int port, const QString& device, const QString& serial, const QString& typeName,
                            const QString& expected)
{
    const QString who = expected.isEmpty() ? QCoreApplication::translate("UpdateTabText", "the module under update")
                                           : expected;
    // Without a serial number the answering module cannot be told apart from the expected one, so
    // the text claims neither; typeName is not used on this path.
    if (serial.isEmpty())
        return QCoreApplication::translate("UpdateTabText", "After the reboot a module in safe boot answered on port %1 (%2); "
                                                            "nothing shows that it is %3, so nothing more was written to it.")
            .arg(port)
            .arg(device, who);
    const QString what = typeName.isEmpty() ? serial : QStringLiteral("%1 (%2)").arg(serial, typeName);
    // Each arg call fills the lowest-numbered markers still open, so the calls must follow the
    // marker order: what takes %1, port %2, then device and who take %3 and %4 together.
    return QCoreApplication::translate("UpdateTabText", "After the reboot another module, %1, answered on port %2 (%3) in "
                                                        "place of %4; nothing more was written to it.")
        .arg(what)
        .arg(port)
        .arg(device, who);
}

QString CameBackAsOtherType(int port, const QString& serial, const QString& typeName, const QString& givenType)
{
    // The port fills %1 by itself because it is a number; the three strings then go into %2 to %4
    // in one call.
    return QCoreApplication::translate("UpdateTabText", "After the reboot the module on port %1 (%2) reports the type %3, "
                                                        "not %4, whose application it was given; nothing more was written "
                                                        "to it. Update it again naming its own type.")
        .arg(port)
        .arg(serial.isEmpty() ? QCoreApplication::translate("UpdateTabText", "no serial number") : serial, typeName,
             givenType);
}

QString UpdateQuestion(bool upToDate, int minutes, const QString& olderNote)
{
    QString question;
    // One minute has wording of its own without a marker, so arg is called only on the plural
    // texts. Any other value is inserted as it is: 0 reads "up to 0 minutes".
    if (minutes == 1)
        question = upToDate
            ? QCoreApplication::translate("UpdateTabText", "<p>Your converter appears to be up to date. Update anyway?<p>This may take up to a minute to complete. Do not unplug Converter during this operation.")
            : QCoreApplication::translate("UpdateTabText", "<p>Are you sure you want to update Converter firmware?<p>This may take up to a minute to complete. Do not unplug Converter during this operation.");
    else
        question = (upToDate
            ? QCoreApplication::translate("UpdateTabText", "<p>Your converter appears to be up to date. Update anyway?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation.")
            : QCoreApplication::translate("UpdateTabText", "<p>Are you sure you want to update Converter firmware?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation."))
            .arg(minutes);
    // Added after arg has run, so a percent sign in the note is left as it stands. The paragraph
    // tag matches the rich text of the question.
    if (!olderNote.isEmpty())
        question += QStringLiteral("<p>") + olderNote;
    return question;
}

}
