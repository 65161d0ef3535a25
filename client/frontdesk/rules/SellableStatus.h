// Whether a room chosen from a list of rooms that may be sold may still take
// guests as its record stands under the operation's claim. The check-in
// desk and the room change list the rooms whose status is among the
// 可售房态; between that listing and the commit the board may set a room to
// a status that cannot be sold (under repair). Whoever enters guests into a
// room decides on the status it reads then, not on the list.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

inline const QString kSellableStatusCategory = QStringLiteral("可售房态");

class SellableStatus {
public:
    // Whether the room's status now is one that cannot be sold: false for
    // the status it was listed with, the status the entering guests give it
    // (an earlier click of this operation wrote it) and a status only the
    // check-in and the room change give (another desk's guests came in: the
    // beds decide); else whether the 可售房态 lack it. Outside the board an
    // empty status reads as 空房. std::nullopt when the 可售房态 could not be
    // read: nothing is decided then. The category is read once, when a status
    // first asks for it.
    std::optional<bool> soldOut(ProtocolApi& api, const QString& now, const QString& listed, const QString& own);

private:
    std::optional<QStringList> m_sellable;
};

}  // namespace hostra
