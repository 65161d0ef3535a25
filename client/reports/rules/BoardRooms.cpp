#include "client/reports/rules/BoardRooms.h"

#include "client/core/ReadFailureWatch.h"
#include "client/frontdesk/rules/RoomBoardModel.h"

namespace hostra::reports {

QList<QStringList> RoomBoardRooms::Rooms()
{
    // The legend names the default vacant state, as when the board opens.
    // The board's reads are watched: a report never counts a board that
    // could not be read whole.
    ReadFailureWatch watch(m_api);
    RoomBoardModel model(watch);
    model.Open();
    QList<QStringList> rows = model.Reload().rows;
    m_answered = !watch.failed();
    return rows;
}

}  // namespace hostra::reports
