// Dialog template 102: every control of the main dialog as one row of data, in template order,
// which is also the tab order. Positions and sizes are dialog units (see DialogUnits).
#pragma once

#include <QFont>
#include <QRect>
#include <span>

namespace dialog_template {

inline constexpr int kStaticId = -1;  // labels and the group box have no id of their own
inline constexpr int kWidthDu = 473;
inline constexpr int kHeightDu = 340;

enum class Kind {
    DefaultButton,
    Button,
    Label,
    Edit,
    Text,  // a static text the program writes
    Combo,
    List,
    Picture,
    CheckBox,
    Radio,
    GroupBox,
};

enum Style : unsigned {
    kNoStyle = 0,
    kThinBorder = 1u << 0,
    kGroupStart = 1u << 1,
    kMultiLine = 1u << 2,  // text on several lines, from the top left
};

struct Row {
    int id;
    Kind kind;
    const char* caption;
    int x, y, w, h;
    unsigned style;
};

std::span<const Row> Rows();

// The dialog font: pinned so that the layout does not follow whatever the desktop offers.
QFont DialogFont();

// Converts dialog units to pixels with the base units of a font: a horizontal unit is a
// quarter of the average character width, a vertical unit an eighth of the line height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int X(int du) const { return du * m_charWidth / 4; }
    int Y(int du) const { return du * m_lineHeight / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }

  private:
    int m_charWidth;
    int m_lineHeight;
};

}  // namespace dialog_template
