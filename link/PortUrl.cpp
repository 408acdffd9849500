/*
 * Parses the URL patterns of port servers and builds the TCP port and the URL of single ports from
 * them. Parse stops at the first problem and gives its reason. What it returns has valid TCP ports
 * for 0 to 9, which TcpPort and ForPort build on. The plain-text switch is one process-wide flag
 * that Parse does not consult, so a plain URL parses whatever its value.
 */
#include "link/PortUrl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrlQuery>

#include <atomic>

namespace
{

const QString kPlainScheme = QStringLiteral("rfc2217://");
const QString kTlsScheme = QStringLiteral("rfc2217+tls://");

// Atomic, so one thread may set it while others read it without a lock.
std::atomic<bool> gPlainTextAllowed{false};


bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool IsIpv4Loopback(const QString& host)
{
    static const QRegularExpression v4(QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = v4.match(host);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 3; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

bool ValidHost(const QString& host, bool bracketed)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    if (bracketed) {
        static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        return host.contains(QLatin1Char(':')) && v6.match(host).hasMatch();
    }
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return name.match(host).hasMatch();
}

}

bool PortUrl::IsUrl(const QString& pattern)
{
    return pattern.startsWith(kPlainScheme, Qt::CaseInsensitive) || pattern.startsWith(kTlsScheme, Qt::CaseInsensitive)
        || pattern.contains(QStringLiteral("://"));
}

std::optional<PortUrl> PortUrl::Parse(const QString& pattern, QString* error)
{
    PortUrl url;
    QString rest;
    if (pattern.startsWith(kPlainScheme, Qt::CaseInsensitive)) {
        rest = pattern.mid(kPlainScheme.size());
    } else if (pattern.startsWith(kTlsScheme, Qt::CaseInsensitive)) {
        url.tls = true;
        rest = pattern.mid(kTlsScheme.size());
    } else {
        Fail(error, QCoreApplication::translate("PortUrl", "a port URL begins with rfc2217:// or rfc2217+tls://"));
        return std::nullopt;
    }

    QString query;
    // Cut off first, since a colon in the file name of ca would otherwise be found as the one
    // before the TCP port.
    if (const int q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }

    // HOST:TCPPATTERN, the host of an IPv6 address in brackets.
    QString host;
    bool bracketed = false;
    int colon = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            Fail(error, QCoreApplication::translate("PortUrl", "the IPv6 address has no closing bracket"));
            return std::nullopt;
        }
        host = rest.mid(1, close - 1);
        bracketed = true;
        // For "[fd00::3]:400%1" the bracket closes at 8 and the colon is at 9; the colons inside
        // the address play no part.
        colon = close + 1;
        if (colon >= rest.size() || rest.at(colon) != QLatin1Char(':'))
            colon = -1;
    } else {
        // An IPv6 address without brackets splits at its last colon, and the colons left in host
        // make ValidHost refuse it.
        colon = rest.lastIndexOf(QLatin1Char(':'));
        host = rest.left(colon);
    }
    if (colon < 0) {
        Fail(error, QCoreApplication::translate("PortUrl", "the URL names no TCP port: write HOST:PORT with %1 for the port number, e.g. rack3:400%1"));
        return std::nullopt;
    }
    if (!ValidHost(host, bracketed)) {
        Fail(error, QCoreApplication::translate("PortUrl", "\"%1\" is no host name or address").arg(host));
        return std::nullopt;
    }
    url.host = host;
    url.tcpPattern = rest.mid(colon + 1);
    static const QRegularExpression tcp(QStringLiteral("^[0-9]*%1[0-9]*$"));
    if (!tcp.match(url.tcpPattern).hasMatch()) {
        Fail(error, QCoreApplication::translate("PortUrl", "the TCP port must be digits with %1 once for the port number, e.g. 400%1"));
        return std::nullopt;
    }
    // All ten are tried because the marker can stand anywhere among the digits: "6553%1" fits up
    // to 5 and fails at 6 with 65536, "%1" alone fails at 0.
    for (int n = 0; n <= 9; ++n) {
        const int port = url.TcpPort(n);
        if (port < 1 || port > 65535) {
            Fail(error, QCoreApplication::translate("PortUrl", "the TCP port of port number %1 would be %2, outside 1 to 65535")
                            .arg(n)
                            .arg(url.tcpPattern.arg(n)));
            return std::nullopt;
        }
    }

    const QUrlQuery items(query);
    // On a plain URL, ca is an unknown option too. Given twice, the last one counts.
    for (const auto& item : items.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("ca") && url.tls) {
            url.caFile = item.second;
        } else {
            Fail(error, QCoreApplication::translate("PortUrl", "unknown URL option \"%1\"").arg(item.first));
            return std::nullopt;
        }
    }
    if (url.tls && url.caFile.isEmpty()) {
        Fail(error, QCoreApplication::translate("PortUrl", "a TLS URL needs the CA certificates to check the port server with: add ?ca=FILE"));
        return std::nullopt;
    }
    return url;
}

int PortUrl::TcpPort(int portNumber) const
{
    bool ok = false;
    // Replaces text instead of calling arg(), which would read a digit after the marker as part of
    // it: "4%10" gives 430 for port number 3.
    const int port = QString(tcpPattern).replace(QStringLiteral("%1"), QString::number(portNumber)).toInt(&ok);
    return ok ? port : -1;
}

QString PortUrl::HostText() const
{
    // Parse stores the host without brackets, and a colon in it can only come from an IPv6
    // address.
    return host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
}

QString PortUrl::ForPort(int portNumber) const
{
    // The query is left out, so the CA file is not part of a port's URL.
    return QStringLiteral("%1%2:%3").arg(tls ? kTlsScheme : kPlainScheme, HostText()).arg(TcpPort(portNumber));
}

bool PortUrl::HostIsLoopback() const
{
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("0:0:0:0:0:0:0:1"))
        return true;
    return IsIpv4Loopback(h);
}

namespace PlainTextPorts
{

void SetAllowed(bool allowed)
{
    gPlainTextAllowed = allowed;
}

bool Allowed()
{
    return gPlainTextAllowed;
}

}
