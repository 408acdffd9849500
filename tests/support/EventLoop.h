#pragma once

#include <chrono>
#include <functional>

// A QCoreApplication for tests that need an event loop (created once).
void EnsureCoreApplication();
// Serves events until cond holds or the deadline passes; returns cond's last value.
bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = std::chrono::seconds(30));
