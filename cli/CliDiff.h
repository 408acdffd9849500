#pragma once

#include <QString>

namespace SettingsDiff
{
struct Result;
}

// calyx-cli diff: the settings where two sides differ, as rows of the
// setting's key and both values (list text and raw code).
namespace CliDiff
{
// Prints the differing rows of result (a table on stdout, notes on stderr;
// or one JSON document). Returns 0 when the sides hold the same settings,
// 1 when they differ, 2 when result is an error.
int Show(const SettingsDiff::Result& result, const QString& leftLabel, const QString& rightLabel, bool json);
// Prints an error the comparison could not get past; returns 2.
int Fail(const QString& error, bool json);
}
