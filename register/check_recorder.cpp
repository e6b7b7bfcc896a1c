#include "register/check_recorder.h"

namespace records {

CheckRecorder::CheckRecorder(Register* reg, QString programVersion, Tell tell)
    : m_register(reg), m_programVersion(std::move(programVersion)), m_tell(std::move(tell)) {}

void CheckRecorder::Fail(const RegisterError& error) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    if (m_tell) {
        m_tell(CheckGoesOnText(error));
    }
}

std::optional<SeriesRecord> CheckRecorder::SeriesToResume() {
    while (Active()) {
        Result<std::optional<SeriesRecord>> found = m_register->FindOpenSeries();
        if (!found) {
            Fail(found.Error());
            break;
        }
        if (!found.Value()) {
            break;
        }
        if (!found.Value()->measurements.empty()) {
            return std::move(found).Value();
        }
        // Nothing to resume: put aside, so that the search goes on to older ones.
        if (const Status discarded = m_register->DiscardSeries(found.Value()->id); !discarded) {
            Fail(discarded.Error());
        }
    }
    return std::nullopt;
}

bool CheckRecorder::Resume(const SeriesRecord& series) {
    if (!Active()) {
        return false;
    }
    const Result<SeriesRecord> resumed = m_register->ResumeSeries(series.id);
    if (!resumed) {
        Fail(resumed.Error());
        return false;
    }
    m_seriesId = series.id;
    m_seriesProtocolled = false;
    return true;
}

void CheckRecorder::Decline(const SeriesRecord& series) {
    if (!Active()) {
        return;
    }
    if (const Status discarded = m_register->DiscardSeries(series.id); !discarded) {
        Fail(discarded.Error());
    }
}

void CheckRecorder::Stored(std::size_t entry, const MeasurementResult& measurement,
                           const check::StoreContext& context) {
    if (!Active()) {
        return;
    }
    if (m_seriesId == 0) {
        SeriesStart start;
        start.trackerAddress = context.trackerAddress;
        start.productName = context.productName;
        start.trackerSerial = context.trackerSerial;
        start.target = context.target;
        start.targetSerial = context.targetSerial;
        start.stabilityControl = context.stabilityControl;
        const StoredMeasurement first{measurement, context.temperature, context.pressure,
                                      context.humidity, context.weather};
        const Result<qint64> started =
            m_register->StartSeriesWith(start, static_cast<int>(entry), first);
        if (!started) {
            Fail(started.Error());
            return;
        }
        m_seriesId = started.Value();
        m_seriesProtocolled = false;
        return;
    }
    const StoredMeasurement stored{measurement, context.temperature, context.pressure,
                                   context.humidity, context.weather};
    if (const Status done =
            m_register->StoreMeasurement(m_seriesId, static_cast<int>(entry), stored);
        !done) {
        Fail(done.Error());
    }
}

void CheckRecorder::Protocolled(const MeasurementSeries& series, const check::ReportTexts& texts,
                                const check::ComposedReport& report) {
    m_lastCheckId = 0;
    if (!Active() || m_seriesId == 0) {
        return;
    }
    const Result<qint64> recorded =
        m_register->RecordCheck(m_seriesId, series, texts, report, m_programVersion);
    if (!recorded) {
        Fail(recorded.Error());
        return;
    }
    m_seriesProtocolled = true;
    ++m_checksKept;
    m_lastCheckId = recorded.Value();
}

void CheckRecorder::Removed(std::size_t entry) {
    if (!Active() || m_seriesId == 0) {
        return;
    }
    const Result<int> removed = m_register->RemoveLast(m_seriesId);
    if (!removed) {
        Fail(removed.Error());
    } else if (removed.Value() != static_cast<int>(entry)) {
        Fail({Fault::Refused, QStringLiteral("The check register removed measurement %1 instead "
                                             "of measurement %2.")
                                  .arg(removed.Value())
                                  .arg(entry)});
    }
}

void CheckRecorder::NewSeries() {
    if (!Active() || m_seriesId == 0) {
        m_seriesId = 0;
        return;
    }
    if (!m_seriesProtocolled) {
        if (const Status discarded = m_register->DiscardSeries(m_seriesId); !discarded) {
            Fail(discarded.Error());
        }
    }
    m_seriesId = 0;
    m_seriesProtocolled = false;
}

}  // namespace records
