/*
 * Splits key=value strings, passes each pair to a callback that gives the key its meaning, and
 * parses the common kinds of value. The value parsers write *out only on success, so a caller can
 * try another parser or keep its old value after a refusal.
 */
#include "InputAssignments.h"

namespace calyxsim
{

bool ForEachAssignment(const QStringList& assignments, QString* error,
                       const std::function<bool(const QString& key, const QString& value)>& apply)
{
    // Pairs before a failing one have already been applied, so a caller that wants all or none
    // must work on a copy.
    for (const QString& a : assignments) {
        const int eq = a.indexOf(QLatin1Char('='));
        // Catches a missing '=' (-1) and an empty key (0).
        if (eq <= 0) {
            if (error)
                *error = QStringLiteral("expected key=value: %1").arg(a);
            return false;
        }
        const QString key = a.left(eq).trimmed().toLower();
        const QString value = a.mid(eq + 1).trimmed();
        if (!apply(key, value)) {
            if (error)
                *error = QStringLiteral("bad input setting %1").arg(a);
            return false;
        }
    }
    return true;
}

bool ParseSwitch(const QString& value, bool* out)
{
    int n = 0;
    if (!ParseChoice(value, {{"on", 1}, {"1", 1}, {"yes", 1}, {"true", 1}, {"off", 0}, {"0", 0}, {"no", 0}, {"false", 0}}, &n))
        return false;
    *out = n == 1;
    return true;
}

bool ParseNumber(const QString& value, int min, int max, int* out)
{
    bool ok = false;
    const int v = value.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool ParseChoice(const QString& value, std::initializer_list<std::pair<const char*, int>> choices, int* out)
{
    for (const auto& [name, number] : choices) {
        if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *out = number;
            return true;
        }
    }
    return false;
}

bool ParseRateName(const QString& value, bool lowRates, int* out)
{
    // Names are compared as text, not as numbers, so "24" matches but "24.0" does not.
    if (ParseChoice(value, {{"59.94", 2}, {"30", 3}, {"29.97", 4}, {"25", 5}, {"24", 6}, {"23.98", 7}, {"50", 8}, {"60", 1}}, out))
        return true;
    return lowRates && ParseChoice(value, {{"15", 13}, {"14.98", 14}}, out);
}

}
