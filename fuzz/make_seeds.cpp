// Writes the seed corpora of the fuzz targets: one packet of every kind the tool reads, the
// malformed cases the transport and decoder must survive, and streams for the framer and the
// reactions. Run it to regenerate fuzz/corpus/ after a change of the packet layouts:
//   morvane_fuzz_seeds fuzz/corpus
// Recorded sessions (tests/replay/sessions/) are added to the stream corpora as well.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "link/packets.h"
#include "link/stream_framer.h"
#include "recording/session_file.h"

using namespace TrackerApi;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The copy takes the record's memory as it stands, in the host's byte order, so Record must be
// trivially copyable. Its size field must already be filled in, because nothing here sets it.
template <typename Record>
Bytes BytesOf(const Record& record) {
    Bytes b(sizeof record);
    std::memcpy(b.data(), &record, sizeof record);
    return b;
}

// A write past the end grows the buffer, with zeros in any gap; a write inside it leaves the
// length alone. On an 8-byte buffer, writing at 12 gives 16 bytes with zeros at 8 to 11. Growing
// does not update the packet's own size field at offset 0.
void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
    if (b.size() < at + 4) {
        b.resize(at + 4);
    }
    std::memcpy(b.data() + at, &v, 4);
}

// Builds the 16-byte answer header and a zeroed body behind it. The size field counts both: 20
// body bytes give a 36-byte packet that says 36. Offset 4, where Header puts the data type, gets
// 0. Callers fill the body afterwards from offset 16.
Bytes Answer(CommandCode code, std::int32_t bodyBytes, ResultStatus status = 0) {
    Bytes b(16 + bodyBytes);
    PutI32(b, 0, static_cast<std::int32_t>(b.size()));
    PutI32(b, 4, 0);
    PutI32(b, 8, static_cast<std::int32_t>(code));
    PutI32(b, 12, status);
    return b;
}

// Here size is the whole packet, unlike the body length that Answer takes. It must be at least 8,
// or PutI32 would grow the buffer beyond the size just written.
Bytes Header(DataType type, std::int32_t size) {
    Bytes b(size);
    PutI32(b, 0, size);
    PutI32(b, 4, static_cast<std::int32_t>(type));
    return b;
}

// Clearing first makes a short name end in zeros. A name of 32 units or more fills the field and
// leaves no terminator, so a reader has to stop at the field's end by itself. The length is in
// UTF-16 units, hence the doubling for memcpy.
void SetName(char16_t (&field)[32], std::u16string_view name) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), std::min(name.size(), std::size(field)) * 2);
}

// One answer describes one reflector, so a list is a run of these packets that repeat the same
// total with different ids. Fields not set here stay zero through the value initialisation.
Bytes ReflectorAnswer(std::int32_t total, std::int32_t id, std::u16string_view name) {
    ReflectorEntry e{};
    e.header = {sizeof e, DataType::Command, CommandCode::GetReflectors, 0};
    e.totalReflectors = total;
    e.reflectorId = id;
    e.doubleValue = 38.1;
    SetName(e.name, name);
    return BytesOf(e);
}

// The three measured values come from the caller and are stored unchecked, which lets BadPackets
// pass NaN and infinities through an otherwise regular packet.
Bytes Measurement(double hz, double v, double d) {
    SingleMeasurementPacket m{};
    m.header = {sizeof m, DataType::SingleMeasurement};
    m.hz = hz;
    m.v = v;
    m.distance = d;
    m.hzSigma = 0.0003;
    m.vSigma = 0.0004;
    m.distanceSigma = 0.0021;
    m.temperature = 20.04;
    m.pressure = 1013.26;
    m.humidity = 45.0;
    return BytesOf(m);
}

// Initialising with only a name and bytes leaves both filler fields at 0, which means that `bytes`
// is already the complete input.
struct Named {
    std::string name;
    Bytes bytes;
    // A long run of bytes nothing reads (the body of the largest packet, what an oversized
    // size skips) is left out of `bytes`: fillerLength bytes at fillerAt. The framer's inputs
    // say so in a few bytes and its harness inserts its own filler; the other targets get
    // the whole stream with zeros there.
    std::size_t fillerAt = 0;
    std::size_t fillerLength = 0;

    // fillerAt may equal the length of `bytes` but must not exceed it, since it becomes an insert
    // position. For largest_packet, 8 header bytes plus kMaxPacketSize - 8 zeros give exactly the
    // size its header states.
    Bytes Whole() const {
        Bytes all = bytes;
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(fillerAt), fillerLength, 0);
        return all;
    }
};

// Every packet kind the tool reads, well formed.
std::vector<Named> GoodPackets() {
    std::vector<Named> p;
    // Five int32 fields at offsets 16, 20, 24, 28 and 32 make up the 20 body bytes.
    Bytes units = Answer(CommandCode::GetUnits, 20);
    for (int i = 0; i < 5; ++i) {
        PutI32(units, 16 + 4 * i, 1);
    }
    p.push_back({"get_units", units});
    // The first element fixes the pair type for the braced ones after it. The handler table lists
    // no argument fields for these codes, so a bare 16-byte header is a complete answer.
    for (auto [name, code] : {std::pair{"initialize", CommandCode::Initialize},
                              {"set_measurement_mode", CommandCode::SetMeasurementMode},
                              {"set_reflector", CommandCode::SetReflector},
                              {"position_relative_hv", CommandCode::PositionRelativeHV},
                              {"find_reflector", CommandCode::FindReflector},
                              {"set_system_settings", CommandCode::SetSystemSettings},
                              {"start_measurement", CommandCode::StartMeasurement},
                              {"set_units", CommandCode::SetUnits},
                              {"set_coordinate_system_type", CommandCode::SetCoordinateSystemType},
                              {"set_long_system_param", CommandCode::SetLongSystemParam},
                              {"unknown_64", CommandCode::Unknown}}) {
        p.push_back({name, Answer(code, 0)});
    }
    Bytes mode = Answer(CommandCode::GetMeasurementMode, 4);
    PutI32(mode, 16, 22);
    p.push_back({"get_measurement_mode", mode});
    Bytes reflector = Answer(CommandCode::GetReflector, 4);
    PutI32(reflector, 16, 3);
    p.push_back({"get_reflector", reflector});
    p.push_back({"get_reflectors", ReflectorAnswer(1, 3, u"CCR 1.5in")});
    // Nine int32 fields, each holding its own index: 0 at offset 16, up to 8 at offset 48. The
    // differing values tell the fields apart once decoded.
    Bytes settings = Answer(CommandCode::GetSystemSettings, 36);
    for (int i = 0; i < 9; ++i) {
        PutI32(settings, 16 + 4 * i, i);
    }
    p.push_back({"get_system_settings", settings});
    // The parameter's id goes to 16 and its value to 20. The handler table passes on only the
    // value.
    Bytes param = Answer(CommandCode::GetLongSystemParam, 8);
    PutI32(param, 16, kInclinationSensorParam);
    PutI32(param, 20, 2);
    p.push_back({"get_long_system_param", param});
    TrackerInfoAnswer info{};
    info.header = {sizeof info, DataType::Command, CommandCode::GetTrackerInfo, 0};
    SetName(info.productName, u"AT-Sim 960");
    info.serialNumber = 745123;
    info.flag92 = 7;
    p.push_back({"get_tracker_info", BytesOf(info)});
    // With the header this makes 184 bytes, just enough for the last field in the handler table,
    // the double at 176.
    p.push_back({"get_at_info_140", Answer(CommandCode::GetATInfo, 168)});
    // The layout is that of a successful answer; only the status word at offset 12 differs. The
    // table's command code rows are for successful answers, so this seed takes the other way
    // through the dispatch.
    p.push_back(
        {"failed_start_measurement", Answer(CommandCode::StartMeasurement, 0, /*status=*/5)});
    ErrorPacket error{sizeof(ErrorPacket), DataType::Error, CommandCode::GetReflectors, 17};
    p.push_back({"error", BytesOf(error)});
    SystemStatusChangePacket status{sizeof(SystemStatusChangePacket), DataType::SystemStatusChange,
                                    3};
    p.push_back({"system_status_change", BytesOf(status)});
    p.push_back({"single_measurement", Measurement(123.45678, 98.7654321, 2500.123456)});
    ReflectorPosPacket pos{};
    pos.header = {sizeof pos, DataType::ReflectorPos};
    pos.hz = 1.5;
    pos.v = 100;
    pos.distance = 2000;
    p.push_back({"reflector_pos", BytesOf(pos)});
    // For these kinds the handler table asks for no more than the packet header, so the 16 bytes
    // after it can stay zero.
    for (auto [name, type] : {std::pair{"multi_measurement", DataType::MultiMeasurement},
                              {"stationary_probe", DataType::StationaryProbeMeasurement},
                              {"continuous_probe", DataType::ContinuousProbeMeasurement},
                              {"nivel_measurement", DataType::NivelMeasurement},
                              {"single_measurement2", DataType::SingleMeasurement2},
                              {"multi_measurement2", DataType::MultiMeasurement2},
                              {"probe_pos", DataType::ProbePos}}) {
        p.push_back({name, Header(type, 24)});
    }
    return p;
}

// Packets the decoder must refuse or ignore without reaching a handler it cannot serve.
std::vector<Named> BadPackets() {
    std::vector<Named> p;
    Bytes lying = Answer(CommandCode::Initialize, 8);
    PutI32(lying, 0, 20);  // says 20, is 24
    p.push_back({"bad_size_mismatch", lying});
    p.push_back({"bad_header_only_4", Bytes{8, 0, 0, 0}});
    // In this packet and the next four the size field matches the real length, so a refusal can
    // only come from the type or the code.
    p.push_back({"bad_data_type_12", Header(static_cast<DataType>(12), 16)});
    p.push_back({"bad_data_type_minus1", Header(static_cast<DataType>(-1), 16)});
    p.push_back({"bad_code_50", Answer(static_cast<CommandCode>(50), 0)});
    p.push_back({"bad_code_145", Answer(static_cast<CommandCode>(145), 0)});
    p.push_back({"bad_code_negative", Answer(static_cast<CommandCode>(-7), 0)});
    // The size is rewritten after the cut, so the packet agrees with itself and only a check
    // against the fields can refuse it. The 64-byte name starts at 36 and would end at 100; here
    // it stops after 24 bytes.
    Bytes shortList = ReflectorAnswer(1, 3, u"X");
    shortList.resize(60);
    PutI32(shortList, 0, 60);
    p.push_back({"bad_short_get_reflectors", shortList});
    // These 56 bytes end inside the name, which runs from 20 to 84, while the last field in the
    // handler table needs 164.
    Bytes shortInfo = Answer(CommandCode::GetTrackerInfo, 40);
    p.push_back({"bad_short_get_tracker_info", shortInfo});
    Bytes shortMeasurement = Measurement(1, 2, 3);
    shortMeasurement.resize(100);
    PutI32(shortMeasurement, 0, 100);
    p.push_back({"bad_short_single_measurement", shortMeasurement});
    // Twelve bytes stop just before the status word, which an answer header holds at offset 12.
    p.push_back({"bad_short_answer_header", Header(DataType::Command, 12)});
    p.push_back({"bad_short_error", Header(DataType::Error, 12)});
    Bytes nan = Measurement(std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity());
    p.push_back({"bad_nan_measurement", nan});
    // A list total whose "total - 1" overflows an int32.
    p.push_back({"bad_reflectors_total_int_min",
                 ReflectorAnswer(std::numeric_limits<std::int32_t>::min(), 5, u"X")});
    // The cut from 36 to 32 bytes removes exactly the fifth unit field, at offset 32.
    Bytes units = Answer(CommandCode::GetUnits, 20);
    units.resize(32);
    PutI32(units, 0, 32);
    p.push_back({"bad_short_get_units", units});
    return p;
}

// Nothing is put between the packets: each one's size field is all that marks where the next
// begins.
Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& b : parts) {
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

// Framer input: flags, segmentation count, the filler's length and place, segmentation
// bytes, stream.
Bytes FramerInput(bool nest, const Bytes& pattern, const Named& stream) {
    const bool fill = stream.fillerLength > 0;
    // Bit 0 of the flags asks for nesting and bit 1 says that the five filler bytes follow. The
    // count is a single byte, so a pattern may hold at most 255 entries.
    Bytes b{static_cast<std::uint8_t>((nest ? 1 : 0) | (fill ? 2 : 0)),
            static_cast<std::uint8_t>(pattern.size())};
    if (fill) {
        // Low byte first: a length of 0x012345 becomes 45 23 01. Three bytes hold up to 16777215
        // and the two for the place up to 65535; anything larger would lose its high bits, so the
        // filler of the largest skipped packet has to fit too.
        for (int i = 0; i < 3; ++i) {
            b.push_back(static_cast<std::uint8_t>(stream.fillerLength >> (8 * i)));
        }
        for (int i = 0; i < 2; ++i) {
            b.push_back(static_cast<std::uint8_t>(stream.fillerAt >> (8 * i)));
        }
    }
    b.insert(b.end(), pattern.begin(), pattern.end());
    b.insert(b.end(), stream.bytes.begin(), stream.bytes.end());
    return b;
}

std::vector<Named> Streams() {
    std::vector<Named> s;
    std::vector<Bytes> list;
    // Thirty entries are more than the 24 the reflector table holds. The name has 34 units, so
    // SetName cuts it to 32 and the field has no terminator.
    for (int i = 0; i < 30; ++i) {
        list.push_back(ReflectorAnswer(30, 100 + i, u"Reflector with a long name 0123456"));
    }
    s.push_back({"reflectors_30", Concat(list)});
    std::vector<Bytes> check;
    // Taking `bytes` alone is enough, as no entry of GoodPackets has a filler.
    for (const Named& p : GoodPackets()) {
        check.push_back(p.bytes);
    }
    s.push_back({"every_kind", Concat(check)});
    // The filler completes the announced size behind these 8 bytes, so the Initialize answer
    // starts exactly at offset kMaxPacketSize + 1, where reading must resume.
    Bytes oversized(8);
    PutI32(oversized, 0, kMaxPacketSize + 1);
    s.push_back({"oversized_then_packet", Concat({oversized, Answer(CommandCode::Initialize, 0)}),
                 8, kMaxPacketSize + 1 - 8});
    Bytes largest = Header(DataType::MultiMeasurement, kMaxPacketSize);
    largest.resize(8);  // the header; the body is filler
    s.push_back({"largest_packet", largest, 8, kMaxPacketSize - 8});
    // None of these sizes covers even the 8-byte header. A good answer stands on both sides, so
    // the input has a packet to deliver before the bad size and one behind it.
    for (std::int32_t size : {0, 3, 7, -1, std::numeric_limits<std::int32_t>::min()}) {
        Bytes broken(8);
        PutI32(broken, 0, size);
        s.push_back({"broken_size_" + std::to_string(size),
                     Concat({Answer(CommandCode::Initialize, 0), broken,
                             Answer(CommandCode::Initialize, 0)})});
    }
    // The size field keeps saying 164 while only 90 bytes remain, so the stream ends with 74 bytes
    // outstanding. The short packets of BadPackets differ in that their size is rewritten.
    Bytes partial = Answer(CommandCode::GetTrackerInfo, 148);
    partial.resize(90);
    s.push_back({"partial_at_end", Concat({Answer(CommandCode::Initialize, 0), partial})});
    return s;
}

// The edges of skipping, for the framer alone (the reactions would only see them skipped):
// the largest size that is skipped, with the packet after it, and the next one, which
// breaks the stream.
std::vector<Named> SkipStreams() {
    std::vector<Named> s;
    Bytes largest(8);
    PutI32(largest, 0, StreamFramer::kMaxSkippedSize);
    s.push_back({"largest_skipped_then_packet",
                 Concat({largest, Answer(CommandCode::Initialize, 0)}), 8,
                 StreamFramer::kMaxSkippedSize - 8});
    // No filler is needed here: this size ends the stream, so its body never matters.
    Bytes beyond(8);
    PutI32(beyond, 0, StreamFramer::kMaxSkippedSize + 1);
    s.push_back({"beyond_skipped_size", Concat({beyond, Answer(CommandCode::Initialize, 0)})});
    return s;
}

// An existing file is replaced. If the path cannot be opened, the write does nothing and the
// result is false.
bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// All session files are read before the first seed is written, so an unreadable one ends the run
// with the corpus untouched. Seeds that an earlier run left under other names are not removed.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [SESSION_FILE...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<Named> sessions;
    for (int i = 2; i < argc; ++i) {
        replay::Session session;
        QString error;
        if (!replay::ReadSession(QString::fromLocal8Bit(argv[i]), &session, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // One seed per connection: each starts the stream from its first byte.
        for (std::size_t c = 0; c < session.connections.size(); ++c) {
            const QByteArray stream = session.connections[c].Stream();
            // Connections count from 1 in the name: the first of run.bin becomes session_run_1.
            // Only the stem is used, so session files of the same stem from different directories
            // would overwrite each other's seeds.
            sessions.push_back({"session_" + std::filesystem::path(argv[i]).stem().string() + "_" +
                                    std::to_string(c + 1),
                                Bytes(stream.begin(), stream.end())});
        }
    }
    int written = 0;
    // The first failed write ends the program, so a corpus is never reported as written when a
    // seed failed. Names must be unique within a target, or the later seed replaces the earlier.
    auto put = [&](const std::string& target, const std::string& name, const Bytes& bytes) {
        std::filesystem::create_directories(root / target);
        if (!Write(root / target / name, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
            std::exit(1);
        }
        ++written;
    };
    for (const auto& list : {GoodPackets(), BadPackets()}) {
        for (const Named& p : list) {
            put("fuzz_decoder", p.name, p.bytes);
            put("fuzz_receive", p.name, p.bytes);
            put("fuzz_framer", p.name, FramerInput(false, {}, p));
        }
    }
    std::vector<Named> streams = Streams();
    streams.insert(streams.end(), sessions.begin(), sessions.end());
    // An empty pattern and {0} are different inputs: the count byte is 0 for the first, and 1
    // followed by a zero byte for the second.
    auto putFramer = [&](const Named& s) {
        put("fuzz_framer", s.name + "_whole", FramerInput(false, {}, s));
        put("fuzz_framer", s.name + "_bytewise", FramerInput(false, {0}, s));
        put("fuzz_framer", s.name + "_nested_3_5_7", FramerInput(true, {2, 4, 6}, s));
        // Pieces of several packets each, so that nested handlers see packets framed
        // behind theirs within one read.
        put("fuzz_framer", s.name + "_nested_1k", FramerInput(true, {200}, s));
    };
    // Each stream yields five files, one for the reactions and four for the framer. Recorded
    // sessions have no filler, so Whole returns them unchanged.
    for (const Named& s : streams) {
        put("fuzz_receive", s.name, s.Whole());
        putFramer(s);
    }
    for (const Named& s : SkipStreams()) {
        putFramer(s);
    }
    std::printf("%d seed files written under %s\n", written, root.string().c_str());
    return 0;
}
