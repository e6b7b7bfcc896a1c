// Every tracker at a glance from the lab: the checks of two laptops, pushed, give the same
// overview as one register that holds them all, in the model and through morvane-eval.
#include <QDate>
#include <QProcess>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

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
        if (m_bKeepsNoFigures) {
            records_test::SecondConnection older(m_b->Path());
            older.Rows(QStringLiteral("UPDATE checks SET figures_version = NULL"));
        }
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
    // Laptop B as a program from before the checks kept their judgement figures.
    bool m_bKeepsNoFigures = false;
};

class LabOverviewOfAnOlderLaptopTest : public LabOverviewTest {
  protected:
    LabOverviewOfAnOlderLaptopTest() { m_bKeepsNoFigures = true; }
};

// The checks of a laptop (of every tracker) by uuid, with the figures they keep.
std::map<QString, std::optional<check::JudgementFigures>> FiguresByUuid(
    records::CheckSource& source) {
    std::map<QString, std::optional<check::JudgementFigures>> figures;
    const auto checks = source.EveryCheck();
    EXPECT_TRUE(checks) << checks.Error().message.toStdString();
    for (const records::CheckBrief& c :
         checks ? checks.Value() : std::vector<records::CheckBrief>{}) {
        figures[c.uuid.toLower()] = c.figures;
    }
    return figures;
}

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

namespace {

// Laptop A's checks arrive with their figures as it kept them, bit for bit; laptop B's keep
// none and are judged from their measurements: the overview and a history are those of one
// register that holds them all.
TEST_F(LabOverviewOfAnOlderLaptopTest, ChecksWithAndWithoutFiguresGiveTheSameOverview) {
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(Lab(), &error);
    ASSERT_TRUE(lab) << error.toStdString();
    const auto inLab = FiguresByUuid(*lab);
    records::RegisterChecks a(*m_a);
    records::RegisterChecks b(*m_b);
    const auto ofA = FiguresByUuid(a);
    const auto ofB = FiguresByUuid(b);
    ASSERT_EQ(inLab.size(), ofA.size() + ofB.size());
    for (const auto& [uuid, figures] : ofA) {
        ASSERT_TRUE(figures);
        ASSERT_EQ(inLab.count(uuid), 1u) << uuid.toStdString();
        const std::optional<check::JudgementFigures>& arrived = inLab.at(uuid);
        ASSERT_TRUE(arrived) << uuid.toStdString();
        EXPECT_EQ(arrived->deviation, figures->deviation);
        EXPECT_EQ(arrived->errorScale, figures->errorScale);
        EXPECT_EQ(arrived->distancesVariance, figures->distancesVariance);
        EXPECT_EQ(arrived->zenithAnglesVariance, figures->zenithAnglesVariance);
        EXPECT_EQ(arrived->insideAnglesVariance, figures->insideAnglesVariance);
        EXPECT_EQ(arrived->outsideAnglesVariance, figures->outsideAnglesVariance);
        EXPECT_EQ(arrived->sensitivitySquares, figures->sensitivitySquares);
    }
    for (const auto& [uuid, figures] : ofB) {
        EXPECT_FALSE(figures);
        ASSERT_EQ(inLab.count(uuid), 1u) << uuid.toStdString();
        EXPECT_FALSE(inLab.at(uuid)) << uuid.toStdString();
    }

    check::JudgementSettings settings;
    settings.rule = check::DecisionRule::Guarded;
    settings.reflectorCentringMm = 0.001;
    const check::DayNumber today = check::DayFromCivil(2026, 12, 31);
    records::RegisterChecks all(*m_all);
    const auto fromLab = records::Overview(*lab, 12, today, settings);
    const auto fromOne = records::Overview(all, 12, today, settings);
    ASSERT_TRUE(fromLab && fromOne);
    EXPECT_EQ(fromLab.Value().size(), 3u);
    EXPECT_EQ(records::OverviewCsv(fromLab.Value()), records::OverviewCsv(fromOne.Value()));
    const auto historyInLab = records::JudgedChecksOf(*lab, QStringLiteral("DR-3"), settings);
    const auto historyInOne = records::JudgedChecksOf(all, QStringLiteral("DR-3"), settings);
    ASSERT_TRUE(historyInLab && historyInOne);
    ASSERT_EQ(historyInLab.Value().size(), 25u);
    ASSERT_EQ(historyInOne.Value().size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        const auto& l = historyInLab.Value()[i].judgement;
        const auto& o = historyInOne.Value()[i].judgement;
        ASSERT_TRUE(l && o) << i;
        EXPECT_EQ(l->correctedDeviation, o->correctedDeviation) << i;
        EXPECT_EQ(l->standardUncertainty, o->standardUncertainty) << i;
        EXPECT_EQ(l->decision, o->decision) << i;
    }
}

}  // namespace

namespace {

// Figures as the lab may hold them are read as they are: a number of any size to the last
// bit, one that is not a number as such, and none at all when one of them is missing or they
// are of another version.
TEST_F(LabOverviewTest, FiguresAreReadAsTheLabHoldsThem) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* column;
        const char* value;  // as SQL
        double check::JudgementFigures::*figure;
        std::optional<double> read;  // nullopt: the check keeps no figures
    };
    const std::vector<Case> cases = {
        {"figure_deviation", "'NaN'", &check::JudgementFigures::deviation, kNaN},
        {"figure_error_scale", "'Infinity'", &check::JudgementFigures::errorScale, kInf},
        {"figure_zenith_variance", "'-Infinity'", &check::JudgementFigures::zenithAnglesVariance,
         -kInf},
        {"figure_inside_variance", "4.9e-324", &check::JudgementFigures::insideAnglesVariance,
         4.9e-324},
        {"figure_sensitivity_squares", "-1.2345678901234567e+25",
         &check::JudgementFigures::sensitivitySquares, -1.2345678901234567e+25},
        {"figure_distances_variance", "0.1", &check::JudgementFigures::distancesVariance, 0.1},
        {"figure_outside_variance", "NULL", nullptr, std::nullopt},
        {"figures_version", "2", nullptr, std::nullopt},
    };
    const QVariantList uuids = Column(
        QStringLiteral("SELECT uuid::text FROM morvane.checks WHERE kind = 'additive-constant'"
                       " ORDER BY uuid LIMIT %1")
            .arg(cases.size()));
    ASSERT_EQ(uuids.size(), static_cast<qsizetype>(cases.size()));
    // As an administrator would change them, the trigger that keeps them as they arrived off.
    QString change = QStringLiteral("ALTER TABLE morvane.checks DISABLE TRIGGER kept_as_arrived;");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        change += QStringLiteral(" UPDATE morvane.checks SET %1 = %2 WHERE uuid = '%3';")
                      .arg(QLatin1String(cases[i].column), QLatin1String(cases[i].value),
                           uuids[static_cast<qsizetype>(i)].toString());
    }
    change += QStringLiteral(" ALTER TABLE morvane.checks ENABLE TRIGGER kept_as_arrived");
    QString output;
    ASSERT_TRUE(Cluster().Psql(DbName(), {QStringLiteral("-c"), change}, &output))
        << output.toStdString();
    QString error;
    std::unique_ptr<records::LabChecks> lab = records::LabChecks::Open(Lab(), &error);
    ASSERT_TRUE(lab) << error.toStdString();
    const auto figures = FiguresByUuid(*lab);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString uuid = uuids[static_cast<qsizetype>(i)].toString();
        ASSERT_EQ(figures.count(uuid), 1u) << c.column;
        const std::optional<check::JudgementFigures>& read = figures.at(uuid);
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.column;
        if (c.read) {
            const double value = (*read).*c.figure;
            EXPECT_TRUE(std::isnan(*c.read) ? std::isnan(value) : value == *c.read)
                << c.column << ": " << value;
        }
    }
    const QDate date = QDate::currentDate();
    EXPECT_TRUE(
        records::Overview(*lab, 12, check::DayFromCivil(date.year(), date.month(), date.day())));
}

}  // namespace
