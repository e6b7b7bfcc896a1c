// morvane-eval's two-face path: a two-face series file evaluated, its judgement printed and,
// on request, written as JSON and as a certificate.
#pragma once

#include <QString>
#include <optional>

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

// Check checkId of the register at registerPath (the user's when empty) when it is a two-face
// check: evaluated again from its stored readings under its own settings, its judgement
// printed and, on request, written as JSON and as its certificate, numbered and re-issued
// (the text report is the additive-constant check's: none is written). The exit status, 4
// when the judgement differs from the one recorded; nullopt for a check of another kind or
// one that cannot be read, which the additive-constant path answers.
std::optional<int> ReissueStoredTwoFace(const QString& registerPath, const QString& checkId,
                                        const QString& pdfPath, const QString& jsonPath);

}  // namespace eval
