// The evaluation and the report of the additive-constant check.
//
// Speed: a six-entry series evaluated, and evaluated and written out as the report's bytes;
// each beside a bare reference (the same formulas written inline here; one snprintf of the
// report's 29 lines). A check must feel instant.
//
// Accuracy: k, its standard deviation and c + k in double against a long-double evaluation of
// the same formulas, over a sweep of check geometries, as the largest error in units of the
// report's last digit (0.0001 mm). The same sweep through the formulas below in double shows
// what any double evaluation in this order of operations cannot avoid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "check/compensation.h"
#include "check/evaluation.h"
#include "check/measurement_series.h"
#include "check/protocol_report.h"
#include "check/report.h"

namespace {

using Entries = std::array<MeasurementResult, check::kEvaluatedEntries>;

// ---- The formulas, in any floating type and in the order of operations the tool uses.

template <typename T>
constexpr T kPiOf = static_cast<T>(3.14159265358979323846264338327950288L);

template <typename T>
T Rho(T gon) {
    return gon * kPiOf<T> / T(200);
}
template <typename T>
T Sq(T x) {
    return x * x;
}

template <typename T>
struct Result {
    T k, sigmaK;
};

template <typename T>
void Stand(T ha, T hb, T sha, T shb, T gamma, T sgamma, T* s, T* ss) {
    using std::cos, std::sin, std::sqrt;
    const T c = cos(Rho(gamma));
    *s = sqrt((Sq(ha) + Sq(hb)) - ((T(2) * ha) * hb) * c);
    const T first = Sq((ha - c * hb) / *s) * Sq(sha);
    const T second = Sq((hb - c * ha) / *s) * Sq(shb);
    const T third = Sq(((ha * hb) * sin(Rho(gamma))) / *s) * Sq(Rho(sgamma));
    *ss = sqrt((first + second) + third);
}

template <typename T>
Result<T> Formulas(const Entries& e) {
    using std::cos, std::sin, std::sqrt;
    T h[4], sh[4];
    for (int i = 0; i < 4; ++i) {
        const T v = Rho(T(e[i].v));
        h[i] = sin(v) * T(e[i].distance);
        sh[i] = sqrt(Sq(T(e[i].distanceSigma)) * Sq(sin(v)) + Sq(cos(v)) * Sq(Rho(T(e[i].vSigma))));
    }
    const T g1 = T(e[0].hz) - T(e[1].hz);
    const T g2 = T(e[2].hz) - T(e[3].hz);
    const T sg1 = sqrt(Sq(T(e[0].hzSigma)) + Sq(T(e[1].hzSigma)));
    const T sg2 = sqrt(Sq(T(e[2].hzSigma)) + Sq(T(e[3].hzSigma)));
    T s1, ss1, s2, ss2;
    Stand(h[0], h[1], sh[0], sh[1], g1, sg1, &s1, &ss1);
    Stand(h[2], h[3], sh[2], sh[3], g2, sg2, &s2, &ss2);
    return {(s2 - s1) / T(2), sqrt((Sq(ss1) + Sq(ss2)) / T(4))};
}

// ---- The six-entry example series.

MeasurementSeries ExampleSeries() {
    MeasurementSeries series;
    series.Append({2512.3456, 0.0021, 12.3456, 0.0003, 100.0123, 0.0004});
    series.Append({3104.5690, 0.0024, 212.3391, 0.0003, 99.9871, 0.0004});
    series.Append({8118.2514, 0.0031, 305.1120, 0.0002, 100.0046, 0.0003});
    series.Append({2501.3390, 0.0020, 305.1178, 0.0004, 100.0151, 0.0005});
    series.Append({2512.3461, 0.0022, 12.3458, 0.0003, 100.0122, 0.0004});
    series.Append({3104.5686, 0.0023, 212.3389, 0.0003, 99.9870, 0.0004});
    return series;
}
constexpr double kExampleK = -0.0010090;

bool NearExample(double k) {
    return std::fabs(k - kExampleK) < 1e-7;
}

void Evaluate(benchmark::State& state) {
    const MeasurementSeries series = ExampleSeries();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&series);
        const std::optional<check::Evaluation> e = check::EvaluateSeries(series);
        // Only through a const reference: GCC mishandles the read-write form on doubles.
        benchmark::DoNotOptimize(e);
    }
    if (!NearExample(check::EvaluateSeries(series)->k)) {
        state.SkipWithError("the example series gave the wrong deviation");
    }
}

void EvaluateFormulas(benchmark::State& state) {
    const MeasurementSeries series = ExampleSeries();
    const auto evaluate = [&series] {
        const Entries entries{series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)};
        return Formulas<double>(entries);
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(&series);
        const Result<double> r = evaluate();
        benchmark::DoNotOptimize(r);
    }
    if (!NearExample(evaluate().k)) {
        state.SkipWithError("the example series gave the wrong deviation");
    }
}

check::ReportTexts ExampleTexts() {
    check::ReportTexts texts = check::DefaultReportTexts();
    texts.compensation = "0.0150";
    texts.ipAddress = "127.0.0.1";
    texts.productName = "Tracker";
    texts.serialNumber = "750123";
    texts.target = "CCR 1.5in";
    texts.targetSerial = "A-17";
    texts.temperature =
        "20.1\xC2\xB0"
        "C";
    texts.humidity = "45 %";
    texts.pressure = "1013.2 hPa";
    return texts;
}

void Report(benchmark::State& state) {
    const MeasurementSeries series = ExampleSeries();
    const check::ReportTexts texts = ExampleTexts();
    const std::time_t time = std::time(nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string refusal;
        const std::optional<check::ComposedReport> report =
            check::ComposeReport(series, texts, time, &refusal);
        bytes = report ? report->bytes.size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0) {
        state.SkipWithError("the example series was refused");
    }
}

// The report's text as one formatted write of the same values: the least any report costs.
void ReportSnprintf(benchmark::State& state) {
    const MeasurementSeries series = ExampleSeries();
    const check::ReportTexts t = ExampleTexts();
    const std::time_t time = std::time(nullptr);
    char buffer[4096];
    int written = 0;
    for (auto _ : state) {
        const Entries e4{series.Entry(0), series.Entry(1), series.Entry(2), series.Entry(3)};
        const Result<double> r = Formulas<double>(e4);
        const double c = std::strtod(t.compensation.c_str(), nullptr);
        std::tm local{};
        localtime_r(&time, &local);
        char when[32];
        std::strftime(when, sizeof when, "%H:%M, %d-%m-%Y", &local);
        MeasurementResult m[6];
        for (int i = 0; i < 6; ++i) {
            m[i] = series.Entry(static_cast<std::size_t>(i));
        }
        const auto& d = series[MeasurementSeries::Distance];
        written = std::snprintf(
            buffer, sizeof buffer,
            "----------------Protocol--------------\r\nTime: %s\r\nRESULT:%s \r\n"
            "Total measurements: %d\r\nStability control: %0.4fmm\r\n"
            "New compensation: %0.4fmm \r\nStandart deviation: %0.4fmm\r\n"
            "Current compensation: %smm\r\nDeviation: %0.4fmm\r\nTolerance used:%0.0f%% \r\n"
            "---------------Tracker-----------------\r\nProduct name:%s\r\n"
            "Serial Number:%s\r\nIP adress: %s\r\nTarget:%s   serial number: %s \r\n"
            "-------------Meteo Data----------------\r\nTemperature:%s\r\nHumidity:%s\r\n"
            "Pressure:%s\r\n-----------Measured data---------------\r\n"
            "First inside stand:\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n"
            "Outside stand:\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n"
            "Second inside stand:\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n"
            "Hz:%0.4f +- %0.4fg  Z:%0.4f +- %0.4fg  dis:%0.4f +- %0.4fmm\r\n",
            when, check::IsCheckOk(r.k) ? "----Check is OK----" : "NOT OK",
            static_cast<int>(series.Count()), ((d[0] + d[1]) - d[4]) - d[5], c + r.k, r.sigmaK,
            t.compensation.c_str(), r.k, r.k * 20000.0, t.productName.c_str(),
            t.serialNumber.c_str(), t.ipAddress.c_str(), t.target.c_str(), t.targetSerial.c_str(),
            t.temperature.c_str(), t.humidity.c_str(),
            t.pressure.c_str(),  //
            m[0].hz, m[0].hzSigma, m[0].v, m[0].vSigma, m[0].distance, m[0].distanceSigma, m[1].hz,
            m[1].hzSigma, m[1].v, m[1].vSigma, m[1].distance, m[1].distanceSigma, m[2].hz,
            m[2].hzSigma, m[2].v, m[2].vSigma, m[2].distance, m[2].distanceSigma, m[3].hz,
            m[3].hzSigma, m[3].v, m[3].vSigma, m[3].distance, m[3].distanceSigma, m[4].hz,
            m[4].hzSigma, m[4].v, m[4].vSigma, m[4].distance, m[4].distanceSigma, m[5].hz,
            m[5].hzSigma, m[5].v, m[5].vSigma, m[5].distance, m[5].distanceSigma);
        benchmark::DoNotOptimize(buffer);
    }
    if (written <= 0) {
        state.SkipWithError("snprintf failed");
    }
}

// ---- The sweep of geometries.

struct Point {
    long double x, y, z;  // mm
};

// What a tracker standing at `stand` measures to `target`: slope distance, horizontal
// direction and zenith angle in gon, computed in long double and delivered as doubles.
MeasurementResult Measure(const Point& stand, const Point& target) {
    const long double dx = target.x - stand.x;
    const long double dy = target.y - stand.y;
    const long double dz = target.z - stand.z;
    const long double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const long double toGon = 200.0L / kPiOf<long double>;
    long double hz = std::atan2(dy, dx) * toGon;
    if (hz < 0) {
        hz += 400.0L;
    }
    const long double v = std::acos(dz / distance) * toGon;
    return {static_cast<double>(distance), 0.0021, static_cast<double>(hz), 0.0003,
            static_cast<double>(v),        0.0004};
}

// Targets 1 m to 40 m apart; the first stand on the line between them or beside it, the
// second beyond either target, straight in line (both targets in nearly the same
// direction) or off to the side.
std::vector<Entries> Geometries() {
    std::vector<Entries> all;
    for (long double length : {1000.0L, 2000.0L, 5000.0L, 10000.0L, 20000.0L, 30000.0L, 40000.0L}) {
        const Point a{0, 0, 150};
        const Point b{length, 0, -320};
        for (long double f : {0.1L, 0.3L, 0.5L, 0.7L, 0.9L}) {
            for (long double side : {0.0L, 1.0L, 50.0L, 500.0L}) {
                const Point inside{f * length, side, 0};
                for (long double beyond : {500.0L, 2000.0L, 10000.0L, 40000.0L}) {
                    for (long double offset : {0.0L, 0.01L, 1.0L, 50.0L, 2000.0L}) {
                        for (bool pastB : {true, false}) {
                            const Point outside = pastB ? Point{length + beyond, offset, 40}
                                                        : Point{-beyond, offset, 40};
                            all.push_back({Measure(inside, a), Measure(inside, b),
                                           Measure(outside, a), Measure(outside, b)});
                        }
                    }
                }
            }
        }
    }
    return all;
}

// Compensation texts as typed; parsed once in double (as the tool does) and once in long
// double for the reference.
constexpr const char* kCompensations[] = {"0.0150", "-0.0325", "0.1234", "0"};

template <typename Evaluator>
void Accuracy(benchmark::State& state, Evaluator evaluate) {
    const std::vector<Entries> geometries = Geometries();
    double worstK = 0, worstSigmaK = 0, worstCk = 0;
    std::size_t failed = 0;
    for (auto _ : state) {
        worstK = worstSigmaK = worstCk = 0;
        failed = 0;
        for (std::size_t g = 0; g < geometries.size(); ++g) {
            const Entries& e = geometries[g];
            const Result<double> got = evaluate(e);
            const Result<long double> exact = Formulas<long double>(e);
            if (!std::isfinite(got.k) || !std::isfinite(got.sigmaK)) {
                ++failed;
                continue;
            }
            const char* text = kCompensations[g % std::size(kCompensations)];
            const double c = check::ParseCompensation(text).value_or(std::nan(""));
            const long double cExact = std::strtold(text, nullptr);
            constexpr long double kDigit = 0.0001L;  // mm, the report's last digit
            worstK = std::max(worstK, double(std::fabs(got.k - exact.k) / kDigit));
            worstSigmaK =
                std::max(worstSigmaK, double(std::fabs(got.sigmaK - exact.sigmaK) / kDigit));
            worstCk =
                std::max(worstCk, double(std::fabs((c + got.k) - (cExact + exact.k)) / kDigit));
        }
        benchmark::ClobberMemory();
    }
    if (failed > 0) {
        state.SkipWithError("a geometry gave a deviation that is not a number");
    }
    state.counters["k_error_digits"] = worstK;
    state.counters["sigma_k_error_digits"] = worstSigmaK;
    state.counters["c_plus_k_error_digits"] = worstCk;
    state.counters["geometries"] = static_cast<double>(geometries.size());
}

void AccuracyOfTool(benchmark::State& state) {
    Accuracy(state, [](const Entries& e) {
        const check::Evaluation ev = check::Evaluate(e);
        return Result<double>{ev.k, ev.sigmaK};
    });
}

void AccuracyOfFormulas(benchmark::State& state) {
    Accuracy(state, [](const Entries& e) { return Formulas<double>(e); });
}

}  // namespace

BENCHMARK(Evaluate)->Name("check/evaluate")->Unit(benchmark::kMicrosecond);
BENCHMARK(EvaluateFormulas)->Name("check/evaluate/formulas")->Unit(benchmark::kMicrosecond);
BENCHMARK(Report)->Name("check/report")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReportSnprintf)->Name("check/report/snprintf")->Unit(benchmark::kMicrosecond);
// The errors do not change from run to run; a few iterations are enough.
BENCHMARK(AccuracyOfTool)->Name("check/accuracy")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AccuracyOfFormulas)
    ->Name("check/accuracy/formulas")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
