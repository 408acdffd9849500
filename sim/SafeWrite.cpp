// The simulator's copy of the host's rule for files it writes (SafeFile):
// no write through a symbolic link another user could have placed, new
// content in a 0600 temporary file renamed over the target in one step.
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calyxsim
{

namespace
{

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool Lstat(const QString& path, struct stat* st)
{
    return ::lstat(Native(path).constData(), st) == 0;
}

bool TrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Every existing folder on the way to path (not path itself) is either no
// link or a link of the user or root.
QString CheckFoldersOnTheWay(const QString& absolutePath)
{
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        prefix += QLatin1Char('/') + parts[i];
        struct stat st{};
        if (!Lstat(prefix, &st))
            return QString(); // missing: the open that follows says so
        if (S_ISLNK(st.st_mode) && !TrustedOwner(st.st_uid))
            return QStringLiteral("the folder %1 on its way is a symbolic link that belongs to another user").arg(prefix);
    }
    return QString();
}

// A link at the final name: followed only when it is the user's own, in a
// folder of the user's own.
QString FollowOwnLink(const QString& absolutePath, const struct stat& link, QString* reason)
{
    if (link.st_uid != ::geteuid()) {
        *reason = QStringLiteral("it is a symbolic link that belongs to another user; Calyx does not write through it");
        return QString();
    }
    struct stat folder{};
    if (::stat(Native(QFileInfo(absolutePath).absolutePath()).constData(), &folder) != 0
        || folder.st_uid != ::geteuid()) {
        *reason = QStringLiteral("it is a symbolic link in a folder that is not yours; Calyx does not write through it");
        return QString();
    }
    const QString target = QFileInfo(absolutePath).canonicalFilePath();
    if (target.isEmpty()) {
        *reason = QStringLiteral("it is a symbolic link to a file that does not exist");
        return QString();
    }
    struct stat st{};
    if (!Lstat(target, &st) || !S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("it is a symbolic link to something that is not a regular file");
        return QString();
    }
    return target;
}

// The mode a new file gets from the process's umask.
mode_t NewFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}


QString WritableTarget(const QString& path, QString* reason)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    *reason = CheckFoldersOnTheWay(absolute);
    if (!reason->isEmpty())
        return QString();
    struct stat st{};
    if (!Lstat(absolute, &st))
        return absolute; // a new file
    if (S_ISLNK(st.st_mode))
        return FollowOwnLink(absolute, st, reason);
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return QString();
    }
    return absolute;
}
}

bool WriteFileSafely(const QString& path, const QByteArray& content, QString* reason)
{
    const QString target = WritableTarget(path, reason);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    QByteArray temporary = Native(QStringLiteral("%1/.%2.XXXXXX").arg(info.absolutePath(), info.fileName()));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600, created exclusively
    if (fd < 0) {
        *reason = SystemError(errno);
        return false;
    }
    struct stat old{};
    const mode_t mode = Lstat(target, &old) && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : NewFileMode();
    bool ok = WriteAll(fd, content);
    int error = errno;
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // rename() replaces the entry at the name itself, link or not.
    if (ok && ::rename(temporary.constData(), Native(target).constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        *reason = SystemError(error);
    }
    return ok;
}

}
