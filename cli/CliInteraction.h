#pragma once

#include <QString>

#include <functional>

// Waiting and asking on the command line.
namespace CliInteraction
{
// Runs the event loop until cond holds, the time is up or (with
// stopOnInterrupt) SIGINT/SIGTERM arrived; returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, bool stopOnInterrupt = true);
// The confirmation question (rich text) as plain text.
QString PlainQuestion(const QString& question);
// Asks question on stderr and reads the answer from stdin: true for y or yes.
bool AskOnTerminal(const QString& question);
// Why an update with --yes alone leaves a module whose release is newer than
// the one it would get ("1.2 -> 1.1 (older than the module's)" in older).
QString OlderReleaseRefusal(const QString& older);
}
