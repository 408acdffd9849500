#pragma once

#include <QString>

// What a module session needs of whoever finds modules for it: a device list
// with its discovery pass (one module in the window and the CLI), or the
// discovery of a fleet (many sessions, one pass for all). The session asks
// for a pass when its module is to be found again (after its reboot, at the
// end of an update); the locator connects the session to the module it finds
// (ModuleSession::ConnectFoundModule).
class ModuleLocator
{
public:
    virtual ~ModuleLocator() = default;

    // Asks for a pass that finds the session's module again. Any thread.
    virtual void LocateModule() = 0;
    // True while a pass that may connect the session runs or is asked for:
    // the update's reconnect stage waits for it to end before it takes the
    // link back. Any thread.
    virtual bool Locating() const = 0;
    // An update chain starts (true) or has ended (false): a device list
    // no longer accepts the user's choice meanwhile.
    virtual void UpdateRunning(bool running) = 0;
    // True when another session of this program holds port: the session
    // does not open it (not even to see whether another program holds it).
    virtual bool PortHeldHere(int port) const = 0;
};
