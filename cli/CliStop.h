#pragma once

#include <QString>

class ModuleSession;

// What update and fleet update say when SIGINT/SIGTERM stops them: an
// application transfer is finished and the module rebooted first, so that it
// is not left without an application; a second signal stops at once.
namespace CliStop
{
// The stage text of the application transfer.
bool InApplicationStage(const QString& stage);
// Seconds the rest of the application transfer and the module's reboot take,
// at the line's 38400 baud.
int ApplicationSecondsLeft(ModuleSession& session);
// Seconds the FPGA image or lookup table under way still takes at line speed
// (0 between transfers).
int TransferSecondsLeft(ModuleSession& session);
// The stages stop at the end of the transfer under way.
QString StoppingAfterTransfer(int seconds);
// "Stopping after the application (about 25 s); press Ctrl-C again to stop at once"
QString StoppingAfterApplication(int seconds);
// "Interrupted - cancelling the update..."
QString Cancelling();
// What the module holds when the program stops at once during that stage.
QString StoppedAtOnce(bool inApplication);
}
