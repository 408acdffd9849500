#pragma once

#include <QString>

// Maps port numbers to device node paths through a pattern in which "%1"
// stands for the port number, e.g. "/dev/ttyACM%1", or to the ports of a
// port server through a URL pattern, e.g. "rfc2217://rack3:400%1" (PortUrl).
namespace PortPattern
{
inline constexpr const char* kDefaultPattern = "/dev/ttyACM%1";
inline constexpr const char* kEnvironmentVariable = "CALYX_PORT_PATTERN";

// The pattern in force: CALYX_PORT_PATTERN when set and usable (or a URL), else the default.
QString Current();
// True when the pattern contains "%1" exactly once, in its file name part,
// or is a valid port URL.
bool IsValid(const QString& pattern);
// True when the pattern is written as a URL (valid or not).
bool IsUrl(const QString& pattern);
// The device path of a port number.
QString PathFor(const QString& pattern, int portNumber);
// The port number a path stands for under the pattern, or -1.
int PortNumberOf(const QString& pattern, const QString& path);
// The directory that holds the device nodes of the pattern; empty for a URL.
QString Directory(const QString& pattern);
}
