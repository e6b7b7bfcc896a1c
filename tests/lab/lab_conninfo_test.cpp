// The lab's connection string: what is accepted, what is refused and why, and the host:port
// that people are shown.
#include <gtest/gtest.h>

#include "lab/lab_conninfo.h"
#include "tests/register/qt_print.h"

namespace {

struct ConnInfoCase {
    const char* conninfo;
    const char* label;    // empty: refused
    const char* refusal;  // part of the reason when refused
};

const ConnInfoCase kCases[] = {
    {"host=lab-db port=5433 dbname=lab user=laptop_a sslmode=require", "lab-db:5433", ""},
    {"host=lab-db dbname=lab", "lab-db:5432", ""},
    {"hostaddr=127.0.0.1 port=6000", "127.0.0.1:6000", ""},
    {"postgresql://laptop_a@lab-db:5544/lab?sslmode=verify-full", "lab-db:5544", ""},
    {"service=lab", "service lab", ""},
    {"host='/run/lab db' port=5432 application_name='it\\'s'", "/run/lab db:5432", ""},
    {"host=lab-db password=secret", "", "holds a password"},
    {"postgresql://laptop_a:secret@lab-db/lab", "", "holds a password"},
    {"host=lab-db application_name='a;b'", "", "contains a ';'"},
    {"host='lab-db", "", "unterminated quoted string"},
    {"host=lab-db colour=blue", "", "invalid connection option \"colour\""},
    {"   ", "", "no connection string"},
};

TEST(LabConnInfo, AcceptsLibpqFormsAndRefusesPasswordsAndWhatCannotBePassedOn) {
    for (const ConnInfoCase& c : kCases) {
        SCOPED_TRACE(c.conninfo);
        QString error;
        const std::optional<records::LabConnInfo> info =
            records::ParseLabConnInfo(QString::fromUtf8(c.conninfo), &error);
        if (*c.label) {
            ASSERT_TRUE(info) << error.toStdString();
            EXPECT_EQ(info->label.toStdString(), c.label);
            EXPECT_TRUE(info->connectOptions.contains(QStringLiteral("connect_timeout=")));
            // What the driver gets reads back to the same settings.
            QString again;
            const auto reread = records::ParseLabConnInfo(info->connectOptions, &again);
            ASSERT_TRUE(reread) << again.toStdString();
            EXPECT_EQ(reread->connectOptions, info->connectOptions);
        } else {
            EXPECT_FALSE(info);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
        }
    }
}

TEST(LabConnInfo, AGivenConnectTimeoutIsKept) {
    QString error;
    const auto info =
        records::ParseLabConnInfo(QStringLiteral("host=lab-db connect_timeout=3"), &error);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->connectOptions.count(QStringLiteral("connect_timeout")), 1);
    EXPECT_TRUE(info->connectOptions.contains(QStringLiteral("connect_timeout='3'")));
}

}  // namespace
