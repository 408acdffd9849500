#include "support/VirtualModules.h"

#include "engine/RunMode.h"

namespace
{

// Virtual modules of tests that run side by side share serial numbers: each
// test process (and the tools it starts) keeps its update claims in a
// runtime folder of its own.
void UsePrivateRuntimeFolder()
{
    static QTemporaryDir folder;
    static const bool set = qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
    (void)set;
}

}

VirtualModules::VirtualModules()
    : mSim(std::make_unique<calyxsim::Simulator>(Pattern()))
{
    UsePrivateRuntimeFolder();
}

QString VirtualModules::DemoDir()
{
    return QStringLiteral(CALYX_DEMO_DIR);
}

calyxsim::ModuleOptions VirtualModules::Options(int port, calyxsim::Model model) const
{
    calyxsim::ModuleOptions o;
    o.port = port;
    o.model = model;
    o.baseDir = DemoDir();
    o.stateFile = mDir.filePath(QStringLiteral("state-%1.json").arg(port));
    o.rebootDelayMs = 300;
    o.eraseBusyCount = 2;
    o.endBusyCount = 1;
    o.busyIntervalMs = 10;
    return o;
}

bool VirtualModules::Add(const calyxsim::ModuleOptions& options)
{
    QString error;
    if (!mSim->AddModule(options, &error))
        return false;
    return mSim->IsRunning() || mSim->Start(&error);
}

RunModeGuard::RunModeGuard(int mode)
    : mPrevious(gRunMode.load())
{
    gRunMode = mode;
}

RunModeGuard::~RunModeGuard()
{
    gRunMode = mPrevious;
}
