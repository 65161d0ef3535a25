// The check-in desk's two room lists: the rooms that can take guests and the
// rooms chosen for the party. Moving a room keeps both in room order and
// tells the row to select next, so repeated moves take the following rooms
// one by one. Every change of the chosen rooms is signalled at once, so the
// registration is pruned to them before anything else can read it.
#pragma once

#include "client/frontdesk/rules/RoomRecordService.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace hostra {

class RoomChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<RoomRow>& vacant() const { return m_vacant; }
    const QList<RoomRow>& chosen() const { return m_chosen; }
    QStringList chosenRooms() const;

    // A refresh: the vacant rooms anew, no room chosen.
    void reset(QList<RoomRow> vacant);
    // Moves the row (from 0) of one list to the other; returns the row of the
    // source to select next, -1 when the source is empty or the row is
    // outside (then nothing moves).
    int choose(int row);
    int giveBack(int row);
    // The chosen rooms after a commit took some of them.
    void keepChosen(const QStringList& rooms);

signals:
    void chosenChanged();

private:
    int move(QList<RoomRow>& from, QList<RoomRow>& to, int row);

    QList<RoomRow> m_vacant;
    QList<RoomRow> m_chosen;
};

// The counter text of a list: its number of rows, "#0".
QString RoomCount(const QList<RoomRow>& rows);

}  // namespace hostra
