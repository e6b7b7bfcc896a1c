// The two-face certificate read back as a reader sees it (pdftotext, pdfinfo): it stands in
// the same frame as the additive-constant check's: the lab and its customer, the number (none
// for a check without a register's check row), "Page N of M" on every page, the measurement
// and issue dates with their UTC offset, traceability, the scope statement and one end mark.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>

#include "check/two_face.h"
#include "documents/two_face_certificate.h"
#include "tests/check/example_series.h"
#include "tests/documents/pdf_text.h"

namespace {

namespace tf = check::two_face;
using check_test::TempDir;
using records_test::Poppler;

struct ReadBack {
    std::string text;  // pdftotext
    std::string info;  // pdfinfo
};

ReadBack WriteAndRead(const records::TwoFaceCertificateInput& input) {
    TempDir dir;
    const std::string path = (dir / "two_face_certificate.pdf").string();
    std::string reason;
    EXPECT_TRUE(records::WriteTwoFaceCertificate(path, input, &reason)) << reason;
    const QString file = QString::fromStdString(path);
    return {Poppler("pdftotext", {file, QStringLiteral("-")}), Poppler("pdfinfo", {file})};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Targets without angle errors at zenith angles from 70 to 130 gon, each measured in both
// faces (the back face raw: Hz + 200 gon, 400 gon - V).
tf::Result Evaluated(int targets) {
    tf::Series series;
    for (int i = 0; i < targets; ++i) {
        const std::string name = "T" + std::to_string(i + 1);
        const double distance = 2000 + 150.0 * i, hz = 10 + 3.0 * i, v = 70 + (60.0 * i) / targets;
        series.push_back({name, tf::Face::Front, {distance, 0.002, hz, 0.0003, v, 0.0003}});
        series.push_back(
            {name, tf::Face::Back, {distance, 0.002, hz + 200, 0.0003, 400 - v, 0.0003}});
    }
    std::string refusal;
    const std::optional<tf::Result> result = tf::Evaluate(series, {}, &refusal);
    EXPECT_TRUE(result) << refusal;
    return result.value_or(tf::Result{});
}

records::TwoFaceCertificateInput Input(int targets) {
    records::TwoFaceCertificateInput input;
    input.result = Evaluated(targets);
    input.productName = "Demo tracker 900";
    input.serialNumber = "SN 4711";
    input.trackerAddress = "127.0.0.1";
    input.reflector = "Ball 1.5in, fine nest";
    return input;
}

TEST(TwoFaceCertificate, CarriesTheFrameALabSignsOnEveryPage) {
    MORVANE_READS_PDF_BACK();
    TempDir dir;
    {
        std::ofstream settings((dir / "morvane.ini").string());
        settings << "[lab]\nname=Calibration Lab North\naddress=\"Hall 3, 12345 Sometown\"\n"
                    "customer=Plant 7\ncertificate_prefix=CLN-\n"
                    "traceability=Angles traced to the lab's reference bench.\n";
    }
    records::TwoFaceCertificateInput input = Input(80);  // a table longer than one page
    input.frame =
        records::FrameFromSettings(QString::fromStdString((dir / "morvane.ini").string()));
    input.number = records::CertificateNumber(input.frame, 42);
    input.measuredAt = QDateTime(QDate(2026, 12, 20), QTime(9, 30), Qt::OffsetFromUTC, 3600);
    input.issuedAt = QDateTime(QDate(2026, 12, 31), QTime(16, 5), Qt::OffsetFromUTC, -5 * 3600);
    const ReadBack pdf = WriteAndRead(input);
    EXPECT_NE(pdf.info.find("Pages:           2\n"), std::string::npos) << pdf.info;
    for (const char* text :
         {"Two-face check certificate", "Page 1 of 2", "Page 2 of 2", "Calibration Lab North",
          "Hall 3, 12345 Sometown", "Customer: Plant 7", "Measured", "2026-12-20 09:30 UTC+01:00",
          "Issued", "2026-12-31 16:05 UTC-05:00", "Angles traced to the lab's reference bench.",
          "The results relate only to the item checked.", "Checked by", "Signature", "T80"}) {
        EXPECT_NE(pdf.text.find(text), std::string::npos) << text << "\n" << pdf.text;
    }
    // The number in the head and in the footer of both pages; one end, after the last row.
    EXPECT_EQ(Occurrences(pdf.text, "Certificate No. CLN-42"), 3u) << pdf.text;
    EXPECT_EQ(Occurrences(pdf.text, "End of certificate"), 1u);
    EXPECT_GT(pdf.text.find("End of certificate"), pdf.text.find("T80"));
    EXPECT_GT(pdf.text.find("End of certificate"), pdf.text.find("Page 1 of 2"));
    EXPECT_EQ(Occurrences(pdf.text, "The results relate only to the item checked."), 1u);
    EXPECT_EQ(pdf.text.find("Evaluated on"), std::string::npos);
}

// A series file evaluated away from the register has no check row: no number, and
// without a measurement date the certificate is dated by its evaluation, said so; the
// frame's defaults stand where the settings give none.
TEST(TwoFaceCertificate, WithoutARegistersCheckItHasNoNumberAndSaysWhenItWasEvaluated) {
    MORVANE_READS_PDF_BACK();
    records::TwoFaceCertificateInput input = Input(3);
    input.evaluatedAt = QDateTime(QDate(2026, 12, 21), QTime(8, 15), Qt::OffsetFromUTC, 2 * 3600);
    const ReadBack pdf = WriteAndRead(input);
    EXPECT_NE(pdf.info.find("Pages:           1\n"), std::string::npos) << pdf.info;
    EXPECT_EQ(Occurrences(pdf.text, "Certificate No. none"), 2u) << pdf.text;  // head, footer
    EXPECT_NE(pdf.text.find("Evaluated on"), std::string::npos);
    EXPECT_NE(pdf.text.find("2026-12-21 08:15 UTC+02:00"), std::string::npos) << pdf.text;
    EXPECT_EQ(pdf.text.find("Measured"), std::string::npos);
    EXPECT_NE(pdf.text.find("Page 1 of 1"), std::string::npos);
    EXPECT_NE(pdf.text.find("Laboratory: not given"), std::string::npos);
    EXPECT_NE(pdf.text.find("traceability rests on the"), std::string::npos);
    EXPECT_EQ(Occurrences(pdf.text, "End of certificate"), 1u);
}

// A text the certificate was not given (the dialog's target left empty, a series evaluated
// without --ip) reads "not given" in its field, as the lab's name does, never a blank.
TEST(TwoFaceCertificate, AnEmptyFieldReadsNotGiven) {
    MORVANE_READS_PDF_BACK();
    const struct {
        const char* name;
        std::string records::TwoFaceCertificateInput::*field;
        const char* value;
        const char* label;
    } rows[] = {
        {"empty target", &records::TwoFaceCertificateInput::reflector, "", "Target"},
        {"blank target", &records::TwoFaceCertificateInput::reflector, "  ", "Target"},
        {"empty address", &records::TwoFaceCertificateInput::trackerAddress, "", "Address"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        records::TwoFaceCertificateInput input = Input(2);
        input.frame.laboratory = "Calibration Lab North";
        input.frame.customer = "Plant 7";
        input.*row.field = row.value;
        TempDir dir;
        const std::string path = (dir / "two_face_certificate.pdf").string();
        std::string reason;
        ASSERT_TRUE(records::WriteTwoFaceCertificate(path, input, &reason)) << reason;
        const std::string text =
            Poppler("pdftotext", {QStringLiteral("-layout"), QString::fromStdString(path), "-"});
        EXPECT_EQ(Occurrences(text, "not given"), 1u) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string(row.label) + " +not given")))
            << text;
    }
}

}  // namespace
