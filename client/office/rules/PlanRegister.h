// The work-plan database as the work-plan window changes it: a free task
// number, the store of a newly issued task that two stations cannot both
// win, a change written over the task as it is stored now, a delete that
// never loses the task, and the archive of one task.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hostra::office {

// Task numbers tried for one issue before it fails.
inline constexpr int kPlanNumberAttempts = 20;
// The wait before the clock gives the next number.
inline constexpr int kPlanNumberWaitMs = 500;

// The scope of what the work plan window could not settle (WriteKeeper.h).
WriteScope WorkPlanScope();

class PlanRegister {
public:
    // The register's wait lets events run (the window passes DelayMs).
    PlanRegister(ProtocolApi& api, LoginState& login, const ClockService& clock, std::function<void(int ms)> delay);

    // A task number from the clock, "yyMMddHHmmss".
    QString Stamp() const;

    // The first number from `number` on that no listed row carries and the
    // server holds no record under, waiting 500 ms before each new number
    // from the clock; a read that fails is never taken for a free number.
    // "" after 20 numbers. tried counts the numbers tried (shared with Issue).
    // unsure: the number of an earlier issue whose answer was lost; that
    // number, unlisted, is taken again as it is (the record there may be ours).
    QString FreeNumber(const QString& number, const QStringList& listed, int& tried, const QString& unsure = {});

    // Stores the task under the number with one create-only write; a number
    // that another station took meanwhile is given back and the next free
    // number is tried. The number stored, or "" on failure.
    // unsure: a number an earlier click of the same issue may have stored.
    // A claim whose outcome could not be settled is kept in `pending` (when
    // given, with the issue's retry digest, PlanIssueRetryDigest) and ""
    // returned: the window settles it before it issues again.
    QString Issue(const QString& number, const QStringList& listed, int& tried,
                  const std::function<QString(const QString& number)>& valueOf, const QString& unsure = {},
                  UnconfirmedWrites* pending = nullptr);

    // The task as stored now.
    CheckedRead Read(const QString& number);
    // Writes the record over the task as read (`before`), settled as every
    // write is (SettledWrite.h): Written, NotWritten, Conflict (another
    // station's change found meanwhile, never written over) or Unknown (kept
    // in `pending` when given, named by `changed`: the fields the change
    // list names, which the window logs once it is found stored; with the
    // change's retry digest, PlanChangeRetryDigest).
    WriteState Write(const QString& number, const QString& record, const QString& before,
                     UnconfirmedWrites* pending = nullptr, const QString& changed = {},
                     const QString& retryDigest = {});

    // What marks a kept write as an archive's move, not a deletion.
    static inline const QString kPlanArchiveSubject = QStringLiteral("整理");

    enum class DeleteResult { Deleted, Failed, Unconfirmed };
    // Copies the stored task (when there is one) into its month's history
    // database and deletes it from the work-plan database only once the copy
    // is written; both settled as every write is. A task already gone (its
    // deletion's answer lost) is deleted: nothing is copied again.
    // Unconfirmed: a step could not be settled; the same delete again copies
    // the same value over itself and finds the task gone or deletes it. A
    // deletion that could not be settled is kept in `pending` when given,
    // so that the window opened again, or after a restart, finds it.
    DeleteResult Delete(const QString& number, const CheckedRead& stored, UnconfirmedWrites* pending = nullptr);

    // MoveRecord into the month's history database, only when the task as
    // stored is one to archive (IsPlanToArchive); 0 = moved,
    // kWriteUnconfirmed (RecordRows.h) when a step could not be settled.
    // A move left unknown is kept in `pending` (when given) as the task's
    // removal from the work-plan database, marked as an archive
    // (kPlanArchiveSubject): the window opened again tells whether the move
    // stands, and the next archive finishes it, the task being no longer
    // listed once accepted.
    int Archive(const QString& number, UnconfirmedWrites* pending = nullptr);
    // Whether an Archive result failed: neither moved, nor kept by its
    // stored state, nor gone from the work-plan database already.
    bool ArchiveFailed(const QString& number, int archiveResult);

private:
    ProtocolApi& m_api;
    LoginState& m_login;
    const ClockService& m_clock;
    std::function<void(int ms)> m_delay;
    QString m_db;
};

// Whether a task told issued still stands equal to the told issue, where
// it was found: the question before issuing an equal one rests on it.
StandingCheck PlanIssueStands(ProtocolApi& api);

}  // namespace hostra::office
