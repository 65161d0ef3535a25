// The call-record sorting window "电话话单分拣处理": the list HdQd of call
// records, each with the folio number (结账号) it would be sorted to. Loading
// lays out the list and nothing else: the window reads no database, runs no
// timer and has no action of its own.
#pragma once

#include <QWidget>

class QDateEdit;
class QLabel;
class QTabWidget;

namespace hostra {

class FlexGrid;

class HdfjFrm : public QWidget {
    Q_OBJECT
public:
    explicit HdfjFrm(QWidget* owner = nullptr);

    QTabWidget* SSTab1() const { return m_ssTab1; }
    FlexGrid* HdQd() const { return m_hdQd; }
    FlexGrid* MSFlexGrid2() const { return m_msFlexGrid2; }
    QDateEdit* BillDate() const { return m_billDate; }
    QLabel* Label24() const { return m_label24; }

    // HdQd's 22 captions, column 0 first.
    static const QStringList& CallCaptions();

public slots:
    void Form_Load();

private:
    QTabWidget* m_ssTab1;
    FlexGrid* m_hdQd;
    FlexGrid* m_msFlexGrid2;
    QDateEdit* m_billDate;
    QLabel* m_label24;
};

}  // namespace hostra
