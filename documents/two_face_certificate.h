// The certificate of a two-face check (PDF, A4), in the frame every certificate of this tool
// has (documents/certificate_sheet.h: the lab and its customer, the number, "Page N of M",
// dates with their UTC offset, traceability, the signatures, the end mark): the tracker,
// every target with its front and back point's two-face error, its parts, standard
// uncertainty, tolerance and decision, the split into the angle system's errors, and the
// decision rule.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>
#include <string>

#include "check/two_face.h"
#include "documents/certificate.h"
#include "register/register.h"

namespace records {

struct TwoFaceCertificateInput {
    check::two_face::Result result;
    std::string productName = "-";
    std::string serialNumber = "-";
    std::string trackerAddress;
    std::string reflector;
    std::string softwareVersion;  // empty: this build's

    CertificateFrame frame;
    // The register's check id with the lab's prefix; nullopt for a check that has none.
    std::optional<std::string> number;
    // When the targets were measured, where that is known (with its UTC offset); otherwise
    // the certificate gives the evaluation's date, labelled as such.
    std::optional<QDateTime> measuredAt;
    QDateTime evaluatedAt = QDateTime::currentDateTime();
    QDateTime issuedAt = QDateTime::currentDateTime();
    // A certificate made again for a check that had one already (history, --check ID).
    bool reissue = false;
};

// The certificate of a two-face check kept in a register, issued again: its stored readings
// evaluated again under the settings it was judged under, so that it carries the figures of
// its stored record (the same bytes of JSON, check/two_face_json.h, while the evaluation is
// unchanged), numbered under frame, with the check's own date as the measurement date and the
// version of the program that made it. nullopt with a reason for a check of another kind or
// readings that cannot be evaluated.
std::optional<TwoFaceCertificateInput> StoredTwoFaceCertificate(const CheckDetail& check,
                                                                std::string* refusal,
                                                                const CertificateFrame& frame = {});

// Needs a QGuiApplication (for the fonts). Empty when the PDF cannot be drawn.
QByteArray TwoFaceCertificatePdf(const TwoFaceCertificateInput& input);

// Whole or not at all, as the report is written; on failure reason says why.
bool WriteTwoFaceCertificate(const std::string& path, const TwoFaceCertificateInput& input,
                             std::string* reason);

}  // namespace records
