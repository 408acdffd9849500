// The entry a discovery pass connects to.
#include "app/DeviceSelection.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

// Every row is one SelectDeviceEntry call. The rows pin an order of precedence: an entry whose
// serial equals the preferred one, then the entry on the previous port, then entry 0; an empty
// list gives -1.
TEST(DeviceSelectionTest, SerialNumberThenPreviousPortThenFirstEntry)
{
    // ports and serials run in parallel, and expected is an index into them, not a port number:
    // ports {2, 5, 6} with previous port 5 and no matching serial give 1.
    const struct
    {
        const char* what;
        PortList ports;
        QStringList serials;
        int previousPort;
        QString preferred;
        int expected;
    } cases[] = {
        {"empty list", {}, {}, 0, "KG1", -1},
        {"empty list, nothing preferred", {}, {}, 3, "", -1},
        {"nothing matches: first entry", {2, 5}, {"KG1", "KG2"}, 7, "KG9", 0},
        {"previous port", {2, 5, 6}, {"KG1", "KG2", "KG3"}, 5, "KG9", 1},
        {"previous port defaults to port 0", {4, 0}, {"KG1", "KG2"}, 0, "", 1},
        {"serial wins over the previous port", {2, 5, 6}, {"KG1", "KG2", "KG3"}, 5, "KG3", 2},
        {"serial on another port than before", {6, 2}, {"KG3", "KG1"}, 2, "KG3", 0},
        {"serial is matched whole", {2, 5}, {"KG10", "KG1"}, 7, "KG1", 1},
        {"unreadable serial stands as the port number", {3, 4}, {"3", "KG4"}, 4, "3", 0},
        {"first of two equal serials", {1, 2}, {"KG1", "KG1"}, 2, "KG1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectDeviceEntry(c.ports, c.serials, c.previousPort, c.preferred), c.expected) << c.what;
}


// The device list names a port server's modules with its host.
TEST(DeviceSelectionTest, EntriesOfAPortServerNameItsHost)
{
    // The host comes back without scheme, port or query, but keeps the brackets of an IPv6
    // address.
    EXPECT_EQ(DeviceListHost("rfc2217://rack3:400%1"), "rack3");
    EXPECT_EQ(DeviceListHost("rfc2217+tls://[fd00::3]:400%1?ca=/etc/ca.pem"), "[fd00::3]");
    EXPECT_EQ(DeviceListHost("/dev/ttyACM%1"), "");
    EXPECT_EQ(DeviceListHost("rfc2217://rack3"), "");
    // An empty host adds neither prefix nor space.
    EXPECT_EQ(DeviceEntryText("rack3", "Port:3 (KITE-3G)"), "rack3 Port:3 (KITE-3G)");
    EXPECT_EQ(DeviceEntryText("", "Port:3 (KITE-3G)"), "Port:3 (KITE-3G)");
}

}
