// TwoFaceDriver: a whole two-face check on the real dialog, unattended: Connect, wait for the
// start-up answers, open "Two-face check...", and for each target press Measure (front face),
// wait for the tool to change face and confirm it, press Measure (back face), wait for the face
// back; then Evaluate and close the window. The tracker is expected to move on to the next
// target by itself (the simulator's two-face world does after the change back).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "check/two_face.h"

class CQuilletDlg;

namespace demo {

class TwoFaceDriver {
  public:
    using Log = std::function<void(const QString& line)>;

    TwoFaceDriver(CQuilletDlg& dialog, Log log, int stepTimeoutMs)
        : m_dlg(dialog), m_log(std::move(log)), m_stepTimeoutMs(stepTimeoutMs) {}

    // Where a picture of the window is saved once it has evaluated (empty: none).
    void SetPicturePath(const QString& path) { m_picturePath = path; }
    // False when a step failed or timed out; Failure() says which and why.
    bool Run(const QString& address);
    const QString& Failure() const { return m_failure; }
    const std::optional<check::two_face::Result>& Result() const { return m_result; }
    // The register's number of the check the evaluation was kept as (none without a register).
    std::optional<std::int64_t> CheckId() const { return m_checkId; }

  private:
    bool WaitFor(const QString& what, const std::function<bool()>& done);
    bool Fail(const QString& why);

    CQuilletDlg& m_dlg;
    Log m_log;
    int m_stepTimeoutMs;
    QString m_failure;
    std::optional<check::two_face::Result> m_result;
    std::optional<std::int64_t> m_checkId;
    QString m_picturePath;
};

}  // namespace demo
