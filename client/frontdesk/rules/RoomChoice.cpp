/*
 * Moves room rows between the vacant and the chosen list, signalling only after both lists are
 * updated, so that a slot reads the new state.
 */
#include "client/frontdesk/rules/RoomChoice.h"

namespace hostra {

QStringList RoomChoice::chosenRooms() const
{
    QStringList rooms;
    for (const RoomRow& row : m_chosen)
        rooms << row.room;
    return rooms;
}

void RoomChoice::reset(QList<RoomRow> vacant)
{
    m_vacant = std::move(vacant);
    const bool hadChosen = !m_chosen.isEmpty();
    m_chosen.clear();
    if (hadChosen)
        emit chosenChanged();
}

int RoomChoice::choose(int row)
{
    return move(m_vacant, m_chosen, row);
}

int RoomChoice::giveBack(int row)
{
    return move(m_chosen, m_vacant, row);
}

int RoomChoice::move(QList<RoomRow>& from, QList<RoomRow>& to, int row)
{
    if (row < 0 || row >= from.size())
        return -1;
    to.append(from.takeAt(row));
    SortRoomRows(to);
    emit chosenChanged();
    if (from.isEmpty())
        return -1;
    // The next row has slid into the freed place; after the last one the selection steps back: row
    // 2 of three leaves two rows, giving 1.
    return qMin(row, int(from.size()) - 1);
}

void RoomChoice::keepChosen(const QStringList& rooms)
{
    QList<RoomRow> kept;
    for (const RoomRow& row : m_chosen) {
        if (rooms.contains(row.room))
            kept.append(row);
    }
    // Filtering only removes rows, so an equal size means nothing changed and no signal is due.
    // Rows dropped here do not return to the vacant list.
    if (kept.size() == m_chosen.size())
        return;
    m_chosen = kept;
    emit chosenChanged();
}

QString RoomCount(const QList<RoomRow>& rows)
{
    return QString::number(rows.size());
}

}  // namespace hostra
