#pragma once

#include "cli/CliCommands.h"

class CDeviceController;

namespace CliReport
{
// report [FILE] after a discovery pass: reads every module found (only
// reading requests) and writes the support report to FILE (a .tar.gz), or
// into the folder of --dir.
int Run(CDeviceController& controller, const CliOptions& options);
// --record FILE: the command's timeline in its replay form.
bool WriteRecording(const CDeviceController& controller, const QString& path);
}
