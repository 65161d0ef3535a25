// The daily revision "员工考勤纪录检查处理": one day's clock records, its
// absence list, the day statistics per employee and per shift, and every
// employee's shift periods, on five tabs. A click on a revisable cell of a
// clock record revises it on the server; the automatic check marks
// duplicates; the absence list is generated from the clock records, revised
// cell by cell, added to and deleted from; the day statistics are computed
// and stored; every list can be saved as a text file and printed.
//
// Busy (a load, an automatic check, a generation, a computation, a store):
// shown as the wait cursor; the date picker and the tabs' action buttons are
// refused meanwhile, and a close is held and made once it has ended.
//
// Each absence row keeps the name of the element it was loaded or stored
// under as its row data, apart from the visible 序号, so a revision after a
// header sort still writes its own element. Another desk's whole store
// renames the elements: a revision writes the element only while it holds
// the absence its row listed, and an add or a delete stores the list only
// over the list this window last loaded or stored; either refused is told
// (kAbsenceChangedText) and the list shown again. The grid lists what the
// window knows stored, or a store not known to stand shown as made: every
// store's outcome and every settling's finding is listed in one place
// (listAbsences). A click acts only on what the clerk chose for it, never on
// a row its own settling put there.
//
// The day is read whole, whatever its size. The clock list shows its first
// 10,000 records and says so ("当天记录多于10000条，只列出前10000条"); the
// absence generation and the day statistics are drawn from every record.
// The absence list, stored whole from its rows, lists every absence.
#pragma once

#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/AutoCheck.h"
#include "client/attendance/rules/ClockRevision.h"

#include "client/attendance/ui/WindowBusyScope.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/WindowBusy.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;

namespace hostra {

class FlexGrid;
class ImageButton;
class ProtocolApi;

class frmCheck : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工考勤纪录检查处理");
    // The range of the date pickers: what the yy-based day database names
    // can tell apart.
    static inline const QDate kFirstDay{2000, 1, 1};
    static inline const QDate kLastDay{2099, 12, 31};

    explicit frmCheck(QWidget* owner = nullptr);
    // workdays: the special-working-day lookup (empty: the program's).
    frmCheck(ProtocolApi& api, WorkdayLookup workdays, QWidget* owner = nullptr);

    QTabWidget* KqTab() const { return m_kqTab; }
    QStatusBar* StatusBar1() const { return m_statusBar1; }
    QString StatusText() const;
    QDateEdit* ChkDate() const { return m_chkDate; }
    QLabel* LstLb() const { return m_lstLb; }
    QLabel* LstLb1() const { return m_lstLb1; }
    QLabel* LstJg() const { return m_lstJg; }
    QLabel* LstBc() const { return m_lstBc; }
    FlexGrid* Kqqd() const { return m_kqqd; }
    FlexGrid* KqqqQd() const { return m_kqqqQd; }
    FlexGrid* KqtjQd() const { return m_kqtjQd; }
    FlexGrid* KqbcQd() const { return m_kqbcQd; }
    FlexGrid* KqsdQd() const { return m_kqsdQd; }
    QComboBox* Kqbc() const { return m_kqbc; }
    QComboBox* Kqzt() const { return m_kqzt; }
    QLineEdit* Kqsm() const { return m_kqsm; }
    QComboBox* YgXm() const { return m_ygXm; }
    QComboBox* YgBh() const { return m_ygBh; }
    QComboBox* QsLb() const { return m_qsLb; }
    QLineEdit* CdXe() const { return m_cdXe; }
    QLineEdit* ZtXe() const { return m_ztXe; }
    QLineEdit* Qqrq() const { return m_qqrq; }
    QLineEdit* Dqrq() const { return m_dqrq; }
    QLineEdit* Xqt() const { return m_xqt; }
    QCheckBox* TsGzr() const { return m_tsGzr; }
    QLineEdit* Hsxq() const { return m_hsxq; }
    ImageButton* AutoChk() const { return m_autoChk; }
    ImageButton* MakeQq() const { return m_makeQq; }
    ImageButton* AddQq() const { return m_addQq; }
    ImageButton* DelQq() const { return m_delQq; }
    ImageButton* FreshTj() const { return m_freshTj; }
    ImageButton* SaveTj() const { return m_saveTj; }
    QComboBox* Qqbc() const { return m_qqbc; }
    QComboBox* Qqlb() const { return m_qqlb; }
    QLineEdit* Qqzs() const { return m_qqzs; }
    QLineEdit* Qqsm() const { return m_qqsm; }
    QLineEdit* Jgrq() const { return m_jgrq; }
    QLineEdit* BcRq() const { return m_bcRq; }
    // The save and print buttons: FileKq, FileQq, FileTj, FileBc, FileSd
    // and PrtKq … PrtSd.
    ImageButton* FileButton(int list) const { return m_files[list]; }
    ImageButton* PrintButton(int list) const { return m_prints[list]; }

    // The day the grids show (the clock grid's tag), "" after the check.
    QString KqqdTag() const { return m_kqqdTag; }
    QString KqqqQdTag() const { return m_kqqqQdTag; }
    bool Busy() const { return m_busy > 0; }

    // Fills a grid with the shift grid's columns with every employee's shift
    // periods; false when employees are missing because a read failed.
    bool LoadKqsdQd(FlexGrid& grid);
    // The revision of one clock-grid cell, and the write-back of a row.
    void ModKqCell(int row, int col);
    // True when the record took the row's revision; revised: the columns
    // the row revised (ClickRevisedColumns for a click), the only cells
    // written into the record; written, the row shows the record as it
    // stands.
    bool SaveKqXd(int row, const QList<int>& revised);
    void ColourClockGrid();
    void ColourAbsenceGrid();
    // The absence list: the day's list stored whole, the current row's
    // revised tags written into its element, one cell revised, and the
    // shifts of the picked employee valid on the day.
    // SaveQqList stores `rows` (the change a click made to the rows listed,
    // `before`) as the day's list and lists what its outcome leaves
    // (ListAfterStore): stored, the rows named by their place; not known,
    // the change shown as made; failed, the rows listed before; refused over
    // another desk's change, told and the list read again. An add or a
    // delete is stored only over the list the window last loaded or stored
    // (its own revisions included): a list not read is told and nothing is
    // sent (NotAddressed). The generation replaces the day's list whatever
    // stands. The current row goes where `after` says (else where the
    // colouring leaves it). inSettling: a settling makes it, which tells
    // "保存未确认" and another desk's change after the rest.
    struct CurrentAfter {
        // Stored or not known: the current row kept on this absence (its
        // cells and the row it was at).
        std::optional<QPair<QStringList, int>> listed;
        // Failed: the same (a delete's, the absence it meant).
        std::optional<QPair<QStringList, int>> failed;
    };
    AbsenceStore SaveQqList(const QString& day, AbsenceListStore store, const QList<QStringList>& rows,
                            const AbsenceListing& before, const CurrentAfter& after = {}, bool inSettling = false);
    // revised: the columns a click revised (ClickRevisedAbsenceColumns), the
    // only cells written into the element; listed: the row as it was listed
    // before the click changed it, the absence the element must hold.
    // Written, the row shows the absence as it stands; not known, the row
    // keeps the revision; otherwise it is listed as before (refused over
    // another desk's change: told, the list read again).
    void SaveQqXd(const QString& day, const QStringList& listed, const QList<int>& revised);
    void ModQqCell(int row, int col);
    // Whether the click itself writes what a kept write found not stored
    // wrote (the same revision of the same row, the same statistics).
    using KeptMadeByClick = std::function<bool(const KeptWrite&, const WriteSettlement&)>;
    // What the settling of the kept writes before a click left: whether the
    // click may go on, and what it did to the day's absence list.
    struct ClickSettling {
        // Every kept write settled (false: one still not known, told; or
        // the window went away).
        bool settled = false;
        // The day's list found changed at another desk, or a kept revision's
        // absence found elsewhere: told, the list shown as it stands.
        bool refused = false;
        // A kept store of the day's list made again failed: told, the list
        // shown as last known stored.
        bool failed = false;
        // The kept stores of the day's list settled, by the click that made
        // them (an entry of an older program that names none: a delete).
        QList<AbsenceListChange> stores;
        // The elements whose rows the settling of their own kept revision
        // showed anew.
        QStringList revised;
        // An absence click goes on.
        bool absencesGoOn() const { return settled && !refused && !failed; }
    };
    // What an earlier click, or the window before it was opened again, could
    // not settle, settled before this click writes: a revised row shows what
    // its record holds now, a kept store of the day's list found standing is
    // listed as a load lists it, found not written it is made again while the
    // grid still shows it (told by that store's outcome) and otherwise told
    // not saved, every write settled leaves the keeper, and what was found is
    // told in one box, those found standing remembered so that a click that
    // revises or adds the same again asks first (KeptRetry.h); one found not
    // stored that the click makes itself is not told. A relisting keeps the
    // current row on the absence it was on.
    ClickSettling settlePending(const KeptMadeByClick& madeByClick = {});
    // A write that could not be settled (SaveUnconfirmedText).
    void tellUnconfirmed();
    void LoadYgBc();
    // Saves a grid as a padded list file; the path written, "" when none.
    QString SaveGridAsText(const FlexGrid& grid, const QString& title);
    void PrintGridList(const FlexGrid& grid, const QString& title);
    // The list titles: 0 clock records, 1 absences, 2 day statistics, 3 shift
    // statistics, 4 shift periods.
    QString ListTitle(int list) const;

public slots:
    void ChkDate_Change();
    void ChkDate_Click();
    void Dqrq_Change();
    void Kqqd_Click();
    void Kqqd_DblClick();
    void AutoChk_Click();
    void KqqqQd_Click();
    void AddQq_Click();
    void DelQq_Click();
    void MakeQq_Click();
    void FreshTj_Click();
    void SaveTj_Click();
    void YgBh_Click();
    void YgXm_Click();
    void CdXe_LostFocus();
    void ZtXe_LostFocus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class WindowBusyScope<frmCheck>;
    using BusyScope = WindowBusyScope<frmCheck>;

    void buildControls();
    void Form_Load();
    // A kept write settled, as the clerk is told it (std::nullopt: made by
    // the click, not told); rows showing it take what stands.
    std::optional<KeptFound> keptFound(const KeptWrite& e, const WriteSettlement& found,
                                       const KeptMadeByClick& madeByClick);
    // A kept write of the day's absences settled (keptFound's part for
    // them): a revision, or a store of the whole list.
    std::optional<KeptFound> keptRevisionFound(const KeptWrite& e, const WriteSettlement& found,
                                               const KeptMadeByClick& madeByClick);
    std::optional<KeptFound> keptListFound(const KeptWrite& e, const WriteSettlement& found);
    // Whether the database is the day whose absences the grid lists.
    bool showsDay(const QString& database) const;
    // What a settling left to tell after its box: another desk's change of
    // the day's list (kAbsenceChangedText), the list read again when a
    // settling could not list it from what it found.
    void tellAbsencesSettled();
    // A store of the day's list that the grid shows, settled by another
    // window or copy of the program meanwhile: judged here from what stands,
    // as a settling. False (nothing told) while it is still not known.
    bool settleShownStoreElsewhere();
    void LoadDay();
    // The day's absence list read into its grid; the list known for the
    // window's stores. keepCurrent: the current row stays on its absence.
    void loadAbsences(const QString& database, bool keepCurrent = false);
    // The rows of the day's list and the element naming each, as listed.
    AbsenceListing listedAbsences() const;
    // The one place the absence grid takes its rows and names (a load, a
    // store's outcome, a settling): lists them, fits and colours the grid,
    // and takes `known` as the list the next store is made over. The
    // current row is kept on `keepOn` (its cells, and the row it was at)
    // when given, else left where the colouring leaves it. Every listing
    // ends m_shownStore: a store not known to stand marks it once it is
    // listed (SaveQqList).
    void listAbsences(const AbsenceListing& listing, const std::optional<QString>& known,
                      const std::optional<QPair<QStringList, int>>& keepOn = std::nullopt);
    // The current row's absence and row, for a relisting that keeps it.
    std::optional<QPair<QStringList, int>> currentAbsence() const;
    // A revision or store refused over another desk's change of the list:
    // told (kAbsenceChangedText) and, with `reread`, the list read again
    // (keepCurrent: the current row stays on its absence).
    void absencesChanged(bool reread = true, bool keepCurrent = false);
    // The day's clock records as the generation and the statistics take
    // them: the list's rows, then those it does not show; a cell of one of
    // them (its index in that table) changed.
    TextTable dayClocks() const;
    void setDayClockCell(int index, int col, const QString& text);
    // A clock row's revision of those columns written back, its failure
    // told; the record as it then stands put in `stands`, when given.
    bool saveClockRow(const QStringList& row, const QList<int>& revised, QString* stands = nullptr);
    // Acts that decide on what the window read first ask these: the shift
    // periods (read at the opening: told when they could not be), and the
    // day's clock and absence lists (a day that could not be read is read
    // again here). False, told, when they still stand unread.
    bool shiftsRead();
    bool dayRead();
    void tellUnread(const QString& text);
    void setBusy(bool busy);
    void setStatus(const QString& text);
    void showPhoto(int row);
    FlexGrid* listGrid(int list) const;
    void saveList(int list);
    void printList(int list);

    ProtocolApi& m_api;
    WorkdayLookup m_workdays;
    DayDbNamer m_namer;

    QTabWidget* m_kqTab = nullptr;
    QStatusBar* m_statusBar1 = nullptr;
    QLabel* m_status = nullptr;
    QDateEdit* m_chkDate = nullptr;
    QLabel* m_lstLb = nullptr;
    QLabel* m_lstLb1 = nullptr;
    QLabel* m_lstJg = nullptr;
    QLabel* m_lstBc = nullptr;
    FlexGrid* m_kqqd = nullptr;
    FlexGrid* m_kqqqQd = nullptr;
    FlexGrid* m_kqtjQd = nullptr;
    FlexGrid* m_kqbcQd = nullptr;
    FlexGrid* m_kqsdQd = nullptr;
    QComboBox* m_kqbc = nullptr;
    QComboBox* m_kqzt = nullptr;
    QLineEdit* m_kqsm = nullptr;
    QComboBox* m_ygXm = nullptr;
    QComboBox* m_ygBh = nullptr;
    QComboBox* m_qqbc = nullptr;
    QComboBox* m_qqlb = nullptr;
    QLineEdit* m_qqzs = nullptr;
    QLineEdit* m_qqsm = nullptr;
    QLineEdit* m_qqrq = nullptr;
    QComboBox* m_qsLb = nullptr;
    QLineEdit* m_cdXe = nullptr;
    QLineEdit* m_ztXe = nullptr;
    QLineEdit* m_jgrq = nullptr;
    QLineEdit* m_bcRq = nullptr;
    QLineEdit* m_dqrq = nullptr;
    QLineEdit* m_xqt = nullptr;
    QCheckBox* m_tsGzr = nullptr;
    QLineEdit* m_hsxq = nullptr;
    ImageButton* m_autoChk = nullptr;
    ImageButton* m_makeQq = nullptr;
    ImageButton* m_addQq = nullptr;
    ImageButton* m_delQq = nullptr;
    ImageButton* m_freshTj = nullptr;
    ImageButton* m_saveTj = nullptr;
    ImageButton* m_files[5] = {};
    ImageButton* m_prints[5] = {};

    QString m_kqqdTag;
    // The day's clock records past the list's first kMaxListedDayRecords:
    // not shown, but counted by the absence generation and the statistics.
    QList<QStringList> m_unlistedClocks;
    QString m_kqqqQdTag;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_editing = true;  // the revision of the grids is allowed (AddQq's state)
    bool m_statsReady = false;  // a computation not stored yet: SaveTj may run
    // What the window read: the shift periods, the day's clock and absence
    // lists. A list that could not be read shows empty and is acted on by
    // nothing.
    bool m_shiftsRead = false;
    bool m_clocksRead = false;
    // The workday calendar answered the day's lookup (Dqrq_Change).
    bool m_calendarRead = true;
    bool m_absencesRead = false;
    // The day's absence list as this window last loaded or stored it, its
    // own revisions spliced in: what its adds and deletes are stored over.
    std::optional<QString> m_absencesKnown;
    // A store of the day's list not known to stand, while the grid shows its
    // rows (a load, another store or a settling's listing ends it; a header
    // sort does not): its settling found it not written makes it again.
    // Its database is its keeper entry's.
    struct ShownStore {
        AbsenceListStore store;
        KeptWrite kept;
    };
    std::optional<ShownStore> m_shownStore;
    // What the settling under way did to the day's list (ClickSettling).
    ClickSettling m_settling;
    bool m_settlingRereads = false;
    // Writes not known to have landed: the next writing click settles them.
    UnconfirmedWrites m_pending{AttendanceCheckScope()};
};

}  // namespace hostra
