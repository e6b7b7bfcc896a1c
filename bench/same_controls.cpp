// The start-up reference: a program with the tool's window and nothing behind it. It builds
// a dialog from the same template (the same controls of the same kinds, at the same places,
// in the same font), shows the same picture and icon, and, like the tool under
// MORVANE_EXIT_WHEN_IDLE=1, closes it once it has painted and the events queued with that paint
// have run. No socket, no tracker session, no check: what the tool costs beyond this is the
// cost of its own logic.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/dialog_template.h"
#include "platform/desktop.h"

namespace {

using dialog_template::Kind;
using dialog_template::Row;

class CloseWhenIdle : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Paint && dialog != nullptr && dialog->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }
};

QWidget* MakeControl(const Row& row, QDialog* dialog) {
    const QString caption = QString::fromLatin1(row.caption);
    switch (row.kind) {
        case Kind::DefaultButton:
        case Kind::Button:
            return new QPushButton(caption, dialog);
        case Kind::Label:
        case Kind::Text: {
            auto* label = new QLabel(caption, dialog);
            label->setTextFormat(Qt::PlainText);
            if (row.style & dialog_template::kThinBorder) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            }
            label->setWordWrap((row.style & dialog_template::kMultiLine) != 0);
            return label;
        }
        case Kind::Edit:
            return new QLineEdit(caption, dialog);
        case Kind::Combo: {
            auto* combo = new QComboBox(dialog);
            combo->setEditable(true);
            return combo;
        }
        case Kind::List:
            return new QListWidget(dialog);
        case Kind::Picture:
            return new QLabel(dialog);
        case Kind::CheckBox:
            return new QCheckBox(caption, dialog);
        case Kind::Radio:
            return new QRadioButton(caption, dialog);
        case Kind::GroupBox:
            return new QGroupBox(caption, dialog);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CloseWhenIdle closer;
    app.installEventFilter(&closer);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Morvane"));
    dialog.setFont(dialog_template::DialogFont());
    const dialog_template::DialogUnits units(dialog.font());
    dialog.setFixedSize(units.X(dialog_template::kWidthDu), units.Y(dialog_template::kHeightDu));
    QLabel* picture = nullptr;
    QComboBox* modes = nullptr;
    for (const Row& row : dialog_template::Rows()) {
        QWidget* control = MakeControl(row, &dialog);
        control->setGeometry(units.Rect(row.x, row.y, row.w, row.kind == Kind::Combo ? 14 : row.h));
        if (row.kind == Kind::GroupBox) {
            control->lower();
        }
        if (row.kind == Kind::Picture) {
            picture = qobject_cast<QLabel*>(control);
        }
        if (row.kind == Kind::Combo) {
            modes = qobject_cast<QComboBox*>(control);  // the last combo box holds the modes
        }
    }
    for (const char* mode : {"Standard", "Fast", "Precise", "Outdoor"}) {
        modes->addItem(QString::fromLatin1(mode));
    }
    const QPixmap bitmap = platform::LoadBitmap(QStringLiteral("baseline.bmp"));
    picture->setPixmap(bitmap);
    picture->resize(bitmap.size());
    dialog.setWindowIcon(QIcon(QStringLiteral(":/icons/icon128.png")));
    dialog.exec();
    return 0;
}
