// The client's account editor (用户管理): the server's user database as a
// tree (the shared tree editor over the protocol), where an administrator
// adds, changes and deletes operators and gives them rights; nothing reaches
// the server before 保存清单. It also queries the operators for printing.
//
// Safety beyond the plain editor: the user database is the one the server is
// configured with; a change merges the five fields into the operator's record
// and keeps the rest (MAC地址, 限制时段, rights granted elsewhere); user IDs
// must be tag names; a password the login cannot prove is refused; a save that
// could not store everything names the operators it left, and they stay
// pending; the password is masked and never offered to the query.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "shared/auth/OperatorRecord.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tavo {
class DatabaseTree;
}

namespace hostra {

class CaptionLabel;
class ImageButton;
class ProtocolTreeStore;

class Userfrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("用户管理");
    static inline const QString kOperatorItem = tavo::auth::OperatorRecord::kItem;

    // A window of its own, shown over the owner (the main menu, shown again
    // when this window closes). The first show loads it (Form_Load).
    explicit Userfrm(ProtocolTreeStore& store, QWidget* owner = nullptr);

    // Shows the window, loads the user database into the tree, fills the
    // rights list and the departments.
    void Form_Load();
    const QString& userDatabase() const { return m_database; }
    // The rights text (岗位码) the list's selection stands for.
    const QString& rightsText() const { return m_rights; }
    bool busy() const { return m_busy; }

    // Window events.
    void RVLTrVw_Click();
    void RVLTrVw_DblClick();
    void PrivList_Click();
    void CmdAdd_Click();
    void CmdModify_Click();
    void cmdDel_Click();
    void CmdFile_Click();
    void CmdPrint_Click();

    tavo::DatabaseTree* RVLTrVw = nullptr;
    QLineEdit* UserID = nullptr;
    QLineEdit* UserPass = nullptr;
    QLineEdit* UserName = nullptr;
    QComboBox* UserDept = nullptr;
    QLineEdit* UserIP = nullptr;
    QListWidget* PrivList = nullptr;
    ImageButton* CmdAdd = nullptr;
    ImageButton* cmdDel = nullptr;
    ImageButton* CmdModify = nullptr;
    ImageButton* CmdFile = nullptr;
    ImageButton* CmdPrint = nullptr;
    CaptionLabel* LbAdd = nullptr;
    CaptionLabel* LbDel = nullptr;
    CaptionLabel* LbModify = nullptr;
    CaptionLabel* LbSave = nullptr;
    CaptionLabel* LbPrint = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void tell(const QString& text, const QString& title = QString());
    // Checks the password box; tells the operator and answers false when the
    // login could never prove it.
    bool passwordAcceptable();
    // The boxes as record fields, in the order a new record lists them: typed
    // text sanitized, the password as typed, the rights as given.
    tavo::auth::OperatorRecord boxFields(const QString& rights) const;
    void setSelectionFromRights(const QString& rights);
    QList<bool> selection() const;
    void hideToMenu();

    ProtocolTreeStore& m_store;
    QString m_database;
    QString m_rights;       // the list's tag
    QString m_shownRights;  // 岗位码 of the operator last shown
    bool m_loadStarted = false;
    WindowBusyFlag m_busy{this};
    bool m_settingSelection = false;
};

}  // namespace hostra
