#include "eval/eval_trend.h"

#include <QDate>
#include <cstdio>
#include <fstream>

#include "check/drift_io.h"
#include "check/report_file.h"
#include "platform/file_path.h"

namespace eval {

check::DayNumber Today() {
    const QDate today = QDate::currentDate();
    return check::DayFromCivil(today.year(), today.month(), today.day());
}

std::optional<std::vector<check::DriftPoint>> ReadHistoryFile(const QString& file) {
    std::ifstream in(platform::FileSystemPath(file), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvane-eval: cannot open %s\n", qPrintable(file));
        return std::nullopt;
    }
    std::string error;
    std::optional<std::vector<check::DriftPoint>> history = check::ReadHistoryCsv(in, &error);
    if (!history) {
        std::fprintf(stderr, "morvane-eval: %s: %s\n", qPrintable(file), error.c_str());
    }
    return history;
}

int WriteTrend(const std::vector<check::DriftPoint>& history, int longestIntervalMonths,
               const QString& jsonFile) {
    const check::DriftModel model = check::FitDrift(history, longestIntervalMonths);
    const check::DayNumber today = Today();
    if (!jsonFile.isEmpty()) {
        std::string error;
        if (!check::ReplaceFile(platform::Utf8FileName(jsonFile), check::DriftJson(model, today),
                                &error)) {
            std::fprintf(stderr, "morvane-eval: trend not written: %s\n", error.c_str());
            return 3;
        }
    }
    std::printf("%s%s\n", check::ForecastSentence(model).c_str(),
                model.Overdue(today) ? " Overdue." : "");
    return 0;
}

}  // namespace eval
