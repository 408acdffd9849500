#pragma once

struct CliOptions;

// calyx-cli fleet check MANIFEST and fleet enforce MANIFEST: every attached
// module against the fleet's desired state (FleetManifest).
namespace CliFleetManifest
{
// options.args: "check" or "enforce", then the manifest. Returns the exit code.
int Run(const CliOptions& options);
}
