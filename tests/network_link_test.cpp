// Module ports on a port server: the URL forms, the refusal of plain text to
// other hosts, and the link through a real ser2net on the loopback address,
// whose exchanges are those of a local port.
#include "link/CModuleProtocol.h"
#include "link/CPosixSerialIF.h"
#include "link/CProgressIF.h"
#include "link/CRfc2217SerialIF.h"
#include "link/PortPattern.h"
#include "link/PortUrl.h"
#include "link/SerialLinks.h"
#include "support/PortServer.h"
#include "support/TestSupport.h"
#include "support/VirtualModules.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{

using calyxsim::Model;
using P = CModuleProtocol;
// The port that holds a simulated module in the fixtures below. Written into a pattern it replaces
// %1 as text, so 400%1 leads to TCP port 4003.
constexpr int kPort = 3;

// The protocol takes a progress sink with each link. This one just keeps the last value, so an
// exchange can run without a window to draw in.
struct Progress : CProgressIF
{
    void SetProgress(float f) override { last = f; }
    float GetProgress() const override { return last; }
    float last = 0;
};

// Each pattern goes through PortUrl and through PortPattern, because a pattern has to mean the
// same to the URL parser and to code that treats it like a device path.
TEST(PortUrlTest, ValidForms)
{
    struct Case
    {
        const char* pattern;
        bool tls;
        const char* host;
        // TCP port for module port 3. The number is put in as digits and not added: 400%1 gives
        // 4003, 7%1 gives 73, and 44%10 gives 4430 because the 0 after the marker stays.
        int port3;
        // The URL of port 3 as shown to a user. It leaves out the options: the TLS row ends at
        // :5003 without its ?ca= part.
        const char* url3;
        bool loopback;
    };
    const Case cases[] = {
        {"rfc2217://rack3:400%1", false, "rack3", 4003, "rfc2217://rack3:4003", false},
        {"rfc2217://127.0.0.1:44%10", false, "127.0.0.1", 4430, "rfc2217://127.0.0.1:4430", true},
        {"rfc2217://localhost:7%1", false, "localhost", 73, "rfc2217://localhost:73", true},
        {"rfc2217://[::1]:500%1", false, "::1", 5003, "rfc2217://[::1]:5003", true},
        {"rfc2217://127.8.9.10:600%1", false, "127.8.9.10", 6003, "rfc2217://127.8.9.10:6003", true},
        {"rfc2217://10.0.0.7:600%1", false, "10.0.0.7", 6003, "rfc2217://10.0.0.7:6003", false},
        {"rfc2217+tls://rack3.site:500%1?ca=/etc/calyx/ca.pem", true, "rack3.site", 5003,
         "rfc2217+tls://rack3.site:5003", false},
    };
    for (const Case& c : cases) {
        QString error;
        // The result is empty on failure and the reason goes to error. The assertion has to stop
        // the test here, since the lines below dereference the result.
        const auto url = PortUrl::Parse(c.pattern, &error);
        ASSERT_TRUE(url) << c.pattern << " " << error.toStdString();
        EXPECT_EQ(url->tls, c.tls) << c.pattern;
        EXPECT_EQ(url->host, c.host) << c.pattern;
        EXPECT_EQ(url->TcpPort(3), c.port3) << c.pattern;
        EXPECT_EQ(url->ForPort(3), c.url3) << c.pattern;
        EXPECT_EQ(url->HostIsLoopback(), c.loopback) << c.pattern;
        EXPECT_TRUE(PortPattern::IsValid(c.pattern)) << c.pattern;
        // A round trip: port 7 is written into the pattern and read back out. For 44%10 the path
        // holds 4470, from which the fixed 44 and 0 must be taken off to leave 7.
        EXPECT_EQ(PortPattern::PortNumberOf(c.pattern, PortPattern::PathFor(c.pattern, 7)), 7) << c.pattern;
        // A URL names no folder of the file system, so the directory comes back empty.
        EXPECT_TRUE(PortPattern::Directory(c.pattern).isEmpty()) << c.pattern;
    }
    // The file name in the option is percent-decoded, so %20 becomes a blank. The %1 rule concerns
    // the TCP port and must not trip over the escape.
    EXPECT_EQ(PortUrl::Parse("rfc2217+tls://h:1%1?ca=/a%20b.pem")->caFile, "/a b.pem");
}

TEST(PortUrlTest, BrokenFormsSayWhatIsWrong)
{
    struct Case
    {
        const char* pattern;
        // A fragment that the error text must contain. Comparing a fragment leaves the rest of the
        // wording free.
        const char* says;
    };
    // The rows with no %1 and with two share one message. 9999%1 fails for each digit that could
    // be put in, since even port 0 gives 99990.
    const Case cases[] = {
        {"telnet://rack3:400%1", "rfc2217://"},
        {"rfc2217://rack3", "no TCP port"},
        {"rfc2217://rack3:4000", "%1 once"},
        {"rfc2217://rack3:40%1%1", "%1 once"},
        {"rfc2217://rack3:9999%1", "outside 1 to 65535"},
        {"rfc2217://:400%1", "no host"},
        {"rfc2217://ra,ck:400%1", "no host"},
        {"rfc2217://[::1:400%1", "closing bracket"},
        {"rfc2217+tls://rack3:400%1", "?ca=FILE"},
        {"rfc2217://rack3:400%1?ca=/x.pem", "unknown URL option"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(PortUrl::Parse(c.pattern, &error)) << c.pattern;
        EXPECT_TRUE(error.contains(c.says)) << c.pattern << ": " << error.toStdString();
        // The general pattern check must reject what the URL parser rejects, or a pattern could
        // pass the first check and fail at the open.
        EXPECT_FALSE(PortPattern::IsValid(c.pattern)) << c.pattern;
    }
}

// The factory chooses the kind of link from the pattern alone. Neither link is opened, so no
// server or device is needed.
TEST(NetworkLinkTest, TheLinkFollowsThePattern)
{
    EXPECT_TRUE(CreateSerialLink("rfc2217://127.0.0.1:400%1")->IsNetworkLink());
    EXPECT_FALSE(CreateSerialLink("/dev/ttyACM%1")->IsNetworkLink());
}

TEST(NetworkLinkTest, PlainTextToAnotherHostIsRefusedBeforeAnyConnection)
{
    // 192.0.2.0/24 is reserved for documentation: nothing is sent there, the
    // refusal comes first.
    PlainTextPorts::SetAllowed(false);
    // Building the link reports nothing. The host is judged at Open, so the permission above has
    // to be set before that call.
    CRfc2217SerialIF link("rfc2217://192.0.2.1:400%1");
    EXPECT_FALSE(link.Open(3));
    // EACCES tells a refusal by rule from a failed connection, which would bring an error of the
    // network.
    EXPECT_EQ(link.LastOpenError(), EACCES);
    EXPECT_TRUE(link.LastOpenErrorText().contains("rfc2217://192.0.2.1:4003")) << link.LastOpenErrorText();
    // The message has to name both ways on: allowing plain text with --insecure, and the TLS form
    // of the URL.
    EXPECT_TRUE(link.LastOpenErrorText().contains("--insecure")) << link.LastOpenErrorText();
    EXPECT_TRUE(link.LastOpenErrorText().contains("rfc2217+tls://")) << link.LastOpenErrorText();

    // A URL that does not parse can still be given to a link. The parser's complaint comes out at
    // Open, as EINVAL with the same words that Parse reports.
    CRfc2217SerialIF broken("rfc2217+tls://192.0.2.1:400%1");
    EXPECT_FALSE(broken.Open(3));
    EXPECT_EQ(broken.LastOpenError(), EINVAL);
    EXPECT_TRUE(broken.LastOpenErrorText().contains("?ca=FILE")) << broken.LastOpenErrorText();
}

// Puts a real port server between the link and the simulated module: the modules offer
// pseudo-terminals, the server opens those by pattern, and the tests connect to the server's URL.
// The modules must therefore exist before the server starts.
class PortServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PortServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        QString error;
        // Two ports are served but just kPort has a module. The other one shows what a client sees
        // when nothing is plugged in behind a served port.
        ASSERT_TRUE(server.Start(modules.Pattern(), {kPort, kPort + 1}, &error)) << error.toStdString();
    }

    // Members are destroyed in reverse order, so the server goes before the pseudo-terminals it
    // serves.
    VirtualModules modules;
    PortServer server;
    Progress progress;
};

// The same requests over the local pseudo-terminal and through the port
// server reach the module as the same bytes and get the same answers.
TEST_F(PortServerTest, ExchangesAreThoseOfALocalPort)
{
    // Takes the base class, so one sequence runs over both kinds of link. Status codes and values
    // go into the list as text, and a single comparison of two lists then covers the whole
    // exchange.
    const auto run = [&](CSerialIF& link, QStringList* answers) {
        P protocol(&link, &progress);
        unsigned char version = 0;
        *answers << QString::number(protocol.GetProtocolVersion(version)) << QString::number(version);
        QString text;
        *answers << QString::number(protocol.GetSerialNumber(text)) << text;
        *answers << QString::number(protocol.SetModuleName("Studio 4"));
        *answers << QString::number(protocol.GetModuleName(text)) << text;
        // Bytes that a Telnet stream treats specially: 0xff introduces a command and must be
        // doubled on the way, and CR LF may be rewritten. They must reach the module unchanged.
        const unsigned char word[4] = {0xff, 0xff, 0x0d, 0x0a};
        *answers << QString::number(protocol.WriteBlock(0, 0, word, 4));
        unsigned char back[4] = {};
        *answers << QString::number(protocol.ReadBlock(0, 0, back, 4))
                 << QString::fromLatin1(QByteArray(reinterpret_cast<char*>(back), 4).toHex());
    };

    QStringList local;
    // The counters start from zero for each run, otherwise the second reading would include the
    // bytes of the first.
    modules.Sim().ResetCounters(kPort);
    {
        // The block ends this link's life before the counters are read and before the second link
        // needs the same port.
        CPosixSerialIF link(modules.Pattern());
        ASSERT_TRUE(link.Open(kPort));
        run(link, &local);
    }
    const auto localLine = modules.Sim().Line(kPort);

    QStringList remote;
    modules.Sim().ResetCounters(kPort);
    {
        CRfc2217SerialIF link(server.UrlPattern());
        ASSERT_TRUE(link.Open(kPort)) << link.LastOpenErrorText();
        EXPECT_EQ(link.OpenPort(), kPort);
        EXPECT_EQ(link.PortPath(kPort), server.UrlOf(kPort));
        run(link, &remote);
    }
    const auto remoteLine = modules.Sim().Line(kPort);

    EXPECT_EQ(remote, local);
    // Two runs that failed alike would also be equal. The first entry is the status of
    // GetProtocolVersion, and 0 shows that the exchange worked.
    EXPECT_EQ(local.value(0), "0");
    EXPECT_EQ(local.last(), "ffff0d0a");
    // Counted at the module. Telnet negotiation and doubled 0xff bytes belong to the network side
    // and would raise these numbers if they leaked through.
    EXPECT_EQ(remoteLine.bytesIn, localLine.bytesIn);
    EXPECT_EQ(remoteLine.bytesOut, localLine.bytesOut);
}

TEST_F(PortServerTest, AServerThatIsNotThereIsNamedWithItsUrl)
{
    // One link object is used for the three failing opens, so a failed Open must leave it ready
    // for the next.
    CRfc2217SerialIF link(server.UrlPattern());
    // Port 5 is not served: the server refuses the connection.
    EXPECT_FALSE(link.Open(5));
    // A refused connection is reported with the number that a missing device file has.
    EXPECT_EQ(link.LastOpenError(), ENOENT);
    EXPECT_TRUE(link.LastOpenErrorText().contains(server.UrlOf(5))) << link.LastOpenErrorText();
    EXPECT_TRUE(link.LastOpenErrorText().contains("refused")) << link.LastOpenErrorText();
    EXPECT_FALSE(link.IsOpen());

    // Port 4 is served, but no module is plugged in behind it: the server
    // closes the connection, at once or after saying why.
    EXPECT_FALSE(link.Open(kPort + 1));
    // Which number comes depends on whether the server gave a reason before it closed, so both are
    // accepted.
    EXPECT_TRUE(link.LastOpenError() == ENODEV || link.LastOpenError() == EBUSY) << link.LastOpenError();
    EXPECT_TRUE(link.LastOpenErrorText().contains(server.UrlOf(kPort + 1))) << link.LastOpenErrorText();

    server.Stop();
    EXPECT_FALSE(link.Open(kPort));
    EXPECT_TRUE(link.LastOpenErrorText().contains(server.UrlOf(kPort))) << link.LastOpenErrorText();
}

TEST_F(PortServerTest, ASecondUserOfThePortIsRefusedInWords)
{
    CRfc2217SerialIF first(server.UrlPattern());
    // The first link has to stay open while the second one tries.
    ASSERT_TRUE(first.Open(kPort)) << first.LastOpenErrorText();
    CRfc2217SerialIF second(server.UrlPattern());
    EXPECT_FALSE(second.Open(kPort));
    EXPECT_EQ(second.LastOpenError(), EBUSY);
    EXPECT_TRUE(second.LastOpenErrorText().contains("in use")) << second.LastOpenErrorText();
    EXPECT_TRUE(second.LastOpenErrorText().contains(server.UrlOf(kPort))) << second.LastOpenErrorText();
    first.Close();
    // The server may need a moment to see that the first client has gone, so the open is repeated
    // until it succeeds or the wait runs out.
    EXPECT_TRUE(testsupport::WaitFor([&] { return second.Open(kPort); })) << second.LastOpenErrorText();
}

TEST_F(PortServerTest, AServerGoingAwayEndsReadsWithoutWaitingForMore)
{
    CRfc2217SerialIF link(server.UrlPattern());
    ASSERT_TRUE(link.Open(kPort)) << link.LastOpenErrorText();
    P protocol(&link, &progress);
    unsigned char version = 0;
    // A working exchange first, so that the failure after the stop can be put down to the stop.
    ASSERT_EQ(protocol.GetProtocolVersion(version), 0);
    server.Stop();
    // Every request fails now, and none waits for bytes that cannot come.
    EXPECT_NE(protocol.GetProtocolVersion(version), 0);
    char byte = 0;
    // Zero bytes is the answer on a dead connection. Close must still work afterwards.
    EXPECT_EQ(link.Read(&byte, 1), 0);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(PortServerTest, InterruptingCutsAWaitShort)
{
    CRfc2217SerialIF link(server.UrlPattern());
    ASSERT_TRUE(link.Open(kPort)) << link.LastOpenErrorText();
    // Written by the reader thread and read by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[64];
        link.Read(buffer, sizeof buffer); // nothing comes: waits up to 32.5 s
        done = true;
    });
    // This may run before the reader has entered Read. The interruption must therefore be a
    // lasting state: a single wake-up could be missed, and the join would last as long as the
    // wait.
    link.InterruptWaits();
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(link.WaitsInterrupted());
    // The state outlives the interrupted read and has to be lifted by hand. The exchange that
    // follows shows that the connection itself survived.
    link.ResumeWaits();
    P protocol(&link, &progress);
    unsigned char version = 0;
    EXPECT_EQ(protocol.GetProtocolVersion(version), 0);
}

class TlsPortServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PortServer::Available())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        ASSERT_TRUE(modules.Add(kPort, Model::Kite3g));
        QString error;
        // The last argument turns on TLS. Otherwise the chain is that of the fixture above, with
        // one port served.
        ASSERT_TRUE(server.Start(modules.Pattern(), {kPort}, &error, true)) << error.toStdString();
    }

    VirtualModules modules;
    PortServer server;
    Progress progress;
};

TEST_F(TlsPortServerTest, TheModuleAnswersInsideTls)
{
    CRfc2217SerialIF link(server.UrlPattern());
    ASSERT_TRUE(link.Open(kPort)) << link.LastOpenErrorText();
    P protocol(&link, &progress);
    QString serial;
    EXPECT_EQ(protocol.GetSerialNumber(serial), 0);
    // The serial number of the simulated Kite3g, so the answer came from the module and through
    // the server.
    EXPECT_EQ(serial, "KG000001");
}

TEST_F(TlsPortServerTest, AServerTheCaDidNotSignOrForAnotherNameIsRefused)
{
    // The server's base is followed directly by the port digit, as in 400%1, so both URLs below
    // lead to the port that is really served.
    const QString tcp = QString::number(server.Base()) + "%1";
    // Signed by another CA (the server's own certificate taken as the CA).
    CRfc2217SerialIF otherCa("rfc2217+tls://localhost:" + tcp + "?ca=" + server.OtherCaFile());
    EXPECT_FALSE(otherCa.Open(kPort));
    EXPECT_EQ(otherCa.LastOpenError(), EKEYREJECTED) << otherCa.LastOpenErrorText();
    EXPECT_TRUE(otherCa.LastOpenErrorText().contains("rfc2217+tls://localhost:")) << otherCa.LastOpenErrorText();

    // The right CA, but the certificate names localhost, not 127.0.0.1.
    CRfc2217SerialIF otherName("rfc2217+tls://127.0.0.1:" + tcp + "?ca=" + server.CaFile());
    EXPECT_FALSE(otherName.Open(kPort));
    // The same number as for a wrong CA; the text tells the two reasons apart.
    EXPECT_EQ(otherName.LastOpenError(), EKEYREJECTED);
    EXPECT_TRUE(otherName.LastOpenErrorText().contains("not made out to 127.0.0.1")) << otherName.LastOpenErrorText();
    // Counted at the module, behind the server, and after both attempts: the certificate check has
    // to end before a request is sent.
    EXPECT_EQ(modules.Sim().RequestCount(kPort, 0x80), 0u) << "a request went to an unchecked server";
}

}
