/*
 * Holds the process's run mode and derives one from the first argument.
 */
#include "engine/RunMode.h"

#include <cstring>

std::atomic<int> gRunMode{0};

int RunModeFromArguments(int argc, const char* const* argv)
{
    if (argc < 2 || !argv[1])
        return 0;
    static const char* const switches[] = {"-u", "-e", "-m", "-d"};
    // The index is the mode: "-manual" matches "-m" and gives 2.
    for (int mode = 0; mode < 4; ++mode)
        if (std::strncmp(argv[1], switches[mode], 2) == 0)
            return mode;
    return 0;
}
