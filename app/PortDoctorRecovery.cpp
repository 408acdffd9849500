// The doctor's finding for a module that needs recovery.
#include "app/PortDoctor.h"

#include <QCoreApplication>

namespace PortDoctor
{

// Builds one finding of severity Problem, whose fix is a command the user can run. The command is
// put together first because both wordings below quote it; the wording then depends on whether the
// module's identity is known.
Finding RecoveryFinding(const ModuleRecovery& module, int installedTypes)
{
    QString command = QStringLiteral("calyx-cli update --port %1").arg(module.port);
    // A module nothing proves gets no plain command: it is named by the user.
    if (module.need.kind == RecoveryNeed::Kind::NoApplication && !module.hasRecord &&
        (installedTypes != 1 || module.unknown))
        command += QStringLiteral(" --model TYPE");
    // A serial number is asked for only when there are candidates to choose from; it comes after
    // --model.
    if (module.unknown && !module.mightBe.isEmpty())
        command += QStringLiteral(" --serial SN");
    const QString subject = QStringLiteral("port %1").arg(module.port);
    if (module.unknown) {
        // The reason and the candidates go into one arg() call, so a placeholder inside the reason
        // text is not replaced by the candidates.
        const QString text = module.mightBe.isEmpty()
            ? QCoreApplication::translate("PortDoctor", "The module on port %1 needs recovery: %2; nothing shows which "
                                                        "module it is.")
                  .arg(module.port)
                  .arg(module.need.ReasonText())
            : QCoreApplication::translate("PortDoctor", "The module on port %1 needs recovery: %2; nothing shows which "
                                                        "module it is (it might be %3).")
                  .arg(module.port)
                  .arg(module.need.ReasonText(), module.mightBe);
        QString fix = QCoreApplication::translate("PortDoctor", "Look at the module's label, then run %1 to bring it back.")
                          .arg(command);
        fix += QLatin1Char(' ') + QCoreApplication::translate("PortDoctor", "TYPE is its module type: KITE-3G, MOTH2 or KITE-3D.");
        if (!module.mightBe.isEmpty())
            fix += QLatin1Char(' ') + QCoreApplication::translate("PortDoctor", "SN is its serial number; leave --serial out "
                                                                                 "if it is none of those.");
        return Finding{QStringLiteral("recovery"), Severity::Problem, subject, text, fix};
    }
    const QString text = module.serial.isEmpty()
        ? QCoreApplication::translate("PortDoctor", "The module on port %1 needs recovery: %2.")
              .arg(module.port)
              .arg(module.need.ReasonText())
        : QCoreApplication::translate("PortDoctor", "The module on port %1 (%2) needs recovery: %3.")
              .arg(module.port)
              .arg(module.serial, module.need.ReasonText());
    QString fix = QCoreApplication::translate("PortDoctor", "Run %1 to bring it back.").arg(command);
    // Testing the end of the command works because a known module never gets --serial: if --model
    // TYPE was added, it stands last.
    if (command.endsWith(QLatin1String("TYPE")))
        fix += QLatin1Char(' ') + QCoreApplication::translate("PortDoctor", "TYPE is its module type: KITE-3G, MOTH2 or KITE-3D.");
    return Finding{QStringLiteral("recovery"), Severity::Problem, subject, text, fix};
}

}
