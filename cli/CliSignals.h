#pragma once

// SIGINT and SIGTERM: the first one only raises a flag that the command's
// waits look at (an update is cancelled and reported); a second one ends
// the program at once.
void InstallInterruptHandler();
bool CliInterrupted();
