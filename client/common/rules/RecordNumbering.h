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

// ClaimRecordKey for a key that may hold a record equal to this one already
// (a number made from the minute, the same entry typed twice in it, or
// stored again after the clerk's 是): the key is read first and claimed only
// when the server says nothing stands there. A claim whose answer was lost
// then finds its own value only where it wrote it, and never takes an
// earlier equal record for itself. Taken when a record stands there; Failed
// when that read gets no answer (nothing is written).
ClaimResult ClaimFreeRecordKey(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                               const QString& key, const QString& value);

// A number claimed for a record, or why there is none.
struct NumberClaim {
    // Claimed, Failed (nothing stands), or Unknown (key: the number whose
    // write could not be settled; it is kept as unconfirmed when the caller
    // gave somewhere to keep it).
    ClaimResult result = ClaimResult::Failed;
    QString key;
    // The number is one an earlier click of the same save claimed, whose
    // answer was lost: Claimed, it stands already (nothing was written now);
    // Unknown, it still could not be read.
    bool earlier = false;
    // Claimed: the record as it stands under the key (for an earlier claim,
    // what the settling read found; never a kept copy).
    QString stored;
    // A claim an earlier click kept, found standing but judged not this
    // save (KeptClaimIsThisSave): the earlier record's number and the record
    // as the settling read found it. This save claimed a number of its own.
    struct Found {
        QString key, record;
    };
    std::optional<Found> earlierRecord;
    bool claimed() const { return result == ClaimResult::Claimed; }
};

// Whether a kept claim found standing is this save: given the record as it
// stands. None: any kept claim of the item found standing is this save's.
using KeptClaimIsThisSave = std::function<bool(const QString& stored)>;

// The save's kept claim of the item (in that database; in any when the
// database is ""; a record kept as made over an absent one), settled by
// reading its key before anything new is
// written: Claimed (earlier) when it stands and `isThisSave` (when given)
// takes it for this save, Unknown when it still cannot be read (it stays
// kept); std::nullopt when none is kept, when it proved not written or
// another desk's (it is forgotten then, and a number is claimed afresh), or
// when it stands and is not this save: `earlierRecord` (when given) gets it
// then, and a number is claimed afresh. A kept claim that proved not written
// (or whose number another desk's record holds) is handed to `notWritten`
// as it was kept (its subject tells whose record it was), so that the
// caller can tell the clerk when it was another record's.
std::optional<NumberClaim> SettleKeptClaim(ProtocolApi& api, const QString& database, const QString& item,
                                           UnconfirmedWrites* pending, KnownStore* known = nullptr,
                                           const KeptClaimIsThisSave& isThisSave = {},
                                           std::optional<NumberClaim::Found>* earlierRecord = nullptr,
                                           std::optional<KeptWrite>* notWritten = nullptr);

// Finds the number as GetNextRecordNo does and claims it with
// ClaimRecordKey; a taken number makes it try the next, at most 20 numbers
// in all. Nothing is claimed when the search is not answered, when a write
// is known not to have landed twice, or (told through the message seam)
// when the largest key cannot be followed. The value is built for each
// number tried. With `pending`, the save's unconfirmed claim of this item
// is settled first (SettleKeptClaim, judged by `isThisSave`): found
// standing, it is this save's number (earlier); found absent, it is
// forgotten and a number claimed afresh; found standing and not this save,
// it is told in earlierRecord and a number claimed afresh; still unknown,
// the result is Unknown again (earlier) and nothing new is written. A claim
// that ends Unknown is kept there.
NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const std::function<QString(const QString& key)>& valueOf,
                              KnownStore* known = nullptr, UnconfirmedWrites* pending = nullptr,
                              const KeptClaimIsThisSave& isThisSave = {});
NumberClaim ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& value, UnconfirmedWrites* pending = nullptr);
// ClaimNextRecordNo from a number the caller found with GetNextRecordNo
// already ("" claims nothing).
NumberClaim ClaimRecordNoFrom(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                              const QString& next, const std::function<QString(const QString& key)>& valueOf,
                              KnownStore* known = nullptr, UnconfirmedWrites* pending = nullptr,
                              const KeptClaimIsThisSave& isThisSave = {});

}  // namespace hostra
