#pragma once

#include <QString>

// Byte link to one module port. Ports are numbered 0 .. GetPortCount()-1.
// Operations on a closed link are harmless: Read returns 0, Write and Purge
// do nothing.
class CSerialIF
{
public:
    virtual ~CSerialIF() = default;

    // Called once at the start of every discovery pass.
    virtual void PrepareDiscovery() = 0;
    // Opens the port, closing any port held before (also when this open fails).
    virtual bool Open(int portNumber) = 0;
    // Closes the port; false when none was open or the close failed.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int GetPortCount() const = 0;
    // Reads up to count bytes within the time-outs; returns the number read.
    virtual int Read(void* buffer, int count) = 0;
    // Writes count bytes within the time-outs; a short write is only logged.
    virtual void Write(const void* buffer, int count) = 0;
    // Drains and discards all input that is waiting.
    virtual void Purge() = 0;

    // errno of the last failed Open (0 after a successful one), so callers
    // can tell a user why a port cannot be used.
    virtual int LastOpenError() const { return 0; }
    // The last failed Open in words, where the link says more than the errno
    // does (a port server's answer, with its URL); empty otherwise.
    virtual QString LastOpenErrorText() const { return QString(); }
    // The pattern that maps port numbers to device paths or URLs.
    virtual QString Pattern() const { return QString(); }
    // The device node name (or URL) of a port, where the link has one.
    virtual QString PortPath(int /*portNumber*/) const { return QString(); }
    // The number of the open port, -1 when none is open or the link does not tell.
    virtual int OpenPort() const { return -1; }
    int OpenPortNumber() const { return OpenPort(); }
    // The ports are reached over the network (no device nodes, no hot-plug events).
    virtual bool IsNetworkLink() const { return false; }

    // Shortens the total time-out of every read to at most ms (0: the
    // standard time-outs). Set by the thread that owns the link.
    virtual void SetReadTimeoutCap(int /*ms*/) {}
    // Any thread: makes a read, write or purge in progress on the owning
    // thread return at once, and every later one until ResumeWaits().
    virtual void InterruptWaits() {}
    virtual void ResumeWaits() {}
    virtual bool WaitsInterrupted() const { return false; }
    // The open port did not answer as a module: its close must not hang up
    // the device behind it (no DTR drop), whatever its settings ask for.
    virtual void MarkNotAModule() {}
};
