// What an add of a customer, supplier or supply information does with the
// claim an earlier add left unconfirmed (kept in the workstation's keeper,
// WriteKeeper.h, under the card's scope): it is this add only when this add
// is the clerk's retry of it (KeptRetry.h): the claim keeps the retry digest
// of the record that add made whole (a supplier: its record with the credit
// and product blocks, not only its index entry), the tags the save fills
// itself aside (its number, date and operator), and this add's is the same.
// Otherwise it is an earlier record, told to the clerk as saved (it stands)
// or as to be made again (it was not written), and this add claims a number
// of its own.
#pragma once

#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::partners {

// How the adds of one kind of record are judged and named.
struct AddKind {
    QString label;      // the record as the clerk calls it: "客户", "供应商", "供应信息"
    QString nameTag;    // the tag that names it
    QStringList aside;  // the tags the save fills itself: blanked in the retry digest
};

// An earlier add settled by this one: its number, what the settling read
// found ("" when it was not written), the record as the clerk knows it
// (AddRecordName), whether it stands, and the retry digest its claim kept
// (for a claim kept again while the clerk is not told of it yet).
struct EarlierAdd {
    QString key;
    QString stored;
    QString record;
    bool written = true;
    QString retryDigest;
};

// "客户 93100001 甘肃饭店": the label, the number and the name the value
// holds (without a name when it holds none).
QString AddRecordName(const AddKind& kind, const QString& key, const QString& value);
// The retry digest of an add's record (RetryDigest, the kind's tags aside):
// kept with its claim (KeptWrite::retryDigest), so that only the clerk's
// retry of the same record is taken for it.
QString AddRetryDigest(const AddKind& kind, const QString& record);

// The add's kept claim of the item settled before the add claims
// (SettleKeptClaim), judged by `mine`, which builds the record this add
// would make (the record its retry digest is taken of; called only when a
// claim is kept, at most once): standing and this add's retry of it
// (IsRetryOf), it is this add's (returned Claimed, earlier); still unknown,
// returned Unknown (nothing else is written). Standing and another
// record's, it is set in `earlier` as written; not written (or another
// desk's number) and another record's, as not written; the add then claims
// a number of its own (std::nullopt), as it does when nothing is kept. A
// record's name not in the settling read is taken from the keeper's later
// writes of its claim, where they hold it.
std::optional<NumberClaim> SettleKeptAdd(ProtocolApi& api, const QString& database, const QString& item,
                                         UnconfirmedWrites* pending, const AddKind& kind,
                                         const std::function<QString()>& mine, std::optional<EarlierAdd>& earlier);

// The kept write of one key (an edited number's claim) settled and judged
// the same way, `mine` the record this add would make. std::nullopt when
// none is kept.
struct KeptKey {
    WriteState state = WriteState::Unknown;
    // Written and this add's retry of it (or, not written, this add's own).
    bool mine = false;
};
std::optional<KeptKey> SettleKeptKey(ProtocolApi& api, const QString& database, const QString& item,
                                     const QString& key, UnconfirmedWrites* pending, const AddKind& kind,
                                     const QString& mine, std::optional<EarlierAdd>& earlier);

}  // namespace hostra::partners
