// The manifest format and the inputs with live video, without modules.
#include "app/FleetManifest.h"
#include "catalog/CatalogNames.h"
#include "config/LiveVideo.h"
#include "link/PortUrl.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Each fixture test writes small files into its own temporary directory, loads one as a manifest,
// and compares what the lookups return or what the error says. Files that a manifest refers to lie
// beside it, so a relative name in the text has a full path the test can work out. The last test
// needs no files: it sets bits in zeroed status registers and compares the input names read from
// them.
class ManifestFormatTest : public ::testing::Test
{
protected:
    // Returns the full path, so a call can stand as the argument of Load. The file is closed when
    // f goes out of scope, which puts the text on disk before the loader opens it. Truncate lets
    // one name be written again, as the refusal loop does with bad.ini.
    QString Write(const char* name, const QByteArray& text)
    {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    }
    QTemporaryDir dir;
};

TEST_F(ManifestFormatTest, ASerialSectionOverridesItsModelKeyByKey)
{
    // Both settings files have to exist before Load, because a settings line that names an absent
    // file is refused.
    Write("a.ini", "[KITE-3G]\n");
    Write("b.ini", "[KITE-3G]\n");
    FleetManifest m;
    QString error;
    ASSERT_TRUE(m.Load(Write("m.ini", "# rack\n[model KITE-3G]\nrelease = newest\nsettings = a.ini\n"
                                      "[serial KG1]\nsettings = b.ini\n[serial KG2]\nrelease = 1.0\n"),
                       &error))
        << error;
    // The serial section of KG1 gives only settings, so release falls through to the model
    // section: newest from there, b.ini from its own.
    const FleetManifest::Desired one = m.For("KG1", "KITE-3G");
    EXPECT_EQ(one.release, "newest");
    EXPECT_EQ(one.settings, dir.filePath("b.ini"));
    // The order is part of the result: the serial section comes before the model section it
    // overrides.
    EXPECT_EQ(one.sections, (QStringList{"serial KG1", "model KITE-3G"}));
    // KG2 is the reverse case: release 1.0 is its own and a.ini comes from the model.
    const FleetManifest::Desired two = m.For("KG2", "KITE-3G");
    EXPECT_EQ(two.release, "1.0");
    EXPECT_EQ(two.settings, dir.filePath("a.ini"));
    // A serial section names its module whatever its model; a model section only its model.
    EXPECT_TRUE(m.For("KG2", "MOTH2").Named());
    EXPECT_FALSE(m.For("MA9", "MOTH2").Named());
    EXPECT_EQ(m.Serials(), (QStringList{"KG1", "KG2"}));
}

TEST_F(ManifestFormatTest, HostSectionsNameTheirPortsWithTheCaFileBesideTheManifest)
{
    // A bare header line is enough for this test, but the file must exist: a ca= that names an
    // absent file is refused.
    Write("site-ca.pem", "-----BEGIN CERTIFICATE-----\n");
    FleetManifest m;
    QString error;
    ASSERT_TRUE(m.Load(Write("m.ini", "[host rack3]\nports = rfc2217+tls://rack3:400%1?ca=site-ca.pem\n"
                                      "[host bench]\nports = rfc2217://127.0.0.1:500%1\n"),
                       &error))
        << error;
    const QList<FleetManifest::Host> hosts = m.Hosts();
    // A wrong count has to end the test here, since the next lines index the list.
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts[0].name, "rack3");
    EXPECT_EQ(hosts[1].name, "bench");
    EXPECT_EQ(hosts[1].ports, "rfc2217://127.0.0.1:500%1");
    // The CA file is the manifest's neighbour wherever the command runs.
    const std::optional<PortUrl> url = PortUrl::Parse(hosts[0].ports);
    ASSERT_TRUE(url.has_value()) << hosts[0].ports;
    // The manifest says just site-ca.pem; the URL held by the host already carries the full path.
    EXPECT_EQ(url->caFile, dir.filePath("site-ca.pem"));
    // The port number takes the place of %1, so 400%1 with port 3 gives 4003, and the ca= part is
    // left out of the result.
    EXPECT_EQ(url->ForPort(3), "rfc2217+tls://rack3:4003");
    // Hosts alone make a manifest: every module there is listed, none named.
    EXPECT_FALSE(m.For("KG1", "KITE-3G").Named());
}

TEST_F(ManifestFormatTest, WhatIsNotAManifestIsRefusedWithItsLine)
{
    // A host without ports can be noticed only once its section ends. When another header follows,
    // the error carries that header's line, 2; at the end of the file the expected text has no
    // line number.
    const struct
    {
        const char* text;
        // Part of the message, not the whole of it, because the path in front of the line number
        // changes with the temporary directory.
        const char* says;
    } cases[] = {
        {"[model KITE-4]\n", ":1: KITE-4 is not a model"},
        {"[rack]\n", ":1: a section is [serial SERIALNUMBER], [model MODEL] or [host NAME]"},
        {"[host rack/3]\nports = rfc2217://rack3:400%1\n", ":1: a host name is"},
        {"[host rack3]\n[model KITE-3G]\n", ":2: [host rack3] has no ports = URL"},
        {"[host rack3]\n", "[host rack3] has no ports = URL"},
        {"[host rack3]\nports = /dev/ttyUSB%1\n", ":2: the ports of [host rack3] are not a port URL"},
        {"[host rack3]\nports = rfc2217://rack3:4000\n", ":2: the ports of [host rack3] are not a port URL"},
        {"[host rack3]\nports = rfc2217+tls://rack3:400%1?ca=none.pem\n", "the CA file"},
        {"[host rack3]\nports = rfc2217://rack3:400%1\nrelease = 1.0\n", ":3: unknown key \"release\"; a [host ...] section"},
        {"[host a]\nports = rfc2217://rack3:400%1\n[host b]\nports = rfc2217://rack3:400%1\n", ":4: [host b] names the ports of [host a]"},
        {"[host a]\nports = rfc2217://r:400%1\n[host a]\nports = rfc2217://s:400%1\n", ":3: [host a] is given twice"},
        {"release = 1.0\n", ":1: KEY = VALUE comes after"},
        {"[serial A]\nrelease = soon\n", ":2: release is \"newest\" or a release"},
        {"[serial A]\nrelease = 1.0\ncolour = red\n", ":3: unknown key \"colour\""},
        {"[serial A]\nsettings = missing.ini\n", ":2: the settings file"},
        {"[serial A]\n[serial A]\n", ":2: [serial A] is given twice"},
        {"; nothing\n", "names no module"},
    };
    for (const auto& c : cases) {
        // A fresh manifest for each case keeps sections of one refused text from counting as
        // duplicates in the next.
        FleetManifest m;
        QString error;
        EXPECT_FALSE(m.Load(Write("bad.ini", c.text), &error)) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.text << " -> " << error;
    }
}

TEST(LiveVideoTest, InputsWithVideoOfEveryModel)
{
    StatusRegisters none{};
    StatusRegisters kite{};
    // The two masks make 0xCC, which sets two pairs of bits in one register, and each pair stands
    // for one link.
    kite[8] = 0xC0 | 0x0C; // links A and B
    StatusRegisters kite3d{};
    kite3d[8] = 0xC0; // link 2 present
    StatusRegisters moth{};
    moth[15] = 0x80;
    EXPECT_EQ(LiveVideo::Inputs(CatalogNames::kTypeKite3G, kite), (QStringList{"SDI link A", "SDI link B"}));
    EXPECT_EQ(LiveVideo::Inputs(CatalogNames::kTypeKite3D, kite3d), QStringList{"SDI 2"});
    EXPECT_EQ(LiveVideo::Inputs(CatalogNames::kTypeMoth2, moth), QStringList{"SDI"});
    // With all registers zero no type may report an input, and the unknown type must give an empty
    // list too.
    for (const int type : {CatalogNames::kTypeKite3G, CatalogNames::kTypeKite3D, CatalogNames::kTypeMoth2, CatalogNames::kTypeUnknown})
        EXPECT_TRUE(LiveVideo::Inputs(type, none).isEmpty()) << type;
}

}
