#pragma once

#include "cli/CliCommands.h"

class DeviceListLocator;
class ModuleSession;

namespace CliReport
{
// report [FILE] after a discovery pass: reads every module found (only
// reading requests) and writes the support report to FILE (a .tar.gz), or
// into the folder of --dir.
int Run(DeviceListLocator& locator, const CliOptions& options);
// --record FILE: the command's timeline in its replay form.
bool WriteRecording(const ModuleSession& session, const QString& path);
}
