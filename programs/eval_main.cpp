// morvane-eval: evaluates a stored measurement series as the Protocol button does and writes
// the same report, without a tracker or a window.
//
// Exit status: 0 the check is OK, 1 it is NOT OK, 2 the input was refused or the series
// cannot be judged (nothing written), 3 the report or the certificate could not be written
// (the report is written first and stays written when only the certificate fails), 4 a stored
// check composed again differs from its stored report (the new report is written all the same),
// 5 no decision: the judgement's uncertainty is not below the tolerance (or a two-face check
// has none). 0 and 1 follow the judgement's decision (check/judgement.h), which may differ
// from the text report's verdict; where it does, standard error says so.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "check/report_file.h"
#include "check/series_csv.h"
#include "check/two_face_csv.h"
#include "cli/command_line.h"
#include "cli/console_text.h"
#include "eval/eval_check.h"
#include "eval/eval_trend.h"
#include "eval/eval_two_face.h"
#include "platform/remembered_entries.h"

namespace {

// The other exit statuses are the evaluation's own (eval/eval_check.h).
enum Exit { kRefused = 2 };
static_assert(kRefused == cli::kExitUsage, "a refused input is answered as a usage error");

struct TextOption {
    const char* name;
    const char* description;
    std::string check::ReportTexts::*text;
};

const TextOption kTextOptions[] = {
    {"compensation", "Current compensation in mm, as typed in the dialog (required).",
     &check::ReportTexts::compensation},
    {"ip", "Tracker address (default: empty).", &check::ReportTexts::ipAddress},
    {"product", "Product name (default: -).", &check::ReportTexts::productName},
    {"serial", "Tracker serial number (default: -).", &check::ReportTexts::serialNumber},
    {"target", "Target (reflector) name (default: empty).", &check::ReportTexts::target},
    {"target-serial", "Target serial number (default: empty).", &check::ReportTexts::targetSerial},
    {"temperature", "Temperature text (default: -).", &check::ReportTexts::temperature},
    {"humidity", "Humidity text (default: -).", &check::ReportTexts::humidity},
    {"pressure", "Pressure text (default: -).", &check::ReportTexts::pressure},
};

// An input that is well formed on the command line but cannot be evaluated.
int Refuse(const QString& reason) {
    cli::Printf(stderr, "morvane-eval: %s\n", qUtf8Printable(reason));
    return kRefused;
}

// Whether the file begins as a two-face series; a file that cannot be read is left to the
// additive-constant path, which says so.
bool IsTwoFaceFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return check::two_face::IsTwoFaceCsv(file.read(64 * 1024).toStdString());
}

// A two-face series: its own settings, no text report (the report is the additive-constant
// check's), the judgement on standard output and, on request, as JSON and a certificate.
int TwoFace(const cli::CommandLine& line, const QCommandLineParser& parser, const QString& series,
            const QCommandLineOption& json, const QCommandLineOption& pdf,
            const QCommandLineOption& toleranceA, const QCommandLineOption& toleranceB,
            const QCommandLineOption& rule) {
    eval::TwoFaceRequest request;
    request.seriesPath = series;
    request.jsonPath = parser.value(json);
    request.pdfPath = parser.value(pdf);
    for (const auto& [option, value] :
         {std::pair{&toleranceA, &request.settings.toleranceAMm},
          std::pair{&toleranceB, &request.settings.toleranceBMmPerM}}) {
        if (parser.isSet(*option)) {
            bool ok = false;
            *value = parser.value(*option).toDouble(&ok);
            if (!ok || !(*value >= 0) || !std::isfinite(*value)) {
                return line.Refuse(QStringLiteral("--%1: \"%2\" is not a length of 0 or more")
                                       .arg(option->names().front(), parser.value(*option)));
            }
        }
    }
    if (parser.isSet(rule)) {
        if (parser.value(rule) == QStringLiteral("guarded")) {
            request.settings.rule = check::two_face::Rule::Guarded;
        } else if (parser.value(rule) != QStringLiteral("simple")) {
            return line.Refuse(QStringLiteral("--rule: \"%1\" is neither simple nor guarded")
                                   .arg(parser.value(rule)));
        }
    }
    for (const char* name :
         {"compensation", "target-serial", "temperature", "humidity", "pressure"}) {
        if (parser.isSet(QString::fromLatin1(name))) {
            return line.Refuse(QStringLiteral("--%1 is not used by a two-face check")
                                   .arg(QString::fromLatin1(name)));
        }
    }
    const auto text = [&parser](const char* name, std::string* into) {
        if (parser.isSet(QString::fromLatin1(name))) {
            *into = parser.value(QString::fromLatin1(name)).toStdString();
        }
    };
    text("product", &request.productName);
    text("serial", &request.serialNumber);
    text("ip", &request.trackerAddress);
    text("target", &request.reflector);
    if (const std::optional<QString> clash = eval::CertificateClash(
            parser.value(pdf), {{series, "series file"}, {request.jsonPath, "JSON file"}})) {
        return Refuse(*clash);
    }
    if (!request.jsonPath.isEmpty() && eval::SameFile(request.jsonPath, series)) {
        return Refuse(QStringLiteral("--json %1 is the series file itself").arg(request.jsonPath));
    }
    return eval::EvaluateTwoFace(request);
}

// The lab's longest interval between checks: --interval-months, else what the history window
// reads from the settings file (12 where it says nothing). nullopt, told, when the option is
// not whole months from 1 to 120 or the settings file is there but cannot be read.
std::optional<int> IntervalMonths(const QCommandLineParser& parser,
                                  const QCommandLineOption& option) {
    if (!parser.isSet(option)) {
        const platform::RememberedEntries settings = platform::RememberedEntries::UserSettings();
        if (const QString unreadable = settings.Unreadable(); !unreadable.isEmpty()) {
            Refuse(unreadable + QStringLiteral(" (its [lab] longest_interval_months is not "
                                               "known; --interval-months gives the interval)"));
            return std::nullopt;
        }
        return settings.LongestIntervalMonths();
    }
    bool isNumber = false;
    const int months = parser.value(option).toInt(&isNumber);
    if (!isNumber || months < 1 || months > 120) {
        Refuse(QStringLiteral("--interval-months %1: expected whole months from 1 to 120")
                   .arg(parser.value(option)));
        return std::nullopt;
    }
    return months;
}

// The options of the drift forecast and the overview of every tracker.
struct ForecastOptions {
    const QCommandLineOption& trend;
    const QCommandLineOption& fleet;
    const QCommandLineOption& registerFile;
    const QCommandLineOption& lab;
    const QCommandLineOption& json;
    const QCommandLineOption& intervalMonths;
    std::vector<QCommandLineOption> notUsed;  // with either
};

// --trend HISTORY.csv, --register FILE --trend SERIAL, --fleet with --register or --lab.
int Forecast(const QCommandLineParser& parser, const ForecastOptions& o) {
    const QString what =
        parser.isSet(o.fleet) ? QStringLiteral("--fleet") : QStringLiteral("--trend");
    for (const QCommandLineOption& option : o.notUsed) {
        if (parser.isSet(option)) {
            return Refuse(
                QStringLiteral("--%1 is not used with %2").arg(option.names().front(), what));
        }
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refuse(QStringLiteral("%1 takes no SERIES.csv").arg(what));
    }
    const std::optional<int> months = IntervalMonths(parser, o.intervalMonths);
    if (!months) {
        return kRefused;
    }
    if (parser.isSet(o.fleet)) {
        if (parser.isSet(o.trend) || parser.isSet(o.json)) {
            return Refuse(QStringLiteral("--fleet prints CSV; one tracker's model is --trend"));
        }
        if (parser.isSet(o.registerFile) == parser.isSet(o.lab)) {
            return Refuse(
                QStringLiteral("--fleet lists the trackers of --register FILE or of "
                               "--lab CONNINFO, one of them"));
        }
        return eval::PrintFleet(parser.value(o.registerFile), parser.value(o.lab), *months);
    }
    if (parser.isSet(o.lab)) {
        return Refuse(QStringLiteral("--lab is used with --fleet"));
    }
    // The JSON may not replace what the model is read from.
    const bool fromRegister = parser.isSet(o.registerFile);
    const QString jsonFile = parser.value(o.json);
    if (!jsonFile.isEmpty() &&
        eval::SameFile(jsonFile, parser.value(fromRegister ? o.registerFile : o.trend))) {
        return Refuse(QStringLiteral("--json %1 is the %2 itself")
                          .arg(jsonFile, fromRegister ? QStringLiteral("register")
                                                      : QStringLiteral("history file")));
    }
    if (parser.isSet(o.registerFile)) {
        return eval::WriteRegisterTrend(parser.value(o.registerFile), parser.value(o.trend),
                                        *months, parser.value(o.json));
    }
    const std::optional<std::vector<check::DriftPoint>> history =
        eval::ReadHistoryFile(parser.value(o.trend));
    if (!history) {
        return kRefused;
    }
    return eval::WriteTrend(*history, *months, parser.value(o.json));
}

// True when the command line asks for a certificate, read before Qt parses it.
bool WantsCertificate(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            return false;
        }
        if (argument == "--pdf" || argument.rfind("--pdf=", 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The certificate's fonts need a GUI application, on the offscreen platform since nothing
    // is ever shown; without a certificate the program needs no platform at all.
    std::unique_ptr<QCoreApplication> app;
    if (WantsCertificate(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("morvane-eval"));

    // The options, all declared here.
    cli::CommandLine line(
        QStringLiteral("morvane-eval"),
        QStringLiteral(
            "Evaluates an additive-constant check series and writes its protocol report.\n"
            "SERIES.csv: the header line distance,distance_sd,hz,hz_sd,v,v_sd, then one line per\n"
            "measurement in storing order (mm and gon); lines starting with # are comments.\n"
            "Four to %1 measurements; a line at most %2 bytes, the file at most %3 bytes.\n"
            "Refused values: a distance outside 1 to 200000 mm, Hz outside -800 to 800 gon, V\n"
            "outside 0 to 400 gon, a negative standard deviation.\n"
            "--out (and --pdf) replace a regular file whole, follow a symbolic link (one to no\n"
            "file is refused), write through to a character device or a FIFO that is read, and\n"
            "refuse anything else.\n"
            "A two-face series has the header target,face,distance,distance_sd,hz,hz_sd,v,v_sd\n"
            "(face 1 front, 2 back with the tracker's raw angles); it writes no text report.\n"
            "Exit status: 0 check OK, 1 check NOT OK, 2 input refused or series not judgeable\n"
            "(nothing written), 3 report or certificate not written, 4 the stored check's\n"
            "report differs from its re-evaluation, 5 no decision (the judgement's U is not\n"
            "below the tolerance, or a two-face check has none). 0 and 1 follow the judgement\n"
            "(the deviation corrected by the error scale), which may differ from the report's\n"
            "verdict; --json FILE writes the judgement as one JSON object.")
            .arg(check::kMaxSeriesEntries)
            .arg(check::kMaxSeriesLineBytes)
            .arg(check::kMaxSeriesFileBytes));
    for (const TextOption& option : kTextOptions) {
        line.Add(QCommandLineOption(QString::fromLatin1(option.name),
                                    QString::fromUtf8(option.description), QStringLiteral("TEXT")));
    }
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Report file (default: %1 in the current "
                                                "directory).")
                                     .arg(QString::fromLatin1(check::kReportFileName)),
                                 QStringLiteral("FILE"),
                                 QString::fromLatin1(check::kReportFileName));
    line.Add(out);
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Also write the check certificate (PDF) to FILE."),
                                 QStringLiteral("FILE"));
    line.Add(pdf);
    const QCommandLineOption registerFile(
        QStringLiteral("register"),
        QStringLiteral("The check register (default: the user's register)."),
        QStringLiteral("FILE"));
    const QCommandLineOption checkId(
        QStringLiteral("check"),
        QStringLiteral("Re-evaluates check ID of the register from its stored measurements and "
                       "texts, instead of SERIES.csv and the text options."),
        QStringLiteral("ID"));
    line.Add(registerFile);
    line.Add(checkId);
    const QCommandLineOption trend(
        QStringLiteral("trend"),
        QStringLiteral("Instead of a check: the drift of a tracker's constant and when its next "
                       "check is due, from HISTORY.csv (the header line "
                       "date,corrected_deviation,standard_uncertainty, then one line per check: "
                       "ISO 8601 date, mm, mm), or with --register from the stored checks of "
                       "tracker SERIAL."),
        QStringLiteral("HISTORY.csv|SERIAL"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Also write the result as one JSON object to "
                                                 "FILE (with --trend or a two-face series)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption intervalMonths(
        QStringLiteral("interval-months"),
        QStringLiteral("With --trend, --fleet or --check: the lab's longest interval between "
                       "checks (default: [lab] longest_interval_months in the settings file, "
                       "else 12)."),
        QStringLiteral("MONTHS"));
    const QCommandLineOption fleet(
        QStringLiteral("fleet"),
        QStringLiteral("Instead of a check: every tracker of --register FILE or --lab CONNINFO "
                       "with its last check, drift and next check due, as CSV on standard "
                       "output, the most urgent first."));
    const QCommandLineOption lab(QStringLiteral("lab"),
                                 QStringLiteral("With --fleet: the lab database (libpq "
                                                "connection string)."),
                                 QStringLiteral("CONNINFO"));
    line.Add(trend);
    line.Add(fleet);
    line.Add(lab);
    line.Add(json);
    line.Add(intervalMonths);
    const QCommandLineOption toleranceA(
        QStringLiteral("tolerance-a"),
        QStringLiteral("Two-face tolerance A + B x D: A in mm (default 0.050)."),
        QStringLiteral("MM"));
    const QCommandLineOption toleranceB(
        QStringLiteral("tolerance-b"),
        QStringLiteral("Two-face tolerance A + B x D: B in mm per m (default 0.015)."),
        QStringLiteral("MM_PER_M"));
    const QCommandLineOption rule(
        QStringLiteral("rule"),
        QStringLiteral("Decision rule: simple (default, or [judgement] rule in the settings "
                       "file) or guarded (guard band U)."),
        QStringLiteral("RULE"));
    const QCommandLineOption centring(
        QStringLiteral("centring"),
        QStringLiteral("Reflector centring in the nests, standard uncertainty in mm (default: "
                       "[judgement] reflector_centring_mm, else not included)."),
        QStringLiteral("MM"));
    const QCommandLineOption stability(
        QStringLiteral("stability"),
        QStringLiteral("Target stability between the stands, standard uncertainty in mm "
                       "(default: [judgement] target_stability_mm, else not included)."),
        QStringLiteral("MM"));
    line.Add(toleranceA);
    line.Add(toleranceB);
    line.Add(rule);
    line.Add(centring);
    line.Add(stability);
    line.AddPositional(QStringLiteral("SERIES.csv"), QStringLiteral("The stored measurements."));

    if (const std::optional<int> answered =
            line.Answer(line.Parse(QCoreApplication::arguments()))) {
        return *answered;
    }
    const QCommandLineParser& parser = line.Parser();
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(trend) || parser.isSet(fleet)) {
        return Forecast(
            parser, {trend, fleet, registerFile, lab, json, intervalMonths, {pdf, out, checkId}});
    }
    if (positional.size() == 1 && !parser.isSet(checkId) && !parser.isSet(registerFile) &&
        IsTwoFaceFile(positional.front())) {
        return TwoFace(line, parser, positional.front(), json, pdf, toleranceA, toleranceB, rule);
    }
    if (parser.isSet(lab)) {
        return line.Refuse(QStringLiteral("--lab is used with --trend or --fleet"));
    }
    for (const QCommandLineOption* twoFaceOnly : {&toleranceA, &toleranceB}) {
        if (parser.isSet(*twoFaceOnly)) {
            return line.Refuse(
                QStringLiteral("--%1 is for a two-face series").arg(twoFaceOnly->names().front()));
        }
    }
    const auto given = [&parser](const QCommandLineOption& option) -> std::optional<QString> {
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    };
    std::string settingsRefusal;
    const std::optional<check::JudgementSettings> settings = eval::UserJudgementSettings(
        given(rule), given(centring), given(stability), &settingsRefusal);
    if (!settings) {
        return Refuse(QStringLiteral("judgement settings refused: ") +
                      QString::fromStdString(settingsRefusal));
    }
    const eval::CheckOutputs outputs{parser.value(out), parser.value(pdf), parser.value(json),
                                     *settings};
    if (parser.isSet(checkId) || parser.isSet(registerFile)) {
        // --check ID: the stored check's measurements and texts take the place of SERIES.csv
        // and the text options, and its time line that of the clock.
        if (!parser.isSet(checkId)) {
            return Refuse(QStringLiteral("--register is used with --check ID (see --help)"));
        }
        if (!positional.isEmpty()) {
            return Refuse(QStringLiteral("--check ID takes no SERIES.csv"));
        }
        for (const TextOption& option : kTextOptions) {
            if (parser.isSet(QString::fromLatin1(option.name))) {
                return Refuse(
                    QStringLiteral("--%1: with --check ID the texts come from the register")
                        .arg(QString::fromLatin1(option.name)));
            }
        }
        const std::optional<int> months = IntervalMonths(parser, intervalMonths);
        if (!months) {
            return kRefused;
        }
        return eval::ReEvaluateStored(
            {parser.value(registerFile), parser.value(checkId), outputs, *months});
    }
    if (positional.size() != 1) {
        return line.Refuse(QStringLiteral("expected one SERIES.csv"));
    }
    if (!parser.isSet(QStringLiteral("compensation"))) {
        return line.Refuse(QStringLiteral(
            "no current compensation given: pass --compensation TEXT (in mm, for example "
            "0.0150)"));
    }
    check::ReportTexts texts = check::DefaultReportTexts();
    for (const TextOption& option : kTextOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (parser.isSet(name)) {
            texts.*option.text = parser.value(name).toStdString();
        }
    }
    return eval::EvaluateSeries({positional.front(), texts, outputs});
}
