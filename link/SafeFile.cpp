/*
 * Opens folders one name at a time from / down, each relative to the descriptor of the folder
 * before, and refuses to look up a name in a folder that another user owns or everyone can change.
 * OpenFolder and OpenEmptyFolder go through Walk and return a Folder holding the descriptor. Write
 * resolves links at the final name itself, hop by hop, and leaves the writing to Folder::Replace.
 * Refusals come back as text in *reason, which must not be null.
 */
#include "link/SafeFile.h"

#include "link/SafeFileParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SafeFile::Parts;

namespace SafeFile
{

namespace
{

QMutex gForeignMutex;
std::function<bool(const struct stat&)> gForeign;

bool Foreign(const struct stat& st)
{
    // The predicate runs with the mutex held, so it must not call Trusted, Mine or
    // SetForeignForTesting, which take the same mutex.
    QMutexLocker lock(&gForeignMutex);
    return gForeign && gForeign(st);
}

int OpenRoot()
{
    return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Why the names of the folder dir (its status) cannot be trusted; empty when
// they can: another user could swap an entry for a link in between.
QString LookupRefusal(const struct stat& dir, const QString& shown)
{
    if (!Trusted(dir))
        return QCoreApplication::translate("SafeFile", "the folder %1 on its way belongs to another user").arg(shown);
    // The sticky bit lets a folder such as /tmp (mode 1777) pass, because there users cannot
    // rename or remove each other's entries. Mode 0777 is refused.
    if ((dir.st_mode & S_IWOTH) && !(dir.st_mode & S_ISVTX))
        return QCoreApplication::translate("SafeFile", "the folder %1 on its way can be changed by every user").arg(shown);
    return QString();
}

// The text of the link name in the folder fd that fstatat described as
// entry; empty when the entry changed in between.
QByteArray ReadLink(int fd, const QByteArray& name, const struct stat& entry)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, name.constData(), buffer, sizeof buffer);
    // readlinkat cuts a long text off without an error, so a full buffer may hold only part of the
    // target.
    if (n <= 0 || n >= ssize_t(sizeof buffer))
        return QByteArray();
    // Looks again after reading: the same inode and device show that the text belongs to the link
    // whose owner the caller checks, not to one put in its place.
    struct stat again{};
    if (::fstatat(fd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(again.st_mode)
        || again.st_ino != entry.st_ino || again.st_dev != entry.st_dev)
        return QByteArray();
    return QByteArray(buffer, int(n));
}

// The walk of OpenFolder: the descriptor of the folder at the absolute path,
// or -1 with *reason set. lastIsTarget: the last folder is the one the user
// named (a report folder), and a refusal of it speaks of "it".
int Walk(const QString& absolute, bool makeMissing, bool lastIsTarget, QString* reason)
{
    // The path "/" leaves no parts, so the loop is skipped and the descriptor of the root is
    // returned.
    QStringList rest = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ScopedFd fd(OpenRoot());
    if (fd.Get() < 0) {
        *reason = SystemError(errno);
        return -1;
    }
    QString walked; // the path as walked, for messages
    // Counts over the whole walk, not per name, so links that lead to each other end with ELOOP
    // after 40.
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        const bool last = lastIsTarget && rest.isEmpty();
        if (name == QLatin1String("."))
            continue;
        const QString here = walked.isEmpty() ? QStringLiteral("/") : walked;
        // ".." can come in from the text of a link. walked holds only folders already resolved, so
        // cutting its last part names the same parent that openat finds.
        const QString shown = name == QLatin1String("..") ? QFileInfo(here).path() : Joined(here, name);
        struct stat dir{};
        if (::fstat(fd.Get(), &dir) != 0) {
            *reason = SystemError(errno);
            return -1;
        }
        // Checked before the name is opened, since it is the owner of the containing folder who
        // can exchange its entries.
        if (const QString refusal = LookupRefusal(dir, here); !refusal.isEmpty()) {
            *reason = refusal;
            return -1;
        }
        const QByteArray native = Native(name);
        int child = -1;
        bool followed = false;
        // Goes round again after making a folder or when the entry changed between two calls; 16
        // rounds without a result end in the "kept changing" refusal.
        for (int attempt = 0; attempt < 16 && child < 0 && !followed; ++attempt) {
            // O_NOFOLLOW makes a link fail here with ELOOP or ENOTDIR instead of being followed by
            // the kernel, so that its owner can be checked first.
            child = ::openat(fd.Get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                break;
            const int error = errno;
            if (error == ENOENT && makeMissing) {
                // EEXIST means that someone else made the name in the meantime; the next round
                // opens it under the same checks as any other entry.
                if (::mkdirat(fd.Get(), native.constData(), 0777) != 0 && errno != EEXIST) {
                    *reason = QCoreApplication::translate("SafeFile", "the folder %1 cannot be made: %2").arg(shown, SystemError(errno));
                    return -1;
                }
                continue;
            }
            if (error == ENOENT) {
                *reason = QCoreApplication::translate("SafeFile", "the folder %1 does not exist").arg(shown);
                return -1;
            }
            if (error != ELOOP && error != ENOTDIR) {
                *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(shown, SystemError(error));
                return -1;
            }
            struct stat entry{};
            if (::fstatat(fd.Get(), native.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(entry.st_mode))
                continue; // changed since: look again
            if (!S_ISLNK(entry.st_mode)) {
                *reason = last ? QCoreApplication::translate("SafeFile", "it is not a folder") : QCoreApplication::translate("SafeFile", "%1 is not a folder").arg(shown);
                return -1;
            }
            if (!Trusted(entry)) {
                *reason = last ? QCoreApplication::translate("SafeFile", "it is a symbolic link that belongs to another user; Calyx does not write through it")
                               : QCoreApplication::translate("SafeFile", "the folder %1 on its way is a symbolic link that belongs to another user").arg(shown);
                return -1;
            }
            const QByteArray target = ReadLink(fd.Get(), native, entry);
            if (target.isEmpty())
                continue;
            if (++links > 40) {
                *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(shown, SystemError(ELOOP));
                return -1;
            }
            // The parts of the link go before what is left: in /a/l/b with l pointing to x/y, the
            // rest becomes x, y, b. fd still stands at /a, where a relative target starts; an
            // absolute one goes back to the root below.
            rest = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
            if (target.startsWith('/')) {
                fd.Reset(OpenRoot());
                walked.clear();
                if (fd.Get() < 0) {
                    *reason = SystemError(errno);
                    return -1;
                }
            }
            followed = true;
        }
        if (followed)
            continue;
        if (child < 0) {
            *reason = QCoreApplication::translate("SafeFile", "the folder %1 kept changing while it was opened").arg(shown);
            return -1;
        }
        // Only now may the parent be let go, as the calls above worked relative to it.
        fd.Reset(child);
        walked = shown;
    }
    return fd.Release();
}

}

namespace Parts
{

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString& name)
{
    return QFile::encodeName(name);
}

bool Trusted(const struct stat& st)
{
    // Root counts as well as the user, as system folders such as / and /home usually belong to
    // root. Mine below is stricter and takes the effective user alone.
    return !Foreign(st) && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

bool Mine(const struct stat& st)
{
    return !Foreign(st) && st.st_uid == ::geteuid();
}

QString Joined(const QString& folder, const QString& name)
{
    // Keeps the root from giving a double slash: "/" and "tmp" make "/tmp".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool WriteAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        // An interrupted write is repeated and a partial one goes on after the bytes written. A
        // result of 0 counts as failure, so the loop cannot spin without progress.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

QByteArray ScratchName(const QString& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // "a.txt" becomes ".a.txt." and six random characters. The cut at 200 bytes keeps the whole at
    // 208 or less, under the usual limit of 255 for a file name.
    QByteArray scratch = '.' + Native(name).left(200) + '.';
    for (int i = 0; i < 6; ++i)
        scratch += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return scratch;
}

}

Folder OpenFolder(const QString& path, bool makeMissing, QString* reason)
{
    // cleanPath removes ".." from the text alone, before links are known: "/a/l/.." is "/a" even
    // when l is a link to elsewhere.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const int fd = Walk(absolute, makeMissing, false, reason);
    return fd < 0 ? Folder() : Folder(fd, absolute);
}

bool Write(const QString& path, const QByteArray& content, QString* reason)
{
    QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    bool throughLink = false;
    // Each round handles one link at the final name and opens the folder of the new target from
    // the root again, so each target's folder passes the checks of Walk.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        const QString name = info.fileName();
        if (name.isEmpty() || name == QLatin1String("..")) {
            *reason = QCoreApplication::translate("SafeFile", "it is not a regular file");
            return false;
        }
        const Folder folder = OpenFolder(info.path(), false, reason);
        if (!folder.IsOpen())
            return false;
        const QByteArray native = Native(name);
        struct stat st{};
        // A name that cannot be looked up is taken as a new file when the user gave it directly.
        // Behind a link it is refused, so a dangling link creates nothing.
        if (::fstatat(folder.Descriptor(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (throughLink) {
                *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link to a file that does not exist");
                return false;
            }
            return folder.Replace(name, content, NewFileMode(), reason);
        }
        if (S_ISREG(st.st_mode))
            return folder.Replace(name, content, NewFileMode(), reason);
        if (!S_ISLNK(st.st_mode)) {
            *reason = throughLink ? QCoreApplication::translate("SafeFile", "it is a symbolic link to something that is not a regular file")
                                  : QCoreApplication::translate("SafeFile", "it is not a regular file");
            return false;
        }
        // A link of the user's own, in a folder of the user's own, to a regular file.
        struct stat dir{};
        if (!Mine(st)) {
            *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link that belongs to another user; Calyx does not write through it");
            return false;
        }
        // Stricter than Walk, which also accepts links and folders of root: for an ordinary user,
        // even a link of their own in /tmp is refused here, because /tmp belongs to root.
        if (!folder.Stat(&dir) || !Mine(dir)) {
            *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link in a folder that is not yours; Calyx does not write through it");
            return false;
        }
        const QByteArray link = ReadLink(folder.Descriptor(), native, st);
        if (link.isEmpty()) {
            *reason = QCoreApplication::translate("SafeFile", "it changed while it was being written; try again");
            return false;
        }
        const QString linkTarget = QFile::decodeName(link);
        // A relative target starts at the folder of the link: /home/u/a/l pointing to ../b/f gives
        // /home/u/b/f.
        target = QDir::cleanPath(QDir::isAbsolutePath(linkTarget) ? linkTarget : Joined(info.path(), linkTarget));
        throughLink = true;
    }
    *reason = SystemError(ELOOP);
    return false;
}

Folder OpenEmptyFolder(const QString& dir, QString* reason)
{
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QFileInfo info(absolute);
    // Only the root has no name of its own, and it is never empty.
    if (info.fileName().isEmpty()) {
        *reason = QCoreApplication::translate("SafeFile", "the folder is not empty; choose an empty or a new folder");
        return Folder();
    }
    {
        const Folder parent = OpenFolder(info.path(), true, reason);
        if (!parent.IsOpen())
            return Folder();
        // EEXIST is let through because the name may be an empty folder already. It may also be a
        // file or a link, which the walk below sorts out.
        if (::mkdirat(parent.Descriptor(), Native(info.fileName()).constData(), 0777) != 0 && errno != EEXIST) {
            *reason = SystemError(errno);
            return Folder();
        }
    }
    // Opened by a walk of its own, so a link at the last name gets the owner checks. Nothing is
    // made this time, so a dangling link is refused.
    const int fd = Walk(absolute, false, true, reason);
    if (fd < 0)
        return Folder();
    Folder folder(fd, absolute);
    struct stat st{};
    // A folder of root is refused too, unless the program runs as root.
    if (!folder.Stat(&st) || !Mine(st)) {
        *reason = QCoreApplication::translate("SafeFile", "the folder belongs to another user; choose a folder of your own or a new one");
        return Folder();
    }
    // closedir closes the descriptor it was given, so the listing gets a duplicate and folder
    // keeps its own for the caller.
    DIR* listing = ::fdopendir(::fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0));
    // A folder that cannot be listed counts as not empty.
    bool empty = listing != nullptr;
    while (listing && empty) {
        const dirent* entry = ::readdir(listing);
        if (!entry)
            break;
        empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
    }
    if (listing)
        ::closedir(listing);
    if (!empty) {
        *reason = QCoreApplication::translate("SafeFile", "the folder is not empty; choose an empty or a new folder");
        return Folder();
    }
    return folder;
}

mode_t NewFileMode()
{
    // Asking the kernel's status file leaves the mask alone. umask() can only tell the mask by
    // setting a new one for the whole process, which files made by other threads at that moment
    // would get, so it is just the fallback.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "Umask: 0022" gives 0666 without 022, that is 0644.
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

void SetForeignForTesting(std::function<bool(const struct stat&)> isForeign)
{
    QMutexLocker lock(&gForeignMutex);
    gForeign = std::move(isForeign);
}

}
