#include "client/reports/rules/BoardRooms.h"

#include "client/frontdesk/rules/RoomBoardModel.h"

namespace hostra::reports {

QList<QStringList> RoomBoardRooms::Rooms()
{
    // The legend names the default vacant state, as when the board opens.
    RoomBoardModel model(m_api);
    model.Open();
    return model.Reload().rows;
}

}  // namespace hostra::reports
