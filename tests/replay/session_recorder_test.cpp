// SessionRecorder cuts the bytes of each read into the same packet lines as CutIntoPackets
// cuts the whole stream, however the reads fall, and ends a lost connection with "close".
#include "recording/session_recorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include "recording/session_file.h"

namespace {

using replay::Connection;
using replay::Session;

QByteArray Packet(std::int32_t size, char fill) {
    QByteArray bytes(size, fill);
    std::memcpy(bytes.data(), &size, sizeof size);
    return bytes;
}

void Receive(const QByteArray& bytes, std::mt19937& random) {
    std::uniform_int_distribution<qsizetype> piece(1, 60);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min(piece(random), bytes.size() - at);
        linktap::BytesReceived(reinterpret_cast<const std::uint8_t*>(bytes.constData() + at),
                               static_cast<std::size_t>(n));
        at += n;
    }
}

TEST(SessionRecorder, WritesWhatCutIntoPacketsWouldInAnyCutting) {
    struct Case {
        const char* legend;
        std::vector<QByteArray> streams;  // one per connection
        std::vector<bool> lost;           // how each connection ended
    };
    const QByteArray a = Packet(12, 'a');
    const QByteArray b = Packet(100, 'b');
    const QByteArray c = Packet(8, 'c');
    const Case cases[] = {
        {"whole packets, closed by the tool", {a + b + c}, {false}},
        {"lost in the middle of a packet", {a + b.left(50)}, {true}},
        {"a size no packet can have ends the cutting", {a + Packet(4, 'x') + b}, {true}},
        {"above the receive buffer", {a + QByteArray::fromHex("01000400") + b}, {true}},
        {"a lost connection, then another", {a + b, c + a}, {true, false}},
    };
    std::mt19937 random(17);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.legend);
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("s.session"));
            QString error;
            {
                auto recorder = replay::SessionRecorder::Start(path, QStringLiteral("the test"),
                                                               QStringLiteral("127.0.0.1"), &error);
                ASSERT_TRUE(recorder) << error.toStdString();
                for (std::size_t i = 0; i < row.streams.size(); ++i) {
                    linktap::Connected();
                    Receive(row.streams[i], random);
                    linktap::Disconnected(row.lost[i]);
                }
                EXPECT_TRUE(recorder->Error().isEmpty());
            }
            Session expected;
            for (std::size_t i = 0; i < row.streams.size(); ++i) {
                expected.connections.push_back(
                    Connection{replay::CutIntoPackets(row.streams[i]), row.lost[i]});
            }
            Session written;
            ASSERT_TRUE(replay::ReadSession(path, &written, &error)) << error.toStdString();
            EXPECT_EQ(written.comments.value(0), QString::fromLatin1(replay::kSessionTitle));
            written.comments.clear();
            EXPECT_EQ(replay::FormatSession(written), replay::FormatSession(expected));
        }
    }
}

TEST(SessionRecorder, RefusesAFileItCannotWrite) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(replay::SessionRecorder::Start(dir.filePath("no/such/dir/s.session"),
                                                QStringLiteral("the test"), QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/dir/s.session"))) << error.toStdString();
}

// Once the recorder is gone, nothing more is written to its file.
TEST(SessionRecorder, StopsWatchingTheLinkWhenDestroyed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.session"));
    QString error;
    replay::SessionRecorder::Start(path, QStringLiteral("the test"), QString(), &error).reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    const QByteArray a = Packet(12, 'a');
    linktap::BytesReceived(reinterpret_cast<const std::uint8_t*>(a.constData()), 12);
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
