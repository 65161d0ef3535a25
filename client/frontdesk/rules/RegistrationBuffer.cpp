/*
 * Gives access by position to rooms and guests that live in one tagged string. A read goes from
 * the room's name to its stay record, then to the guest's name and block, and parses the text anew
 * each time; no positions are cached, so an edit shows in the next call. Writes go the other way,
 * through setGuestBlock, which rebuilds the stay record and then the whole text. The searches and
 * the quick fill are loops over these accessors.
 */
#include "client/frontdesk/rules/RegistrationBuffer.h"

#include "client/frontdesk/rules/GuestBlock.h"
#include "shared/text/TaggedText.h"

namespace hostra {

using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;
using tavo::GetTagValue;

namespace {

// A usable element: a name that is not a closing tag. The buffer is the
// registration's own text, never a reply: a room numbered ERROR is a room.
bool IsElementName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('/'));
}

// Counting stops at the first unusable name, so an element behind it is not counted even if its
// own name is good.
int CountElements(const QString& text, int most)
{
    int n = 0;
    while (n < most && IsElementName(GetTagNameAt(text, n + 1)))
        ++n;
    return n;
}

}  // namespace

QString GuestPosition::text() const { return QString::number(room) + QLatin1Char('.') + QString::number(guest); }

int RegistrationBuffer::roomCount() const { return CountElements(m_text, kMaxRooms); }

QString RegistrationBuffer::roomName(int room) const
{
    if (room < 1 || room > kMaxRooms)
        return {};
    const QString name = GetTagNameAt(m_text, room);
    return IsElementName(name) ? name : QString();
}

QString RegistrationBuffer::stayRecord(int room) const
{
    const QString name = roomName(room);
    return name.isEmpty() ? QString() : GetTagValue(m_text, name);
}

int RegistrationBuffer::guestCount(int room) const { return CountElements(stayRecord(room), 1000); }

QString RegistrationBuffer::guestName(int room, int guest) const
{
    if (guest < 1)
        return {};
    const QString stay = stayRecord(room);
    if (stay.isEmpty())
        return {};
    const QString name = GetTagNameAt(stay, guest);
    return IsElementName(name) ? name : QString();
}

QString RegistrationBuffer::guestBlock(int room, int guest) const
{
    // "" stands both for a missing element and for an empty one; guestName tells the two apart.
    const QString name = guestName(room, guest);
    return name.isEmpty() ? QString() : GetTagValue(stayRecord(room), name);
}

bool RegistrationBuffer::hasGuest(GuestPosition at) const
{
    return !guestBlock(at.room, at.guest).isEmpty();
}

bool RegistrationBuffer::setGuestBlock(GuestPosition at, const QString& block)
{
    const QString room = roomName(at.room);
    const QString guest = guestName(at.room, at.guest);
    // An empty block is refused because SetTagValue removes an element given an empty value, which
    // would shift the positions of the guests after it.
    if (room.isEmpty() || guest.isEmpty() || block.isEmpty())
        return false;
    // Inside out: the block goes into the stay record first, then the record into the text under
    // the room's name. Both names were taken before the edit.
    const QString stay = SetTagValue(stayRecord(at.room), guest, block);
    m_text = SetTagValue(m_text, room, stay);
    return true;
}

QSet<QString> RegistrationBuffer::folioNumbers() const
{
    QSet<QString> numbers;
    const int rooms = roomCount();
    for (int r = 1; r <= rooms; ++r) {
        const int guests = guestCount(r);
        for (int g = 1; g <= guests; ++g) {
            // Guests who share a folio add it once, and blanks around the number do not make it a
            // second one.
            const QString folio = GetTagValue(guestBlock(r, g), QStringLiteral("结账号")).trimmed();
            if (!folio.isEmpty())
                numbers.insert(folio);
        }
    }
    return numbers;
}

bool RegistrationBuffer::anyOtherNamedGuest(GuestPosition except) const
{
    const int rooms = roomCount();
    for (int r = 1; r <= rooms; ++r) {
        const int guests = guestCount(r);
        for (int g = 1; g <= guests; ++g) {
            // The guest is left out by position, not by name, so a namesake elsewhere still
            // counts.
            if (GuestPosition{r, g} == except)
                continue;
            if (!GetTagValue(guestBlock(r, g), QStringLiteral("客人姓名")).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

void RegistrationBuffer::quickFill()
{
    // A copy taken before the loop, since each round rewrites m_text. Without a first guest there
    // is nothing to hand on and the rooms stay untouched.
    const QString templ = guestBlock(1, 1);
    if (templ.isEmpty())
        return;
    const int rooms = roomCount();
    for (int r = 2; r <= rooms; ++r) {
        // The room's first guest element, whatever its name: in a shared room
        // whose bed 1 is taken there is no 客人01, and none may be made.
        const QString target = guestBlock(r, 1);
        // An existing but empty element is filled, as its check reports a missing name. A missing
        // element also reads as an empty block, so the test on the name is what skips such a room.
        if (guestName(r, 1).isEmpty() || testKrJbxxFail(target) == 0)
            continue;
        // The element is replaced in place, so the room count and the positions still to come
        // hold. The room number is the room element's own name.
        setGuestBlock({r, 1}, QuickFillGuest(templ, target, roomName(r)));
    }
}

}  // namespace hostra
