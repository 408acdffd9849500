// Firmware updates from a damaged copy of the demo installation: every file
// of the release and its module type description are checked before anything
// reaches the module.
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/UpdatePreflight.h"
#include "engine/CCmdEngine.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{

using calyxsim::Model;
using calyxsim::Version;

// Port under which SetUp adds the simulated module; both tests connect to it and read its counters
// and state there.
constexpr int kPort = 3;
// Every request that changes the module.
constexpr int kChangingRequests[] = {0x82, 0x86, 0x87, 0x88, 0x8B, 0x96, 0x9F, 0xA0, 0xA1};

// One way to damage the copied installation, with the refusal it must cause. apply returns false
// when the damage could not be made, and the test then stops instead of judging an intact copy.
// name also becomes the suffix of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct Damage
{
    const char* name;
    std::function<bool(const QDir& kite3g)> apply;
    const char* expected; // part of the refusal
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

// Sets the length without touching the bytes that remain; growing fills up with zeros. ReadWrite
// creates a missing file, so a mistyped name would not be reported as false here.
bool Resize(const QString& path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(size);
}

// The old file has to go first, because mkdir, mkfifo and link all fail on a path that exists. If
// the removal fails, make is not called.
bool Replace(const QString& path, const std::function<bool(const QString&)>& make)
{
    return QFile::remove(path) && make(path);
}

// The count is compared with the text's size so that a partial write counts as a failure too.
bool WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Gives each test its own temporary installation and its own simulated module, so damage done by
// one test cannot reach another or the demo files it was copied from.
class UpdatePreflightTest : public ::testing::TestWithParam<Damage>
{
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    // A fatal assertion here keeps the test body from running, so no test works on a half-copied
    // installation. Only files directly in the type's folder are copied, not subfolders.
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        const QDir source(VirtualModules::DemoDir() + "/types/kite3g");
        ASSERT_TRUE(QDir().mkpath(base.filePath("types/kite3g")));
        for (const QString& name : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(name), base.filePath("types/kite3g/" + name)));
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    }

    // Removes the folder and everything in it on destruction. Members are destroyed in reverse
    // order, so the modules go before it.
    QTemporaryDir base;
    VirtualModules modules;
};

TEST_P(UpdatePreflightTest, DamagedReleaseIsRefusedBeforeAnythingIsSent)
{
    const QDir kite3g(base.filePath("types/kite3g"));
    // The damage is done before the locator is built, so the catalog and files are already damaged
    // whenever the session first reads them.
    ASSERT_TRUE(GetParam().apply(kite3g));

    DeviceListLocator c(modules.Pattern(), base.path());
    QStringList status;
    QObject::connect(&c.Session(), &ModuleSession::PostAppStatusMessage, [&](const QString& m) { status << m; });
    c.Session().ConnectToPort(kPort);
    ASSERT_TRUE(c.Session().IsConnected());
    // Connecting has to succeed and release 1.1 has to be found in spite of the damage; otherwise
    // the refusal below could come from a missing release. The null check also guards the
    // dereference on the next line.
    ASSERT_NE(c.Session().Release().Current(), nullptr);
    ASSERT_EQ(c.Session().Release().Current()->mRelease, CVersion(1, 1));
    // Connecting talks to the module as well, so the counters start afresh here and show only what
    // the update attempt sends.
    modules.Sim().ResetCounters(kPort);

    bool asked = false;
    const auto texts = c.Session().Chain().FillUpdateTab();
    // The callback records the question and also answers yes. Should the question be asked by
    // mistake, the update would go ahead and the request counts below could show it too.
    c.Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [&](const QString&) { return asked = true; });
    EXPECT_FALSE(asked) << "the user is not asked to confirm an update that cannot be made";
    EXPECT_FALSE(c.Session().Chain().UpdateInProgress());
    EXPECT_TRUE(c.Session().Chain().UpdateFailed());
    // Fatal on purpose, since last() must not be called on an empty list.
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last().startsWith("Update refused: ")) << status.last();
    EXPECT_TRUE(status.last().contains(QLatin1String(GetParam().expected))) << status.last();
    for (const int code : kChangingRequests)
        EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << "request " << code;
    // The module must still hold what it started with, application and release 1.0; this checks
    // the outcome independently of the request counters.
    const calyxsim::ModuleState state = modules.Sim().State(kPort);
    EXPECT_EQ(state.application, Version(1, 0));
    EXPECT_EQ(state.release, Version(1, 0));
}

// Sizes at the limit of their size field: exactly the limit is offered to the
// user, one byte more is refused before anything is sent. The user declines
// every offer, so nothing reaches the module either way.
class UpdatePreflightBoundaryTest : public UpdatePreflightTest
{
};

// The derived fixture gives this test a suite name of its own, since GoogleTest does not allow
// TEST_F and TEST_P in one suite. It inherits the parameterized base but has no parameter, so
// GetParam must not be called here.
TEST_F(UpdatePreflightBoundaryTest, TheLimitIsAcceptedOneByteMoreIsRefused)
{
    const QDir kite3g(base.filePath("types/kite3g"));
    DeviceListLocator c(modules.Pattern(), base.path());
    QStringList status;
    QObject::connect(&c.Session(), &ModuleSession::PostAppStatusMessage, [&](const QString& m) { status << m; });
    c.Session().ConnectToPort(kPort);
    ASSERT_TRUE(c.Session().IsConnected());
    ASSERT_NE(c.Session().Release().Current(), nullptr);
    ASSERT_EQ(c.Session().Release().Current()->mRelease, CVersion(1, 1));
    modules.Sim().ResetCounters(kPort);

    // The limits are the largest values of the fields: 2^16 - 1 = 65535 and 2^32 - 1 = 4294967295.
    // size is a qint64 because 4294967296 no longer fits 32 bits.
    const struct
    {
        const char* file;
        qint64 size;
        bool accepted;
    } cases[] = {
        {"cncapp-1.1.bin", 65535, true},           // 16-bit size field
        {"cncapp-1.1.bin", 65536, false},
        {"fpga0-1.1.bin", 4294967295LL, true},     // 32-bit size field
        {"fpga0-1.1.bin", 4294967296LL, false},
        {"lut1-1.1.bin", 4294967295LL, true},
        {"lut1-1.1.bin", 4294967296LL, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.file) + " of " + std::to_string(t.size) + " bytes");
        const QString path = kite3g.filePath(QLatin1String(t.file));
        // Taken before the file changes, so the end of the round can cut it back. Each case must
        // leave the installation whole, or the next one would be refused for this file instead of
        // its own.
        const qint64 original = QFileInfo(path).size();
        ASSERT_TRUE(Resize(path, t.size)); // sparse: no disk space is used
        // One session serves all cases, so old messages are dropped; otherwise last() could return
        // the refusal of the case before.
        status.clear();
        bool asked = false;
        const auto texts = c.Session().Chain().FillUpdateTab();
        c.Session().Chain().StartFirmwareUpdate(texts.installed, texts.desired, [&](const QString&) {
            asked = true;
            return false;
        });
        EXPECT_FALSE(c.Session().Chain().UpdateInProgress());
        EXPECT_EQ(asked, t.accepted) << status.join(" | ");
        // An accepted case may leave no message at all, hence the check for an empty list before
        // last().
        const bool refused = !status.isEmpty() && status.last().startsWith("Update refused: ");
        EXPECT_EQ(refused, !t.accepted) << status.join(" | ");
        // The refusal has to give the full size, for example "holds 4294967296 bytes", which a
        // value cut to 32 bits would turn into 0.
        if (!t.accepted)
            EXPECT_TRUE(status.last().contains(QStringLiteral("holds %1 bytes").arg(t.size))) << status.last();
        ASSERT_TRUE(Resize(path, original));
    }
    for (const int code : kChangingRequests)
        EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << "request " << code;
}

// Release 1.1 of the first board gets its own module type description so
// that the module (release 1.0) is still identified with a readable one.
bool OwnDescription(const QDir& kite3g, const QByteArray& content)
{
    QFile f(kite3g.filePath("assembly.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Read whole and closed before WriteText opens the same path again and truncates it.
    QByteArray xml = f.readAll();
    f.close();
    // The match spans the line break and the six spaces of indentation, which ties it to the entry
    // of release 1.1. Reformatting the catalog breaks the match, and the contains check then
    // reports that instead of letting replace silently change nothing.
    const QByteArray from = "<Release version=\"1.1\"/>\n      <ModuleType filename=\"types/kite3g/kite3g.xml\"/>";
    const QByteArray to = "<Release version=\"1.1\"/>\n      <ModuleType filename=\"types/kite3g/kite3g-1.1.xml\"/>";
    if (!xml.contains(from))
        return false;
    xml.replace(from, to);
    return WriteText(kite3g.filePath("assembly.xml"), xml) && WriteText(kite3g.filePath("kite3g-1.1.xml"), content);
}

// The catalog names another file for every entry of file.
bool Rename(const QDir& kite3g, const QByteArray& file, const QByteArray& name)
{
    QFile f(kite3g.filePath("assembly.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray xml = f.readAll();
    f.close();
    // The full path with its closing quote is matched, so only entries for exactly this file
    // change. name is put in without the folder prefix, which lets a case write an absolute path
    // or one that climbs out; the file itself stays in place.
    const QByteArray from = "filename=\"types/kite3g/" + file + "\"";
    if (!xml.contains(from))
        return false;
    xml.replace(from, "filename=\"" + name + "\"");
    return WriteText(kite3g.filePath("assembly.xml"), xml);
}

// Each entry pairs a damage with a piece of the message it must produce. The FPGA image of
// 0x100000000 + 100 = 4294967396 bytes would look like a harmless 100 bytes if its size were cut
// to 32 bits. The unreadable description's text ends at the colon, leaving the parser's own
// wording open.
INSTANTIATE_TEST_SUITE_P(
    Damages, UpdatePreflightTest,
    ::testing::Values(
        Damage{"MissingFpgaImage", [](const QDir& d) { return QFile::remove(d.filePath("fpga0-1.1.bin")); },
               "types/kite3g/fpga0-1.1.bin (FPGA 0 image) does not exist"},
        Damage{"LookupTableIsAFolder",
               [](const QDir& d) {
                   // The name still exists afterwards, so a check for existence alone would let it
                   // pass.
                   return Replace(d.filePath("lut1-1.1.bin"), [](const QString& p) { return QDir().mkdir(p); });
               },
               "types/kite3g/lut1-1.1.bin (lookup table 1 of FPGA 0) is not a regular file"},
        Damage{"EmptyFpgaImage", [](const QDir& d) { return Resize(d.filePath("fpga0-1.1.bin"), 0); },
               "types/kite3g/fpga0-1.1.bin (FPGA 0 image) is empty"},
        Damage{"LookupTableIsAFifo",
               [](const QDir& d) {
                   // Opening a FIFO for reading normally blocks until a writer appears, so the
                   // check has to recognise it without a plain open, or this test would hang.
                   return Replace(d.filePath("lut1-1.1.bin"), [](const QString& p) {
                       return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
                   });
               },
               "types/kite3g/lut1-1.1.bin (lookup table 1 of FPGA 0) is not a regular file"},
        Damage{"ApplicationTooLarge", [](const QDir& d) { return Resize(d.filePath("cncapp-1.1.bin"), 65536); },
               "cncapp-1.1.bin (controller application) holds 65536 bytes; the controller application may hold at "
               "most 65535 bytes"},
        Damage{"FpgaImageBeyondItsSizeField",
               [](const QDir& d) { return Resize(d.filePath("fpga0-1.1.bin"), 0x100000000LL + 100); },
               "holds 4294967396 bytes; the FPGA 0 image may hold at most 4294967295 bytes"},
        Damage{"DamagedModuleTypeDescription",
               [](const QDir& d) { return OwnDescription(d, "<ModuleTypes><ModuleType version=\"0.1\" type=\"KITE-3G\">"); },
               "the module type description types/kite3g/kite3g-1.1.xml of release 1.1 cannot be read: "},
        Damage{"DescriptionWithoutTheReleasesFpga",
               [](const QDir& d) {
                   // Well-formed XML whose type element is empty: reading it succeeds, and only
                   // comparing it with the FPGA 0 entry of release 1.1 shows the mismatch.
                   return OwnDescription(d, "<ModuleTypes><ModuleType version=\"0.1\" type=\"KITE-3G\"/></ModuleTypes>");
               },
               "release 1.1 names FPGA 0, which its module type description types/kite3g/kite3g-1.1.xml lacks"},
        Damage{"ApplicationNamedThroughParentFolders",
               [](const QDir& d) { return Rename(d, "cncapp-1.1.bin", "../../../../../../../../etc/passwd"); },
               "the catalog entry assembly 2 (release 1.1), CNCApp: the file \"../../../../../../../../etc/passwd\" is "
               "refused: it names a parent folder (..)"},
        Damage{"FpgaImageByAbsolutePath", [](const QDir& d) { return Rename(d, "fpga0-1.1.bin", "/etc/passwd"); },
               "FPGA 0: the file \"/etc/passwd\" is refused: it is an absolute path"},
        Damage{"LookupTableOfAnotherTypesFolder",
               [](const QDir& d) { return Rename(d, "lut1-1.1.bin", "types/kite3d/lut1-1.1.bin"); },
               "FPGA 0 LookupTable 1: the file \"types/kite3d/lut1-1.1.bin\" is refused: it lies outside the type's "
               "folder types/kite3g"},
        Damage{"LookupTableLinkLeavingTheInstallation",
               [](const QDir& d) {
                   // QFile::link takes the target first and the link's own path second. The
                   // catalog's path stays inside the type's folder, so only following the link
                   // reveals where it leads.
                   return Replace(d.filePath("lut1-1.1.bin"),
                                  [](const QString& p) { return QFile::link(QStringLiteral("/etc/passwd"), p); });
               },
               "is refused: it is a symbolic link that leads out of the installation (to /etc/passwd)"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}
