#include "link/UpdateClaim.h"

#include "link/Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("UpdateClaim", text);
}

// A folder of this user only (not a link, mode 0700), made when missing.
// Empty when it is one now, else why not.
QString PrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Tr("%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return Tr("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return Tr("%1 is a symbolic link, not a folder of your own").arg(path);
    if (!S_ISDIR(st.st_mode))
        return Tr("%1 is not a folder").arg(path);
    if (st.st_uid != ::getuid())
        return Tr("%1 belongs to another user").arg(path);
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return Tr("%1 cannot be made private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

std::atomic<bool> gUnclaimedAllowed{false};

qint64 ReadPid(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return -1;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, int(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

// The claim files this process holds. While it takes or gives up a claim,
// the file is locked but holds no PID for a moment; its own threads must not
// take that for another process's claim.
QMutex gOwnMutex;
QSet<QString> gOwnPaths;

bool OwnClaim(const QString& path)
{
    const QMutexLocker lock(&gOwnMutex);
    return gOwnPaths.contains(path);
}

void SetOwnClaim(const QString& path, bool own)
{
    const QMutexLocker lock(&gOwnMutex);
    if (own)
        gOwnPaths.insert(path);
    else
        gOwnPaths.remove(path);
}

// Attempts of Acquire while another process only looks at the claim (a
// shared lock held for an instant).
constexpr int kAcquireAttempts = 50;
constexpr int kAcquireRetryMs = 20;

}

UpdateClaim::~UpdateClaim()
{
    Release();
}

QString UpdateClaim::Directory(QString* why)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString runtimeProblem;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        const QString dir = runtime + QStringLiteral("/calyx");
        runtimeProblem = PrivateFolder(dir);
        if (runtimeProblem.isEmpty())
            return dir;
    }
    const QString fallback = QDir::tempPath() + QStringLiteral("/calyx-%1").arg(::getuid());
    const QString problem = PrivateFolder(fallback);
    if (problem.isEmpty())
        return fallback;
    qCDebug(lcLink) << "no folder for update claims:" << runtimeProblem << problem;
    if (why) {
        *why = runtimeProblem.isEmpty()
            ? (runtime.isEmpty() ? Tr("XDG_RUNTIME_DIR is not set, and %1.").arg(problem)
                                 : Tr("XDG_RUNTIME_DIR (%1) is no folder, and %2.").arg(runtime, problem))
            : Tr("%1, and %2.").arg(runtimeProblem, problem);
    }
    return QString();
}

void UpdateClaim::SetUnclaimedUpdatesAllowed(bool allowed)
{
    gUnclaimedAllowed = allowed;
}

bool UpdateClaim::UnclaimedUpdatesAllowed()
{
    return gUnclaimedAllowed;
}

QString UpdateClaim::UnavailableText(const QString& why)
{
    return Tr("The update was not started: Calyx cannot take its claim on the module, which keeps other Calyx "
              "programs off it during the update. %1 Set XDG_RUNTIME_DIR to a folder of your own (normally "
              "/run/user/<your uid>) or have the folder removed; calyx-cli update --no-update-claim updates "
              "without a claim.")
        .arg(why);
}

QString UpdateClaim::PathFor(const QString& serial)
{
    if (serial.isEmpty())
        return QString();
    const QString dir = Directory();
    if (dir.isEmpty())
        return QString();
    // Any byte of the serial number becomes a harmless file name.
    return dir + QStringLiteral("/update-%1.lock").arg(QString::fromLatin1(serial.toUtf8().toPercentEncoding()));
}

qint64 UpdateClaim::HolderOf(const QString& serial)
{
    const QString path = PathFor(serial);
    if (path.isEmpty() || OwnClaim(path))
        return 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    qint64 holder = 0;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        holder = ReadPid(fd);
        if (holder == ::getpid())
            holder = 0;
    }
    ::close(fd);
    return holder;
}

bool UpdateClaim::AnyHeldByOthers()
{
    const QString dir = Directory();
    if (dir.isEmpty())
        return false;
    const QStringList files = QDir(dir).entryList({QStringLiteral("update-*.lock")}, QDir::Files);
    for (const QString& name : files) {
        const QString path = dir + QLatin1Char('/') + name;
        if (OwnClaim(path))
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool held = false;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            held = errno == EWOULDBLOCK && ReadPid(fd) != ::getpid();
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

bool UpdateClaim::Acquire(const QString& serial, qint64* holder, QString* unavailable)
{
    Release();
    if (holder)
        *holder = 0;
    if (serial.isEmpty())
        return true;
    QString why;
    const QString dir = Directory(&why);
    const QString path = dir.isEmpty() ? QString() : PathFor(serial);
    const int fd = path.isEmpty()
        ? -1
        : ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (!path.isEmpty())
            why = Tr("The claim file %1 cannot be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        qCDebug(lcLink) << "update claim for" << serial << "cannot be taken:" << why;
        if (UnclaimedUpdatesAllowed())
            return true;
        if (unavailable)
            *unavailable = UnavailableText(why);
        return false;
    }
    bool locked = false;
    for (int attempt = 0; attempt < kAcquireAttempts && !locked; ++attempt) {
        locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (locked || errno != EWOULDBLOCK)
            break;
        // A process that holds the claim for an update writes its PID; one
        // that only looks holds no PID of its own there and lets go at once.
        const qint64 pid = ReadPid(fd);
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) == 0 && attempt >= 2)
            break;
        QThread::msleep(kAcquireRetryMs);
    }
    if (!locked) {
        if (holder) {
            const qint64 pid = ReadPid(fd);
            *holder = pid > 0 ? pid : -1;
        }
        ::close(fd);
        return false;
    }
    SetOwnClaim(path, true);
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        qCDebug(lcLink) << "update claim" << path << "PID not written:" << errno;
    mFd = fd;
    mSerial = serial;
    return true;
}

void UpdateClaim::Release()
{
    if (mFd < 0)
        return;
    // The file stays (removing it would race with a process opening it);
    // without the lock it claims nothing.
    if (::ftruncate(mFd, 0) != 0)
        qCDebug(lcLink) << "update claim not emptied:" << errno;
    ::flock(mFd, LOCK_UN);
    ::close(mFd);
    mFd = -1;
    SetOwnClaim(PathFor(mSerial), false);
    mSerial.clear();
}
