// The common query window: the operator states what a query should find,
// either as combined conditions (the condition box Zhcxtj: relation, field,
// operator, target; rows of CondGrd) or as keyword lists (BxTj required,
// RxTj optional, PcTj excluded). A caller fills Fld, shows the window
// modally and reads Tag(): the "<记录查询条件>" text after a search, the
// empty text for a cancel.
//
// The window also runs such a text (client/common/rules/CmnSearch.h):
// CmnSearch appends the hits of one database item to CmnGrd's data grid,
// CmnSearchToGrid to a grid of the caller.
#pragma once

#include "client/common/ui/ConditionEditor.h"
#include "client/common/ui/GridSearchIo.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTimer;

namespace hostra {

class FlexGrid;

class CmnQuery : public QDialog, public ConditionControls {
    Q_OBJECT
public:
    static inline const QString kKeyField = QStringLiteral("记录名");

    // The program's one query window, created on first use.
    static CmnQuery& Instance();
    static bool Loaded();
    static void Unload();

    explicit CmnQuery(QWidget* parent = nullptr);

    QComboBox* BxTj() const { return m_bxTj; }
    QComboBox* RxTj() const { return m_rxTj; }
    QComboBox* PcTj() const { return m_pcTj; }
    QGroupBox* Kscxtj() const { return m_kscxtj; }
    QGroupBox* DateFrm() const { return m_dateFrm; }
    QDateEdit* StDay() const { return m_stDay; }
    QDateEdit* EndDay() const { return m_endDay; }
    QLabel* Image1() const { return m_image1; }
    QTimer* Timer1() const { return m_timer1; }

    // Fld's tag text: the caller's caption for the record key ("" for none);
    // conditions on it are written on "记录名".
    QString FldTag() const { return m_fldTag; }
    void SetFldTag(const QString& tag) { m_fldTag = tag; }
    // Fld holds the fields (normally "记录名" first), none chosen.
    void SetFields(const QStringList& fields, const QString& keyCaption = QString());

    // The result: the condition text after a search, else "".
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // Sets StDay to the first of the month and EndDay to today (client clock).
    void SetDefaultDates();

    // Shows the window modally; returns when it hides.
    void ShowModal();

    // Writes a condition row without the window (QueryCondition.h).
    static QString AddSQL(const QString& text, int& counter, const QString& relation, const QString& field,
                          const QString& op, const QString& target);

    // Appends the records of the item that satisfy the conditions to CmnGrd's
    // Grd: the key into keyCol (negative: none), every other column from the
    // record's element named by its caption. aborted becomes 1 when the
    // operator stopped the search ("Abort", or CmnGrd closed during it) or a
    // step failed, kSearchUnread (told here) when a read of the search got no
    // answer; it is never reset. A missing database changes nothing.
    void CmnSearch(const QString& database, const QString& item, const QString& conditions, int keyCol,
                   int& aborted);
    // The same into the caller's grid, stopping (aborted 1) when the stop
    // control is found hidden or gone, or the grid goes; no command word, no
    // stop button, and a limit of 30000 rows.
    void CmnSearchToGrid(const QString& database, const QString& item, const QString& conditions, int keyCol,
                         int& aborted, FlexGrid* grid, QWidget* stopControl);
    // The preset staff query over the 市场部 item of the staff detail database.
    void Ygxx_Scan_proc();

public slots:
    void Timer1_Timer();
    void Add_cmd_Click();
    void Clear_cmd_Click();
    void Search_cmd_Click();
    void CondGrd_DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool HasKeywords() const;

    QGroupBox* m_kscxtj;
    QComboBox* m_bxTj;
    QComboBox* m_rxTj;
    QComboBox* m_pcTj;
    QGroupBox* m_dateFrm;
    QDateEdit* m_stDay;
    QDateEdit* m_endDay;
    QLabel* m_image1;
    QTimer* m_timer1;

    QString m_fldTag;
    QString m_tag;
};

}  // namespace hostra
