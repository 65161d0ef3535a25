// The register window: one design for the receivables (frmYsk), room-repair
// (frmWX) and lost-and-found (frmShw) registers, built from the member's
// description (client/registers/rules/RegisterMember.h). The grid mirrors the
// register's item; the number box decides what the add does (an empty or
// listed number prepares a new entry, any other number stores the fields
// under it); the settling records the result of the entry in the number box;
// the delete takes back the operator's newest entry of today; the archive
// moves settled entries into their monthly databases and the history query
// searches those. The lost-and-found member adds its photo buttons, over the
// program's camera, and shows a photo cell's picture in the picture pop-up.
//
// The list is read when the window opens, and what an earlier click left
// unconfirmed is settled and told then; the photos such a save still owes
// are kept with it in the workstation's keeper and sent wherever it is found
// standing (this window, another, after a restart). After that, an add
// equal to an entry the register still holds, or a settling of an entry
// whose row still holds a settling found standing, asks before it stores.
// The window writes no operation-log record; a close asked while it loads
// or saves is held and made once that has ended.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/registers/rules/RegisterMember.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;

namespace hostra {

class ClockService;
class FlexGrid;
class ImageButton;
class ProtocolApi;
struct LoginSession;

class RegisterTemplate : public QWidget {
    Q_OBJECT
public:
    // Works through the given procedures, clock and operator (the program
    // passes Protocol(), Clock() and CurrentSession()); all must outlive the
    // window. The history query's searches go through Protocol().
    RegisterTemplate(const RegisterMember& member, ProtocolApi& api, const ClockService& clock,
                     const LoginSession& session, QWidget* owner = nullptr);
    RegisterTemplate(const RegisterMember& member, QWidget* owner = nullptr);

    const RegisterMember& Member() const { return m_member; }
    FlexGrid* Grid() const { return m_grid; }
    // The entry or operator control of that name (nullptr when none).
    QWidget* Control(const QString& name) const { return m_controls.value(name); }
    ImageButton* Button(ButtonRole role) const { return m_buttons.value(int(role)); }
    QTabWidget* Tabs() const { return m_tabs; }
    QLineEdit* NumberBox() const { return m_number; }
    QString Database() const { return m_database; }
    bool Busy() const { return m_busy; }

    // The wait of the free-key search (DelayMs unless set).
    void SetDelay(std::function<void(int ms)> delay) { m_delay = std::move(delay); }

public slots:
    void Form_Load();
    void CmdAdd_Click();
    // CmdModify_Click of the receivables and repairs, CmdProc_Click of the
    // lost and found.
    void Settle_Click();
    void cmdDel_Click();
    void CmdRange_Click();
    void HistCmd_Click();
    void CmdFile_Click();
    void CmdPrint_Click();
    void CmdPhoto_Click();
    void CmdPhoto1_Click();
    void Grid_Click();

private:
    void BuildWindow();
    QWidget* BuildControl(const RegisterColumn& column, QWidget* parent);
    void SetBusy(bool busy);
    void Message(const QString& text, const QString& title);

    QStringList ListedKeys() const;
    void Prepare();
    // The typed-over fields show proposals (a new entry) or a record's
    // fields (the entry stored, a row loaded for revision).
    void TakeFieldsAs(bool proposals);
    void Store();
    // The cell text of a column's control as the add or the settling writes it.
    QString FieldText(int col) const;
    void ShowSelectedRow(int row);
    // Empties the only data row, or removes the row.
    void DropRow(int row);
    bool CheckKey(const QString& key);
    // The row's photos that wait in the work folder for its save: pictures
    // this window took for this row (one not yet tied to a row is claimed
    // by the add, every column, or by the settling, its own columns only),
    // and those a kept entry of this row owes (`owed`: named in the keeper
    // with the entry, taken by a register window of this workstation). No
    // other work-folder file is ever sent.
    QStringList PhotosWaiting(int row, FieldPhase claiming, const QStringList& owed = {}) const;
    // Uploads them, each deleted once the server has it (an upload whose
    // answer was lost is looked for on the server first); one the server
    // does not have stays tied to the row, for its next save in this window.
    // False when one could not be sent (the caller tells "照片上传失败").
    bool UploadPhotos(int row, FieldPhase claiming, const QStringList& owed = {});
    // Keeps the photos a save left unconfirmed still owes with its kept
    // write (in the keeper's file), so that they are sent wherever it is
    // found standing, in this window, another or after a restart.
    void KeepPhotosWith(const QString& key, const QStringList& photos);
    void TakePhoto(int col);
    int PhotoCol(FieldPhase phase) const;
    // The cells an add stores under the key, as the fields show them now.
    QStringList EntryCells(const QString& key) const;
    // What makes two entries the same for a clerk: every field, the number,
    // time of day and photos aside (EqualDigest). Remembered with an add
    // found standing after it was left unconfirmed, so that an add equal to
    // it asks first.
    QString EntryEqual(const QStringList& cells) const;
    // A settling of the entry of that number: any settling of the same
    // entry is a revision of its row.
    QString ResultEqual(const QString& key) const;
    // Settles the writes earlier clicks kept, in this window, another or
    // before a restart (their answer lost and their entry unreadable), as
    // the window opens and before a click writes: an entry found stored is
    // listed as it stands (and its photos uploaded), and what was found is
    // told in one box, each entry found stored remembered so that a click
    // equal to it asks; one found not stored is told, unless the click makes
    // it now (`redoes`). False when one is still unknown (told) or the
    // window went away: the click then writes nothing.
    bool SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes = {});

    const RegisterMember& m_member;
    ProtocolApi& m_api;
    const ClockService& m_clock;
    const LoginSession& m_session;
    std::function<void(int ms)> m_delay;
    QString m_database;
    WindowBusyFlag m_busy{this};

    FlexGrid* m_grid = nullptr;
    QLineEdit* m_number = nullptr;
    QTabWidget* m_tabs = nullptr;
    QHash<QString, QWidget*> m_controls;
    QHash<int, ImageButton*> m_buttons;
    // The pictures this window took into the work folder and has not
    // uploaded yet, each with the key of the row that took it ("" until
    // that row is stored). No other work-folder file is uploaded or deleted.
    QHash<QString, QString> m_takenPhotos;
    // Writes of earlier clicks whose outcome could not be settled: the
    // workstation's keeper holds them under the register's scope.
    UnconfirmedWrites m_unconfirmed{WriteScope{QStringLiteral("register"), m_member.item}};
};

}  // namespace hostra
