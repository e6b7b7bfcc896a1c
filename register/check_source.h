// Where the history window reads its checks from: this laptop's register, or the lab
// database with the checks of every laptop (lab/lab_history.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>
#include <vector>

#include "check/judgement.h"

class QSqlQuery;

#include "register/register.h"

namespace records {

class CheckSource {
  public:
    virtual ~CheckSource() = default;

    // One line for people, shown above the table: which checks these are.
    virtual QString Heading() const = 0;
    // Whether a check's certificate can be composed again: only where the texts its report
    // was made of are kept.
    virtual bool ComposesCertificates() const = 0;
    // Whether the checks come from several laptops (the table then names each one's laptop).
    virtual bool FromEveryLaptop() const = 0;

    // Tracker serials that have checks, in text order.
    virtual Result<QStringList> TrackerSerials() = 0;
    // The checks of one tracker of one kind (kAdditiveConstantKind, kTwoFaceKind), newest first.
    virtual Result<std::vector<CheckSummary>> ChecksOfKind(const QString& trackerSerial,
                                                           const QString& kind) = 0;
    // Its additive-constant checks, those the drift and the judgement are made of.
    Result<std::vector<CheckSummary>> ChecksOf(const QString& trackerSerial) {
        return ChecksOfKind(trackerSerial, QString::fromLatin1(kAdditiveConstantKind));
    }
    // Everything kept of one of the checks ChecksOf gave.
    virtual Result<CheckDetail> LoadCheck(const CheckSummary& check) = 0;
    // The checks of every tracker at once of one kind, in brief, for the overview of all of
    // them, as SortByTrackerNewestFirst orders them: at a lab's scale reading every check's
    // summary would take longer than all the rest of the overview.
    virtual Result<std::vector<CheckBrief>> EveryCheckOfKind(const QString& kind) = 0;
    // Those of the additive-constant checks, those the drift and the judgement are made of.
    Result<std::vector<CheckBrief>> EveryCheck() {
        return EveryCheckOfKind(QString::fromLatin1(kAdditiveConstantKind));
    }
    // The summaries of some of those checks (in no particular order).
    virtual Result<std::vector<CheckSummary>> SummariesOf(
        const std::vector<CheckBrief>& checks) = 0;
    // The evaluated measurements, by check uuid, of the additive-constant checks of one
    // tracker (of every tracker for nullopt) that keep them but no current judgement figures:
    // what those checks are judged from.
    virtual Result<std::vector<EvaluatedEntries>> EntriesWithoutFigures(
        const std::optional<QString>& trackerSerial) = 0;
};

// Orders checks by tracker serial (by UTF-16 code unit), each tracker's newest first and of
// checks of the same time the later id, then the later uuid first: as a tracker's history
// lists them. Done here, not by the database, which takes longer to sort 100,000 rows than
// to give them.
void SortByTrackerNewestFirst(std::vector<CheckBrief>& checks);

// Reads the rows of a query of (check uuid, entry, distance, distance_sd, hz, hz_sd, v, v_sd),
// ordered by check and entry, as the checks' evaluated entries; a check without all four
// entries is left out.
std::vector<EvaluatedEntries> ReadEvaluatedEntries(QSqlQuery& query);

// The columns of the checks table, in the register and in the lab, that keep a check's
// judgement figures: the version first, then the figures in the order ReadFigures reads them.
inline constexpr std::array<const char*, 8> kFigureColumns = {
    "figures_version",           "figure_deviation",          "figure_error_scale",
    "figure_distances_variance", "figure_zenith_variance",    "figure_inside_variance",
    "figure_outside_variance",   "figure_sensitivity_squares"};
inline constexpr int kFiguresColumnCount = static_cast<int>(kFigureColumns.size());
// kFigureColumns, comma-separated, as named in an INSERT.
QString FigureColumnList();
// kFigureColumns read from the checks table named c; the version reads null for a check of
// another kind than additive-constant, whose figures are never used.
QString FiguresSelection();
// The figures of the values of kFigureColumns, in their order (nullopt for a null): none unless
// they are all there and of the current version.
std::optional<check::JudgementFigures> FiguresOfValues(
    const std::array<std::optional<double>, kFigureColumns.size()>& values);
// The figures read from FiguresSelection() starting at column first, as FiguresOfValues takes
// them.
std::optional<check::JudgementFigures> ReadFigures(const QSqlQuery& query, int first);
// The values to keep for a check's figures, in the order of kFigureColumns: all null when
// there are none or one is not a number.
QVariantList FigureValues(const std::optional<check::JudgementFigures>& figures);
// An SQL condition on the checks table named c: true exactly for the rows ReadFigures gives
// none for.
QString WithoutCurrentFigures();

// The checks of this laptop's register. The register is used, not owned.
class RegisterChecks : public CheckSource {
  public:
    explicit RegisterChecks(Register& reg,
                            QString heading = QStringLiteral("Checks kept on this laptop"));

    QString Heading() const override { return m_heading; }
    bool ComposesCertificates() const override { return true; }
    bool FromEveryLaptop() const override { return false; }
    Result<QStringList> TrackerSerials() override { return m_register.TrackerSerials(); }
    Result<std::vector<CheckSummary>> ChecksOfKind(const QString& trackerSerial,
                                                   const QString& kind) override {
        return m_register.ChecksOf(trackerSerial, kind);
    }
    Result<CheckDetail> LoadCheck(const CheckSummary& check) override {
        return m_register.LoadCheck(check.id);
    }
    Result<std::vector<CheckBrief>> EveryCheckOfKind(const QString& kind) override {
        return m_register.EveryCheck(kind);
    }
    Result<std::vector<CheckSummary>> SummariesOf(const std::vector<CheckBrief>& checks) override;
    Result<std::vector<EvaluatedEntries>> EntriesWithoutFigures(
        const std::optional<QString>& trackerSerial) override {
        return m_register.EvaluatedEntriesOf(trackerSerial, EntriesOf::ChecksWithoutFigures);
    }

  private:
    Register& m_register;
    QString m_heading;
};

}  // namespace records
