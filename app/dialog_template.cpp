#include "app/dialog_template.h"

#include "platform/dejavu_font.h"

#include <QFontMetrics>
#include <array>

namespace dialog_template {
namespace {

// Combo boxes give the height of their open list; the closed control is one edit line.
constexpr std::array kRows{
    Row{1, Kind::DefaultButton, "Close", 213, 319, 50, 14, kNoStyle},
    Row{kStaticId, Kind::Label, "IP address", 7, 7, 35, 8, kNoStyle},
    Row{1000, Kind::Button, "Connect", 93, 17, 50, 14, kNoStyle},
    Row{1001, Kind::Combo, "", 7, 46, 65, 42, kNoStyle},
    Row{1003, Kind::Edit, "", 7, 18, 83, 14, kNoStyle},
    Row{kStaticId, Kind::Label, "Reflector", 7, 36, 30, 8, kNoStyle},
    Row{1004, Kind::Button, "Apply", 7, 62, 117, 14, kNoStyle},
    Row{kStaticId, Kind::Label, "Status answer", 7, 193, 47, 8, kNoStyle},
    Row{1005, Kind::List, "", 7, 276, 459, 39, kNoStyle},
    Row{kStaticId, Kind::Label, "Measurements", 7, 261, 48, 8, kNoStyle},
    Row{1002, Kind::Text, "", 7, 204, 218, 16, kThinBorder},
    Row{1024, Kind::Button, "Measure", 7, 125, 78, 14, kNoStyle},
    Row{1025, Kind::Button, "Initialization", 145, 17, 53, 14, kGroupStart},
    Row{kStaticId, Kind::Label, "Current position", 7, 226, 52, 8, kNoStyle},
    Row{1006, Kind::Text, "", 7, 239, 218, 16, kThinBorder},
    Row{kStaticId, Kind::Label, "Measurement result", 7, 144, 64, 8, kNoStyle},
    Row{1010, Kind::Text, "", 7, 156, 218, 32, kThinBorder | kMultiLine},
    Row{1028, Kind::Button, "Store", 89, 125, 50, 14, kNoStyle},
    Row{1008, Kind::Button, "Protocol", 238, 250, 228, 26, kNoStyle},
    Row{kStaticId, Kind::Label, "Product name:", 241, 156, 48, 8, kNoStyle},
    Row{kStaticId, Kind::Label, "Serial number:", 241, 168, 47, 8, kNoStyle},
    Row{kStaticId, Kind::Label, "Temperature:", 241, 181, 45, 8, kNoStyle},
    Row{kStaticId, Kind::Label, "Humidity:", 242, 202, 31, 8, kNoStyle},
    Row{kStaticId, Kind::Label, "Pressure:", 242, 191, 32, 8, kNoStyle},
    Row{1052, Kind::Picture, "", 231, 7, 15, 13, kNoStyle},
    Row{1054, Kind::Text, "-", 293, 156, 65, 8, kNoStyle},
    Row{1053, Kind::Text, "-", 291, 168, 47, 8, kNoStyle},
    Row{1058, Kind::Text, "-", 287, 181, 46, 8, kNoStyle},
    Row{1059, Kind::Text, "-", 279, 191, 36, 8, kNoStyle},
    Row{1060, Kind::Text, "-", 275, 202, 50, 8, kNoStyle},
    Row{kStaticId, Kind::Label, "Serial number", 76, 36, 44, 8, kNoStyle},
    Row{1026, Kind::Edit, "", 75, 46, 48, 13, kNoStyle},
    Row{1055, Kind::CheckBox, "stability control", 138, 87, 76, 13, kNoStyle},
    Row{1057, Kind::Button, "Rotate +200g", 143, 125, 54, 14, kNoStyle},
    Row{1007, Kind::Edit, "", 53, 107, 59, 14, kNoStyle},
    Row{kStaticId, Kind::Label, "Current compensation", 7, 105, 45, 20, kMultiLine},
    Row{1061, Kind::Radio, "off", 135, 60, 25, 10, kNoStyle},
    Row{1062, Kind::Radio, "on", 135, 47, 24, 10, kNoStyle},
    Row{kStaticId, Kind::GroupBox, "Inclination sensor", 128, 36, 70, 40, kNoStyle},
    Row{1063, Kind::Button, "Change mode", 75, 86, 58, 14, kNoStyle},
    Row{1064, Kind::Combo, "", 7, 87, 66, 77, kNoStyle},
    Row{kStaticId, Kind::Label, "Measurement mode", 7, 78, 64, 8, kNoStyle},
};

}  // namespace

std::span<const Row> Rows() {
    return kRows;
}

QFont DialogFont() {
    platform::EnsureDejaVuSans();
    QFont font(QStringLiteral("DejaVu Sans"));
    // 8 point on a 96 dpi screen, fixed in pixels so that the screen's resolution setting
    // cannot move the controls.
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
#ifdef _WIN32
    // Glyphs as drawn on Linux (outline widths, not widened to whole pixels by the system's
    // hinting), so that the captions fit their controls as they do there.
    font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average over the Latin letters, rounded, as dialog base units are defined.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_charWidth = (letters / 26 + 1) / 2;
    m_lineHeight = metrics.height();
}

}  // namespace dialog_template
