// The rooms a live occupancy report counts: one row per room in the eight
// columns of the room-status board (RoomBoardModel.h's BoardColumn), as a
// reload of the board gives them, with no guest count for vacant-like
// states. The report gets its own copy, so a board the operator has open is
// neither refreshed nor reordered.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QStringList>

namespace hostra::reports {

class BoardRooms {
public:
    virtual ~BoardRooms() = default;
    virtual QList<QStringList> Rooms() = 0;
    // Whether the last Rooms() read everything it needed: false when a read
    // got no answer, so that the rows may lack rooms, guests or statuses.
    virtual bool Answered() const { return true; }
};

// The rooms as the board's model reloads them from the rooms' records.
class RoomBoardRooms final : public BoardRooms {
public:
    explicit RoomBoardRooms(ProtocolApi& api) : m_api(api) {}
    QList<QStringList> Rooms() override;
    bool Answered() const override { return m_answered; }

private:
    ProtocolApi& m_api;
    bool m_answered = true;
};

}  // namespace hostra::reports
