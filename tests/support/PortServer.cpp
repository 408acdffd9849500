/*
 * Runs ser2net as a child process whose configuration, certificates and PID file live in mDir.
 * Start() picks a block of ten TCP ports, writes the configuration and hands over to Launch(),
 * which succeeds once each requested port is listening. Restart() goes to Launch() with the mBase,
 * mPorts and configuration of the last Start(), so URLs handed out earlier keep their meaning.
 * Both call Stop() first, so that the previous server has let go of its ports.
 */
#include "support/PortServer.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A trial bind tells whether the port is free; the socket is closed again at once, so nothing is
// reserved.
bool TcpPortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The TCP ports listening on 127.0.0.1, from /proc/net/tcp.
bool Listening(int port)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The kernel lists address and port in hexadecimal, the address bytes reversed on a
    // little-endian machine: port 30003 gives 0100007F:7533.
    const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address and field 3 the socket state, where 0A means LISTEN; a mere
        // connection on the same port does not count.
        if (fields.size() > 3 && QString::fromLatin1(fields[1]).toUpper() == local && fields[3] == "0A")
            return true;
    }
    return false;
}

}

PortServer::~PortServer()
{
    // Has to end the server before the members go, as mDir then deletes the files it was started
    // with.
    Stop();
}

bool PortServer::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty();
}

QString PortServer::UrlPattern() const
{
    if (mTls)
        return QStringLiteral("rfc2217+tls://localhost:%1%2?ca=%3").arg(mBase).arg(QStringLiteral("%1"), CaFile());
    return QStringLiteral("rfc2217://127.0.0.1:%1%2").arg(mBase).arg(QStringLiteral("%1"));
}

QString PortServer::UrlOf(int port) const
{
    return QString(UrlPattern()).replace(QStringLiteral("%1"), QString::number(port));
}

bool PortServer::MakeCertificates(QString* error)
{
    // A CA, and a server certificate for the name localhost (not for the
    // address 127.0.0.1) signed by it.
    QProcess openssl;
    const QString dir = mDir.path();
    const QString config = dir + QStringLiteral("/server.ext");
    {
        QFile ext(config);
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=DNS:localhost\n");
    }
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Calyx test CA", "-keyout",
         dir + "/ca.key", "-out", dir + "/ca.pem"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", dir + "/server.key", "-out",
         dir + "/server.csr"},
        {"x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key",
         "-CAcreateserial", "-days", "2", "-extfile", config, "-out", dir + "/server.pem"},
    };
    // The order matters: the CA key and certificate of the first step sign, in the third, the
    // request made by the second.
    for (const QStringList& args : steps) {
        openssl.start(QStringLiteral("openssl"), args);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            if (error)
                *error = QStringLiteral("openssl %1 failed: %2")
                             .arg(args.join(' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
            return false;
        }
    }
    return true;
}

bool PortServer::Start(const QString& localPattern, const QList<int>& ports, QString* error, bool tls)
{
    Stop();
    mBase = 0;
    mTls = tls;
    mPorts = ports;
    if (tls && !MakeCertificates(error))
        return false;
    // Ten free TCP ports BASE0 .. BASE9 on the loopback address.
    for (int attempt = 0; attempt < 50 && mBase == 0; ++attempt) {
        // Bases 3000 to 6499 give ports 30000 to 64999: base 3412 covers 34120 to 34129, with port
        // 3 at 34123.
        const int base = static_cast<int>(QRandomGenerator::global()->bounded(3000, 6500));
        bool free = true;
        for (int n = 0; n <= 9 && free; ++n)
            free = TcpPortFree(base * 10 + n);
        if (free)
            mBase = base;
    }
    if (mBase == 0) {
        if (error)
            *error = QStringLiteral("no ten free TCP ports found");
        return false;
    }
    const QString config = mDir.filePath(QStringLiteral("ser2net.yaml"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            if (error)
                *error = f.errorString();
            return false;
        }
        // Destroyed before f, so its buffer is flushed into the file, which is closed before
        // Launch() has ser2net read it.
        QTextStream out(&f);
        for (int port : ports) {
            const QString device = QString(localPattern).replace(QStringLiteral("%1"), QString::number(port));
            out << "connection: &port" << port << "\n";
            if (tls)
                out << "  accepter: telnet(rfc2217),ssl(key=" << mDir.filePath("server.key")
                    << ",cert=" << mDir.filePath("server.pem") << "),tcp,127.0.0.1," << mBase * 10 + port << "\n";
            else
                out << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << mBase * 10 + port << "\n";
            out << "  connector: serialdev," << device << ",38400n81,local\n";
            out << "  options:\n    kickolduser: false\n";
        }
    }
    return Launch(ports, error);
}

bool PortServer::Restart(QString* error)
{
    Stop();
    return Launch(mPorts, error);
}

bool PortServer::Launch(const QList<int>& ports, QString* error)
{
    const QString config = mDir.filePath(QStringLiteral("ser2net.yaml"));
    mProcess = std::make_unique<QProcess>();
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    // -n keeps ser2net in the foreground, so that mProcess is the server itself and Stop() and
    // IsRunning() act on it.
    mProcess->start(QStringLiteral("ser2net"), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                                                QStringLiteral("-P"), mDir.filePath(QStringLiteral("ser2net.pid"))});
    if (!mProcess->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("ser2net did not start: %1").arg(mProcess->errorString());
        return false;
    }
    // A started process need not be listening yet; clients could be refused until the ports show
    // up in /proc/net/tcp.
    const bool listening = testsupport::WaitFor([&] {
        for (int port : ports)
            if (!Listening(mBase * 10 + port))
                return false;
        return true;
    });
    if (!listening && error)
        *error = QStringLiteral("ser2net does not listen: %1").arg(QString::fromLocal8Bit(mProcess->readAll()));
    return listening;
}

void PortServer::Stop()
{
    if (!mProcess)
        return;
    mProcess->terminate();
    // SIGTERM gets ten seconds, then SIGKILL follows, which cannot be ignored. Waiting for the end
    // lets Restart() bind the same ports.
    if (!mProcess->waitForFinished(10000)) {
        mProcess->kill();
        mProcess->waitForFinished();
    }
    mProcess.reset();
}

bool PortServer::IsRunning() const
{
    return mProcess && mProcess->state() == QProcess::Running;
}
