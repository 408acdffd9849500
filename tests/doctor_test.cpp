// The port doctor: why ports cannot be opened, checked over temporary folders,
// pseudo-terminals and a fake /proc; and what a discovery pass records.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/PortDoctor.h"
#include "link/CPosixSerialIF.h"
#include "support/EventLoop.h"
#include "support/PtyPair.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

using namespace PortDoctor;
using calyxsim::Model;

// Creates the missing parent folders first, so a test can write "120/comm" into an empty temporary
// folder. The result is true only if the file opened and write() accepted the whole content.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// One finding has to meet all four conditions together. Check and severity are compared exactly,
// the two texts only as substrings. The default fixPart is empty, and every string contains the
// empty string, so leaving it out accepts any fix.
bool HasFinding(const Report& r, const QString& check, Severity severity, const QString& textPart,
                const QString& fixPart = QString())
{
    for (const Finding& f : r.findings)
        if (f.check == check && f.severity == severity && f.text.contains(textPart) && f.fix.contains(fixPart))
            return true;
    return false;
}

// Gives a failed expectation the whole report, one finding per line. The four values go into a
// single arg() call, which replaces them in one pass, so a "%1" inside a finding about a port
// pattern is printed as it stands and not taken for a placeholder.
QString Dump(const Report& r)
{
    QString s;
    for (const Finding& f : r.findings)
        s += QStringLiteral("[%1 %2] %3 | %4\n").arg(f.check, SeverityName(f.severity), f.text, f.fix);
    return s;
}

// The name of a PtyPair's port 3 (its only port in these tests but one).
QString PortPatternPath(const PtyPair& pty)
{
    // The pattern is copied into a new QString first because replace() changes the string it is
    // called on.
    return QString(pty.Pattern()).replace(QStringLiteral("%1"), QStringLiteral("3"));
}

// The real path of the pty behind a PtyPair's name.
QString SlavePath(const PtyPair& pty)
{
    // symLinkTarget returns an empty string when the name is not a link, so this works only for
    // names that PtyPair made as links to the terminal device.
    return QFile::symLinkTarget(PortPatternPath(pty));
}

// Several errno values share one kind: three mean Missing and two mean PermissionDenied. A value
// without a kind of its own becomes Other, and its reason is then the system's error text, as EIO
// shows.
TEST(PortFailureTest, ErrorsAreClassified)
{
    const struct { int error; PortFailureKind kind; const char* reason; } cases[] = {
        {ENOENT, PortFailureKind::Missing, "missing"},
        {ENXIO, PortFailureKind::Missing, "missing"},
        {ENODEV, PortFailureKind::Missing, "missing"},
        {EACCES, PortFailureKind::PermissionDenied, "permission denied"},
        {EPERM, PortFailureKind::PermissionDenied, "permission denied"},
        {EBUSY, PortFailureKind::Busy, "busy"},
        {ENOTTY, PortFailureKind::NotATerminal, "not a serial device"},
        {EIO, PortFailureKind::Other, "Input/output error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortFailureKindOf(c.error), c.kind) << c.error;
        EXPECT_EQ(PortFailureReason(c.error), QString::fromLatin1(c.reason)) << c.error;
    }
}

// ENOENT alone is ambiguous: the folder may hold no such name at all, or a link whose target has
// gone. These cases separate the two, and check that error 0 and an empty path are not recorded
// whatever else is given.
TEST(PortFailureTest, OnlyNamesInTheFolderAreRecorded)
{
    QTemporaryDir dir;
    const QString absent = dir.filePath("ttyACM0");
    const QString dangling = dir.filePath("ttyACM1");
    // The target "gone" is never created, which leaves a link that is present in the folder but
    // cannot be opened.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dangling));
    EXPECT_FALSE(ShouldRecordOpenFailure(absent, ENOENT)) << "no name, no port";
    EXPECT_TRUE(ShouldRecordOpenFailure(dangling, ENOENT)) << "a name whose device went away";
    // With EACCES the name need not exist; here its presence matters for ENOENT only.
    EXPECT_TRUE(ShouldRecordOpenFailure(absent, EACCES));
    EXPECT_FALSE(ShouldRecordOpenFailure(dangling, 0));
    EXPECT_FALSE(ShouldRecordOpenFailure(QString(), EBUSY)) << "a link without node names";
}

// A pty stands in for a port; the user asking is made up, so the same table
// holds for every user running the test.
TEST(PortDoctorTest, WhoMayOpenANode)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    // chmod, chown and the linkTarget comparison below use the device itself rather than the link
    // that leads to it.
    const QString path = SlavePath(pty);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The group is read from the device because its number differs between systems.
    const uint group = st.st_gid;
    // The rows hold only if these made-up ids differ from the owner and the group of the pty; a
    // match would grant access that the table expects to be refused.
    const uint stranger = 4242;
    const uint otherGroup = 4343;

    // The two group lists inside user differ in time: the first holds what the running session
    // has, the second what a new login would give. canOpen and groupActive follow the first list,
    // canOpenAfterLogin and inGroup the second.
    struct Case
    {
        const char* name;
        mode_t mode;
        UserIdentity user;
        bool canOpen, canOpenAfterLogin, inGroup, groupActive;
        const char* fixPart;
    };
    // The mode decides whether membership helps. With 0600 a member listed for the next login gets
    // inGroup true but canOpenAfterLogin false, since the group has no permission bits; with 0660
    // the same lists turn canOpenAfterLogin true. Root opens the 0600 node without being in its
    // group.
    const Case cases[] = {
        {"owner only", 0600, {stranger, "alice", {otherGroup}, {otherGroup, group}}, false, false, true, false, "udev rule"},
        // A pty's group is tty, which nobody should join for a port.
        {"not in the group", 0660, {stranger, "alice", {otherGroup}, {otherGroup}}, false, false, false, false,
         "Do not add alice to the group"},
        {"added, not logged in again", 0660, {stranger, "alice", {otherGroup}, {otherGroup, group}}, false, true, true,
         false, "log out and in again"},
        {"group active", 0660, {stranger, "alice", {otherGroup, group}, {otherGroup, group}}, true, true, true, true, ""},
        // A port is opened for reading and writing: reading alone is not enough.
        {"group may only read", 0640, {stranger, "alice", {otherGroup, group}, {otherGroup, group}}, false, false, true,
         true, "MODE=\"0660\""},
        {"root", 0600, {0, "root", {otherGroup}, {otherGroup}}, true, true, false, false, ""},
    };
    for (const Case& c : cases) {
        // All rows share one pty, so each sets its own mode before the node is inspected. The
        // chown below passes gid_t(-1), which leaves the group as it is, so the group read before
        // the loop stays right for later rows.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        // As root the node can belong to somebody else, like a port of another user.
        if (::geteuid() == 0 && c.mode == 0600)
            if (const passwd* nobody = ::getpwnam("nobody"))
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, gid_t(-1)), 0);
        // InspectNode is given the link name, while existence, device type and permissions are
        // expected to describe the device behind it.
        const PortNode node = InspectNode(PortPatternPath(pty), 3, c.user);
        EXPECT_TRUE(node.exists) << c.name;
        EXPECT_TRUE(node.isCharDevice) << c.name;
        EXPECT_EQ(node.linkTarget, path) << c.name;
        EXPECT_EQ(node.canOpen, c.canOpen) << c.name;
        EXPECT_EQ(node.canOpenAfterLogin, c.canOpenAfterLogin) << c.name;
        EXPECT_EQ(node.inGroup, c.inGroup) << c.name;
        EXPECT_EQ(node.groupActive, c.groupActive) << c.name;
        // EACCES is passed for every row, even where the user could open the node, so the text
        // must name the refusal each time.
        const Finding f = ExplainFailure(PortOpenFailure{3, PortPatternPath(pty), EACCES}, c.user);
        EXPECT_TRUE(f.text.contains("permission denied")) << c.name;
        // The fix is checked only for users who are refused; the rows that can open the port carry
        // an empty fixPart.
        if (!c.canOpen)
            EXPECT_TRUE(f.fix.contains(QString::fromLatin1(c.fixPart))) << c.name << ": " << f.fix;
    }
}

// One folder holds four kinds of name: a dangling link as port 0, a plain file as port 1, a
// working pty as port 3 and a number beyond the probed range. A single report has to tell them
// apart.
TEST(PortDoctorTest, ExaminesTheFolderOfThePattern)
{
    PtyPair pty(3);
    ASSERT_TRUE(pty.IsValid());
    const QString dir = QFileInfo(PortPatternPath(pty)).path();
    ASSERT_TRUE(QFile::link(dir + "/nothing-here", dir + "/ttyACM0"));
    ASSERT_TRUE(WriteFile(dir + "/ttyACM1", "not a tty"));
    ASSERT_TRUE(WriteFile(dir + "/ttyACM12", "beyond the probed ports"));

    Environment env;
    env.pattern = pty.Pattern();
    env.patternSource = "--ports";
    env.baseDir = VirtualModules::DemoDir();
    // User and group 4242 are made up, so the result does not depend on who runs the test.
    env.user = UserIdentity{4242, "alice", {4242}, {4242}};
    // This folder does not exist, which keeps the processes of the real machine out of the report.
    env.procDir = dir + "/no-proc";
    // Examine is handed the failures as a discovery pass would have recorded them. Port 3 has
    // none, and port 12 has none because it lies outside the probed range.
    const PortOpenFailures failures{{0, dir + "/ttyACM0", ENOENT}, {1, dir + "/ttyACM1", ENOTTY}};
    const Report r = Examine(env, {}, failures);
    const QString all = Dump(r);

    EXPECT_TRUE(HasFinding(r, "pattern", Severity::Ok, pty.Pattern())) << all;
    EXPECT_TRUE(HasFinding(r, "node", Severity::Problem, "which does not exist", "Plug the module in again")) << all;
    EXPECT_TRUE(HasFinding(r, "node", Severity::Problem, "ttyACM1 is not a serial device: regular file")) << all;
    EXPECT_TRUE(HasFinding(r, "node", Severity::Warning, "ttyACM12 is port 12")) << all;
    EXPECT_TRUE(HasFinding(r, "node", Severity::Ok, "character device")) << all;
    EXPECT_TRUE(HasFinding(r, "types", Severity::Ok, "KITE-3G (type 1)")) << all;
    EXPECT_TRUE(HasFinding(r, "modules", Severity::Problem, "No Orvex Converter Devices found")) << all;
    EXPECT_FALSE(r.reachable);
    // Ports 0, 1 and 3 make three entries; ttyACM12 earns a warning but no entry. Index and port
    // number differ from here on: ports[2] is port 3.
    ASSERT_EQ(r.ports.size(), 3) << all;
    EXPECT_EQ(r.ports[0].port, 0);
    // The name ttyACM0 is in the folder, but exists tells of the device behind the link, and that
    // is gone.
    EXPECT_FALSE(r.ports[0].exists);
    EXPECT_EQ(r.ports[2].port, 3);
    EXPECT_EQ(r.ports[2].type, "character device");

    // A missing folder must not end the examination early: the type folders are still reported.
    env.pattern = dir + "/none/ttyACM%1";
    const Report noFolder = Examine(env, {}, {});
    EXPECT_TRUE(HasFinding(noFolder, "folder", Severity::Problem, "does not exist"));
    EXPECT_TRUE(HasFinding(noFolder, "types", Severity::Ok, "KITE-3G")) << "the installation is examined all the same";
    // Without "%1" there is no place for the port number, so the pattern itself is the problem.
    env.pattern = dir + "/serial";
    EXPECT_TRUE(HasFinding(Examine(env, {}, {}), "pattern", Severity::Problem, "does not hold \"%1\""));
}

// A second open stands in for a program holding the port.
TEST(PortDoctorTest, BusyPortNamesItsHolder)
{
    // Both interfaces below live in this process, so the holder that has to be found is the test
    // itself.
    PtyPair pty(3);
    ASSERT_TRUE(pty.IsValid());
    CPosixSerialIF holder(pty.Pattern());
    ASSERT_TRUE(holder.Open(3));
    CPosixSerialIF second(pty.Pattern());
    ASSERT_FALSE(second.Open(3));
    // The code must be EBUSY and not merely a failure, because the search for a holder and the
    // advice below belong to that cause.
    ASSERT_EQ(second.LastOpenError(), EBUSY);

    // The real /proc is searched here. It lists an open descriptor under the resolved device,
    // while the question is put with the link name, so the two have to be brought together.
    const Holders holders = FindHolders(PortPatternPath(pty), "/proc");
    // Other processes may hold the port as well, so the loop looks for this one anywhere in the
    // list. The expected name ties the test to the name of its executable; doctor_test has 11
    // characters and fits the 15 that Linux keeps for a process name.
    bool self = false;
    for (const Holder& h : holders.found)
        self = self || (h.pid == ::getpid() && h.program == "doctor_test");
    EXPECT_TRUE(self) << "the test process holds the port";
    // The third argument leaves one process out. The list may still name another holder, hence the
    // choice between an empty list and a different first pid.
    EXPECT_TRUE(FindHolders(PortPatternPath(pty), "/proc", ::getpid()).found.isEmpty()
                || FindHolders(PortPatternPath(pty), "/proc", ::getpid()).found.first().pid != ::getpid());

    // ExplainFailure receives only the failure and the user, so it has to look up the holder
    // itself to name this process in the fix.
    const Finding f = ExplainFailure(PortOpenFailure{3, PortPatternPath(pty), EBUSY}, UserIdentity::Current());
    EXPECT_TRUE(f.text.contains("busy")) << f.text;
    EXPECT_TRUE(f.fix.contains(QStringLiteral("pid %1").arg(::getpid()))) << f.fix;
}

// Builds a process folder by hand: 120 has the port open, 121 runs ModemManager without any
// descriptor, and "self" is no process number. Holder search, service search and the full report
// then read the same folder.
TEST(PortDoctorTest, FakeProcShowsHoldersAndModemManager)
{
    PtyPair pty(3);
    ASSERT_TRUE(pty.IsValid());
    QTemporaryDir proc;
    // A program that rewrote its command line with tabs between its arguments.
    ASSERT_TRUE(WriteFile(proc.filePath("120/cmdline"), "minicom\t--db-password=hunter2"));
    // The name ends with a line break, as the kernel writes it, and is expected without it below.
    ASSERT_TRUE(WriteFile(proc.filePath("120/comm"), "minicom\n"));
    // QFile::link creates no folders, so fd has to exist before the descriptor is linked into it.
    QDir().mkpath(proc.filePath("120/fd"));
    ASSERT_TRUE(QFile::link(PortPatternPath(pty), proc.filePath("120/fd/4")));
    ASSERT_TRUE(WriteFile(proc.filePath("121/comm"), "ModemManager\n"));
    // The empty fd folder keeps ModemManager running without holding the port, so exactly one
    // holder is expected.
    QDir().mkpath(proc.filePath("121/fd"));
    // Only folders named by a number are processes; this one must not add a holder.
    ASSERT_TRUE(WriteFile(proc.filePath("self/comm"), "not a pid\n"));
    QTemporaryDir units;
    // The unit file stands for installed, the comm entry of process 121 for running. The two are
    // reported separately.
    ASSERT_TRUE(WriteFile(units.filePath("ModemManager.service"), "[Unit]\n"));

    const Holders holders = FindHolders(PortPatternPath(pty), proc.path());
    ASSERT_EQ(holders.found.size(), 1);
    EXPECT_EQ(holders.found[0].pid, 120);
    EXPECT_EQ(holders.found[0].program, "minicom") << "the kernel's name of the program, never its command line";

    const QList<ProbingService> services = FindProbingServices(proc.path(), {units.path()});
    ASSERT_EQ(services.size(), 1);
    EXPECT_TRUE(services[0].installed);
    EXPECT_TRUE(services[0].running);
    // With neither a process folder nor service folders the list still has an entry for the
    // service, marked as not installed; first() relies on that entry.
    EXPECT_FALSE(FindProbingServices(proc.filePath("none"), {}).first().installed);

    Environment env;
    env.pattern = pty.Pattern();
    env.baseDir = VirtualModules::DemoDir();
    // As root the user has no permission problem, which leaves the holder as the cause to report.
    env.user = UserIdentity{0, "root", {0}, {0}};
    env.procDir = proc.path();
    env.serviceDirs = {units.path()};
    const Report r = Examine(env, {}, {{3, PortPatternPath(pty), EBUSY}});
    EXPECT_TRUE(HasFinding(r, "holder", Severity::Problem, "held by minicom (pid 120)", "Close minicom (pid 120)"))
        << Dump(r);
    EXPECT_TRUE(HasFinding(r, "modem-manager", Severity::Warning, "ModemManager is running", "ID_MM_DEVICE_IGNORE"))
        << Dump(r);
}

// Puts a good, a broken and a partly unusable type folder side by side and checks that each is
// reported on its own, first by ScanInstallation and then as findings of Examine.
TEST(PortDoctorTest, InstallationFolderReportsWhatFailedToLoad)
{
    QTemporaryDir base;
    const QString demo = VirtualModules::DemoDir();
    // The first file is written through WriteFile because that creates types/kite3g; QFile::copy,
    // used for the second one, would fail without the folder.
    QFile kite(demo + "/types/kite3g/assembly.xml");
    ASSERT_TRUE(kite.open(QIODevice::ReadOnly));
    ASSERT_TRUE(WriteFile(base.filePath("types/kite3g/assembly.xml"), kite.readAll()));
    ASSERT_TRUE(QFile::copy(demo + "/types/kite3g/kite3g.xml", base.filePath("types/kite3g/kite3g.xml")));
    ASSERT_TRUE(WriteFile(base.filePath("types/broken/assembly.xml"), "<Assemblies><Module"));
    // The parent of the temporary folder is shared with other programs. Building the name from the
    // unique folder name avoids a clash there.
    const QString outsideName = QFileInfo(base.path()).fileName() + "-outside.xml";
    // The MOTH2 catalog itself parses. Its two assemblies fail for different reasons: one names a
    // file that is absent, the other a file reached through "..".
    ASSERT_TRUE(WriteFile(base.filePath("types/moth2/assembly.xml"),
                          QByteArray("<Assemblies><Module version=\"0.1\" type=\"MOTH2\"><Assembly id=\"1\">"
                                     "<ModuleType filename=\"types/moth2/absent.xml\"/></Assembly>"
                                     "<Assembly id=\"2\"><ModuleType filename=\"../")
                              + outsideName.toUtf8() + "\"/></Assembly></Module></Assemblies>"));
    // Outside the installation, a file that would fail to parse if it were opened.
    ASSERT_TRUE(WriteFile(base.filePath("../" + outsideName), "<ModuleType"));

    const QList<TypeFolder> types = ScanInstallation(base.path());
    // The folders come back in the order broken, kite3g, moth2, and the indexes below rely on it.
    // A folder that did not load still has its entry, with the reason in error.
    ASSERT_EQ(types.size(), 3);
    EXPECT_FALSE(types[0].loaded);
    EXPECT_TRUE(types[0].error.contains("Parse failed")) << types[0].error;
    EXPECT_TRUE(types[1].loaded && types[1].used);
    EXPECT_EQ(types[1].typeName, "KITE-3G");
    EXPECT_TRUE(types[1].moduleTypeErrors.isEmpty()) << types[1].moduleTypeErrors.join('\n');
    EXPECT_EQ(types[2].typeName, "MOTH2");
    // The errors follow the order of the assemblies, and the absent file does not stop the check
    // of the second one.
    ASSERT_EQ(types[2].moduleTypeErrors.size(), 2);
    EXPECT_TRUE(types[2].moduleTypeErrors[0].startsWith("types/moth2/absent.xml: ")) << types[2].moduleTypeErrors[0];
    // The outside file holds cut-off XML, so opening it would give a parse error in place of this
    // refusal.
    EXPECT_EQ(types[2].moduleTypeErrors[1], QStringLiteral("../") + outsideName + ": refused: it names a parent folder (..); catalogs "
                                                               "name files inside the installation")
        << "a refused file is not opened";
    // The file lies beside the temporary folder, so QTemporaryDir does not remove it with the
    // rest.
    QFile::remove(base.filePath("../" + outsideName));

    Environment env;
    // No port names exist below this base; the checks concern the type findings alone.
    env.pattern = base.filePath("ttyACM%1");
    env.baseDir = base.path();
    env.user = UserIdentity{0, "root", {0}, {0}};
    const Report r = Examine(env, {}, {});
    EXPECT_TRUE(HasFinding(r, "types", Severity::Problem, "broken/assembly.xml did not load: ")) << Dump(r);
    EXPECT_TRUE(HasFinding(r, "types", Severity::Problem, "Module type file types/moth2/absent.xml")) << Dump(r);

    // One level too deep: the search would need types/types, which does not exist, and the fix
    // points to the option that sets the folder.
    env.baseDir = base.filePath("types");
    EXPECT_TRUE(HasFinding(Examine(env, {}, {}), "installation", Severity::Problem, "has no types folder", "--base"));
}

// HintForPass chooses one hint from the failures of a pass, and HintLatch decides over several
// passes whether it stays visible. The hint's key identifies the cause, so the same cause can be
// recognised again after a dismissal.
TEST(PortDoctorTest, HintShowsEachCauseOnce)
{
    const UserIdentity root{0, "root", {0}, {0}};
    // The paths do not exist, so no port of the machine running the test can influence the hints.
    const PortOpenFailure busy{5, "/nonexistent/ttyACM5", EBUSY};
    const PortOpenFailure denied{2, "/nonexistent/ttyACM2", EACCES};

    EXPECT_TRUE(HintForPass(1, {busy}, root).text.isEmpty()) << "a module was found";
    EXPECT_TRUE(HintForPass(0, {}, root).text.isEmpty()) << "nothing stood in the way";
    // The busy port is first in the list, yet the hint speaks of port 2 and its refused
    // permission: list order does not decide.
    const Hint h = HintForPass(0, {busy, denied}, root);
    EXPECT_TRUE(h.text.startsWith("Port 2 (/nonexistent/ttyACM2) could not be opened: permission denied.")) << h.text;

    HintLatch latch;
    const Hint busyHint = HintForPass(0, {busy}, root);
    EXPECT_EQ(latch.AfterPass(busyHint).key, busyHint.key);
    EXPECT_EQ(latch.AfterPass(busyHint).key, busyHint.key) << "stays while the cause stays";
    // Dismissing takes effect at once, before another pass has run, and is remembered for the
    // passes that follow.
    latch.Dismiss();
    EXPECT_TRUE(latch.Current().text.isEmpty());
    EXPECT_TRUE(latch.AfterPass(busyHint).text.isEmpty()) << "a dismissed cause does not come back";
    // This hint has a different key from the dismissed one, so the dismissal does not cover it.
    EXPECT_EQ(latch.AfterPass(h).key, h.key) << "another cause is shown";
    EXPECT_TRUE(latch.AfterPass(HintForPass(1, {busy}, root)).text.isEmpty()) << "a found module hides it";
}

// The pass records why ports could not be opened and still finds the module.
TEST(DiscoveryFailuresTest, PassRecordsUnopenablePorts)
{
    // The discovery reports through signals and needs a running event loop, which in Qt requires
    // an application object.
    EnsureCoreApplication();
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    const QString dir = modules.Dir();
    // Ports 1 and 2 come before the module on port 3, so the pass has to carry on after failures
    // to find it.
    ASSERT_TRUE(QFile::link(dir + "/gone", dir + "/ttyACM1"));
    ASSERT_TRUE(WriteFile(dir + "/ttyACM2", "plain file"));
    PtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    // The pty is linked into the folder of the virtual modules so that one pattern reaches both
    // the module and the port held open.
    ASSERT_TRUE(QFile::link(SlavePath(pty), dir + "/ttyACM5"));
    // The holder stays open to the end of the test because both passes expect EBUSY for port 5.
    CPosixSerialIF holder(modules.Pattern());
    ASSERT_TRUE(holder.Open(5));

    DeviceListLocator c(modules.Pattern(), VirtualModules::DemoDir());
    int passes = 0;
    QObject::connect(&c, &DeviceListLocator::DiscoveryFinished, [&] { ++passes; });
    c.StartDiscovery();
    // Waits for the signal and for the locator to be idle; the results are read, and the next pass
    // started, only when both hold.
    ASSERT_TRUE(PumpUntil([&] { return passes == 1 && !c.IsDiscovering(); }));
    EXPECT_EQ(c.Devices().entries, QStringList{"Port:3 (KITE-3G)"});
    EXPECT_TRUE(c.Session().IsConnected());
    // Failures are listed in port order. Ports without a name in the folder do not appear, and
    // neither does port 3, which opened.
    const PortOpenFailures expected{{1, dir + "/ttyACM1", ENOENT}, {2, dir + "/ttyACM2", ENOTTY},
                                    {5, dir + "/ttyACM5", EBUSY}};
    EXPECT_EQ(c.PortFailures(), expected);

    // With the only module gone, the second pass finds nothing, which is the condition for a hint.
    ASSERT_TRUE(modules.Sim().Unplug(3));
    c.StartDiscovery();
    ASSERT_TRUE(PumpUntil([&] { return passes == 2 && !c.IsDiscovering(); }));
    EXPECT_TRUE(c.Devices().entries.isEmpty());
    // The same three failures, not six: a pass replaces the list of the one before. The unplugged
    // port 3 adds none.
    EXPECT_EQ(c.PortFailures(), expected);
    const Hint h = HintForPass(0, c.PortFailures(), UserIdentity::Current());
    EXPECT_TRUE(h.text.contains("Port 1")) << h.text;
}

}
