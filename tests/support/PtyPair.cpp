/*
 * Plays a serial device through a pseudo-terminal: the test holds the master, the host opens the
 * slave by its link. Send() and Receive() work on the master, while PendingForHost() looks at the
 * slave's input queue. Vanish() ends the pair and does the destructor's work too.
 */
#include "support/PtyPair.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair(int port)
{
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    tcgetattr(slave, &tio);
    // Raw mode stops the terminal from echoing bytes or changing some, such as newlines.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    mLink = mDir.path() + QStringLiteral("/ttyACM%1").arg(port);
    if (!QFile::link(QString::fromLocal8Bit(name), mLink)) {
        ::close(master);
        ::close(slave);
        return;
    }
    mMaster = master;
    // Keeping the slave open prevents a hangup on the master while the host has the port closed.
    mSlave = slave;
}

PtyPair::~PtyPair()
{
    Vanish();
}

void PtyPair::Send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(mMaster, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else {
            pollfd p{mMaster, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

QByteArray PtyPair::Receive(int count, int timeoutMs)
{
    QByteArray out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{mMaster, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[4096];
        // Capped at what is still missing, so that further bytes stay queued for the next call.
        const ssize_t n = ::read(mMaster, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(count - out.size())));
        if (n <= 0)
            break;
        out.append(buffer, static_cast<qsizetype>(n));
    }
    return out;
}

void PtyPair::Vanish()
{
    if (!mLink.isEmpty())
        QFile::remove(mLink);
    if (mMaster >= 0)
        ::close(mMaster);
    if (mSlave >= 0)
        ::close(mSlave);
    // A second Vanish(), as from the destructor, then closes nothing twice.
    mMaster = mSlave = -1;
}

int PtyPair::PendingForHost() const
{
    int n = 0;
    return mSlave >= 0 && ::ioctl(mSlave, FIONREAD, &n) == 0 ? n : -1;
}
