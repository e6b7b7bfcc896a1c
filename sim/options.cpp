#include "sim/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

#include "cli/command_line.h"

namespace sim {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T* value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

// Four decimal octets; false for anything else (host names included).
bool ParseIpv4(const std::string& text, int octets[4]) {
    const std::vector<std::string> parts = SplitList(text, '.');
    if (parts.size() != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(parts[i], &octets[i]) || octets[i] < 0 || octets[i] > 255) {
            return false;
        }
    }
    return true;
}

// "KEY=VALUE" with two int32; the key may be a word that names a special key.
bool ParseCodeValue(const std::string& text, std::int32_t* key, std::int32_t* value,
                    bool allowMeasurementKey) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    const std::string k = text.substr(0, eq);
    if (allowMeasurementKey && k == "measurement") {
        *key = kLyingMeasurement;
    } else if (!ParseNumber(k, key)) {
        return false;
    }
    return ParseNumber(text.substr(eq + 1), value);
}

bool ParseStand(const std::string& text, int current, int* stand) {
    if (text == "inside") {
        // From the outside stand the way goes on to the second inside stand.
        *stand =
            current == CheckModel::kOutside ? CheckModel::kSecondInside : CheckModel::kFirstInside;
        return true;
    }
    if (text == "outside") {
        *stand = CheckModel::kOutside;
        return true;
    }
    return ParseNumber(text, stand) && *stand >= 1 && *stand <= CheckModel::kStandCount;
}

}  // namespace

bool IsLoopbackAddress(const std::string& host) {
    int octets[4];
    return ParseIpv4(host, octets) && octets[0] == 127;
}

namespace {

// One row per option: its name, the value's placeholder (empty for a flag), the help line,
// and what a value does to the configuration. A value refused by its setter is a usage error.
struct OptionRow {
    const char* name;
    const char* valueName;
    const char* description;
    std::function<bool(const std::string&)> set;
};

std::vector<OptionRow> OptionTable(Options* o) {
    SessionConfig& s = o->session;
    ModelConfig& m = s.model;
    FaultConfig& f = s.faults;
    const auto flag = [](bool* target) {
        return [target](const std::string&) {
            *target = true;
            return true;
        };
    };
    const auto real = [](double* target, double low, double high) {
        return [=](const std::string& v) {
            return ParseNumber(v, target) && *target >= low && *target <= high;
        };
    };
    const auto whole = [](int* target, int low, int high) {
        return [=](const std::string& v) {
            return ParseNumber(v, target) && *target >= low && *target <= high;
        };
    };
    const auto codeMap = [](std::map<std::int32_t, std::int32_t>* target, bool measurementKey,
                            bool nonZeroValue) {
        return [=](const std::string& v) {
            std::int32_t key = 0;
            std::int32_t value = 0;
            if (!ParseCodeValue(v, &key, &value, measurementKey) || (nonZeroValue && value == 0)) {
                return false;
            }
            (*target)[key] = value;
            return true;
        };
    };
    return {
        {"listen", "HOST:PORT",
         "Address to listen on (default 127.0.0.1:7000; port 0: any free port); only loopback "
         "addresses unless --allow-remote.",
         [o](const std::string& v) {
             const auto colon = v.rfind(':');
             int port = 0;
             if (colon == std::string::npos || !ParseNumber(v.substr(colon + 1), &port) ||
                 port < 0 || port > 65535) {
                 return false;
             }
             o->listenHost = v.substr(0, colon);
             if (o->listenHost == "localhost") {
                 o->listenHost = "127.0.0.1";
             }
             int octets[4];
             o->listenPort = static_cast<std::uint16_t>(port);
             return ParseIpv4(o->listenHost, octets);
         }},
        {"allow-remote", "", "Allow a non-loopback listen address.", flag(&o->allowRemote)},
        {"verbose", "", "Hex trace of every packet received and sent, on standard error.",
         flag(&o->verbose)},
        // The model
        {"additive-error", "MM", "Error added to every measured distance (default 0).",
         real(&m.additiveErrorMm, -1000.0, 1000.0)},
        {"two-face", "",
         "The two-face world: one stand, three targets (near and low, mid and level, far and "
         "high); after a target's back face and the change back, the next target.",
         flag(&m.twoFaceTargets)},
        {"beam-offset", "GON",
         "Beam offset: Hz off by GON / sin V, with the other sign in the back face (default 0).",
         real(&m.beamOffsetGon, -1.0, 1.0)},
        {"transit-tilt", "GON",
         "Transit-axis tilt: Hz off by GON cot V, with the other sign in the back face "
         "(default 0).",
         real(&m.transitTiltGon, -1.0, 1.0)},
        {"vertical-index", "GON", "Vertical index error: V off by GON in either face (default 0).",
         real(&m.verticalIndexGon, -1.0, 1.0)},
        {"stuck-face", "", "ChangeFace is answered, but the head stays in its face.",
         flag(&m.stuckFace)},
        {"noise", "D,HZ,V",
         "Noise standard deviations in mm, gon, gon (default 0.002,0.0003,0.0004); 0 for none.",
         [&m](const std::string& v) {
             if (v == "0" || v == "off") {
                 m.sigmaDistanceMm = m.sigmaHzGon = m.sigmaVGon = 0.0;
                 return true;
             }
             const std::vector<std::string> parts = SplitList(v, ',');
             double* targets[3] = {&m.sigmaDistanceMm, &m.sigmaHzGon, &m.sigmaVGon};
             if (parts.size() != 3) {
                 return false;
             }
             for (int i = 0; i < 3; ++i) {
                 if (!ParseNumber(parts[i], targets[i]) || *targets[i] < 0) {
                     return false;
                 }
             }
             return true;
         }},
        {"seed", "N", "Noise seed (default 1).",
         [&m](const std::string& v) { return ParseNumber(v, &m.seed); }},
        {"baseline", "MM", "Horizontal distance between the targets (default 5000).",
         real(&m.baselineMm, 500.0, 200000.0)},
        {"stand", "N",
         "Start stand: 1 (inside), 2 (outside), 3 (inside again), or inside / outside "
         "(default 1).",
         [&m](const std::string& v) { return ParseStand(v, 0, &m.startStand); }},
        {"manual", "", "Stands change only by --stand and standard input.",
         [&m](const std::string&) {
             m.autoAdvance = false;
             return true;
         }},
        {"temperature", "C", "Temperature (default 20.0).", real(&m.temperatureC, -50.0, 80.0)},
        {"pressure", "MBAR", "Pressure (default 1013.25).", real(&m.pressureMbar, 300.0, 1200.0)},
        {"humidity", "PCT", "Humidity (default 45.0).", real(&m.humidityPercent, 0.0, 100.0)},
        {"units", "A,B,C,D,E", "Initial unit selectors (default 1,0,1,0,0; B: 0 m, 1 in, 2 mm).",
         [&s](const std::string& v) {
             const std::vector<std::string> parts = SplitList(v, ',');
             if (parts.size() != 5) {
                 return false;
             }
             for (int i = 0; i < 5; ++i) {
                 if (!ParseNumber(parts[i], &s.units.value[i])) {
                     return false;
                 }
             }
             return s.units.value[1] >= kUnitMetre && s.units.value[1] <= kUnitMillimetre;
         }},
        {"serial", "N", "Serial number (default 540123).",
         [&s](const std::string& v) { return ParseNumber(v, &s.serialNumber); }},
        {"reflectors", "N", "Number of reflectors, 1 to 1000 (default 3).",
         whole(&s.reflectorCount, 1, 1000)},
        {"long-names", "", "Reflector names fill all 32 code units, with no terminating zero.",
         flag(&s.longNames)},
        {"position-rate", "HZ",
         "Reflector-position packets per second while idle (default 2; 0 off).",
         real(&s.positionRateHz, 0.0, 1000.0)},
        {"steady-positions", "", "Idle positions without noise: the same values in every packet.",
         [&m](const std::string&) {
             m.positionNoise = false;
             return true;
         }},
        {"status-period", "S", "Seconds between system-status packets (default 10; 0 off).",
         [&s](const std::string& v) {
             double seconds = 0;
             if (!ParseNumber(v, &seconds) || seconds < 0 || seconds > 86400) {
                 return false;
             }
             s.statusPeriodMs = static_cast<int>(seconds * 1000.0);
             return true;
         }},
        {"measure-time", "MS", "Time from StartMeasurement to the measurement (default 300).",
         whole(&s.measureTimeMs, 0, 600000)},
        // Faults
        {"fail", "CODE=STATUS", "Answer command CODE with result status STATUS (repeatable).",
         codeMap(&f.failStatus, false, true)},
        {"error-for", "CODE=ERR",
         "Send an error packet ERR instead of the answer to CODE (repeatable).",
         codeMap(&f.errorFor, false, false)},
        {"split", "N", "Send at most N bytes per write, writes 2 ms apart.",
         whole(&f.splitBytes, 1, 1 << 20)},
        {"delay", "MS", "Delay every command's answer by MS.", whole(&f.delayMs, 0, 600000)},
        {"coalesce", "", "Send packets queued within 20 ms of each other in one write.",
         flag(&f.coalesce)},
        {"close-after", "N", "Close the connection after N packets.",
         whole(&f.closeAfterPackets, 0, 1 << 30)},
        {"close-mid-packet", "",
         "Close in the middle of the packet after the N of --close-after (the first packet "
         "without it).",
         flag(&f.closeMidPacket)},
        {"lying-size", "KEY=SIZE",
         "Write SIZE into the size field of the answer to command KEY, or of the "
         "single-measurement packet for KEY measurement (repeatable).",
         codeMap(&f.lyingSize, true, false)},
    };
}

// Where the simulator's own document (sim/README.md in the source) lies once installed.
#ifdef _WIN32
#define MORVANE_SIM_README "README.sim.md in the program's folder"
#else
#define MORVANE_SIM_README MORVANE_DOC_DIR "/README.sim.md"
#endif

const char kDescription[] =
    "A tracker server for trying and testing Morvane without a tracker (its model and every "
    "option: " MORVANE_SIM_README
    ", sim/README.md in the source).\n"
    "Standard input takes control lines: stand inside|outside|1|2|3, target 1|2, where.";

// Declares every option of the table.
void Declare(const std::vector<OptionRow>& table, cli::CommandLine* line) {
    for (const OptionRow& row : table) {
        const QString name = QString::fromLatin1(row.name);
        const QString description = QString::fromUtf8(row.description);
        line->Add(*row.valueName == '\0'
                      ? QCommandLineOption(name, description)
                      : QCommandLineOption(name, description, QString::fromLatin1(row.valueName)));
    }
}

}  // namespace

std::string UsageText() {
    Options ignored;
    cli::CommandLine line(QStringLiteral("morvane-sim"), QString::fromUtf8(kDescription));
    Declare(OptionTable(&ignored), &line);
    return line.HelpText().toStdString();
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    const std::vector<OptionRow> table = OptionTable(o);
    cli::CommandLine line(QStringLiteral("morvane-sim"), QString::fromUtf8(kDescription));
    Declare(table, &line);
    QStringList arguments{QStringLiteral("morvane-sim")};
    for (const std::string& arg : args) {
        arguments << QString::fromStdString(arg);
    }
    switch (line.Parse(arguments)) {
        case cli::CommandLine::Outcome::kError:
            *error = line.Error().toStdString();
            return false;
        case cli::CommandLine::Outcome::kHelp:
            o->help = true;
            return true;
        case cli::CommandLine::Outcome::kVersion:
            o->version = true;
            return true;
        case cli::CommandLine::Outcome::kRun:
            break;
    }
    // Values in the order given; for an option that is not repeatable the last one stands.
    for (const OptionRow& row : table) {
        const QString name = QString::fromLatin1(row.name);
        const QStringList values = *row.valueName == '\0'
                                       ? QStringList(line.Parser().isSet(name) ? 1 : 0, QString())
                                       : line.Parser().values(name);
        for (const QString& value : values) {
            if (!row.set(value.toStdString())) {
                *error = "bad value for --" + std::string(row.name) + ": " + value.toStdString();
                return false;
            }
        }
    }
    if (o->session.faults.closeMidPacket && o->session.faults.closeAfterPackets < 0) {
        o->session.faults.closeAfterPackets = 0;
    }
    if (!o->allowRemote && !IsLoopbackAddress(o->listenHost)) {
        *error = "refusing to listen on " + o->listenHost +
                 ", which is not a loopback address (--allow-remote permits it)";
        return false;
    }
    return true;
}

bool ApplyControlLine(const std::string& line, CheckModel* model, std::string* reply) {
    std::istringstream in(line);
    std::string word;
    std::string argument;
    in >> word >> argument;
    if (word == "stand") {
        int stand = 0;
        if (!ParseStand(argument, model->Stand(), &stand)) {
            *reply = "stand needs inside, outside, 1, 2 or 3";
            return false;
        }
        model->MoveTo(stand);
    } else if (word == "target") {
        const int count = model->TargetCount();
        if (argument.size() != 1 || argument[0] < '1' || argument[0] > '0' + count) {
            *reply = count == 2 ? "target needs 1 or 2" : "target needs 1, 2 or 3";
            return false;
        }
        model->Aim(argument[0] - '0');
    } else if (word != "where") {
        *reply = "commands: stand inside|outside|1|2|3, target 1|2, where";
        return false;
    }
    static const char* const kStandNames[] = {"", "first inside", "outside", "second inside"};
    *reply = std::string("stand ") + std::to_string(model->Stand()) + " (" +
             kStandNames[model->Stand()] + "), target " + std::to_string(model->AimedTarget()) +
             (model->Locked() ? "" : " (reflector lost)") + ", " +
             std::to_string(model->MeasurementsAtStand()) + " measured here";
    return true;
}

}  // namespace sim
