// CheckRun: the measurement series of one additive-constant check, Store's guidance from
// stand to stand (first inside, outside, and with "stability control" the second inside),
// and Protocol. It knows nothing of the tracker link: the tracker session decides when a
// Store or Protocol may run and hands over what they need.
//
// Beyond storing: a measurement that does not fit its stand is refused before it is stored
// (check/plausibility.h); the last measurement can be taken back and a new series started;
// a stored series that has not gone into a protocol is not thrown away without a question;
// the result of a Protocol is shown in the window.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/check_journal.h"
#include "check/check_view.h"
#include "check/evaluation.h"
#include "check/judgement.h"
#include "check/measurement_series.h"

namespace check {

// The texts of the window that go into the report, as shown there.
struct ProtocolInputs {
    QString compensation;
    QString ipAddress;
    QString productName;
    QString serialNumber;
    QString target;
    QString targetSerial;
    QString temperature;
    QString humidity;
    QString pressure;
};

class CheckRun {
  public:
    // What Store asked of the operator.
    enum class Guidance {
        None,            // go on at this stand
        ChangePosition,  // the stand is done: its picture and "Change position!" were shown
        EndOfSeries,     // the series is complete: Protocol may run
        Refused,         // the measurement does not fit its stand and was not stored
    };

    // Extra lines for the result display, from the series and its evaluation (for example
    // remarks on the geometry of the check).
    using ResultNotes =
        std::function<std::vector<std::string>(const MeasurementSeries&, const Evaluation&)>;

    explicit CheckRun(ICheckView& view) : m_view(view) {}

    // Keeps every Store, Remove last, New series and Protocol from now on (nullptr: nothing
    // is kept).
    void SetJournal(ICheckJournal* journal) { m_journal = journal; }

    // Judges the measurement against its stand; if it fits, appends it, lists it and shows
    // the next stand. A refusal is told in a box that says what to do. The "stability
    // control" choice is read only when the fourth measurement is stored. A box runs a
    // nested event loop; the caller checks afterwards whether the link survived it. The
    // journal has kept the measurement, with the context, before its line is listed.
    Guidance Store(const MeasurementResult& measurement, bool stabilityControl,
                   const StoreContext& context = {});

    // Takes the last stored measurement back: off the series and the list; the picture and
    // the status line show what to measure next. False when nothing is stored.
    bool RemoveLast();
    // Throws the series away (after asking, when it has not gone into a protocol) and starts
    // again at the first inside stand. False when the operator kept the series.
    bool NewSeries();
    // True when the stored series may go: nothing stored, its protocol written since it last
    // changed, or the operator agreed to throw it away (yesCaption names that choice).
    bool MayDiscard(const QString& yesCaption);
    // The window is to close: asks as MayDiscard does. A series the operator agreed to throw
    // away is put aside in the journal as a new series would put it (the register keeps it,
    // marked discarded), so that the next start does not offer it for resuming.
    bool MayClose(const QString& yesCaption);

    // Evaluates the series, writes the report file and the companion document (the
    // certificate) beside it, opens the report and shows the result in the window. A series
    // that cannot be judged, a compensation that is not a number, or a report that cannot be
    // written, is told to the operator and shown as no verdict; the status line claims
    // "Protocol created" only for a report that is on disk, and a companion that fails does
    // not hold the report back. The journal keeps the check only once its report is on disk.
    // True when the report is written.
    bool Protocol(const ProtocolInputs& inputs);
    void SetResultNotes(ResultNotes notes) { m_notes = std::move(notes); }
    // The lab's settings for the judgement (judgement_settings.h). Settings that were refused
    // (nullopt) make Protocol refuse with the reason given here, so that a check is never
    // judged under a rule the lab did not set.
    void SetJudgementSettings(std::optional<JudgementSettings> settings, std::string refusal = {}) {
        m_judgementSettings = std::move(settings);
        m_judgementRefusal = std::move(refusal);
    }
    // Writes the document that goes with a written report (the certificate): true with the
    // path it was written to, false with a reason when it could not be written.
    using Companion =
        std::function<bool(const ComposedReport&, const ReportTexts&, const MeasurementSeries&,
                           std::string* path, std::string* reason)>;
    void SetCompanion(Companion companion) { m_companion = std::move(companion); }

    // Takes over a series stored earlier (a check resumed after a restart): lists its lines
    // and shows the picture of the stand its next measurement belongs to, as if each entry
    // had been stored here, without a box.
    void Resume(const MeasurementSeries& series, bool stabilityControl);

    // The picture of the stand the next measurement belongs to (of the last stand once the
    // series has ended).
    QString NextStandPicture() const;

    const MeasurementSeries& Series() const { return m_series; }
    // True once Store has ended the series (Protocol is then offered).
    bool SeriesEnded() const { return m_seriesEnded; }
    // True when the series as it stands has gone into a protocol.
    bool Reported() const { return m_reported; }

  private:
    // The series changed: an earlier result no longer belongs to it.
    void Changed();

    ICheckView& m_view;
    ICheckJournal* m_journal = nullptr;
    Companion m_companion;
    MeasurementSeries m_series;
    bool m_seriesEnded = false;
    // The "stability control" choice as the fourth measurement was stored.
    bool m_stabilityAtFourth = false;
    bool m_reported = false;
    ResultNotes m_notes;
    std::optional<JudgementSettings> m_judgementSettings = JudgementSettings{};
    std::string m_judgementRefusal;
};

}  // namespace check
