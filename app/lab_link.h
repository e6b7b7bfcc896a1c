// The dialog and the lab register: the pushes of this laptop's register to the lab database
// (at start, after every Protocol, and again every minute while they fail), what the window
// says of them in one line beside the result, and which checks the history shows.
//
// The pushes run on a thread of their own (lab/lab_pusher.h); nothing here waits for the
// network, so a check never does. A build without libpq has no lab register: StartLabLink
// then refuses every connection string.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "register/check_source.h"

namespace app {

// Minutes between tries while the pushes fail.
inline constexpr int kLabRetryMs = 60 * 1000;

class LabLink {
  public:
    virtual ~LabLink() = default;

    // A check was kept in the register (it is counted as waiting until a push has sent it).
    virtual void CheckMade() = 0;
    // Asks for a push; a push in progress is followed by another.
    virtual void Push() = 0;
    // For tests: the time between tries while the pushes fail.
    virtual void SetRetryInterval(int ms) = 0;
    // A push runs or is asked for, or its result has not been shown yet.
    virtual bool Busy() const = 0;
    // The last push ended with the lab holding every check of the register, and no check was
    // made since.
    virtual bool UpToDate() const = 0;
    // The line the window shows ("Lab register: up to date") and the reason behind it.
    virtual QString Text() const = 0;
    virtual QString Detail() const = 0;
    // The checks the history shows: the lab's when it can be read, else those of local.
    virtual std::unique_ptr<records::CheckSource> HistorySource(records::Register& local) = 0;
};

// Why this connection string cannot be used for the lab (a password in it, a string libpq
// cannot read, no lab register in this build); nullopt when it can.
std::optional<QString> LabConnInfoRefusal(const QString& conninfo);

// Starts pushing registerPath to the lab at conninfo (checked by LabConnInfoRefusal): the
// first push is asked for at once. changed is called on this thread whenever Text() or
// Detail() changed.
std::unique_ptr<LabLink> StartLabLink(const QString& registerPath, const QString& conninfo,
                                      std::function<void()> changed);

}  // namespace app
