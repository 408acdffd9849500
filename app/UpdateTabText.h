#pragma once

#include "model/CVersion.h"

#include <QString>

#include <vector>

struct CAssemblyInfo;
class CModuleInfo;

// The texts of the update tab, and of the question before an update: what
// the two version fields, the device header and the update message line say
// about the connected module and its chosen release. Plain functions of
// their inputs; the command line prints the same texts.

// The two version fields.
struct UpdateTexts
{
    QString installed;
    QString desired;
};

namespace UpdateTabText
{
// desired: the chosen release, "Unknown" without one; installed: the
// release the module carries ("Unknown" when none matches), empty when no
// module is connected.
UpdateTexts Versions(const CAssemblyInfo* chosen, bool connected, CVersion installed);
// "Version: %1  Sn: %2", or "Unknown Device" when no module is connected.
QString DeviceHeader(bool connected, CVersion installed, const QString& serial);

// The manufacturing prompt for the module in the manufacturing step step:
// text (empty: none) and the step from then on.
struct ManufacturingPrompt
{
    QString text;
    int step = 0;
};
ManufacturingPrompt ManufacturingPromptFor(const CModuleInfo& module, int step);

// What a module that needs recovery lacks (reason: "no application",
// "FPGA 0 erased", ...) and what the Update button does. recoveryType 0:
// the type a module in safe boot is taken for is unknown.
QString RecoveryNote(const QString& reason, int recoveryType, const CAssemblyInfo* chosen);

// The choice of module type beside the Update button, for a module that
// needs recovery and has no recovery record to say its type: offered while
// more than one type is installed (with one, that type is taken). index:
// the entry of recoveryType in types, -1 while none is chosen.
struct RecoveryTypeChoice
{
    bool shown = false;
    std::vector<int> types;
    int index = -1;
};
RecoveryTypeChoice RecoveryTypeChoiceFor(bool needsRecovery, bool hasRecord, int recoveryType,
                                         const std::vector<int>& installedTypes);
// The choice's text while no type is chosen.
QString RecoveryTypePlaceholder();

// What the module of a failed update holds now, as far as Calyx can tell.
enum class HeldAfterFailure {
    NotBack,       // not connected again
    Rebooting,     // the update was stopped while the module rebooted; not back yet
    NoApplication, // runs its safe-boot firmware
    OtherRelease,  // runs an application, not at the release
    ImageAtFault,  // was sent every item, but reports other versions: the installation's file is wrong
    Release,       // carries the release after all
};
// What the module of a failed update holds and what to do next. serial:
// the module's (empty: "The module"); commandLine: the advice names the
// command, else the Update button.
QString AfterFailure(const QString& serial, HeldAfterFailure held, const UpdateTexts& texts, bool commandLine);

// Update pressed on a module in safe boot whose type nobody has named:
// candidates are the serial numbers it might be (empty: none).
QString ChooseTypeFirst(const QString& candidates);
// The update was not started: its recovery record could not be written.
QString RecordNotWritten(const QString& reason);
// After the reboot another module answered on port (device) in place of the
// module under update (expected; empty when it told none at the start).
// serial: the other's (empty: it runs its safe-boot firmware); typeName:
// the type it reports (empty: none).
QString OtherModuleAnswered(int port, const QString& device, const QString& serial, const QString& typeName,
                            const QString& expected);

// The module on port, given the application of the type givenType by the
// user's word, came back reporting another type.
QString CameBackAsOtherType(int port, const QString& serial, const QString& typeName, const QString& givenType);

// The question before an update. upToDate: nothing differs from the
// release; olderNote: non-empty when the release is older than the module's.
QString UpdateQuestion(bool upToDate, int minutes, const QString& olderNote);
}
