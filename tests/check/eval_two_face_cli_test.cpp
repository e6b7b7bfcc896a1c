// morvane-eval on a two-face series: the decision in its exit status and on standard output,
// the JSON judgement and the certificate it writes, and the refusals.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <fstream>
#include <sstream>

#include "check/two_face_csv.h"
#include "example_series.h"

namespace {

using check_test::TempDir;
namespace tf = check::two_face;

constexpr double kPi = 3.141592653589793;

// Near and low, mid and level, far and high, read by a tracker with a beam offset of
// 0.0005 gon, a transit tilt of 0.001 gon and a vertical index error of 0.0008 gon.
std::string TwoFaceCsv(double sd) {
    struct Sight {
        const char* name;
        double distance, hz, v;
    };
    const Sight sights[] = {
        {"near", 2000, 30, 140}, {"mid", 6000, 130, 100}, {"far", 12000, 250, 70}};
    tf::Series series;
    for (const Sight& s : sights) {
        const double v = s.v * kPi / 200;
        const double hzError = 0.0005 / std::sin(v) + 0.001 / std::tan(v);
        series.push_back(
            {s.name, tf::Face::Front, {s.distance, 0.002, s.hz + hzError, sd, s.v + 0.0008, sd}});
        series.push_back({s.name,
                          tf::Face::Back,
                          {s.distance, 0.002, s.hz + 200 - hzError, sd, 400 - s.v + 0.0008, sd}});
    }
    return "# three targets\n" + tf::WriteSeriesCsv(series);
}

struct EvalRun {
    int exitCode = -1;
    std::string out, err;
};

EvalRun Eval(const TempDir& dir, const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdU16String(dir.Path().u16string()));
    process.start(QStringLiteral(MORVANE_EVAL_PATH), args);
    EvalRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "morvane-eval did not finish";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EvalTwoFace, WritesTheJudgementAndTheCertificate) {
    TempDir dir;
    std::ofstream(dir.Path() / "faces.csv") << TwoFaceCsv(0.00003);
    const EvalRun run = Eval(dir, {"faces.csv", "--json", "faces.json", "--pdf", "faces.pdf"});
    // The far target's 0.47 mm is over its 0.23 mm tolerance.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("Two-face check: NOT OK\n"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "protocol_file.txt"));

    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(Contents(dir.Path() / "faces.json")))
            .object();
    EXPECT_EQ(json["kind"].toString(), "two-face");
    EXPECT_EQ(json["decision"].toString(), "NOT OK");
    const QJsonArray targets = json["targets"].toArray();
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[2].toObject()["target"].toString(), "far");
    EXPECT_EQ(targets[2].toObject()["decision"].toString(), "NOT OK");
    EXPECT_NEAR(targets[0].toObject()["tolerance"].toDouble(), 0.08, 1e-12);
    EXPECT_GT(targets[1].toObject()["standard_uncertainty"].toDouble(), 0);
    EXPECT_NEAR(json["beam_offset"].toDouble(), 0.0005, 1e-9);
    EXPECT_NEAR(json["transit_tilt"].toDouble(), 0.001, 1e-9);
    EXPECT_NEAR(json["vertical_index"].toDouble(), 0.0008, 1e-9);
    EXPECT_GT(json["beam_offset_uncertainty"].toDouble(), 0);
    EXPECT_EQ(json["dominant"].toString(), "vertical index");
    EXPECT_EQ(Contents(dir.Path() / "faces.pdf").substr(0, 5), "%PDF-");
}

TEST(EvalTwoFace, ExitStatusFollowsTheDecision) {
    TempDir dir;
    std::ofstream(dir.Path() / "faces.csv") << TwoFaceCsv(0.00003);
    // A tolerance wide enough: OK.
    EXPECT_EQ(Eval(dir, {"faces.csv", "--tolerance-a", "1"}).exitCode, 0);
    // Deviations so large that U reaches the tolerance at the far target: No decision.
    std::ofstream(dir.Path() / "noisy.csv") << TwoFaceCsv(0.003);
    const EvalRun noisy = Eval(dir, {"noisy.csv", "--tolerance-a", "1"});
    EXPECT_EQ(noisy.exitCode, 5) << noisy.out;
    EXPECT_NE(noisy.out.find("Two-face check: No decision\n"), std::string::npos) << noisy.out;
}

TEST(EvalTwoFace, RefusesWhatItCannotUse) {
    TempDir dir;
    std::ofstream(dir.Path() / "faces.csv") << TwoFaceCsv(0.00003);
    std::ofstream(dir.Path() / "one.csv")
        << "target,face,distance,distance_sd,hz,hz_sd,v,v_sd\nA,1,2000,0.002,1,0.0003,100,0.0003\n";
    const struct {
        QStringList args;
        const char* error;
    } rows[] = {
        {{"one.csv"}, "target A has no back-face measurement"},
        {{"faces.csv", "--rule", "strict"}, "--rule: \"strict\" is neither simple nor guarded"},
        {{"faces.csv", "--tolerance-b", "-1"},
         "--tolerance-b: \"-1\" is not a length of 0 or more"},
        {{"faces.csv", "--compensation", "0.01"}, "--compensation is not used by a two-face check"},
        {{"faces.csv", "--json", "faces.csv"}, "is the series file itself"},
    };
    for (const auto& row : rows) {
        const EvalRun run = Eval(dir, row.args);
        EXPECT_EQ(run.exitCode, 2) << row.error;
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
    }
    EXPECT_NE(Contents(dir.Path() / "faces.csv").find("target,face"), std::string::npos);
}

}  // namespace
