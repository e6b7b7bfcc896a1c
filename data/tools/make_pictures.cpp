// Draws the status pictures and the icons that data/ ships. Run once after changing a
// drawing and commit what it writes:  morvane_make_pictures <data directory>
//
// The pictures show the additive-constant check from above: two targets on a line and the
// tracker stand of the step. On the inside stand the tracker stands between the targets, on
// the outside stand beyond target B, on the same line.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 210;
constexpr double kLineY = 108;
constexpr double kTargetA = 40;
constexpr double kTargetB = 220;
constexpr double kInside = 130;
constexpr double kOutside = 295;

const QColor kInk(0x20, 0x28, 0x30);
const QColor kBeam(0xd0, 0x20, 0x20);
const QColor kStandColor(0x10, 0x60, 0xb0);
const QColor kTargetColor(0x20, 0x80, 0x30);
const QColor kFaint(0x9a, 0xa4, 0xae);

QFont Font(int pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void DrawTarget(QPainter& p, double x, const QString& name) {
    p.setPen(QPen(kTargetColor, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, kLineY), 9, 9);
    p.setBrush(kTargetColor);
    p.drawEllipse(QPointF(x, kLineY), 3.5, 3.5);
    p.setPen(kTargetColor);
    p.setFont(Font(12, true));
    p.drawText(QRectF(x - 40, kLineY + 14, 80, 16), Qt::AlignCenter, name);
}

// A tracker seen from above: the round head on a triangular stand.
void DrawTracker(QPainter& p, double x, bool active, const QString& label) {
    const QColor color = active ? kStandColor : kFaint;
    p.setPen(QPen(color, 1.5, active ? Qt::SolidLine : Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    QPolygonF legs;
    for (int i = 0; i < 3; ++i) {
        const double angle = qDegreesToRadians(90.0 + 120.0 * i);
        legs << QPointF(x + 17 * std::cos(angle), kLineY + 17 * std::sin(angle));
    }
    p.drawPolygon(legs);
    p.setBrush(active ? color : QColor(Qt::white));
    p.drawEllipse(QPointF(x, kLineY), 7, 7);
    p.setPen(color);
    p.setFont(Font(11, active));
    p.drawText(QRectF(x - 50, kLineY - 44, 100, 16), Qt::AlignCenter, label);
}

void DrawSight(QPainter& p, double from, double to, double lift) {
    QPainterPath path;
    const double dir = to > from ? 1 : -1;
    path.moveTo(from + dir * 10, kLineY - lift);
    path.lineTo(to - dir * 12, kLineY - lift);
    p.setPen(QPen(kBeam, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // arrow head at the target
    const QPointF tip(to - dir * 12, kLineY - lift);
    QPolygonF head{tip, tip + QPointF(-dir * 7, -4), tip + QPointF(-dir * 7, 4)};
    p.setPen(Qt::NoPen);
    p.setBrush(kBeam);
    p.drawPolygon(head);
}

void DrawFrame(QPainter& p, const QString& title, const QString& note) {
    p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    p.setPen(QPen(kFaint, 1));
    p.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
    p.setPen(kInk);
    p.setFont(Font(13, true));
    p.drawText(QRectF(10, 8, kWidth - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(Font(11));
    p.drawText(QRectF(10, kHeight - 48, kWidth - 20, 40), Qt::AlignLeft | Qt::TextWordWrap, note);
    // the line through both targets
    p.setPen(QPen(kFaint, 1, Qt::DotLine));
    p.drawLine(QPointF(12, kLineY), QPointF(kWidth - 12, kLineY));
}

QImage Baseline() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawFrame(p, QStringLiteral("Additive constant check"),
              QStringLiteral("Two targets A and B on one line. Inside stand between them, "
                             "outside stand beyond B on the same line."));
    DrawTarget(p, kTargetA, QStringLiteral("A"));
    DrawTarget(p, kTargetB, QStringLiteral("B"));
    DrawTracker(p, kInside, true, QStringLiteral("inside"));
    DrawTracker(p, kOutside, true, QStringLiteral("outside"));
    return image;
}

QImage Stand(bool inside) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double stand = inside ? kInside : kOutside;
    if (inside) {
        DrawFrame(p, QStringLiteral("Inside stand"),
                  QStringLiteral("Tracker between A and B. Measure A, rotate +200g, "
                                 "measure B; store each measurement."));
    } else {
        DrawFrame(p, QStringLiteral("Outside stand"),
                  QStringLiteral("Tracker beyond B, on the line A-B. Measure A and B; "
                                 "store each measurement."));
    }
    DrawTarget(p, kTargetA, QStringLiteral("A"));
    DrawTarget(p, kTargetB, QStringLiteral("B"));
    DrawTracker(p, inside ? kOutside : kInside, false, QString());
    DrawSight(p, stand, kTargetA, inside ? 0 : 22);
    DrawSight(p, stand, kTargetB, inside ? 0 : 0);
    DrawTracker(p, stand, true, inside ? QStringLiteral("tracker") : QString());
    if (!inside) {
        p.setPen(kStandColor);
        p.setFont(Font(11, true));
        p.drawText(QRectF(stand - 50, kLineY + 24, 100, 16), Qt::AlignCenter,
                   QStringLiteral("tracker"));
    }
    return image;
}

// The icon: a tracker head sending its beam to a reflector.
QImage Icon(int size, bool withBeam) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x60, 0xb0));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    // stand
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 40), QPointF(12, 55));
    p.drawLine(QPointF(20, 40), QPointF(28, 55));
    // head
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(20, 32), 10, 10);
    p.setBrush(QColor(0x10, 0x60, 0xb0));
    p.drawEllipse(QPointF(20, 32), 4, 4);
    if (withBeam) {
        p.setPen(QPen(QColor(0xff, 0x50, 0x40), 2.5));
        p.drawLine(QPointF(28, 28), QPointF(46, 18));
    }
    // reflector
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xff, 0xc8, 0x30));
    p.drawEllipse(QPointF(50, 16), 6, 6);
    return image;
}

bool Save(const QImage& image, const QString& path) {
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir data(QString::fromLocal8Bit(argv[1]));
    bool ok = Save(Baseline(), data.filePath(QStringLiteral("baseline.bmp")));
    ok = Save(Stand(true), data.filePath(QStringLiteral("first.bmp"))) && ok;
    ok = Save(Stand(false), data.filePath(QStringLiteral("second.bmp"))) && ok;
    // The program's own icons are decoded at every start, so they are only as large as they
    // are shown: the window icon and the 32-pixel icon of the minimised window. The large one
    // is for the desktop's icon theme only.
    ok = Save(Icon(48, true), data.filePath(QStringLiteral("icons/icon128.png"))) && ok;
    ok = Save(Icon(32, false), data.filePath(QStringLiteral("icons/icon132.png"))) && ok;
    ok = Save(Icon(48, true), data.filePath(QStringLiteral("icons/morvane-48.png"))) && ok;
    ok = Save(Icon(256, true), data.filePath(QStringLiteral("icons/morvane-256.png"))) && ok;
    return ok ? 0 : 1;
}
