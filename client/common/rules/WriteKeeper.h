// The keeper of the writes this workstation could not confirm.
//
// A write whose answer never came and whose key could not be read is kept
// until a later click settles it (SettledWrite.h). The keeper holds those
// writes for the whole program, in a file of the workstation's own beside
// the client's configuration ("Hostra.Unconfirmed"), so that a window
// opened again, another window on the same record, or the program started
// again settles them before it writes that record again.
//
// The file is JSON (UTF-8), mode 0600, written whole: a temporary file in
// the same folder, flushed and synced, renamed over the old one (a write
// cut short leaves the old file). Every change takes the lock file beside
// it ("Hostra.Unconfirmed.lock"), reads the file again, applies only its
// own change (one entry added or replaced, entries dropped) and writes it,
// so two running copies of the program never lose each other's entries.
// Reads see what the file holds: it is read again whenever it changed.
//
// An entry holds no value, only SHA-256 digests of the value sent and of
// the value before, as the store compares values (ValueDigest): settling
// reads the key and compares digests. The full value is held only where a
// later write is made from it: a journal copy or reversal still to write,
// and a write a numbered add still has to make after its claim.
//
// When the file cannot be written (its folder is read-only, the disk full,
// the lock held elsewhere, the file unreadable) the change is held in
// memory for this run and tried again with the next change; meanwhile the
// clerk is told that the workstation could not note the write
// (SaveUnconfirmedText, SettledWrite.h).
//
// Beside the writes still to settle, the file remembers the writes found
// standing and told to the clerk (ToldWrite), each until the end of the
// workstation's calendar day on which it was told: a later click that would
// store a record equal to one of them asks first (KeptRetry.h). They hold
// an owner-made digest of what makes two records the same for a clerk,
// never the value, the operator who saved the kept write, and a naming
// with nothing personal in it (a fee and amount, a room number). A file
// written before told writes were remembered has none, and is read as it
// stands; a program that does not know them reads a newer file as valid
// too (they are a list of their own beside the entries).
//
// The file is trusted only when it is the workstation user's own: a plain
// file (no link), owned by the user the program runs as, readable by that
// user, writable by no group and no other user, and a whole, valid keeper.
// An entry in it may make the program write at the next login, and a
// damaged file would hide writes the clerk was promised a check of. A file
// that is not trusted is never read nor written over; at start it is moved
// aside whole and told (StartProgramWriteKeeper).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace hostra {

// The record a kept write belongs to: its kind ("folio", "employee",
// "customer", …) and which one (a folio number, an employee's place, …;
// "" for the new records of that kind, which a card's adds share). A
// memory-only scope (an operator's password) never reaches the file: its
// view holds its writes itself (UnconfirmedWrites).
struct WriteScope {
    QString kind;
    QString record;
    bool memoryOnly = false;

    static WriteScope InMemory(const QString& kind, const QString& record = QString());
    bool operator==(const WriteScope& other) const = default;
};

enum class KeptOperation {
    Write,            // a record written over what stood (修改记录, 替换记录)
    Delete,           // a record removed
    Claim,            // a numbered record claimed over the absent record
    JournalCopy,      // a journal copy still to write (full value)
    JournalReversal,  // a deletion's reversal still to write (full value)
    LaterWrite,       // a write a numbered add still has to make after its claim (full value)
};
// The operations whose entries hold their value in full.
bool HoldsFullValue(KeptOperation operation);

// Digests as the file holds them.
inline const QString kDigestAbsent = QStringLiteral("absent");      // an empty or absent record
inline const QString kDigestNotRead = QStringLiteral("not read");   // a before the writer did not read
// The SHA-256 (hex) of the value as the store compares values (blanks and
// line breaks at either end aside, tavo::SameRecordValue): equal digests
// for values the store takes as equal. kDigestAbsent for an empty value.
QString ValueDigest(const QString& value);
// The digest of a before: kDigestNotRead when it was not read.
QString BeforeDigest(const std::optional<QString>& before);
// A digest of identifying parts, for an owner's subject that must not show
// a guest's name or ID in the file.
QString SubjectDigest(const QStringList& parts);
// The digest of the elements of a record a write is judged by
// (KeptWrite::elements): of their values, in the order named (an element the
// record lacks as empty), kDigestAbsent for a record that is not there. One
// element's digest is the one a file kept before several could be named
// holds.
QString ElementDigest(const QString& record, const QStringList& elements);
// A record as a write judged by those elements sees it: ValueDigest for no
// element (the whole record), else ElementDigest.
QString JudgedDigest(const QString& record, const QStringList& elements);

struct KeptWrite {
    QString id;  // unique in the keeper, given when kept
    WriteScope scope;
    QString database, item, key;
    KeptOperation operation = KeptOperation::Write;
    // What the owner tells its scope's writes apart by, before it reads
    // them: identifiers only (an employee number and a direction), or a
    // SubjectDigest of anything personal.
    QString subject;
    // The retry digest (RetryDigest, KeptRetry.h): a digest of the record as
    // the clerk made it, its number and moment blanked, so that the clerk's
    // retry of the same save is told from another save (IsRetryOf). Never
    // the value itself. "" matches no retry (an owner that does not set it,
    // an entry kept by an older program).
    QString retryDigest;
    // The equal digest (EqualDigest, KeptRetry.h) of the record the write
    // stores, when its owner makes it as it keeps the write (a revision,
    // judged by what the write wrote): remembered when the write is found
    // standing and told. "" when the owner makes it from what it finds.
    QString equal;
    QString operatorName;  // the operator logged in when it was kept
    QDateTime at;          // the client's time when it was kept
    QString sent;          // ValueDigest of the value sent (kDigestAbsent: a deletion)
    QString before;        // ValueDigest of what stood before, or kDigestNotRead
    // The elements the write is judged by, none for the whole record: a
    // revision of named fields of a record other desks change too (a clock
    // record's or an absence's revised column, a register row's settled
    // columns) stands while those elements hold what it wrote, whatever else
    // changed meanwhile. `sent` and `before` are then their ElementDigest.
    // The file holds one as a text ("element"), several as a list; none in a
    // file written before they were kept (a program that knows one element
    // only reads a list as none).
    QStringList elements;
    // The value in full: only for HoldsFullValue operations.
    std::optional<QString> value;
    // The record it follows: for a journal copy or reversal, the folio
    // entry it copies (the entry's digest as posted); for a later write,
    // the claim it follows (no digest).
    struct Follows {
        QString database, item, key, digest;
        bool operator==(const Follows& other) const = default;
    };
    std::optional<Follows> follows;
    // A journal copy (reversal) written only once the entry it follows is
    // found standing with that digest (found gone).
    bool waitsForEntry = false;
    // Files the write still owes the server, by their bare names in the
    // work folder (a lost item's photo): sent wherever the write is found
    // standing. Empty in a file written before they were kept.
    QStringList files;

    // A record as this write is judged on it (JudgedDigest).
    QString digestOf(const QString& value) const { return JudgedDigest(value, elements); }
    // The value sent / what stood before, as the store compares values.
    bool sentIs(const QString& value) const { return sent == digestOf(value); }
    bool beforeRead() const { return before != kDigestNotRead; }
    bool beforeIs(const QString& value) const { return beforeRead() && before == digestOf(value); }
};

// A kept write found standing and told to the clerk, remembered until the
// end of the workstation's calendar day on which it was told: a click that
// would store a record equal to it asks first (KeptRetry.h), whichever
// window, run or copy of the program found it.
struct ToldWrite {
    // Where the clicks look it up: the owner's scope (a folio, the check-ins
    // of the workstation, …).
    WriteScope scope;
    // What makes two records the same for a clerk, as the owner digests it
    // (EqualDigest, KeptRetry.h): never the value.
    QString equal;
    // The operator who saved the kept write (the kept entry's).
    QString operatorName;
    // The record as the question names it, with nothing personal in it (a
    // fee and its amount, a room number); the click knows the rest.
    QString naming;
    // The workstation's day it was told (the client's clock).
    QDate day;
    // Where its record was found standing (the kept write's database, item
    // and key), so that a click can read whether it still stands; "" in a
    // file written before it was kept.
    QString database, item, key;
    // The record as it was found standing (ValueDigest, or the ElementDigest
    // of `elements`): a revision's question rests on its row still holding
    // it. "" in a file written before it was kept, and once the clerk
    // answered 是 to it (the row then holds his own revision).
    QString held;
    // The elements `held` is judged by: the kept revision's (KeptWrite::
    // elements), none for the whole record.
    QStringList elements;
    bool operator==(const ToldWrite& other) const = default;
};

class WriteKeeper {
public:
    static inline const QString kFileName = QStringLiteral("Hostra.Unconfirmed");
    // The keeper's file: beside the configuration file in use
    // (AppPaths::configFileInUse), else beside AppPaths::configPath().
    static QString DefaultPath();

    // The keeper over the file at `path`, read now (a file that is not
    // there holds nothing). An empty path keeps every entry in memory and
    // tells it as not noted (a program that made no keeper).
    explicit WriteKeeper(const QString& path);
    ~WriteKeeper();
    WriteKeeper(const WriteKeeper&) = delete;
    WriteKeeper& operator=(const WriteKeeper&) = delete;

    const QString& path() const { return m_path; }

    // The entries, in the order kept: the file's (read again when it
    // changed) with this run's changes the file could not take applied.
    QList<KeptWrite> entries() const;
    QList<KeptWrite> entries(const WriteScope& scope) const;

    // Adds the entry (an id given when it has none; the time and operator
    // stamped when empty). It replaces the entry of the same id, in its
    // place, and, unless it is a journal copy or reversal, the scope's entry
    // of the same database, item, key and kind (a later write, or a write
    // sent), going last. True when the file holds it; false when it is held
    // in memory only. A memory-only scope is refused (false, nothing kept).
    bool put(KeptWrite entry);
    // Drops the entries `which` picks (it may be asked again, on the file
    // as it stands at the next change). True when the file holds the
    // change (or there was nothing to drop).
    bool dropIf(const std::function<bool(const KeptWrite&)>& which);
    bool drop(const QString& id);

    // The writes found standing and told: remembers each (its day the
    // client's today when not set; in place of a told write of the same
    // scope and digest) and drops the kept entries whose ids are given, in
    // one change of the file. A memory-only scope is never remembered. True
    // when the file holds the change.
    bool noteTold(const QList<ToldWrite>& told, const QSet<QString>& dropIds = {});
    // The told writes remembered for today (the client's clock), in the
    // order told. One dated later (a clock that was ahead) is never asked
    // about.
    QList<ToldWrite> told() const;
    // The told writes remembered for `day` (the client's clock), in the
    // order told, whatever today is: the clock terminal's repeat interval
    // reaches back into the day before (KeptRetry.h); nothing is asked by
    // them.
    QList<ToldWrite> toldOn(const QDate& day) const;
    // The newest told write of the scope with that digest, remembered for
    // today; std::nullopt for an empty digest.
    std::optional<ToldWrite> toldEqual(const WriteScope& scope, const QString& equal) const;
    // Forgets the told writes of days before `day`. True when the file
    // holds the change.
    bool forgetToldBefore(const QDate& day);
    // Forgets the told writes of days outside `first` … `last` (the
    // program's start keeps its yesterday and today: the clock terminal's
    // repeat interval reaches back over midnight; one dated later came from a
    // clock that was ahead). True when the file holds the change.
    bool forgetToldOutside(const QDate& first, const QDate& last);
    // Forgets the told write of that scope and digest (its record was found
    // gone). True when the file holds the change.
    bool forgetTold(const WriteScope& scope, const QString& equal);

    // Everything kept this run is in the file: false while a change is
    // held in memory only (and always without a file).
    bool allInFile() const;
    // Why the last change could not be written ("" when it was).
    QString problem() const { return m_problem; }

    // What the file holds: the writes still to settle and the told ones.
    struct Content {
        QList<KeptWrite> entries;
        QList<ToldWrite> told;
    };

private:
    using Change = std::function<bool(Content&)>;
    bool apply(const Change& change);
    // Reads the file when it changed since it was read last.
    void refresh() const;

    struct FileState;
    QString m_path;
    std::unique_ptr<FileState> m_file;
    // The file's content as last read or written.
    mutable Content m_fileContent;
    // The content with m_held applied.
    mutable Content m_content;
    // Changes the file could not take yet, in order.
    QList<Change> m_held;
    QString m_problem;
};

// Why a keeper file is not trusted.
enum class KeeperFileFault {
    None,          // trusted (or not there)
    Unreadable,    // its user cannot read it
    NotAFile,      // a link, a folder or another kind of file
    OtherOwner,    // owned by another user than the one the program runs as
    OthersWrite,   // writable by its group or by others
    Invalid,       // empty, cut short, not JSON or not a keeper of this format
};

// What the start check did with the keeper's file.
struct KeeperFileCheck {
    bool present = false;
    KeeperFileFault fault = KeeperFileFault::None;
    // Where an untrusted file was moved ("" when it could not be moved: it
    // stays, and the keeper then holds this run's entries in memory).
    QString movedTo;
    // The writes still owed that the moved file names, as their owners name
    // them (HeldWriteNamer), for the clerk to check by hand: nothing of the
    // file is ever written. Empty when it names none, or could not be read.
    QStringList heldNames;
    bool trusted() const { return fault == KeeperFileFault::None; }
};

// How an owner names a kept write still owed (a journal copy, say) when the
// file holding it is moved aside at start: "" for one it does not name.
// Only shown to the clerk, as plain text.
using HeldWriteNamer = std::function<QString(const KeptWrite&)>;
// Sets the owner's namer (in place of one set before under that name).
void SetHeldWriteNamer(const QString& owner, HeldWriteNamer namer);

// Checks the keeper file at `path` for the user `user` (the user the program
// runs as, the effective user id when not given) and moves an untrusted one
// aside whole, never deleting it: renamed in its folder to its name followed
// by the time, "Hostra.Unconfirmed.20270310-080003" (with "-2", "-3", …
// after it when that name is taken), never over another file.
KeeperFileCheck CheckKeeperFileAtStart(const QString& path, std::optional<uint> user = std::nullopt);

// What the clerk is told of a keeper file that was not trusted: this
// workstation's unconfirmed saves could not be checked, the file's place,
// why, where it was moved, and the writes still owed it names
// ("该文件还记着待补记的：…。").
inline const QString kKeeperFileUntrustedTitle = QStringLiteral("未确认的保存无法核对");
QString KeeperFileUntrustedText(const QString& path, const KeeperFileCheck& check);

// The program's keeper at start: the file checked (CheckKeeperFileAtStart),
// an untrusted one told in one box (owned by `parent`), then the keeper over
// the file's place, empty when the file was moved aside; the told writes of
// the days before the client's today are forgotten.
std::unique_ptr<WriteKeeper> StartProgramWriteKeeper(const QString& path, QObject* parent = nullptr,
                                                     std::optional<uint> user = std::nullopt);

// The program's keeper: the one installed, else one without a file (whose
// entries are told as not noted).
WriteKeeper& ProgramWriteKeeper();
void SetProgramWriteKeeper(WriteKeeper* keeper);

// Called after the new file is written and synced, before it is renamed
// over the old one (tests stop a write there).
std::function<void()>& WriteKeeperBeforeRename();

}  // namespace hostra
