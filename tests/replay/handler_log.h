// LoggingReceive<Base>: a decoder that writes one line per handler call, with every argument
// the decoder unpacked, and then runs Base's handler. Used by the replay tests (over the
// tool's own reactions) and by the fuzz targets (over the base decoder and the reactions).
//
// The overrides are generated from the decoder's handler table, so every one of the 154
// handlers is covered and an argument list still lives in one place. Describing an argument
// reads all bytes its form promises (a 64-byte name, a 36-byte settings record, the minimum
// length of a whole packet), so under AddressSanitizer a handler handed a field that does not
// lie inside the packet fails at once. A null address, which the decoder must never pass, is
// counted in nullArguments.
//
// Pure C++ (no Qt), so that the decoder's fuzz target needs nothing else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "link/tracker_receive.h"

namespace replay {

using TrackerApi::Bool;
using TrackerApi::Bytes256;
using TrackerApi::F64;
using TrackerApi::FieldAddress;
using TrackerApi::I32;
using TrackerApi::Rec12;
using TrackerApi::Rest;
using TrackerApi::SettingsRecord;
using TrackerApi::Text64;
using TrackerApi::UnitsRecord;
using TrackerApi::Whole;

namespace detail {

inline void AppendF(std::string& out, const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    out += text;
}

// FNV-1a over bytes: a short, stable token for fields nobody reads as text.
inline std::uint32_t Fingerprint(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

template <typename Form>
struct Describe;

template <std::int32_t N>
struct Describe<I32<N>> {
    static void Write(std::string& out, std::int32_t v, int&) { AppendF(out, "%d", v); }
};
template <std::int32_t N>
struct Describe<F64<N>> {
    static void Write(std::string& out, double v, int&) { AppendF(out, "%.17g", v); }
};
template <std::int32_t N>
struct Describe<Bool<N>> {
    static void Write(std::string& out, bool v, int&) { out += v ? "true" : "false"; }
};
template <std::int32_t N>
struct Describe<Rec12<N>> {
    static void Write(std::string& out, const TrackerApi::Record12& r, int&) {
        out += "rec:";
        for (std::uint8_t b : r.bytes) {
            AppendF(out, "%02x", b);
        }
    }
};

// A field by address: null is a decoder fault; otherwise its whole length is read.
template <typename Pointee, std::int32_t N, std::int32_t Length>
struct Describe<FieldAddress<Pointee, N, Length>> {
    static void Write(std::string& out, const Pointee* p, int& nulls) {
        if (p == nullptr) {
            ++nulls;
            out += "null";
            return;
        }
        if constexpr (std::is_same_v<Pointee, char16_t>) {
            // 32 code units of a name, shown up to the first zero; non-ASCII as \uXXXX.
            char16_t units[Length / 2];
            std::memcpy(units, p, sizeof units);
            out += '"';
            for (char16_t u : units) {
                if (u == 0) {
                    break;
                }
                if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') {
                    out += static_cast<char>(u);
                } else {
                    AppendF(out, "\\u%04x", static_cast<unsigned>(u));
                }
            }
            out += '"';
        } else if constexpr (std::is_same_v<Pointee, TrackerApi::UnitSettings> ||
                             std::is_same_v<Pointee, TrackerApi::SystemSettings>) {
            Pointee record;
            std::memcpy(&record, p, sizeof record);
            out += '{';
            for (std::size_t i = 0; i < std::size(record.value); ++i) {
                AppendF(out, i == 0 ? "%d" : ",%d", record.value[i]);
            }
            out += '}';
        } else if constexpr (Length > 0) {
            AppendF(out, "bytes%d:%08x", Length,
                    Fingerprint(reinterpret_cast<const std::uint8_t*>(p), Length));
        } else {
            AppendF(out, "&+%d", N);  // runs to the packet's end, whose length is not known here
        }
    }
};

template <std::int32_t Min>
struct Describe<Whole<Min>> {
    static void Write(std::string& out, const std::uint8_t* p, int& nulls) {
        if (p == nullptr) {
            ++nulls;
            out += "null";
            return;
        }
        // Reading the promised bytes is the check; their fingerprint keeps the line honest.
        AppendF(out, "&packet:%08x", Fingerprint(p, Min));
    }
};

}  // namespace detail

// Generated parameter lists: for forms A, B, C the overrides take "A::Type p0, B::Type p1,
// C::Type p2". The MORVANE_LOG_EXPAND rescans let the list recurse (64 steps).
#define MORVANE_LOG_PARENS ()
#define MORVANE_LOG_EXPAND(...) \
    MORVANE_LOG_E3(MORVANE_LOG_E3(MORVANE_LOG_E3(MORVANE_LOG_E3(__VA_ARGS__))))
#define MORVANE_LOG_E3(...) \
    MORVANE_LOG_E2(MORVANE_LOG_E2(MORVANE_LOG_E2(MORVANE_LOG_E2(__VA_ARGS__))))
#define MORVANE_LOG_E2(...) \
    MORVANE_LOG_E1(MORVANE_LOG_E1(MORVANE_LOG_E1(MORVANE_LOG_E1(__VA_ARGS__))))
#define MORVANE_LOG_E1(...) __VA_ARGS__
#define MORVANE_LOG_CAT(a, b) MORVANE_LOG_CAT_(a, b)
#define MORVANE_LOG_CAT_(a, b) a##b
#define MORVANE_LOG_NAME(n) MORVANE_LOG_CAT(p, n)
#define MORVANE_LOG_INC(n) MORVANE_LOG_CAT(MORVANE_LOG_INC_, n)
#define MORVANE_LOG_INC_0 1
#define MORVANE_LOG_INC_1 2
#define MORVANE_LOG_INC_2 3
#define MORVANE_LOG_INC_3 4
#define MORVANE_LOG_INC_4 5
#define MORVANE_LOG_INC_5 6
#define MORVANE_LOG_INC_6 7
#define MORVANE_LOG_INC_7 8
#define MORVANE_LOG_INC_8 9
#define MORVANE_LOG_INC_9 10
#define MORVANE_LOG_INC_10 11
#define MORVANE_LOG_INC_11 12
#define MORVANE_LOG_INC_12 13
#define MORVANE_LOG_INC_13 14
#define MORVANE_LOG_INC_14 15
#define MORVANE_LOG_INC_15 16
#define MORVANE_LOG_INC_16 17
#define MORVANE_LOG_INC_17 18
#define MORVANE_LOG_INC_18 19
#define MORVANE_LOG_INC_19 20
#define MORVANE_LOG_INC_20 21
#define MORVANE_LOG_INC_21 22
#define MORVANE_LOG_INC_22 23
#define MORVANE_LOG_INC_23 24

#define MORVANE_LOG_PARAMS(...) \
    __VA_OPT__(MORVANE_LOG_EXPAND(MORVANE_LOG_PARAMS_STEP(0, __VA_ARGS__)))
#define MORVANE_LOG_PARAMS_STEP(n, form, ...) \
    typename form::Type MORVANE_LOG_NAME(n)   \
        __VA_OPT__(, MORVANE_LOG_PARAMS_AGAIN MORVANE_LOG_PARENS(MORVANE_LOG_INC(n), __VA_ARGS__))
#define MORVANE_LOG_PARAMS_AGAIN() MORVANE_LOG_PARAMS_STEP

#define MORVANE_LOG_ARGS(...) __VA_OPT__(MORVANE_LOG_EXPAND(MORVANE_LOG_ARGS_STEP(0, __VA_ARGS__)))
#define MORVANE_LOG_ARGS_STEP(n, form, ...) \
    MORVANE_LOG_NAME(n)                     \
    __VA_OPT__(, MORVANE_LOG_ARGS_AGAIN MORVANE_LOG_PARENS(MORVANE_LOG_INC(n), __VA_ARGS__))
#define MORVANE_LOG_ARGS_AGAIN() MORVANE_LOG_ARGS_STEP

#define MORVANE_LOG_NOTES(...) \
    __VA_OPT__(MORVANE_LOG_EXPAND(MORVANE_LOG_NOTES_STEP(0, __VA_ARGS__)))
#define MORVANE_LOG_NOTES_STEP(n, form, ...)                                 \
    if (n > 0)                                                               \
        line += ", ";                                                        \
    detail::Describe<form>::Write(line, MORVANE_LOG_NAME(n), nullArguments); \
    __VA_OPT__(MORVANE_LOG_NOTES_AGAIN MORVANE_LOG_PARENS(MORVANE_LOG_INC(n), __VA_ARGS__))
#define MORVANE_LOG_NOTES_AGAIN() MORVANE_LOG_NOTES_STEP

template <class Base>
class LoggingReceive : public Base {
  public:
    // Receives each line ("OnGetReflectorAnswer(3)") before Base's handler runs.
    std::function<void(const std::string&)> onCall;
    // Handler calls that received a null address.
    int nullArguments = 0;
    // Around each packet handed to the decoder: before it, and with the decoder's result.
    std::function<void(const std::uint8_t* data, std::int32_t size)> onPacket;
    std::function<void(bool accepted)> onResult;

    bool ReceiveData(const std::uint8_t* data, std::int32_t size) override {
        if (onPacket) {
            onPacket(data, size);
        }
        const bool accepted = Base::ReceiveData(data, size);
        if (onResult) {
            onResult(accepted);
        }
        return accepted;
    }

#define MORVANE_LOG_OVERRIDE(name, kind, which, ...)      \
    void name(MORVANE_LOG_PARAMS(__VA_ARGS__)) override { \
        std::string line = #name "(";                     \
        MORVANE_LOG_NOTES(__VA_ARGS__)                    \
        line += ')';                                      \
        if (onCall) {                                     \
            onCall(line);                                 \
        }                                                 \
        Base::name(MORVANE_LOG_ARGS(__VA_ARGS__));        \
    }
    MORVANE_ANSWER_HANDLERS(MORVANE_LOG_OVERRIDE)
#undef MORVANE_LOG_OVERRIDE
};

}  // namespace replay
