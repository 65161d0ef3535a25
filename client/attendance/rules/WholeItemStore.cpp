#include "client/attendance/rules/WholeItemStore.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/EventPump.h"
#include "shared/text/TextUtil.h"

#include <algorithm>

namespace hostra {

namespace {

// The item as it stands, read while the read gets no answer, as long as a
// write's settling read is tried.
CheckedRead ReadItemSettling(ProtocolApi& api, const QString& database, const QString& item)
{
    const SettleTiming& timing = WriteSettleTiming();
    CheckedRead read;
    for (int n = 0; n < std::max(1, timing.reads); ++n) {
        if (n > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        read = ReadChecked(api, database, QString(), item);
        if (read.answered())
            break;
    }
    return read;
}

// An empty item in place of the old one: deleted, then made empty. A
// creation whose answer is not success is settled by the item as it
// stands: there and empty is done; the old one still there is deleted
// again; none there is made once more.
WriteState EmptyItem(ProtocolApi& api, const QString& database, const QString& item)
{
    api.DeleteItem(database, item);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (api.CreateItem(database, item, QString()) == 0)
            return WriteState::Written;
        const CheckedRead now = ReadItemSettling(api, database, item);
        if (!now.answered())
            return WriteState::Unknown;
        if (now.found() && tavo::TrimBlanks(now.value).isEmpty())
            return WriteState::Written;
        if (now.found())
            api.DeleteItem(database, item);
    }
    return WriteState::NotWritten;
}

}  // namespace

WriteState StoreWholeItem(ProtocolApi& api, const QString& database, const QString& item, const QString& text)
{
    if (text.isEmpty())
        return EmptyItem(api, database, item);
    // An existing item refuses the creation; that is the usual case.
    api.CreateItem(database, item, QString());
    return WriteSettled(api, database, QString(), item, text).state;
}

}  // namespace hostra
