#include "lab/lab_pusher.h"

#include <QMetaObject>

namespace records {

LabPusher::LabPusher(QString registerPath, QString conninfo, Done done)
    : m_registerPath(std::move(registerPath)),
      m_conninfo(std::move(conninfo)),
      m_done(std::move(done)),
      m_receiver(std::make_unique<QObject>()) {
    m_thread = std::thread([this] { Run(); });
}

LabPusher::~LabPusher() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // Results still queued on the owner's thread go with their receiver.
    m_receiver.reset();
}

void LabPusher::Push(int mark) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_asked = true;
        m_askedMark = mark;
    }
    m_wake.notify_one();
}

bool LabPusher::Busy() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked || m_running || m_posted > 0;
}

void LabPusher::Run() {
    for (;;) {
        int mark = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_asked || m_stopping; });
            if (m_stopping) {
                return;
            }
            // Taken before the push reads the register: every change the caller made before
            // asking with this mark is in what the push sees.
            m_asked = false;
            m_running = true;
            mark = m_askedMark;
        }
        const PushResult result = PushRegister(m_registerPath, m_conninfo);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
            ++m_posted;
        }
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this, result, mark] {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    --m_posted;
                }
                m_done(result, mark);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace records
