#pragma once

#include <atomic>

// Process-wide run mode: 0 user, 1 user (alternative switch), 2 manufacturing,
// 3 developer. Set once at start-up; code only asks whether it is above 1 or 2.
extern std::atomic<int> gRunMode;

// The run mode selected by the first command-line argument: "-u" 0, "-e" 1,
// "-m" 2, "-d" 3, compared on the first two characters; anything else 0.
int RunModeFromArguments(int argc, const char* const* argv);

inline bool IsManufacturingRunMode() { return gRunMode.load() > 1; }
inline bool IsDeveloperRunMode() { return gRunMode.load() > 2; }
