#include "sim/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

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

std::string UsageText() {
    return R"(usage: morvane-sim [options]
A tracker server for trying and testing Morvane without a tracker (see sim/README.md).

  --listen HOST:PORT     address to listen on (default 127.0.0.1:7000; port 0: any free
                         port); only loopback addresses unless --allow-remote
  --allow-remote         allow a non-loopback listen address
  --verbose              hex trace of every packet received and sent, on standard error

Model
  --additive-error MM    error added to every measured distance (default 0)
  --noise D,HZ,V         noise standard deviations in mm, gon, gon (default
                         0.002,0.0003,0.0004); 0 for none
  --seed N               noise seed (default 1)
  --baseline MM          horizontal distance between the targets (default 5000)
  --stand N              start stand: 1 (inside), 2 (outside), 3 (inside again), or
                         inside / outside (default 1)
  --manual               stands change only by --stand and standard input
  --temperature C        (default 20.0)   --pressure MBAR (default 1013.25)
  --humidity PCT         (default 45.0)
  --units A,B,C,D,E      initial unit selectors (default 1,0,1,0,0; B: 0 m, 1 in, 2 mm)
  --serial N             serial number (default 540123)
  --reflectors N         number of reflectors, 1 to 1000 (default 3)
  --long-names           names fill all 32 code units, with no terminating zero
  --position-rate HZ     reflector-position packets per second while idle (default 2; 0 off)
  --steady-positions     idle positions without noise: the same values in every packet
  --status-period S      seconds between system-status packets (default 10; 0 off)
  --measure-time MS      time from StartMeasurement to the measurement (default 300)

Faults
  --fail CODE=STATUS     answer command CODE with result status STATUS (repeatable)
  --error-for CODE=ERR   send an error packet ERR instead of the answer to CODE (repeatable)
  --split N              send at most N bytes per write, writes 2 ms apart
  --delay MS             delay every command's answer by MS
  --coalesce             send packets queued within 20 ms of each other in one write
  --close-after N        close the connection after N packets
  --close-mid-packet     close in the middle of the packet after the N of --close-after
                         (the first packet without it)
  --lying-size KEY=SIZE  write SIZE into the size field of the answer to command KEY, or of
                         the single-measurement packet for KEY measurement (repeatable)

Standard input: stand inside|outside|1|2|3, target 1|2, where.
)";
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    SessionConfig& s = o->session;
    ModelConfig& m = s.model;
    FaultConfig& f = s.faults;

    using Setter = std::function<bool(const std::string&)>;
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

    // Options without a value take a flag setter; all others need one.
    const std::map<std::string, std::pair<bool, Setter>> table = {
        {"--help", {false, flag(&o->help)}},
        {"--allow-remote", {false, flag(&o->allowRemote)}},
        {"--verbose", {false, flag(&o->verbose)}},
        {"--long-names", {false, flag(&s.longNames)}},
        {"--steady-positions",
         {false,
          [&m](const std::string&) {
              m.positionNoise = false;
              return true;
          }}},
        {"--coalesce", {false, flag(&f.coalesce)}},
        {"--close-mid-packet", {false, flag(&f.closeMidPacket)}},
        {"--manual",
         {false,
          [&m](const std::string&) {
              m.autoAdvance = false;
              return true;
          }}},
        {"--listen",
         {true,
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
          }}},
        {"--additive-error", {true, real(&m.additiveErrorMm, -1000.0, 1000.0)}},
        {"--noise",
         {true,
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
          }}},
        {"--seed", {true, [&m](const std::string& v) { return ParseNumber(v, &m.seed); }}},
        {"--baseline", {true, real(&m.baselineMm, 500.0, 200000.0)}},
        {"--stand", {true, [&m](const std::string& v) { return ParseStand(v, 0, &m.startStand); }}},
        {"--temperature", {true, real(&m.temperatureC, -50.0, 80.0)}},
        {"--pressure", {true, real(&m.pressureMbar, 300.0, 1200.0)}},
        {"--humidity", {true, real(&m.humidityPercent, 0.0, 100.0)}},
        {"--units",
         {true,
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
          }}},
        {"--serial",
         {true, [&s](const std::string& v) { return ParseNumber(v, &s.serialNumber); }}},
        {"--reflectors", {true, whole(&s.reflectorCount, 1, 1000)}},
        {"--position-rate", {true, real(&s.positionRateHz, 0.0, 1000.0)}},
        {"--status-period",
         {true,
          [&s](const std::string& v) {
              double seconds = 0;
              if (!ParseNumber(v, &seconds) || seconds < 0 || seconds > 86400) {
                  return false;
              }
              s.statusPeriodMs = static_cast<int>(seconds * 1000.0);
              return true;
          }}},
        {"--measure-time", {true, whole(&s.measureTimeMs, 0, 600000)}},
        {"--fail", {true, codeMap(&f.failStatus, false, true)}},
        {"--error-for", {true, codeMap(&f.errorFor, false, false)}},
        {"--lying-size", {true, codeMap(&f.lyingSize, true, false)}},
        {"--split", {true, whole(&f.splitBytes, 1, 1 << 20)}},
        {"--delay", {true, whole(&f.delayMs, 0, 600000)}},
        {"--close-after", {true, whole(&f.closeAfterPackets, 0, 1 << 30)}},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (name == "-h") {
            name = "--help";
        }
        const auto it = table.find(name);
        if (it == table.end()) {
            *error = "unknown option " + args[i];
            return false;
        }
        const auto& [needsValue, set] = it->second;
        if (needsValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (!needsValue && inlineValue) {
            *error = name + " takes no value";
            return false;
        }
        if (!set(value)) {
            *error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    if (f.closeMidPacket && f.closeAfterPackets < 0) {
        f.closeAfterPackets = 0;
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
        if (argument != "1" && argument != "2") {
            *reply = "target needs 1 or 2";
            return false;
        }
        model->Aim(argument == "1" ? 1 : 2);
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
