// An item of a day database replaced whole (the absence list, the day
// statistics), in one write the server swaps atomically, under the rule
// every write follows (SettledWrite.h): a write whose answer never came is
// settled by reading the item back before anything is told or sent again.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QString>

namespace hostra {

// Makes sure the item exists, then writes the text as the whole item; an
// empty text replaces the item by an empty one. Written, NotWritten (nothing
// of it stands: the item as it was), or Unknown (the item could not be read
// to tell); the caller keeps an Unknown one as its unconfirmed write.
WriteState StoreWholeItem(ProtocolApi& api, const QString& database, const QString& item, const QString& text);

}  // namespace hostra
