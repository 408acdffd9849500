#include "link/UpdateClaim.h"

#include "link/Log.h"
#include "link/UsbIdentity.h"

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

// A folder of this user only (not a link, mode 0700), made when missing.
// Empty when it is one now, else why not.
QString PrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QCoreApplication::translate("UpdateClaim", "%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return QCoreApplication::translate("UpdateClaim", "%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QCoreApplication::translate("UpdateClaim", "%1 is a symbolic link, not a folder of your own").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QCoreApplication::translate("UpdateClaim", "%1 is not a folder").arg(path);
    if (st.st_uid != ::getuid())
        return QCoreApplication::translate("UpdateClaim", "%1 belongs to another user").arg(path);
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QCoreApplication::translate("UpdateClaim", "%1 cannot be made private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

std::atomic<bool> gUnclaimedAllowed{false};

// The claim file: the PID on its first line, then "key=value" lines.
QByteArray ReadClaim(int fd)
{
    char buffer[4096];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// The PID on a claim's first line; -1 when there is none.
qint64 PidOf(const QByteArray& text)
{
    bool ok = false;
    const qint64 pid = text.left(text.indexOf('\n')).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

qint64 ReadPid(int fd)
{
    return PidOf(ReadClaim(fd));
}

// The value of a "key=value" line of a claim; empty when missing.
QString ClaimValue(const QByteArray& text, const QByteArray& key)
{
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return QString();
}

// A claim file another process holds locked now, with what it records
// (empty while its holder has not written it yet).
struct LiveClaim
{
    QString name;
    QByteArray text;
};

bool OwnClaim(const QString& path);

// The claims in dir held by other processes: files locked by someone else
// whose PID, where written, is not ours.
QList<LiveClaim> LiveClaimsOfOthers(const QString& dir)
{
    QList<LiveClaim> live;
    if (dir.isEmpty())
        return live;
    const QStringList files = QDir(dir).entryList({QStringLiteral("update-*.lock")}, QDir::Files);
    for (const QString& name : files) {
        const QString path = dir + QLatin1Char('/') + name;
        if (OwnClaim(path))
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool held = false;
        QByteArray text;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN); // nobody holds it
        else if (errno == EWOULDBLOCK) {
            held = true;
            text = ReadClaim(fd);
        }
        ::close(fd);
        if (held && PidOf(text) != ::getpid())
            live.append(LiveClaim{name, text});
    }
    return live;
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
            ? (runtime.isEmpty() ? QCoreApplication::translate("UpdateClaim", "XDG_RUNTIME_DIR is not set, and %1.").arg(problem)
                                 : QCoreApplication::translate("UpdateClaim", "XDG_RUNTIME_DIR (%1) is no folder, and %2.").arg(runtime, problem))
            : QCoreApplication::translate("UpdateClaim", "%1, and %2.").arg(runtimeProblem, problem);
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
    return QCoreApplication::translate("UpdateClaim", "The update was not started: Calyx cannot take its claim on the module, which keeps other Calyx "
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
    return !LiveClaimsOfOthers(Directory()).isEmpty();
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
            why = QCoreApplication::translate("UpdateClaim", "The claim file %1 cannot be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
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

void UpdateClaim::RecordPlace(int port, const QString& portPath, const QString& usbPath)
{
    if (mFd < 0)
        return;
    // Line breaks cannot be part of a value.
    const auto line = [](const char* key, const QString& value) {
        return QByteArray(key) + '=' + value.toUtf8().replace('\n', ' ') + '\n';
    };
    const QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + '\n' +
                            line("port", QString::number(port)) + line("path", portPath) + line("usb", usbPath);
    if (::ftruncate(mFd, 0) != 0 || ::pwrite(mFd, text.constData(), size_t(text.size()), 0) != text.size())
        qCDebug(lcLink) << "update claim: place not written:" << errno;
}

QString UpdateClaim::UsbPathOf(const QString& portPath)
{
    return UsbIdentityOf(portPath).path;
}

ClaimedPort UpdateClaim::ClaimOnPort(const QString& portPath, const QString& usbPath)
{
    ClaimedPort found;
    if (portPath.isEmpty() && usbPath.isEmpty())
        return found;
    for (const LiveClaim& claim : LiveClaimsOfOthers(Directory())) {
        const QString claimedPath = ClaimValue(claim.text, "path");
        const QString claimedUsb = ClaimValue(claim.text, "usb");
        const bool here = (!portPath.isEmpty() && claimedPath == portPath) ||
                          (!usbPath.isEmpty() && claimedUsb == usbPath);
        if (!here)
            continue;
        const QString& name = claim.name;
        found.path = portPath;
        found.serial = QString::fromUtf8(QByteArray::fromPercentEncoding(
            name.mid(int(qstrlen("update-")), name.size() - int(qstrlen("update-")) - int(qstrlen(".lock"))).toLatin1()));
        found.pid = PidOf(claim.text);
        return found;
    }
    return found;
}
