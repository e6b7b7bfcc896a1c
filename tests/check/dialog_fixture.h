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
#include <fstream>
#include <sstream>

#include "app/quillet_dlg.h"
#include "example_series.h"
#include "platform/desktop.h"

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
        // What a successful Connect leaves: connected, Measure enabled, Store and Protocol not.
        dlg.m_bConnected = true;
        dlg.m_btnMeasure->setEnabled(true);
    }
    ~ConnectedDialog() { QDir::setCurrent(m_previousDir); }
    ConnectedDialog(const ConnectedDialog&) = delete;
    ConnectedDialog& operator=(const ConnectedDialog&) = delete;

    bool Started() const {
        return m_started && QDir::currentPath() == QtPath(m_dir.Path());
    }

    // A measurement arrives (its answer enables Store) and the operator clicks Store.
    void Store(const MeasurementResult& m) {
        dlg.m_result = m;
        dlg.m_btnStore->setEnabled(true);
        dlg.m_btnStore->click();
    }
    // Stores the first n example entries (round again after six); the box is set first.
    void StoreExample(std::size_t n, bool stability) {
        dlg.m_chkStability->setChecked(stability);
        for (std::size_t i = 0; i < n; ++i) {
            Store(kSixEntries[i % kSixEntries.size()]);
        }
    }

    static QImage Normalised(const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage Picture() const { return Normalised(dlg.m_picStatus->pixmap().toImage()); }
    QImage PictureFile(const char* name) const {
        return Normalised(QImage(QtPath(m_dir / name)));
    }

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
    TempDir m_dir;
    QString m_previousDir;
    bool m_started = false;

  public:
    platform::RecordingDesktop desktop;
    CQuilletDlg dlg;
};

class CheckDialog : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_d.Started()); }
    ConnectedDialog m_d;
};

}  // namespace check_test
