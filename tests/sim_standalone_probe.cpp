// Compiled by the sim_stands_alone test with the include path of the
// simulator's own sources: Qt is on it, the source root with the host's
// folders is not, so that no simulator source can include host code.
#include <QString>

#if __has_include("sim/Simulator.h") || __has_include("link/CModuleProtocol.h") || __has_include("engine/CCmdEngine.h")
#error "the simulator's sources can reach the host code"
#endif

int main()
{
    return QString().size();
}
