// Record numbers: the next number of an item whose records are keyed by
// number, and a claim of one that two terminals cannot both win.
#pragma once

#include "client/common/rules/KnownStore.h"
#include "client/common/rules/SettledWrite.h"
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
// created with the item) and for an item without records; else
// NextRecordNoAfter the largest numeric key, and "" when that key cannot be
// followed. A search that was not answered gives "" too, with `answered`
// false: no number is guessed. Two terminals can get the same number:
// postings use ClaimNextRecordNo. With `known`, an item this run created is
// numbered 1 without a search, a database known to exist is neither created
// nor checked before the search, and what the answers prove is noted there.
QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item,
                        KnownStore* known = nullptr, bool* answered = nullptr);
QString GetNextRecordNo(const QString& database, const QString& item);

enum class ClaimResult {
    Claimed,  // the value stands under the key
    Taken,    // another terminal holds the key: nothing was written
    Failed,   // known not written: refused twice (or the server does not compare)
    Unknown,  // no answer, and the key could not be read: whether it stands is not known
};

// Writes the value under the key only while no record stands there (a
// compare-and-set over an absent record), for create-only writes: a key
// another terminal holds is never written over (Taken). A refused or lost
// answer is settled by reading the key (SettledWrite.h): our own value there
// is Claimed, another value Taken, nothing there a write not landed, which
// is sent once more (the database and item made first when the server says
// the database is missing); a key that cannot be read is Unknown, and the
// caller keeps it as its unconfirmed write. A write that went through notes
// the item in `known`. ownEarlier says that an earlier attempt of the same
// save (a click told its failure) may have written the value: then an equal
// record is ours from the start.
ClaimResult ClaimRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                           const QString& key, const QString& value, KnownStore* known = nullptr,
                           bool ownEarlier = false);

// A number claimed for a record, or why there is none.
struct NumberClaim {
    // Claimed, Failed (nothing stands), or Unknown (key: the number whose
    // write could not be settled; it is kept as unconfirmed when the caller
    // gave somewhere to keep it).
    ClaimResult result = ClaimResult::Failed;
    QString key;
    // Claimed by an earlier click of the same save, whose answer was lost and
    // is settled now: the record stands already, nothing was written now.
    bool earlier = false;
    bool claimed() const { return result == ClaimResult::Claimed; }
};

// The save's kept claim of the item (in that database; in any when the
// database is ""), settled by reading its key before anything new is
// written: Claimed (earlier) when it stands, Unknown when it still cannot be
// read (it stays kept); std::nullopt when none is kept, or when it proved not
// written or another desk's (it is forgotten then, and a number is claimed
// afresh).
std::optional<NumberClaim> SettleKeptClaim(ProtocolApi& api, const QString& database, const QString& item,
                                           UnconfirmedWrites* pending, KnownStore* known = nullptr);

// Finds the number as GetNextRecordNo does and claims it with
// ClaimRecordKey; a taken number makes it try the next, at most 20 numbers
// in all. Nothing is claimed when the search is not answered, when a write
// is known not to have landed twice, or (told through the message seam)
// when the largest key cannot be followed. The value is built for each
// number tried. With `pending`, the save's unconfirmed claim of this item
// is settled first: found standing, it is this save's number (earlier);
// found absent, it is forgotten and a number claimed afresh; still unknown,
// the result is Unknown again and nothing new is written. A claim that ends
// Unknown is kept there.
NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const std::function<QString(const QString& key)>& valueOf,
                              KnownStore* known = nullptr, UnconfirmedWrites* pending = nullptr);
NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& value, UnconfirmedWrites* pending = nullptr);
// ClaimNextRecordNo from a number the caller found with GetNextRecordNo
// already ("" claims nothing).
NumberClaim ClaimRecordNoFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& next, const std::function<QString(const QString& key)>& valueOf,
                              KnownStore* known = nullptr, UnconfirmedWrites* pending = nullptr);

}  // namespace hostra
