// Writing employees into the staff databases: a new employee, a changed
// one, and a departed one moved into the history databases. The editors
// only hand a record over; every write to the staff databases is made here.
//
// The orders keep an employee findable whatever fails on the way:
//  - new records are written detail first, then summary; old records are
//    moved or deleted only after both new ones stand;
//  - a move into history reads both records, writes both history records
//    (summary first) and only then deletes the staff records, summary before
//    detail, so a half-done move never frees a number whose detail record is
//    in neither place. A move whose summary is gone already, its history
//    copy standing, is finished: the detail goes the rest of the way.
// Every write is settled as every write of the client is (SettledWrite.h).
// One that cannot be settled is kept by the workstation's keeper with the
// records its save wrote so far, under the employee's place. Every staff
// save settles what earlier saves kept, in any place, before it writes (and
// the staff list does as it opens): a save found standing is finished (its
// summary written from its detail when it is missing) and told, found not
// stored it is told too (but for the window's own save of which nothing
// stands, which its click makes now). A save found standing is remembered
// as told (KeptRetry.h): a later add of an employee equal to it, or a
// change of the employee it wrote, asks before it stores anything, while
// the record told still stands (read at the click: an add's employee with
// his fields, a change's employee at his place); 否 stores nothing, 是
// stores the click as a record of its own (a change then made over what
// stands at the place told). Nothing is taken for the clerk's retry in
// silence.
// A transfer to another department and a number change whose old number
// goes into history are one operation: what they still owe the old place
// (its records deleted, or moved into history) is kept under the save
// before the new place is written. Whoever comes next and finds the new
// place standing finishes the old place and tells the employee moved
// ("员工0002 张三 已经调到工程部", "员工0002 张三 的编号已经改为0012"), never
// asks of it; a new place found absent, or refused for sure, drops what was
// kept of the old place, so the employee stays there only.
// The questions (storing again, a proposed number, dropping the old number,
// retrying the summary) are asked through the message seam, after what the
// settling found was told; the notices are the window's, from the results.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace hostra {

// The item of both history databases.
inline const QString kStaffHistoryItem = QStringLiteral("删除资料");

// The operation log's content for an entry of the keeper's file, under a
// staff save or a move into history, that lies outside where these write
// (its remark says why and where it would have acted): it is dropped, never
// done.
inline const QString kDroppedStaffEntryLog = QStringLiteral("丢弃本机待补记的员工信息操作");

enum class PhotoUpload {
    None,      // no new photo: 照片 stays as the editor delivered it
    Uploaded,  // 照片 names the uploaded file
    Failed,    // 照片 is back to the previous stored name (none for a new employee)
};

enum class StaffWriteStatus {
    Written,        // both records stand under (department, number)
    Declined,       // the proposed number was declined: nothing written
    NotStoredAgain, // 否 to storing an employee (a change) equal to one found standing: nothing written, and the
                    // clerk was told so
    Unanswered,     // the proposal question was closed unanswered: nothing written, the entry goes back to its editor
    Incomplete,     // no department or no number: nothing written
    NumberTaken,    // the new place holds another employee (holder): nothing written
    MovedAlready,   // the employee the change opened was moved away by an earlier transfer or number change this
                    // click found standing and finished: nothing written, the clerk is told where he stands
    DetailFailed,   // the detail record was refused twice, or the place could not be checked: nothing written
    SummaryFailed,  // the detail record stands; the summary was refused and not retried
    Unconfirmed,    // a write could not be settled: kept for the next click, the entry goes back to its editor
};

struct StaffWrite {
    StaffWriteStatus status = StaffWriteStatus::DetailFailed;
    QString department;
    QString number;
    QString record;           // the detail record as written (or as it was to be)
    bool renumbered = false;  // the proposal replaced the number
    PhotoUpload photo = PhotoUpload::None;
    QString holder;           // NumberTaken: 姓名 of the employee there
    // Written: a record the save's earlier click left elsewhere (the entry
    // got another place meanwhile) could not be settled as removed: kept.
    bool leftoverUnconfirmed = false;
    // What this save found settling earlier saves kept unconfirmed and did
    // not tell itself (it tells them before any question it asks): the
    // employees found saved ("员工0031 张三"; removals of records an earlier
    // save left behind, "员工0031原有信息的删除"), and those found not saved.
    QStringList earlierSaved;
    QStringList earlierNotSaved;
    // Transfers and number changes of earlier saves this save finished,
    // as the clerk is told them (TransferredText, RenumberedText), and the
    // places they left (department and number): no longer the employee's.
    QStringList earlierMoved;
    QList<std::pair<QString, QString>> earlierLeft;
    // The employees this save found stored by an earlier add (their place
    // was free), and by an earlier change: department and number, logged as
    // their clicks would have logged them.
    QList<std::pair<QString, QString>> earlierAdded;
    QList<std::pair<QString, QString>> earlierChanged;
    // The old places an earlier number change moved into history, found
    // done by this save: logged as a deletion's click logs it.
    QList<std::pair<QString, QString>> earlierIntoHistory;
};

// What the clerk is told of an earlier transfer or number change found
// standing and finished (a line of the box telling what a settling found,
// after kKeptSettledPrefix): "员工0002 张三 已经调到工程部", "员工0002 张三
// 的编号已经改为0012". The name is left out when it is not known.
QString TransferredText(const QString& number, const QString& name, const QString& department);
QString RenumberedText(const QString& number, const QString& name, const QString& newNumber);
// The one box's text of what a settling found (KeptFoundText): the
// employees found saved, the moves finished (each on a line of its own),
// then those found not saved. "" when there is nothing.
QString StaffFoundText(const QStringList& saved, const QStringList& moved, const QStringList& notSaved);

struct HistoryMove {
    enum class Status {
        Moved,                 // both history records written, both staff records deleted
        SummaryMissing,        // no summary record there: nothing moved
        ReadFailed,            // a record could not be read: nothing moved
        SummaryHistoryFailed,  // nothing deleted
        DetailHistoryFailed,   // nothing deleted (the summary history record stays written)
        SummaryDeleteFailed,   // both staff records stay, copies stand in history
        DetailDeleteFailed,    // the summary is gone; the detail record stands in both places
        Unconfirmed,           // a step could not be settled: kept, the next deletion settles it first
    };
    Status status = Status::ReadFailed;
    bool detailMoved = false;  // a detail record existed and went into history
    // Moved, and nothing was left to do: no staff record stood any more
    // (the move was finished before, its steps known).
    bool nothingLeft = false;
    QString detailKey;         // its key in the detail history
};

struct StaffChange {
    StaffWrite write;
    bool numberChanged = false;
    bool departmentChanged = false;
    bool dropOldNumber = false;  // the operator agreed to move the old number into history
    // After a written change: the old number moved into history ...
    bool moved = false;
    HistoryMove move;
    // ... or, for a new department under the same number, the old records
    // deleted (each tried twice).
    bool oldDeleted = false;
    bool oldSummaryDeleted = false;
    bool oldDetailDeleted = false;
    // A deletion of an old record could not be settled: kept.
    bool oldUnconfirmed = false;
};

// The scopes of what a staff save could not settle (WriteKeeper.h), by the
// employee's place (department and number): the save of an employee, and
// the move of an employee into history.
WriteScope StaffScope(const QString& department, const QString& number);
WriteScope StaffMoveScope(const QString& department, const QString& number);
// The numbers of the department's employees whose move into history this
// workstation's keeper holds, those in `listed` aside, each once.
QStringList KeptMoveNumbers(const QString& department, const QStringList& listed);

// The staff saves found standing are remembered as told under one scope.
WriteScope StaffToldScope();
// Two employees as a clerk judges them the same (the equal digest,
// KeptRetry.h): the fields of the detail record, its number, photo and
// remark (其他情况) aside.
QString EmployeeEqual(const QString& detail);
// A change of the employee at that place, whatever it changes.
QString EmployeeRevisionEqual(const QString& department, const QString& number);

// What the saves of one staff window could not settle, kept across the
// clerk's clicks, the window's life and the program's by the program's
// keeper: the writes of the employee being saved (with the records that
// save wrote so far), under the scope of that employee's place
// (StaffScope); the steps of a deletion into history under the employee
// moved (StaffMoveScope). The scope is named by the save's first write (the
// place an add writes to, the employee a change opened) and stays while it
// holds writes: the card's next click knows them for its own, and makes
// them itself when nothing of them stands. A card closed, a window opened
// again or the program started again names no place: every kept save is
// then another's, settled and told (StaffRegister).
struct StaffPending {
    // The place the save is kept under ("" until a save names it).
    QString department, number;
    bool named() const { return !department.isEmpty() || !number.isEmpty(); }
    UnconfirmedWrites save() const { return UnconfirmedWrites(StaffScope(department, number)); }
    // Names the place, unless the save keeps writes under another one.
    void name(const QString& atDepartment, const QString& atNumber)
    {
        if (named() && !save().isEmpty())
            return;
        department = atDepartment;
        number = atNumber;
    }
    // The employee's save is written: what it wrote is no longer kept.
    // Deletions still to settle (what a transfer or number change owes its
    // old place among them) stay, and the next staff save settles them
    // first.
    void endSave()
    {
        UnconfirmedWrites kept = save();
        for (const UnconfirmedWrites::Entry& e : kept.entries()) {
            if (e.operation != KeptOperation::Delete)
                kept.drop(e.database, e.item, e.key);
        }
        forget();
    }
    // The card is closed (its save written or given up): the window's next
    // save names its own place. What the keeper holds stays, for the next
    // staff save to settle.
    void forget()
    {
        department.clear();
        number.clear();
    }
};

// Whether the keeper holds writes of staff saves not yet settled (any
// employee's place): a save with nothing to change settles them all the
// same.
bool StaffSavesKept();

class StaffRegister {
public:
    // Texts of the questions.
    static inline const QString kProposalQuestion = QStringLiteral("这个员工编号已经使用,不能增加,采用自动生成的号码:");
    static inline const QString kOldNumberQuestion = QStringLiteral("这个员工编号已经改变，是否删除原有的员工信息:");
    static inline const QString kSummaryRetryQuestion = QStringLiteral("员工简明信息保存失败，是否重试？");

    // The login's name is the 操作人 of history records. Without pending,
    // what cannot be settled is kept for this object's life only.
    StaffRegister(ProtocolApi& api, LoginState& login, StaffPending* pending = nullptr);

    // A new employee into the department under the number. An employee
    // equal to one a save of this workstation left unconfirmed and that was
    // found standing today asks first (否: Declined). A number that is
    // empty, not all digits, or held in any department gets the proposal
    // question; Yes takes the proposal (record 编号 too), No writes nothing,
    // and closing the question unanswered writes nothing either but keeps
    // the entry for its editor (Unanswered).
    // newPhoto: the local file the editor took or chose in this use ("" or
    // "Nul": none).
    StaffWrite add(const QString& record, const QString& department, const QString& number, const QString& newPhoto);

    // The stored employee (oldDepartment, oldNumber, loaded as its text) as
    // edited. The new place comes from the edited record's 所在部门 and 编号;
    // a place that holds another employee is refused. A change of an
    // employee whose change this workstation left unconfirmed and found
    // standing today asks first, while he stands at the place told (否:
    // NotStoredAgain; 是: made over his records standing there). A changed
    // number asks whether to move the old records into history; a new
    // department under the same number deletes the old ones; either is kept
    // before the new records are written and done once they stand
    // (dropped when they do not). An employee this click found moved away
    // from the place opened, by an earlier transfer or number change it
    // finished, is MovedAlready.
    StaffChange change(const QString& oldDepartment, const QString& oldNumber, const QString& loaded,
                       const QString& edited, const QString& newPhoto);

    // Settles what earlier staff saves kept, as a save does first (for a
    // card that changes nothing, the staff list opening): w tells what was
    // found, its status Unconfirmed while one is still not known, else
    // Written.
    void settleEarlier(StaffWrite& w);

    // Moves the employee's records of the department into the history
    // databases, stamped 处理日期 (the client clock's day) and 操作人. What
    // stands is read first: a step an earlier click did is not done again.
    HistoryMove moveToHistory(const QString& department, const QString& number);
    // The employee whose move into history was left half-done (the summary
    // gone, its history copy of the department standing): 姓名, or the
    // number when it names none; "" when there is none. ok false when it
    // could not be read.
    QString unfinishedMove(const QString& department, const QString& number, bool& ok);

    // A move into history of the department that an earlier click left
    // unconfirmed and that is found finished: both staff records gone, its
    // history copy of the department standing (its last write, the
    // detail's deletion, had landed). No click of the list can reach it any
    // more, so the list's reading settles it: its entries leave the keeper,
    // and the window tells and logs it as the click would have.
    struct FinishedMove {
        QString department;
        QString number;
        QString record;  // as the clerk knows it: "删除员工0002 张三"
        // The move of a number change: told as the change
        // (RenumberedText) instead, and what the change kept of it goes.
        QString renumbered;
    };
    // The department's kept moves, those numbers the list shows aside
    // (their next deletion finishes them). A move whose records cannot be
    // read, or whose kept writes are still not known, stays kept; one of
    // which nothing stands any more (no record, no history copy) is dropped
    // untold.
    QList<FinishedMove> settleFinishedMoves(const QString& department, const QStringList& listed);
    // The same for every department (the staff list opening).
    QList<FinishedMove> settleFinishedMoves();

    // What a deletion of the employee listed in the department finds, read
    // before it asks: his summary standing (Listed); his summary gone with
    // its history copy standing, the move an earlier click began, his detail
    // still there (Unfinished: the deletion finishes it) or gone too (Moved:
    // nothing is left to do, and what the keeper held of the move goes);
    // nothing of him (Missing); or a read refused (Unread).
    struct Deletion {
        enum class Kind { Listed, Unfinished, Moved, Missing, Unread };
        Kind kind = Kind::Unread;
        QString name;       // 姓名 (the number when the record names none)
        bool kept = false;  // the keeper held writes of his move
    };
    Deletion deletion(const QString& department, const QString& number);

    // The steps, for the window and the tests.
    // Uploads newPhoto under the staff photo name and sets 照片 to it; a
    // failure puts previousPhoto back ("" removes 照片). "Nul" in 照片 counts
    // as no photo and is removed.
    PhotoUpload uploadPhoto(QString& record, const QString& number, const QString& newPhoto,
                            const QString& previousPhoto);

private:
    StaffWrite addEmployee(const QString& record, const QString& department, const QString& number,
                           const QString& newPhoto);
    StaffChange changeEmployee(const QString& oldDepartment, const QString& oldNumber, const QString& loaded,
                               const QString& edited, const QString& newPhoto);
    // Settles what earlier staff saves kept, in every place: false while any
    // is still not known. A save found standing is finished and told; the
    // window's own save (its pending place) of which nothing stands is
    // dropped untold, the click makes it. What a save owes its old place is
    // done once its new place is found standing, dropped when that place is
    // found absent. What was found waits in m_found and m_moved, its told
    // writes remembered.
    bool settleKept();
    // What settling an earlier save found of its new place.
    enum class PlaceFound { Unknown, Absent, Stands };
    // Another save's writes of its new place, all settled: its summary
    // written from its detail when the detail stands without it (Unknown
    // when that write is not known: kept again). Found standing, its writes
    // leave the keeper and it is logged; unless `moving` (a transfer or
    // number change, told once its old place is done) it is told and
    // remembered as told. `stored`: the detail found.
    PlaceFound finishEarlier(const WriteScope& scope,
                             const QList<std::pair<UnconfirmedWrites::Entry, WriteSettlement>>& writes,
                             UnconfirmedWrites& kept, bool moving, QString& stored);
    // What a save whose new place stands still owes its old place (the
    // scope's deletions: records an earlier click left behind, a transfer's
    // old records, a number change's move into history), done now and told.
    // False while one is not known (kept).
    bool finishRemovals(const QList<UnconfirmedWrites::Entry>& removals, UnconfirmedWrites& kept,
                        const QString& stored);
    // Keeps what the change owes its old place before its new place is
    // written; false when it owes nothing.
    bool keepOldPlace(const StaffChange& c, const QString& oldDepartment, const QString& oldNumber);
    // Does what the change owes its old place, once its new place stands.
    void finishOldPlace(StaffChange& c, const QString& oldDepartment, const QString& oldNumber,
                        UnconfirmedWrites& kept);
    // Tells what was found, in one box, before a question.
    void tellFound();
    // Hands what was found and not told yet to the window (w).
    void handFound(StaffWrite& w);
    // A question of the click, after what was found is told.
    bool ask(const QString& text, const QString& title);
    // The click's question when a save equal to it was found standing
    // (KeptRetry.h), after what was found is told, asked while a record
    // equal to the one told still stands: for an add ("另记一笔", the
    // click's record naming the employee), the employee with his fields at
    // the place told; for a change (revision, "再修改一次"), any employee at
    // that place. 是 to a change makes the records standing there the
    // click's own (it is made over them); ok false when they could not be
    // read.
    StoreAgain askAgain(const QString& equal, const QString& record, bool revision, bool& ok);
    // The record the click's own records hold under the key, if any.
    std::optional<QString> own(const QString& database, const QString& item, const QString& key) const;
    bool isOwn(const QString& database, const QString& item, const QString& key, const QString& value) const;
    // The detail record, then the summary (with the retry question), each
    // made on what the place held before (std::nullopt: not known). A
    // place another desk wrote meanwhile is NumberTaken, holder its 姓名.
    StaffWriteStatus writeBoth(const QString& department, const QString& number, const QString& record,
                               const std::optional<QString>& detailBefore,
                               const std::optional<QString>& summaryBefore, QString& holder);
    // The save stands: its own records at any other place are removed, and
    // nothing of it is kept any more. False when a removal is not known.
    bool finishSave(const QString& department, const QString& number);
    // 姓名 of whoever holds the number in the department (or, when
    // anyDepartment, anywhere); "" when nobody does. ok false when it could
    // not be read. The click's own records hold no place.
    QString holderOf(const QString& department, const QString& number, bool anyDepartment, bool& ok);
    // The detail history's copy of the detail record: its key, "" when
    // there is none. ok false when it could not be read.
    QString detailCopyKey(const QString& department, const QString& number, const QString& detail, bool& ok);
    // A kept move found finished: its writes settled, told as found.
    std::optional<FinishedMove> settleFinishedMove(const QString& department, const QString& number);
    // The keeper's file is acted on only where staff saves write: an entry
    // of a staff save outside the staff summary and detail databases (a
    // removal: outside its employee's number, or under no department), or
    // of a move into history outside the history databases and the
    // employee's own records, is dropped alone and logged; the rest stays.
    // Done before anything of the file is settled.
    void dropStrayEntries();

    ProtocolApi& m_api;
    LoginState& m_login;
    StaffPending m_ownPending;
    StaffPending& m_pending;
    // A record the click makes its own: where it stands and its value.
    struct OwnRecord {
        QString database, item, key, value;
    };
    QHash<QString, OwnRecord> m_own;
    // What the last settling found, not told yet.
    QList<KeptFound> m_found;
    // The transfers and number changes it finished (TransferredText,
    // RenumberedText), and the places they left.
    QStringList m_moved;
    QList<std::pair<QString, QString>> m_left;
    // The adds and changes among them (their department and number), and
    // the old places moved into history.
    QList<std::pair<QString, QString>> m_addedFound;
    QList<std::pair<QString, QString>> m_changedFound;
    QList<std::pair<QString, QString>> m_historyFound;
};

}  // namespace hostra
