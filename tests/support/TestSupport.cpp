/*
 * Gives tests a polling wait and an environment variable that is put back when its guard ends.
 */
#include "support/TestSupport.h"

#include <QFile>

#include <thread>

namespace testsupport
{

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// mWasSet tells an empty variable from an unset one; name is kept as a pointer and must outlive
// the guard.
ScopedVariable::ScopedVariable(const char* name, const QString& value)
    : mName(name), mSaved(qgetenv(name)), mWasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, QFile::encodeName(value));
}

ScopedVariable::~ScopedVariable()
{
    if (mWasSet)
        qputenv(mName, mSaved);
    else
        qunsetenv(mName);
}

}
