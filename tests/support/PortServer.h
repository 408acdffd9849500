#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QString>

#include <memory>

// A real port server (ser2net) on 127.0.0.1 only, serving the ports of a
// local port pattern (virtual modules' pseudo-terminals) over telnet with
// the COM-port option, optionally inside TLS with a certificate made for the
// test. Port n of the pattern is TCP port Base()*10 + n.
class PortServer
{
public:
    PortServer() = default;
    ~PortServer();
    PortServer(const PortServer&) = delete;
    PortServer& operator=(const PortServer&) = delete;

    // The server program is installed.
    static bool Available();

    // Starts serving ports (0-9) of localPattern; false with the reason.
    bool Start(const QString& localPattern, const QList<int>& ports, QString* error, bool tls = false);
    void Stop();
    // Starts the stopped server again on the same TCP ports.
    bool Restart(QString* error);
    bool IsRunning() const;

    int Base() const { return mBase; }
    // "rfc2217://127.0.0.1:BASE%1" (with TLS: "rfc2217+tls://localhost:BASE%1?ca=FILE").
    QString UrlPattern() const;
    QString UrlOf(int port) const;
    // The CA file of a TLS server; its certificate names localhost only.
    QString CaFile() const { return mDir.filePath(QStringLiteral("ca.pem")); }
    // A CA that signed nothing of this server's.
    QString OtherCaFile() const { return mDir.filePath(QStringLiteral("server.pem")); }

private:
    bool MakeCertificates(QString* error);
    bool Launch(const QList<int>& ports, QString* error);

    QTemporaryDir mDir;
    std::unique_ptr<QProcess> mProcess;
    int mBase = 0;
    bool mTls = false;
    QList<int> mPorts;
};
