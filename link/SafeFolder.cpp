/*
 * Creates, replaces, reads, appends to and removes files inside one folder held open by
 * descriptor. Each file operation starts from mFd with the *at system calls, so renaming or
 * swapping the folder's path changes nothing; mPath only feeds the messages. Read builds on
 * OpenForReading, and both Replace and CreateNew write through WriteAll. Where a method takes a
 * reason, it fills it on failure without a null check, so callers must pass a string.
 */
#include "link/SafeFile.h"

#include "link/SafeFileParts.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SafeFile::Parts;

namespace SafeFile
{

// Takes over fd: the destructor closes it, so the caller must not.
Folder::Folder(int fd, QString path)
    : mFd(fd)
    , mPath(std::move(path))
{
}

Folder::Folder(Folder&& other) noexcept
    : mFd(other.mFd)
    , mPath(std::move(other.mPath))
{
    // Otherwise other's destructor would close the descriptor this folder now uses.
    other.mFd = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    // Moving a folder onto itself would otherwise close its descriptor and leave mFd at -1.
    if (this != &other) {
        if (mFd >= 0)
            ::close(mFd);
        mFd = other.mFd;
        mPath = std::move(other.mPath);
        other.mFd = -1;
    }
    return *this;
}

Folder::~Folder()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool Folder::Stat(struct stat* st) const
{
    return mFd >= 0 && ::fstat(mFd, st) == 0;
}

// Fills a scratch file, sets its mode, syncs it and only then renames it over name, so a reader
// opening name gets the whole old content or the whole new one.
bool Folder::Replace(const QString& name, const QByteArray& content, mode_t mode, QString* reason) const
{
    const QByteArray native = Native(name);
    struct stat old{};
    // Looks at the entry itself, not at what a link names. When the call fails, as for a missing
    // entry, mode stays as the caller gave it.
    if (::fstatat(mFd, native.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode)) {
            *reason = QCoreApplication::translate("SafeFile", "it is a symbolic link; Calyx does not write through it");
            return false;
        }
        if (!S_ISREG(old.st_mode)) {
            *reason = QCoreApplication::translate("SafeFile", "it is not a regular file");
            return false;
        }
        // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
        // becomes 0644.
        mode = old.st_mode & 07777;
    }
    QByteArray scratch;
    int fd = -1;
    // A scratch name that is taken (EEXIST) gets another try, up to 100 in all. Any other error
    // ends the loop at once, with errno still set for the message.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        scratch = ScratchName(name);
        fd = ::openat(mFd, scratch.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *reason = SystemError(errno);
        return false;
    }
    bool ok = WriteAll(fd, content);
    // Saved at once because the calls below may overwrite errno; it counts only when the write
    // failed.
    int error = errno;
    // Keeps the first failure only. After one, "!ok ||" skips the remaining calls except close,
    // which has to run in any case. If fsync fails with EIO, the rename is not tried and EIO is
    // reported even if close fails too.
    const auto step = [&](bool done) {
        if (ok && !done) {
            ok = false;
            error = errno;
        }
    };
    // The umask does not apply to fchmod, so the mode is exact. Until here the scratch file is
    // open to its owner alone.
    step(!ok || ::fchmod(fd, mode) == 0);
    // The content must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    step(!ok || ::fsync(fd) == 0);
    step(::close(fd) == 0);
    // renameat replaces the entry at the name itself, link or not, inside
    // this folder.
    step(!ok || ::renameat(mFd, scratch.constData(), mFd, native.constData()) == 0);
    if (!ok) {
        ::unlinkat(mFd, scratch.constData(), 0);
        *reason = SystemError(error);
        return false;
    }
    ::fsync(mFd);
    return true;
}

// Goes down one subfolder at a time, holding each by its descriptor. For "a/b/c.txt" the loop
// makes or enters a and b, then c.txt is created in b.
bool Folder::CreateNew(const QString& relativeName, const QByteArray& content, QString* reason) const
{
    const QStringList parts = relativeName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // ".." would lead out of the folder. Empty parts are already gone: "/a//b" gives a and b,
    // while "/" gives no parts and is refused.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."))) {
        *reason = QCoreApplication::translate("SafeFile", "%1 is no name for a file in a folder").arg(relativeName);
        return false;
    }
    // A duplicate, so that the walk down can close each folder it leaves while mFd stays open.
    ScopedFd folder(::fcntl(mFd, F_DUPFD_CLOEXEC, 0));
    QString path = mPath;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path = Joined(path, parts[i]);
        const QByteArray native = Native(parts[i]);
        // An existing entry passes here; the open and the owner check below decide whether it may
        // be entered.
        if (::mkdirat(folder.Get(), native.constData(), 0777) != 0 && errno != EEXIST) {
            *reason = QCoreApplication::translate("SafeFile", "the folder %1 cannot be made: %2").arg(path, SystemError(errno));
            return false;
        }
        // The owner is checked on the descriptor the next step uses, so swapping the name in
        // between makes no difference.
        ScopedFd sub(::openat(folder.Get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st{};
        if (sub.Get() < 0 || ::fstat(sub.Get(), &st) != 0 || !Mine(st)) {
            *reason = QCoreApplication::translate("SafeFile", "%1 is not a folder of your own").arg(path);
            return false;
        }
        folder.Reset(sub.Release());
    }
    path = Joined(path, parts.last());
    const int fd = ::openat(folder.Get(), Native(parts.last()).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *reason = errno == EEXIST ? QCoreApplication::translate("SafeFile", "%1 already exists").arg(path) : QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(errno));
        return false;
    }
    const bool written = WriteAll(fd, content);
    const int error = errno;
    // close is called first so that it runs after a failed write too; the write's own error, saved
    // above, is then the one reported.
    if (::close(fd) != 0 || !written) {
        *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(written ? errno : error));
        return false;
    }
    return true;
}

int Folder::OpenForReading(const QString& name, QString* reason, bool* missing) const
{
    if (missing)
        *missing = false;
    const QString path = Joined(mPath, name);
    ScopedFd fd(::openat(mFd, Native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        // The reason is filled for a missing entry as well, so a caller who accepts absence has to
        // look at *missing.
        if (error == ENOENT && missing)
            *missing = true;
        *reason = error == ELOOP ? QCoreApplication::translate("SafeFile", "%1 is a symbolic link").arg(path) : QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(error));
        return -1;
    }
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = QCoreApplication::translate("SafeFile", "%1 is not a regular file").arg(path);
        return -1;
    }
    return fd.Release();
}

bool Folder::Read(const QString& name, qint64 maxSize, QByteArray* content, QString* reason, bool* missing) const
{
    const QString path = Joined(mPath, name);
    ScopedFd fd(OpenForReading(name, reason, missing));
    if (fd.Get() < 0)
        return false;
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0) {
        *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(errno));
        return false;
    }
    // Refuses an oversized file before reading any of it; the check in the loop catches one that
    // grows meanwhile.
    if (st.st_size > maxSize) {
        *reason = QCoreApplication::translate("SafeFile", "%1 holds %2 bytes, more than the %3 it may hold").arg(path).arg(qint64(st.st_size)).arg(maxSize);
        return false;
    }
    // A small limit gets one byte of room beyond it, enough to notice an excess: with maxSize 10
    // the buffer holds 11 bytes. From 65536 on, the file is read in pieces of 65536.
    QByteArray data(int(maxSize < 65536 ? maxSize + 1 : 65536), Qt::Uninitialized);
    content->clear();
    for (;;) {
        const ssize_t n = ::read(fd.Get(), data.data(), size_t(data.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(errno));
            return false;
        }
        if (n == 0)
            break;
        content->append(data.constData(), int(n));
        if (content->size() > maxSize) {
            *reason = QCoreApplication::translate("SafeFile", "%1 holds more than the %2 bytes it may hold").arg(path).arg(maxSize);
            return false;
        }
    }
    return true;
}

bool Folder::Append(const QString& name, const QByteArray& data, QString* reason) const
{
    const QString path = Joined(mPath, name);
    ScopedFd fd(::openat(mFd, Native(name).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        *reason = errno == ELOOP ? QCoreApplication::translate("SafeFile", "%1 is a symbolic link").arg(path) : QCoreApplication::translate("SafeFile", "%1: %2").arg(path, SystemError(errno));
        return false;
    }
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = QCoreApplication::translate("SafeFile", "%1 is not a regular file").arg(path);
        return false;
    }
    // One write of the whole: lines of processes writing at once do not
    // interleave.
    const ssize_t written = ::write(fd.Get(), data.constData(), size_t(data.size()));
    // A short write is a failure too, although the bytes already written stay in the file.
    if (written != data.size()) {
        *reason = QCoreApplication::translate("SafeFile", "%1: %2").arg(path, written < 0 ? SystemError(errno) : QCoreApplication::translate("SafeFile", "the line was cut short"));
        return false;
    }
    return true;
}

// Without AT_REMOVEDIR, unlinkat refuses to remove a folder.
bool Folder::Remove(const QString& name) const
{
    return mFd >= 0 && ::unlinkat(mFd, Native(name).constData(), 0) == 0;
}

}
