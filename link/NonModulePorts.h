#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// The ports whose device did not answer as a module, remembered by the
// identity of their device node: a port stays remembered while the same node
// is there, and is forgotten when the node goes away or is replaced (the
// device was unplugged and plugged again). Discovery does not open a
// remembered port again. A node that answered as a module once is never
// taken for one that is not (a module may be silent for a while). Safe to
// use from any thread.
class NonModulePorts
{
public:
    // Remembers the node path names now; nothing when it cannot be examined
    // or answered as a module before.
    void Remember(const QString& path);
    // The node path names now answered as a module.
    void NoteModule(const QString& path);
    // True while path names the node it named when remembered.
    bool Contains(const QString& path) const;
    // Forgets everything about the port (its node went away or came).
    void Forget(const QString& path);
    // Forgets the ports that did not answer: every one is probed again.
    void Clear();
    // The ports remembered as not answering.
    int Size() const;

    // What tells one device node from another one under the same name: the
    // inode of the name itself (a node or link made anew when a device comes
    // back gets a new one) and of the node it leads to, with its device
    // number. Permission changes (udev, seat access) leave it as it is.
    struct Identity
    {
        quint64 nameDevice = 0, nameInode = 0;
        quint64 device = 0, inode = 0, rdev = 0;
        bool operator==(const Identity& o) const;
    };
    // false when path cannot be examined.
    static bool IdentityOf(const QString& path, Identity* identity);

private:
    mutable QMutex mMutex;
    QHash<QString, Identity> mPorts;
    QHash<QString, Identity> mModules;
};
