// The charge-slip window "客人记账号综合消费服务签单记账": the points of sale
// post what a guest signs for straight onto the guest's open folio, as
// catering and entertainment entries in the same form as the fee window's
// catering panel. It lists the folio's entries of that kind with their
// running total and their sum, deletes the operator's newest slip, and prints
// the list through the common result window.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace hostra {

class FolioClaims;

class FlexGrid;
class JzhxxFrm;
class ProtocolApi;

class QdjzFrm : public QWidget {
    Q_OBJECT
public:
    // Runs the window load. The folio view must outlive the window.
    QdjzFrm(ProtocolApi& api, JzhxxFrm& folioView, QWidget* parent = nullptr);
    ~QdjzFrm() override;

    QComboBox* Jzh() const { return m_jzh; }
    QLineEdit* Krxm() const { return m_krxm; }
    QLineEdit* Fjh() const { return m_fjh; }
    QLineEdit* Zhxfe() const { return m_zhxfe; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    QLineEdit* Jsr() const { return m_jsr; }
    FlexGrid* CyylQd() const { return m_grid; }
    QTimer* Timer1() const { return m_timer1; }
    template <typename T>
    T* Control(const QString& name) const
    {
        return findChild<T*>(name);
    }
    // The folio shown: its catering and entertainment entries.
    const folios::FolioAccount& Account() const { return m_account; }
    bool Busy() const { return m_busy; }

public slots:
    // Loads the folio the text names (blanks at both ends removed) once it
    // is twelve digits; any other text changes nothing.
    void Jzh_Change();
    // The folio view, shown modally: the guest chosen there, with the room
    // of a room's row.
    void Krxm_Enter();
    // Post and delete as the fee window's catering panel does: only on an
    // open folio, under the operator logged in now, the newest slip only
    // and only while its row is selected; one action per click.
    void XfAdd_Click();
    void XfDel_Click();
    void XfPrint_Click();
    // Zhxfe: the sum of the folio's catering and entertainment entries.
    void Timer1_Timer();
    void CyylQd_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void ShowGrid(const QString& selectKey);
    // The total of the folio shown says whether a posting or deletion of it
    // this workstation made is still unsettled (its keeper holds it).
    void ShowUnsettled(const QString& folio);
    // Earlier unconfirmed saves a slip or deletion settled on its way: each
    // told, a slip found standing shown (a deletion found done taken out)
    // with that telling. False when the window went away meanwhile.
    bool ShowSettledEarlier(const QList<folios::SettledEarlier>& settled);
    // Before a slip: the folio's kept postings settled and told, nothing
    // posted while a slip is still unknown, and the question when the slip
    // is equal to one found standing. False when nothing is to be posted.
    bool MayPost(const QString& folio, const QString& record);
    void RunEntry(const std::function<void()>& body);
    QString FieldText(const char* name) const;
    void Tell(const QString& text, const QString& title);
    bool FolioChecked(QString* folio);
    // The right and the folio open; with claims (a deposit or credit, a
    // deletion), checked under the folio's claim, taken there and held by
    // `claims` for the write. Tells the refusal.
    bool PostingAllowed(const QString& folio, const QString& failure, const QString& failureTitle,
                        FolioClaims* claims = nullptr);

    ProtocolApi& m_api;
    JzhxxFrm& m_folioView;
    QComboBox* m_jzh = nullptr;
    QLineEdit* m_krxm = nullptr;
    QLineEdit* m_fjh = nullptr;
    QLineEdit* m_zhxfe = nullptr;
    QLineEdit* m_jbdw = nullptr;
    QLineEdit* m_jsr = nullptr;
    // The slip panel's boxes, which keep their values for the next slip.
    QList<QWidget*> m_entryBoxes;
    FlexGrid* m_grid = nullptr;
    QTimer* m_timer1 = nullptr;
    folios::FolioAccount m_account;
    WindowBusyFlag m_busy{this};  // a load runs
    bool m_entryBusy = false;   // an add, delete or print runs
    QString m_pendingFolio;
};

}  // namespace hostra
