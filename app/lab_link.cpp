#include "app/lab_link.h"

#include <QTimer>

#include "lab/lab_conninfo.h"
#include "lab/lab_history.h"
#include "lab/lab_pusher.h"
#include "lab/lab_status.h"
#include "register/register.h"

namespace app {
namespace {

class PushingLabLink : public LabLink {
  public:
    PushingLabLink(const QString& registerPath, const QString& conninfo, const QString& label,
                   std::function<void()> changed)
        : m_conninfo(conninfo), m_status(label), m_changed(std::move(changed)) {
        m_retry.setSingleShot(true);
        m_retry.setInterval(kLabRetryMs);
        QObject::connect(&m_retry, &QTimer::timeout, &m_retry, [this] { Push(); });
        // Made last: its first result may only arrive once everything above is in place.
        m_pusher = std::make_unique<records::LabPusher>(
            registerPath, conninfo,
            [this](const records::PushResult& result, int mark) { Ended(result, mark); });
        Push();
    }

    void CheckMade() override {
        m_status.CheckMade();
        m_changed();
    }
    void Push() override { m_pusher->Push(m_status.ChecksMade()); }
    void SetRetryInterval(int ms) override { m_retry.setInterval(ms); }
    bool Busy() const override { return m_pusher->Busy(); }
    bool UpToDate() const override { return !m_status.Failed() && m_status.Waiting() == 0; }
    QString Text() const override { return m_status.Text(); }
    QString Detail() const override {
        QString detail = m_status.Detail();
        if (m_status.Failed()) {
            detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) +
                      QStringLiteral("Tried again every %1 s and after every Protocol.")
                          .arg(m_retry.interval() / 1000.0);
        }
        return detail;
    }
    std::unique_ptr<records::CheckSource> HistorySource(records::Register& local) override {
        records::LabContact contact = records::LabContact::kNotYet;
        if (m_status.Reached()) {
            contact = records::LabContact::kReached;
        } else if (m_status.Failed()) {
            contact = records::LabContact::kNotReached;
        }
        return records::HistorySource(local, m_conninfo, m_status.LabLabel(), contact);
    }

  private:
    void Ended(const records::PushResult& result, int mark) {
        m_status.PushEnded(result, mark);
        if (m_status.Failed()) {
            m_retry.start();
        } else {
            m_retry.stop();
        }
        m_changed();
    }

    QString m_conninfo;
    records::LabStatus m_status;
    std::function<void()> m_changed;
    QTimer m_retry;
    std::unique_ptr<records::LabPusher> m_pusher;  // last: stopped first
};

}  // namespace

std::optional<QString> LabConnInfoRefusal(const QString& conninfo) {
    QString error;
    if (!records::ParseLabConnInfo(conninfo, &error)) {
        return error;
    }
    return std::nullopt;
}

std::unique_ptr<LabLink> StartLabLink(const QString& registerPath, const QString& conninfo,
                                      std::function<void()> changed) {
    QString error;
    const std::optional<records::LabConnInfo> info = records::ParseLabConnInfo(conninfo, &error);
    if (!info) {
        return nullptr;
    }
    return std::make_unique<PushingLabLink>(registerPath, conninfo, info->label,
                                            std::move(changed));
}

}  // namespace app
