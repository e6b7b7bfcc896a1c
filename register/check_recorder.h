// CheckRecorder: the check run's journal in the register. Every Store, undo, new series and
// Protocol of the dialog becomes a committed row before the dialog goes on. When the register
// fails (or could not be opened at all), the operator is told once, in plain words, and from
// then on the recorder keeps nothing more: the check goes on and its report file is written,
// and the register is never left holding a series with a gap.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "check/check_journal.h"
#include "register/register.h"

namespace records {

class CheckRecorder final : public check::ICheckJournal {
  public:
    using Tell = std::function<void(const QString& text)>;

    // reg may be nullptr (no register: nothing is kept). tell shows a text to the operator.
    CheckRecorder(Register* reg, QString programVersion, Tell tell);

    // False once nothing more is kept.
    bool Active() const { return m_register != nullptr && !m_failed; }
    // The series being kept (0: none yet).
    qint64 SeriesId() const { return m_seriesId; }
    // The checks this recorder has kept since it was made.
    int ChecksKept() const { return m_checksKept; }
    // The register's id of the check the last Protocol kept (0: none yet, or that Protocol
    // was not kept), so that no certificate is numbered by an earlier check.
    qint64 LastCheckId() const { return m_lastCheckId; }

    // The open series a program that ended unexpectedly left, to be offered for resuming;
    // one without measurements is put aside here without asking.
    std::optional<SeriesRecord> SeriesToResume();
    // The offer taken: the next Store continues that series.
    bool Resume(const SeriesRecord& series);
    // The offer declined: the series is marked discarded (its rows stay).
    void Decline(const SeriesRecord& series);

    // check::ICheckJournal
    void Stored(std::size_t entry, const MeasurementResult& measurement,
                const check::StoreContext& context) override;
    void Protocolled(const MeasurementSeries& series, const check::ReportTexts& texts,
                     const check::ComposedReport& report) override;
    void Removed(std::size_t entry) override;
    void NewSeries() override;

  private:
    void Fail(const RegisterError& error);

    Register* m_register;
    QString m_programVersion;
    Tell m_tell;
    bool m_failed = false;
    qint64 m_seriesId = 0;
    bool m_seriesProtocolled = false;
    int m_checksKept = 0;
    qint64 m_lastCheckId = 0;
};

}  // namespace records
