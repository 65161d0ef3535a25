#include "client/personnel/rules/StaffRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "client/common/rules/SettledUpload.h"
#include "client/personnel/rules/StaffPhotoName.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace hostra {

namespace {

// Proposals offered before the save gives up: each round follows a number
// another desk took while the question was open.
constexpr int kProposalRounds = 3;

using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kNumberTag = QStringLiteral("编号");
const QString kWorkNumberTag = QStringLiteral("工号");
const QString kNameTag = QStringLiteral("姓名");
const QString kDepartmentTag = QStringLiteral("所在部门");
const QString kPhotoTag = QStringLiteral("照片");
const QString kNoPhoto = QStringLiteral("Nul");
const QString kChooseTitle = QStringLiteral("请选择");
// The operator may keep retrying a refused summary write, but a sink that
// always answers Yes must not keep the client in this loop for ever.
constexpr int kSummaryRounds = 10;
// Seconds tried after the moment of a deletion when its history key is taken.
constexpr int kHistoryKeyTries = 60;

QString Stamped(const QString& record, const QString& day, const QString& operatorName)
{
    QString text = tavo::ClientTag::SetTagValue(record, QStringLiteral("处理日期"), day);
    return tavo::ClientTag::SetTagValue(text, QStringLiteral("操作人"), operatorName);
}

QString OwnKey(const QString& database, const QString& item, const QString& key)
{
    return database.toUpper() + QLatin1Char('|') + item + QLatin1Char('|') + key;
}

const QString kStaffKind = QStringLiteral("employee");

const QString kRemarkTag = QStringLiteral("其他情况");

// The place a staff scope names: its department and number. A number is
// digits; a department's name may hold the bar itself.
std::pair<QString, QString> PlaceOf(const WriteScope& scope)
{
    const qsizetype bar = scope.record.lastIndexOf(QLatin1Char('|'));
    return {scope.record.left(bar), scope.record.mid(bar + 1)};
}

// The place a scope names, when it names one (a department and a number
// joined by the bar).
std::optional<std::pair<QString, QString>> NamedPlace(const WriteScope& scope)
{
    if (!scope.record.contains(QLatin1Char('|')))
        return std::nullopt;
    return PlaceOf(scope);
}

bool SameDatabase(const QString& a, const QString& b)
{
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

const QString kMoveKind = QStringLiteral("employee into history");

// Why a kept entry of a staff save, or of a move into history, lies outside
// where those write: "" when it lies inside. A staff save writes and removes
// only the records of the staff summary and detail databases under a
// department, and removes only its own employee's number (a transfer's or
// number change's old place, a record its earlier click left behind, each
// kept under that place); a move into history writes only the history
// databases' item and removes only its employee's own records.
QString StrayReason(const KeptWrite& e)
{
    const std::optional<std::pair<QString, QString>> place = NamedPlace(e.scope);
    if (!place || place->second.isEmpty())
        return QStringLiteral("未指明员工");
    const bool staffDb =
        SameDatabase(e.database, StaffDatabases::Summary()) || SameDatabase(e.database, StaffDatabases::Detail());
    if (e.scope.kind == kMoveKind) {
        if (SameDatabase(e.database, StaffDatabases::SummaryHistory()) ||
            SameDatabase(e.database, StaffDatabases::DetailHistory())) {
            if (e.item != kStaffHistoryItem || e.key.isEmpty() || e.operation != KeptOperation::Write)
                return QStringLiteral("不是员工历史记录的写入");
            return QString();
        }
        if (!staffDb)
            return QStringLiteral("不在员工信息库或历史库");
        if (e.operation != KeptOperation::Delete || place->first.isEmpty() || e.item != place->first ||
            e.key != place->second)
            return QStringLiteral("不是该员工记录的删除");
        return QString();
    }
    if (!staffDb)
        return QStringLiteral("不在员工信息库");
    if (e.item.isEmpty())
        return QStringLiteral("没有部门");
    if (e.operation == KeptOperation::Delete)
        return e.key == place->second ? QString() : QStringLiteral("不是该员工的编号");
    if (e.operation != KeptOperation::Write || e.key.isEmpty())
        return QStringLiteral("不是员工记录的写入");
    return QString();
}

QString OperationText(KeptOperation operation)
{
    switch (operation) {
    case KeptOperation::Write: return QStringLiteral("写入");
    case KeptOperation::Delete: return QStringLiteral("删除");
    case KeptOperation::Claim: return QStringLiteral("编号");
    case KeptOperation::JournalCopy: return QStringLiteral("副本");
    case KeptOperation::JournalReversal: return QStringLiteral("冲销");
    case KeptOperation::LaterWrite: return QStringLiteral("后续写入");
    }
    return QString();
}

// The scopes of the staff saves the keeper holds writes of, in the order kept.
QList<WriteScope> KeptStaffScopes()
{
    QList<WriteScope> scopes;
    for (const KeptWrite& e : ProgramWriteKeeper().entries()) {
        if (e.scope.kind == kStaffKind && !scopes.contains(e.scope))
            scopes.append(e.scope);
    }
    return scopes;
}

// An employee as the clerk is told of him: "员工0031 张三".
QString EmployeeNamed(const QString& number, const QString& name)
{
    return QStringLiteral("员工") + number + (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

QString EmployeeName(const QString& number, const QString& detail)
{
    return EmployeeNamed(number, TopLevelValue(detail, kNameTag));
}

// What a transfer or a number change owes its old place, kept under the
// save before its new place is written: the subject of the old place's
// kept deletions names the kind and the new place ("transfer|工程部|0002":
// the old records deleted; "into history|客房部|0012": the old number moved
// into history). Identifiers only.
struct OldPlaceMove {
    bool renumber = false;
    QString department, number;  // the new place
};
const QString kTransferSubject = QStringLiteral("transfer");
const QString kIntoHistorySubject = QStringLiteral("into history");

QString MoveSubject(bool renumber, const QString& department, const QString& number)
{
    return (renumber ? kIntoHistorySubject : kTransferSubject) + QLatin1Char('|') + department + QLatin1Char('|') +
           number;
}

std::optional<OldPlaceMove> MoveOf(const QString& subject)
{
    const qsizetype first = subject.indexOf(QLatin1Char('|'));
    const qsizetype last = subject.lastIndexOf(QLatin1Char('|'));
    if (first < 0 || last <= first)
        return std::nullopt;
    const QString kind = subject.left(first);
    if (kind != kTransferSubject && kind != kIntoHistorySubject)
        return std::nullopt;
    return OldPlaceMove{kind == kIntoHistorySubject, subject.mid(first + 1, last - first - 1), subject.mid(last + 1)};
}

}  // namespace

QString TransferredText(const QString& number, const QString& name, const QString& department)
{
    return EmployeeNamed(number, name) + QStringLiteral(" 已经调到") + department;
}

QString RenumberedText(const QString& number, const QString& name, const QString& newNumber)
{
    return EmployeeNamed(number, name) + QStringLiteral(" 的编号已经改为") + newNumber;
}

QString StaffFoundText(const QStringList& saved, const QStringList& moved, const QStringList& notSaved)
{
    QStringList lines;
    if (!saved.isEmpty())
        lines.append(KeptSaveFoundText(saved.join(QStringLiteral("、"))));
    for (const QString& line : moved)
        lines.append(kKeptSettledPrefix + line);
    if (!notSaved.isEmpty())
        lines.append(KeptSaveNotFoundText(notSaved.join(QStringLiteral("、"))));
    return lines.join(QLatin1Char('\n'));
}

bool StaffSavesKept()
{
    return !KeptStaffScopes().isEmpty();
}

WriteScope StaffScope(const QString& department, const QString& number)
{
    return {kStaffKind, department + QLatin1Char('|') + number};
}

WriteScope StaffMoveScope(const QString& department, const QString& number)
{
    return {kMoveKind, department + QLatin1Char('|') + number};
}

QStringList KeptMoveNumbers(const QString& department, const QStringList& listed)
{
    const QString kind = StaffMoveScope(department, QString()).kind;
    QStringList numbers;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries()) {
        if (entry.scope.kind != kind)
            continue;
        const auto [place, number] = PlaceOf(entry.scope);
        if (place != department)
            continue;
        if (!number.isEmpty() && !listed.contains(number) && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}

WriteScope StaffToldScope()
{
    return {kStaffKind, QString()};
}

QString EmployeeEqual(const QString& detail)
{
    QStringList parts;
    for (const TaggedElement& e : TopLevelElements(detail)) {
        if (e.name != kNumberTag && e.name != kPhotoTag && e.name != kRemarkTag)
            parts << e.name << e.value.trimmed();
    }
    return EqualDigest(QStringLiteral("employee"), parts);
}

QString EmployeeRevisionEqual(const QString& department, const QString& number)
{
    return EqualDigest(QStringLiteral("employee revision"), {department, number});
}

StaffRegister::StaffRegister(ProtocolApi& api, LoginState& login, StaffPending* pending)
    : m_api(api), m_login(login), m_pending(pending ? *pending : m_ownPending)
{
}

void StaffRegister::dropStrayEntries()
{
    QSet<QString> stray;
    for (const KeptWrite& e : ProgramWriteKeeper().entries()) {
        if (e.scope.kind != kStaffKind && e.scope.kind != kMoveKind)
            continue;
        const QString why = StrayReason(e);
        if (why.isEmpty())
            continue;
        stray.insert(e.id);
        // The file may have been written by another account: nothing of the
        // entry is done, and the operation log keeps where it would have acted.
        m_login.SaveLogRec(kDroppedStaffEntryLog,
                           tavo::SanitizeFieldText(QStringList{why, e.scope.record, e.database, e.item, e.key,
                                                               OperationText(e.operation)}
                                                       .join(QLatin1Char(','))));
    }
    if (!stray.isEmpty())
        ProgramWriteKeeper().dropIf([&stray](const KeptWrite& e) { return stray.contains(e.id); });
}

bool StaffRegister::settleKept()
{
    dropStrayEntries();
    m_own.clear();
    m_found.clear();
    m_moved.clear();
    m_left.clear();
    bool settled = true;
    const std::optional<WriteScope> pendingScope =
        m_pending.named() ? std::optional(StaffScope(m_pending.department, m_pending.number)) : std::nullopt;
    m_addedFound.clear();
    m_changedFound.clear();
    m_historyFound.clear();
    for (const WriteScope& scope : KeptStaffScopes()) {
        UnconfirmedWrites kept(scope);
        QList<std::pair<UnconfirmedWrites::Entry, WriteSettlement>> writes;
        QList<UnconfirmedWrites::Entry> removals;
        bool unknown = false;
        for (const UnconfirmedWrites::Entry& e : kept.entries()) {
            // What the save owes its old place waits for its new place.
            if (e.operation == KeptOperation::Delete) {
                removals.append(e);
                continue;
            }
            const WriteSettlement found = SettleByDigest(m_api, e.database, e.item, e.key, e.sent, e.before);
            if (found.state == WriteState::Unknown) {
                unknown = true;
                continue;
            }
            writes.append({e, found});
        }
        if (unknown) {
            // Not settled whole: decided at a later click.
            settled = false;
            continue;
        }
        const auto dropRemovals = [&] {
            for (const UnconfirmedWrites::Entry& e : removals)
                kept.drop(e.database, e.item, e.key);
        };
        QString stored;
        if (!writes.isEmpty()) {
            // The window's own save of which nothing stands: its click makes
            // it now (what it owes its old place with it), nothing to tell.
            if (pendingScope && scope == *pendingScope &&
                std::none_of(writes.cbegin(), writes.cend(), [](const auto& found) { return found.second.written(); })) {
                for (const auto& [e, found] : writes)
                    kept.drop(e.database, e.item, e.key);
                dropRemovals();
                continue;
            }
            const bool moving = std::any_of(removals.cbegin(), removals.cend(),
                                            [](const UnconfirmedWrites::Entry& e) { return MoveOf(e.subject).has_value(); });
            const PlaceFound place = finishEarlier(scope, writes, kept, moving, stored);
            if (place == PlaceFound::Unknown) {
                settled = false;
                continue;
            }
            if (place == PlaceFound::Absent) {
                // The employee stays where he was: nothing of his old place goes.
                dropRemovals();
                continue;
            }
        }
        if (!finishRemovals(removals, kept, stored))
            settled = false;
    }
    // Remembered before anything is asked: a click equal to one found asks.
    QList<ToldWrite> told;
    for (KeptFound& found : m_found) {
        if (found.told)
            told.append(*std::exchange(found.told, std::nullopt));
    }
    if (!told.isEmpty())
        ProgramWriteKeeper().noteTold(told);
    return settled;
}

bool StaffRegister::finishRemovals(const QList<UnconfirmedWrites::Entry>& removals, UnconfirmedWrites& kept,
                                   const QString& stored)
{
    std::optional<OldPlaceMove> move;
    QList<UnconfirmedWrites::Entry> deletions;
    QList<UnconfirmedWrites::Entry> intoHistory;
    for (const UnconfirmedWrites::Entry& e : removals) {
        const std::optional<OldPlaceMove> of = MoveOf(e.subject);
        if (of)
            move = of;
        (of && of->renumber ? intoHistory : deletions).append(e);
    }
    // Summaries first: a detail record is never left without its summary
    // while the summary still names the place.
    const QString summaryDb = StaffDatabases::Summary();
    std::stable_sort(deletions.begin(), deletions.end(), [&](const auto& a, const auto& b) {
        return (a.database.compare(summaryDb, Qt::CaseInsensitive) == 0) >
               (b.database.compare(summaryDb, Qt::CaseInsensitive) == 0);
    });
    bool settled = true;
    bool done = true;
    QString name = TopLevelValue(stored, kNameTag);
    QString oldDepartment, oldNumber;
    for (const UnconfirmedWrites::Entry& e : deletions) {
        // Removed now when it was not, over the record found (what stood
        // before it, as the digest says).
        const WriteSettlement found = SettleByDigest(m_api, e.database, e.item, e.key, e.sent, e.before);
        if (found.state == WriteState::Unknown) {
            settled = false;
            continue;
        }
        if (name.isEmpty())
            name = TopLevelValue(found.current, kNameTag);
        bool removed = found.written();
        if (!removed && found.state == WriteState::NotWritten) {
            const std::optional<QString> before =
                e.beforeRead() ? std::optional<QString>(found.current) : std::nullopt;
            const WriteSettlement gone = DeleteSettled(m_api, e.database, e.item, e.key, before);
            if (gone.state == WriteState::Unknown) {
                settled = false;
                continue;
            }
            removed = gone.written();
        }
        kept.drop(e.database, e.item, e.key);
        if (MoveOf(e.subject)) {
            done = done && removed;
            oldDepartment = e.item;
            oldNumber = e.key;
        } else {
            // A record an earlier save left behind.
            m_found.append({QStringLiteral("员工") + e.key + QStringLiteral("原有信息的删除"), removed, std::nullopt});
        }
    }
    for (const UnconfirmedWrites::Entry& e : intoHistory) {
        oldDepartment = e.item;
        oldNumber = e.key;
        // A move found finished with nothing of it kept was finished, and
        // logged, by a deletion of the old number meanwhile.
        const bool ownSteps = !UnconfirmedWrites(StaffMoveScope(e.item, e.key)).isEmpty();
        const HistoryMove moved = moveToHistory(e.item, e.key);
        if (moved.status == HistoryMove::Status::Unconfirmed || moved.status == HistoryMove::Status::ReadFailed) {
            // Stays kept: the next save goes on with it.
            settled = false;
            continue;
        }
        kept.drop(e.database, e.item, e.key);
        if (moved.status == HistoryMove::Status::Moved && (ownSteps || !moved.nothingLeft))
            m_historyFound.append({e.item, e.key});
        done = done && (moved.status == HistoryMove::Status::Moved ||
                        moved.status == HistoryMove::Status::SummaryMissing);
    }
    // Told once every step is known.
    if (!move || !settled)
        return settled;
    if (!done) {
        // The old place refused for sure: the new one found now is told
        // saved, the old one's removal not.
        if (!stored.isEmpty())
            m_found.append({EmployeeName(move->number, stored), true, std::nullopt});
        m_found.append({QStringLiteral("员工") + oldNumber + QStringLiteral("原有信息的删除"), false, std::nullopt});
        return true;
    }
    if (name.isEmpty()) {
        const CheckedRead read = ReadChecked(m_api, summaryDb, move->department, move->number);
        if (read.found())
            name = TopLevelValue(read.value, kNameTag);
    }
    m_moved.append(move->renumber ? RenumberedText(oldNumber, name, move->number)
                                  : TransferredText(oldNumber, name, move->department));
    m_left.append({oldDepartment, oldNumber});
    return true;
}

StaffRegister::PlaceFound StaffRegister::finishEarlier(
    const WriteScope& scope, const QList<std::pair<UnconfirmedWrites::Entry, WriteSettlement>>& writes,
    UnconfirmedWrites& kept, bool moving, QString& stored)
{
    const QString detailDb = StaffDatabases::Detail();
    const QString summaryDb = StaffDatabases::Summary();
    const auto detail = std::find_if(writes.cbegin(), writes.cend(), [&](const auto& found) {
        return found.first.database.compare(detailDb, Qt::CaseInsensitive) == 0;
    });
    const auto summary = std::find_if(writes.cbegin(), writes.cend(), [&](const auto& found) {
        return found.first.database.compare(summaryDb, Qt::CaseInsensitive) == 0;
    });
    const auto dropAll = [&] {
        for (const auto& [e, found] : writes)
            kept.drop(e.database, e.item, e.key);
    };
    if (detail == writes.cend() || !detail->second.written()) {
        // Nothing of that employee stands (a summary goes only after its
        // detail stands).
        dropAll();
        const auto& first = writes.constFirst().first;
        m_found.append({QStringLiteral("员工") + first.key, false, std::nullopt});
        return PlaceFound::Absent;
    }
    const UnconfirmedWrites::Entry& d = detail->first;
    stored = detail->second.current;
    QString summaryValue;
    if (summary != writes.cend() && summary->second.state == WriteState::Conflict) {
        // Another desk's summary stands there and is never written over:
        // the employee is told as not saved whole, his detail left for the
        // clerk.
        dropAll();
        m_found.append({EmployeeName(d.key, stored), false, std::nullopt});
        return PlaceFound::Absent;
    }
    if (summary == writes.cend() || !summary->second.written()) {
        // The detail stands alone: the summary it needs is written from it,
        // over what stands there.
        std::optional<QString> before;
        if (summary != writes.cend()) {
            before = summary->second.current;
        } else {
            const CheckedRead read = ReadChecked(m_api, summaryDb, d.item, d.key);
            if (!read.answered())
                return PlaceFound::Unknown;  // stays kept: settled at a later click
            before = read.found() ? read.value : QString();
        }
        summaryValue = EmployeeSummaryRecord::FromDetailText(stored).toText();
        const WriteSettlement written = WriteSettled(m_api, summaryDb, d.item, d.key, summaryValue, before);
        if (written.state == WriteState::Unknown) {
            kept.keep({summaryDb, d.item, d.key, summaryValue, before});
            return PlaceFound::Unknown;
        }
        if (!written.written()) {
            // Another desk's summary stands there: the employee is told as
            // not saved whole, his detail left for the clerk.
            dropAll();
            m_found.append({EmployeeName(d.key, stored), false, std::nullopt});
            return PlaceFound::Absent;
        }
    } else {
        summaryValue = summary->second.current;
    }
    dropAll();
    const auto [department, number] = PlaceOf(scope);
    const bool added = d.beforeIs(QString()) && department == d.item && number == d.key;
    (added ? m_addedFound : m_changedFound).append({d.item, d.key});
    // A transfer or a number change is told once its old place is done,
    // and never asked about: a retry of it finds the employee moved.
    if (moving)
        return PlaceFound::Stands;
    // Told found standing, and remembered: an add's by the employee it
    // holds, a change's by the employee's place it wrote and the place it
    // was opened from.
    const QString what = EmployeeName(d.key, stored);
    const QString naming = QStringLiteral("员工") + d.key;
    QStringList equals;
    if (added) {
        equals.append(EmployeeEqual(stored));
    } else {
        equals.append(EmployeeRevisionEqual(d.item, d.key));
        if (department != d.item || number != d.key)
            equals.append(EmployeeRevisionEqual(department, number));
    }
    for (const QString& equal : equals)
        m_found.append(KeptFoundOf(d, what, StaffToldScope(), equal, naming));
    return PlaceFound::Stands;
}

void StaffRegister::tellFound()
{
    if (m_found.isEmpty() && m_moved.isEmpty())
        return;
    QStringList saved, notSaved;
    for (const KeptFound& found : std::exchange(m_found, {})) {
        QStringList& list = found.saved ? saved : notSaved;
        if (!list.contains(found.what))
            list.append(found.what);
    }
    const QStringList moved = std::exchange(m_moved, {});
    tavo::ui::Messages().showMessage(StaffFoundText(saved, moved, notSaved), kKeptFoundTitle, MsgButtons::Ok,
                                     notSaved.isEmpty() ? MsgIcon::Information : MsgIcon::Warning);
}

void StaffRegister::handFound(StaffWrite& w)
{
    for (const KeptFound& found : std::exchange(m_found, {})) {
        QStringList& list = found.saved ? w.earlierSaved : w.earlierNotSaved;
        if (!list.contains(found.what))
            list.append(found.what);
    }
    w.earlierMoved += std::exchange(m_moved, {});
    w.earlierLeft += std::exchange(m_left, {});
    w.earlierAdded += std::exchange(m_addedFound, {});
    w.earlierChanged += std::exchange(m_changedFound, {});
    w.earlierIntoHistory += std::exchange(m_historyFound, {});
}

bool StaffRegister::ask(const QString& text, const QString& title)
{
    tellFound();
    return tavo::ui::Messages().showMessage(text, title, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
}

StoreAgain StaffRegister::askAgain(const QString& equal, const QString& record, bool revision, bool& ok)
{
    ok = true;
    if (!ProgramWriteKeeper().toldEqual(StaffToldScope(), equal))
        return StoreAgain::NotAsked;
    tellFound();
    // The employee named as the click has him.
    const auto question = [&record, revision](const ToldWrite& told) {
        ToldWrite named = told;
        if (const QString name = TopLevelValue(record, kNameTag); !name.isEmpty())
            named.naming += QLatin1Char(' ') + name;
        return revision ? ReviseAgainQuestion(named) : AnotherEntryQuestion(named);
    };
    // Read at the click: the employee told still stands where he was found.
    std::optional<ToldWrite> toldAt;
    QString detailThere;
    const StandingCheck stands = RecordAtPlaceHolds(m_api, [&](const QString& value, const ToldWrite& told) {
        const bool holds = revision ? !tavo::TrimBlanks(value).isEmpty() : EmployeeEqual(value) == told.equal;
        if (holds) {
            toldAt = told;
            detailThere = value;
        }
        return holds;
    });
    const StoreAgain again = AskBeforeStoringAgain(StaffToldScope(), equal, question, stands);
    if (again != StoreAgain::Yes || !revision || !toldAt || toldAt->key.isEmpty())
        return again;
    // A change made again is made over the employee standing at the place
    // told: his records there are the click's own.
    const QString summaryDb = StaffDatabases::Summary();
    const CheckedRead summary = ReadChecked(m_api, summaryDb, toldAt->item, toldAt->key);
    if (!summary.answered()) {
        ok = false;
        return again;
    }
    m_own.insert(OwnKey(toldAt->database, toldAt->item, toldAt->key),
                 {toldAt->database, toldAt->item, toldAt->key, detailThere});
    if (summary.found() && !summary.value.isEmpty())
        m_own.insert(OwnKey(summaryDb, toldAt->item, toldAt->key),
                     {summaryDb, toldAt->item, toldAt->key, summary.value});
    return again;
}

std::optional<QString> StaffRegister::own(const QString& database, const QString& item, const QString& key) const
{
    const auto it = m_own.constFind(OwnKey(database, item, key));
    if (it == m_own.constEnd())
        return std::nullopt;
    return it->value;
}

bool StaffRegister::isOwn(const QString& database, const QString& item, const QString& key,
                          const QString& value) const
{
    const std::optional<QString> mine = own(database, item, key);
    return mine && tavo::SameRecordValue(*mine, value);
}

PhotoUpload StaffRegister::uploadPhoto(QString& record, const QString& number, const QString& newPhoto,
                                       const QString& previousPhoto)
{
    if (newPhoto.isEmpty() || newPhoto == kNoPhoto) {
        if (TopLevelValue(record, kPhotoTag) == kNoPhoto)
            record = tavo::ClientTag::SetTagValue(record, kPhotoTag, QString());
        return PhotoUpload::None;
    }
    const QString name = StaffPhotoName(TopLevelValue(record, kNameTag), number, newPhoto);
    int code = 1;
    if (!name.isEmpty() && QFileInfo(newPhoto).isFile()) {
        const QString serverName = ParaTexts().Text(QStringLiteral("YgZp")) + name;
        code = UploadSettled(m_api, newPhoto, serverName) ? 0 : 1;
    }
    const bool uploaded = code == 0;
    const QString previous = previousPhoto == kNoPhoto ? QString() : previousPhoto;
    record = tavo::ClientTag::SetTagValue(record, kPhotoTag, uploaded ? name : previous);
    return uploaded ? PhotoUpload::Uploaded : PhotoUpload::Failed;
}

StaffWriteStatus StaffRegister::writeBoth(const QString& department, const QString& number, const QString& record,
                                          const std::optional<QString>& detailBefore,
                                          const std::optional<QString>& summaryBefore, QString& holder)
{
    const QString detailDb = StaffDatabases::Detail();
    const QString summaryDb = StaffDatabases::Summary();
    if (detailDb.isEmpty() || department.isEmpty() || number.isEmpty())
        return StaffWriteStatus::DetailFailed;  // an empty item would address the key anywhere in the file
    const UnconfirmedWrites::Write detailEntry{detailDb, department, number, record, detailBefore};
    UnconfirmedWrites kept = m_pending.save();
    const WriteSettlement detail = WriteSettled(m_api, detailDb, department, number, record, detailBefore);
    switch (detail.state) {
    case WriteState::Written:
        break;
    case WriteState::NotWritten:
        return StaffWriteStatus::DetailFailed;
    case WriteState::Conflict:
        holder = TopLevelValue(detail.current, kNameTag);
        if (holder.isEmpty())
            holder = number;
        return StaffWriteStatus::NumberTaken;
    case WriteState::Unknown:
        kept.keep(detailEntry);
        return StaffWriteStatus::Unconfirmed;
    }
    const QString summary = EmployeeSummaryRecord::FromDetailText(record).toText();
    for (int round = 0; round < kSummaryRounds; ++round) {
        const WriteSettlement written = WriteSettled(m_api, summaryDb, department, number, summary, summaryBefore);
        if (written.written())
            return StaffWriteStatus::Written;
        if (written.state == WriteState::Unknown) {
            // The detail record stands: the next click settles both, and
            // finishes the summary from the detail when it is missing.
            kept.keep(detailEntry);
            kept.keep({summaryDb, department, number, summary, summaryBefore});
            return StaffWriteStatus::Unconfirmed;
        }
        // Another desk's summary is never written over.
        if (written.state == WriteState::Conflict || !ask(kSummaryRetryQuestion, QStringLiteral("错误")))
            break;
    }
    return StaffWriteStatus::SummaryFailed;
}

bool StaffRegister::finishSave(const QString& department, const QString& number)
{
    // Summaries first: a detail record is never left without its summary
    // while the summary still names the place.
    bool removed = true;
    const QString summaryDb = StaffDatabases::Summary();
    // The click's own records elsewhere, as they were found standing.
    QList<UnconfirmedWrites::Write> leftovers;
    for (const OwnRecord& record : std::as_const(m_own)) {
        if (record.item == department && record.key == number)
            continue;
        leftovers.append({record.database, record.item, record.key, QString(), record.value});
    }
    std::stable_sort(leftovers.begin(), leftovers.end(), [&](const auto& a, const auto& b) {
        return (a.database == summaryDb) > (b.database == summaryDb);
    });
    m_pending.endSave();
    for (const UnconfirmedWrites::Write& e : leftovers) {
        const WriteSettlement gone = DeleteSettled(m_api, e.database, e.item, e.key, e.before);
        if (gone.state == WriteState::Unknown) {
            // Kept under the place it removes, as every kept removal of a
            // staff save is: the next staff save settles it first.
            UnconfirmedWrites(StaffScope(e.item, e.key)).keep(e);
            removed = false;
        }
    }
    m_own.clear();
    return removed;
}

QString StaffRegister::holderOf(const QString& department, const QString& number, bool anyDepartment, bool& ok)
{
    ok = true;
    const QString summaryDb = StaffDatabases::Summary();
    // The summary names the employee; a detail record alone holds the place too.
    const QStringList databases{summaryDb, StaffDatabases::Detail()};
    QStringList places{department};
    if (anyDepartment) {
        const QString elsewhere = StaffNumbering(m_api).BhGetBmChecked(number, ok);
        if (!ok)
            return QString();
        if (!elsewhere.isEmpty() && elsewhere != department && !own(summaryDb, elsewhere, number))
            places.prepend(elsewhere);
    }
    for (const QString& place : places) {
        for (const QString& database : databases) {
            const CheckedRead read = ReadChecked(m_api, database, place, number);
            if (read.outcome == ReadOutcome::Failed) {
                ok = false;
                return QString();
            }
            if (read.outcome == ReadOutcome::Found && !read.value.isEmpty() &&
                !isOwn(database, place, number, read.value)) {
                const QString name = TopLevelValue(read.value, kNameTag);
                return name.isEmpty() ? number : name;
            }
        }
    }
    return QString();
}

StaffWrite StaffRegister::add(const QString& record, const QString& department, const QString& number,
                              const QString& newPhoto)
{
    StaffWrite w = addEmployee(record, department, number, newPhoto);
    handFound(w);
    return w;
}

StaffWrite StaffRegister::addEmployee(const QString& record, const QString& department, const QString& number,
                                      const QString& newPhoto)
{
    StaffWrite w;
    w.record = record;
    w.department = department;
    w.number = number;
    // What earlier saves left unsettled is settled first, in this card or
    // before it was closed or the program started again.
    if (!settleKept()) {
        w.status = StaffWriteStatus::Unconfirmed;
        return w;
    }
    // An employee equal to one found standing is asked about first: 否
    // stores nothing, 是 adds him as an employee of his own.
    bool read = true;
    const StoreAgain again = askAgain(EmployeeEqual(record), record, false, read);
    if (again == StoreAgain::No) {
        w.status = StaffWriteStatus::NotStoredAgain;
        return w;
    }
    if (!m_pending.named())
        m_pending.name(department, number);
    // A number is free only when no department holds it. A lookup that
    // failed decides nothing: a number taken for free would be held twice,
    // a maximum read short would propose a number in use.
    bool ok = true;
    const auto takenNumber = [&](const QString& candidate) {
        bool taken = !IsEmployeeNumber(candidate);
        if (!taken)
            taken = !StaffNumbering(m_api).BhGetBmChecked(candidate, ok).isEmpty();
        if (ok && !taken && !department.isEmpty())
            taken = !holderOf(department, candidate, false, ok).isEmpty();
        return taken;
    };
    if (takenNumber(w.number)) {
        // The number after the largest in use, checked free before it is
        // offered and again once accepted: another desk may take it meanwhile,
        // and a number in use would be written over.
        QString proposal;
        for (int round = 0; ok && round < kProposalRounds; ++round) {
            if (proposal.isEmpty())
                proposal = StaffNumbering::ProposeNumber(StaffNumbering(m_api).GetMaxBhChecked(ok));
            while (ok && takenNumber(proposal) && IsEmployeeNumber(proposal))
                proposal = StaffNumbering::ProposeNumber(proposal);
            if (!ok)
                break;
            tellFound();
            const MsgAnswer answer =
                tavo::ui::Messages().askYesNoOrClose(kProposalQuestion + proposal, kChooseTitle, MsgIcon::Question);
            if (answer == MsgAnswer::Closed) {
                w.status = StaffWriteStatus::Unanswered;
                return w;
            }
            if (answer != MsgAnswer::Yes) {
                w.number.clear();
                w.status = StaffWriteStatus::Declined;
                return w;
            }
            // A check that failed decides nothing: the number is not taken
            // for free, and the entry keeps its own number.
            const bool takenMeanwhile = takenNumber(proposal);
            if (!ok)
                break;
            if (!takenMeanwhile) {
                // A 工号 that stood for the number taken is the card's copy
                // of it: it follows the number given in its place.
                if (TopLevelValue(w.record, kWorkNumberTag) == w.number)
                    w.record = tavo::ClientTag::SetTagValue(w.record, kWorkNumberTag, proposal);
                w.number = proposal;
                w.renumbered = true;
                w.record = tavo::ClientTag::SetTagValue(w.record, kNumberTag, proposal);
                break;
            }
            proposal = StaffNumbering::ProposeNumber(proposal);
        }
        if (ok && !w.renumbered)
            ok = false;  // no free number could be settled on
    }
    if (!ok) {
        w.status = StaffWriteStatus::DetailFailed;
        return w;
    }
    if (w.department.isEmpty() || w.number.isEmpty()) {
        w.status = StaffWriteStatus::Incomplete;
        return w;
    }
    w.photo = uploadPhoto(w.record, w.number, newPhoto, QString());
    // Kept under the place it is written to, unless this entry's earlier
    // clicks keep writes elsewhere: its retry names that place.
    m_pending.name(w.department, w.number);
    // The place was found free.
    w.status = writeBoth(w.department, w.number, w.record, QString(), QString(), w.holder);
    // Another desk took the place meanwhile: nothing of this entry stands
    // there, and the entry goes back to its editor.
    if (w.status == StaffWriteStatus::NumberTaken)
        w.status = StaffWriteStatus::DetailFailed;
    if (w.status == StaffWriteStatus::Written || w.status == StaffWriteStatus::SummaryFailed)
        w.leftoverUnconfirmed = !finishSave(w.department, w.number);
    return w;
}

void StaffRegister::settleEarlier(StaffWrite& w)
{
    w.status = settleKept() ? StaffWriteStatus::Written : StaffWriteStatus::Unconfirmed;
    handFound(w);
}

StaffChange StaffRegister::change(const QString& oldDepartment, const QString& oldNumber, const QString& loaded,
                                  const QString& edited, const QString& newPhoto)
{
    StaffChange c = changeEmployee(oldDepartment, oldNumber, loaded, edited, newPhoto);
    handFound(c.write);
    return c;
}

StaffChange StaffRegister::changeEmployee(const QString& oldDepartment, const QString& oldNumber,
                                          const QString& loaded, const QString& edited, const QString& newPhoto)
{
    StaffChange c;
    StaffWrite& w = c.write;
    w.record = edited;
    w.department = TopLevelValue(edited, kDepartmentTag);
    w.number = TopLevelValue(edited, kNumberTag);
    if (w.department.isEmpty() || !IsEmployeeNumber(w.number)) {
        w.status = StaffWriteStatus::Incomplete;
        return c;
    }
    if (!settleKept()) {
        w.status = StaffWriteStatus::Unconfirmed;
        return c;
    }
    // A change of an employee whose change was found standing is asked
    // about first: 否 changes nothing, 是 makes this change over the records
    // this click found standing (the card shows the employee as loaded
    // before).
    // The employee the change opened was moved away by an earlier transfer
    // or number change this click finished: he is told where he stands,
    // and nothing of the card is stored over a place he left.
    if (m_left.contains(std::pair(oldDepartment, oldNumber))) {
        w.status = StaffWriteStatus::MovedAlready;
        return c;
    }
    bool read = true;
    const StoreAgain again = askAgain(EmployeeRevisionEqual(oldDepartment, oldNumber), edited, true, read);
    if (again == StoreAgain::No) {
        w.status = StaffWriteStatus::NotStoredAgain;
        return c;
    }
    if (!read) {
        w.status = StaffWriteStatus::DetailFailed;
        return c;
    }
    if (!m_pending.named())
        m_pending.name(oldDepartment, oldNumber);
    c.numberChanged = w.number != oldNumber;
    c.departmentChanged = w.department != oldDepartment;
    if (c.numberChanged || c.departmentChanged) {
        bool ok = true;
        w.holder = holderOf(w.department, w.number, c.numberChanged, ok);
        if (!ok) {
            w.status = StaffWriteStatus::DetailFailed;
            return c;
        }
        if (!w.holder.isEmpty()) {
            w.status = StaffWriteStatus::NumberTaken;
            return c;
        }
    }
    if (c.numberChanged)
        c.dropOldNumber = ask(kOldNumberQuestion + oldNumber + QLatin1Char(':') + oldDepartment, kChooseTitle);
    w.photo = uploadPhoto(w.record, w.number, newPhoto, TopLevelValue(loaded, kPhotoTag));
    // In its own place the change is made on the record loaded; a new place
    // was found free. Either holds the records this click took for its own
    // instead, when it took some.
    const bool samePlace = !c.numberChanged && !c.departmentChanged;
    const QString detailDb = StaffDatabases::Detail();
    const QString summaryDb = StaffDatabases::Summary();
    const auto before = [&](const QString& database,
                            const std::optional<QString>& fallback) -> std::optional<QString> {
        if (const std::optional<QString> mine = own(database, w.department, w.number))
            return mine;
        return fallback;
    };
    // Kept under the employee opened, unless this entry's earlier clicks
    // keep writes elsewhere; what the change owes the old place is kept
    // before the new place is written, so whoever finds the new place
    // standing finishes the move.
    m_pending.name(oldDepartment, oldNumber);
    UnconfirmedWrites kept = m_pending.save();
    const bool owesOldPlace = keepOldPlace(c, oldDepartment, oldNumber);
    w.status = writeBoth(w.department, w.number, w.record,
                         before(detailDb, samePlace ? std::optional<QString>(loaded) : QString()),
                         before(summaryDb, samePlace ? std::nullopt : std::optional<QString>(QString())), w.holder);
    if (w.status == StaffWriteStatus::Written || w.status == StaffWriteStatus::SummaryFailed)
        w.leftoverUnconfirmed = !finishSave(w.department, w.number);
    // Another desk changed the employee in place meanwhile: not written over.
    if (w.status == StaffWriteStatus::NumberTaken && samePlace)
        w.status = StaffWriteStatus::DetailFailed;
    // Not known: the old place waits, kept with the new place's writes.
    if (w.status == StaffWriteStatus::Unconfirmed || !owesOldPlace)
        return c;
    if (w.status != StaffWriteStatus::Written) {
        // The new place does not stand whole: the employee stays where he was.
        for (const UnconfirmedWrites::Entry& e : kept.entries()) {
            if (e.operation == KeptOperation::Delete && MoveOf(e.subject))
                kept.drop(e.database, e.item, e.key);
        }
        return c;
    }
    finishOldPlace(c, oldDepartment, oldNumber, kept);
    return c;
}

bool StaffRegister::keepOldPlace(const StaffChange& c, const QString& oldDepartment, const QString& oldNumber)
{
    // An empty item would address the key anywhere in the file.
    if (oldDepartment.isEmpty() || oldNumber.isEmpty())
        return false;
    const bool renumber = c.numberChanged && c.dropOldNumber;
    const bool transfer = !c.numberChanged && c.departmentChanged;
    if (!renumber && !transfer)
        return false;
    UnconfirmedWrites kept = m_pending.save();
    const QString subject = MoveSubject(renumber, c.write.department, c.write.number);
    // A number change's move into history reads what stands itself: one
    // entry names it. A transfer's old records are deleted as they stand.
    QStringList databases{StaffDatabases::Summary()};
    if (transfer)
        databases.append(StaffDatabases::Detail());
    for (const QString& database : databases)
        kept.keep({database, oldDepartment, oldNumber, QString(), std::nullopt}, KeptOperation::Delete, subject);
    return true;
}

void StaffRegister::finishOldPlace(StaffChange& c, const QString& oldDepartment, const QString& oldNumber,
                                   UnconfirmedWrites& kept)
{
    const QString summaryDb = StaffDatabases::Summary();
    if (c.numberChanged) {
        c.moved = true;
        c.move = moveToHistory(oldDepartment, oldNumber);
        // Not known, or not read: it stays kept, and the next staff save
        // goes on with it.
        if (c.move.status != HistoryMove::Status::Unconfirmed && c.move.status != HistoryMove::Status::ReadFailed)
            kept.drop(summaryDb, oldDepartment, oldNumber);
        return;
    }
    c.oldDeleted = true;
    const auto remove = [&](const QString& database) {
        const WriteSettlement gone = DeleteSettled(m_api, database, oldDepartment, oldNumber);
        if (gone.state == WriteState::Unknown) {
            // Stays kept: settled, and done when it was not, at the next save.
            c.oldUnconfirmed = true;
            return false;
        }
        kept.drop(database, oldDepartment, oldNumber);
        return gone.written();
    };
    c.oldSummaryDeleted = remove(summaryDb);
    c.oldDetailDeleted = remove(StaffDatabases::Detail());
}

QString StaffRegister::unfinishedMove(const QString& department, const QString& number, bool& ok)
{
    ok = true;
    if (department.isEmpty() || number.isEmpty())
        return QString();
    const CheckedRead copy = ReadChecked(m_api, StaffDatabases::SummaryHistory(), kStaffHistoryItem, number);
    if (!copy.answered()) {
        ok = false;
        return QString();
    }
    if (!copy.found() || copy.value.isEmpty() || TopLevelValue(copy.value, kDepartmentTag) != department)
        return QString();
    const QString name = TopLevelValue(copy.value, kNameTag);
    return name.isEmpty() ? number : name;
}

std::optional<StaffRegister::FinishedMove> StaffRegister::settleFinishedMove(const QString& department,
                                                                            const QString& number)
{
    // A staff record still standing: the list shows him, and deleting him
    // again finishes the move.
    bool gone = true;
    for (const QString& database : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        const CheckedRead read = ReadChecked(m_api, database, department, number);
        gone = gone && read.answered() && !(read.found() && !read.value.isEmpty());
    }
    if (!gone)
        return std::nullopt;
    bool ok = true;
    const QString name = unfinishedMove(department, number, ok);
    if (!ok)
        return std::nullopt;
    // Its writes settled (each one settled leaves the keeper): told once
    // the last one has.
    UnconfirmedWrites kept(StaffMoveScope(department, number));
    kept.settleEach(m_api, [](const UnconfirmedWrites::Entry&, const WriteSettlement&) { return true; });
    if (!kept.isEmpty() || name.isEmpty())
        return std::nullopt;
    FinishedMove finished{department, number,
                          QStringLiteral("删除员工") + number + (name == number ? QString() : QLatin1Char(' ') + name),
                          QString()};
    // The move of a number change: what the change kept of it is done.
    UnconfirmedWrites change(StaffScope(department, number));
    for (const UnconfirmedWrites::Entry& e : change.entries()) {
        const std::optional<OldPlaceMove> move = MoveOf(e.subject);
        if (e.operation != KeptOperation::Delete || !move || !move->renumber)
            continue;
        change.drop(e.database, e.item, e.key);
        finished.renumbered = RenumberedText(number, name == number ? QString() : name, move->number);
    }
    return finished;
}

QList<StaffRegister::FinishedMove> StaffRegister::settleFinishedMoves(const QString& department,
                                                                     const QStringList& listed)
{
    QList<FinishedMove> finished;
    if (department.isEmpty())
        return finished;
    dropStrayEntries();
    for (const QString& number : KeptMoveNumbers(department, listed))
        if (const std::optional<FinishedMove> move = settleFinishedMove(department, number))
            finished.append(*move);
    return finished;
}

QList<StaffRegister::FinishedMove> StaffRegister::settleFinishedMoves()
{
    dropStrayEntries();
    const QString kind = StaffMoveScope(QString(), QString()).kind;
    QList<std::pair<QString, QString>> moves;
    for (const KeptWrite& entry : ProgramWriteKeeper().entries()) {
        if (entry.scope.kind != kind)
            continue;
        const std::pair<QString, QString> place = PlaceOf(entry.scope);
        if (!place.first.isEmpty() && !place.second.isEmpty() && !moves.contains(place))
            moves.append(place);
    }
    QList<FinishedMove> finished;
    for (const auto& [department, number] : moves)
        if (const std::optional<FinishedMove> move = settleFinishedMove(department, number))
            finished.append(*move);
    return finished;
}

StaffRegister::Deletion StaffRegister::deletion(const QString& department, const QString& number)
{
    using Kind = Deletion::Kind;
    Deletion d;
    dropStrayEntries();
    UnconfirmedWrites kept(StaffMoveScope(department, number));
    d.kept = !kept.isEmpty();
    const CheckedRead summary = ReadChecked(m_api, StaffDatabases::Summary(), department, number);
    if (!summary.answered())
        return d;
    if (summary.found() && !summary.value.isEmpty()) {
        d.kind = Kind::Listed;
        d.name = TopLevelValue(summary.value, kNameTag);
        return d;
    }
    // The summary gone: with its history copy standing a move began.
    bool ok = true;
    d.name = unfinishedMove(department, number, ok);
    if (!ok)
        return d;
    if (d.name.isEmpty()) {
        d.kind = Kind::Missing;
        return d;
    }
    const CheckedRead detail = ReadChecked(m_api, StaffDatabases::Detail(), department, number);
    if (!detail.answered())
        return d;
    if (detail.found() && !detail.value.isEmpty()) {
        d.kind = Kind::Unfinished;
        return d;
    }
    // Both records gone, the copy standing: the move is finished (its detail
    // went only after its copies were written), and nothing of it is left
    // to settle.
    kept.clear();
    d.kind = Kind::Moved;
    return d;
}

QString StaffRegister::detailCopyKey(const QString& department, const QString& number, const QString& detail,
                                     bool& ok)
{
    ok = true;
    const QString detailHistory = StaffDatabases::DetailHistory();
    // Compared without the stamp, which the copy carries and the record not.
    const auto unstamped = [](const QString& record) { return Stamped(record, QString(), QString()); };
    const QString wanted = unstamped(detail);
    const QString condition = StaffNumbering::NumberLookupCondition(number);
    for (int n = 1;; ++n) {
        const QString key = m_api.QueryRecords(detailHistory, kStaffHistoryItem, condition, n);
        if (!Answered(m_api.LastRead())) {
            ok = false;
            return QString();
        }
        if (key.isEmpty())
            return QString();
        const CheckedRead copy = ReadChecked(m_api, detailHistory, kStaffHistoryItem, key);
        if (!copy.answered()) {
            ok = false;
            return QString();
        }
        if (copy.found() && TopLevelValue(copy.value, kDepartmentTag) == department &&
            tavo::SameRecordValue(unstamped(copy.value), wanted))
            return key;
    }
}

HistoryMove StaffRegister::moveToHistory(const QString& department, const QString& number)
{
    using Status = HistoryMove::Status;
    HistoryMove m;
    const QString summaryDb = StaffDatabases::Summary();
    const QString detailDb = StaffDatabases::Detail();
    const QString summaryHistory = StaffDatabases::SummaryHistory();
    const QString detailHistory = StaffDatabases::DetailHistory();

    // What an earlier deletion left unsettled is settled first; its detail
    // copy found standing is this employee's copy, never written again.
    // A history copy found standing stays kept until the move is finished:
    // a click that stops on a failed read after settling it must not leave
    // the next click without its key (it would write a second copy).
    dropStrayEntries();
    UnconfirmedWrites kept(StaffMoveScope(department, number));
    QString keptCopy;
    bool summaryCopied = false;
    {
        QList<UnconfirmedWrites::Entry> copies;
        kept.settleEach(m_api, [&](const UnconfirmedWrites::Entry& e, const WriteSettlement& found) {
            const bool thisOne = TopLevelValue(found.current, kDepartmentTag) == department &&
                                 TopLevelValue(found.current, kNumberTag) == number;
            if (found.written() && thisOne && e.database == detailHistory) {
                keptCopy = e.key;
                copies.append(e);
            }
            if (found.written() && thisOne && e.database == summaryHistory) {
                summaryCopied = true;
                copies.append(e);
            }
            return true;
        });
        // What stays kept now is still unknown.
        const bool unknown = !kept.isEmpty();
        for (const UnconfirmedWrites::Entry& copy : copies)
            kept.keepAgain(copy);
        if (unknown) {
            m.status = Status::Unconfirmed;
            return m;
        }
    }
    // Keeps a step that could not be settled, for the next deletion.
    const auto unconfirmed = [&](const UnconfirmedWrites::Write& entry) {
        kept.keep(entry);
        m.status = Status::Unconfirmed;
        return m;
    };

    const CheckedRead summary = ReadChecked(m_api, summaryDb, department, number);
    if (summary.outcome == ReadOutcome::Failed) {
        m.status = Status::ReadFailed;
        return m;
    }
    const bool summaryStands = summary.outcome == ReadOutcome::Found && !summary.value.isEmpty();
    if (department.isEmpty() || number.isEmpty()) {
        m.status = Status::SummaryMissing;
        return m;
    }
    if (!summaryStands) {
        // Gone already: a move an earlier click began, when its history copy
        // stands, is finished; anything else is no employee to move.
        bool ok = true;
        const bool begun = !unfinishedMove(department, number, ok).isEmpty();
        if (!ok) {
            m.status = Status::ReadFailed;
            return m;
        }
        if (!begun) {
            m.status = Status::SummaryMissing;
            return m;
        }
    }
    const CheckedRead detail = ReadChecked(m_api, detailDb, department, number);
    if (detail.outcome == ReadOutcome::Failed) {
        m.status = Status::ReadFailed;
        return m;
    }
    m.detailMoved = detail.outcome == ReadOutcome::Found && !detail.value.isEmpty();

    const QDateTime now = Clock().now();
    const QString day = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString operatorName = m_login.UserName();

    if (summaryStands && !summaryCopied) {
        const QString summaryValue = Stamped(summary.value, day, operatorName);
        // The database and the item are made first: a refused creation must
        // not leave the move failing for good, so they are made again when
        // the write finds no database.
        WriteSettlement written;
        for (int attempt = 0; attempt < 2; ++attempt) {
            m_api.CreateDatabase(summaryHistory);
            m_api.CreateItem(summaryHistory, kStaffHistoryItem, QString());
            written = WriteSettled(m_api, summaryHistory, kStaffHistoryItem, number, summaryValue);
            if (!written.noDatabase)
                break;
        }
        if (written.state == WriteState::Unknown)
            return unconfirmed({summaryHistory, kStaffHistoryItem, number, summaryValue, std::nullopt});
        if (!written.written()) {
            m.status = Status::SummaryHistoryFailed;
            return m;
        }
    }
    if (m.detailMoved) {
        m.detailKey = keptCopy;
        if (m.detailKey.isEmpty() && !summaryStands) {
            // The summary went after both copies were written: the copy of
            // the detail is found, not written a second time.
            bool ok = true;
            m.detailKey = detailCopyKey(department, number, detail.value, ok);
            if (!ok) {
                m.status = Status::ReadFailed;
                return m;
            }
        }
        if (m.detailKey.isEmpty()) {
            m_api.CreateDatabase(detailHistory);
            m_api.CreateItem(detailHistory, kStaffHistoryItem, QString());
            const QString value = Stamped(detail.value, day, operatorName);
            // Keys are the moment of the deletion; a second deletion within
            // the same second takes the next free second instead of replacing it.
            for (int i = 0; i < kHistoryKeyTries && m.detailKey.isEmpty(); ++i) {
                const QString key = now.addSecs(i).toString(QStringLiteral("yyMMddHHmmss"));
                const ClaimResult claim = ClaimRecordKey(m_api, m_login, detailHistory, kStaffHistoryItem, key, value);
                if (claim == ClaimResult::Claimed)
                    m.detailKey = key;
                else if (claim == ClaimResult::Unknown)
                    return unconfirmed({detailHistory, kStaffHistoryItem, key, value, QString()});
                else if (claim == ClaimResult::Failed)
                    break;
            }
        }
        if (m.detailKey.isEmpty()) {
            m.status = Status::DetailHistoryFailed;
            return m;
        }
    }
    if (summaryStands) {
        const WriteSettlement gone = DeleteSettled(m_api, summaryDb, department, number, summary.value);
        if (gone.state == WriteState::Unknown)
            return unconfirmed({summaryDb, department, number, QString(), summary.value});
        if (!gone.written()) {
            m.status = Status::SummaryDeleteFailed;
            return m;
        }
    }
    if (m.detailMoved) {
        const WriteSettlement gone = DeleteSettled(m_api, detailDb, department, number, detail.value);
        if (gone.state == WriteState::Unknown)
            return unconfirmed({detailDb, department, number, QString(), detail.value});
        if (!gone.written()) {
            m.status = Status::DetailDeleteFailed;
            return m;
        }
    }
    // Finished: nothing of the move is kept any more.
    kept.clear();
    m.status = Status::Moved;
    m.nothingLeft = !summaryStands && !m.detailMoved;
    return m;
}

}  // namespace hostra
