// The two-face check's window, opened from the dialog while connected, on the same session:
// the targets with their readings and two-face errors, the prompt of the step, the one guided
// button, a target added, the evaluation with its certificate. The run (check/two_face_run.h)
// decides every step; this window shows it and hands it the operator's presses.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include "check/two_face_run.h"
#include "documents/certificate.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace dialogs {

// Object names of the controls, for code that drives the window as its operator does.
inline constexpr const char* kTwoFaceStepName = "twoFaceStep";
inline constexpr const char* kTwoFaceAddName = "twoFaceAdd";
inline constexpr const char* kTwoFaceNewTargetName = "twoFaceNewTarget";
inline constexpr const char* kTwoFaceEvaluateName = "twoFaceEvaluate";
inline constexpr const char* kTwoFacePromptName = "twoFacePrompt";
inline constexpr const char* kTwoFaceResultName = "twoFaceResult";
inline constexpr const char* kTwoFaceTableName = "twoFaceTable";

inline constexpr const char* kTwoFaceCertificateFileName = "two_face_certificate.pdf";

// What the certificate names besides the readings.
struct TwoFaceTexts {
    QString productName;
    QString trackerSerial;
    QString trackerAddress;
    QString reflector;
    // The lab, customer and traceability the certificate is issued under.
    records::CertificateFrame frame;
};

class TwoFaceWindow : public QDialog {
  public:
    TwoFaceWindow(check::two_face::ITracker& tracker, check::two_face::IJournal* journal,
                  TwoFaceTexts texts, check::two_face::Settings settings = {},
                  QWidget* parent = nullptr);

    check::two_face::Run& Run() { return m_run; }
    // Shows the run's state again; after every answer handed to the run.
    void Refresh();
    // Evaluates what is measured, keeps it as a check through the journal, shows the result and
    // writes the certificate, numbered by that check, beside the text report
    // (two_face_certificate.pdf in the current folder).
    void Evaluate();
    const std::optional<check::two_face::Result>& LastResult() const { return m_result; }
    // The register's number of the check the last evaluation was kept as (nullopt: not kept).
    std::optional<std::int64_t> LastCheckId() const { return m_checkId; }

  private:
    check::two_face::Run m_run;
    check::two_face::IJournal* m_journal;
    TwoFaceTexts m_texts;
    std::optional<check::two_face::Result> m_result;
    std::optional<std::int64_t> m_checkId;
    // When the first reading came: the certificate's measurement date.
    std::optional<QDateTime> m_measuredAt;
    QLabel* m_prompt = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_step = nullptr;
    QLineEdit* m_newTarget = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_evaluate = nullptr;
    QLabel* m_resultText = nullptr;
};

}  // namespace dialogs
