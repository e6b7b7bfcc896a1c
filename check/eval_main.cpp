// morvane-eval: evaluates a stored measurement series as the Protocol button does and writes
// the same report, without a tracker or a window.
//
// Exit status: 0 the check is OK, 1 it is NOT OK, 2 the input was refused (nothing written),
// 3 the report or the certificate could not be written (the report is written first, and
// stays written when only the certificate fails).
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "check/evaluation.h"
#include "check/number_format.h"
#include "check/protocol_report.h"
#include "check/report_file.h"
#include "check/series_csv.h"
#include "records/certificate.h"

namespace {

enum Exit { kOk = 0, kNotOk = 1, kRefused = 2, kNotWritten = 3 };

struct TextOption {
    const char* name;
    const char* description;
    std::string check::ReportTexts::*text;
};

const TextOption kTextOptions[] = {
    {"compensation", "Current compensation in mm, as typed in the dialog (required).",
     &check::ReportTexts::compensation},
    {"ip", "Tracker address (default: empty).", &check::ReportTexts::ipAddress},
    {"product", "Product name (default: -).", &check::ReportTexts::productName},
    {"serial", "Tracker serial number (default: -).", &check::ReportTexts::serialNumber},
    {"target", "Target (reflector) name (default: empty).", &check::ReportTexts::target},
    {"target-serial", "Target serial number (default: empty).", &check::ReportTexts::targetSerial},
    {"temperature", "Temperature text (default: -).", &check::ReportTexts::temperature},
    {"humidity", "Humidity text (default: -).", &check::ReportTexts::humidity},
    {"pressure", "Pressure text (default: -).", &check::ReportTexts::pressure},
};

int Refuse(const QString& message) {
    std::fprintf(stderr, "morvane-eval: %s\n", qPrintable(message));
    return kRefused;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The certificate's fonts need a GUI application; it never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("morvane-eval"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Evaluates an additive-constant check series and writes its protocol report.\n"
        "SERIES.csv: the header line distance,distance_sd,hz,hz_sd,v,v_sd, then one line per\n"
        "measurement in storing order (mm and gon); lines starting with # are comments.\n"
        "Exit status: 0 check OK, 1 check NOT OK, 2 input refused (nothing written),\n"
        "3 report or certificate not written."));
    const QCommandLineOption help = parser.addHelpOption();
    for (const TextOption& option : kTextOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromUtf8(option.description),
                                            QStringLiteral("TEXT")));
    }
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Report file (default: %1 in the current "
                                                "directory).")
                                     .arg(QString::fromLatin1(check::kReportFileName)),
                                 QStringLiteral("FILE"),
                                 QString::fromLatin1(check::kReportFileName));
    parser.addOption(out);
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Also write the check certificate (PDF) to FILE."),
                                 QStringLiteral("FILE"));
    parser.addOption(pdf);
    parser.addPositionalArgument(QStringLiteral("SERIES.csv"),
                                 QStringLiteral("The stored measurements."));

    if (!parser.parse(QCoreApplication::arguments())) {
        return Refuse(parser.errorText() + QStringLiteral(" (see --help)"));
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return kOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        return Refuse(QStringLiteral("expected one SERIES.csv (see --help)"));
    }
    if (!parser.isSet(QStringLiteral("compensation"))) {
        return Refuse(QStringLiteral(
            "no current compensation given: pass --compensation TEXT (in mm, for example "
            "0.0150)"));
    }

    check::ReportTexts texts = check::DefaultReportTexts();
    for (const TextOption& option : kTextOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (parser.isSet(name)) {
            texts.*option.text = parser.value(name).toStdString();
        }
    }

    const QString seriesPath = positional.front();
    std::ifstream in(QFile::encodeName(seriesPath).toStdString(), std::ios::binary);
    if (!in) {
        return Refuse(QStringLiteral("cannot open %1").arg(seriesPath));
    }
    std::string error;
    const std::optional<MeasurementSeries> series = check::ReadSeriesCsv(in, &error);
    if (!series) {
        return Refuse(seriesPath + QStringLiteral(": ") + QString::fromStdString(error));
    }

    std::string refusal;
    const std::time_t now = std::time(nullptr);
    const std::optional<check::ComposedReport> report =
        check::ComposeReport(*series, texts, now, &refusal);
    if (!report) {
        return Refuse(QString::fromStdString(refusal));
    }
    const std::string outPath = QFile::encodeName(parser.value(out)).toStdString();
    if (!check::ReplaceFile(outPath, report->bytes, &error)) {
        std::fprintf(stderr, "morvane-eval: report not written: %s\n", error.c_str());
        return kNotWritten;
    }

    bool certificateWritten = true;
    if (parser.isSet(pdf)) {
        records::CertificateInput certificate{texts, *series, report->evaluation,
                                              report->compensation, now};
        const std::string pdfPath = QFile::encodeName(parser.value(pdf)).toStdString();
        certificateWritten = records::WriteCertificate(pdfPath, certificate, &error);
        if (!certificateWritten) {
            std::fprintf(stderr, "morvane-eval: certificate not written: %s\n", error.c_str());
        }
    }

    const double k = report->evaluation.k;
    std::printf("RESULT:%s\nDeviation: %smm\n", std::string(check::ResultText(k)).c_str(),
                check::FormatFixed(k, 4).c_str());
    if (!certificateWritten) {
        return kNotWritten;
    }
    return check::IsCheckOk(k) ? kOk : kNotOk;
}
