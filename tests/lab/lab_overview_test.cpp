// Every tracker at a glance from the lab: the checks of two laptops, pushed, give the same
// overview as one register that holds them all, in the model and through morvane-eval.
#include <QDate>
#include <QProcess>

#include "lab/lab_history.h"
#include "lab/lab_sync.h"
#include "register/tracker_drift.h"
#include "tests/lab/lab_fixture.h"
#include "tests/register/drift_register.h"

namespace {

class LabOverviewTest : public LabTest {
  protected:
    void SetUp() override {
        LabTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Laptop A: the drifting tracker's first year and the steady one; laptop B: the
        // drifting tracker's second year and the overdue one. One register holds them all.
        const auto firstYear = [](std::size_t i) { return i < 13 || (i >= 25 && i < 33); };
        m_a = Open(QStringLiteral("a.sqlite"));
        m_b = Open(QStringLiteral("b.sqlite"));
        m_all = Open(QStringLiteral("all.sqlite"));
        ASSERT_TRUE(m_a && m_b && m_all);
        records_test::FillDriftRegister(*m_a, firstYear);
        records_test::FillDriftRegister(*m_b, [&](std::size_t i) { return !firstYear(i); });
        records_test::FillDriftRegister(*m_all);
        for (const auto* laptop : {m_a.get(), m_b.get()}) {
            const records::PushResult pushed = records::PushRegister(laptop->Path(), Lab());
            ASSERT_EQ(pushed.status, records::PushStatus::kUpToDate)
                << pushed.message.toStdString();
        }
    }

    std::unique_ptr<records::Register> Open(const QString& name) {
        auto opened = records::Register::Open(RegisterPath(name));
        EXPECT_TRUE(opened) << opened.Error().message.toStdString();
        return opened ? std::move(opened).Value() : nullptr;
    }

    std::unique_ptr<records::Register> m_a, m_b, m_all;
};

TEST_F(LabOverviewTest, TwoLaptopsGiveTheOverviewOfOneRegister) {
    const QDate date = QDate::currentDate();
    const check::DayNumber today = check::DayFromCivil(date.year(), date.month(), date.day());
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(Lab(), &error);
    ASSERT_TRUE(lab) << error.toStdString();
    const auto fromLab = records::Overview(*lab, 12, today);
    ASSERT_TRUE(fromLab) << fromLab.Error().message.toStdString();
    records::RegisterChecks local(*m_all);
    const auto fromOne = records::Overview(local, 12, today);
    ASSERT_TRUE(fromOne);

    ASSERT_EQ(fromLab.Value().size(), 3u);
    EXPECT_EQ(fromLab.Value()[1].serial, "DR-3");
    EXPECT_EQ(fromLab.Value()[1].model.n, 25);
    EXPECT_EQ(fromLab.Value()[1].model.reason, check::NoDateReason::None);
    EXPECT_EQ(records::OverviewCsv(fromLab.Value()), records::OverviewCsv(fromOne.Value()));

    QProcess eval;
    eval.start(QStringLiteral(MORVANE_EVAL_PATH), {"--fleet", "--lab", Lab()});
    ASSERT_TRUE(eval.waitForFinished(30000));
    EXPECT_EQ(eval.exitCode(), 0) << eval.readAllStandardError().toStdString();
    EXPECT_EQ(eval.readAllStandardOutput().toStdString(), records::OverviewCsv(fromOne.Value()));
}

}  // namespace
