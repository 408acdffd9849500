#pragma once

struct CliOptions;

// calyx-cli history [--serial SN] [--json]: what was done to modules, from
// the user's history file.
namespace CliHistory
{
// Returns the process exit code.
int Run(const CliOptions& options);
}
