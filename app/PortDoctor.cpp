/*
 * Explains why serial ports cannot be opened or modules are not found, as findings that each carry
 * a text and, where there is one, a fix. Examine fills one Report in order: ports first, then the
 * installation, then the modules and their recovery, which counts the types the installation step
 * stored. Access is worked out from owner, group and mode bits for the user in the Environment,
 * not by opening the port; busy ports are traced to processes through the process folder.
 * HintForPass and HintLatch boil a discovery pass down to one hint that stays away once dismissed.
 */
#include "app/PortDoctor.h"

#include "catalog/CatalogFiles.h"

#include "app/PortDoctorAdvice.h"

#include "catalog/CAssembliesXML.h"
#include "catalog/CModuleTypeXML.h"
#include "catalog/CatalogFiles.h"
#include "catalog/CatalogNames.h"
#include "link/PortPattern.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace PortDoctor
{

namespace
{

// The system calls need the name as bytes in the file system's encoding. Callers use constData()
// of the returned temporary within the same expression, where it is still alive.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString UserName(uint uid)
{
    // The entry lies in storage that a later lookup may overwrite, so the name is copied at once.
    // An id without an entry is shown as its number, for instance "1234".
    if (const passwd* pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

QString GroupName(uint gid)
{
    // As in UserName, the name is copied at once and an unknown id becomes its number.
    if (const group* gr = ::getgrgid(gid))
        return QString::fromLocal8Bit(gr->gr_name);
    return QString::number(gid);
}

QString TypeText(mode_t mode)
{
    // ExaminePorts compares the result with "directory", so these words are more than display
    // text.
    if (S_ISCHR(mode))
        return QStringLiteral("character device");
    if (S_ISBLK(mode))
        return QStringLiteral("block device");
    if (S_ISREG(mode))
        return QStringLiteral("regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(mode))
        return QStringLiteral("socket");
    return QStringLiteral("other");
}

QString ModeText(mode_t mode)
{
    QString s;
    s += S_ISCHR(mode) ? QLatin1Char('c') : S_ISDIR(mode) ? QLatin1Char('d') : S_ISBLK(mode) ? QLatin1Char('b')
                                                                                              : QLatin1Char('-');
    // The mask starts at the owner's read bit and moves right once per letter. A character device
    // with mode 0660 gives "crw-rw----": 0400 and 0200 are set, 0100 is not, the group repeats
    // this and the others have nothing. Set-id and sticky bits are not shown.
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        s += (mode & (0400u >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
    return s;
}

// The permission bits that apply to a user with these groups (rwx as 0..7).
uint BitsFor(uint uid, const QList<uint>& groups, uint ownerId, uint groupId, uint mode)
{
    // Root is not held back by the mode bits of a device, so they are not consulted.
    if (uid == 0)
        return 7;
    // The first class that matches decides, as in the kernel: the owner of a file with mode 0060
    // gets 0 here, even as a member of its group.
    if (uid == ownerId)
        return (mode >> 6) & 7;
    if (groups.contains(groupId))
        return (mode >> 3) & 7;
    return mode & 7;
}

bool ReadWrite(uint bits)
{
    // Read is 4 and write is 2, and a port needs both: 6 and 7 pass, while 4 or 5 do not.
    return (bits & 6) == 6;
}

QString ReadText(const QString& path)
{
    QFile f(path);
    // A file that cannot be read looks the same as an empty one; a process that ends during the
    // scan therefore just yields no name.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}

QString Quote(const QString& s)
{
    return QStringLiteral("\"%1\"").arg(s);
}


// The name of a process's program as the kernel keeps it (comm). Its command
// line is never read: whatever separates them, its arguments may hold
// passwords.
QString ProgramName(const QString& procDir, const QString& pid)
{
    const QString program = ReadText(QStringLiteral("%1/%2/comm").arg(procDir, pid)).trimmed();
    QString clean;
    // A process can set this name itself, so it is cut to 64 characters and stripped of
    // unprintable ones before it goes into a message.
    for (const QChar c : program.left(64))
        if (c.isPrint())
            clean += c;
    return clean.isEmpty() ? QStringLiteral("?") : clean;
}

// The fix for a port the user may not open.
QString PermissionFix(const PortNode& node, const UserIdentity& user)
{
    // The open was denied but the node could not be examined either, which points at the folder
    // and not at the port's own mode.
    if (!node.exists)
        return QStringLiteral("Make sure the user can look into %1.").arg(QFileInfo(node.path).path());
    // The group database already lists the user, so adding the user to the group again would
    // change nothing; only a new login picks the group up.
    if (node.groupGrantsAccess && node.inGroup && !node.groupActive)
        return QStringLiteral("%1 is in the group %2, but this login started before that: log out and in again "
                              "(or run %3 in this shell).")
            .arg(user.name, node.group, Quote(QStringLiteral("newgrp ") + node.group));
    if (node.groupGrantsAccess)
        return GroupFix(node.group, user.name);
    // What is left is a port whose group has no read and write access, such as "crw-------".
    // Joining its group would not help, so the rule has to change the node first.
    return QStringLiteral("Only %1 may open the port (%2): give it to the dialout group with a udev rule "
                          "(MODE=\"0660\", GROUP=\"dialout\"), plug the module in again and add the user to "
                          "dialout (%3).")
               .arg(node.owner, node.modeText, Quote(QStringLiteral("sudo usermod -aG dialout %1").arg(user.name)))
        + QLatin1Char(' ')
        + QCoreApplication::translate("PortDoctor", "At a desktop, the rule that %1 prints gives the port to the logged-in user without a group.")
              .arg(Quote(QStringLiteral("calyx-cli doctor --udev-rule")));
}

QString HolderText(const Holders& holders)
{
    QStringList parts;
    // Gives a list such as "first (pid 812), second (pid 900)". It is empty without holders, so
    // callers check found before they build a sentence around it.
    for (const Holder& h : holders.found)
        parts << QStringLiteral("%1 (pid %2)").arg(h.program).arg(h.pid);
    return parts.join(QStringLiteral(", "));
}

bool HeldByModemManager(const Holders& holders)
{
    for (const Holder& h : holders.found)
        if (IsModemManager(h.program))
            return true;
    return false;
}

QString BusyFix(const Holders& holders, const QString& path)
{
    // Goes from the most specific advice to the least: a known service, holders with names,
    // processes that could not be looked into, and finally nothing known.
    if (HeldByModemManager(holders))
        return ModemManagerFix();
    if (!holders.found.isEmpty())
        return QStringLiteral("Close %1, which holds the port, and look again.").arg(HolderText(holders));
    // hidden counts processes whose open files could not be listed. It shows that the holder may
    // be among them, not which one it is.
    if (holders.hidden > 0)
        return QCoreApplication::translate("PortDoctor", "Close the program that holds the port. It belongs to another user, so it is not visible "
                  "here; an administrator sees it with %1.")
            .arg(Quote(QStringLiteral("sudo fuser -v %1").arg(path)));
    return QStringLiteral("Close the program that holds the port (another Calyx, a terminal program) and look again.");
}

void Add(QList<Finding>& out, const QString& check, Severity severity, const QString& subject, const QString& text,
         const QString& fix = QString())
{
    out.append(Finding{check, severity, subject, text, fix});
}

}

QString SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Ok:
        return QStringLiteral("ok");
    case Severity::Note:
        return QStringLiteral("note");
    case Severity::Warning:
        return QStringLiteral("warning");
    // Leaves the switch for the return below, which also covers a value outside the enumeration.
    // Without a default label, the compiler can warn when a new severity is not handled.
    case Severity::Problem:
        break;
    }
    return QStringLiteral("problem");
}

UserIdentity UserIdentity::Current()
{
    UserIdentity u;
    // The effective ids are used because they are what decides about opening files.
    u.uid = ::geteuid();
    u.name = UserName(u.uid);
    // Added by itself because getgroups need not include the effective group; the loop below skips
    // it if it does.
    u.activeGroups << ::getegid();
    // With a size of 0 the call only returns the number of groups. If the second call fails it
    // returns -1, and the loop does not run.
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = ::getgroups(n, groups.data());
        for (int i = 0; i < got; ++i)
            if (!u.activeGroups.contains(groups[size_t(i)]))
                u.activeGroups << groups[size_t(i)];
    }
    // These are the groups a new login would get. Comparing them with activeGroups is what tells
    // "not in the group" from "log in again".
    if (const passwd* pw = ::getpwuid(u.uid)) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // A result below 0 means the array was too small, and count then holds the size needed.
        // For a user in 70 groups the first call fails with count 70, and the second one fits.
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<size_t>(count));
            ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
        }
        // Bounded by the array as well as by count, because count can exceed the array if the
        // second call fails too.
        for (int i = 0; i < count && i < int(groups.size()); ++i)
            u.databaseGroups << groups[size_t(i)];
    } else {
        // Without an entry in the user database the active groups stand in, so no group appears to
        // be waiting for a new login.
        u.databaseGroups = u.activeGroups;
    }
    return u;
}

Environment Environment::Current(const QString& portsOption, const QString& baseDir)
{
    Environment env;
    const QString fromEnv = qEnvironmentVariable(PortPattern::kEnvironmentVariable);
    // The option wins over the environment variable, and that over the default. The option is
    // taken unchecked; ExaminePorts reports it when it is not a valid pattern.
    if (!portsOption.isEmpty()) {
        env.pattern = portsOption;
        env.patternSource = QStringLiteral("--ports");
    } else if (!fromEnv.isEmpty() && PortPattern::IsValid(fromEnv)) {
        env.pattern = fromEnv;
        env.patternSource = QString::fromLatin1(PortPattern::kEnvironmentVariable);
    } else {
        env.pattern = QString::fromLatin1(PortPattern::kDefaultPattern);
        env.patternSource = QStringLiteral("default");
    }
    // Kept even when the option decided the pattern, so the report still warns about the variable.
    if (!fromEnv.isEmpty() && !PortPattern::IsValid(fromEnv))
        env.ignoredEnvironmentPattern = fromEnv;
    env.baseDir = baseDir.isEmpty() ? QDir::currentPath() : QDir(baseDir).absolutePath();
    env.user = UserIdentity::Current();
    // Lets FindHolders leave out this process, which may have ports open itself.
    env.selfPid = QCoreApplication::applicationPid();
    return env;
}

PortNode InspectNode(const QString& path, int port, const UserIdentity& user)
{
    PortNode node;
    node.port = port;
    node.path = path;
    struct stat ls{};
    // lstat looks at the name itself and stat below at what it leads to. A name that is gone ends
    // here with no linkTarget; a link to nothing ends at the second call with linkTarget set, and
    // ExaminePorts words the two differently.
    if (::lstat(Native(path).constData(), &ls) != 0) {
        node.type = QStringLiteral("missing");
        return node;
    }
    if (S_ISLNK(ls.st_mode))
        node.linkTarget = QFile::symLinkTarget(path);
    struct stat st{};
    if (::stat(Native(path).constData(), &st) != 0) {
        node.type = QStringLiteral("missing");
        return node;
    }
    node.exists = true;
    node.type = TypeText(st.st_mode);
    node.isCharDevice = S_ISCHR(st.st_mode);
    node.ownerId = st.st_uid;
    node.groupId = st.st_gid;
    node.owner = UserName(st.st_uid);
    node.group = GroupName(st.st_gid);
    // Drops the file type and keeps the permission, set-id and sticky bits. ModeText gets the full
    // mode because its first letter comes from the type.
    node.mode = st.st_mode & 07777;
    node.modeText = ModeText(st.st_mode);
    // Judged with the groups of this login, while the next line uses those of the group database.
    // For a root-owned port with mode 0660 and a user whom only the database lists in its group,
    // the bits are 0 now and 6 after a new login.
    node.canOpen = ReadWrite(BitsFor(user.uid, user.activeGroups, node.ownerId, node.groupId, node.mode));
    node.canOpenAfterLogin = ReadWrite(BitsFor(user.uid, user.databaseGroups, node.ownerId, node.groupId, node.mode));
    node.inGroup = user.databaseGroups.contains(node.groupId) || user.activeGroups.contains(node.groupId);
    node.groupActive = user.activeGroups.contains(node.groupId);
    // Says what the group bits offer, whoever the user is: mode 0660 gives 6 and counts, 0640
    // gives 4 and does not.
    node.groupGrantsAccess = ReadWrite((node.mode >> 3) & 7);
    return node;
}

Holders FindHolders(const QString& devicePath, const QString& procDir, qint64 excludePid)
{
    Holders holders;
    struct stat device{};
    // Without the device there is nothing to compare with, so the result is empty and hidden stays
    // 0.
    if (::stat(Native(devicePath).constData(), &device) != 0)
        return holders;
    // Device nodes are compared by device number, so a process that opened the same device under
    // another name is found too. Other files are compared by file system and inode.
    const auto same = [&](const struct stat& st) {
        if (S_ISCHR(device.st_mode))
            return S_ISCHR(st.st_mode) && st.st_rdev == device.st_rdev;
        return st.st_dev == device.st_dev && st.st_ino == device.st_ino;
    };
    const QStringList pids = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // The process folder also holds entries that are not processes; only names that are
        // numbers count.
        if (!number || pid == excludePid)
            continue;
        const QString fdDir = QStringLiteral("%1/%2/fd").arg(procDir, name);
        QDir fds(fdDir);
        // The open files of another user's process are normally not readable. Such a process is
        // counted instead of skipped silently, so that the advice can mention it.
        if (!fds.isReadable()) {
            ++holders.hidden;
            continue;
        }
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : entries) {
            struct stat st{};
            // stat follows the descriptor's link to the open file. A descriptor closed since the
            // listing fails here and is passed over.
            if (::stat(Native(fdDir + QLatin1Char('/') + fd).constData(), &st) != 0 || !same(st))
                continue;
            // The virtual module keeps its own end of the port open, as a
            // device's driver does; that holds nothing against Calyx.
            const QString program = ProgramName(procDir, name);
            if (program != QLatin1String("calyx-sim"))
                holders.found.append(Holder{pid, program});
            // One matching descriptor is enough: a process that has the port open twice is listed
            // once.
            break;
        }
    }
    return holders;
}

QList<ProbingService> FindProbingServices(const QString& procDir, const QStringList& serviceDirs)
{
    // Services that open new serial ports by themselves to see what is behind them.
    static const char* const kKnown[] = {"ModemManager"};
    QList<ProbingService> out;
    const QStringList pids = QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Collected once, so the process folder is not walked again for each known service.
    QSet<QString> running;
    for (const QString& name : pids) {
        bool number = false;
        name.toLongLong(&number);
        if (number)
            running.insert(ReadText(QStringLiteral("%1/%2/comm").arg(procDir, name)).trimmed());
    }
    for (const char* known : kKnown) {
        ProbingService s;
        s.name = QString::fromLatin1(known);
        // An exact comparison. The kernel cuts these names to 15 characters, so a longer name
        // added to kKnown would not match a running process.
        s.running = running.contains(s.name);
        for (const QString& dir : serviceDirs)
            s.installed = s.installed || QFileInfo::exists(QStringLiteral("%1/%2.service").arg(dir, s.name));
        // A running service counts as installed even if its unit file is in none of the given
        // folders.
        s.installed = s.installed || s.running;
        out.append(s);
    }
    return out;
}

QList<TypeFolder> ScanInstallation(const QString& baseDir)
{
    QList<TypeFolder> out;
    const QString typesFolder = QStringLiteral("%1/types").arg(baseDir);
    // The sorting matters: when two folders provide the same type, the later one in this order is
    // marked as used.
    const QStringList names =
        QDir(typesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Maps a type to the index of its folder in out, and later folders overwrite earlier ones.
    // With two folders of type 2 at indexes 0 and 1, the entry ends as 1.
    std::map<int, int> usedIndex;
    for (const QString& name : names) {
        TypeFolder t;
        t.folder = QStringLiteral("%1/%2").arg(typesFolder, name);
        CAssembliesXML reader;
        t.loaded = reader.Load(QStringLiteral("%1/assembly.xml").arg(t.folder));
        if (!t.loaded) {
            t.error = reader.TakeErrorText().trimmed();
            out.append(t);
            continue;
        }
        t.typeId = reader.GetType();
        t.typeName = CatalogNames::ModuleTypeName(t.typeId);
        QList<CAssemblyXMLIF*> assemblies;
        reader.GetAssemblies(assemblies);
        t.assemblies = int(assemblies.size());
        QStringList typeFiles;
        for (CAssemblyXMLIF* a : assemblies) {
            const QString file = a->GetModuleTypeFile();
            // Several assemblies can name the same file; it is loaded and reported once per
            // folder.
            if (!file.isEmpty() && !typeFiles.contains(file))
                typeFiles << file;
            // The objects from GetAssemblies are deleted here by the caller; the file name was
            // taken out as a string before.
            delete a;
        }
        for (const QString& file : typeFiles) {
            // A file the catalog may not name is not opened: the refusal is
            // the finding.
            if (const QString refusal = CatalogFiles::Refusal(baseDir, t.folder, file); !refusal.isEmpty()) {
                t.moduleTypeErrors << QStringLiteral("%1: refused: %2").arg(file, refusal);
                continue;
            }
            CModuleTypeXML typeReader;
            if (!typeReader.Load(QStringLiteral("%1/%2").arg(baseDir, file)))
                t.moduleTypeErrors << QStringLiteral("%1: %2").arg(file, typeReader.TakeErrorText().trimmed());
        }
        // Types outside 0 to 3 never become used. ExamineInstallation tests the same range when it
        // words its warning, so the two have to change together.
        if (t.typeId >= 0 && t.typeId <= 3)
            usedIndex[t.typeId] = int(out.size());
        out.append(t);
    }
    // Marked only after all folders are read, since a later one can still take over a type.
    // Indexes are stored because pointers into out would not survive its growth.
    for (const auto& [type, index] : usedIndex)
        out[index].used = true;
    return out;
}

Finding ExplainFailure(const PortOpenFailure& failure, const UserIdentity& user, const QString& procDir,
                       qint64 selfPid)
{
    Finding f;
    f.check = QStringLiteral("open");
    f.severity = Severity::Problem;
    f.subject = failure.path;
    const QString reason = PortFailureReason(failure.error);
    f.text = QStringLiteral("Port %1 (%2) could not be opened: %3.").arg(failure.port).arg(failure.path, reason);
    // Returns before the switch, so no local node or process is examined for such a port.
    if (!failure.text.isEmpty()) {
        // A port server's port: its words say it all, nothing here to fix.
        f.text = QCoreApplication::translate("PortDoctor", "Port %1 could not be opened: %2.").arg(failure.port).arg(failure.text);
        f.fix = QCoreApplication::translate("PortDoctor", "Check the port server on that host (\"calyx-cli doctor --ser2net\" there prints its configuration).");
        return f;
    }
    // Each kind leads to its own fix, and there is no default label, so the compiler can point out
    // a kind added later.
    switch (failure.Kind()) {
    case PortFailureKind::PermissionDenied:
        // The node is examined now and not when the open failed, so the advice follows its present
        // state.
        f.fix = PermissionFix(InspectNode(failure.path, failure.port, user), user);
        break;
    case PortFailureKind::Busy:
        f.fix = BusyFix(FindHolders(failure.path, procDir, selfPid), failure.path);
        break;
    case PortFailureKind::Missing:
        f.fix = QStringLiteral("The name is there but the device behind it is gone: plug the module in again.");
        break;
    case PortFailureKind::NotATerminal:
        f.fix = QStringLiteral("This is not a serial port: check the port pattern (--ports or CALYX_PORT_PATTERN).");
        break;
    case PortFailureKind::Other:
        f.fix = QStringLiteral("Run \"calyx-cli doctor\" for details.");
        break;
    }
    return f;
}

namespace
{

// The port pattern, its folder, the port nodes and the ports the pass could not open.
void ExaminePorts(const Environment& env, const PortOpenFailures& failures, Report& r)
{
    QList<Finding>& out = r.findings;

    if (env.user.uid == 0)
        Add(out, QStringLiteral("user"), Severity::Warning, QStringLiteral("root"),
            QCoreApplication::translate("PortDoctor", "Calyx runs as root. Exclusive opens do not hold for root: Calyx can open a port that another "
               "program holds exclusively, and its probe then goes into that program's line."),
            QCoreApplication::translate("PortDoctor", "Run Calyx as the user who works with the modules and give that user the ports (\"calyx-cli doctor\" "
               "as that user says how)."));

    // Port pattern and its folder.
    if (!env.ignoredEnvironmentPattern.isEmpty())
        Add(out, QStringLiteral("pattern"), Severity::Warning, env.ignoredEnvironmentPattern,
            QStringLiteral("CALYX_PORT_PATTERN=%1 is ignored: it must hold \"%2\" once, in the file name.")
                .arg(env.ignoredEnvironmentPattern, QStringLiteral("%1")),
            QStringLiteral("Set it to a pattern such as /dev/ttyACM%1, or unset it."));
    // Without a usable pattern neither the folder nor the port names can be derived, so the
    // examination of ports ends here.
    if (!PortPattern::IsValid(env.pattern)) {
        Add(out, QStringLiteral("pattern"), Severity::Problem, env.pattern,
            QStringLiteral("The port pattern %1 does not hold \"%2\" once in its file name.")
                .arg(env.pattern, QStringLiteral("%1")),
            QStringLiteral("Pass a pattern such as /dev/ttyACM%1."));
        return;
    }
    // The number goes in first and on its own. The pattern contains "%1" itself, and a later arg
    // call would replace that instead of the message's own placeholder.
    Add(out, QStringLiteral("pattern"), Severity::Ok, env.pattern,
        QStringLiteral("Ports 0 to %1 are %2 (%3).")
            .arg(env.portCount - 1)
            .arg(env.pattern, env.patternSource));
    r.folder = PortPattern::Directory(env.pattern);
    // The folder is no port, hence -1; InspectNode is used here for its type, owner and mode.
    const PortNode folder = InspectNode(r.folder, -1, env.user);
    if (!folder.exists || folder.type != QLatin1String("directory")) {
        Add(out, QStringLiteral("folder"), Severity::Problem, r.folder,
            QStringLiteral("The folder %1 of the port pattern does not exist.").arg(r.folder),
            QStringLiteral("Check the port pattern; the default is /dev/ttyACM%1."));
        return;
    }
    // On a folder the execute bit is the right to reach the names in it. With mode 0750, a user
    // who is neither the owner nor in the group gets 0. The examination goes on all the same, so
    // whatever can still be seen is reported.
    if ((BitsFor(env.user.uid, env.user.activeGroups, folder.ownerId, folder.groupId, folder.mode) & 1) == 0) {
        Add(out, QStringLiteral("folder"), Severity::Problem, r.folder,
            QStringLiteral("%1 may not look into %2 (%3 %4:%5).")
                .arg(env.user.name, r.folder, folder.modeText, folder.owner, folder.group),
            QStringLiteral("Give the user access to the folder, or use a pattern in another folder."));
    }

    // The names in the folder that the pattern matches.
    QMap<int, QString> names;
    // The System filter is needed because device nodes are left out of the list without it.
    const QStringList entries = QDir(r.folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString path = QStringLiteral("%1/%2").arg(r.folder, entry);
        // A negative number marks a name that the pattern does not match. The map is keyed by
        // number, so the ports are reported in ascending order.
        const int n = PortPattern::PortNumberOf(env.pattern, path);
        if (n >= 0)
            names.insert(n, path);
    }
    for (int n = 0; n < env.portCount; ++n) {
        // A port the pass could not open is looked at even when its name went away.
        const QString path = PortPattern::PathFor(env.pattern, n);
        bool failed = false;
        for (const PortOpenFailure& f : failures)
            failed = failed || f.port == n;
        if (failed && !names.contains(n))
            names.insert(n, path);
    }
    if (names.isEmpty())
        Add(out, QStringLiteral("folder"), Severity::Problem, r.folder,
            QStringLiteral("No device node in %1 matches %2.").arg(r.folder, env.pattern),
            QStringLiteral("Plug the module in. If it is plugged in, the kernel log (\"journalctl -k\" or \"dmesg\") "
                           "names its port; pass a matching pattern with --ports."));

    // Looked up here, but reported after the loop, because only then is it known whether any port
    // was busy.
    const QList<ProbingService> services = FindProbingServices(env.procDir, env.serviceDirs);
    bool anyBusy = false;
    QSet<int> explained; // failing ports whose node findings already say why
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const int n = it.key();
        const QString& path = it.value();
        // With a portCount of 16 the ports are 0 to 15, and number 16 gets this warning. It is not
        // inspected and does not enter r.ports.
        if (n >= env.portCount) {
            Add(out, QStringLiteral("node"), Severity::Warning, path,
                QStringLiteral("%1 is port %2; Calyx looks at ports 0 to %3 only.").arg(path).arg(n).arg(env.portCount - 1),
                QStringLiteral("Unplug other USB serial devices and plug the module in again so it gets a lower number."));
            continue;
        }
        PortNode node = InspectNode(path, n, env.user);
        if (node.isCharDevice)
            node.identity = IdentifyPort(path, env.system);
        // Has to happen before the node is stored and its facts are worded. In a shareable report
        // the name of another user is replaced, while root and the user's own name stay.
        if (node.exists && node.ownerId == env.user.uid)
            node.owner = env.user.name;
        else if (node.exists && env.shareable && node.ownerId != 0)
            node.owner = QCoreApplication::translate("PortDoctor", "another user");
        r.ports.append(node);
        if (!node.exists) {
            Add(out, QStringLiteral("node"), Severity::Problem, path,
                node.linkTarget.isEmpty()
                    ? QStringLiteral("%1 is gone.").arg(path)
                    : QStringLiteral("%1 points to %2, which does not exist.").arg(path, node.linkTarget),
                QStringLiteral("Plug the module in again."));
            // The finding above already tells why this port fails, so the loop at the end must not
            // add a second one.
            explained.insert(n);
            continue;
        }
        const QString facts = QStringLiteral("%1, %2, owner %3, group %4").arg(node.type, node.modeText, node.owner, node.group);
        if (!node.isCharDevice) {
            Add(out, QStringLiteral("node"), Severity::Problem, path,
                QStringLiteral("%1 is not a serial device: %2.").arg(path, facts),
                QStringLiteral("Check the port pattern (--ports or CALYX_PORT_PATTERN)."));
            explained.insert(n);
            continue;
        }
        Add(out, QStringLiteral("node"), Severity::Ok, path, QStringLiteral("%1: %2.").arg(path, facts));
        if (const QString identity = IdentityText(node.identity); !identity.isEmpty())
            Add(out, QStringLiteral("identity"), Severity::Ok, path, QCoreApplication::translate("PortDoctor", "%1 is %2.").arg(path, identity));

        if (node.canOpen)
            Add(out, QStringLiteral("access"), Severity::Ok, path,
                QStringLiteral("%1 may open %2.").arg(env.user.name, path));
        else
            Add(out, QStringLiteral("access"), Severity::Problem, path,
                QStringLiteral("%1 may not open %2 (permission denied).").arg(env.user.name, path),
                PermissionFix(node, env.user));
        // A denied open counts as explained only if the mode bits deny it too. If they would allow
        // it, the reason lies elsewhere and ExplainFailure still reports the failure at the end.
        for (const PortOpenFailure& f : failures)
            if (f.port == n && f.Kind() == PortFailureKind::PermissionDenied && !node.canOpen)
                explained.insert(n);
        // Group membership matters only where the group bits open the port and neither root nor
        // the owner is asking, since for those two other rules decide first.
        if (node.groupGrantsAccess && env.user.uid != 0 && env.user.uid != node.ownerId) {
            if (node.groupActive)
                Add(out, QStringLiteral("group"), Severity::Ok, path,
                    QStringLiteral("%1 is in the group %2, active in this login.").arg(env.user.name, node.group));
            else if (node.inGroup)
                Add(out, QStringLiteral("group"), Severity::Problem, path,
                    QStringLiteral("%1 is in the group %2 in the group database (id %3), but not in this login "
                                   "(the id command does not list it).")
                        .arg(env.user.name, node.group)
                        .arg(node.groupId),
                    PermissionFix(node, env.user));
            else
                Add(out, QStringLiteral("group"), Severity::Problem, path,
                    QStringLiteral("%1 is not in the group %2.").arg(env.user.name, node.group),
                    GroupFix(node.group, env.user.name));
        }

        bool busy = false;
        for (const PortOpenFailure& f : failures) {
            if (f.port != n || f.Kind() != PortFailureKind::Busy)
                continue;
            anyBusy = busy = true;
            explained.insert(n);
            // Walks the whole process folder, so it is done only for ports that failed as busy, or
            // for root below.
            const Holders holders = FindHolders(path, env.procDir, env.selfPid);
            // This wording stays when no holder was found and no process was hidden, for instance
            // because the program has closed the port since.
            QString text = QStringLiteral("%1 is busy: another program holds it.").arg(path);
            if (!holders.found.isEmpty())
                text = QStringLiteral("%1 is busy: held by %2.").arg(path, HolderText(holders));
            else if (holders.hidden > 0)
                text = QStringLiteral("%1 is busy; the holding program is not visible to %2.").arg(path, env.user.name);
            if (HeldByModemManager(holders))
                text += QLatin1Char(' ') + ModemManagerWhat();
            Add(out, QStringLiteral("holder"), Severity::Problem, path, text, BusyFix(holders, path));
        }
        // Root opens a port that another program holds exclusively: name the
        // holders, since no failure will.
        if (env.user.uid == 0 && !busy) {
            const Holders holders = FindHolders(path, env.procDir, env.selfPid);
            if (!holders.found.isEmpty())
                Add(out, QStringLiteral("holder"), Severity::Warning, path,
                    QCoreApplication::translate("PortDoctor", "%1 is open in %2; as root, Calyx would open it all the same.").arg(path, HolderText(holders)),
                    HeldByModemManager(holders) ? ModemManagerFix()
                                                : QCoreApplication::translate("PortDoctor", "Close %1 before Calyx uses this port.").arg(HolderText(holders)));
        }
    }

    for (const ProbingService& s : services) {
        if (!s.installed)
            continue;
        // With a busy port the service is a possible cause and rates a warning; otherwise its
        // presence is only noted.
        if (s.running)
            Add(out, QStringLiteral("modem-manager"), anyBusy ? Severity::Warning : Severity::Note, s.name,
                QCoreApplication::translate("PortDoctor", "%1 is running. %2").arg(s.name, ModemManagerWhat()), ModemManagerFix());
        else
            Add(out, QStringLiteral("modem-manager"), Severity::Note, s.name,
                QStringLiteral("%1 is installed but not running.").arg(s.name));
    }

    // Ports the discovery pass could not open.
    for (const PortOpenFailure& f : failures)
        if (!explained.contains(f.port))
            out.append(ExplainFailure(f, env.user, env.procDir, env.selfPid));

}

void ExamineInstallation(const Environment& env, Report& r)
{
    QList<Finding>& out = r.findings;
    // Each step needs the one before it, so only the first missing folder is reported. r.types
    // then stays empty, and Examine counts no installed types.
    if (!QFileInfo(env.baseDir).isDir()) {
        Add(out, QStringLiteral("installation"), Severity::Problem, env.baseDir,
            QStringLiteral("The installation folder %1 does not exist.").arg(env.baseDir),
            QStringLiteral("Run Calyx in its installation folder or pass --base."));
    } else if (!QFileInfo(env.baseDir + QStringLiteral("/types")).isDir()) {
        Add(out, QStringLiteral("installation"), Severity::Problem, env.baseDir,
            QStringLiteral("%1 has no types folder: modules are found but their type is not supported.").arg(env.baseDir),
            QStringLiteral("Run Calyx in its installation folder (the one holding types/) or pass --base."));
    } else {
        Add(out, QStringLiteral("installation"), Severity::Ok, env.baseDir,
            QStringLiteral("Installation folder %1.").arg(env.baseDir));
        r.types = ScanInstallation(env.baseDir);
        if (r.types.isEmpty())
            Add(out, QStringLiteral("types"), Severity::Problem, env.baseDir + QStringLiteral("/types"),
                QStringLiteral("The types folder holds no module type."),
                QStringLiteral("Install the module type folders (each with its assembly.xml) below types/."));
        for (const TypeFolder& t : r.types) {
            // Tested before used, because a folder that did not load has no type to judge and
            // needs its own message.
            if (!t.loaded) {
                Add(out, QStringLiteral("types"), Severity::Problem, t.folder,
                    QStringLiteral("%1/assembly.xml did not load: %2").arg(t.folder, t.error),
                    QStringLiteral("Repair or reinstall the folder; modules of its type are not supported until then."));
                continue;
            }
            // A loaded folder is unused for one of two reasons: its type lies outside 0 to 3, or a
            // later folder provides the same type. The text is chosen by testing the range again.
            if (!t.used) {
                Add(out, QStringLiteral("types"), Severity::Warning, t.folder,
                    t.typeId < 0 || t.typeId > 3
                        ? QStringLiteral("%1 names no known module type.").arg(t.folder)
                        : QStringLiteral("%1 is %2, which a later folder also provides; that one is used.")
                              .arg(t.folder, t.typeName),
                    QStringLiteral("Remove the folder that is not wanted."));
                continue;
            }
            Add(out, QStringLiteral("types"), Severity::Ok, t.folder,
                QStringLiteral("%1: %2 (type %3), %4 assemblies.").arg(t.folder, t.typeName).arg(t.typeId).arg(t.assemblies));
            // The folder keeps its Ok finding; each type file that was refused or did not load
            // adds a problem beside it.
            for (const QString& e : t.moduleTypeErrors)
                Add(out, QStringLiteral("types"), Severity::Problem, t.folder,
                    QStringLiteral("Module type file %1").arg(e),
                    QStringLiteral("Repair or reinstall the file; modules using it cannot be identified."));
        }
    }

}

}

Report Examine(const Environment& env, const QStringList& modules, const PortOpenFailures& failures,
               const QList<ModuleRecovery>& recovery)
{
    Report r;
    r.pattern = env.pattern;
    r.patternSource = env.patternSource;
    r.baseDir = env.baseDir;
    r.modules = modules;
    r.failures = failures;
    r.system = env.system;
    r.reachable = !modules.isEmpty();
    // Both steps append to r.findings, so their order is the order of the report. The installation
    // step must also come before the type count below, which reads r.types.
    ExaminePorts(env, failures, r);
    ExamineInstallation(env, r);
    QList<Finding>& out = r.findings;
    // When ports failed, the findings above already carry the fixes, so the advice to plug the
    // module in is given only if nothing failed.
    if (r.reachable)
        Add(out, QStringLiteral("modules"), Severity::Ok, QString(),
            QStringLiteral("Found: %1.").arg(modules.join(QStringLiteral(", "))));
    else
        Add(out, QStringLiteral("modules"), Severity::Problem, QString(),
            QStringLiteral("No Orvex Converter Devices found"),
            failures.isEmpty() ? QStringLiteral("Plug the module in and look again.") : QString());
    // Counts folders that loaded and were chosen, so a type provided by two folders counts once.
    const int installedTypes =
        static_cast<int>(std::count_if(r.types.cbegin(), r.types.cend(), [](const TypeFolder& t) { return t.loaded && t.used; }));
    for (const ModuleRecovery& m : recovery)
        if (m.need.Needed())
            out.append(RecoveryFinding(m, installedTypes));
    return r;
}

Hint HintForPass(int moduleCount, const PortOpenFailures& failures, const UserIdentity& user)
{
    // One module found is enough to give no hint, even if other ports failed.
    if (moduleCount > 0 || failures.isEmpty())
        return Hint{};
    // Permission problems first: they are the usual first-day trouble.
    PortOpenFailure chosen = failures.first();
    // Takes the first denied port, or the first failure if none was denied. With a busy port 0 and
    // a denied port 1, the hint is about port 1.
    for (const PortOpenFailure& f : failures)
        if (f.Kind() == PortFailureKind::PermissionDenied) {
            chosen = f;
            break;
        }
    const Finding f = ExplainFailure(chosen, user);
    Hint h;
    // Kind and path together identify the trouble, so dismissing a busy port does not silence a
    // later permission problem on the same path.
    h.key = QStringLiteral("%1:%2").arg(PortFailureKey(chosen.Kind()), chosen.path);
    h.text = f.text + QLatin1Char(' ') + f.fix;
    return h;
}

Hint HintLatch::AfterPass(const Hint& hint)
{
    // A dismissed key gives an empty hint on every later pass; nothing here removes keys from
    // mDismissed.
    if (hint.text.isEmpty() || mDismissed.contains(hint.key))
        mCurrent = Hint{};
    else
        mCurrent = hint;
    return mCurrent;
}

void HintLatch::Dismiss()
{
    // The key has to be stored before mCurrent is cleared. With no hint showing, the key is empty
    // and nothing is recorded.
    if (!mCurrent.key.isEmpty())
        mDismissed.insert(mCurrent.key);
    mCurrent = Hint{};
}

}
