#pragma once

#include <QString>

class ModuleSession;

// Prints the connected model's settings (all, or the one named by key);
// returns the exit code.
int PrintSettings(ModuleSession& session, const QString& key, bool json);
// Stores one setting (a number or an entry text) and writes the whole
// configuration word to the module; returns the exit code.
int ApplySetting(ModuleSession& session, const QString& key, const QString& value, bool json);
