/*
 * Shows one guided two-face run in a dialog and turns its outcome into a kept check and a
 * certificate. The run holds the targets, the readings and the current step; the step and add
 * buttons change it and then call Refresh, which rebuilds the prompt, the button states and the
 * table from it. Evaluate takes the run's result, hands it to the journal, and uses the number
 * that comes back in both the result text and the certificate. The window itself keeps only the
 * last result, its check number and the time of the first reading.
 */
#include "dialogs/two_face_window.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "check/number_format.h"
#include "documents/two_face_certificate.h"

namespace dialogs {
namespace {

namespace tf = check::two_face;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Puts one reading in a single table cell, with each of the three figures rounded to four
// decimals; the run keeps the unrounded values.
QString Reading(const MeasurementResult& m) {
    return QStringLiteral("Hz %1  V %2  D %3")
        .arg(Q(check::FormatFixed(m.hz, 4)), Q(check::FormatFixed(m.v, 4)),
             Q(check::FormatFixed(m.distance, 4)));
}

}  // namespace

// The run gets the journal too, while m_journal is kept beside it because Evaluate hands over the
// evaluation itself. The journal may be null; the tracker is taken by reference.
TwoFaceWindow::TwoFaceWindow(tf::ITracker& tracker, tf::IJournal* journal, TwoFaceTexts texts,
                             tf::Settings settings, QWidget* parent)
    : QDialog(parent),
      m_run(tracker, settings, journal),
      m_journal(journal),
      m_texts(std::move(texts)) {
    setWindowTitle(QStringLiteral("Two-face check"));
    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QString::fromLatin1(kTwoFacePromptName));
    m_prompt->setWordWrap(true);
    m_prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(m_prompt);

    m_table = new QTableWidget(0, 7, this);
    m_table->setObjectName(QString::fromLatin1(kTwoFaceTableName));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Target"), QStringLiteral("Front face"),
                                        QStringLiteral("Back face"), QStringLiteral("Error (mm)"),
                                        QStringLiteral("U (mm)"), QStringLiteral("Tolerance (mm)"),
                                        QStringLiteral("Decision")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_table);

    auto* buttons = new QHBoxLayout;
    m_step = new QPushButton(this);
    m_step->setObjectName(QString::fromLatin1(kTwoFaceStepName));
    // Enter in the dialog, also from the target's name field, presses this button. The other
    // buttons switch autoDefault off, since an auto-default button would become the default while
    // it has the focus.
    m_step->setDefault(true);
    buttons->addWidget(m_step);
    m_newTarget = new QLineEdit(this);
    m_newTarget->setObjectName(QString::fromLatin1(kTwoFaceNewTargetName));
    m_newTarget->setPlaceholderText(QStringLiteral("another target"));
    buttons->addWidget(m_newTarget);
    m_add = new QPushButton(QStringLiteral("Add target"), this);
    m_add->setObjectName(QString::fromLatin1(kTwoFaceAddName));
    m_add->setAutoDefault(false);
    buttons->addWidget(m_add);
    m_evaluate = new QPushButton(QStringLiteral("Evaluate"), this);
    m_evaluate->setObjectName(QString::fromLatin1(kTwoFaceEvaluateName));
    m_evaluate->setAutoDefault(false);
    buttons->addWidget(m_evaluate);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_resultText = new QLabel(this);
    m_resultText->setObjectName(QString::fromLatin1(kTwoFaceResultName));
    m_resultText->setWordWrap(true);
    m_resultText->setTextFormat(Qt::PlainText);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_resultText);

    connect(m_step, &QPushButton::clicked, this, [this] {
        m_run.Press();
        Refresh();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Trims the name and collapses inner runs of white space, so a name of spaces counts as
        // empty. An empty one is numbered after the targets already there: with two targets the
        // new one becomes "target 3".
        const QString name = m_newTarget->text().simplified();
        m_run.AddTarget(
            name.isEmpty()
                ? QStringLiteral("target %1").arg(m_run.Targets().size() + 1).toStdString()
                : name.toStdString());
        m_newTarget->clear();
        Refresh();
    });
    connect(m_evaluate, &QPushButton::clicked, this, &TwoFaceWindow::Evaluate);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Wide enough for every column of three readings, with the result below the table.
    resize(1160, 500);
    Refresh();
}

void TwoFaceWindow::Refresh() {
    // Set once, at the first Refresh that finds a reading, and not moved by later readings. The
    // time is therefore that of the refresh, which is why Refresh has to follow each answer given
    // to the run.
    if (!m_measuredAt && !m_run.Readings().empty()) {
        m_measuredAt = QDateTime::currentDateTime();
    }
    m_prompt->setText(Q(m_run.Prompt()));
    m_step->setText(Q(m_run.ButtonCaption()));
    m_step->setEnabled(m_run.ButtonEnabled());
    // Evaluated afresh on each refresh to fill the table and enable the button. m_result is left
    // alone, so the table can already show newer figures than the result text below it.
    const std::optional<tf::Result> result = m_run.Evaluation();
    m_evaluate->setEnabled(result.has_value());
    const std::vector<std::string>& targets = m_run.Targets();
    m_table->setRowCount(static_cast<int>(targets.size()));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Readings and results name their target by its position counted from 1, as text: the
        // first row matches "1". The name is only displayed, so two targets may share one.
        const std::string id = std::to_string(i + 1);
        QStringList cells = {
            QStringLiteral("%1 %2").arg(Q(id), Q(targets[i])), {}, {}, {}, {}, {}, {}};
        for (const tf::Reading& r : m_run.Readings()) {
            if (r.target == id) {
                // A later reading of the same target and face replaces an earlier one in the cell.
                cells[r.face == tf::Face::Front ? 1 : 2] = Reading(r.value);
            }
        }
        // Until the run has a result, the columns from error to decision stay blank while the
        // readings already show.
        if (result) {
            for (const tf::TargetResult& t : result->targets) {
                if (t.target == id) {
                    cells[3] = Q(check::FormatFixed(t.twoFaceError, 4));
                    cells[4] = Q(check::FormatFixed(t.expandedUncertainty, 4));
                    cells[5] = Q(check::FormatFixed(t.tolerance, 4));
                    cells[6] = Q(std::string(tf::DecisionText(t.decision)));
                }
            }
        }
        for (int column = 0; column < cells.size(); ++column) {
            // The table owns its items and deletes the one it replaces, so refilling the same rows
            // does not leak.
            m_table->setItem(static_cast<int>(i), column, new QTableWidgetItem(cells[column]));
        }
    }
}

void TwoFaceWindow::Evaluate() {
    // Without a result nothing is given to the journal and no certificate is written.
    m_result = m_run.Evaluation();
    if (!m_result) {
        return;
    }
    const tf::Result& r = *m_result;
    // This comes before the text and the certificate because both quote the number it returns.
    // Each evaluation with a result is handed over anew, so pressing the button twice calls the
    // journal twice.
    m_checkId = m_journal != nullptr ? m_journal->Evaluated(m_run.Readings(), r) : std::nullopt;
    QString text =
        QStringLiteral("Two-face check: %1").arg(Q(std::string(tf::DecisionText(r.decision))));
    if (m_checkId) {
        text += QStringLiteral(" (kept in the check register as check %1)").arg(*m_checkId);
    }
    // The result carries either a split of the error into its parts or the reason why there is
    // none, and the text shows whichever applies.
    if (r.split) {
        const auto line = [](const char* name, const tf::Estimate& e) {
            return QStringLiteral("\n%1: %2 gon, standard uncertainty %3 gon")
                .arg(QString::fromLatin1(name), Q(check::FormatFixed(e.value, 6)),
                     Q(check::FormatFixed(e.uncertainty, 6)));
        };
        text += line("Beam offset", r.split->beamOffset) +
                line("Transit tilt", r.split->transitTilt) +
                line("Vertical index", r.split->verticalIndex) + QStringLiteral("\nDominant: ") +
                Q(r.split->dominant);
    } else {
        text += QStringLiteral("\nNo split: ") + Q(r.noSplitReason);
    }
    records::TwoFaceCertificateInput certificate;
    certificate.result = r;
    certificate.productName = m_texts.productName.toStdString();
    certificate.serialNumber = m_texts.trackerSerial.toStdString();
    certificate.trackerAddress = m_texts.trackerAddress.toStdString();
    certificate.reflector = m_texts.reflector.toStdString();
    certificate.frame = m_texts.frame;
    // Numbered by the check it is kept as; a check kept in no register has no number.
    if (m_checkId) {
        certificate.number = records::CertificateNumber(m_texts.frame, *m_checkId);
    }
    certificate.measuredAt = m_measuredAt;
    std::string reason;
    // A failed write only changes the message: the result and the check number obtained above
    // stay.
    if (records::WriteTwoFaceCertificate(kTwoFaceCertificateFileName, certificate, &reason)) {
        text += QStringLiteral("\nCertificate: %1")
                    .arg(QString::fromLatin1(kTwoFaceCertificateFileName));
    } else {
        text += QStringLiteral("\nThe certificate could not be written: ") + Q(reason);
    }
    m_resultText->setText(text);
    Refresh();
}

}  // namespace dialogs
