// Reads the JSON output of the benchmark programs and prints one table: each benchmark with
// its reference from the same run, their ratio, the goal and whether it is met.
//
// The goals live here, in one place. A row whose benchmark did not run (its piece is not
// built yet) says so instead of a number. Repeated runs are summarised by their median.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// What a row compares. "time" is the real time per iteration in ns; anything else names a
// counter of the benchmark.
struct Measure {
    QString benchmark;
    QString metric = QStringLiteral("time");
    double divisor = 1;  // from ns (or the counter's unit) to the row's unit
};

enum class GoalKind {
    RatioAtMost,  // value / reference <= bound
    RatioAtLeast,
    ValueAtMost,  // value <= bound, whatever the reference
    ValueAtLeast,
    None,  // shown for information
};

struct Row {
    QString title;
    QString unit;
    Measure value;
    std::optional<Measure> reference;
    GoalKind goal;
    double bound = 0;
    QString goalText;
};

class Results {
  public:
    bool Load(const QString& path, QTextStream& err) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            err << "bench_table: cannot read " << path << ": " << file.errorString() << '\n';
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (doc.isNull()) {
            err << "bench_table: " << path << ": " << parseError.errorString() << '\n';
            return false;
        }
        if (m_context.isEmpty()) {
            m_context = doc.object().value(QStringLiteral("context")).toObject();
        }
        for (const QJsonValue& v : doc.object().value(QStringLiteral("benchmarks")).toArray()) {
            const QJsonObject b = v.toObject();
            const QString aggregate = b.value(QStringLiteral("aggregate_name")).toString();
            const QString runName = BaseName(b.value(QStringLiteral("run_name")).toString());
            // With repetitions only the median counts; a single run stands for itself.
            if (aggregate == QStringLiteral("median") || aggregate.isEmpty()) {
                if (aggregate.isEmpty() && m_entries.contains(runName)) {
                    continue;
                }
                if (!m_entries.contains(runName)) {
                    m_order << runName;
                }
                m_entries.insert(runName, b);
            }
        }
        return true;
    }

    std::optional<double> Get(const Measure& m) const {
        const auto it = m_entries.find(m.benchmark);
        if (it == m_entries.end()) {
            return std::nullopt;
        }
        if (it->value(QStringLiteral("error_occurred")).toBool()) {
            return std::nullopt;
        }
        if (m.metric == QStringLiteral("time")) {
            return it->value(QStringLiteral("real_time")).toDouble() *
                   NsPerUnit(it->value(QStringLiteral("time_unit")).toString()) / m.divisor;
        }
        const QJsonValue counter = it->value(m.metric);
        if (!counter.isDouble()) {
            return std::nullopt;
        }
        return counter.toDouble() / m.divisor;
    }

    QString Error(const Measure& m) const {
        const auto it = m_entries.find(m.benchmark);
        if (it == m_entries.end()) {
            return QStringLiteral("not run");
        }
        return it->value(QStringLiteral("error_message")).toString();
    }

    // In the order the programs ran them.
    const QStringList& Names() const { return m_order; }
    const QJsonObject& Context() const { return m_context; }

  private:
    // Without what Google Benchmark appends for the options a benchmark was registered with
    // ("/manual_time", "/iterations:3"), so that rows name benchmarks as registered.
    static QString BaseName(QString name) {
        static const QRegularExpression options(
            QStringLiteral("/(manual_time|real_time|process_time|iterations:\\d+|repeats:\\d+|"
                           "threads:\\d+|min_time:[0-9.]+)"));
        return name.remove(options);
    }

    static double NsPerUnit(const QString& unit) {
        if (unit == QStringLiteral("us")) {
            return 1e3;
        }
        if (unit == QStringLiteral("ms")) {
            return 1e6;
        }
        if (unit == QStringLiteral("s")) {
            return 1e9;
        }
        return 1;
    }

    QHash<QString, QJsonObject> m_entries;
    QStringList m_order;
    QJsonObject m_context;
};

std::vector<Row> Rows(const Results& results) {
    std::vector<Row> rows;
    // One row per encoded command, in the order the benchmarks were registered.
    QStringList encoders;
    for (const QString& name : results.Names()) {
        if (name.startsWith(QStringLiteral("encode/")) && name.count(QLatin1Char('/')) == 1) {
            encoders << name;
        }
    }
    for (const QString& name : encoders) {
        // A record that carries the caller's array is measured against the copy of that
        // record just built (see encode_bench.cpp for why a plain copy says nothing there).
        const bool built = results.Names().contains(name + "/just-built");
        rows.push_back(
            {name,
             QStringLiteral("ns"),
             {name},
             Measure{name + (built ? "/just-built" : "/memcpy")},
             GoalKind::RatioAtMost,
             3,
             built ? QStringLiteral("<= 3x built+memcpy") : QStringLiteral("<= 3x memcpy")});
    }
    rows.push_back({QStringLiteral("encode: memcpy of a just-built 12-byte record"),
                    QStringLiteral("ns"),
                    {QStringLiteral("memcpy/just-built")},
                    Measure{QStringLiteral("encode/GetUnits/memcpy")},
                    GoalKind::None,
                    0,
                    QStringLiteral("(why encode costs)")});
    rows.push_back({QStringLiteral("decode: single measurement (156 B)"),
                    QStringLiteral("ns"),
                    {QStringLiteral("decode/SingleMeasurement")},
                    Measure{QStringLiteral("decode/SingleMeasurement/memcpy")},
                    GoalKind::RatioAtMost,
                    3,
                    QStringLiteral("<= 3x memcpy")});
    for (const char* mix : {"", "/mixed", "/positions"}) {
        const QString dialog = QStringLiteral("stream/dialog") + QLatin1String(mix);
        const QString plain = QStringLiteral("stream/plain") + QLatin1String(mix);
        const QString legend = !*mix ? QStringLiteral("stream: ")
                               : QLatin1String(mix) == "/mixed"
                                   ? QStringLiteral("stream 1:10: ")
                                   : QStringLiteral("positions only: ");
        // The continuous-mode stream's packets a second carry a goal; the mixed one shows
        // what the reactions to single measurements cost, the positions alone what the way
        // to the display costs without them. The byte rates against a loop that only reads
        // are for information: what the tool must keep up with is the tracker's rate, whose
        // CPU cost against the read loop's is the goal below.
        const bool goals = !*mix;
        rows.push_back({legend + "packets/s through the dialog",
                        QStringLiteral("pkt/s"),
                        {dialog, QStringLiteral("packets_per_second")},
                        Measure{plain, QStringLiteral("packets_per_second")},
                        goals ? GoalKind::ValueAtLeast : GoalKind::None,
                        200000,
                        goals ? QStringLiteral(">= 200000") : QStringLiteral("(information)")});
        rows.push_back({legend + "byte rate through the dialog",
                        QStringLiteral("MB/s"),
                        {dialog, QStringLiteral("bytes_per_second"), 1e6},
                        Measure{plain, QStringLiteral("bytes_per_second"), 1e6},
                        GoalKind::None,
                        0,
                        QStringLiteral("(information)")});
    }
    rows.push_back({QStringLiteral("stream: byte rate against recv + the follow-up commands"),
                    QStringLiteral("MB/s"),
                    {QStringLiteral("stream/dialog"), QStringLiteral("bytes_per_second"), 1e6},
                    Measure{QStringLiteral("stream/plain+follow-ups"),
                            QStringLiteral("bytes_per_second"), 1e6},
                    GoalKind::None,
                    0,
                    QStringLiteral("(information)")});
    rows.push_back({QStringLiteral("cpu at 1000 packets/s"),
                    QStringLiteral("% core"),
                    {QStringLiteral("rate/1000"), QStringLiteral("tool_cpu_percent")},
                    Measure{QStringLiteral("rate/1000"), QStringLiteral("read_loop_cpu_percent")},
                    GoalKind::RatioAtMost,
                    1.5,
                    QStringLiteral("<= 1.5x read loop")});
    rows.push_back({QStringLiteral("click to window change at 1000 positions/s"),
                    QStringLiteral("ms"),
                    {QStringLiteral("click/streaming"), QStringLiteral("worst_click_ms")},
                    Measure{QStringLiteral("click/idle"), QStringLiteral("worst_click_ms")},
                    GoalKind::ValueAtMost,
                    100,
                    QStringLiteral("<= 100 ms (worst)")});
    // Start-up against a program with the same window and nothing behind it; the empty
    // dialog shows what Qt itself costs.
    for (const char* reference : {"same-controls", "empty-dialog"}) {
        const bool goals = reference == std::string_view("same-controls");
        const QString against = QStringLiteral("startup/") + QLatin1String(reference);
        const QString legend = goals ? QString() : QStringLiteral(" (empty dialog)");
        rows.push_back(
            {QStringLiteral("start-up: exec to dialog shown and idle") + legend,
             QStringLiteral("ms"),
             {QStringLiteral("startup/morvane"), QStringLiteral("startup_ms")},
             Measure{against, QStringLiteral("startup_ms")},
             goals ? GoalKind::RatioAtMost : GoalKind::None,
             1.3,
             goals ? QStringLiteral("<= 1.3x same window") : QStringLiteral("(information)")});
        rows.push_back(
            {QStringLiteral("start-up: peak memory (max RSS)") + legend,
             QStringLiteral("KiB"),
             {QStringLiteral("startup/morvane"), QStringLiteral("max_rss_kib")},
             Measure{against, QStringLiteral("max_rss_kib")},
             goals ? GoalKind::RatioAtMost : GoalKind::None,
             1.3,
             goals ? QStringLiteral("<= 1.3x same window") : QStringLiteral("(information)")});
    }
    rows.push_back({QStringLiteral("check: evaluate a six-entry series"),
                    QStringLiteral("us"),
                    {QStringLiteral("check/evaluate"), QStringLiteral("time"), 1e3},
                    Measure{QStringLiteral("check/evaluate/formulas"), QStringLiteral("time"), 1e3},
                    GoalKind::ValueAtMost,
                    1000,
                    QStringLiteral("<= 1000 us")});
    rows.push_back({QStringLiteral("check: evaluate and write the report text"),
                    QStringLiteral("us"),
                    {QStringLiteral("check/report"), QStringLiteral("time"), 1e3},
                    Measure{QStringLiteral("check/report/snprintf"), QStringLiteral("time"), 1e3},
                    GoalKind::ValueAtMost,
                    1000,
                    QStringLiteral("<= 1000 us")});
    rows.push_back({QStringLiteral("register: a Store committed to disk"),
                    QStringLiteral("us"),
                    {QStringLiteral("register/store"), QStringLiteral("time"), 1e3},
                    Measure{QStringLiteral("register/reference-durable-write/120"),
                            QStringLiteral("time"), 1e3},
                    GoalKind::RatioAtMost,
                    3,
                    QStringLiteral("<= 3x report write")});
    rows.push_back({QStringLiteral("register: a whole check kept (series, 6 Stores, check)"),
                    QStringLiteral("us"),
                    {QStringLiteral("register/whole-check"), QStringLiteral("time"), 1e3},
                    std::nullopt,
                    GoalKind::None,
                    0,
                    QStringLiteral("(information)")});
    rows.push_back({QStringLiteral("register: file size per check"),
                    QStringLiteral("B"),
                    {QStringLiteral("register/whole-check"), QStringLiteral("bytes_per_check")},
                    std::nullopt,
                    GoalKind::None,
                    0,
                    QStringLiteral("(information)")});
    rows.push_back(
        {QStringLiteral("lab: push of one new check (on the push thread)"),
         QStringLiteral("ms"),
         {QStringLiteral("lab/push-one-check"), QStringLiteral("time"), 1e6},
         Measure{QStringLiteral("lab/reference-connect-select"), QStringLiteral("time"), 1e6},
         GoalKind::None,
         0,
         QStringLiteral("(information)")});
    rows.push_back(
        {QStringLiteral("lab: push with nothing new"),
         QStringLiteral("ms"),
         {QStringLiteral("lab/push-nothing-new"), QStringLiteral("time"), 1e6},
         Measure{QStringLiteral("lab/reference-connect-select"), QStringLiteral("time"), 1e6},
         GoalKind::None,
         0,
         QStringLiteral("(information)")});
    // Errors against long double in units of the report's last digit, 0.0001 mm; the reference
    // is the same formulas in double, the least error of any double evaluation in that order.
    for (const char* quantity : {"k", "sigma_k", "c_plus_k"}) {
        const QString counter = QStringLiteral("%1_error_digits").arg(QLatin1String(quantity));
        rows.push_back({QStringLiteral("check: largest error of %1 over the sweep")
                            .arg(QLatin1String(quantity)),
                        QStringLiteral("digits"),
                        {QStringLiteral("check/accuracy"), counter},
                        Measure{QStringLiteral("check/accuracy/formulas"), counter},
                        GoalKind::ValueAtMost,
                        0.01,
                        QStringLiteral("<= 0.01 digits")});
    }
    return rows;
}

QString Number(double v) {
    if (std::isnan(v)) {
        return QStringLiteral("nan");
    }
    const double a = std::fabs(v);
    if (a != 0 && (a >= 1e12 || a < 1e-3)) {
        return QString::number(v, 'e', 2);
    }
    return QString::number(v, 'f', a >= 100 ? 0 : (a >= 1 ? 2 : 4));
}

QString Ratio(double r) {
    return QString::number(r, 'f', r >= 100 ? 0 : 2) + 'x';
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    Results results;
    bool loaded = true;
    for (const QString& path : app.arguments().mid(1)) {
        loaded = results.Load(path, err) && loaded;
    }

    struct Line {
        QString cells[6];
    };
    std::vector<Line> lines;
    lines.push_back(
        {{QStringLiteral("benchmark"), QStringLiteral("value"), QStringLiteral("reference"),
          QStringLiteral("ratio"), QStringLiteral("goal"), QStringLiteral("met?")}});
    int failed = 0;
    for (const Row& row : Rows(results)) {
        const std::optional<double> value = results.Get(row.value);
        const std::optional<double> reference =
            row.reference ? results.Get(*row.reference) : std::nullopt;
        Line line{{row.title}};
        if (!value) {
            // A goal that could not be measured is not met.
            line.cells[1] = results.Error(row.value);
            line.cells[4] = row.goalText;
            line.cells[5] = row.goal == GoalKind::None ? QStringLiteral("-") : QStringLiteral("NO");
            failed += row.goal != GoalKind::None;
            lines.push_back(line);
            continue;
        }
        line.cells[1] = Number(*value) + ' ' + row.unit;
        // NaN stands for "no reference" from here on, which also keeps the ratio NaN.
        const double ref = reference.value_or(std::nan(""));
        const double ratio = ref != 0 ? *value / ref : std::nan("");
        line.cells[2] = std::isnan(ref) ? QStringLiteral("-") : Number(ref) + ' ' + row.unit;
        line.cells[3] = std::isnan(ratio) ? QStringLiteral("-") : Ratio(ratio);
        line.cells[4] = row.goalText;
        std::optional<bool> met;
        switch (row.goal) {
            case GoalKind::RatioAtMost:
                met = std::isnan(ratio) ? std::nullopt : std::optional<bool>(ratio <= row.bound);
                break;
            case GoalKind::RatioAtLeast:
                met = std::isnan(ratio) ? std::nullopt : std::optional<bool>(ratio >= row.bound);
                break;
            case GoalKind::ValueAtMost:
                met = *value <= row.bound;
                break;
            case GoalKind::ValueAtLeast:
                met = *value >= row.bound;
                break;
            case GoalKind::None:
                break;
        }
        line.cells[5] =
            !met ? QStringLiteral("-") : (*met ? QStringLiteral("yes") : QStringLiteral("NO"));
        failed += met && !*met;
        lines.push_back(line);
    }

    int widths[6] = {};
    for (const Line& l : lines) {
        for (int c = 0; c < 6; ++c) {
            widths[c] = std::max(widths[c], static_cast<int>(l.cells[c].size()));
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString text;
        for (int c = 0; c < 6; ++c) {
            // Numbers right-aligned, words left-aligned.
            const bool numeric = c >= 1 && c <= 3 && i > 0;
            text += numeric ? lines[i].cells[c].rightJustified(widths[c])
                            : lines[i].cells[c].leftJustified(widths[c]);
            text += c < 5 ? QStringLiteral("  ") : QString();
        }
        out << text.trimmed() << '\n';
        if (i == 0) {
            out << QString(text.trimmed().size(), QLatin1Char('-')) << '\n';
        }
    }
    const QJsonObject& context = results.Context();
    out << "\nmachine: " << context.value(QStringLiteral("num_cpus")).toInt() << " CPUs at "
        << context.value(QStringLiteral("mhz_per_cpu")).toInt() << " MHz; medians of "
        << "repeated runs\n"
        << "digits: units of the report's last digit (0.0001 mm)\n"
        << failed << (failed == 1 ? " goal not met\n" : " goals not met\n");
    return loaded ? 0 : 2;
}
