// What an add of a customer, supplier or supply information does with the
// claim an earlier add left unconfirmed (kept in the workstation's keeper,
// WriteKeeper.h, under the card's scope): it is this add only when it holds
// the same record, the tags the save fills itself aside (its number, date
// and operator); otherwise it is an earlier record, told to the clerk as
// saved (it stands) or as to be made again (it was not written), and this
// add claims a number of its own.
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
    QStringList aside;  // the tags the save fills itself
};

// An earlier add settled by this one: its number, what the settling read
// found ("" when it was not written), the record as the clerk knows it
// (AddRecordName), and whether it stands.
struct EarlierAdd {
    QString key;
    QString stored;
    QString record;
    bool written = true;
};

// "客户 93100001 甘肃饭店": the label, the number and the name the value
// holds (without a name when it holds none).
QString AddRecordName(const AddKind& kind, const QString& key, const QString& value);
// Whether two values hold the same record, the kind's tags aside.
bool SameAdd(const AddKind& kind, const QString& a, const QString& b);
// The subject a kept claim carries (KeptWrite::subject): a digest of its
// value with the kind's tags aside, so that a claim found not written is
// known as this add's or another's.
QString AddSubject(const AddKind& kind, const QString& value);

// The add's kept claim of the item settled before the add claims
// (SettleKeptClaim), judged by `mine`, which builds the value this add
// would write (called only when a claim is kept, at most once):
// standing and the same record, it is this add's (returned Claimed); still
// unknown, returned Unknown (nothing else is written). Standing and another
// record's, it is set in `earlier` as written; not written (or another
// desk's number) and another record's, as not written; the add then claims
// a number of its own (std::nullopt), as it does when nothing is kept. A
// record's name not in the settling read is taken from the keeper's later
// writes of its claim, where they hold it.
std::optional<NumberClaim> SettleKeptAdd(ProtocolApi& api, const QString& database, const QString& item,
                                         UnconfirmedWrites* pending, const AddKind& kind,
                                         const std::function<QString()>& mine, std::optional<EarlierAdd>& earlier);

// The kept write of one key (an edited number's claim) settled and judged
// the same way. std::nullopt when none is kept.
struct KeptKey {
    WriteState state = WriteState::Unknown;
    // Written and the same record (or, not written, this add's own).
    bool mine = false;
};
std::optional<KeptKey> SettleKeptKey(ProtocolApi& api, const QString& database, const QString& item,
                                     const QString& key, UnconfirmedWrites* pending, const AddKind& kind,
                                     const QString& mine, std::optional<EarlierAdd>& earlier);

}  // namespace hostra::partners
