// The simulator's command line.
#include <gtest/gtest.h>

#include <functional>

#include "sim/options.h"

namespace {

using sim::Options;

// Splits at white space the way a simple shell line would, without quoting, so no argument can
// contain a space. An empty line gives no words, which is how the case for the defaults is
// written.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// A command line with a predicate on the parsed result. A function instead of expected values lets
// each case look at just the fields its options touch.
struct AcceptedCase {
    const char* args;
    std::function<bool(const Options&)> holds;
};

class AcceptedOptions : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptions, LandInTheConfiguration) {
    // New for each case, so whatever the line does not mention still has its default.
    Options o;
    std::string error;
    // Fatal, since the predicate would say little about options whose parsing had stopped halfway;
    // the parser's reason is printed with the failure.
    ASSERT_TRUE(sim::ParseOptions(Words(GetParam().args), &o, &error)) << error;
    EXPECT_TRUE(GetParam().holds(o)) << GetParam().args;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, AcceptedOptions,
    testing::Values(
        AcceptedCase{"",
                     [](const Options& o) {
                         // With no arguments the simulator listens on loopback only, moves through
                         // the stands by itself and adds noise to positions. A change to one of
                         // these defaults has to be made here too.
                         return o.listenHost == "127.0.0.1" && o.listenPort == 7000 &&
                                !o.allowRemote && o.session.model.autoAdvance &&
                                o.session.model.positionNoise;
                     }},
        AcceptedCase{"--listen 127.0.0.1:0", [](const Options& o) { return o.listenPort == 0; }},
        AcceptedCase{
            "--listen=127.3.2.1:7123",
            [](const Options& o) { return o.listenHost == "127.3.2.1" && o.listenPort == 7123; }},
        AcceptedCase{"--listen localhost:9",
                     [](const Options& o) { return o.listenHost == "127.0.0.1"; }},
        AcceptedCase{"--allow-remote --listen 0.0.0.0:7000",
                     [](const Options& o) { return o.listenHost == "0.0.0.0"; }},
        AcceptedCase{"--additive-error -0.0125 --seed 42 --baseline 7000",
                     [](const Options& o) {
                         // The error is negative on purpose: a value that begins with a minus sign
                         // must be read as the value of the option before it, not as another
                         // option.
                         return o.session.model.additiveErrorMm == -0.0125 &&
                                o.session.model.seed == 42 && o.session.model.baselineMm == 7000;
                     }},
        AcceptedCase{"--noise 0.01,0.001,0.002",
                     [](const Options& o) {
                         // The order is distance, horizontal angle, vertical angle; three
                         // different numbers reveal any mix-up.
                         return o.session.model.sigmaDistanceMm == 0.01 &&
                                o.session.model.sigmaHzGon == 0.001 &&
                                o.session.model.sigmaVGon == 0.002;
                     }},
        AcceptedCase{"--noise 0",
                     [](const Options& o) {
                         // A single number applies to all three deviations. Two numbers are
                         // ambiguous and stand among the refused lines.
                         return o.session.model.sigmaDistanceMm == 0 &&
                                o.session.model.sigmaHzGon == 0 && o.session.model.sigmaVGon == 0;
                     }},
        AcceptedCase{"--stand outside --manual",
                     [](const Options& o) {
                         // The word "outside" is stored as stand number 2, the same numbering that
                         // "--stand 3" uses directly.
                         return o.session.model.startStand == 2 && !o.session.model.autoAdvance;
                     }},
        AcceptedCase{"--steady-positions",
                     [](const Options& o) { return !o.session.model.positionNoise; }},
        AcceptedCase{"--stand 3", [](const Options& o) { return o.session.model.startStand == 3; }},
        AcceptedCase{"--temperature 18.5 --pressure 950 --humidity 70",
                     [](const Options& o) {
                         return o.session.model.temperatureC == 18.5 &&
                                o.session.model.pressureMbar == 950 &&
                                o.session.model.humidityPercent == 70;
                     }},
        AcceptedCase{"--units 1,2,1,0,0",
                     [](const Options& o) { return o.session.units.value[1] == 2; }},
        AcceptedCase{"--position-rate 0 --status-period 0.5 --measure-time 40",
                     [](const Options& o) {
                         // The units differ between options: the status period is given in
                         // seconds, so 0.5 becomes 500 ms, while the measuring time is already in
                         // milliseconds. A position rate of 0 is valid.
                         return o.session.positionRateHz == 0 && o.session.statusPeriodMs == 500 &&
                                o.session.measureTimeMs == 40;
                     }},
        AcceptedCase{"--fail 6=7 --fail 49=5",
                     [](const Options& o) {
                         // A repeated option adds an entry instead of replacing the previous one.
                         // Comparing the whole map also shows that no further entry slipped in.
                         return o.session.faults.failStatus ==
                                std::map<std::int32_t, std::int32_t>{{6, 7}, {49, 5}};
                     }},
        AcceptedCase{"--error-for 63=11",
                     [](const Options& o) { return o.session.faults.errorFor.at(63) == 11; }},
        AcceptedCase{"--lying-size 6=20 --lying-size measurement=262145",
                     [](const Options& o) {
                         // The key is either a command's number or the word "measurement", which
                         // is stored under a key of its own; other words are refused.
                         return o.session.faults.lyingSize.at(6) == 20 &&
                                o.session.faults.lyingSize.at(sim::kLyingMeasurement) == 262145;
                     }},
        AcceptedCase{"--split 3 --delay 250 --coalesce",
                     [](const Options& o) {
                         // "--coalesce" is a plain switch; giving it a value, as in
                         // "--coalesce=1", is refused.
                         return o.session.faults.splitBytes == 3 &&
                                o.session.faults.delayMs == 250 && o.session.faults.coalesce;
                     }},
        AcceptedCase{"--close-after 5",
                     [](const Options& o) {
                         // Closing after a number of packets and closing in the middle of one are
                         // separate faults: this option leaves the other off, and the next case
                         // checks the reverse.
                         return o.session.faults.closeAfterPackets == 5 &&
                                !o.session.faults.closeMidPacket;
                     }},
        AcceptedCase{"--close-mid-packet",
                     [](const Options& o) {
                         return o.session.faults.closeAfterPackets == 0 &&
                                o.session.faults.closeMidPacket;
                     }},
        AcceptedCase{"--reflectors 30 --long-names --verbose --serial 77",
                     [](const Options& o) {
                         return o.session.reflectorCount == 30 && o.session.longNames &&
                                o.verbose && o.session.serialNumber == 77;
                     }},
        AcceptedCase{"--help", [](const Options& o) { return o.help; }}));

class RefusedOptions : public testing::TestWithParam<const char*> {};

// Refusal has two parts, the false result and a message, because the message is all that the user
// gets to see.
TEST_P(RefusedOptions, AreRefusedWithAReason) {
    Options o;
    std::string error;
    EXPECT_FALSE(sim::ParseOptions(Words(GetParam()), &o, &error));
    EXPECT_FALSE(error.empty());
}

// The lines cover addresses outside 127.x.x.x without "--allow-remote", a missing port or one
// above 65535, missing or non-numeric values, and numbers just out of range: 0 and 1001
// reflectors, stand 4, a split of 0 bytes, a delay of -1. A new limit in the parser belongs here
// with a value just beyond it.
INSTANTIATE_TEST_SUITE_P(Sim, RefusedOptions,
                         testing::Values("--listen 0.0.0.0:7000", "--listen 198.51.100.20:7000",
                                         "--listen 203.0.113.1:700", "--listen 128.0.0.1:7000",
                                         "--listen tracker.example:700", "--listen 127.0.0.1",
                                         "--listen 127.0.0.1:70000", "--additive-error",
                                         "--additive-error abc", "--noise 0.1,0.2", "--fail 6=0",
                                         "--fail 6", "--error-for x=1", "--lying-size other=4",
                                         "--split 0", "--reflectors 0", "--reflectors 1001",
                                         "--stand 4", "--units 1,5,1,0,0", "--coalesce=1",
                                         "--bogus", "--delay -1"));

TEST(SimOptions, LoopbackIsTheWhole127Network) {
    const std::pair<const char*, bool> cases[] = {{"127.0.0.1", true},  {"127.255.255.254", true},
                                                  {"0.0.0.0", false},   {"126.0.0.1", false},
                                                  {"localhost", false}, {"127.0.0", false}};
    for (const auto& [host, loopback] : cases) {
        EXPECT_EQ(sim::IsLoopbackAddress(host), loopback) << host;
    }
}

}  // namespace
