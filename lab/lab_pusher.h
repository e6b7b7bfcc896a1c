// LabPusher: the dialog's pushes to the lab database, on a thread of their own, so that a
// check never waits for the network.
//
// - Push() only asks: it never waits. The thread runs one push at a time (PushRegister, with
//   its own connections to the register file, read-only, and to the lab, both made, used and
//   removed on that thread). A Push() asked for while one runs is followed by exactly one more
//   push once it ends, however often it was asked for meanwhile.
// - Every push ends in a call of `done` on the thread that made the pusher (through its event
//   loop), with the result and the mark of the newest Push() asked for before that push read
//   the register, so that the caller can tell which of its own changes the push saw.
// - The destructor asks the thread to stop and waits for a push in progress (at most the
//   connect time-out of the connection string when the lab does not answer); pushes that
//   were only asked for are dropped, and results not yet delivered are not delivered.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "lab/lab_sync.h"

namespace records {

class LabPusher {
  public:
    using Done = std::function<void(const PushResult& result, int mark)>;

    LabPusher(QString registerPath, QString conninfo, Done done);
    ~LabPusher();
    LabPusher(const LabPusher&) = delete;
    LabPusher& operator=(const LabPusher&) = delete;

    // Asks for a push; mark is handed back with its result.
    void Push(int mark);
    // True while a push runs or is asked for and its result has not been delivered.
    bool Busy() const;

  private:
    void Run();

    const QString m_registerPath;
    const QString m_conninfo;
    Done m_done;
    // Lives on the owner's thread: the results are delivered through it, and die with it.
    std::unique_ptr<QObject> m_receiver;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_asked = false;
    bool m_stopping = false;
    bool m_running = false;
    int m_askedMark = 0;
    int m_posted = 0;  // results sent to the owner's thread and not yet delivered
    std::thread m_thread;
};

}  // namespace records
