// Where the history window reads its checks from: this laptop's register, or the lab
// database with the checks of every laptop (lab/lab_history.h).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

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
    // The evaluated measurements of the tracker's checks that keep them, by check uuid.
    virtual Result<std::vector<EvaluatedEntries>> EvaluatedEntriesOf(
        const QString& trackerSerial) = 0;
    // The same of every tracker at once, for the overview of all of them: the checks of one
    // kind by tracker serial in text order, each tracker's newest first.
    virtual Result<std::vector<CheckSummary>> EveryCheckOfKind(const QString& kind) = 0;
    Result<std::vector<CheckSummary>> EveryCheck() {
        return EveryCheckOfKind(QString::fromLatin1(kAdditiveConstantKind));
    }
    virtual Result<std::vector<EvaluatedEntries>> EveryEvaluatedEntries() = 0;
};

// Reads the rows of a query of (check uuid, entry, distance, distance_sd, hz, hz_sd, v, v_sd),
// ordered by check and entry, as the checks' evaluated entries; a check without all four
// entries is left out.
std::vector<EvaluatedEntries> ReadEvaluatedEntries(QSqlQuery& query);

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
    Result<std::vector<EvaluatedEntries>> EvaluatedEntriesOf(
        const QString& trackerSerial) override {
        return m_register.EvaluatedEntriesOf(trackerSerial);
    }
    Result<std::vector<CheckSummary>> EveryCheckOfKind(const QString& kind) override {
        return m_register.EveryCheck(kind);
    }
    Result<std::vector<EvaluatedEntries>> EveryEvaluatedEntries() override {
        return m_register.EvaluatedEntriesOf(std::nullopt);
    }

  private:
    Register& m_register;
    QString m_heading;
};

}  // namespace records
