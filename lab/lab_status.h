// What the dialog says about the lab register, in a few words beside the result:
//
//   "Lab register: reaching lab-db:5432"       the first push has not ended yet
//   "Lab register: up to date"                 the lab holds every check of this laptop
//   "Lab register: 2 checks waiting"           checks the lab does not hold yet
//   "Lab register: cannot reach lab-db:5432 — checks kept on this laptop"
//   "Lab register: lab-db:5432 refused the push — checks kept on this laptop"
//   "Lab register: this laptop's register cannot be read — nothing pushed"
//
// How "waiting" is counted: the last push that reached the lab says how many of the register's
// checks the lab lacked when it ended; to that come the checks made in this window since that
// push read the register (each push carries the count of checks made before it started). So
// a Protocol shows "1 check waiting" at once, and its push brings "up to date". Checks made by
// another program on the same register count from the next push that reaches the lab on.
//
// The full reason of a failure goes into Detail(), for a tool tip.
#pragma once

#include <QString>

#include "lab/lab_sync.h"

namespace records {

class LabStatus {
  public:
    explicit LabStatus(QString labLabel);

    // A check was kept in the register.
    void CheckMade() { ++m_checksMade; }
    // The mark to push with: the checks made so far.
    int ChecksMade() const { return m_checksMade; }
    // A push ended; checksMadeBefore is the mark it was asked with.
    void PushEnded(const PushResult& result, int checksMadeBefore);

    // Whether the last push ended without reaching the lab, or was refused (try again later).
    bool Failed() const { return m_ended && m_last != PushStatus::kUpToDate; }
    // Whether the last push reached the lab (it was up to date or the lab refused rows).
    bool Reached() const { return m_ended && m_reachedLast; }
    // Checks of this laptop the lab lacks, -1 while no push has reached the lab.
    int Waiting() const;

    QString Text() const;
    QString Detail() const;
    const QString& LabLabel() const { return m_label; }

  private:
    QString m_label;
    int m_checksMade = 0;
    bool m_ended = false;
    PushStatus m_last = PushStatus::kFailed;
    bool m_reachedLast = false;
    bool m_registerUnreadable = false;
    QString m_message;
    // At the last push that reached the lab.
    int m_waitingAtContact = -1;
    int m_checksMadeAtContact = 0;
};

}  // namespace records
