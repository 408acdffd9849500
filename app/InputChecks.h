#pragma once

#include <QString>

// Checks of what the user types before anything is sent to a module. Each
// gives the reason in words when the input is refused.
namespace InputChecks
{

// Module type IDs the type Set action sends.
constexpr int kMaxModuleType = 9;

// The type ID a type text stands for: a model name ("KITE-3G", "Kite-3G",
// "MOTH2", "KITE-3D", "Kite-3D") or a decimal number 0..kMaxModuleType.
// False for anything else (empty text, other names, other numbers).
bool ModuleTypeFromText(const QString& text, int* type);
// The rule of the type field, for its tooltip.
QString ModuleTypeRule();

// A developer register write: hexadecimal address 0..3F and value 0..FF.
// Returns the reason nothing may be written, empty when both are usable.
QString RegisterWriteProblem(const QString& addressText, const QString& valueText, unsigned* address = nullptr,
                             unsigned* value = nullptr);

}
