// When a kept write is the clerk's retry of the same save.
//
// A write the keeper holds (WriteKeeper.h) was told to the clerk as
// unconfirmed, with the promise that doing it once more stores nothing
// twice. So a kept write found standing is taken for a later click's save
// only when both hold:
//  - the click makes the same record: the retry digest the entry keeps
//    (RetryDigest: the value with its number and moment blanked) equals the
//    click's (IsRetryOf); for a clock-in swipe, the same employee and
//    direction within kSwipeRetrySeconds of the kept event (IsSwipeRetryOf);
//  - the clerk has not yet been told its outcome: once told that a kept
//    write stands or does not, its entry leaves the keeper (what it still
//    owes stays: its journal copy in the backlog, a numbered add's later
//    writes), and every later click is a save of its own.
// A retry taken for its kept write is told so (KeptRetryFoundText,
// SettledWrite.h) and logged as the click would have logged it. A settling
// names the record as the clerk knows it.
#pragma once

#include "client/common/rules/WriteKeeper.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hostra {

// The digest a kept entry holds to tell the clerk's retry of its save
// (KeptWrite::retryDigest): ValueDigest of the value with the elements named
// in `blankedTags` taken out. A name blanks the first element of that name
// in the value (as GetTagValue finds it, at any depth); "outer/inner" blanks
// the first `inner` inside the first `outer` only, for a tag a record holds
// at several depths. Elements that are not there are left alone. "" for an
// empty value (it matches no retry).
QString RetryDigest(const QString& value, const QStringList& blankedTags);

// The blanked tags of most numbered records: their number and the moment
// they were made.
QStringList NumberAndMomentTags(const QString& numberTag);

// Whether the click whose record has `retryDigest` is the clerk's retry of
// the kept write: both digests set and equal. An entry without one (an
// owner that does not set it, an older file) is no click's retry.
bool IsRetryOf(const KeptWrite& kept, const QString& retryDigest);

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
