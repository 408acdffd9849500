#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A folder on which writes fail as on a full disk. Where the test may mount
// file systems it is a small tmpfs that Fill() fills to its last block;
// otherwise it is an ordinary folder and Fill() lowers the process's file
// size limit to 0, so that every write fails as well (EFBIG instead of
// ENOSPC). Child processes started after Fill() inherit the limit. The
// destructor undoes both.
class FullFolder
{
public:
    FullFolder();
    ~FullFolder();

    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool IsValid() const { return mDir.isValid(); }
    QString Path() const { return mDir.path(); }
    QString FilePath(const QString& name) const { return mDir.filePath(name); }
    bool IsTmpfs() const { return mMounted; }
    // From now on nothing more can be written into the folder.
    bool Fill();
    // The folder's entries (hidden ones included) apart from the filler.
    QStringList Entries() const;

private:
    QTemporaryDir mDir;
    bool mMounted = false;
    bool mLimited = false;
    unsigned long long mOldSoftLimit = 0;
    void (*mOldHandler)(int) = nullptr;
};
