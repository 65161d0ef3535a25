// What an add of a customer, supplier or supply information does with the
// claim an earlier add left unconfirmed (kept in the workstation's keeper,
// WriteKeeper.h, under the card's scope). A claim found standing is never
// taken for this add in silence: it is an earlier record, told to the clerk
// as saved (and remembered, so that an add equal to it asks first,
// KeptRetry.h), and this add claims a number of its own. A claim found not
// written is this add's own to make again when this add is the same record
// (its retry digest: the record the add made whole, a supplier's with its
// credit and product blocks, the tags the card fills itself aside: its
// number, short code, date and operator); otherwise it is told as to be
// made again.
#pragma once

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QHash>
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
// claim is kept, at most once): still unknown, returned Unknown (nothing
// else is written). Standing, it is set in `earlier` as written, whatever
// record it holds; not written (or another desk's number) and another
// record's, as not written; the add then claims a number of its own
// (std::nullopt), as it does when nothing is kept. A record's name not in
// the settling read is taken from the keeper's later writes of its claim,
// where they hold it.
std::optional<NumberClaim> SettleKeptAdd(ProtocolApi& api, const QString& database, const QString& item,
                                         UnconfirmedWrites* pending, const AddKind& kind,
                                         const std::function<QString()>& mine, std::optional<EarlierAdd>& earlier);

// The kept write of one key (an edited number's claim) settled and judged
// the same way, `mine` the record this add would make. std::nullopt when
// none is kept.
struct KeptKey {
    WriteState state = WriteState::Unknown;
    // Not written, and this add's own to make again (a claim found standing
    // is never this add's: it is told in `earlier`).
    bool mine = false;
};
std::optional<KeptKey> SettleKeptKey(ProtocolApi& api, const QString& database, const QString& item,
                                     const QString& key, UnconfirmedWrites* pending, const AddKind& kind,
                                     const QString& mine, std::optional<EarlierAdd>& earlier);

// What makes two saves of a card the same for a clerk (EqualDigest,
// KeptRetry.h): an add of the same record, the parts the save fills itself
// aside (made from its retry digest, AddRetryDigest); any change of the same
// record (a revision of its row).
QString AddEqual(const AddKind& kind, const QString& addRetryDigest);
QString ChangeEqual(const AddKind& kind, const QString& key);

// Whether the record of a told add still stands equal to it, read at the
// click before the question (StandingCheck, KeptRetry.h): the record of the
// told number makes the told AddEqual still. It is read where the told
// claim stood, or, for a kind whose claim is an index entry of its own (a
// supplier), in `databaseOf` the number, the item being the same.
StandingCheck AddStands(ProtocolApi& api, const AddKind& kind,
                        const std::function<QString(const QString& key)>& databaseOf = {});

// What a card tells of a kept write of its scope, settled as it opens or
// before it saves (KeptSettling.h): a claim or a change found standing,
// named as the clerk knows it (AddRecordName) and remembered under `scope`
// so that an equal add or another change of the record asks first (the
// question names it by its label and number only); one found not written,
// told as to be made again unless the click makes it itself (`redone`),
// named from `keptValue` (what the keeper held of it: KeptClaimValues).
std::optional<KeptFound> CardKeptFound(const AddKind& kind, const WriteScope& scope, const KeptWrite& entry,
                                       const WriteSettlement& settled, bool redone,
                                       const QString& keptValue = QString());
// The records the keeper holds for the claims it keeps (a supplier's record
// still to write after its index claim), by key, where one names its record
// (the kind's name tag): taken before a settling drops what a claim not
// written was to write.
QHash<QString, QString> KeptClaimValues(const UnconfirmedWrites& pending, const AddKind& kind);

}  // namespace hostra::partners
