// The reservation window "客房预定计划": the list of current booking plans
// (page 0), the entry of a new plan (page 1) and the rooms held for it with
// their counts per floor and room type (page 2); deleting the operator's
// newest plan, the list as a text file or printed, the tidy-up that moves
// closed and overdue plans into their monthly archives, and the history
// query over those archives. Records, numbers, the delete rule and the counts
// live in client/frontdesk/rules (ReservationStore.h, RoomAllocation.h).
//
// A shown plan cannot be changed: pressing CmdAdd on it starts a new entry.
// The window writes no operation-log record. Busy (loading or selecting
// rooms): the wait cursor shows and the window refuses to close.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"
#include "client/frontdesk/rules/ReservationStore.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace hostra {

class ClockService;
class FlexGrid;
class ImageButton;
class ProtocolApi;
struct LoginSession;

class frmYD : public QWidget {
    Q_OBJECT
public:
    // Works through the given procedures, clock and operator (the program
    // passes Protocol(), Clock() and CurrentSession()); all must outlive the
    // window.
    frmYD(ProtocolApi& api, const ClockService& clock, const LoginSession& session, QWidget* owner = nullptr);
    explicit frmYD(QWidget* owner = nullptr);

    QTabWidget* SSTab1() const { return m_ssTab1; }
    FlexGrid* YdxxQd() const { return m_ydxxQd; }
    QLineEdit* Yddh() const { return m_yddh; }
    QLineEdit* Krxm() const { return m_krxm; }
    QLineEdit* Krdw() const { return m_krdw; }
    QLineEdit* Dfjs() const { return m_dfjs; }
    QLineEdit* Ydfj() const { return m_ydfj; }
    QLineEdit* Txdz() const { return m_txdz; }
    QLineEdit* Dhhm() const { return m_dhhm; }
    QLineEdit* Sjhm() const { return m_sjhm; }
    QLineEdit* Czhm() const { return m_czhm; }
    QLineEdit* Dzyj() const { return m_dzyj; }
    QDateEdit* Yjdd() const { return m_yjdd; }
    QDateEdit* Yjld() const { return m_yjld; }
    QLineEdit* Ydr() const { return m_ydr; }
    QComboBox* Ydzt() const { return m_ydzt; }
    QLineEdit* Ydly() const { return m_ydly; }
    QComboBox* Hydw() const { return m_hydw; }
    QComboBox* Fkfs() const { return m_fkfs; }
    QLineEdit* Htbh() const { return m_htbh; }
    QLineEdit* Yjje() const { return m_yjje; }
    QLineEdit* Xszj() const { return m_xszj; }
    QLineEdit* Yjsm() const { return m_yjsm; }
    QPlainTextEdit* Bzxx() const { return m_bzxx; }
    QLineEdit* Jbr() const { return m_jbr; }
    QLineEdit* Jbdw() const { return m_jbdw; }
    ImageButton* CmdAdd() const { return m_cmdAdd; }
    ImageButton* CmdSet() const { return m_cmdSet; }
    ImageButton* cmdDel() const { return m_cmdDel; }
    ImageButton* CmdFile() const { return m_cmdFile; }
    ImageButton* CmdPrint() const { return m_cmdPrint; }
    ImageButton* CmdRange() const { return m_cmdRange; }
    ImageButton* HistCmd() const { return m_histCmd; }
    ImageButton* CmdModify() const { return m_cmdModify; }
    FlexGrid* KfQd() const { return m_kfQd; }
    QListWidget* Xslc() const { return m_xslc; }
    QListWidget* Xsfx() const { return m_xsfx; }
    FlexGrid* LctjQd() const { return m_lctjQd; }
    FlexGrid* FxtjQd() const { return m_fxtjQd; }
    ImageButton* AllSelCmd() const { return m_allSelCmd; }
    ImageButton* AllClr() const { return m_allClr; }
    ImageButton* JgbCmd() const { return m_jgbCmd; }
    ImageButton* ApplCmd() const { return m_applCmd; }
    ImageButton* YdfjQdFile() const { return m_ydfjQdFile; }
    ImageButton* YdfjQdPrint() const { return m_ydfjQdPrint; }

    bool Busy() const { return m_busy; }

    // Recomputes LctjQd and FxtjQd from the marks in KfQd.
    void SetLcFxtjQd();
    // Fills the list with the distinct floors of the room records.
    // Fills the list with the rooms' floors; false when the rooms could not
    // be read (the list is then empty, and that is not no floors).
    bool LoadLcQd(QListWidget* list);
    // The reserved-room list of the marked rooms, in grid order ("" when none).
    QString GetReservedRooms() const;
    // Marks exactly the rooms the list names; the counts stay as they are.
    void MarkReservedRooms(const QString& list);
    // Shows the reservation of a list row on page 1 with its rooms marked.
    void ShowReservation(int row);

public slots:
    void Form_Load();
    void CmdAdd_Click();
    void CmdSet_Click() { CmdAdd_Click(); }
    void cmdDel_Click();
    void CmdFile_Click();
    void CmdPrint_Click();
    void CmdRange_Click();
    void HistCmd_Click();
    void CmdModify_Click() {}
    void YdxxQd_DblClick();
    void KfQd_Click();
    void KfQd_DblClick();
    void Xslc_Click();
    void Xsfx_Click();
    void AllSelCmd_Click();
    void AllClr_Click();
    void JgbCmd_Click();
    void ApplCmd_Click() {}
    void YdfjQdFile_Click() {}
    void YdfjQdPrint_Click() {}

private:
    void SetBusy(bool busy);
    void StartEntry();
    void StoreEntry();
    // Before the entry on page 1 is stored: settles the entries earlier
    // presses could not (kept in m_unconfirmed, the workstation's keeper,
    // so also those of a window since closed or of a run before a restart),
    // lists those found stored and tells what it found in one box; then,
    // when the entry is equal to one found stored and told today (its
    // number aside), asks before it is stored. False when the press ends
    // here: one is still unknown (told), or the clerk answered 否.
    bool SettleKeptEntries();
    // The window opening: what earlier presses left is settled and told.
    bool SettleKeptAtOpening();
    // Lists the entries found stored and tells what was found in one box,
    // those stored remembered as told; `pressing`: an entry not stored that
    // is this press's is not told (the press stores it).
    bool ShowKeptEntries(const QList<KeptReservation>& found, bool pressing);
    // Shows the stored reservation as the list's newest row.
    void ListStored(const QString& number, const QString& record);
    QStringList EntryCells() const;
    QStringList ListNumbers() const;
    // Marks (or unmarks) every room whose column holds the text.
    void MarkBy(int col, const QString& text, bool mark);
    void ListClick(QListWidget* list, int col);
    void SelectAll(bool select);
    void Message(const QString& text, const QString& title);

    ProtocolApi& m_api;
    const ClockService& m_clock;
    const LoginSession& m_session;
    WindowBusyFlag m_busy{this};
    // The category 客房类型 was read: a marked room's type missing from it is
    // a setup error worth telling.
    bool m_typesRead = true;
    // The room list's read was answered: rooms can be held for an entry.
    bool m_roomsRead = true;
    // Entries whose store could not be settled: settled by the next press.
    UnconfirmedWrites m_unconfirmed{ReservationScope()};

    QTabWidget* m_ssTab1;
    FlexGrid* m_ydxxQd;
    QLineEdit* m_yddh;
    QLineEdit* m_krxm;
    QLineEdit* m_krdw;
    QLineEdit* m_dfjs;
    QLineEdit* m_ydfj;
    QLineEdit* m_txdz;
    QLineEdit* m_dhhm;
    QLineEdit* m_sjhm;
    QLineEdit* m_czhm;
    QLineEdit* m_dzyj;
    QDateEdit* m_yjdd;
    QDateEdit* m_yjld;
    QLineEdit* m_ydr;
    QComboBox* m_ydzt;
    QLineEdit* m_ydly;
    QComboBox* m_hydw;
    QComboBox* m_fkfs;
    QLineEdit* m_htbh;
    QLineEdit* m_yjje;
    QLineEdit* m_xszj;
    QLineEdit* m_yjsm;
    QPlainTextEdit* m_bzxx;
    QLineEdit* m_jbr;
    QLineEdit* m_jbdw;
    ImageButton* m_cmdAdd;
    ImageButton* m_cmdSet;
    ImageButton* m_cmdDel;
    ImageButton* m_cmdFile;
    ImageButton* m_cmdPrint;
    ImageButton* m_cmdRange;
    ImageButton* m_histCmd;
    ImageButton* m_cmdModify;
    FlexGrid* m_kfQd;
    QListWidget* m_xslc;
    QListWidget* m_xsfx;
    FlexGrid* m_lctjQd;
    FlexGrid* m_fxtjQd;
    ImageButton* m_allSelCmd;
    ImageButton* m_allClr;
    ImageButton* m_jgbCmd;
    ImageButton* m_applCmd;
    ImageButton* m_ydfjQdFile;
    ImageButton* m_ydfjQdPrint;
};

}  // namespace hostra
