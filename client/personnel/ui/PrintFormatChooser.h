// The format chooser of the staff prints: a list of the formats of the
// staff-record print-format database beside its caption box. The first
// press shows it (filling it while it is empty, from the database's first
// 100 items without 纸张 and 库说明, the first entry selected); the next
// press hides it and tells the caller to print the entry chosen.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace hostra {

class ProtocolApi;

class PrintFormatChooser {
public:
    // The database's items looked at.
    static constexpr int kFormatItems = 100;
    static inline const QString kDatabaseFile = QStringLiteral("员工信息打印格式.rvl");

    // The box holds the list; both stay the window's.
    PrintFormatChooser(ProtocolApi& api, QWidget* box, QComboBox* list);

    // The staff-record formats: the common print-format folder (XtgsLj)
    // followed by kDatabaseFile.
    static QString Database();

    // True when the press hid the list: print chosen() now (nothing when it
    // is empty).
    bool press();
    QString chosen() const;
    bool shown() const;
    void hide();

private:
    void fill();

    ProtocolApi& m_api;
    QWidget* m_box;
    QComboBox* m_list;
};

}  // namespace hostra
