// Reading a received packet by offset.
//
// PacketReader is the only way the decoder touches packet bytes. It knows the packet's length
// and refuses any field that does not lie wholly inside it: a number outside reads as 0 and an
// address outside as nullptr. The decoder checks each handler's minimum length before it calls
// the handler, so those fallbacks never reach a handler; they only make a read past the end
// impossible by construction.
//
// The field descriptors below name one argument form each (an int32 at +N, a double at +N, a
// 64-byte text at +N, ...). A descriptor says which type the handler receives, how many bytes
// the packet needs for the field (End), and how the field is read.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "link/packets.h"

namespace TrackerApi {

class PacketReader {
  public:
    PacketReader(const std::uint8_t* data, std::int32_t size) : m_data(data), m_size(size) {}

    std::int32_t size() const { return m_size; }

    // True when bytes [offset, offset + length) lie inside the packet.
    bool covers(std::int32_t offset, std::int32_t length) const {
        return m_data != nullptr && offset >= 0 && length >= 0 && offset <= m_size &&
               length <= m_size - offset;
    }

    std::int32_t i32(std::int32_t offset) const { return read<std::int32_t>(offset); }
    double f64(std::int32_t offset) const { return read<double>(offset); }

    // The address of a field of `length` bytes at `offset`; nullptr when it does not fit.
    const std::uint8_t* address(std::int32_t offset, std::int32_t length = 0) const {
        return covers(offset, length) ? m_data + offset : nullptr;
    }

    // A trivially copyable value copied out of the packet (doubles are only 4-aligned there),
    // a whole record of packets.h as well, constructors or not; all zero when it does not fit.
    template <typename T>
    T read(std::int32_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::array<std::uint8_t, sizeof(T)> bytes{};
        if (covers(offset, static_cast<std::int32_t>(sizeof(T)))) {
            std::memcpy(bytes.data(), m_data + offset, sizeof(T));
        }
        return std::bit_cast<T>(bytes);
    }

  private:
    const std::uint8_t* m_data;
    std::int32_t m_size;
};

// A record of link/packets.h copied out of a packet (or a field) at least sizeof(Record)
// bytes long: the decoder's minimum lengths guarantee that for every handler it calls.
template <typename Record>
Record CopyRecord(const void* bytes) {
    return PacketReader(static_cast<const std::uint8_t*>(bytes),
                        static_cast<std::int32_t>(sizeof(Record)))
        .read<Record>(0);
}

#pragma pack(push, 4)
// The 12 bytes at +32 of the GetSystemStatus answer, passed on by value and not interpreted.
struct Record12 {
    std::uint8_t bytes[12];
};
#pragma pack(pop)
static_assert(sizeof(Record12) == 12);

// ---- Argument forms.

// i+N: the int32 at +N.
template <std::int32_t N>
struct I32 {
    using Type = std::int32_t;
    static constexpr std::int32_t End = N + 4;
    static Type Read(const PacketReader& p) { return p.i32(N); }
};

// d+N: the double at +N.
template <std::int32_t N>
struct F64 {
    using Type = double;
    static constexpr std::int32_t End = N + 8;
    static Type Read(const PacketReader& p) { return p.f64(N); }
};

// b+N: the int32 at +N, true when it is not 0.
template <std::int32_t N>
struct Bool {
    using Type = bool;
    static constexpr std::int32_t End = N + 4;
    static Type Read(const PacketReader& p) { return p.i32(N) != 0; }
};

// r+N (12): the 12 bytes at +N, copied.
template <std::int32_t N>
struct Rec12 {
    using Type = Record12;
    static constexpr std::int32_t End = N + 12;
    static Type Read(const PacketReader& p) { return p.read<Record12>(N); }
};

// The address of a field of Length bytes at +N, seen as Pointee.
template <typename Pointee, std::int32_t N, std::int32_t Length>
struct FieldAddress {
    using Type = const Pointee*;
    static constexpr std::int32_t End = N + Length;
    static Type Read(const PacketReader& p) { return reinterpret_cast<Type>(p.address(N, Length)); }
};

// &+N (64): the name fields, 32 UTF-16LE code units.
template <std::int32_t N>
using Text64 = FieldAddress<char16_t, N, 64>;
// &+N (256): a 256-byte field nothing here interprets.
template <std::int32_t N>
using Bytes256 = FieldAddress<std::uint8_t, N, 256>;
// &+N (20) and &+N (36): the unit and system-settings records.
template <std::int32_t N>
using UnitsRecord = FieldAddress<UnitSettings, N, sizeof(UnitSettings)>;
template <std::int32_t N>
using SettingsRecord = FieldAddress<SystemSettings, N, sizeof(SystemSettings)>;
// &+N: a field that runs to the end of the packet (possibly empty).
template <std::int32_t N>
using Rest = FieldAddress<std::uint8_t, N, 0>;

// &packet: the whole packet, which must be at least Min bytes long for its handler.
template <std::int32_t Min>
struct Whole {
    using Type = const std::uint8_t*;
    static constexpr std::int32_t End = Min;
    static Type Read(const PacketReader& p) { return p.address(0, Min); }
};

// The handler type of an argument list: void(int32, double, ...).
template <typename... Field>
using AnswerHandler = void(typename Field::Type...);

// The bytes a packet needs before a handler with these fields may be called: at least Floor
// (the packet header, or the answer header for command answers) and every field's end.
template <typename... Field>
constexpr std::int32_t MinimumLength(std::int32_t floor) {
    return std::max({floor, Field::End...});
}

}  // namespace TrackerApi
