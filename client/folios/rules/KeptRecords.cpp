#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/FolioPaths.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

bool SameRecordBut(const QString& a, const QString& b, const QStringList& tags)
{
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
    for (const UnconfirmedWrites::Entry& entry : pending.entries())
        if (entry.database == database && entry.item == item)
            return entry;
    return std::nullopt;
}

bool FolioHasUnsettled(const UnconfirmedWrites& pending, const QSet<QString>& deletions, const QString& folio)
{
    for (const UnconfirmedWrites::Entry& entry : pending.entries()) {
        if (entry.database == FolioChargeDb(folio))
            return true;
    }
    for (const QString& deletion : deletions) {
        if (deletion.startsWith(folio + QLatin1Char('|')))
            return true;
    }
    return false;
}

}  // namespace hostra::folios
