/*
 * Compares records with chosen tags left out, and finds a kept write by database and item,
 * changing neither the records nor the keeper.
 */
#include "client/folios/rules/KeptRecords.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

bool SameRecordBut(const QString& a, const QString& b, const QStringList& tags)
{
    // Works on a copy and empties the same tags on both sides, so their values cannot decide the
    // comparison.
    const auto plain = [&tags](QString record) {
        for (const QString& tag : tags)
            record = tavo::ClientTag::SetTagValue(record, tag, QString());
        return record;
    };
    return tavo::SameRecordValue(plain(a), plain(b));
}

std::optional<UnconfirmedWrites::Entry> KeptRecord(const UnconfirmedWrites& pending, const QString& database,
                                                   const QString& item)
{
    // The record's number is not compared: of several entries that qualify, the first in the
    // keeper's order is returned, as a copy.
    for (const UnconfirmedWrites::Entry& entry : pending.entries())
        if (entry.database == database && entry.item == item && entry.operation != KeptOperation::Delete &&
            entry.before == kDigestAbsent)
            return entry;
    return std::nullopt;
}

}  // namespace hostra::folios
