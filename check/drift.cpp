#include "check/drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "check/number_format.h"

namespace check {

namespace {

constexpr double kDaysPerYear = 365.25;

double Years(DayNumber day) {
    return static_cast<double>(day) / kDaysPerYear;
}

DayNumber DayOf(double years, double (*round)(double)) {
    return static_cast<DayNumber>(round(years * kDaysPerYear));
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// Days to civil date and back on the proleptic Gregorian calendar, by 400-year eras.
CivilDate CivilFromDay(DayNumber number) {
    const long z = number + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long dayOfEra = z - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The weighted straight line through the history at a given τ.
struct Line {
    double meanTime = 0;
    double level = 0;
    double slope = 0;
    double sumWeights = 0;
    double sxx = 0;
    double chiSquare = 0;
};

Line FitLine(const std::vector<DriftPoint>& history, double tau) {
    Line line;
    double sumWt = 0;
    double sumWk = 0;
    for (const DriftPoint& point : history) {
        const double w = 1.0 / (point.standardUncertainty * point.standardUncertainty + tau * tau);
        line.sumWeights += w;
        sumWt += w * Years(point.day);
        sumWk += w * point.correctedDeviation;
    }
    line.meanTime = sumWt / line.sumWeights;
    line.level = sumWk / line.sumWeights;
    double sumWdk = 0;
    for (const DriftPoint& point : history) {
        const double w = 1.0 / (point.standardUncertainty * point.standardUncertainty + tau * tau);
        const double dt = Years(point.day) - line.meanTime;
        line.sxx += w * dt * dt;
        sumWdk += w * dt * point.correctedDeviation;
    }
    line.slope = line.sxx > 0 ? sumWdk / line.sxx : 0;
    for (const DriftPoint& point : history) {
        const double w = 1.0 / (point.standardUncertainty * point.standardUncertainty + tau * tau);
        const double residual =
            point.correctedDeviation - line.level - line.slope * (Years(point.day) - line.meanTime);
        line.chiSquare += w * residual * residual;
    }
    return line;
}

// τ with χ²/(n − 2) = 1, where χ²(0)/(n − 2) > 1. χ² of the refitted line falls as τ grows
// (every term of any fixed line does), so a bisection finds it.
double ReproducibilityBeyondStated(const std::vector<DriftPoint>& history, double dof) {
    double low = 0;
    double high = 0;
    for (const DriftPoint& point : history) {
        high = std::max(high, std::abs(point.correctedDeviation) + point.standardUncertainty);
    }
    while (FitLine(history, high).chiSquare > dof) {
        low = high;
        high *= 2;
    }
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double middle = 0.5 * (low + high);
        (FitLine(history, middle).chiSquare > dof ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

// P(|T| ≤ t) for Student's t with dof degrees of freedom, by the closed sums for whole
// degrees of freedom (θ = atan(t/√dof)).
double CentralProbability(double t, int dof) {
    const double theta = std::atan(t / std::sqrt(static_cast<double>(dof)));
    const double c2 = std::cos(theta) * std::cos(theta);
    const double s = std::sin(theta);
    if (dof % 2 == 0) {
        double term = 1;
        double sum = 1;
        for (int j = 2; j <= dof - 2; j += 2) {
            term *= c2 * (j - 1) / j;
            sum += term;
        }
        return s * sum;
    }
    if (dof == 1) {
        return 2 * theta / std::numbers::pi;
    }
    double term = std::cos(theta);
    double sum = term;
    for (int j = 3; j <= dof - 2; j += 2) {
        term *= c2 * (j - 1) / j;
        sum += term;
    }
    return 2 / std::numbers::pi * (theta + s * sum);
}

std::string SignedMicrometres(double mmPerYear) {
    const double um = mmPerYear * 1000;
    return (um >= 0 ? "+" : "") + FormatFixed(um, 1);
}

std::string SignedMillimetres(double mm) {
    return (mm >= 0 ? "+" : "") + FormatFixed(mm, 4);
}

// An uncertainty is rounded up to the printed digit, never down.
std::string UncertaintyMillimetres(double mm) {
    return FormatFixed(std::ceil(mm * 1e4 - 1e-9) / 1e4, 4);
}

}  // namespace

DayNumber DayFromCivil(int year, int month, int day) {
    const long y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::string IsoDate(DayNumber day) {
    const CivilDate date = CivilFromDay(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::optional<DayNumber> ParseIsoDate(const std::string& text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        (text.size() > 10 && text[10] != 'T' && text[10] != ' ')) {
        return std::nullopt;
    }
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return DayFromCivil(year, month, day);
}

DayNumber AddMonths(DayNumber day, int months) {
    const CivilDate date = CivilFromDay(day);
    const int monthIndex = date.year * 12 + (date.month - 1) + months;
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    return DayFromCivil(year, month, std::min(date.day, DaysInMonth(year, month)));
}

double StudentQuantile(double p, int dof) {
    // P(|T| ≤ t) = 2p − 1 rises with t; the quantile of dof = 1 at p = 0.9999 is 3183.
    const double central = 2 * p - 1;
    double low = 0;
    double high = 1;
    while (CentralProbability(high, dof) < central) {
        low = high;
        high *= 2;
    }
    for (int i = 0; i < 200 && high - low > 1e-13 * high; ++i) {
        const double middle = 0.5 * (low + high);
        (CentralProbability(middle, dof) < central ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

double DriftModel::LineAt(double day) const {
    return level + slope.value_or(0) * (day / kDaysPerYear - meanTime);
}

double DriftModel::BandAt(double day) const {
    const double dt = day / kDaysPerYear - meanTime;
    const double ub = slopeUncertainty.value_or(0);
    return quantile * std::sqrt(levelUncertainty * levelUncertainty + dt * dt * ub * ub);
}

DriftModel FitDrift(std::vector<DriftPoint> history, int longestIntervalMonths) {
    DriftModel model;
    model.n = static_cast<int>(history.size());
    if (history.empty()) {
        return model;
    }
    std::sort(history.begin(), history.end(),
              [](const DriftPoint& a, const DriftPoint& b) { return a.day < b.day; });
    model.firstCheck = history.front().day;
    model.lastCheck = history.back().day;
    model.nextDue = AddMonths(model.lastCheck, longestIntervalMonths);

    const int dof = model.n - 2;
    if (dof > 0 && FitLine(history, 0).chiSquare > dof) {
        model.tau = ReproducibilityBeyondStated(history, dof);
    }
    const Line line = FitLine(history, model.tau);
    model.meanTime = line.meanTime;
    model.level = line.level;
    model.levelUncertainty = std::sqrt(1 / line.sumWeights);
    // A slope needs two days; one day's checks give a level only.
    if (model.firstCheck != model.lastCheck && line.sxx > 0) {
        model.slope = line.slope;
        model.slopeUncertainty = std::sqrt(1 / line.sxx);
    }
    model.atLast = model.LineAt(static_cast<double>(model.lastCheck));
    if (dof < 1 || !model.slope) {
        return model;
    }
    model.quantile = StudentQuantile(0.975, dof);
    if (model.n < kMinChecksForDate) {
        return model;
    }
    const double b = *model.slope;
    const double ub = *model.slopeUncertainty;
    const double q = model.quantile;
    const double a2 = b * b - q * q * ub * ub;
    if (!(a2 > 0)) {
        model.reason = NoDateReason::SlopeNotSignificant;
        return model;
    }
    // (b² − q²u²(b))s² + 2bcs + c² − q²u²(a) ≤ 0 with s = t − t̄, c = a − L: between the roots.
    const double limit = b > 0 ? kDriftLimit : -kDriftLimit;
    const double c = model.level - limit;
    const double ua = model.levelUncertainty;
    const double root = q * std::sqrt(ub * ub * c * c + a2 * ua * ua);
    const double s1 = (-b * c - root) / a2;
    const double s2 = (-b * c + root) / a2;
    const double crossing = model.meanTime - c / b;
    const double span = Years(model.lastCheck) - Years(model.firstCheck);
    if (crossing - Years(model.lastCheck) > span) {
        model.reason = NoDateReason::TooFarAhead;
        return model;
    }
    model.reason = NoDateReason::None;
    model.crossing = DayOf(crossing, std::round);
    model.crossingLow = DayOf(model.meanTime + s1, std::floor);
    model.crossingHigh = DayOf(model.meanTime + s2, std::ceil);
    model.nextDue = std::min(model.nextDue, *model.crossingLow);
    return model;
}

std::string ReasonKey(NoDateReason reason) {
    switch (reason) {
        case NoDateReason::None:
            return {};
        case NoDateReason::TooFewChecks:
            return "too few checks";
        case NoDateReason::SlopeNotSignificant:
            return "slope not significant";
        case NoDateReason::TooFarAhead:
            return "too far ahead";
    }
    return {};
}

std::string ForecastSentence(const DriftModel& model) {
    const std::string due = "; next check due " + IsoDate(model.nextDue) + ".";
    switch (model.reason) {
        case NoDateReason::None:
            return "At " + SignedMicrometres(*model.slope) + " µm a year the deviation reaches " +
                   SignedMillimetres(*model.slope > 0 ? kDriftLimit : -kDriftLimit) + " mm on " +
                   IsoDate(*model.crossing) + " (95 %: " + IsoDate(*model.crossingLow) + " to " +
                   IsoDate(*model.crossingHigh) + ")" + due;
        case NoDateReason::TooFewChecks:
            return "No forecast: " + std::to_string(model.n) +
                   (model.n == 1 ? " check" : " checks") + ", a forecast needs " +
                   std::to_string(kMinChecksForDate) + due;
        case NoDateReason::SlopeNotSignificant:
            return "No significant drift: the deviation stays at " +
                   SignedMillimetres(model.level) + " ± " +
                   UncertaintyMillimetres(2 * model.levelUncertainty) + " mm" + due;
        case NoDateReason::TooFarAhead:
            return "No forecast: at " + SignedMicrometres(*model.slope) +
                   " µm a year the limit lies further ahead than the history spans" + due;
    }
    return {};
}

}  // namespace check
