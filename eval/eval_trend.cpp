#include "eval/eval_trend.h"

#include <QDate>
#include <cstdio>
#include <fstream>
#include <memory>

#include "check/drift_io.h"
#include "check/report_file.h"
#include "cli/console_text.h"
#include "platform/file_path.h"
#include "register/register.h"
#include "register/tracker_drift.h"
#ifdef MORVANE_EVAL_LAB
#include "lab/lab_conninfo.h"
#include "lab/lab_history.h"
#endif

namespace eval {

check::DayNumber Today() {
    const QDate today = QDate::currentDate();
    return check::DayFromCivil(today.year(), today.month(), today.day());
}

std::optional<std::vector<check::DriftPoint>> ReadHistoryFile(const QString& file) {
    std::ifstream in(platform::FileSystemPath(file), std::ios::binary);
    if (!in) {
        cli::Printf(stderr, "morvane-eval: cannot open %s\n", qUtf8Printable(file));
        return std::nullopt;
    }
    std::string error;
    std::optional<std::vector<check::DriftPoint>> history = check::ReadHistoryCsv(in, &error);
    if (!history) {
        cli::Printf(stderr, "morvane-eval: %s: %s\n", qUtf8Printable(file), error.c_str());
    }
    return history;
}

namespace {

int Refused(const QString& reason) {
    cli::Printf(stderr, "morvane-eval: %s\n", qUtf8Printable(reason));
    return 2;
}

std::unique_ptr<records::Register> OpenRegister(const QString& file, QString* error) {
    records::OpenOptions options;
    options.create = false;
    records::Result<std::unique_ptr<records::Register>> opened =
        records::Register::Open(file, options);
    if (!opened) {
        *error = opened.Error().message;
        return nullptr;
    }
    return std::move(opened).Value();
}

}  // namespace

int WriteRegisterTrend(const QString& registerFile, const QString& serial,
                       int longestIntervalMonths, const QString& jsonFile) {
    QString error;
    const std::unique_ptr<records::Register> reg = OpenRegister(registerFile, &error);
    if (!reg) {
        return Refused(error);
    }
    records::RegisterChecks source(*reg);
    const records::Result<std::vector<records::JudgedCheck>> checks =
        records::JudgedChecksOf(source, serial);
    if (!checks) {
        return Refused(checks.Error().message);
    }
    std::vector<check::DriftPoint> history;
    for (const records::JudgedCheck& check : checks.Value()) {
        if (const std::optional<check::DriftPoint> point = records::DriftPointOf(check)) {
            history.push_back(*point);
        }
    }
    if (history.empty()) {
        return Refused(QStringLiteral("%1 holds no check of tracker %2").arg(registerFile, serial));
    }
    return WriteTrend(history, longestIntervalMonths, jsonFile);
}

int PrintFleet(const QString& registerFile, const QString& labConnInfo, int longestIntervalMonths) {
    std::unique_ptr<records::CheckSource> source;
    std::unique_ptr<records::Register> reg;
    QString error;
    if (!labConnInfo.isEmpty()) {
#ifdef MORVANE_EVAL_LAB
        if (!records::ParseLabConnInfo(labConnInfo, &error)) {
            return Refused(QStringLiteral("--lab: ") + error);
        }
        source = records::LabChecks::Open(labConnInfo, &error);
        if (!source) {
            return Refused(error);
        }
#else
        return Refused(QStringLiteral("--lab: this build has no lab register"));
#endif
    } else {
        reg = OpenRegister(registerFile, &error);
        if (!reg) {
            return Refused(error);
        }
        source = std::make_unique<records::RegisterChecks>(*reg);
    }
    const records::Result<std::vector<records::TrackerOverview>> trackers =
        records::Overview(*source, longestIntervalMonths, Today());
    if (!trackers) {
        return Refused(trackers.Error().message);
    }
    cli::Print(stdout, records::OverviewCsv(trackers.Value()));
    return 0;
}

int WriteTrend(const std::vector<check::DriftPoint>& history, int longestIntervalMonths,
               const QString& jsonFile) {
    const check::DriftModel model = check::FitDrift(history, longestIntervalMonths);
    const check::DayNumber today = Today();
    if (!jsonFile.isEmpty()) {
        std::string error;
        if (!check::ReplaceFile(platform::Utf8FileName(jsonFile), check::DriftJson(model, today),
                                &error)) {
            cli::Printf(stderr, "morvane-eval: trend not written: %s\n", error.c_str());
            return 3;
        }
    }
    cli::Printf(stdout, "%s%s\n", check::ForecastSentence(model).c_str(),
                model.Overdue(today) ? " Overdue." : "");
    return 0;
}

}  // namespace eval
