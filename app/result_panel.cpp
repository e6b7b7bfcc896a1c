#include "app/result_panel.h"

#include <QLabel>
#include <QVBoxLayout>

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
      m_figures(PlainLabel(this)),
      m_notes(PlainLabel(this)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    setAutoFillBackground(true);
    // The frame takes the verdict's colour; the texts keep the window's own.
    for (QLabel* label : {m_headline, m_figures, m_notes}) {
        QPalette own = label->palette();
        own.setColor(QPalette::WindowText, own.color(QPalette::WindowText));
        label->setPalette(own);
    }

    QFont big = font();
    big.setPixelSize(font().pixelSize() * 2);
    big.setBold(true);
    m_verdictLabel->setFont(big);
    m_verdictLabel->setMargin(4);
    m_verdictLabel->setAutoFillBackground(true);
    m_verdictLabel->setWordWrap(false);
    QFont bold = font();
    bold.setBold(true);
    m_headline->setFont(bold);
    // The path and the figures can be copied.
    m_figures->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    layout->addWidget(m_verdictLabel);
    layout->addWidget(m_headline);
    layout->addWidget(m_figures);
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

    QStringList figures;
    for (const check::ResultRow& row : summary.rows) {
        figures << FromUtf8(row.label) + QStringLiteral(": ") + FromUtf8(row.value);
    }
    m_figures->setText(figures.join(QLatin1Char('\n')));
    m_figures->setVisible(!figures.isEmpty());

    QStringList notes;
    for (const std::string& note : summary.notes) {
        notes << FromUtf8(note);
    }
    m_notes->setText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
    show();
    raise();
}

QString ResultPanel::Text() const {
    if (isHidden()) {
        return QString();
    }
    QStringList lines;
    for (const QLabel* label : {m_verdictLabel, m_headline, m_figures, m_notes}) {
        if (!label->isHidden() && !label->text().isEmpty()) {
            lines << label->text();
        }
    }
    return lines.join(QLatin1Char('\n'));
}
