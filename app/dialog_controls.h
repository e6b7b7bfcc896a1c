// The dialog's controls by their template ids, typed, for code that drives the real window
// as its operator does (the unattended demo, the tests). The dialog itself keeps its widgets
// private; this finds them as any outside code would, by id.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "app/quillet_dlg.h"
#include "app/result_panel.h"

// Looks the widgets up once, when it is built, and then holds plain pointers. The widgets belong
// to the dialog, so this must not be used after the dialog is gone. A pointer is null when the id
// is unknown or the widget has another type.
struct DialogControls {
    // The numbers repeat those in CQuilletDlg::DoDataExchange and the rows of the dialog template;
    // an id changed in one place has to change in all three.
    explicit DialogControls(const CQuilletDlg& dlg)
        : m_editIpAddress(Find<QLineEdit>(dlg, 1003)),
          m_txtStatus(Find<QLabel>(dlg, 1002)),
          m_btnConnect(Find<QPushButton>(dlg, 1000)),
          m_txtPosition(Find<QLabel>(dlg, 1006)),
          m_txtResult(Find<QLabel>(dlg, 1010)),
          m_listMeasurements(Find<QListWidget>(dlg, 1005)),
          m_btnStore(Find<QPushButton>(dlg, 1028)),
          m_btnProtocol(Find<QPushButton>(dlg, 1008)),
          m_picStatus(Find<QLabel>(dlg, 1052)),
          m_btnInitialization(Find<QPushButton>(dlg, 1025)),
          m_btnMeasure(Find<QPushButton>(dlg, 1024)),
          m_btnApply(Find<QPushButton>(dlg, 1004)),
          m_txtSerialNumber(Find<QLabel>(dlg, 1053)),
          m_comboReflector(Find<QComboBox>(dlg, 1001)),
          m_txtProductName(Find<QLabel>(dlg, 1054)),
          m_editReflectorSerial(Find<QLineEdit>(dlg, 1026)),
          m_chkStability(Find<QCheckBox>(dlg, 1055)),
          m_editCompensation(Find<QLineEdit>(dlg, 1007)),
          m_txtTemperature(Find<QLabel>(dlg, 1058)),
          m_txtPressure(Find<QLabel>(dlg, 1059)),
          m_txtHumidity(Find<QLabel>(dlg, 1060)),
          m_radInclinationOff(Find<QRadioButton>(dlg, 1061)),
          m_radInclinationOn(Find<QRadioButton>(dlg, 1062)),
          m_comboMode(Find<QComboBox>(dlg, 1064)),
          m_btnRotate(Find<QPushButton>(dlg, 1057)),
          m_btnChangeMode(Find<QPushButton>(dlg, 1063)),
          m_btnRemoveLast(Find<QPushButton>(dlg, kRemoveLastId)),
          m_btnNewSeries(Find<QPushButton>(dlg, kNewSeriesId)),
          m_result(dynamic_cast<ResultPanel*>(dlg.Control(kResultPanelId))) {}

    QLineEdit* m_editIpAddress;
    QLabel* m_txtStatus;
    QPushButton* m_btnConnect;
    QLabel* m_txtPosition;
    QLabel* m_txtResult;
    // Sorted by text, so the last row need not be the line stored last.
    QListWidget* m_listMeasurements;
    QPushButton* m_btnStore;
    QPushButton* m_btnProtocol;
    QLabel* m_picStatus;
    QPushButton* m_btnInitialization;
    QPushButton* m_btnMeasure;
    QPushButton* m_btnApply;
    QLabel* m_txtSerialNumber;
    QComboBox* m_comboReflector;
    QLabel* m_txtProductName;
    QLineEdit* m_editReflectorSerial;
    QCheckBox* m_chkStability;
    QLineEdit* m_editCompensation;
    QLabel* m_txtTemperature;
    QLabel* m_txtPressure;
    QLabel* m_txtHumidity;
    // Not auto-exclusive: setChecked on one leaves the other as it was. A click() runs the
    // dialog's handler, which sets both marks.
    QRadioButton* m_radInclinationOff;
    QRadioButton* m_radInclinationOn;
    QComboBox* m_comboMode;
    QPushButton* m_btnRotate;
    QPushButton* m_btnChangeMode;
    // Beside the template.
    QPushButton* m_btnRemoveLast;
    QPushButton* m_btnNewSeries;
    // Found with dynamic_cast, which goes by the C++ type and needs no Q_OBJECT macro in
    // ResultPanel.
    ResultPanel* m_result;

  private:
    template <typename Widget>
    static Widget* Find(const CQuilletDlg& dlg, int id) {
        // Control gives null for an unknown id and qobject_cast passes null on, so both kinds of
        // mismatch end as a null pointer.
        return qobject_cast<Widget*>(dlg.Control(id));
    }
};

// Each call repeats the whole lookup; keep the result when several controls are needed.
inline DialogControls Controls(const CQuilletDlg& dlg) {
    return DialogControls(dlg);
}
