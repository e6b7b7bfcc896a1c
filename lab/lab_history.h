// The lab's checks for the history window: every laptop's checks of a tracker, read from the
// lab database on the thread that opens it (the window's), and the choice between them and
// this laptop's own.
//
// The lab keeps each check's report bytes, its figures and the measurements it evaluated, not
// the texts the report was made of: its checks can be opened, saved and exported, but their
// certificate is made on the laptop that did the check.
#pragma once

#include <QString>
#include <memory>

#include "lab/lab_conninfo.h"
#include "register/check_source.h"

namespace records {

class LabChecks : public CheckSource {
  public:
    // Connects to the lab (within the connection string's connect time-out) and makes sure it
    // holds the register's tables. nullptr, with the reason in *error, when it cannot.
    static std::unique_ptr<LabChecks> Open(const QString& conninfo, QString* error);
    ~LabChecks() override;
    LabChecks(const LabChecks&) = delete;
    LabChecks& operator=(const LabChecks&) = delete;

    QString Heading() const override;
    bool ComposesCertificates() const override { return false; }
    bool FromEveryLaptop() const override { return true; }
    Result<QStringList> TrackerSerials() override;
    Result<std::vector<CheckSummary>> ChecksOfKind(const QString& trackerSerial,
                                                   const QString& kind) override;
    Result<CheckDetail> LoadCheck(const CheckSummary& check) override;
    Result<std::vector<CheckBrief>> EveryCheckOfKind(const QString& kind) override;
    Result<std::vector<CheckSummary>> SummariesOf(const std::vector<CheckBrief>& checks) override;
    Result<std::vector<EvaluatedEntries>> EntriesWithoutFigures(
        const std::optional<QString>& trackerSerial) override;

  private:
    LabChecks(QString connection, QString label);
    RegisterError ErrorOf(const QString& what, const QSqlError& error) const;

    QString m_connection;
    QString m_label;
};

// What the dialog knows of the lab from its pushes.
enum class LabContact {
    kReached,     // the last push reached it
    kNotReached,  // the last push could not reach it
    kNotYet,      // no push has ended yet
};

// The checks the history window shows: the lab's when its last push reached the lab and it
// can be read now, else this laptop's own, with a heading that says why. The lab is not tried
// when the last push could not reach it, so that opening the history never waits for a
// connect time-out. local is used, not owned.
std::unique_ptr<CheckSource> HistorySource(Register& local, const QString& conninfo,
                                           const QString& labLabel, LabContact contact);

}  // namespace records
