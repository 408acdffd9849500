#pragma once

struct CliOptions;

// calyx-cli fleet list|update|apply FILE|revert: every attached module at
// once, each in a session of its own, followed by its serial number.
namespace CliFleet
{
// Returns the process exit code.
int Run(const CliOptions& options);
}
