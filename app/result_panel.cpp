#include "app/result_panel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

struct Band {
    const char* background;
    const char* text;
};

// Colours with a contrast of at least 4.5 : 1 to their text.
Band BandOf(check::Verdict verdict) {
    switch (verdict) {
        case check::Verdict::Ok:
            return {"#1b5e20", "#ffffff"};
        case check::Verdict::NotOk:
            return {"#b71c1c", "#ffffff"};
        case check::Verdict::None:
            break;
    }
    return {"#424242", "#ffffff"};
}

QLabel* PlainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ResultPanel::ResultPanel(QWidget* parent)
    : QFrame(parent),
      m_verdictLabel(PlainLabel(this)),
      m_headline(PlainLabel(this)),
      m_judgement(PlainLabel(this)),
      m_figures(PlainLabel(this)),
      m_moreFigures(PlainLabel(this)),
      m_path(PlainLabel(this)),
      m_notes(PlainLabel(this)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    setAutoFillBackground(true);
    // The frame takes the verdict's colour; the texts keep the window's own.
    for (QLabel* label : {m_headline, m_judgement, m_figures, m_moreFigures, m_path, m_notes}) {
        QPalette own = label->palette();
        own.setColor(QPalette::WindowText, own.color(QPalette::WindowText));
        label->setPalette(own);
    }

    QFont big = font();
    big.setPixelSize(font().pixelSize() * 3 / 2);
    big.setBold(true);
    m_verdictLabel->setFont(big);
    m_verdictLabel->setMargin(2);
    m_verdictLabel->setAutoFillBackground(true);
    m_verdictLabel->setWordWrap(false);
    QFont bold = font();
    bold.setBold(true);
    m_headline->setFont(bold);
    // The path and the figures can be copied.
    for (QLabel* label : {m_judgement, m_figures, m_moreFigures, m_path}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    for (const QLabel* label : Labels()) {
        m_fonts << label->font();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(2);
    layout->addWidget(m_verdictLabel);
    layout->addWidget(m_headline);
    layout->addWidget(m_judgement);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    columns->addWidget(m_figures, 1);
    columns->addWidget(m_moreFigures, 1);
    layout->addLayout(columns);
    layout->addWidget(m_path);
    layout->addWidget(m_notes);
    layout->addStretch(1);
    hide();
}

void ResultPanel::Show(const check::ResultSummary& summary) {
    m_verdict = summary.verdict;
    if (summary.verdictText.empty()) {
        hide();
        return;
    }
    const Band band = BandOf(summary.verdict);
    QPalette palette = m_verdictLabel->palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(band.background)));
    palette.setColor(QPalette::WindowText, QColor(QString::fromLatin1(band.text)));
    m_verdictLabel->setPalette(palette);
    QPalette frame = this->palette();
    frame.setColor(QPalette::WindowText, QColor(QString::fromLatin1(band.background)));
    setPalette(frame);
    m_verdictLabel->setText(FromUtf8(summary.verdictText));

    QString headline = FromUtf8(summary.headline);
    if (!summary.advice.empty()) {
        headline += QLatin1Char(' ') + FromUtf8(summary.advice);
    }
    m_headline->setText(headline);
    QStringList judgement;
    for (const std::string& line : summary.judgement) {
        judgement << FromUtf8(line);
    }
    m_judgement->setText(judgement.join(QLatin1Char('\n')));
    m_judgement->setVisible(!judgement.isEmpty());

    // Figures row by row, two to a line; the report's path, the last row, on a line of its own.
    m_figureLines.clear();
    for (const check::ResultRow& row : summary.rows) {
        m_figureLines << FromUtf8(row.label) + QStringLiteral(": ") + FromUtf8(row.value);
    }
    QStringList left;
    QStringList right;
    const qsizetype pairs = summary.rows.empty() ? 0 : m_figureLines.size() - 1;
    for (qsizetype i = 0; i < pairs; ++i) {
        (i % 2 == 0 ? left : right) << m_figureLines[i];
    }
    m_figures->setText(left.join(QLatin1Char('\n')));
    m_moreFigures->setText(right.join(QLatin1Char('\n')));
    m_path->setText(m_figureLines.isEmpty() ? QString() : m_figureLines.back());
    m_figures->setVisible(!left.isEmpty());
    m_moreFigures->setVisible(!right.isEmpty());
    m_path->setVisible(!m_figureLines.isEmpty());

    QStringList notes;
    for (const std::string& note : summary.notes) {
        notes << FromUtf8(note);
    }
    m_notes->setText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
    FitToHeight();
    show();
    raise();
}

QList<QLabel*> ResultPanel::Labels() const {
    return {m_verdictLabel, m_headline, m_judgement, m_figures, m_moreFigures, m_path, m_notes};
}

void ResultPanel::FitToHeight() {
    const QList<QLabel*> labels = Labels();
    for (int percent = 100; percent >= 70; percent -= 5) {
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QFont font = m_fonts[i];
            if (font.pixelSize() > 0) {
                font.setPixelSize(std::max(8, font.pixelSize() * percent / 100));
            } else {
                font.setPointSizeF(std::max(6.0, font.pointSizeF() * percent / 100));
            }
            labels[i]->setFont(font);
        }
        layout()->invalidate();
        if (layout()->totalHeightForWidth(width()) <= height()) {
            return;
        }
    }
}

QString ResultPanel::Text() const {
    if (isHidden()) {
        return QString();
    }
    QStringList lines;
    for (const QLabel* label : {m_verdictLabel, m_headline}) {
        if (!label->text().isEmpty()) {
            lines << label->text();
        }
    }
    if (!m_judgement->isHidden() && !m_judgement->text().isEmpty()) {
        lines << m_judgement->text();
    }
    lines << m_figureLines;
    if (!m_notes->isHidden() && !m_notes->text().isEmpty()) {
        lines << m_notes->text();
    }
    return lines.join(QLatin1Char('\n'));
}
