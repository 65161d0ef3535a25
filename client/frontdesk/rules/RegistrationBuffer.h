// The text one registration works on: one element per room, named by the
// room number, holding that room's stay record (its guest elements 客人01, …
// for the beds being registered). Rooms and guests are reached by position,
// as two integers counted from 1, whatever the elements' names.
//
// The buffer carries the driver that owns it (the check-in desk or the room
// change), so neither driver reads, prunes or clears the other's.
#pragma once

#include "client/frontdesk/rules/PriceTable.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace hostra {

enum class RegistrationOwner { CheckIn, RoomChange };

// The position of one guest: room and guest, each from 1.
struct GuestPosition {
    int room = 1;
    int guest = 1;
    friend bool operator==(const GuestPosition&, const GuestPosition&) = default;
    // "r.g", for showing only.
    QString text() const;
};

class RegistrationBuffer {
public:
    static constexpr int kMaxRooms = 1000;

    RegistrationBuffer() = default;
    explicit RegistrationBuffer(RegistrationOwner owner, QString text = {})
        : m_owner(owner), m_text(std::move(text)) {}

    RegistrationOwner owner() const { return m_owner; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    void clear() { m_text.clear(); }

    int roomCount() const;
    // The room element's name (the room number); "" outside.
    QString roomName(int room) const;
    // The room's stay record; "" outside.
    QString stayRecord(int room) const;
    int guestCount(int room) const;
    // The guest element's name ("客人01" …); "" outside.
    QString guestName(int room, int guest) const;
    // The guest block; "" outside or for an empty element.
    QString guestBlock(int room, int guest) const;
    // Whether the position names an element whose block is not empty (what
    // the form can show).
    bool hasGuest(GuestPosition at) const;
    // Replaces the guest element's block; false when the position names no
    // element.
    bool setGuestBlock(GuestPosition at, const QString& block);

    // Every 结账号 held by a guest of the buffer.
    QSet<QString> folioNumbers() const;
    // Whether a guest other than the one at the position holds a 客人姓名.
    bool anyOtherNamedGuest(GuestPosition except) const;

    // The quick registration: the first guest element of every room after
    // the first is filled from the first room's first guest (QuickFillGuest)
    // unless it is complete already.
    void quickFill();

private:
    RegistrationOwner m_owner = RegistrationOwner::CheckIn;
    QString m_text;
};

}  // namespace hostra
