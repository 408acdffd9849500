#pragma once

// SIGINT and SIGTERM: the first one only raises a flag that the command's
// waits look at (an update is cancelled and reported); a second one ends
// the program at once, unless the command handles it itself.
void InstallInterruptHandler();
bool CliInterrupted();
// Signals received so far.
int CliInterruptCount();
// The command looks at CliInterruptCount() itself: a second signal no longer
// ends the program by itself.
void HandleSecondInterrupt(bool handled);
