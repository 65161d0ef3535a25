// The folio view "结账号详细信息": the rooms and guests of one folio (from the
// register, or the last snapshot of a closed folio), the items and history
// records of the folio's own database as a tree, and the photo of the guest
// in the selected row. The fee window and the charge slips show it modally
// to pick a guest; it also carries the folio register's operations, which
// work without the window being shown.
//
// One instance for the run (Instance()); closing it while it is shown only
// hides it, and it refuses to close while it loads or fetches a photo.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/devices/rules/PictureFit.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/FolioViewRows.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace tavo {
class DatabaseTree;
class TreeStore;
}  // namespace tavo

namespace hostra {

class FlexGrid;
class ProtocolApi;

class JzhxxFrm : public QDialog {
    Q_OBJECT
public:
    // The program's instance, over Protocol() and the tree store bound with
    // SetFolioTreeStore; created hidden on first use.
    static JzhxxFrm& Instance();
    static bool Loaded();
    // The tree store the program's folio windows read databases through (the
    // program's ProtocolTreeStore); it must outlive them.
    static void SetFolioTreeStore(tavo::TreeStore* store);
    static tavo::TreeStore* FolioTreeStore();

    // The store must outlive the window.
    JzhxxFrm(ProtocolApi& api, tavo::TreeStore& store, QWidget* parent = nullptr);
    ~JzhxxFrm() override;

    QLineEdit* Jzh() const { return m_jzh; }
    // "失效" after a folio not in the register was loaded, "" after an open one.
    const QString& JzhTag() const { return m_jzhTag; }
    FlexGrid* JzhmxQd() const { return m_jzhmxQd; }
    tavo::DatabaseTree* RVLTrVw() const { return m_tree; }
    QLabel* ImgZp() const { return m_imgZp; }
    // The folio's own database the tree shows.
    const QString& DatabasePath() const { return m_dbPath; }
    bool Busy() const { return m_busy || m_loading; }

    // Reads the folio and shows it in the grid (the window passes JzhmxQd)
    // and the tree. A text that is not a folio number does nothing.
    void LoadJzhToGrid(const QString& folio, FlexGrid* grid);
    // Shows a folio already read (the fee window's load): the message of a
    // closed or unknown folio, the rows, the Tag, the tree; Jzh takes the
    // folio without loading it again.
    void ShowFolio(const QString& folio, const folios::FolioViewSource& source);
    // Shows the window modally; returns once a double-click hid it or it was
    // closed. The guest of the row chosen is then ChosenGuest().
    void ShowModal();
    // The current row of the grid when it is a data row, else 0.
    int ChosenRow() const;

    // The folio register's operations, over this window's procedures.
    int UpdateJzhByRmRec(const QString& stay, const QString& room);
    bool DelRmFromJzh(const QString& folio, const QString& room);
    bool DelKrFromJzh(const QString& folio, const QString& room, const QString& bed);
    QString SaveJzhLsRec(const QString& folio, const QString& text);
    QString SaveJzhJzRec(const QString& folio, const QString& text);
    QString SaveRmLsToJzh(const QString& folio, const QString& room, const QString& text);
    CheckedRead LoadJzhLastRec(const QString& folio, const QString& item);
    QStringList LoadJzhQd();
    bool DelJzh(const QString& folio);
    bool Jzhjc();

public slots:
    void Jzh_Change();
    void JzhmxQd_Click();
    void JzhmxQd_DblClick();
    void RVLTrVw_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void SetBusy(bool busy);
    void fillGrid(FlexGrid& grid, const folios::FolioViewSource& source);
    void fillTree(const QString& folio);
    folios::FolioRegister registerOps() const;

    ProtocolApi& m_api;
    // The history records and closings whose write could not be settled:
    // the next call that writes them settles them first.
    mutable UnconfirmedWrites m_unconfirmed{folios::FolioRegisterScope()};
    QLineEdit* m_jzh = nullptr;
    FlexGrid* m_jzhmxQd = nullptr;
    tavo::DatabaseTree* m_tree = nullptr;
    QWidget* m_photoFrame = nullptr;
    QLabel* m_imgZp = nullptr;
    TwipsBox m_photoBox;
    QString m_jzhTag;
    QString m_dbPath;
    WindowBusyFlag m_busy{this};
    WindowBusyFlag m_loading{this};  // a folio is being read
    bool m_showing = false;  // Jzh set by ShowFolio: no second load
    QString m_pending;       // a folio asked for while one loads
};

}  // namespace hostra
