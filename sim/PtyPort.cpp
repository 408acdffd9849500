#include "PtyPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace calyxsim
{

namespace
{

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}

bool PtyPort::Open(QString* error)
{
    Close();
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        *error = ErrnoText("openpty");
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios tio {};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B38400);
        cfsetospeed(&tio, B38400);
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(slave, TCSANOW, &tio);
    }
    mMaster = master;
    mSlave = slave;
    mPtyName = QString::fromLocal8Bit(name);
    mPath.clear();
    mUnsent.clear();
    return true;
}

bool PtyPort::Name(const QString& path, QString* error)
{
    if (!IsOpen()) {
        *error = QStringLiteral("no pty");
        return false;
    }
    RemoveName();
    const QByteArray linkPath = QFile::encodeName(path);
    struct stat st {};
    if (lstat(linkPath.constData(), &st) == 0) {
        // Only a left-over port name (a link to a pty or to nothing) is replaced.
        const QString target = QFileInfo(path).symLinkTarget();
        const bool leftOver = S_ISLNK(st.st_mode) && (target.startsWith(QLatin1String("/dev/pts/")) || !QFileInfo::exists(path));
        if (!leftOver) {
            *error = QStringLiteral("%1 exists and is not a port name of a virtual module").arg(path);
            return false;
        }
        unlink(linkPath.constData());
    }
    QDir().mkpath(QFileInfo(path).path());
    if (symlink(QFile::encodeName(mPtyName).constData(), linkPath.constData()) != 0) {
        *error = QStringLiteral("%1 (%2)").arg(ErrnoText("symlink"), path);
        return false;
    }
    mPath = path;
    return true;
}

void PtyPort::RemoveName()
{
    if (mPath.isEmpty())
        return;
    const QByteArray linkPath = QFile::encodeName(mPath);
    char target[256] = {};
    const ssize_t n = readlink(linkPath.constData(), target, sizeof target - 1);
    if (n > 0 && QString::fromLocal8Bit(target, static_cast<int>(n)) == mPtyName)
        unlink(linkPath.constData());
    mPath.clear();
}

void PtyPort::Close()
{
    if (!IsOpen())
        return;
    RemoveName();
    close(mMaster);
    if (mSlave >= 0)
        close(mSlave);
    mMaster = -1;
    mSlave = -1;
    mPtyName.clear();
    mUnsent.clear();
}

void PtyPort::Send(const QByteArray& bytes)
{
    mUnsent.append(bytes);
    Flush();
}

void PtyPort::Flush()
{
    while (!mUnsent.isEmpty()) {
        const ssize_t n = write(mMaster, mUnsent.constData(), static_cast<size_t>(mUnsent.size()));
        if (n > 0) {
            mUnsent.remove(0, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            mUnsent.clear(); // the line is gone
        break;
    }
}

bool PtyPort::ReadByHost() const
{
    if (!mUnsent.isEmpty())
        return false;
    // Bytes written to the master that the host has not read yet. The pty
    // hands written bytes to the slave's input queue later, from a kernel
    // worker that a loaded machine may hold back for a long time, and
    // FIONREAD counts only the queue. Polling the slave waits for that
    // hand-over, so that a reply still on its way is counted instead of being
    // taken for one the host has read (the port would then vanish and the
    // host lose its reply).
    pollfd pending{mSlave, POLLIN, 0};
    while (poll(&pending, 1, 0) < 0 && errno == EINTR) {
    }
    int waiting = 0;
    if (ioctl(mSlave, FIONREAD, &waiting) != 0)
        return true;
    return waiting == 0;
}

int PtyPort::Read(char* buffer, int size)
{
    for (;;) {
        const ssize_t n = read(mMaster, buffer, static_cast<size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

}
