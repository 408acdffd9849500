#pragma once

#include <QByteArray>
#include <QString>

#include "support/QtPrinters.h"

#include <chrono>
#include <functional>

namespace testsupport
{
// Polls cond until it holds or the deadline passes; returns its last value.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Sets an environment variable for the life of the guard.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QString& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* mName;
    QByteArray mSaved;
    bool mWasSet;
};
}
