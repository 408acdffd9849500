#pragma once

#include "app/PortDoctorIdentity.h"
#include "catalog/RecoveryNeed.h"
#include "link/PortFailure.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Finds out why modules cannot be reached: the port pattern and its folder,
// each port node and whether this user may open it, programs holding a busy
// port, services known to probe serial ports, and the installation folder's
// module types. Every finding carries its fix. Only looks; opens no port.
namespace PortDoctor
{

enum class Severity
{
    Ok,
    Note,
    Warning,
    Problem,
};
// "ok", "note", "warning", "problem".
QString SeverityName(Severity severity);

// One check: what was looked at, what was found and how to fix it.
struct Finding
{
    QString check;   // "pattern", "folder", "node", "access", "group", "holder", "modem-manager", "installation", "types", "modules", "recovery"
    Severity severity = Severity::Ok;
    QString subject; // the path or name the finding is about
    QString text;
    QString fix;     // empty when there is nothing to do
};

// Who asks: the user and its groups as this login holds them and as the group
// database lists them (they differ until the user logs in again).
struct UserIdentity
{
    uint uid = 0;
    QString name;
    QList<uint> activeGroups;
    QList<uint> databaseGroups;

    static UserIdentity Current();
};

// A port's device node as found in the folder.
struct PortNode
{
    int port = -1;
    QString path;
    QString type;       // "character device", "regular file", "directory", "missing", ...
    QString linkTarget; // when the name is a symbolic link
    bool exists = false;
    bool isCharDevice = false;
    uint ownerId = 0;
    uint groupId = 0;
    QString owner;
    QString group;
    uint mode = 0;       // permission bits
    QString modeText;    // "crw-rw----"
    bool canOpen = false;            // with the groups of this login
    bool canOpenAfterLogin = false;  // with the groups of the group database
    bool inGroup = false;            // the node's group is one of the user's (database)
    bool groupActive = false;        // ... and active in this login
    bool groupGrantsAccess = false;  // the group bits allow reading and writing
    PortIdentity identity;           // what the system says the port is
};

// A process that has a port open, by its program's name: its arguments may
// hold secrets and are never read.
struct Holder
{
    qint64 pid = 0;
    QString program; // file name of the program, "?" when unknown
};

struct Holders
{
    QList<Holder> found;
    // Processes whose open files this user may not see.
    int hidden = 0;
};

// A service known to open serial ports by itself.
struct ProbingService
{
    QString name;
    bool installed = false;
    bool running = false;
};

// One folder below the installation's types folder.
struct TypeFolder
{
    QString folder;
    bool loaded = false;
    int typeId = -1;
    QString typeName;
    int assemblies = 0;
    QString error;              // the catalog reader's text when it did not load
    QStringList moduleTypeErrors; // "file: reader's text" per module type file that did not load
    bool used = false;          // the folder the scan keeps for its type
};

// Where to look; tests point these at temporary folders.
struct Environment
{
    QString pattern;
    QString patternSource;            // "--ports", "CALYX_PORT_PATTERN" or "default"
    QString ignoredEnvironmentPattern; // CALYX_PORT_PATTERN when set but unusable
    QString baseDir;
    UserIdentity user;
    QString procDir = QStringLiteral("/proc");
    QStringList serviceDirs = {QStringLiteral("/etc/systemd/system"), QStringLiteral("/lib/systemd/system"),
                               QStringLiteral("/usr/lib/systemd/system")};
    SystemRoots system;               // sysfs and /dev/serial
    qint64 selfPid = 0; // left out of the holders
    // For a report others read: a port's owner other than root and the user
    // is called "another user".
    bool shareable = false;
    int portCount = 10;

    // The environment of this process for a pattern given on the command line
    // (empty: CALYX_PORT_PATTERN or the default) and an installation folder
    // (empty: the current directory).
    static Environment Current(const QString& portsOption, const QString& baseDir);
};

// A module a discovery pass found needing recovery.
struct ModuleRecovery
{
    int port = -1;
    QString serial;          // as listed (empty for a module in its safe-boot firmware)
    RecoveryNeed need;
    bool hasRecord = false;  // a recovery record is proven to be the module's
    // In safe boot with no record proven its own: the serial numbers of the
    // records it might be ("KG000003, MA000004"; empty when none might).
    bool unknown = false;
    QString mightBe;
};

struct Report
{
    QString pattern;
    QString patternSource;
    QString folder;
    QString baseDir;
    QList<PortNode> ports;
    QList<TypeFolder> types;
    QStringList modules;
    PortOpenFailures failures;
    SystemRoots system;
    QList<Finding> findings;
    // A module answered the discovery pass.
    bool reachable = false;
};

// Runs every check. modules, failures and recovery are what a discovery pass found.
Report Examine(const Environment& env, const QStringList& modules, const PortOpenFailures& failures,
               const QList<ModuleRecovery>& recovery = {});

// The problem of a module that needs recovery, with the command that brings
// it back ("calyx-cli update --port 3"; with --model TYPE for a module in its
// safe-boot firmware of which Calyx has no record, unless the installation
// holds one module type alone). installedTypes: the types the installation holds.
Finding RecoveryFinding(const ModuleRecovery& module, int installedTypes);

PortNode InspectNode(const QString& path, int port, const UserIdentity& user);
Holders FindHolders(const QString& devicePath, const QString& procDir, qint64 excludePid = 0);
QList<ProbingService> FindProbingServices(const QString& procDir, const QStringList& serviceDirs);
QList<TypeFolder> ScanInstallation(const QString& baseDir);

// Why a port could not be opened and what to do, for one port of a pass.
Finding ExplainFailure(const PortOpenFailure& failure, const UserIdentity& user,
                       const QString& procDir = QStringLiteral("/proc"), qint64 selfPid = 0);

// What the main window shows below its status line after a discovery pass.
struct Hint
{
    QString key;  // the cause: kind and port
    QString text; // empty: show nothing
};

// The hint for a pass: none when a module was found or every port opened.
Hint HintForPass(int moduleCount, const PortOpenFailures& failures, const UserIdentity& user);

// Shows each cause once: a hint stays while passes repeat its cause, goes
// when a pass no longer has it, and a dismissed cause does not come back.
class HintLatch
{
public:
    // The hint to show after a pass (empty text to hide it).
    Hint AfterPass(const Hint& hint);
    void Dismiss();
    Hint Current() const { return mCurrent; }

private:
    Hint mCurrent;
    QSet<QString> mDismissed;
};

}
