/*
 * Turns a recovery need into one message: what the module lacks, then the calyx-cli command that
 * brings it back. A module without an application is described from what the session's release
 * data knows about it, and those branches return early. The remaining kinds have a running
 * application, so they take the serial number from the engine and share one closing sentence.
 */
#include "cli/CliRecoveryAdvice.h"

#include "app/ModuleRelease.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "engine/CCmdEngine.h"

#include <QCoreApplication>

QString RecoveryAdviceText(ModuleSession& session, const RecoveryNeed& need)
{
    if (!need.Needed())
        return QString();
    // This case has to be tested before the general one for a missing application, because here
    // the user must read the type off the label. The port stands in for the module's name in the
    // text and also goes into the command.
    if (need.kind == RecoveryNeed::Kind::NoApplication && session.Release().UnknownInSafeBoot()) {
        const QString mightBe = session.Release().Match().CandidateSerials();
        const int port = session.ConnectedPort();
        if (mightBe.isEmpty())
            return QCoreApplication::translate("RecoveryAdvice",
                                               "The module on port %1 has no application: it runs its safe-boot "
                                               "firmware, and nothing shows which module it is. Look at its label, "
                                               "then run calyx-cli update --port %1 --model TYPE (KITE-3G, MOTH2 or "
                                               "KITE-3D) to bring it back.")
                .arg(port);
        // The first arg() replaces both places of %1 with the port, the second puts the candidate
        // serial numbers into %2. Swapping the two calls would swap the values.
        return QCoreApplication::translate("RecoveryAdvice",
                                           "The module on port %1 has no application: it runs its safe-boot firmware, "
                                           "and nothing shows which module it is (it might be %2). Look at its label, "
                                           "then run calyx-cli update --port %1 --model TYPE --serial SN to bring it "
                                           "back (TYPE: KITE-3G, MOTH2 or KITE-3D; leave --serial out if it is none "
                                           "of those).")
            .arg(port)
            .arg(mightBe);
    }
    if (need.kind == RecoveryNeed::Kind::NoApplication) {
        const QString who = session.Release().RecoverySerial().isEmpty()
            ? QCoreApplication::translate("RecoveryAdvice", "The module")
            : session.Release().RecoverySerial();
        // Type 0 means the type is not known, so the advice asks for --model and names no release.
        // With a known type, plain update is enough and the desired release can be shown.
        if (session.Release().RecoveryModuleType() == 0)
            return QCoreApplication::translate("RecoveryAdvice",
                                               "%1 has no application: it runs its safe-boot firmware. Run calyx-cli "
                                               "update --model TYPE (KITE-3G, MOTH2 or KITE-3D) to bring it back.")
                .arg(who);
        return QCoreApplication::translate("RecoveryAdvice",
                                           "%1 has no application: it runs its safe-boot firmware. Run calyx-cli "
                                           "update to bring it back to release %2.")
            .arg(who, session.Chain().ReleaseTexts().desired);
    }
    const QString serial = session.Engine().Module().mSerialNumber;
    const QString who = serial.isEmpty() ? QCoreApplication::translate("RecoveryAdvice", "The module") : serial;
    QString what;
    switch (need.kind) {
    case RecoveryNeed::Kind::FpgaErased:
        what = QCoreApplication::translate("RecoveryAdvice", "%1 runs its application, but its FPGA %2 reads as "
                                                             "erased (an image transfer was cut short).")
                   .arg(who)
                   .arg(need.fpga);
        break;
    case RecoveryNeed::Kind::LookupTableErased:
        // The table fills %2 and the FPGA %3, so the order of the arg() calls follows the numbers
        // in the text, which a translation may rearrange.
        what = QCoreApplication::translate("RecoveryAdvice", "%1 runs its application, but its lookup table %2 of "
                                                             "FPGA %3 reads as erased (a transfer was cut short).")
                   .arg(who)
                   .arg(need.table)
                   .arg(need.fpga);
        break;
    case RecoveryNeed::Kind::Unfinished:
        what = QCoreApplication::translate("RecoveryAdvice", "%1 runs its application, but its last update did not "
                                                             "finish (its release number, at least, was not written).")
                   .arg(who);
        break;
    // Takes each kind not named above, so a kind added to RecoveryNeed later gets this text about
    // versions until it has its own case.
    default:
        what = QCoreApplication::translate("RecoveryAdvice", "%1 runs its application, but its application, FPGA "
                                                             "and lookup table versions match no release of its "
                                                             "type (an update was cut short).")
                   .arg(who);
        break;
    }
    // For serial number KG000003, FPGA 0 and desired release 1.1 the result reads "KG000003 runs
    // its application, but its FPGA 0 reads as erased (an image transfer was cut short). Run
    // calyx-cli update to bring it to release 1.1."
    return what + QLatin1Char(' ')
        + QCoreApplication::translate("RecoveryAdvice", "Run calyx-cli update to bring it to release %1.")
              .arg(session.Chain().ReleaseTexts().desired);
}
