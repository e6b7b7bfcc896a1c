// ResultPanel: the result of the last Protocol, shown where the stand picture is once the
// series has gone into a protocol (the picture is not needed then, and that is where the
// operator looks). It hides again as soon as the series changes.
//
// The verdict is a large sign and word on a band whose colour matches it, so OK and NOT OK
// differ at a glance and also without colour; below come the judgement's figures (the
// corrected deviation and U), a close call and where the report's verdict differs, the
// figures with the report's
// digits in two columns (so that the notes on the geometry fit below them), the report's
// full path (selectable) and any notes.
#pragma once

#include <QFont>
#include <QFrame>
#include <QList>
#include <QStringList>

#include "check/result_summary.h"

class QLabel;

class ResultPanel : public QFrame {
  public:
    explicit ResultPanel(QWidget* parent);

    // A summary without a verdict text hides the panel.
    void Show(const check::ResultSummary& summary);

    // What it shows, line by line (tests read it as a person would).
    QString Text() const;
    check::Verdict Verdict() const { return m_verdict; }

  private:
    QList<QLabel*> Labels() const;
    // Sets the texts a step smaller, down to a least size, until they fit the panel's
    // height: the panel's size is the template's, and fonts differ between systems.
    void FitToHeight();

    QLabel* m_verdictLabel;
    QLabel* m_headline;
    QLabel* m_judgement;    // the judgement's figures, a close call, a differing report
    QLabel* m_figures;      // the left column of figures
    QLabel* m_moreFigures;  // the right column
    QLabel* m_path;
    QLabel* m_notes;
    QStringList m_figureLines;  // in the summary's order, for Text()
    QList<QFont> m_fonts;       // each label's own font, in the order of Labels()
    check::Verdict m_verdict = check::Verdict::None;
};
