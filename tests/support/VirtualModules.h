#pragma once

#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <memory>

// Virtual modules on pseudo-terminals in a private directory, with the demo
// installation as their firmware catalog, tuned for quick tests.
class VirtualModules
{
public:
    VirtualModules();

    QString Pattern() const { return mDir.path() + QStringLiteral("/ttyACM%1"); }
    QString Dir() const { return mDir.path(); }
    static QString DemoDir();
    calyxsim::Simulator& Sim() { return *mSim; }

    // Options of a module on port with short busy phases and reboot delay.
    calyxsim::ModuleOptions Options(int port, calyxsim::Model model) const;
    // Adds a module (with a state file in the private directory) and starts
    // the simulator if it is not running yet.
    bool Add(const calyxsim::ModuleOptions& options);
    bool Add(int port, calyxsim::Model model) { return Add(Options(port, model)); }

private:
    QTemporaryDir mDir;
    std::unique_ptr<calyxsim::Simulator> mSim;
};

// Sets the process run mode for the life of the guard.
class RunModeGuard
{
public:
    explicit RunModeGuard(int mode);
    ~RunModeGuard();

private:
    int mPrevious;
};
