#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

struct stat;

// Files Calyx writes for the user (settings files, support reports,
// recordings, its state folder) on a machine other people share. A path is
// never checked by name and then used by name: it is walked from "/" one
// folder at a time, each folder opened without following a link and checked
// on its descriptor, and the file is created, written and renamed inside the
// last folder's descriptor. Whatever another user swaps in on the way once the
// walk has passed it changes nothing; what they swap in before is seen.
//
// The rules of the walk:
// - a folder in which a name is looked up belongs to the user or to root; one
//   every user may write to needs its sticky bit (as /tmp has it), and then
//   the entry found in it must belong to the user or to root as well;
// - a link on the way is followed only when it belongs to the user or root;
// - a link at the file's own name is followed only when the user made it, in
//   a folder of their own (as an editor saves through a link it was opened
//   by), and only to a regular file; any other link is refused;
// - new content goes to a scratch file (mode 0600, created exclusively) in
//   the final folder and replaces the target in one rename inside that
//   folder, which replaces whatever entry sits at the name and never follows
//   it. Nothing is created anywhere before the final folder is proven.
// Failures come back as a reason in words ("it is a symbolic link that
// belongs to another user"), to be put after the file's name.
namespace SafeFile
{

// A folder reached by the walk, held open: what is created in it lands in
// it, whatever happens to its path meanwhile.
class Folder
{
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    bool IsOpen() const { return mFd >= 0; }
    int Descriptor() const { return mFd; }
    // The path the folder was opened by (for messages).
    const QString& Path() const { return mPath; }

    // Replaces (or creates) the file name of this folder with content in one
    // step, through a scratch file in this folder. mode is the new file's
    // mode; an existing file keeps its own. The old file stays as it was on
    // any failure and no scratch file is left behind.
    bool Replace(const QString& name, const QByteArray& content, mode_t mode, QString* reason) const;
    // Creates relativeName (subfolders made as needed, each a folder of the
    // user's own) as a new file; an existing entry of any kind at a name is
    // refused, never followed or replaced.
    bool CreateNew(const QString& relativeName, const QByteArray& content, QString* reason) const;
    // Reads the regular file name of this folder, at most maxSize bytes; it is
    // opened without following a link and without blocking (a FIFO planted
    // there is refused, not waited on). False with *missing set when there is
    // no such entry, else with the reason.
    bool Read(const QString& name, qint64 maxSize, QByteArray* content, QString* reason, bool* missing = nullptr) const;
    // The descriptor of the regular file name of this folder, opened for
    // reading as Read opens it (the caller closes it); -1 with the reason,
    // and *missing set when there is no such entry.
    int OpenForReading(const QString& name, QString* reason, bool* missing = nullptr) const;
    // Appends data to the regular file name (made with mode 0600 when
    // missing) in one write, never through a link, never blocking.
    bool Append(const QString& name, const QByteArray& data, QString* reason) const;
    // Removes the entry name (a file or a link, never what a link names).
    bool Remove(const QString& name) const;
    // The folder's own status (owner, mode).
    bool Stat(struct stat* st) const;

private:
    friend Folder OpenFolder(const QString& path, bool makeMissing, QString* reason);
    friend Folder OpenEmptyFolder(const QString& dir, QString* reason);
    Folder(int fd, QString path);
    int mFd = -1;
    QString mPath;
};

// Walks to the folder at path by the rules above; missing folders are made
// (mode 0777 less the umask) when makeMissing is set. A folder that is not
// open, with *reason set, when the walk is refused.
Folder OpenFolder(const QString& path, bool makeMissing, QString* reason);

// Replaces (or creates) path with content in one step. An existing file
// keeps its mode; a new one gets the mode the user's umask gives. On failure
// the old file stays as it was and no scratch file is left behind.
bool Write(const QString& path, const QByteArray& content, QString* reason);

// A folder that is to receive a set of new files: it is made when missing
// (with its parents); an existing one must be a folder of the user's own,
// empty, and no link of another user. The folder is returned open: its files
// go in with Folder::CreateNew.
Folder OpenEmptyFolder(const QString& dir, QString* reason);

// The mode a new file gets from the process's umask.
mode_t NewFileMode();

// For tests, which cannot give files to another user without root: entries
// for which isForeign returns true count as another user's. Null restores
// the owner checks alone.
void SetForeignForTesting(std::function<bool(const struct stat&)> isForeign);

}
