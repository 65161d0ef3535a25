/*
 * Keeps the timed tasks in a server database, one record per task with the task's key as the
 * record name. Since the key is left out of the record text, adding a task can build that text
 * once and try it under several keys, and digests of the text can match tasks that differ only in
 * key. Adding claims a key the server reports as missing, while saving, deleting and archiving
 * work on a key already given. Unknown outcomes of adding and saving can go to the caller's
 * pending writes, and the digest functions help recognise the same action when it is repeated.
 */
#include "client/office/rules/TaskRegister.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/RecordRows.h"
#include "client/office/rules/TimedTask.h"
#include "shared/text/TaggedText.h"

namespace hostra::office {

namespace {

// Records of the register looked at, at most.
constexpr int kMaxTasks = kMaxFillRecords;

}  // namespace

// Blanks the key cell in a copy, so the caller's row keeps its key. An empty row is passed on as
// it is, since it has no key cell to clear.
QString TaskRecord(const QStringList& cells)
{
    QStringList row = cells;
    if (!row.isEmpty())
        row[kTaskKey].clear();
    return RowToRecord(TaskCaptions(), row);
}

// Empty fields leave no gap: key 7 with content "X", no date and time "09:30" gives "定时任务7（X
// 09:30）", and with all three empty just "定时任务7".
QString TaskToldName(const QString& key, const QString& record)
{
    const QString name = QStringLiteral("定时任务") + key;
    const auto field = [&record](int col) { return tavo::GetTagValue(record, TaskCaptions().at(col)); };
    QStringList parts;
    for (const int col : {kTaskContent, kTaskDate, kTaskTime})
        if (!field(col).isEmpty())
            parts << field(col);
    return parts.isEmpty() ? name : name + QStringLiteral("（") + parts.join(QLatin1Char(' ')) + QStringLiteral("）");
}

QString TaskAddRetryDigest(const QString& record)
{
    return RetryDigest(record, {TaskCaptions().at(kTaskSetDate)});
}

// Only the key, state, result and the person who completed the task go in. The completion date and
// time stay out, so the same completion clicked again later gives the same digest.
QString TaskCompletionRetryDigest(const QString& key, const QString& stateField, const QString& result,
                                  const QString& doneBy)
{
    QStringList cells(kTaskColumns);
    cells[kTaskState] = stateField;
    cells[kTaskResult] = result;
    cells[kTaskDoneBy] = doneBy;
    // The key is the record's name: it goes in as an element of its own.
    return RetryDigest(tavo::OpenTag(TaskCaptions().at(kTaskKey)) + key + tavo::CloseTag(TaskCaptions().at(kTaskKey)) +
                           TaskRecord(cells),
                       {});
}

QString TaskAddEqual(const QString& addRetryDigest)
{
    return EqualDigest(QStringLiteral("timed task"), {addRetryDigest});
}

// Rests on the key alone, so two completions of one task count as equal even if their results
// differ, whereas TaskAddEqual goes by the content of the task.
QString TaskCompletionEqual(const QString& key)
{
    return EqualDigest(QStringLiteral("timed task completion"), {key});
}

QString TaskQuestionName(const QString& key)
{
    return QStringLiteral("定时任务") + key;
}

TaskRegister::TaskRegister(ProtocolApi& api, LoginState& login, const ClockService& clock)
    : m_api(api), m_login(login), m_clock(clock), m_database(TaskDatabase())
{
}

// Fetches the whole register with one read. nullopt means the read failed and an empty list means
// there is nothing stored, so a caller must not show a failure as an empty register.
std::optional<QList<QStringList>> TaskRegister::Load()
{
    const CheckedRead read = ReadChecked(m_api, m_database, QString(), kTaskItem);
    if (read.outcome == ReadOutcome::Failed)
        return std::nullopt;
    QList<QStringList> rows;
    if (read.outcome == ReadOutcome::Missing)
        return rows;
    // Tag names are counted from 1, and the first empty name marks the end; records past kMaxTasks
    // are not looked at.
    for (int n = 1; n <= kMaxTasks; ++n) {
        const QString key = tavo::ClientTag::GetTagNameAt(read.value, n);
        if (key.isEmpty())
            break;
        const QString value = tavo::GetTagValue(read.value, key);
        // A record whose text is blank is left out of the list, though its key still exists on the
        // server.
        if (!value.trimmed().isEmpty())
            rows.append(RecordCells(TaskCaptions(), key, value, kTaskKey));
    }
    return SortedByKey(rows);
}

WriteScope TimedTaskScope()
{
    return {QStringLiteral("timed task"), QString()};
}

QString TaskRegister::Add(const QStringList& cells, const QString& proposed, const QStringList& listedKeys,
                          const Wait& wait, const QString& unsure, UnconfirmedWrites* pending)
{
    const QString value = TaskRecord(cells);
    QString key = proposed;
    for (int tried = 0; tried < kMaxTaskKeys; ++tried) {
        // The proposed key is tried at once; each later turn waits first, if a wait was given, and
        // then takes a new key from the clock.
        if (tried > 0) {
            if (wait)
                wait(kTaskKeyWaitMs);
            key = TaskStamp(m_clock);
        }
        // A blank or listed key uses up a turn without asking the server.
        if (key.trimmed().isEmpty() || listedKeys.contains(key))
            continue;
        // For the key an earlier attempt may have stored, the read is skipped: it would find that
        // very record and reject the key.
        const bool ownEarlier = !unsure.isEmpty() && key == unsure;
        // Only a record the server says is not there makes the key free.
        if (!ownEarlier && ReadChecked(m_api, m_database, kTaskItem, key).outcome != ReadOutcome::Missing)
            continue;
        switch (ClaimRecordKey(m_api, m_login, m_database, kTaskItem, key, value, nullptr, ownEarlier)) {
        case ClaimResult::Claimed:
            return key;
        case ClaimResult::Taken:
            // Continues the for loop, not the switch: another station took the key between the
            // read and the claim, so the next turn takes a new one.
            continue;
        case ClaimResult::Unknown:
            // Whether it stands is not known: kept, never claimed again under
            // another key before it is settled.
            if (pending)
                pending->keep({m_database, kTaskItem, key, value, QString()}, KeptOperation::Claim, QString(),
                              TaskAddRetryDigest(value));
            return QString();
        case ClaimResult::Failed:
            return QString();
        }
    }
    return QString();
}

int TaskRegister::Save(const QStringList& cells, UnconfirmedWrites* pending, const QString& retryDigest)
{
    // A completion kept unconfirmed is judged by the state and date it set:
    // found standing whatever result another desk wrote beside it, so that
    // its retry asks before it moves the date once more.
    const int code = SaveRecordRow(m_api, m_database, kTaskItem, QString(), kTaskKey, TaskCaptions(), cells, pending,
                                   {kTaskState, kTaskDate, kTaskResult, kTaskDoneDate, kTaskDoneTime, kTaskDoneBy},
                                   {kTaskState, kTaskDate});
    // The write kept unconfirmed carries the click's retry digest.
    if (code == kWriteUnconfirmed && pending && !retryDigest.isEmpty()) {
        // SaveRecordRow has already kept the write, but without the digest. find gives a copy, so
        // the change counts only once keepAgain puts it back.
        if (std::optional<KeptWrite> kept = pending->find(m_database, kTaskItem, cells.value(kTaskKey))) {
            kept->retryDigest = retryDigest;
            pending->keepAgain(*kept);
        }
    }
    return code;
}

// A missing task and a failed read both give nullopt; a caller that must tell them apart cannot do
// so from this result.
std::optional<QStringList> TaskRegister::StoredRow(const QString& key)
{
    const CheckedRead read = ReadChecked(m_api, m_database, kTaskItem, key);
    if (read.outcome != ReadOutcome::Found)
        return std::nullopt;
    return RecordCells(TaskCaptions(), key, read.value, kTaskKey);
}

// Passes no earlier value and makes no history copy, so the task is deleted as it stands now. 0
// means deleted and 1 failed; an unknown outcome is returned but not kept here.
int TaskRegister::Delete(const QString& key)
{
    const WriteSettlement deleted = DeleteSettled(m_api, m_database, kTaskItem, key);
    if (deleted.written())
        return 0;
    return deleted.state == WriteState::Unknown ? kWriteUnconfirmed : 1;
}

int TaskRegister::Archive(const QString& key, QStringList* stored)
{
    const QString history = TaskHistoryDatabase(key);
    // Without a history database for the key there is nowhere to move the task, so -1 is returned
    // before the server is asked.
    if (history.isEmpty())
        return -1;
    return MoveRecord(m_api, m_database, kTaskItem, key, history, kTaskItem, key, [&](const QString& value) {
        if (IsTaskToArchive(tavo::GetTagValue(value, TaskCaptions().at(kTaskState))))
            return true;
        // Filled only when the task was read and is not one to archive, so the caller can show its
        // present state; in other cases *stored stays as it was.
        if (stored)
            *stored = RecordCells(TaskCaptions(), key, value, kTaskKey);
        return false;
    });
}

bool TaskRegister::ArchiveFailed(const QString& key, int archiveResult)
{
    return MoveFailed(m_api, m_database, kTaskItem, key, archiveResult);
}

StandingCheck TaskAddStands(ProtocolApi& api)
{
    // A stored record can be compared with the one added because neither text holds the key: equal
    // content gives equal digests under different keys.
    return EqualRecordAtPlace(api, [](const QString& value) { return TaskAddEqual(TaskAddRetryDigest(value)); });
}

}  // namespace hostra::office
