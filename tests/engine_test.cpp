// The command engine and the connection logic against virtual modules.
#include "app/ModuleSettings.h"
#include "app/DeviceListLocator.h"
#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "catalog/CModuleTypes.h"
#include "engine/RunMode.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using calyxsim::Fault;
using calyxsim::Model;
// Used by the tests that need a single module; tests with several modules number their ports
// themselves.
constexpr int kPort = 3;

// An installation holding only some of the demo's type folders.
class PartialInstallation
{
public:
    // Copies the files lying directly in each named type folder, not its subfolders. The target
    // folder is made first because QFile::copy does not create it.
    explicit PartialInstallation(const QStringList& folders)
    {
        for (const QString& folder : folders) {
            const QDir source(VirtualModules::DemoDir() + "/types/" + folder);
            QDir().mkpath(mDir.filePath("types/" + folder));
            for (const QString& name : source.entryList(QDir::Files))
                QFile::copy(source.filePath(name), mDir.filePath("types/" + folder + "/" + name));
        }
    }
    // The path is good only while this object lives, since QTemporaryDir deletes the folder when
    // it is destroyed.
    QString Path() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
};

// GoogleTest builds a new fixture for each test, so every test starts without modules. Locators
// are locals of the test body and are therefore destroyed before the modules they talk to.
class EngineTest : public ::testing::Test
{
protected:
    // Each call gives a locator with its own session, so a test can connect afresh or against
    // another installation without leftovers from an earlier connection.
    std::unique_ptr<DeviceListLocator> Locator(const QString& base = VirtualModules::DemoDir())
    {
        return std::make_unique<DeviceListLocator>(modules.Pattern(), base);
    }

    VirtualModules modules;
};

TEST_F(EngineTest, IdentifiesEachModel)
{
    const struct { Model model; int type; const char* name; int fpgas; int words; } cases[] = {
        {Model::Kite3g, 1, "KITE-3G", 1, 4},
        {Model::Moth2, 2, "MOTH2", 3, 4},
        {Model::Kite3d, 3, "KITE-3D", 2, 3},
    };
    // Modules of earlier rows stay plugged in on their own ports, so ConnectToPort must reach the
    // one asked for among several.
    int port = 1;
    for (const auto& c : cases) {
        ASSERT_TRUE(modules.Add(port, c.model));
        auto locator = Locator();
        EXPECT_EQ(locator->Session().ConnectToPort(port), "Connected to module") << c.name;
        const CCmdEngine& engine = locator->Session().Engine();
        EXPECT_TRUE(engine.IsConnected());
        EXPECT_TRUE(engine.IsDataConfigEnabled());
        EXPECT_EQ(engine.Module().mTypeId, static_cast<uint32_t>(c.type));
        EXPECT_EQ(engine.Module().mName, c.name);
        EXPECT_EQ(static_cast<int>(engine.Module().mFpgas.size()), c.fpgas);
        for (const auto& [id, fpga] : engine.Module().mFpgas)
            EXPECT_FALSE(fpga.mInstalledVersion.IsNone()) << c.name << " FPGA " << int(id);
        // An assertion rather than an expectation, since the next line dereferences the pointer.
        ASSERT_NE(locator->Session().Settings().ConfigBlock(), nullptr);
        EXPECT_EQ(locator->Session().Settings().ConfigBlock()->WordSize(), c.words);
        // The oldest demo release is what a factory-fresh module carries.
        EXPECT_FALSE(locator->Session().Chain().FillUpdateTab().installed.isEmpty());
        EXPECT_NE(locator->Session().Release().Current(), nullptr);
        ++port;
    }
}

TEST_F(EngineTest, SafeBootModuleIsIdentifiedWithoutIdentity)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Blank));
    auto locator = Locator();
    // Connecting succeeds even though no type is known: type 0 stands for that, and the identity
    // fields stay empty instead of causing a failure.
    EXPECT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    const CModuleInfo& m = locator->Session().Engine().Module();
    EXPECT_EQ(m.mTypeId, 0u);
    EXPECT_TRUE(m.mName.isEmpty());
    EXPECT_TRUE(m.mSerialNumber.isEmpty());
    EXPECT_TRUE(m.mBoardAssembly.isEmpty());
    EXPECT_EQ(m.mRelease, CVersion(0, 0));
    EXPECT_NE(m.mRunState, 1);
    // Without a module type there is no configuration layout, so callers have to expect a null
    // block on a connected module.
    EXPECT_EQ(locator->Session().Settings().ConfigBlock(), nullptr);
}

TEST_F(EngineTest, ProtocolVersionTwoIsRefused)
{
    // Starts from the usual options of a working module and changes the protocol version alone, so
    // nothing else can be the reason for the refusal.
    auto options = modules.Options(kPort, Model::Kite3g);
    options.protocolVersion = 2;
    ASSERT_TRUE(modules.Add(options));
    auto locator = Locator();
    EXPECT_EQ(locator->Session().ConnectToPort(kPort), "Connection to module failed: (Protocol mismatch)");
    EXPECT_FALSE(locator->Session().Engine().IsConnected());
    // A refused connection must also give the port back; left open, it would stay occupied for the
    // next attempt.
    EXPECT_FALSE(locator->Session().AppIF().GetSerialIF()->IsOpen());
}

TEST_F(EngineTest, ModuleTypesWithoutSupportByRunMode)
{
    // The installation knows only the Kite-3G; a MOTH2 (type 2) and a module
    // reporting type 7 are foreign.
    PartialInstallation base({"kite3g"});
    ASSERT_TRUE(modules.Add(1, Model::Moth2));
    ASSERT_TRUE(modules.Add(2, Model::Kite3g));
    // The module on port 2 is a Kite-3G in all but the type it reports, so the reported number
    // alone makes it foreign.
    modules.Sim().UpdateState(2, [](calyxsim::ModuleState& s) { s.moduleType = 7; });

    static constexpr const char* kMissingMoth2 =
        "Connected to module: (Data config disabled) The support folder of MOTH2 (module type 2) is missing: install "
        "it below %1 (a folder holding its assembly.xml and module type files), then look for the module again.";
    static constexpr const char* kMissingType7 =
        "Connected to module: (Data config disabled) The support folder of module type 7 is missing: install it below "
        "%1 (a folder holding its assembly.xml and module type files), then look for the module again.";
    // Modes 0 and 1 turn the modules away, modes 2 and 3 connect them with data configuration
    // disabled. For type 7 in mode 0 the text begins with "Connected to module" although the
    // engine is not connected afterwards, so the state has to be taken from IsConnected or the
    // result, not from the wording.
    const struct { int port; int mode; int result; const char* text; } cases[] = {
        {1, 0, -21, "Connection to module failed: (Type Support Not Installed)"},
        {1, 1, -21, "Connection to module failed: (Type Support Not Installed)"},
        {2, 0, -5, "Connected to module: (Bad Module Type)"},
        // The connected text says which support folder is missing and where (%1).
        {1, 2, -9, kMissingMoth2},
        {2, 2, -9, kMissingType7},
        {1, 3, -9, kMissingMoth2},
        {2, 3, -9, kMissingType7},
    };
    for (const auto& c : cases) {
        // Declared before the locator, the guard outlives it, so construction, connection and
        // destruction all fall under the mode of the row.
        RunModeGuard mode(c.mode);
        auto locator = Locator(base.Path());
        // The folder is known only at run time, so it is filled in here; texts without "%1" pass
        // through unchanged.
        const QString text = QString::fromLatin1(c.text).replace(QLatin1String("%1"), base.Path() + "/types");
        EXPECT_EQ(locator->Session().ConnectToPort(c.port), text) << "port " << c.port << " mode " << c.mode;
        EXPECT_EQ(locator->Session().LastConnectResult(), c.result);
        if (c.mode >= 2) {
            EXPECT_TRUE(locator->Session().Engine().IsConnected());
            EXPECT_EQ(locator->Session().Engine().Module().mTypeId, 0u) << "foreign type not handled as unknown";
        } else {
            EXPECT_FALSE(locator->Session().Engine().IsConnected());
        }
    }
}

TEST_F(EngineTest, InstalledVersionsStopAtAFailedFpgaRead)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Moth2));
    auto locator = Locator();
    ASSERT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    CCmdEngine& engine = locator->Session().Engine();
    // Connecting has already read the true versions. The marker 9.9 overwrites them, so a version
    // that was read again can be told from one left alone.
    for (auto& [id, fpga] : engine.Module().mFpgas)
        fpga.mInstalledVersion = CVersion(9, 9);

    // The second revision read fails: FPGA 0 is read, FPGAs 1 and 2 are not.
    modules.Sim().AddFault(kPort, Fault::Status(0xFE, 0x84, 2));
    engine.ReadInstalledVersions();
    EXPECT_EQ(engine.Module().GetFpga(0)->mInstalledVersion, CVersion(3, 0));
    EXPECT_EQ(engine.Module().GetFpga(1)->mInstalledVersion, CVersion(9, 9));
    EXPECT_EQ(engine.Module().GetFpga(2)->mInstalledVersion, CVersion(9, 9));
    // Three reads came from connecting and two from this call, the second of which failed; a read
    // of FPGA 2 would make six.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x84), 2u + 3u) << "reads went on after the failure";
}

TEST(EngineBlocksTest, ReplacingTheDescriptionDropsTheKeptBlocks)
{
    // No module is needed: the engine is used without a connection, and SelectModuleType works
    // from the installed descriptions.
    AppServices services;
    services.SetBaseDirectory(VirtualModules::DemoDir());
    CModuleTypes types(VirtualModules::DemoDir());
    CCmdEngine engine(services.GetSerialIF(), &services, &types, 0);
    ParamBlockMap blocks;
    engine.SetParamBlocks(&blocks);
    // The test keeps ownership of the block and the map only points to it. Dropping an entry must
    // not delete the block, which is attached a second time below.
    const std::unique_ptr<CConfigBlockIF> kite(ConfigBlocks::Create(1, 0, 0));

    engine.SelectModuleType(1, CVersion::None());
    ASSERT_NE(engine.Module().GetParamBlock(0, 0), nullptr);
    blocks.Attach(0, 0, kite.get());
    engine.SelectModuleType(2, CVersion::None());
    // Both types have a parameter block at 0, 0, so the kept entry must go because the description
    // changed, not because its place disappeared.
    ASSERT_NE(engine.Module().GetParamBlock(0, 0), nullptr);
    EXPECT_EQ(blocks.Find(0, 0), nullptr) << "a Kite-3G word would reach the MOTH2's block";

    blocks.Attach(0, 0, kite.get());
    // Type 0 clears the description, and the entry attached again above has to go with it.
    engine.SelectModuleType(0, CVersion::None());
    EXPECT_TRUE(engine.Module().mFpgas.empty());
    EXPECT_EQ(blocks.Find(0, 0), nullptr) << "no description, no kept block";
}

TEST_F(EngineTest, ConfigureModuleRefusesSafeBoot)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Blank));
    auto locator = Locator();
    ASSERT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    // Connecting sends requests of its own, so the counters are cleared to count only what
    // ConfigureModule causes.
    modules.Sim().ResetCounters(kPort);
    EXPECT_EQ(locator->Session().Engine().ConfigureModule(1, CVersion(1, 1)), EngineStatus::kNotRunningApplication);
    // Checks all 35 codes from 0x80 to 0xA2: the refusal comes from the state the engine already
    // knows, before any of these requests is sent.
    for (int code = 0x80; code <= 0xA2; ++code)
        EXPECT_EQ(modules.Sim().RequestCount(kPort, code), 0u) << std::hex << code;
}

TEST_F(EngineTest, LookupTableOfUnknownFpgaSendsNothing)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    auto locator = Locator();
    ASSERT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    modules.Sim().ResetCounters(kPort);
    std::istringstream stream("table");
    // The Kite-3G has FPGA 0 only, so 5 is unknown; the second call names a known FPGA but an
    // unknown table. Both return 0, as a finished transfer does, so the result does not tell a
    // caller that nothing was sent.
    EXPECT_EQ(locator->Session().Engine().UpdateLut(5, 1, stream, 5), 0);
    EXPECT_EQ(locator->Session().Engine().UpdateLut(0, 9, stream, 5), 0);
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0xA1), 0u);
}

// Sets one fault at a time and checks which code the caller gets. Faults are cleared between the
// steps so that each call meets only its own.
TEST_F(EngineTest, TransferResultsAreTranslated)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    auto locator = Locator();
    ASSERT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    CCmdEngine& engine = locator->Session().Engine();

    modules.Sim().AddFault(kPort, Fault::Status(0xFA, 0x87));
    std::istringstream fpga(std::string(300, 'f'));
    EXPECT_EQ(engine.UpdateFpga(0, fpga, 300), -19);
    modules.Sim().ClearFaults(kPort);

    // The same status as for the FPGA transfer above, but here it becomes -11 instead of -19: the
    // operation picks the translation.
    modules.Sim().AddFault(kPort, Fault::Status(0xFA, 0xA1));
    std::istringstream lut(std::string(300, 'l'));
    EXPECT_EQ(engine.UpdateLut(0, 1, lut, 300), -11);
    modules.Sim().ClearFaults(kPort);

    modules.Sim().AddFault(kPort, Fault::Reject(0xA0));
    EXPECT_EQ(engine.RebootModule(), -24);
    modules.Sim().ClearFaults(kPort);

    // A rejected request gives -13 here and -24 for the reboot above, the same pair that the
    // status tables hold for protocol result -2.
    modules.Sim().AddFault(kPort, Fault::Reject(0x97));
    QString name;
    EXPECT_EQ(engine.GetModuleName(name), -13);
    modules.Sim().ClearFaults(kPort);

    // No fault is set for the last two calls, so their codes result from the arguments: the
    // register write gives -18, the image of 70000 bytes -11.
    unsigned char b = 0;
    EXPECT_EQ(engine.WriteRegister(4, 0, 0, b), -18);
    std::istringstream big(std::string(70000, 'a'));
    EXPECT_EQ(engine.UpdateCncApp(big, 70000), -11);
}

TEST_F(EngineTest, FpgaUpdateReadsTheRevisionBack)
{
    ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
    auto locator = Locator();
    ASSERT_EQ(locator->Session().ConnectToPort(kPort), "Connected to module");
    QFile file(VirtualModules::DemoDir() + "/types/kite3g/fpga0-1.1.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    // The image is binary; toStdString keeps its full length, including any zero bytes.
    std::istringstream stream(image.toStdString());
    EXPECT_EQ(locator->Session().Engine().UpdateFpga(0, stream, static_cast<unsigned>(image.size())), 0);
    // The test does not ask for the versions itself, so UpdateFpga has to refresh the entry after
    // the transfer.
    EXPECT_EQ(locator->Session().Engine().Module().GetFpga(0)->mInstalledVersion, CVersion(1, 1));
}

}
