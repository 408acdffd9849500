/*
 * Supplies the waiting times and messages shown when a running update is interrupted. The
 * estimates take the size of the transfer under way and the engine's progress as a fraction from 0
 * to 1, and the message functions put the resulting seconds into translated text.
 */
#include "cli/CliStop.h"

#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "catalog/CAssemblyCatalog.h"
#include "engine/CCmdEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace CliStop
{

bool InApplicationStage(const QString& stage)
{
    // The stage is compared as translated text, so the context and source string here must stay
    // equal to those that produced it, or the application stage goes unrecognised.
    return stage == QCoreApplication::translate("UpdateCNCAppThread", "Updating CNC Application...");
}

int ApplicationSecondsLeft(ModuleSession& session)
{
    constexpr double kBytesPerSecond = 3840.0;
    constexpr int kRebootSeconds = 5;
    const CAssemblyInfo* release = session.Release().Current();
    const qint64 size =
        release ? QFileInfo(QDir(session.BaseDirectory()).filePath(release->mCncApp.mFile)).size() : 0;
    // At ten line bits per byte, 38400 baud carries 3840 bytes a second. A 76800-byte file at
    // progress 0.5 has 38400 bytes left, which is 10 s, and the reboot makes it 15. Without a
    // current release, or with its file absent, the size is 0 and the reboot time alone remains.
    const double left = (1.0 - session.Engine().GetProgress()) * static_cast<double>(size) / kBytesPerSecond;
    return static_cast<int>(std::ceil(left)) + kRebootSeconds;
}

int TransferSecondsLeft(ModuleSession& session)
{
    constexpr double kBytesPerSecond = 3840.0;
    const double bytes = session.Chain().State().TransferBytes();
    // Rounded up, so a started second counts as a whole one; no reboot is added here.
    return static_cast<int>(std::ceil((1.0 - session.Engine().GetProgress()) * bytes / kBytesPerSecond));
}

QString StoppingAfterTransfer(int seconds)
{
    return QCoreApplication::translate("CliStop",
                                       "Stopping after the transfer under way (about %1 s); press Ctrl-C again to "
                                       "stop at once")
        .arg(seconds);
}

QString StoppingAfterApplication(int seconds)
{
    return QCoreApplication::translate("CliStop",
                                       "Stopping after the application (about %1 s); press Ctrl-C again to stop at once")
        .arg(seconds);
}

QString Cancelling()
{
    return QCoreApplication::translate("CliStop", "Interrupted - cancelling the update...");
}

QString StoppedAtOnce(bool inApplication)
{
    if (inApplication)
        return QCoreApplication::translate("CliStop",
                                           "Stopped at once: the module has no application now (its transfer was "
                                           "cut short) and runs its safe-boot firmware. Run calyx-cli update again "
                                           "to bring it back.");
    return QCoreApplication::translate("CliStop", "Stopped at once: the module may not carry a whole release now. Run "
                                                  "calyx-cli update again to finish it.");
}

}
