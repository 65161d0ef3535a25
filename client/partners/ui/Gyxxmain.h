// The supply-information main window "供应信息管理": adding an entry,
// re-opening one of the 50 entries the operator used last (the list is read
// at load and written back at unload), and the month-by-month query.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/partners/ui/RecentAccessList.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace hostra {

class FlexGrid;
class Gyxxxx;

class Gyxxmain : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("供应信息管理");

    explicit Gyxxmain(QWidget* owner = nullptr);
    ~Gyxxmain() override;

    QPushButton* zj_cmd() const { return m_zjCmd; }
    QPushButton* cx_cmd() const { return m_cxCmd; }
    FlexGrid* recentlist() const { return m_recentlist; }
    QLabel* exit_cmd() const { return m_exitCmd; }
    QFrame* Shape1() const { return m_shape1; }
    // The card, loaded on first use and kept.
    Gyxxxx& Card();

    int Get_GyRecently();
    void Fresh_GyRecentList(const QString& number);
    // Fills the card from a record; an empty one prepares a new entry (the
    // number and the date from the clock, the operator) unless it is a
    // record that is not there (gone), which leaves every field empty.
    void FillSupplyInfoCard(const QString& record, bool gone = false);
    // Opens the entry of the selected row.
    void OpenSelectedSupplyInfo();

public slots:
    void zj_cmd_Click();
    void cx_cmd_Click();
    void exit_cmd_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Busy() const { return m_busy > 0; }
    void SetBusy(bool busy);
    // The list's 50 labelled rows, whatever the load filled.
    void LayOutRows();

    QPushButton* m_zjCmd;
    QPushButton* m_cxCmd;
    FlexGrid* m_recentlist;
    QLabel* m_exitCmd;
    QFrame* m_shape1;
    QPointer<Gyxxxx> m_card;
    std::unique_ptr<RecentAccessList> m_recent;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_written = false;
};

}  // namespace hostra
