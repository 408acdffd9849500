#pragma once

// The pieces the walk (SafeFile.cpp) and the folder's operations
// (SafeFolder.cpp) share; not for use outside link/SafeFile*.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile::Parts
{

QString SystemError(int error);
QByteArray Native(const QString& name);
// The user's or root's, and no entry the test hook calls another user's.
bool Trusted(const struct stat& st);
// The user's own.
bool Mine(const struct stat& st);
QString Joined(const QString& folder, const QString& name);
bool WriteAll(int fd, const QByteArray& content);
// ".name.XXXXXX" with six random letters.
QByteArray ScratchName(const QString& name);

// A descriptor closed when it goes out of scope.
class ScopedFd
{
public:
    explicit ScopedFd(int fd = -1) : mFd(fd) {}
    ~ScopedFd() { Reset(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return mFd; }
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

}
