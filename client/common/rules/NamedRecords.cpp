#include "client/common/rules/NamedRecords.h"

#include "client/common/rules/HeldItem.h"
#include "client/common/rules/ReadChecked.h"
#include "shared/text/TextUtil.h"

#include <algorithm>

namespace hostra {

bool ReadsByName(qsizetype names, qint64 databaseBytes, qint64 elements)
{
    if (names <= 1)
        return true;
    return databaseBytes >= 0 && qint64(names) <= databaseBytes / std::max<qint64>(elements, 1) / kBytesPerNamedRead;
}

NamedRecords ReadNamedRecords(ProtocolApi& api, const QString& database, const QString& item,
                              const QStringList& names, const std::function<bool()>& stopRequested)
{
    NamedRecords read;
    if (names.isEmpty()) {
        read.outcome = ReadOutcome::Found;
        return read;
    }
    qint64 bytes = -1;
    if (names.size() > 1) {
        // A length not answered leaves the item to be read whole: the records
        // read either way are the same.
        const CheckedRead length = CheckChecked(api, database, 0);
        if (length.outcome == ReadOutcome::Missing) {
            // The database is gone since the search, and its records with it.
            read.values = QList<std::optional<QString>>(names.size());
            read.outcome = ReadOutcome::Found;
            return read;
        }
        if (length.found())
            bytes = length.value.toLongLong();
    }
    qint64 elements = 1;
    if (names.size() > kFewNames && ReadsByName(names.size(), bytes)) {
        // Not answered, the length alone is the line.
        const CheckedRead count = CheckChecked(api, database, 2);
        if (count.found())
            elements = count.value.toLongLong();
    }
    if (ReadsByName(names.size(), bytes, elements)) {
        for (const QString& name : names) {
            const CheckedRead record = ReadChecked(api, database, item, tavo::TrimSpaces(name));
            if (!record.answered())
                return {ReadOutcome::Failed, {}, false};
            read.values.append(record.found() ? std::optional<QString>(record.value) : std::nullopt);
            if (stopRequested && stopRequested())
                break;
        }
        read.outcome = ReadOutcome::Found;
        return read;
    }
    read.wholeItem = true;
    const CheckedRead whole = ReadChecked(api, database, QString(), item);
    if (!whole.answered())
        return {ReadOutcome::Failed, {}, true};
    // An item or database gone since the search holds none of the records.
    const HeldItem held(whole.found() ? whole.value : QString());
    for (const QString& name : names)
        read.values.append(whole.found() ? held.findRecord(tavo::TrimSpaces(name)) : std::nullopt);
    read.outcome = ReadOutcome::Found;
    return read;
}

}  // namespace hostra
