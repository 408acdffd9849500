// The virtual module against the demo installation: the module type files
// describe the boards the module plays, the oldest release of each type is
// what a factory-fresh module reports, and every firmware file is recognised
// as its own version when it arrives.
#include "sim/FirmwareIndex.h"
#include "sim/ModuleState.h"
#include "sim/SimTypes.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace calyxsim
{
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// Version. With it a failed comparison shows both versions as readable text.
inline void PrintTo(const Version& v, std::ostream* os) { *os << v.Text().toStdString(); }
}

namespace
{

using calyxsim::Version;

#ifdef CALYX_DEMO_DIR
// Set by the build. Without the macro the path stays default-constructed, and SetUp takes that as
// the sign to skip.
const QString kDemoDir = QStringLiteral(CALYX_DEMO_DIR);
#else
const QString kDemoDir;
#endif

// One XML element that owns its whole subtree by value, so copying an Element copies everything
// below it. The pointers handed out by Collect, All and First lead into that tree: they hold only
// as long as the tree lives and its child lists do not change.
struct Element
{
    QString tag;
    QXmlStreamAttributes attributes;
    std::vector<Element> children;

    // An absent attribute gives an empty string, the same as one that is present but empty.
    QString Attr(const char* name) const { return attributes.value(QLatin1String(name)).toString(); }
    // Every descendant with that tag, in document order.
    void Collect(const QString& name, std::vector<const Element*>* out) const
    {
        // The element itself is never a match, only what lies below it. A match is stored before
        // its own descendants are searched, which gives document order.
        for (const Element& c : children) {
            if (c.tag == name)
                out->push_back(&c);
            c.Collect(name, out);
        }
    }
    std::vector<const Element*> All(const char* name) const
    {
        std::vector<const Element*> out;
        Collect(QLatin1String(name), &out);
        return out;
    }
    // The first match at any depth, not just among direct children; nullptr when there is none, so
    // callers check it where the element may be missing.
    const Element* First(const char* name) const
    {
        const auto all = All(name);
        return all.empty() ? nullptr : all.front();
    }
};

// The caller's empty element stands for the document, and the file's top element becomes its
// child. That is why First("Module") can find Module even when it is the outermost tag. On failure
// the tree may be partly filled.
bool ReadXml(const QString& path, Element* root)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    // The path of open elements, from the document down to the current one. Adding a child may
    // move its siblings in memory, but those are closed by then and no longer on the stack, so the
    // stored pointers stay valid.
    std::vector<Element*> stack{root};
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            stack.back()->children.push_back({xml.name().toString(), xml.attributes(), {}});
            stack.push_back(&stack.back()->children.back());
        } else if (token == QXmlStreamReader::EndElement) {
            stack.pop_back();
        }
    }
    // The loop also ends at a parse error, since atEnd() is true then too; only this check tells a
    // complete file from a broken one.
    return !xml.hasError();
}

// Reads decimal or 0x-prefixed hexadecimal: "0x10" gives 16 and "10" gives 10. Text that is not a
// number, such as that of an absent attribute, gives -1.
long long Number(const QString& text)
{
    bool ok = false;
    const long long v = text.startsWith("0x") ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok ? v : -1;
}

// Text that does not parse becomes version 0.0, so a bad attribute shows up as a failed comparison
// instead of stopping the test.
Version VersionOf(const QString& text)
{
    Version v;
    return Version::Parse(text, &v) ? v : Version(0, 0);
}

// Maps the type name in the XML to the simulator's type number; a name not listed gives 0.
int TypeId(const QString& name)
{
    if (name == "KITE-3G")
        return calyxsim::kTypeKite3g;
    if (name == "MOTH2")
        return calyxsim::kTypeMoth2;
    if (name == "KITE-3D")
        return calyxsim::kTypeKite3d;
    return 0;
}

class SimDemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so a build without demo data
        // reports skipped tests, not failed ones.
        if (kDemoDir.isEmpty() || !QDir(kDemoDir + "/types").exists())
            GTEST_SKIP() << "no demo installation built";
        const QStringList folders = QDir(kDemoDir + "/types").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& folder : folders) {
            Element root;
            ASSERT_TRUE(ReadXml(kDemoDir + "/types/" + folder + "/assembly.xml", &root)) << folder.toStdString();
            const Element* module = root.First("Module");
            ASSERT_NE(module, nullptr) << folder.toStdString();
            // Stores a copy of the whole tree, as root ends with this pass. Two folders with the
            // same type would leave only the later one.
            catalogs[TypeId(module->Attr("type"))] = root;
        }
    }

    std::map<int, Element> catalogs; // by module type
};

TEST_F(SimDemoTest, ModuleTypeFilesDescribeTheSimulatedBoards)
{
    for (int type : {calyxsim::kTypeKite3g, calyxsim::kTypeMoth2, calyxsim::kTypeKite3d}) {
        SCOPED_TRACE(type);
        const calyxsim::HardwareLayout* board = calyxsim::LayoutForType(type);
        ASSERT_NE(board, nullptr);
        // Checked with count() because operator[] below would quietly insert an empty catalog for
        // a missing type.
        ASSERT_TRUE(catalogs.count(type)) << "no catalog for the type";
        // Several assemblies can name the same type file; the set makes each file be checked once.
        std::set<QString> typeFiles;
        for (const Element* assembly : catalogs[type].All("Assembly"))
            typeFiles.insert(assembly->First("ModuleType")->Attr("filename"));
        ASSERT_FALSE(typeFiles.empty());
        for (const QString& file : typeFiles) {
            SCOPED_TRACE(file.toStdString());
            Element root;
            ASSERT_TRUE(ReadXml(kDemoDir + "/" + file, &root));
            const std::vector<const Element*> fpgas = root.All("FPGA");
            ASSERT_EQ(fpgas.size(), board->fpgas.size());
            for (const Element* fpga : fpgas) {
                const long long id = Number(fpga->Attr("id"));
                // The layout is looked up by device number and its id compared afterwards, so an
                // FPGA listed under another one's device is noticed.
                const calyxsim::FpgaLayout* layout = board->FpgaByDevice(static_cast<uint8_t>(Number(fpga->Attr("deviceID"))));
                ASSERT_NE(layout, nullptr) << "FPGA " << id;
                EXPECT_EQ(layout->id, id);
                EXPECT_EQ(fpga->Attr("interfaceID"), "SPI Control");
                const Element* firmware = fpga->First("Firmware");
                ASSERT_NE(firmware, nullptr);
                EXPECT_EQ(firmware->Attr("interfaceID"), "SPI Config");
                EXPECT_EQ(Number(firmware->Attr("deviceID")), layout->device);
                EXPECT_EQ(Number(firmware->Attr("start")), calyxsim::kFpgaImageStart);
                ASSERT_NE(fpga->First("FirmwareRevision"), nullptr);
                EXPECT_EQ(Number(fpga->First("FirmwareRevision")->Attr("start")), calyxsim::kFpgaRevisionRegister);

                const std::vector<const Element*> luts = fpga->All("LookupTable");
                ASSERT_EQ(luts.size(), layout->luts.size());
                if (!luts.empty()) {
                    ASSERT_NE(fpga->First("LookupTableRegister"), nullptr);
                    EXPECT_EQ(Number(fpga->First("LookupTableRegister")->Attr("start")), calyxsim::kLutRegister);
                }
                // Compared position by position: the tables in the file must come in the same
                // order as in the board's layout.
                for (size_t i = 0; i < luts.size(); ++i) {
                    EXPECT_EQ(Number(luts[i]->Attr("id")), layout->luts[i].id);
                    EXPECT_EQ(Number(luts[i]->Attr("deviceID")), layout->luts[i].device);
                    EXPECT_EQ(Number(luts[i]->Attr("start")), layout->luts[i].tableStart);
                }
                for (const Element* block : fpga->All("ParamBlock")) {
                    const calyxsim::BlockLayout* b = board->Block(layout->id, static_cast<uint8_t>(Number(block->Attr("id"))));
                    ASSERT_NE(b, nullptr) << "parameter block the board does not have";
                    EXPECT_EQ(Number(block->Attr("start")), b->start);
                    EXPECT_EQ(Number(block->Attr("length")), b->length);
                }
                // The FPGA with id 0 has exactly one parameter block, the others none. Without
                // this count a file lacking the block would pass, as the loop above would have
                // nothing to check.
                EXPECT_EQ(fpga->All("ParamBlock").size(), id == 0 ? 1u : 0u);
            }
        }
    }
}

TEST_F(SimDemoTest, FactoryModulesRunTheOldestRelease)
{
    for (calyxsim::Model model : {calyxsim::Model::Kite3g, calyxsim::Model::Kite3d, calyxsim::Model::Moth2}) {
        SCOPED_TRACE(calyxsim::ModelName(model).toStdString());
        const calyxsim::ModuleState state = calyxsim::ModuleState::Factory(model);
        const calyxsim::HardwareLayout* board = calyxsim::LayoutForModel(model);
        // Guards against an empty pass: if no assembly carries the factory release, or the type
        // has no catalog, no comparison in the loop runs and only this flag makes the test fail.
        bool found = false;
        for (const Element* assembly : catalogs[board->typeId].All("Assembly")) {
            if (VersionOf(assembly->First("Release")->Attr("version")) != state.release)
                continue;
            found = true;
            EXPECT_EQ(VersionOf(assembly->First("SafeBoot")->Attr("version")), state.safeBoot);
            EXPECT_EQ(VersionOf(assembly->First("CNCApp")->Attr("version")), state.application);
            for (const Element* fpga : assembly->All("FPGA")) {
                // The id in the file serves as the position in board->fpgas, while the module's
                // state keeps its versions by device number, hence the translation.
                const uint8_t device = board->fpgas.at(static_cast<size_t>(Number(fpga->Attr("id")))).device;
                EXPECT_EQ(VersionOf(fpga->Attr("version")), state.fpgaVersions.at(device));
                for (const Element* lut : fpga->All("LookupTable")) {
                    // Table ids are paired with the device, so equal ids on two FPGAs stay apart.
                    const auto key = std::make_pair(device, static_cast<uint8_t>(Number(lut->Attr("id"))));
                    EXPECT_EQ(VersionOf(lut->Attr("version")), state.lutVersions.at(key));
                }
            }
        }
        EXPECT_TRUE(found) << "no assembly of the factory release " << state.release.Text().toStdString();
    }
}

TEST_F(SimDemoTest, EveryFirmwareFileIsRecognisedAsItsVersion)
{
    const calyxsim::FirmwareIndex index(kDemoDir);
    const auto entries = index.Entries();
    // An empty index would let the loop pass without checking a file.
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        QFile file(e.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << e.path.toStdString();
        const QByteArray content = file.readAll();
        Version v;
        // Identify gets only the kind and the bytes, not the path. Two files of one kind with
        // equal content therefore cannot both be recognised as their own version.
        ASSERT_TRUE(index.Identify(e.kind, content, &v)) << e.path.toStdString();
        EXPECT_EQ(v, e.version) << e.path.toStdString() << " is mistaken for another file with the same bytes";
        if (e.kind == calyxsim::ImageKind::Application) {
            // The largest size 16 bits can hold is 65535.
            EXPECT_LT(content.size(), 65536) << "an application image must fit the 16-bit size field";
        }
    }
}

}
