// The supplier main window "供应商信息管理": opening a supplier by its
// number, adding one, modifying one picked from the list, the supplier
// query, and the operator's list of the 50 suppliers opened last (read at
// load, written back at unload), in a grid of 51 rows whose labels 01 to 50
// stay in place.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/partners/ui/RecentAccessList.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace hostra {

class FlexGrid;
class Gysxx;

class Gysmain : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("供应商信息管理");

    explicit Gysmain(QWidget* owner = nullptr);
    ~Gysmain() override;

    QLineEdit* GysH() const { return m_gysH; }
    QPushButton* zj_cmd() const { return m_zjCmd; }
    QPushButton* xg_cmd() const { return m_xgCmd; }
    QPushButton* cx_cmd() const { return m_cxCmd; }
    QToolButton* exit_cmd() const { return m_exitCmd; }
    FlexGrid* recentlist() const { return m_recentlist; }
    // The card, loaded on first use and kept.
    Gysxx& Card();

    // The recent list's captions: 序号, then the record tags 编号 .. 操作员.
    static const QStringList& RecentCaptions();

    // The number box's key handler (Enter and line feed act).
    void GysH_KeyPress(int& keyAscii);
    int Get_GyRecently();
    void Fresh_GyRecentList(const QString& number);
    // The next free supplier number; "" when none can be found.
    QString LastGysNum();
    // Fills the card from a record; an empty text prepares a new supplier,
    // unless it stands for a record that is not there (gone): every field
    // is then empty.
    void FillSupplierCard(const QString& record, bool gone = false);

public slots:
    void zj_cmd_Click();
    void xg_cmd_Click();
    void cx_cmd_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Busy() const { return m_busy > 0; }
    void SetBusy(bool busy);
    // Rows 1 to 50 with their labels, whatever the list holds.
    void LayOutRows();

    QLabel* m_lblkhbh;
    QLineEdit* m_gysH;
    QPushButton* m_zjCmd;
    QPushButton* m_xgCmd;
    QPushButton* m_cxCmd;
    QToolButton* m_exitCmd;
    FlexGrid* m_recentlist;
    QPointer<Gysxx> m_card;
    std::unique_ptr<RecentAccessList> m_recent;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_written = false;
};

}  // namespace hostra
