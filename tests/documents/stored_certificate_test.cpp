// The certificate of a check kept in the register: made again from the stored values, in
// process and by morvane-eval --check ID --pdf, it carries the numbers of the stored report
// and its tracker's trend up to it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <sstream>

#include "documents/stored_certificate.h"
#include "tests/check/report_lines.h"
#include "tests/documents/pdf_text.h"
#include "tests/register/register_fixture.h"

namespace {

using records_test::Numbers;

class StoredCertificateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = records::Register::Open(Path("register.sqlite"));
        ASSERT_TRUE(opened) << opened.Error().message.toStdString();
        m_reg = std::move(opened).Value();
        m_ok = records_test::RecordCheck(*m_reg, check_test::kSixEntries, 6);
        m_notOk = records_test::RecordCheck(*m_reg, check_test::NotOkEntries(), 4);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Every number of the stored report's result and measured lines is in the text.
    void ExpectStoredNumbers(qint64 id, const std::string& text) {
        const QByteArray stored = m_reg->LoadCheck(id).Value().report;
        const std::vector<std::string> lines = check_test::SplitCrLf(stored.toStdString());
        ASSERT_EQ(lines.size(), 29u);
        const std::multiset<std::string> shown = Numbers(text);
        for (std::size_t line : {2, 3, 4, 5, 6, 7, 8, 9, 10, 22, 23, 25, 26}) {
            for (const std::string& number : Numbers(lines[line - 1])) {
                EXPECT_TRUE(shown.count(number))
                    << "check " << id << ": " << number << " of " << lines[line - 1];
            }
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<records::Register> m_reg;
    qint64 m_ok = 0;
    qint64 m_notOk = 0;
};

// The text without its date lines ("2026-12-31 14:05 UTC+01:00").
std::string WithoutDates(const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const bool date = line.size() == 26 && line[4] == '-' && line[7] == '-' &&
                          line.compare(16, 4, " UTC") == 0;
        if (!date) {
            kept += line + '\n';
        }
    }
    return kept;
}

TEST_F(StoredCertificateTest, CarriesTheStoredReportsNumbersInProcessAndFromMorvaneEval) {
    MORVANE_READS_PDF_BACK();
    struct Case {
        qint64 id;
        int exitCode;
        const char* verdict;
    };
    for (const Case c : {Case{m_ok, 0, "CHECK OK"}, Case{m_notOk, 1, "CHECK NOT OK"}}) {
        SCOPED_TRACE(c.id);
        std::string reason;
        records::RegisterChecks checks(*m_reg);
        const std::optional<records::CertificateInput> input = records::StoredCertificate(
            m_reg->LoadCheck(c.id).Value(), &reason, {}, {}, records::TrendFrom{checks});
        ASSERT_TRUE(input) << reason;
        ASSERT_TRUE(input->trend);                   // the tracker's checks up to this one
        EXPECT_EQ(input->softwareVersion, "1.0.0");  // as the check recorded it
        const QString here = Path(QStringLiteral("here-%1.pdf").arg(c.id));
        ASSERT_TRUE(records::WriteCertificate(here.toStdString(), *input, &reason)) << reason;
        const std::string text = records_test::PdfText(here);
        ExpectStoredNumbers(c.id, text);
        EXPECT_NE(text.find(c.verdict), std::string::npos);
        EXPECT_NE(text.find("Morvane 1.0.0"), std::string::npos);
        EXPECT_NE(text.find("Trend of this tracker"), std::string::npos);

        const QString evaluated = Path(QStringLiteral("eval-%1.pdf").arg(c.id));
        QProcess eval;
        eval.setWorkingDirectory(m_dir.path());
        eval.start(QStringLiteral(MORVANE_EVAL_PATH),
                   {"--register", Path("register.sqlite"), "--check", QString::number(c.id),
                    "--out", Path("again.txt"), "--pdf", evaluated});
        ASSERT_TRUE(eval.waitForFinished(30000));
        EXPECT_EQ(eval.exitCode(), c.exitCode) << eval.readAllStandardError().toStdString();
        // The same certificate but for the minute it was issued in.
        EXPECT_EQ(WithoutDates(records_test::PdfText(evaluated)), WithoutDates(text));
    }
}

}  // namespace
