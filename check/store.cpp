// Store: appends the last measurement to the series, lists it and guides the operator from
// stand to stand (first inside, outside, and with "stability control" the second inside).
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/quillet_dlg.h"
#include "check/report.h"
#include "platform/desktop.h"

namespace {

enum class Guidance { None, PromptWithPicture, EndOfSeries };

struct Step {
    Guidance guidance;
    const char* picture;  // shown before the prompt
};

// The check box is read only when the fourth measurement is stored.
Step GuidanceAfter(std::size_t n, const QCheckBox* stability) {
    switch (n) {
        case 2:
            return {Guidance::PromptWithPicture, "second.bmp"};
        case 4:
            return stability->isChecked() ? Step{Guidance::PromptWithPicture, "first.bmp"}
                                          : Step{Guidance::EndOfSeries, nullptr};
        case 6:
            return {Guidance::EndOfSeries, nullptr};
        default:
            return {Guidance::None, nullptr};
    }
}

}  // namespace

void CQuilletDlg::OnBnClickedStore() {
    if (!m_bConnected) {
        return;
    }
    m_btnStore->setEnabled(false);
    m_btnMeasure->setEnabled(true);

    m_series.Append(m_result);
    const std::size_t n = m_series.Count();
    m_listMeasurements->addItem(QString::fromStdString(check::ListLine(n, m_result)));

    const Step step = GuidanceAfter(n, m_chkStability);
    if (step.guidance == Guidance::PromptWithPicture) {
        ShowStatusPicture(QString::fromLatin1(step.picture));
        platform::TheDesktop().MessageBox(QStringLiteral("Change position!"));
        // The link may have died while the box was open: the measurement stays stored, and
        // the status line keeps telling the operator about the loss.
        if (!m_bConnected) {
            return;
        }
    } else if (step.guidance == Guidance::EndOfSeries) {
        m_btnProtocol->setEnabled(true);
        m_btnMeasure->setEnabled(false);
    }
    m_txtStatus->setText(QStringLiteral("Measurement stored"));
}
