// The certificate of a two-face check (PDF, A4): the tracker, every target with its front and
// back point's two-face error, its parts, standard uncertainty, tolerance and decision, the
// split into the angle system's errors, and the decision rule.
#pragma once

#include <QByteArray>
#include <string>

#include "check/two_face.h"

namespace records {

struct TwoFaceCertificateInput {
    check::two_face::Result result;
    std::string productName = "-";
    std::string serialNumber = "-";
    std::string trackerAddress;
    std::string reflector;
    std::string time;  // when the check was measured, or the evaluation's time, as labelled
    bool timeIsEvaluation = false;
    std::string checkId;  // the register's, or empty
    std::string softwareVersion;
};

// Needs a QGuiApplication (for the fonts). Empty when the PDF cannot be drawn.
QByteArray TwoFaceCertificatePdf(const TwoFaceCertificateInput& input);

// Whole or not at all, as the report is written; on failure reason says why.
bool WriteTwoFaceCertificate(const std::string& path, const TwoFaceCertificateInput& input,
                             std::string* reason);

}  // namespace records
