#pragma once

#include <QString>

#include <optional>

// A port pattern that names ports on a port server instead of device nodes:
//
//   rfc2217://HOST:TCPPATTERN            telnet with the COM-port option (RFC 2217)
//   rfc2217+tls://HOST:TCPPATTERN?ca=FILE the same inside TLS, the server's
//                                        certificate checked against the CA
//                                        certificates in FILE and its name
//                                        against HOST
//
// TCPPATTERN holds "%1" exactly once, standing for the port number 0-9
// ("400%1": port 3 is TCP port 4003). HOST is a name, an IPv4 address or an
// IPv6 address in brackets.
struct PortUrl
{
    bool tls = false;
    QString host;        // without brackets
    QString tcpPattern;  // e.g. "400%1"
    QString caFile;      // TLS only

    // True when pattern is written as a URL (whether or not it is a valid one).
    static bool IsUrl(const QString& pattern);
    // The URL of pattern, or nothing with the reason in *error.
    static std::optional<PortUrl> Parse(const QString& pattern, QString* error = nullptr);

    // The TCP port of a port number (0-9).
    int TcpPort(int portNumber) const;
    // The URL of one port, e.g. "rfc2217://rack3:4003".
    QString ForPort(int portNumber) const;
    // "rack3", "[fd00::3]": the host as a URL writes it.
    QString HostText() const;
    // Loopback: "localhost", 127.0.0.0/8 or ::1. Names are not looked up.
    bool HostIsLoopback() const;
};

// Whether plain-text URLs may name hosts that are not loopback addresses
// (--insecure, or the window's preference). Off unless set; process-wide.
namespace PlainTextPorts
{
void SetAllowed(bool allowed);
bool Allowed();
}
