// The simulator's copy of the host's rule for files it writes and reads
// (SafeFile): the path is walked from "/" one folder at a time by descriptor,
// each folder checked on its descriptor, and the file is replaced by a
// scratch file renamed inside the last folder's descriptor. Reads take
// regular files only, of a bounded size, opened so that a FIFO cannot block.
#include "SafeWrite.h"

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

QByteArray Native(const QString& name)
{
    return QFile::encodeName(name);
}

// Guards gForeign, which can be replaced while another thread is checking a file.
QMutex gForeignMutex;
std::function<bool(const struct stat&)> gForeign;

// The function runs with the mutex held, so it must not call SetForeignForTesting: the mutex is
// not recursive and the thread would block on itself. With no function set, ownership alone
// decides.
bool Foreign(const struct stat& st)
{
    QMutexLocker lock(&gForeignMutex);
    return gForeign && gForeign(st);
}

// The user's or root's.
bool Trusted(const struct stat& st)
{
    return !Foreign(st) && (st.st_uid == ::geteuid() || st.st_uid == 0);
}

// The user's own.
bool Mine(const struct stat& st)
{
    return !Foreign(st) && st.st_uid == ::geteuid();
}

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() { Reset(); }
    // Two copies would close the same number twice, and the second close could hit a descriptor
    // opened in between.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }
    // Hands the descriptor to the caller, who must close it from then on.
    int Release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    void Reset(int fd = -1)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

int OpenRoot()
{
    return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Why the names of the folder dir (its status) cannot be trusted; empty when
// they can: another user could swap an entry for a link in between.
QString LookupRefusal(const struct stat& dir, const QString& shown)
{
    if (!Trusted(dir))
        return QStringLiteral("the folder %1 on its way belongs to another user").arg(shown);
    // In a folder with the sticky bit, such as one of mode 1777, users cannot rename or remove
    // each other's entries, so it passes; mode 0777 is refused.
    if ((dir.st_mode & S_IWOTH) && !(dir.st_mode & S_ISVTX))
        return QStringLiteral("the folder %1 on its way can be changed by every user").arg(shown);
    return QString();
}

// The text of the link name in the folder fd that fstatat described as
// entry; empty when the entry changed in between.
QByteArray ReadLink(int fd, const QByteArray& name, const struct stat& entry)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, name.constData(), buffer, sizeof buffer);
    // readlinkat neither ends the text with a zero nor reports that it was cut, so a full buffer
    // counts as a failure.
    if (n <= 0 || n >= ssize_t(sizeof buffer))
        return QByteArray();
    // The same inode and device after the read show that the text belongs to the link whose owner
    // the caller has checked. Callers take an empty result as a change, not as an empty link.
    struct stat again{};
    if (::fstatat(fd, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(again.st_mode)
        || again.st_ino != entry.st_ino || again.st_dev != entry.st_dev)
        return QByteArray();
    return QByteArray(buffer, int(n));
}

QString Joined(const QString& folder, const QString& name)
{
    // The root already ends in a slash: "/" and "a" give "/a", not "//a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The walk of OpenFolder: the descriptor of the folder at the absolute path,
// or -1 with *reason set.
int Walk(const QString& absolute, bool makeMissing, QString* reason)
{
    QStringList rest = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    Descriptor fd(OpenRoot());
    if (fd.Get() < 0) {
        *reason = SystemError(errno);
        return -1;
    }
    QString walked; // the path as walked, for messages
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == QLatin1String("."))
            continue;
        const QString here = walked.isEmpty() ? QStringLiteral("/") : walked;
        const QString shown = name == QLatin1String("..") ? QFileInfo(here).path() : Joined(here, name);
        struct stat dir{};
        if (::fstat(fd.Get(), &dir) != 0) {
            *reason = SystemError(errno);
            return -1;
        }
        // The folder is judged before a name is looked up in it, and on its open descriptor, so
        // the answer holds for the folder that openat uses next.
        if (const QString refusal = LookupRefusal(dir, here); !refusal.isEmpty()) {
            *reason = refusal;
            return -1;
        }
        const QByteArray native = Native(name);
        int child = -1;
        bool followed = false;
        // Goes round again after making a folder or when the entry changed between two calls. The
        // bound keeps a name that changes all the time from holding the walk here.
        for (int attempt = 0; attempt < 16 && child < 0 && !followed; ++attempt) {
            child = ::openat(fd.Get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                break;
            const int error = errno;
            if (error == ENOENT && makeMissing) {
                // EEXIST means that someone else made the folder first; the next round opens that
                // one.
                if (::mkdirat(fd.Get(), native.constData(), 0777) != 0 && errno != EEXIST) {
                    *reason = QStringLiteral("the folder %1 cannot be made: %2").arg(shown, SystemError(errno));
                    return -1;
                }
                continue;
            }
            if (error == ENOENT) {
                *reason = QStringLiteral("the folder %1 does not exist").arg(shown);
                return -1;
            }
            // Because of O_NOFOLLOW and O_DIRECTORY a link fails with one of these two errors. A
            // plain file gives ENOTDIR as well, so the entry's type has to be looked up below.
            if (error != ELOOP && error != ENOTDIR) {
                *reason = QStringLiteral("%1: %2").arg(shown, SystemError(error));
                return -1;
            }
            struct stat entry{};
            if (::fstatat(fd.Get(), native.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(entry.st_mode))
                continue; // changed since: look again
            if (!S_ISLNK(entry.st_mode)) {
                *reason = QStringLiteral("%1 is not a folder").arg(shown);
                return -1;
            }
            if (!Trusted(entry)) {
                *reason = QStringLiteral("the folder %1 on its way is a symbolic link that belongs to another user").arg(shown);
                return -1;
            }
            const QByteArray target = ReadLink(fd.Get(), native, entry);
            if (target.isEmpty())
                continue;
            // Counts links over the whole walk, not per name, so two links that point at each
            // other end here with ELOOP.
            if (++links > 40) {
                *reason = QStringLiteral("%1: %2").arg(shown, SystemError(ELOOP));
                return -1;
            }
            // The link's names go in front of those still to be walked, so they pass the same
            // checks. With "c" left, a link to "../b" makes the rest "..", "b", "c", walked from
            // the folder that holds the link.
            rest = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
            if (target.startsWith('/')) {
                // An absolute target starts over at the root; a relative one goes on from the
                // current descriptor.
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
            *reason = QStringLiteral("the folder %1 kept changing while it was opened").arg(shown);
            return -1;
        }
        // Closes the parent, which is no longer needed once the child is open.
        fd.Reset(child);
        walked = shown;
    }
    return fd.Release();
}

bool WriteAll(int fd, const QByteArray& content)
{
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        // A write may take only part of the data, so the rest is offered again from where it
        // stopped.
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

QByteArray ScratchName(const QString& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Cutting the name to 200 bytes keeps the result at 208 at most, below the usual limit of 255
    // for a file name.
    QByteArray scratch = '.' + Native(name).left(200) + '.';
    // sizeof counts the closing zero byte, so the bound is 62 and the index runs from 0 to 61.
    for (int i = 0; i < 6; ++i)
        scratch += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return scratch;
}

// The umask call can tell the mask only by setting a new one, for the whole process, so the mask
// is first sought in /proc. A mask of 022 (octal) gives mode 0644.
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
    // Reached when /proc gave no mask: sets one to learn the old value, then puts that back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// The final folder of path, open, and the name in it, after following links
// at the name by the host's rule. False with the reason.
bool Resolve(const QString& path, bool forWriting, Descriptor* folder, QByteArray* name, struct stat* st, bool* exists,
             QString* reason)
{
    QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    bool throughLink = false;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(target);
        if (info.fileName().isEmpty() || info.fileName() == QLatin1String("..")) {
            *reason = QStringLiteral("it is not a regular file");
            return false;
        }
        // Each hop walks from the root again, so a link's target goes through the same folder
        // checks as the path given. Missing folders are not made.
        folder->Reset(Walk(QDir::cleanPath(info.path()), false, reason));
        if (folder->Get() < 0)
            return false;
        *name = Native(info.fileName());
        *exists = ::fstatat(folder->Get(), name->constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!*exists) {
            // A missing file is a valid result for the path as given, which a write may then
            // create. At the end of a link it is refused, so a write does not create the link's
            // target.
            if (throughLink) {
                *reason = QStringLiteral("it is a symbolic link to a file that does not exist");
                return false;
            }
            return true;
        }
        if (S_ISREG(st->st_mode))
            return true;
        if (!S_ISLNK(st->st_mode)) {
            *reason = throughLink ? QStringLiteral("it is a symbolic link to something that is not a regular file")
                                  : QStringLiteral("it is not a regular file");
            return false;
        }
        struct stat dir{};
        // Stricter than the walk: a link in place of the file itself must be the user's own, and
        // so must its folder. One owned by root passes only when running as root.
        if (!Mine(*st)) {
            *reason = forWriting ? QStringLiteral("it is a symbolic link that belongs to another user; Calyx does not write through it")
                                 : QStringLiteral("it is a symbolic link that belongs to another user");
            return false;
        }
        if (::fstat(folder->Get(), &dir) != 0 || !Mine(dir)) {
            *reason = forWriting ? QStringLiteral("it is a symbolic link in a folder that is not yours; Calyx does not write through it")
                                 : QStringLiteral("it is a symbolic link in a folder that is not yours");
            return false;
        }
        const QByteArray link = ReadLink(folder->Get(), *name, *st);
        if (link.isEmpty()) {
            *reason = QStringLiteral("it changed while it was being opened; try again");
            return false;
        }
        const QString linkTarget = QFile::decodeName(link);
        // A relative target counts from the link's folder: "../data/s" in /home/u/cfg becomes
        // /home/u/data/s.
        target = QDir::cleanPath(QDir::isAbsolutePath(linkTarget) ? linkTarget : info.path() + QLatin1Char('/') + linkTarget);
        throughLink = true;
    }
    *reason = SystemError(ELOOP);
    return false;
}

}

// The content goes to a scratch file that takes over the name in one step at the end. Until then
// the old file stays as it was, and after a failure the scratch file is removed.
bool WriteFileSafely(const QString& path, const QByteArray& content, QString* reason)
{
    Descriptor folder;
    QByteArray name;
    struct stat st{};
    bool exists = false;
    if (!Resolve(path, true, &folder, &name, &st, &exists, reason))
        return false;
    // A replaced file passes its permission bits on to the new one.
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    QByteArray scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        scratch = ScratchName(QFile::decodeName(name));
        // O_EXCL refuses a name that is already in use, and the loop then tries another. Mode 0600
        // keeps the content from other users while it is being written; the final mode is set
        // afterwards.
        fd = ::openat(folder.Get(), scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *reason = SystemError(errno);
        return false;
    }
    bool ok = WriteAll(fd, content);
    int error = errno;
    // Keeps the error of the first step that failed, before later calls overwrite errno. The steps
    // written with "!ok ||" are skipped from then on, but close runs regardless so that the
    // descriptor is not leaked.
    const auto step = [&](bool done) {
        if (ok && !done) {
            ok = false;
            error = errno;
        }
    };
    step(!ok || ::fchmod(fd, mode) == 0);
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    step(!ok || ::fsync(fd) == 0);
    step(::close(fd) == 0);
    // Both names are relative to the folder's descriptor, so the rename stays in the folder that
    // was checked even if its path has changed since.
    step(!ok || ::renameat(folder.Get(), scratch.constData(), folder.Get(), name.constData()) == 0);
    if (!ok) {
        ::unlinkat(folder.Get(), scratch.constData(), 0);
        *reason = SystemError(error);
        return false;
    }
    ::fsync(folder.Get());
    return true;
}

// There are three outcomes: true with the content, false with *missing set and *reason left alone,
// or false with a reason. A missing folder on the way is the third kind, not *missing. After a
// failure during reading, *content may hold a part of the file.
bool ReadFileSafely(const QString& path, qint64 maxSize, QByteArray* content, QString* reason, bool* missing)
{
    *missing = false;
    Descriptor folder;
    QByteArray name;
    struct stat st{};
    bool exists = false;
    if (!Resolve(path, false, &folder, &name, &st, &exists, reason))
        return false;
    if (!exists) {
        *missing = true;
        return false;
    }
    Descriptor fd(::openat(folder.Get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Fills st afresh from the open file, as the name may have come to stand for something else
    // since Resolve looked at it.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        *reason = SystemError(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    if (st.st_size > maxSize) {
        *reason = QStringLiteral("it holds %1 bytes, more than the %2 a state file may hold").arg(qint64(st.st_size)).arg(maxSize);
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = SystemError(errno);
            return false;
        }
        if (n == 0)
            return true;
        content->append(buffer, int(n));
        // Checked again while reading, because the file can grow after its size was taken. A file
        // of exactly maxSize bytes is accepted.
        if (content->size() > maxSize) {
            *reason = QStringLiteral("it holds more than the %1 bytes a state file may hold").arg(maxSize);
            return false;
        }
    }
}

}

namespace calyxsim
{

// Applies to the whole process; an empty function brings back the plain check by owner.
void SetForeignForTesting(std::function<bool(const struct stat&)> isForeign)
{
    QMutexLocker lock(&gForeignMutex);
    gForeign = std::move(isForeign);
}

}
