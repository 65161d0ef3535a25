// The sub-field query window: conditions on a table held inside a field of a
// record (an employee's work history and the like), added to a query whose
// main conditions came from the common query window. The caller fills FlmcQd
// with the fields that hold such tables and, per field, Fld with its
// sub-fields followed by SaveFldList; it shows the window modally and reads
// Tag(): the condition rows followed by "<记录查询字段>" naming the chosen
// field, or the empty text.
//
// CmnSearchSub runs such a text (client/common/rules/CmnSearch.h): one row
// of CmnGrd's Grd per sub-record that satisfies the sub-conditions, main
// columns beside sub-field columns.
#pragma once

#include "client/common/ui/ConditionEditor.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTimer;

namespace hostra {

class CmnSubQuery : public QDialog, public ConditionControls {
    Q_OBJECT
public:
    // The program's one sub-field query window, created on first use.
    static CmnSubQuery& Instance();
    static bool Loaded();
    static void Unload();

    explicit CmnSubQuery(QWidget* parent = nullptr);

    QComboBox* FlmcQd() const { return m_flmcQd; }
    QLabel* Label1() const { return m_label1; }
    QTimer* Timer1() const { return m_timer1; }

    const QString& FldLists() const { return m_fldLists; }

    // The result: the sub-condition text after a search, else "".
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Stores Fld's entries as the list of the field selected in FlmcQd.
    void SaveFldList();

    // Shows the window modally; returns when it hides.
    void ShowModal();

    // Appends, for each record of the item that satisfies the main
    // conditions, one row per sub-record that satisfies the sub-conditions:
    // the key into keyCol (negative: none), the columns before firstSubCol
    // from the record, the rest from the sub-record, each by its caption.
    // Without a sub-field it is CmnQuery::CmnSearch. aborted becomes 1 when
    // the operator stopped the search or a step failed; it is never reset.
    void CmnSearchSub(const QString& database, const QString& item, const QString& conditions, int keyCol,
                      int& aborted, const QString& subConditions, int firstSubCol);

public slots:
    void FlmcQd_Click();
    void Timer1_Timer();
    void Add_cmd_Click();
    void Clear_cmd_Click();
    void Search_cmd_Click();
    void CondGrd_DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* m_label1;
    QComboBox* m_flmcQd;
    QTimer* m_timer1;

    QString m_fldLists;
    QString m_tag;
};

}  // namespace hostra
