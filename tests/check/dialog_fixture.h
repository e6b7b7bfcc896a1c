// The real dialog on Qt's offscreen platform, as after a successful Connect, in a fresh
// working directory that holds the three pictures. Desk effects are recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/dialog_controls.h"
#include "app/quillet_dlg.h"
#include "example_series.h"
#include "platform/desktop.h"
#include "tests/control/tracker_packets.h"
#include "tests/support/scripted_server.h"

namespace check_test {

// A path as Qt spells it (forward slashes on every system).
inline QString QtPath(const std::filesystem::path& path) {
    return QDir::fromNativeSeparators(QString::fromStdU16String(path.u16string()));
}

class ConnectedDialog {
  public:
    ConnectedDialog() : m_previousDir(QDir::currentPath()) {
        for (const char* picture : {"baseline.bmp", "first.bmp", "second.bmp"}) {
            std::filesystem::copy_file(std::filesystem::path(MORVANE_PICTURE_DIR) / picture,
                                       m_dir / picture);
        }
        QDir::setCurrent(QtPath(m_dir.Path()));
        m_started = dlg.OnInitDialog();
        // Connected to a stand-in for the tracker that only listens: Measure enabled, Store
        // and Protocol not.
        dlg.OnBnClickedConnect();
        m_started = m_started && dlg.Session().Connected();
        desktop.messages.clear();
    }
    ~ConnectedDialog() { QDir::setCurrent(m_previousDir); }
    ConnectedDialog(const ConnectedDialog&) = delete;
    ConnectedDialog& operator=(const ConnectedDialog&) = delete;

    bool Started() const { return m_started && QDir::currentPath() == QtPath(m_dir.Path()); }

    // A measurement arrives (its answer enables Store) and the operator clicks Store.
    void Store(const MeasurementResult& m) {
        Deliver(trackerpackets::SingleMeasurement(
            {m.hz, m.hzSigma, m.v, m.vSigma, m.distance, m.distanceSigma, 20.0, 1013.0, 50.0}));
        if (Controls(dlg).m_btnStore->isEnabled()) {
            Controls(dlg).m_btnStore->click();
        } else {
            dlg.OnBnClickedStore();
        }
    }
    // The link reports the connection lost; its box is forgotten.
    void LoseConnection() {
        dlg.OnConnectionLost(QString());
        desktop.messages.clear();
    }
    // Hands one packet to the dialog's decoder, as the socket would.
    void Deliver(const QByteArray& packet) {
        std::vector<std::uint32_t> aligned((packet.size() + 3) / 4);
        std::memcpy(aligned.data(), packet.constData(), packet.size());
        dlg.MainReceiver().ReceivePacket(reinterpret_cast<const std::uint8_t*>(aligned.data()),
                                         static_cast<std::int32_t>(packet.size()));
    }
    // Stores the first n example entries (round again after six); the box is set first.
    void StoreExample(std::size_t n, bool stability) {
        Controls(dlg).m_chkStability->setChecked(stability);
        for (std::size_t i = 0; i < n; ++i) {
            Store(kSixEntries[i % kSixEntries.size()]);
        }
    }

    static QImage Normalised(const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage Picture() const { return Normalised(Controls(dlg).m_picStatus->pixmap().toImage()); }
    QImage PictureFile(const char* name) const { return Normalised(QImage(QtPath(m_dir / name))); }

    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    std::string Read(const std::string& name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    void MakeDirectory(const std::string& name) const {
        std::filesystem::create_directory(m_dir / name);
    }

  private:
    ScriptedServer m_server;
    TempDir m_dir;
    QString m_previousDir;
    bool m_started = false;

  public:
    platform::RecordingDesktop desktop;
    CQuilletDlg dlg{m_server.Address()};
};

class CheckDialog : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_d.Started()); }
    ConnectedDialog m_d;
};

}  // namespace check_test
