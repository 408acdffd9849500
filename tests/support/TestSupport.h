#pragma once

#include <QString>

#include "support/QtPrinters.h"

#include <chrono>
#include <functional>

namespace testsupport
{
// Polls cond until it holds or the deadline passes; returns its last value.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(10));
}
