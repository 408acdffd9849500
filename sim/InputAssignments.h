#pragma once

// Parsing of the "key=value" assignments that set a module's simulated input
// signal (control line "input N ...", option --input).

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace calyxsim
{

// Splits each "key=value" (key lower-cased) and hands it to apply; stops at
// the first malformed assignment or the first one apply refuses, with the
// reason in *error.
bool ForEachAssignment(const QStringList& assignments, QString* error,
                       const std::function<bool(const QString& key, const QString& value)>& apply);

// on|off, 1|0, yes|no, true|false.
bool ParseSwitch(const QString& value, bool* out);
// A decimal number in [min, max].
bool ParseNumber(const QString& value, int min, int max, int* out);
// One of the names (case-insensitive), giving its number.
bool ParseChoice(const QString& value, std::initializer_list<std::pair<const char*, int>> choices, int* out);
// Frame rate name to the code of the status registers: "59.94" 2, "30" 3,
// "29.97" 4, "25" 5, "24" 6, "23.98" 7, "50" 8, "60" 1; with lowRates also
// "15" 13 and "14.98" 14.
bool ParseRateName(const QString& value, bool lowRates, int* out);

}
