#include "link/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile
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
            return QCoreApplication::translate("SafeFile", "the folder %1 on its way is a symbolic link that belongs to another user").arg(prefix);
    }
    return QString();
}

// A link at the final name: followed only when it is the user's own, in a
// folder of the user's own.
QString FollowOwnLink(const QString& absolutePath, const struct stat& link, QString* reason)
{
    if (link.st_uid != ::geteuid()) {
        *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link that belongs to another user; Calyx does not write through it");
        return QString();
    }
    struct stat folder{};
    if (::stat(Native(QFileInfo(absolutePath).absolutePath()).constData(), &folder) != 0
        || folder.st_uid != ::geteuid()) {
        *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link in a folder that is not yours; Calyx does not write through it");
        return QString();
    }
    const QString target = QFileInfo(absolutePath).canonicalFilePath();
    if (target.isEmpty()) {
        *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link to a file that does not exist");
        return QString();
    }
    struct stat st{};
    if (!Lstat(target, &st) || !S_ISREG(st.st_mode)) {
        *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link to something that is not a regular file");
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
        *reason = QCoreApplication::translate("SafeFile", "it is not a regular file");
        return QString();
    }
    return absolute;
}

bool Write(const QString& path, const QByteArray& content, QString* reason)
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

bool PrepareEmptyFolder(const QString& dir, QString* reason)
{
    QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    *reason = CheckFoldersOnTheWay(absolute);
    if (!reason->isEmpty())
        return false;
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent)) {
        *reason = QCoreApplication::translate("SafeFile", "the folder %1 cannot be made").arg(parent);
        return false;
    }
    if (::mkdir(Native(absolute).constData(), 0777) == 0)
        return true; // made fresh
    if (errno != EEXIST) {
        *reason = SystemError(errno);
        return false;
    }
    struct stat st{};
    if (!Lstat(absolute, &st)) {
        *reason = SystemError(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid()) {
            *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link that belongs to another user; Calyx does not write through it");
            return false;
        }
        absolute = QFileInfo(absolute).canonicalFilePath();
        if (absolute.isEmpty() || !Lstat(absolute, &st)) {
            *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link to a folder that does not exist");
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = QCoreApplication::translate("SafeFile", "it is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *reason = QCoreApplication::translate("SafeFile", "the folder belongs to another user; choose a folder of your own or a new one");
        return false;
    }
    if (!QDir(absolute).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        *reason = QCoreApplication::translate("SafeFile", "the folder is not empty; choose an empty or a new folder");
        return false;
    }
    return true;
}

bool CreateNew(const QString& dir, const QString& relativeName, const QByteArray& content, QString* reason)
{
    const QStringList parts = relativeName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."))) {
        *reason = QCoreApplication::translate("SafeFile", "%1 is no name for a file in a folder").arg(relativeName);
        return false;
    }
    QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        if (::mkdir(Native(path).constData(), 0777) != 0 && errno != EEXIST) {
            *reason = QCoreApplication::translate("SafeFile", "the folder %1 cannot be made: %2").arg(path, SystemError(errno));
            return false;
        }
        struct stat st{};
        if (!Lstat(path, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            *reason = QCoreApplication::translate("SafeFile", "%1 is not a folder of your own").arg(path);
            return false;
        }
    }
    path += QLatin1Char('/') + parts.last();
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *reason = errno == EEXIST ? QCoreApplication::translate("SafeFile", "%1 already exists").arg(path) : QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(errno));
        return false;
    }
    const bool written = WriteAll(fd, content);
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(written ? errno : error));
        return false;
    }
    return true;
}

}
