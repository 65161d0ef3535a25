/*
 * Loads, changes and stores the records of shop units, which lie as tagged text under the unit's
 * name in one item of one database. Reads go through ReadChecked and writes through WriteSettled,
 * so a failed read or an unconfirmed write can be told from a plain answer. An edit runs from the
 * stored record through ShopUnitChange, which replaces just the fields the user altered, to
 * SetPmjbxx; SetPmft does the same for the status alone.
 */
#include "client/registers/rules/ShopUnit.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/CellOrder.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

void PrepareStore(ProtocolApi& api, const QString& database)
{
    // Both exist after the first use; the answers are not needed.
    api.CreateDatabase(database);
    api.CreateItem(database, kShopUnitItem, QString());
}

}  // namespace

// The two parameter texts are joined as they are, so the folder text has to end with its own
// separator.
QString ShopUnitDatabase()
{
    return ParaTexts().Text(QStringLiteral("PmxxLj")) + ParaTexts().Text(QStringLiteral("Pmjbxx"));
}

QString ShopPhotoFolder()
{
    return ParaTexts().Text(QStringLiteral("PmxxLj"));
}

// The unit's name becomes a tag in the item's text, so it has to follow the rules for tag names.
bool IsShopUnitName(const QString& name)
{
    return tavo::IsValidTagName(name);
}

// A readable number gets one decimal, so "85" becomes "85.0"; any other text comes back as typed,
// leaving the user's words in place.
QString FormatShopArea(const QString& typed)
{
    double number = 0;
    return tavo::ReadsAsNumber(tavo::AsciiNumberText(typed), &number) ? FormatNumber(number, QStringLiteral("#0.0"))
                                                                       : typed;
}

QString ShopPhotoName(const QString& unit, const QString& localPath)
{
    // The room photos' rule: one stored file per unit and photo.
    return RoomPhotoName(unit, localPath);
}

// An empty result covers a bad name, a missing record and a failed read alike, so it does not
// prove that the unit is new.
QString GetPmjbxx(ProtocolApi& api, const QString& unit)
{
    if (!IsShopUnitName(unit))
        return {};
    const QString database = ShopUnitDatabase();
    PrepareStore(api, database);
    const CheckedRead stored = ReadChecked(api, database, kShopUnitItem, unit);
    return stored.outcome == ReadOutcome::Found ? stored.value : QString();
}

WriteScope ShopUnitScope()
{
    return {QStringLiteral("shop unit"), QString()};
}

// Gives -1 for a bad name, 0 when written, 1 when the write is known not to have succeeded and
// kWriteUnconfirmed when its fate is unknown. The text in before is what the caller last read, and
// the write is settled against it.
int SetPmjbxx(ProtocolApi& api, const QString& unit, const QString& record, const std::optional<QString>& before,
              UnconfirmedWrites* unconfirmed)
{
    if (!IsShopUnitName(unit))
        return -1;
    const QString database = ShopUnitDatabase();
    const WriteSettlement settled = WriteSettled(api, database, kShopUnitItem, unit, record, before);
    if (settled.written())
        return 0;
    if (settled.state != WriteState::Unknown)
        return 1;
    // An unknown outcome may still have reached the store, so the write is kept with its old text
    // and changed elements rather than reported as a plain failure.
    if (unconfirmed)
        unconfirmed->keep({database, kShopUnitItem, unit, record, before, RevisedElements(before, record)});
    return kWriteUnconfirmed;
}

// Here a bad name gives 2, not the -1 of SetPmjbxx. A result of 1 covers a failed read, a missing
// or empty record and a failed write.
int SetPmft(ProtocolApi& api, const QString& unit, const QString& status)
{
    if (!IsShopUnitName(unit))
        return 2;
    const QString database = ShopUnitDatabase();
    PrepareStore(api, database);
    const CheckedRead stored = ReadChecked(api, database, kShopUnitItem, unit);
    // Nothing written is never "saved", whatever the item's creation said.
    if (stored.outcome != ReadOutcome::Found || stored.value.isEmpty())
        return 1;
    // Starts from the whole stored record so that its other tags survive, and passes that same
    // text on as the state the write expects to replace.
    const QString record =
        tavo::ClientTag::SetTagValue(stored.value, kShopStatusTag, tavo::SanitizeFieldText(status));
    return SetPmjbxx(api, unit, record, stored.value);
}

QList<ShopUnitRow> LoadShopUnits(ProtocolApi& api, bool* answered)
{
    const QString database = ShopUnitDatabase();
    PrepareStore(api, database);
    // Asks for the item itself as the element, so one read brings the records of all units.
    // Through answered the caller can tell an empty list from a server that did not reply.
    const CheckedRead read = ReadChecked(api, database, QString(), kShopUnitItem);
    if (answered)
        *answered = read.answered();
    QList<ShopUnitRow> rows;
    if (!read.found())
        return rows;
    const QString& text = read.value;
    // Positions count from 1 and the first empty name ends the list. A skipped name still uses up
    // a position, so the limit applies to the tags looked at, not to the rows returned.
    for (int n = 1; n <= kMaxShopUnits; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(text, n);
        if (name.isEmpty())
            break;
        if (!tavo::IsValidTagName(name))
            continue;  // stray text between the records
        rows.append({name, tavo::GetTagValue(text, name)});
    }
    return rows;
}

// The order is a contract: texts and start.texts in ShopUnitChange are matched to these tags by
// position.
const QStringList& ShopUnitFieldTags()
{
    static const QStringList tags{QStringLiteral("楼层号"), QStringLiteral("面积"), QStringLiteral("电话号码"),
                                  QStringLiteral("网络端口"), QStringLiteral("说明")};
    return tags;
}

// Writes a field when its text is not empty and differs from what the box was loaded with. If the
// area was loaded as "85.0" and is still "85.0", a newer value in the store survives; "90.0"
// replaces it. Emptying a box leaves the stored value alone.
QString ShopUnitChange(const QString& stored, const QString& unit, const QStringList& texts,
                       const ShopUnitStart& start)
{
    // A start that belongs to another unit says nothing about this one, so then each text that is
    // not empty is written.
    const bool started = !unit.isEmpty() && start.unit == unit;
    QString record = tavo::ClientTag::SetTagValue(stored, kShopUnitNameTag, unit);
    for (int i = 0; i < ShopUnitFieldTags().size(); ++i) {
        const QString text = texts.value(i);
        // Compared with the box's own start, never with a list row: the list
        // follows the store, the box does not. (The window trims the boxes
        // before a save, not what they were loaded with.)
        if (text.isEmpty() || (started && tavo::TrimSpaces(text) == tavo::TrimSpaces(start.texts.value(i))))
            continue;
        record = tavo::ClientTag::SetTagValue(record, ShopUnitFieldTags().at(i), tavo::SanitizeFieldText(text));
    }
    return record;
}

// The caption doubles as the record's tag. Captions ending in 数 are shown as whole numbers, while
// others such as 楼层号 appear as stored.
QString ShopGridCell(const QString& caption, const QString& record)
{
    const QString value = tavo::GetTagValue(record, caption);
    if (!caption.endsWith(QStringLiteral("数")))
        return value;
    return FormatNumber(tavo::Val(value), QStringLiteral("#0"));
}

}  // namespace hostra
