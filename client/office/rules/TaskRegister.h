// The timed-task register on the server: the list as read, a new task stored
// under a free key from the clock, a completion, a delete and the archive of
// one task.
//
// A new task is stored with a create-only write (ClaimRecordKey): two
// stations that both find a key free cannot overwrite each other's task;
// the one that comes second gives the other's task back and goes on with the
// next key from its clock.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hostra::office {

// The wait between two keys, and the keys an add tries at most.
inline constexpr int kTaskKeyWaitMs = 500;
inline constexpr int kMaxTaskKeys = 20;

// The scope of what the timed tasks window could not settle (WriteKeeper.h).
WriteScope TimedTaskScope();

class TaskRegister {
public:
    using Wait = std::function<void(int ms)>;

    TaskRegister(ProtocolApi& api, LoginState& login, const ClockService& clock);

    const QString& database() const { return m_database; }

    // The register's tasks as list rows (the fourteen columns), ordered by
    // key; no rows when the register does not exist yet, std::nullopt when
    // the read failed.
    std::optional<QList<QStringList>> Load();

    // Stores the task (cells in column order; its key cell is ignored) under
    // the first free key: first the proposed one, then, after each wait, the
    // clock's. A key that is empty, listed, held by the server or that cannot
    // be read is not free. Returns the key stored, or "" when no key could be
    // claimed among kMaxTaskKeys or the write failed. unsure: a key an earlier
    // click of the same add may have stored (its write failed or its answer
    // was lost): the task found there counts as this one when it is equal.
    // A claim whose outcome could not be settled is kept in `pending` (when
    // given, with the add's retry digest, TaskAddRetryDigest) and ""
    // returned: the window settles it before it adds again.
    QString Add(const QStringList& cells, const QString& proposed, const QStringList& listedKeys, const Wait& wait,
                const QString& unsure = {}, UnconfirmedWrites* pending = nullptr);

    // Merges the row's completion columns into the task as it stands (every
    // other element stays; an empty cell removes its element; a task gone is
    // kRecordGone). 0 when stored; a write that could not be settled is
    // kWriteUnconfirmed (RecordRows.h), kept in `pending` when given, with
    // `retryDigest` (TaskCompletionRetryDigest), and judged by the 任务状态
    // and 目标日期 it set (by all it changed when it set neither): another
    // desk's 处理结果 beside it leaves a date move standing.
    int Save(const QStringList& cells, UnconfirmedWrites* pending = nullptr, const QString& retryDigest = {});
    // The task as stored, as a list row; std::nullopt when it cannot be read
    // or is not there.
    std::optional<QStringList> StoredRow(const QString& key);
    // Deletes the task once; a deletion whose answer was lost counts when the
    // task is then found gone. 0 when the task is gone, kWriteUnconfirmed
    // when that could not be read (the same delete again finds it gone or
    // deletes it).
    int Delete(const QString& key);
    // Moves the task into the history database of its key, but only when its
    // stored state is 完成, 取消 or 结束: a list may show a state the server
    // does not hold, and an active reminder moved away never rings again.
    // 0 when moved; kNotMovable when the stored state keeps it, with the
    // stored row in *stored; kWriteUnconfirmed when a step could not be
    // settled (moved again, it is never stored twice).
    int Archive(const QString& key, QStringList* stored = nullptr);
    // Whether an Archive result is a failure to tell: not moved, not kept
    // back for its stored state, and the task still in the register (one
    // already gone, deleted elsewhere, is no failure).
    bool ArchiveFailed(const QString& key, int archiveResult);

private:
    ProtocolApi& m_api;
    LoginState& m_login;
    const ClockService& m_clock;
    QString m_database;
};

// The record value of a task: its cells under their captions, the key left
// out, empty cells leaving no element, typed text made safe.
QString TaskRecord(const QStringList& cells);

// What the clerk knows a task by, in what a settling tells: "定时任务", its
// key, then its content and target moment from the record,
// "定时任务270309123000（叫醒 2027-03-10 07:00:00）"; the key alone without a
// record (a task found not stored: the keeper holds no part of it).
QString TaskToldName(const QString& key, const QString& record = QString());

// The retry digests (KeptRetry.h) kept with a save, by which a click that
// makes the same save again is told from another (a kept save found not
// stored is then made by that click, not told). An add: the task's record with the day it was set
// blanked (its key is the record's name). A completion: the task's key and
// what the click takes from the fields (the state field, the result, who
// carried it out).
QString TaskAddRetryDigest(const QString& record);
QString TaskCompletionRetryDigest(const QString& key, const QString& stateField, const QString& result,
                                  const QString& doneBy);

// What makes two saves the same for a clerk (EqualDigest, KeptRetry.h): an
// add of the same task, the day it was set aside (made from its retry
// digest), and any completion of the same task (a revision of its row).
QString TaskAddEqual(const QString& addRetryDigest);
QString TaskCompletionEqual(const QString& key);
// A task as a question names it: "定时任务" and its key, nothing personal.
QString TaskQuestionName(const QString& key);

// Whether a task told added still stands equal to the told add, where it
// was found: the question before adding an equal one rests on it.
StandingCheck TaskAddStands(ProtocolApi& api);

}  // namespace hostra::office
