// The address forms the operator may type, and the ones refused before anything connects.
#include "link/tracker_address.h"

#include <gtest/gtest.h>

namespace {

// One input with its expected outcome. The meaning of host depends on ok, and a refused row's port
// of 0 is only a filler that the test does not compare.
struct AddressCase {
    QString text;
    bool ok;
    QString host;  // or, when refused, a part of the reason
    std::uint16_t port;
};

// Without a port the parser supplies 700. Blanks around the host and the port are dropped. An
// unbracketed text with several colons is taken whole as IPv6, so giving such an address a port
// requires brackets.
TEST(ParseTrackerAddress, SplitsHostAndPort) {
    // The port limits are tested from both sides: 1 and 65535 pass, 0 and 65536 fail. "+700" and
    // "0000700" fail although their numeric value would be in range, so the spelling counts as
    // well as the value.
    const AddressCase cases[] = {
        // host names and IPv4
        {"127.0.0.1", true, "127.0.0.1", 700},
        {" tracker.lab ", true, "tracker.lab", 700},
        {"tracker-2.lab.example.", true, "tracker-2.lab.example.", 700},
        {"192.0.2.5:7001", true, "192.0.2.5", 7001},
        {"localhost : 65535", true, "localhost", 65535},
        {"localhost:1", true, "localhost", 1},
        // IPv6
        {"::1", true, "::1", 700},
        {"[::1]:700", true, "::1", 700},
        {"[::1]", true, "::1", 700},
        {"[2001:db8::17]:7000", true, "2001:db8::17", 7000},
        {"2001:db8:0:0:0:0:0:17", true, "2001:db8:0:0:0:0:0:17", 700},
        {"::ffff:192.0.2.5", true, "::ffff:192.0.2.5", 700},
        {"fe80::1%eth0", true, "fe80::1%eth0", 700},
        {"[fe80::1%eth0]:701", true, "fe80::1%eth0", 701},
        // refused: the form
        {"", false, "No host", 0},
        {"   ", false, "No host", 0},
        {":700", false, "No host", 0},
        {"[]:700", false, "No host", 0},
        {"host:", false, "No port", 0},
        {"[::1]:", false, "No port", 0},
        {"two words", false, "two words", 0},
        {"tracker..lab", false, "tracker..lab", 0},
        {"tracker/lab", false, "\"/\"", 0},
        {"999.1.2.3", false, "Invalid IPv4", 0},
        {"192.0.2", false, "Invalid IPv4", 0},
        {"[::1", false, "[ADDRESS]:PORT", 0},
        {"[::1]700", false, "[ADDRESS]:PORT", 0},
        {"[tracker.lab]:700", false, "Invalid IPv6", 0},
        {"1:2:3:4:5:6:7:8:9", false, "Invalid IPv6", 0},
        {"1::2::3", false, "Invalid IPv6", 0},
        {"::g", false, "Invalid IPv6", 0},
        {"12345::1", false, "Invalid IPv6", 0},
        {"1.2.3.4::1", false, "Invalid IPv6", 0},
        {"fe80::1%", false, "Invalid IPv6", 0},
        // refused: the port
        {"host:0", false, "Invalid port \"0\"", 0},
        {"host:65536", false, "Invalid port", 0},
        {"host:99999", false, "Invalid port \"99999\"", 0},
        {"foo:bar", false, "Invalid port \"bar\"", 0},
        {"host:7x", false, "Invalid port", 0},
        {"host:-1", false, "Invalid port", 0},
        {"host:+700", false, "Invalid port", 0},
        {"host:0000700", false, "Invalid port", 0},
        {"[::1]:0", false, "Invalid port", 0},
        {"[::1]:http", false, "Invalid port", 0},
    };
    for (const AddressCase& row : cases) {
        // Names the input in any failure message, which matters because the EXPECT checks let the
        // loop run on to the remaining rows.
        SCOPED_TRACE(row.text.toStdString());
        // Recognizable starting values, so the refusal branch can show that a failed parse leaves
        // both outputs untouched.
        QString host = "unchanged";
        std::uint16_t port = 1;
        QString reason;
        EXPECT_EQ(ParseTrackerAddress(row.text, &host, &port, &reason), row.ok);
        if (row.ok) {
            EXPECT_EQ(host, row.host);
            EXPECT_EQ(port, row.port);
        } else {
            // Only a fragment is compared, so the rest of the wording may change as long as the
            // reason still names the problem.
            EXPECT_TRUE(reason.contains(row.host)) << reason.toStdString();
            EXPECT_EQ(host, "unchanged");
            EXPECT_EQ(port, 1);
        }
    }
}

// Brackets keep the port apart from the address: unbracketed, "::1" with 700 would become
// "::1:700", which reads as an IPv6 address itself.
TEST(FormatTrackerAddress, BracketsIpv6Only) {
    EXPECT_EQ(FormatTrackerAddress("::1", 700), "[::1]:700");
    EXPECT_EQ(FormatTrackerAddress("127.0.0.1", 7000), "127.0.0.1:7000");
    EXPECT_EQ(FormatTrackerAddress("tracker.lab", 1), "tracker.lab:1");
}

}  // namespace
