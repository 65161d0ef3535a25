// What a click is asked after an unconfirmed save.
//
// A write the keeper holds (WriteKeeper.h) was told to the clerk as
// unconfirmed. Once it is found standing and told ("上次未确认的保存已经核对：…
// 已经保存", KeptSettling.h), the keeper remembers it as told (ToldWrite)
// until the end of the workstation's calendar day on which it was told,
// whichever window, run or copy of the program on the workstation found it:
// at a click, when a window opened, or at login. A later click that would
// store a record equal to it, as a clerk judges two records the same (its
// owner's equal digest: the same folio, fee or payment kind and amount,
// whatever the remark; the same guest in any room; …), asks before it stores
// anything, before any other question of the click (AskBeforeStoringAgain):
// 否, the default (Enter and Esc take it), stores nothing and says so
// (kNotSavedThisTime); 是 stores the click as a record of its own. Nothing is
// taken for the clerk's retry in silence, and nothing equal is stored twice
// without his answer.
//
// The question rests on what stands at the click: before it is asked, the
// owner reads whether a record equal to the told one still stands (its
// StandingCheck: the folio still holds the entry, the guest still stands in
// a stay, the row still holds the revised value). A told write whose record
// is gone (deleted, the guest checked out, here or at another desk) is
// forgotten and the click stores as usual, nothing asked; one that cannot be
// read stores nothing and says so (kStandingNotReadText).
//
// The clock-in terminal, where nobody can answer, keeps its repeat
// interval instead (IsSwipeRetryOf).
#pragma once

#include "client/common/rules/WriteKeeper.h"
#include "client/core/ProtocolApi.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace hostra {

// ---- the equal digest and the question ----

// An owner's equal digest: a SHA-256 of the kind of record (a fixed word of
// the owner's, "folio entry", "check-in guest", …) and the parts that make
// two records the same for a clerk, in order. Never the value; no part is
// readable from it. "" when every part is empty.
QString EqualDigest(const QString& kind, const QStringList& parts);

// The question's title, and what the clerk is told after 否.
inline const QString kStoreAgainTitle = QStringLiteral("请确认");
inline const QString kNotSavedThisTime = QStringLiteral("本次没有保存");
inline const QString kNotSavedThisTimeTitle = QStringLiteral("提示");

// The questions, one per kind of record:
// a posting, deposit or register entry:
// "上次未确认的%1已经保存（操作员：%2）。本次是否另记一笔？"
QString AnotherEntryQuestion(const ToldWrite& told);
// a check-in of `guest`: "%1已经入住客房%2。本次是否仍然登记入住？", the room
// being the told write's naming.
QString CheckInAgainQuestion(const QString& guest, const ToldWrite& told);
// a revision of a row: "上次未确认的%1已经保存（操作员：%2）。本次是否再修改一次？"
QString ReviseAgainQuestion(const ToldWrite& told);

enum class StoreAgain {
    NotAsked,  // no told write equal to the click still stands: it stores as usual
    Yes,       // asked, and the clerk wants a record of its own
    No,        // asked, and nothing is to be stored (the clerk was told so);
               // or whether the told record stands could not be read (told so)
};

// Whether a record equal to a told write still stands, read at the click.
enum class Standing {
    Stands,   // the question is asked
    Gone,     // the told write is forgotten; the click stores as usual
    NotRead,  // the read was not answered: nothing is stored, the clerk is told
};
// An owner's reading of it. An empty check (a record with no place to read,
// a told write of a file written before places were kept) stands.
using StandingCheck = std::function<Standing(const ToldWrite&)>;

// What the clerk is told when whether the told record still stands could
// not be read: nothing of the click was stored.
inline const QString kStandingNotReadText =
    QStringLiteral("无法读取上次保存的记录，不能确定是否已经保存。本次没有保存，请稍后再试。");

// The same for a check-in of several guests, where the click goes on with
// the others: "无法读取%1上次保存的记录，不能确定是否已经保存：%1本次没有登记，
// 请稍后再试。", the guests left out named, joined by "、" (the click names
// the rooms it did register after it).
QString CheckInStandingUnreadText(const QStringList& guests);

// The common check: the told write's record read where it was found
// standing (ToldWrite's place) stands when `holdsEqual` says its value still
// holds a record equal to the told one (the owner's digest of it equals
// told.equal). Missing: Gone; not answered: NotRead; a told write without a
// place: Stands.
StandingCheck RecordAtPlaceHolds(ProtocolApi& api, std::function<bool(const QString& value, const ToldWrite&)> holdsEqual);
// The check of an add: the record read still makes a record equal to the
// told one (`equalOf`: the owner's equal digest of the value read).
StandingCheck EqualRecordAtPlace(ProtocolApi& api, std::function<QString(const QString& value)> equalOf);
// The check of a revision: the row read still holds what the told revision
// wrote (ToldWrite::held, judged by its elements when it has any: another
// desk's change of another field leaves it standing); changed since
// (deleted, or revised at another desk), it is gone. One without it stands
// while its row stands: a told write of a file written before it was kept,
// or one the clerk answered 是 to (he revised the row himself, knowing the
// told revision stood, and is asked again for a further revision that day).
StandingCheck RowHoldsRevision(ProtocolApi& api);

// The click's question, asked before anything of the click is stored and
// before its other questions: when the keeper (the program's when none is
// given) remembers a told write of the scope with the click's equal digest,
// reads whether it still stands (`standing`), and when it does asks
// `question` of it (askNoByDefault: 否 the default, Enter and Esc too), and
// on 否 tells kNotSavedThisTime. A told write found gone is forgotten
// (NotAsked). NotAsked for an empty digest.
StoreAgain AskBeforeStoringAgain(const WriteScope& scope, const QString& equal,
                                 const std::function<QString(const ToldWrite&)>& question,
                                 const StandingCheck& standing, QObject* parent = nullptr,
                                 WriteKeeper* keeper = nullptr);
// The same for a click that stores the rest of its records and names what
// it left out itself (a check-in of several guests): when whether the told
// record stands could not be read, nothing is shown, `unread` is set and
// No returned.
StoreAgain AskBeforeStoringAgainNamingUnread(const WriteScope& scope, const QString& equal,
                                             const std::function<QString(const ToldWrite&)>& question,
                                             const StandingCheck& standing, bool* unread, QObject* parent = nullptr,
                                             WriteKeeper* keeper = nullptr);
// The same for a question that decides one part of a click whose last
// message the click builds itself from what it stored (a check-in of several
// guests): nothing is shown after the answer, neither kNotSavedThisTime on
// 否 nor the unread text (`unread` set, No returned).
StoreAgain AskBeforeStoringPartAgain(const WriteScope& scope, const QString& equal,
                                     const std::function<QString(const ToldWrite&)>& question,
                                     const StandingCheck& standing, bool* unread, QObject* parent = nullptr,
                                     WriteKeeper* keeper = nullptr);
// The same: true when the click may store (not asked, or 是).
bool MayStoreAgain(const WriteScope& scope, const QString& equal,
                   const std::function<QString(const ToldWrite&)>& question, const StandingCheck& standing,
                   QObject* parent = nullptr, WriteKeeper* keeper = nullptr);

// ---- an operation resuming its own kept steps ----
//
// An operation that keeps its own progress (a settlement's payments, kept
// under its own pending writes) resumes its steps from it; it tells its kept
// step from its other steps of the same item by the retry digest. No clerk's
// click is judged by it. The owners whose windows still take a clerk's retry
// for a kept write by it (the registers, shop units, partners, work plans
// and timed tasks, attendance and personnel) move to the told writes and
// AskBeforeStoringAgain; once every owner moved, IsRetryOf serves the
// resuming operations only, and KeptRetryFoundText (SettledWrite.h) goes.

// The digest a kept entry holds to tell an operation's kept step
// (KeptWrite::retryDigest): ValueDigest of the value with the elements named
// in `blankedTags` taken out. A name blanks the first element of that name
// in the value (as GetTagValue finds it, at any depth); "outer/inner" blanks
// the first `inner` inside the first `outer` only, for a tag a record holds
// at several depths. Elements that are not there are left alone. "" for an
// empty value (it matches nothing).
QString RetryDigest(const QString& value, const QStringList& blankedTags);

// The blanked tags of most numbered records: their number and the moment
// they were made.
QStringList NumberAndMomentTags(const QString& numberTag);

// Whether the step whose record has `retryDigest` is the kept one: both
// digests set and equal. An entry without one (an owner that does not set
// it, an older file) is no step's.
bool IsRetryOf(const KeptWrite& kept, const QString& retryDigest);

// ---- the clock-in terminal ----

// The clock-in terminal's repeat interval: a swipe of the same employee and
// direction this close to a kept event is the employee's retry of it.
inline constexpr int kSwipeRetrySeconds = 300;

// Whether a swipe at `swipeAt` is the employee's retry of the kept event:
// the entry's subject is the swipe's (the owner's naming of the employee
// and direction), and the swipe lies within kSwipeRetrySeconds of the kept
// event's time `keptEventAt` (either side: the terminal's clock is taken
// from the server again after a restart). False when either time is not
// valid.
bool IsSwipeRetryOf(const KeptWrite& kept, const QString& swipeSubject, const QDateTime& keptEventAt,
                    const QDateTime& swipeAt);

}  // namespace hostra
