// morvane-eval's two-face path: a two-face series file evaluated, its judgement printed and,
// on request, written as JSON and as a certificate.
#pragma once

#include <QString>

#include "check/two_face.h"

namespace eval {

struct TwoFaceRequest {
    QString seriesPath;
    QString jsonPath;  // empty: no JSON
    QString pdfPath;   // empty: no certificate
    check::two_face::Settings settings;
    std::string productName = "-";
    std::string serialNumber = "-";
    std::string trackerAddress;
    std::string reflector;
};

// The exit status: 0 OK, 1 NOT OK, 2 refused (nothing written), 3 a file not written,
// 5 No decision.
int EvaluateTwoFace(const TwoFaceRequest& request);

}  // namespace eval
