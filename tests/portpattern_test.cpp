/*
 * Checks the helpers that turn a port pattern with one %1 into device paths and back. PathFor and
 * PortNumberOf are run as inverses over one table, and names that do not come from the pattern
 * must give -1. The environment test changes process-wide state and leaves its variable unset.
 */
#include "link/PortPattern.h"

#include <gtest/gtest.h>

TEST(PortPattern, PathAndNumberRoundTrip)
{
    struct Case { const char* pattern; int port; const char* path; };
    const Case cases[] = {
        {"/dev/ttyACM%1", 0, "/dev/ttyACM0"},
        {"/dev/ttyACM%1", 9, "/dev/ttyACM9"},
        {"/tmp/x/ttyACM%1", 3, "/tmp/x/ttyACM3"},
        {"/tmp/a.b/port%1.tty", 7, "/tmp/a.b/port7.tty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortPattern::PathFor(c.pattern, c.port), c.path);
        EXPECT_EQ(PortPattern::PortNumberOf(c.pattern, c.path), c.port) << c.path;
    }
}

TEST(PortPattern, ForeignNamesAreNoPorts)
{
    const char* pattern = "/dev/ttyACM%1";
    // ttyACM03 is refused although 03 reads as 3, because PathFor writes port 3 as ttyACM3 and the
    // two must stay inverses.
    for (const char* path : {"/dev/ttyACM", "/dev/ttyACMx", "/dev/ttyUSB0", "/dev/ttyACM03", "/dev/ttyACM1x", "/devXttyACM1"})
        EXPECT_EQ(PortPattern::PortNumberOf(pattern, path), -1) << path;
}

TEST(PortPattern, Validity)
{
    EXPECT_TRUE(PortPattern::IsValid("/dev/ttyACM%1"));
    EXPECT_FALSE(PortPattern::IsValid("/dev/ttyACM"));
    EXPECT_FALSE(PortPattern::IsValid("/dev/%1/tty"));
    EXPECT_FALSE(PortPattern::IsValid("/dev/tty%1%1"));
}

TEST(PortPattern, EnvironmentOverridesDefault)
{
    qputenv(PortPattern::kEnvironmentVariable, "/tmp/sim/ttyACM%1");
    EXPECT_EQ(PortPattern::Current(), "/tmp/sim/ttyACM%1");
    // Without %1 the value is no valid pattern, so Current falls back to the default.
    qputenv(PortPattern::kEnvironmentVariable, "/tmp/sim/broken");
    EXPECT_EQ(PortPattern::Current(), PortPattern::kDefaultPattern);
    qunsetenv(PortPattern::kEnvironmentVariable);
    EXPECT_EQ(PortPattern::Current(), PortPattern::kDefaultPattern);
}

TEST(PortPattern, Directory)
{
    EXPECT_EQ(PortPattern::Directory("/tmp/sim/ttyACM%1"), "/tmp/sim");
}
