/*
 * Sorts the errno of a failed port open into a few kinds, and turns these into a text for people
 * and a key for programs. PortFailureKindOf holds the one table that the rest builds on. Two
 * further functions ask the file system: whether a failure is worth recording, and whether a port
 * is in use elsewhere.
 */
#include "link/PortFailure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

PortFailureKind PortOpenFailure::Kind() const
{
    return PortFailureKindOf(error);
}

PortFailureKind PortFailureKindOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortFailureKind::Missing;
    case EACCES:
    case EPERM:
        return PortFailureKind::PermissionDenied;
    case EBUSY:
        return PortFailureKind::Busy;
    case ENOTTY:
        return PortFailureKind::NotATerminal;
    default:
        return PortFailureKind::Other;
    }
}

QString PortFailureReason(int error)
{
    switch (PortFailureKindOf(error)) {
    case PortFailureKind::Missing:
        return QStringLiteral("missing");
    case PortFailureKind::PermissionDenied:
        return QStringLiteral("permission denied");
    case PortFailureKind::Busy:
        return QStringLiteral("busy");
    case PortFailureKind::NotATerminal:
        return QStringLiteral("not a serial device");
    case PortFailureKind::Other:
        break;
    }
    // Only kind Other gets here, so the system's own text names the errors that the table leaves
    // out, such as EIO.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString PortFailureKey(PortFailureKind kind)
{
    switch (kind) {
    case PortFailureKind::Missing:
        return QStringLiteral("missing");
    case PortFailureKind::PermissionDenied:
        return QStringLiteral("permission");
    case PortFailureKind::Busy:
        return QStringLiteral("busy");
    case PortFailureKind::NotATerminal:
        return QStringLiteral("not-a-tty");
    case PortFailureKind::Other:
        break;
    }
    return QStringLiteral("other");
}

bool ShouldRecordOpenFailure(const QString& path, int error)
{
    if (error == 0 || path.isEmpty())
        return false;
    if (error != ENOENT)
        return true;
    // lstat looks at the link itself; stat would fail for a dangling link just as for a missing
    // name.
    struct stat st{};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0;
}

bool PortHeldByAnotherProgram(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the port from becoming
    // the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    // errno is read before close can change it; closing also drops the lock if it was obtained.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}
