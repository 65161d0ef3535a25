#include "client/common/rules/PlacedList.h"

#include "client/common/rules/HeldItem.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

QList<QPair<QString, QString>> Elements(const QString& list)
{
    QList<QPair<QString, QString>> elements;
    HeldItem(list).forEachRecord([&elements](const QString& key, const QString& element) {
        // "<key>value</key>"
        const qsizetype open = key.size() + 2;
        elements.append({key, element.mid(open, element.size() - open - (key.size() + 3))});
    });
    return elements;
}

// What a compare-and-set's request holds beside its two values (its
// command, tags, names and serial line), with room to spare.
constexpr qsizetype kRequestFrame = 4096;

// A list too long to be sent twice in one request: compared here, read just
// before a plain write of the list (the moment between them is left to
// another desk), the write settled by reading it back as every write. Told
// as the compare-and-set tells its outcome.
GuardedWrite WriteLongListOver(ProtocolApi& api, const QString& database, const QString& item, const QString& known,
                               const QString& list)
{
    const CheckedRead now = ReadChecked(api, database, QString(), item);
    if (!now.answered())
        return {};
    const QString current = now.found() ? now.value : QString();
    if (!SameList(current, known))
        return {GuardedOutcome::Refused, current};
    const WriteSettlement written = WriteSettled(api, database, QString(), item, list, current);
    switch (written.state) {
    case WriteState::Written:
        return {GuardedOutcome::Written, list};
    case WriteState::Conflict:
        return {GuardedOutcome::Refused, written.current};
    case WriteState::Unknown:
        return {GuardedOutcome::Failed, QString(), true};
    case WriteState::NotWritten:
        break;
    }
    return {};
}

}  // namespace

bool ElementHolds(const QString& element, const ElementIdentity& identity)
{
    if (tavo::TrimBlanks(element).isEmpty())
        return false;
    for (const auto& [tag, value] : identity) {
        if (tavo::TrimBlanks(tavo::GetTagValue(element, tag)) != tavo::TrimBlanks(value))
            return false;
    }
    return true;
}

bool SameList(const QString& a, const QString& b)
{
    const auto left = Elements(a);
    const auto right = Elements(b);
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left.at(i).first != right.at(i).first || !tavo::SameRecordValue(left.at(i).second, right.at(i).second))
            return false;
    }
    return true;
}

QString ListWithElement(const QString& list, const QString& name, const QString& value)
{
    return tavo::ClientTag::SetTagValue(list, name, value);
}

ListStore StoreListOver(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                        const QString& known, const QString& list)
{
    // Made only on the list the window knows: the server's compare is of
    // the text, this one of the elements, so a list written in another
    // layout (a desk's own revision spliced in) is still the same list.
    const RecordChange store = [&](const QString& current) -> std::optional<QString> {
        if (!SameList(current, known))
            return std::nullopt;
        return list;
    };
    // An item that is not there is made first (the usual case refuses it).
    api.CreateItem(database, item, QString());
    // Both lists in one request would pass the server's limit where the list
    // alone fits.
    const GuardedWrite written = known.size() + list.size() + kRequestFrame >= tavo::kMaxLookupLength
                                     ? WriteLongListOver(api, database, item, known, list)
                                     : WriteGuarded(api, login, database, QString(), item, known, store);
    switch (written.outcome) {
    case GuardedOutcome::Written:
        // An empty value removed the item: the day's list stands empty.
        if (list.isEmpty())
            api.CreateItem(database, item, QString());
        return {GuardedOutcome::Written, false, {}};
    case GuardedOutcome::Refused:
        return {GuardedOutcome::Refused, false, written.value};
    case GuardedOutcome::Failed:
        break;
    }
    return {GuardedOutcome::Failed, written.unknown, {}};
}

}  // namespace hostra
