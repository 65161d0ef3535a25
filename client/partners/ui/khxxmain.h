// The group-customer main window "团队客户信息管理": opening a customer by its
// number, adding one, the customer query, the signed-bill query, and the
// operator's list of the 50 customers opened last (read at load, written
// back at unload).
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/partners/ui/RecentAccessList.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hostra {

class FlexGrid;
class khxxxx;

class khxxmain : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("团队客户信息管理");

    explicit khxxmain(QWidget* owner = nullptr);
    ~khxxmain() override;

    QLineEdit* khh() const { return m_khh; }
    QPushButton* zj_cmd() const { return m_zjCmd; }
    QPushButton* xg_cmd() const { return m_xgCmd; }
    QPushButton* cx_cmd() const { return m_cxCmd; }
    QPushButton* Qd_cmd() const { return m_qdCmd; }
    FlexGrid* recentlist() const { return m_recentlist; }
    // The card, loaded on first use and kept.
    khxxxx& Card();

    // The number box's key handler (Enter and line feed act).
    void Khh_KeyPress(int& keyAscii);
    void Update_RecentRec(FlexGrid* grid, const QString& key);
    void Fresh_KhRecentList(const QString& number);
    int Get_KhRecently();
    // The move-to-top of any grid and any record.
    void Fresh_RecentList(FlexGrid* grid, const QString& key, const QString& item, const QString& database,
                          QWidget* owner);

public slots:
    void zj_cmd_Click();
    void xg_cmd_Click();
    void cx_cmd_Click();
    void Qd_cmd_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Busy() const { return m_busy > 0; }
    void SetBusy(bool busy);
    // Opens a unit the card handed back from its similar-name list.
    void OpenPicked();

    QLabel* m_lblkhbh;
    QLineEdit* m_khh;
    QPushButton* m_zjCmd;
    QPushButton* m_xgCmd;
    QPushButton* m_cxCmd;
    QPushButton* m_qdCmd;
    FlexGrid* m_recentlist;
    QPointer<khxxxx> m_card;
    std::unique_ptr<RecentAccessList> m_recent;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_written = false;
};

}  // namespace hostra
