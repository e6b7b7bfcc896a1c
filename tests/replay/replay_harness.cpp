/*
 * Turns a replay into a list of text lines that can be compared with another replay's.
 * FeedConnection cuts a recorded stream into pieces and passes them through a framer to a sink,
 * which hands each packet to the dialog's receiver. The callbacks that DispatchLog installs on
 * that receiver and on the desktop write a line for what they see. Control changes and tones have
 * no callback: they are found by comparing with what was last logged, whenever a line is noted or
 * the log is flushed.
 */
#include "tests/replay/replay_harness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstring>

#include "app/dialog_template.h"
#include "link/stream_framer.h"

namespace replay {
namespace {

constexpr int kRejectToneHz = 3000;
constexpr int kRejectToneMs = 50;

// Keeps a text on one log line with clear ends. Backslashes are doubled first; done later, that
// step would also double the ones added for line feeds and quotes. A text of a, line feed, b
// becomes "a\nb", with a backslash and an n.
QString Quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Two states count as equal when these strings are equal, so a property left out here never shows
// up as a change. A widget of none of the kinds below is described by its enabled state alone.
QString StateOf(const QWidget* w) {
    QString state = w->isEnabled() ? QString() : QStringLiteral("disabled ");
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << Quoted(combo->itemText(i));
        }
        return state + QStringLiteral("items [%1] current %2")
                           .arg(items.join(QLatin1Char(',')))
                           .arg(combo->currentIndex());
    }
    if (const auto* list = qobject_cast<const QListWidget*>(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << Quoted(list->item(i)->text());
        }
        return state + QStringLiteral("items [%1]").arg(items.join(QLatin1Char(',')));
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        return state + Quoted(button->text()) +
               (button->isCheckable() && button->isChecked() ? QStringLiteral(" checked")
                                                             : QString());
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        return state + Quoted(edit->text());
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return state + Quoted(label->text());
    }
    return state;
}

class SocketLikeSink : public FramerSink {
  public:
    SocketLikeSink(ReplayDialog& dlg, DispatchLog& log) : m_dlg(dlg), m_log(log) {}
    void OnPacket(const std::uint8_t* packet, std::int32_t size) override {
        if (!m_dlg.MainReceiver().ReceivePacket(packet, size)) {
            platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
        }
    }
    void OnOversizedPacket(std::int32_t declaredSize) override {
        // Noted before the tone: Note first writes out pending tones, so a tone sounded earlier
        // would stand above the line that explains it.
        m_log.Note(QStringLiteral("oversized packet of %1 bytes skipped").arg(declaredSize));
        platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
    }
    void OnBrokenStream(std::int32_t declaredSize) override {
        m_log.Note(QStringLiteral("broken stream: packet size %1").arg(declaredSize));
        platform::TheDesktop().Beep(kRejectToneHz, kRejectToneMs);
    }

  private:
    ReplayDialog& m_dlg;
    DispatchLog& m_log;
};

}  // namespace

// Snapshot reads m_dlg, so m_dlg must stay declared before m_state. Tones already on the desktop
// are counted as logged and never appear.
DispatchLog::DispatchLog(ReplayDialog& dlg, platform::RecordingDesktop& desktop)
    : m_dlg(dlg), m_desktop(desktop), m_state(Snapshot()), m_beeps(desktop.beeps.size()) {
    m_dlg.m_logging.onCall = [this](const std::string& line) {
        Note(QStringLiteral("  ") + QString::fromStdString(line));
    };
    m_dlg.m_logging.onPacket = [this](const std::uint8_t* data, std::int32_t size) {
        // The type is the four bytes at offset 4; a packet under 8 bytes is logged with type -1
        // instead of being read past its end.
        std::int32_t type = -1;
        if (size >= 8) {
            std::memcpy(&type, data + 4, sizeof type);
        }
        Note(QStringLiteral("packet %1 bytes, type %2").arg(size).arg(type));
    };
    m_dlg.m_logging.onResult = [this](bool accepted) {
        // The window as a person sees it after each packet: the recorded packets came slower
        // than the display refresh, which would have shown every position.
        m_dlg.Session().ShowStreamedValuesNow();
        if (!accepted) {
            Note(QStringLiteral("  rejected"));
        }
    };
    m_desktop.onMessageBox = [this](const QString& text) {
        Note(QStringLiteral("  box ") + Quoted(text));
    };
}

// The callbacks hold this object's address, so the dialog and desktop must outlive the log, which
// clears them here.
DispatchLog::~DispatchLog() {
    m_dlg.m_logging.onCall = nullptr;
    m_dlg.m_logging.onPacket = nullptr;
    m_dlg.m_logging.onResult = nullptr;
    m_desktop.onMessageBox = nullptr;
}

QMap<int, QString> DispatchLog::Snapshot() const {
    QMap<int, QString> state;
    for (const dialog_template::Row& row : dialog_template::Rows()) {
        if (row.id == dialog_template::kStaticId) {
            continue;
        }
        if (const QWidget* w = m_dlg.Control(row.id)) {
            state.insert(row.id, StateOf(w));
        }
    }
    return state;
}

// Changes come out in ascending control id, then the tones, whatever order they happened in since
// the last line.
void DispatchLog::Flush() {
    const QMap<int, QString> now = Snapshot();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_state.value(it.key()) != it.value()) {
            m_lines << QStringLiteral("    [%1] %2").arg(it.key()).arg(it.value());
        }
    }
    m_state = now;
    for (; m_beeps < m_desktop.beeps.size(); ++m_beeps) {
        m_lines << QStringLiteral("    tone %1 Hz %2 ms")
                       .arg(m_desktop.beeps[m_beeps].first)
                       .arg(m_desktop.beeps[m_beeps].second);
    }
}

// Flushing first puts the changes made by the previous call beneath that call's line, not beneath
// this one.
void DispatchLog::Note(const QString& line) {
    Flush();
    m_lines << line;
}

void FeedConnection(ReplayDialog& dlg, DispatchLog& log, const Connection& connection,
                    const std::vector<qsizetype>& cuts) {
    // One framer per connection, as a new connection starts from its first byte.
    StreamFramer framer;
    SocketLikeSink sink(dlg, log);
    const QByteArray stream = connection.Stream();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.constData());
    qsizetype from = 0;
    auto feed = [&](qsizetype to) {
        // Equal cuts give an empty piece, which is skipped. Cuts 3 and 10 in a 12-byte stream feed
        // 3, 7 and 2 bytes; no cut may exceed the stream's size.
        if (to > from && !framer.Broken()) {
            framer.Feed({bytes + from, static_cast<std::size_t>(to - from)}, sink);
        }
        from = to;
    };
    for (qsizetype cut : cuts) {
        feed(cut);
    }
    feed(stream.size());
    if (connection.closedByServer) {
        log.Note(framer.Pending() > 0 ? QStringLiteral("close in the middle of a packet")
                                      : QStringLiteral("close"));
    }
    // Changes caused by the last packet have no later line to bring them out.
    log.Flush();
}

QString DescribeCommand(const QByteArray& packet) {
    if (packet.size() < 12) {
        return QStringLiteral("short packet %1").arg(QString::fromLatin1(packet.toHex()));
    }
    std::int32_t code = 0;
    std::memcpy(&code, packet.constData() + 8, sizeof code);
    QStringList words;
    // Only whole four-byte words are listed: a 22-byte packet gives the words at 12 and 16, and
    // its last two bytes show only in the size.
    for (qsizetype at = 12; at + 4 <= packet.size(); at += 4) {
        std::int32_t word = 0;
        std::memcpy(&word, packet.constData() + at, sizeof word);
        words << QString::number(word);
    }
    return QStringLiteral("command %1 (%2 bytes) %3")
        .arg(code)
        .arg(packet.size())
        .arg(words.join(QLatin1Char(',')));
}

}  // namespace replay
