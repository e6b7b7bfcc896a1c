// The tool's reactions to the tracker's answers, each a forwarder to the session.
//
// Addresses passed in point into the transport's receive buffer, which the next packet may
// overwrite while a reaction's message box runs its nested event loop: every record is
// copied out before the session sees it. The decoder hands over only packets long enough
// for the record (its handler table takes the minimum lengths from their sizes).
#include "control/my_tracker_receive.h"

#include <cstddef>

#include "control/tracker_session.h"
#include "link/packet_reader.h"

using TrackerApi::CopyRecord;

CMyTrackerReceive::CMyTrackerReceive() = default;

void CMyTrackerReceive::OnCommandAnswer(const std::uint8_t* packet) {
    if (m_session != nullptr) {
        m_session->OnCommandAnswer(CopyRecord<TrackerApi::AnswerHeader>(packet));
    }
}

void CMyTrackerReceive::OnErrorAnswer(const std::uint8_t* packet) {
    if (m_session != nullptr) {
        m_session->OnErrorAnswer(CopyRecord<TrackerApi::ErrorPacket>(packet));
    }
}

void CMyTrackerReceive::OnSystemStatusChange(const std::uint8_t* packet) {
    if (m_session != nullptr) {
        m_session->OnSystemStatusChange(CopyRecord<TrackerApi::SystemStatusChangePacket>(packet));
    }
}

void CMyTrackerReceive::OnSingleMeasurementAnswer(const std::uint8_t* packet) {
    if (m_session != nullptr) {
        m_session->OnSingleMeasurement(CopyRecord<TrackerApi::SingleMeasurementPacket>(packet));
    }
}

// Up to a thousand a second. The three numbers are read one by one: a record copied whole and
// read back at once makes each read wait for the copy's stores.
void CMyTrackerReceive::OnReflectorPosAnswer(const std::uint8_t* packet) {
    using TrackerApi::ReflectorPosPacket;
    if (m_session != nullptr) {
        const TrackerApi::PacketReader fields(packet, sizeof(ReflectorPosPacket));
        m_session->OnReflectorPosition(fields.f64(offsetof(ReflectorPosPacket, hz)),
                                       fields.f64(offsetof(ReflectorPosPacket, v)),
                                       fields.f64(offsetof(ReflectorPosPacket, distance)));
    }
}

void CMyTrackerReceive::OnGetUnitsAnswer(const TrackerApi::UnitSettings* units) {
    if (m_session != nullptr) {
        m_session->OnUnits(CopyRecord<TrackerApi::UnitSettings>(units));
    }
}

void CMyTrackerReceive::OnInitializeAnswer() {
    if (m_session != nullptr) {
        m_session->OnInitialized();
    }
}

void CMyTrackerReceive::OnSetMeasurementModeAnswer() {
    if (m_session != nullptr) {
        m_session->OnMeasurementModeSet();
    }
}

void CMyTrackerReceive::OnGetMeasurementModeAnswer(std::int32_t mode) {
    if (m_session != nullptr) {
        m_session->OnMeasurementMode(mode);
    }
}

void CMyTrackerReceive::OnSetReflectorAnswer() {
    if (m_session != nullptr) {
        m_session->OnReflectorSet();
    }
}

void CMyTrackerReceive::OnGetReflectorAnswer(std::int32_t reflectorId) {
    if (m_session != nullptr) {
        m_session->OnReflector(reflectorId);
    }
}

void CMyTrackerReceive::OnGetReflectorsAnswer(std::int32_t total, std::int32_t reflectorId,
                                              std::int32_t, double, const char16_t* name) {
    if (m_session != nullptr) {
        m_session->OnReflectorEntry(total, reflectorId, name);
    }
}

void CMyTrackerReceive::OnGetSystemSettingsAnswer(const TrackerApi::SystemSettings* settings) {
    if (m_session != nullptr) {
        m_session->OnSystemSettings(CopyRecord<TrackerApi::SystemSettings>(settings));
    }
}

void CMyTrackerReceive::OnPositionRelativeHVAnswer() {
    if (m_session != nullptr) {
        m_session->OnTurned();
    }
}

void CMyTrackerReceive::OnFindReflectorAnswer() {
    if (m_session != nullptr) {
        m_session->OnReflectorFound();
    }
}

void CMyTrackerReceive::OnChangeFaceAnswer() {
    if (m_session != nullptr) {
        m_session->OnFaceChanged();
    }
}

void CMyTrackerReceive::OnGetFaceAnswer(std::int32_t face) {
    if (m_session != nullptr) {
        m_session->OnFace(face);
    }
}

void CMyTrackerReceive::OnGetLongSystemParamAnswer(std::int32_t value) {
    if (m_session != nullptr) {
        m_session->OnInclinationParam(value);
    }
}

void CMyTrackerReceive::OnGetTrackerInfoAnswer(std::int32_t, const char16_t* productName,
                                               std::int32_t serialNumber, std::int32_t, bool, bool,
                                               bool, double, double, double, std::int32_t,
                                               std::int32_t, double, double, std::int32_t,
                                               std::int32_t, std::int32_t) {
    if (m_session != nullptr) {
        m_session->OnTrackerInfo(productName, serialNumber);
    }
}
