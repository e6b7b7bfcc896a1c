// Reading a PDF back as a reader sees it, with poppler's tools (scripts/setup installs
// poppler-utils).
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <set>
#include <string>

namespace records_test {

// poppler's tools are Linux programs, which a test built for Windows cannot start; there the
// tests that read a PDF back skip (scripts/test --windows reads a certificate made under wine
// with them on the Linux side instead).
#ifdef _WIN32
#define MORVANE_READS_PDF_BACK()                                                              \
    GTEST_SKIP() << "reading the PDF back takes poppler's pdftotext, a Linux program that a " \
                    "Windows test cannot start"
#else
#define MORVANE_READS_PDF_BACK() static_cast<void>(0)
#endif

// Output of a poppler tool on a file; a tool that is missing fails the test.
inline std::string Poppler(const char* tool, const QStringList& args) {
    QProcess process;
    process.start(QString::fromLatin1(tool), args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << tool << " failed (scripts/setup installs poppler-utils): "
                      << process.errorString().toStdString()
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

// Every number in a text, as written: an optional minus, digits, and decimals after a full
// stop.
inline std::multiset<std::string> Numbers(const std::string& text) {
    auto digit = [&text](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::multiset<std::string> numbers;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (text[i] == '-' && digit(i + 1)) {
            ++i;
        }
        if (!digit(i)) {
            i = start + 1;
            continue;
        }
        while (digit(i)) {
            ++i;
        }
        if (i < text.size() && text[i] == '.' && digit(i + 1)) {
            for (++i; digit(i); ++i) {
            }
        }
        numbers.insert(text.substr(start, i - start));
    }
    return numbers;
}

// The text of a PDF file.
inline std::string PdfText(const QString& path) {
    return Poppler("pdftotext", {path, QStringLiteral("-")});
}

}  // namespace records_test
