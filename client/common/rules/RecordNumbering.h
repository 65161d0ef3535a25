// Record numbers: the next number of an item whose records are keyed by
// number, and a claim of one that two terminals cannot both win.
#pragma once

#include "client/common/rules/KnownStore.h"
#include "client/core/ProtocolApi.h"

#include <QString>

#include <functional>
#include <optional>

namespace hostra {

// The number after a key: the key's leading number as Val reads it,
// rounded to a whole number with halves to the even number, plus one, "#0".
// Worked out on the decimal digits, so a key of any length is followed
// exactly and never wraps. std::nullopt for a key whose number cannot be
// followed exactly (an exponent form beyond 2^53).
std::optional<QString> NextRecordNoAfter(const QString& key);

// The next record number of the item (the field search with
// NextRecordNoCondition, QueryCondition.h): "1" for a new database (which is
// created with the item), for an item without records and on any error;
// else NextRecordNoAfter the largest numeric key, and "" when that key
// cannot be followed. Two terminals can get the same number: postings use
// ClaimNextRecordNo. With `known`, an item this run created is numbered 1
// without a search, a database known to exist is neither created nor
// checked before the search, and what the answers prove is noted there.
QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item,
                        KnownStore* known = nullptr);
QString GetNextRecordNo(const QString& database, const QString& item);

enum class ClaimResult {
    Claimed,  // the value stands under the key
    Taken,    // another terminal holds the key: nothing was written
    Failed,   // the write was refused or its answer lost, twice (or the server does not compare)
};

// Writes the value under the key only while no record stands there (a
// compare-and-set over an absent record), for create-only writes: a key
// another terminal holds is never written over (Taken). After a refused or
// lost answer the database and the item are created and the same write is
// sent once more (twice when the database had to be created: the first
// write was then refused for sure); a record then found equal, as the store
// keeps it, to the value sent is our own first write that landed (Claimed).
// A write that went through notes the item in `known`. ownEarlier says that
// an earlier attempt of the same save (a click told its failure) may have
// written the value: then an equal record is ours from the start.
ClaimResult ClaimRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                           const QString& key, const QString& value, KnownStore* known = nullptr,
                           bool ownEarlier = false);

// Finds the number as GetNextRecordNo does and claims it with
// ClaimRecordKey; a taken number makes it try the next, at most 20 numbers
// in all. Returns the number claimed, or "" when none could be (also when
// the write fails twice, and, told through the message seam, when the
// largest key cannot be followed). The value is built for each number
// tried.
QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const std::function<QString(const QString& key)>& valueOf, KnownStore* known = nullptr);
QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value);
// ClaimNextRecordNo from a number the caller found with GetNextRecordNo
// already ("" claims nothing).
QString ClaimRecordNoFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& next, const std::function<QString(const QString& key)>& valueOf,
                          KnownStore* known = nullptr);
QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value);

}  // namespace hostra
