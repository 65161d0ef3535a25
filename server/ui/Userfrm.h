// The server's user editor: the user database (setting 用户库) as a tree,
// where the administrator adds, changes and deletes operators, then saves the
// tree back into the file. Nothing reaches the file before 保存.
//
// Safety beyond the plain editor: a change merges the six fields into the
// operator's record and keeps the others (such as the client's 部门); a
// record the tree cannot rebuild is not changed; a password that could never
// log in (over 128 characters, or holding "<" or ">") and a user ID that is
// no tag name are refused; a save that could not store everything names the
// records it left and keeps them pending.
#pragma once

#include "server/ui/LocalTreeStore.h"
#include "server/ui/UserRecordText.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace tavo {

class DatabaseTree;
class RecordStore;

class Userfrm : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("用户管理");

    // A window of its own, owned by `owner`. Call Form_Load() to show it.
    explicit Userfrm(RecordStore& store, QWidget* owner = nullptr);
    ~Userfrm() override;

    // The owner's one user editor: raised when open, else made, loaded and
    // shown (it deletes itself when closed).
    static Userfrm* Open(RecordStore& store, QWidget* owner);

    // Takes the user database's name, writes the default database when the
    // file does not exist, shows the window and loads the whole tree.
    void Form_Load();
    const QString& userDatabase() const { return m_database; }
    LocalTreeStore& bindings() { return m_bindings; }

    // Window events.
    void RVLTrVw_Click();
    void RVLTrVw_DblClick();
    void Add_record_Click();
    void Modify_field_Click();
    void Del_record_Click();
    void Save_cmd_Click();

    // Controls, by the names the window gives them.
    QLineEdit* UserID = nullptr;
    QLineEdit* UserPass = nullptr;
    QLineEdit* UserName = nullptr;
    QLineEdit* UserPriv = nullptr;
    QLineEdit* UserIP = nullptr;
    QLineEdit* UserMAC = nullptr;
    QLineEdit* UserTC = nullptr;
    QPushButton* Add_record = nullptr;
    QPushButton* Del_record = nullptr;
    QPushButton* Modify_field = nullptr;
    QPushButton* Save_cmd = nullptr;
    DatabaseTree* RVLTrVw = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void showMessage(const QString& text);
    // The boxes as record fields: typed text sanitized, the password as typed.
    auth::OperatorRecord boxFields() const;

    RecordStore& m_store;
    LocalTreeStore m_bindings;
    QString m_database;
};

}  // namespace tavo
