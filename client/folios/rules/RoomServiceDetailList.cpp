#include "client/folios/rules/RoomServiceDetailList.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;

// Any name a tag can be: the item read is judged by its reply's frame, so
// a category named like the server's error block is data.
bool IsCategory(const QString& name)
{
    return tavo::IsValidTagName(name);
}

}  // namespace

QString RoomServiceDetailDb()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("FwmxDb"));
}

bool RoomServiceDetailList::load(ProtocolApi& api)
{
    m_text.clear();
    m_read.clear();
    m_categories.clear();
    const CheckedRead read = ReadChecked(api, RoomServiceDetailDb(), QString(), kRoomServiceDetailItem);
    // A missing item is an empty list; only a failed read leaves it unknown.
    m_loaded = read.outcome != ReadOutcome::Failed;
    if (read.outcome != ReadOutcome::Found)
        return m_loaded;
    m_text = read.value;
    for (int n = 1; n <= kRoomServiceCategoryLimit; ++n) {
        const QString name = GetTagNameAt(m_text, n);
        if (name.isEmpty())
            break;
        if (!IsCategory(name) || m_read.contains(name))
            continue;
        m_read.insert(name, GetTagValue(m_text, name));
        m_categories.append(name);
    }
    return m_loaded;
}

QString RoomServiceDetailList::value(const QString& category) const
{
    return GetTagValue(m_text, category);
}

bool RoomServiceDetailList::setValue(const QString& category, const QString& value)
{
    if (!IsCategory(category))
        return false;
    m_text = SetTagValue(m_text, category, value);
    if (!m_categories.contains(category))
        m_categories.append(category);
    return true;
}

QStringList RoomServiceDetailList::edited() const
{
    QStringList names;
    for (const QString& name : m_categories) {
        if (value(name) != m_read.value(name))
            names.append(name);
    }
    return names;
}

int RoomServiceDetailList::writeBack(ProtocolApi& api)
{
    if (!m_loaded)
        return 0;
    const QStringList names = edited();
    if (names.isEmpty())
        return 0;
    const QString db = RoomServiceDetailDb();
    const CheckedRead stored = ReadChecked(api, db, QString(), kRoomServiceDetailItem);
    int failures = 0;
    for (const QString& name : names) {
        const QString mine = value(name);
        bool written = stored.outcome == ReadOutcome::Found && GetTagValue(stored.value, name) == mine;
        if (!written) {
            // A write whose answer never came is settled by reading it; one
            // into a database that is not there is made after it.
            WriteSettlement settled = WriteSettled(api, db, kRoomServiceDetailItem, name, mine);
            if (settled.noDatabase) {
                api.CreateDatabase(db);
                api.CreateItem(db, kRoomServiceDetailItem, QString());
                settled = WriteSettled(api, db, kRoomServiceDetailItem, name, mine);
            }
            written = settled.written();
        }
        // What the store holds now is the new starting point.
        if (written)
            m_read.insert(name, mine);
        else
            ++failures;
    }
    return failures;
}

}  // namespace hostra::folios
