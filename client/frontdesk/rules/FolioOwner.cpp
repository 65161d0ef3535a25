/*
 * Finds the paying guest and room behind a folio number, either in the register's record or in a
 * registration still being filled in. ReadFolioOwner checks the number, fetches the record and
 * hands it to FolioOwnerOf, which walks its rooms and beds. RegistrationFolioOwner does the same
 * kind of search over the buffer without a request. Both searches stop at the first match, so the
 * order of rooms and beds decides between several paying guests.
 */
#include "client/frontdesk/rules/FolioOwner.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QStringList>

namespace hostra {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;

const QString kBasicInfo = QStringLiteral("基本信息");
const QString kName = QStringLiteral("客人姓名");
const QString kPaying = QStringLiteral("付费客人");
const QString kIdNumber = QStringLiteral("证件号码");
// No folio holds more rooms or beds than the register's own readers look at.
constexpr int kElementLimit = 1000;

bool Paying(const QString& bedBlock) { return tavo::Val(GetTagValue(bedBlock, kPaying)) > 0; }

// Lists the tag names at one level of the text, stopping at the first position without a name.
QStringList Names(const QString& text)
{
    QStringList names;
    for (int n = 1; n <= kElementLimit; ++n) {
        const QString name = GetTagNameAt(text, n);
        if (name.isEmpty())
            break;
        names.append(name);
    }
    return names;
}

}  // namespace

FolioOwner FolioOwnerOf(const QString& record)
{
    FolioOwner owner;
    owner.outcome = FolioOwner::Outcome::Found;
    const QString basic = GetTagValue(record, kBasicInfo);
    owner.guest = tavo::TrimBlanks(GetTagValue(basic, kName));
    const QString payerId = tavo::TrimBlanks(GetTagValue(basic, kIdNumber));
    QStringList rooms;
    for (const QString& room : Names(record)) {
        const QString beds = GetTagValue(record, room);
        // 基本信息 stands beside the rooms at the top level of the record, so it has to be skipped
        // here; a room with no beds left is not listed either.
        if (room == kBasicInfo || tavo::TrimBlanks(beds).isEmpty())
            continue;
        rooms.append(room);
        for (const QString& bed : Names(beds)) {
            const QString block = GetTagValue(beds, bed);
            if (!Paying(block))
                continue;
            const QString name = tavo::TrimBlanks(GetTagValue(block, kName));
            // Without 基本信息 the first paying guest of a room owns the folio.
            if (owner.guest.isEmpty())
                owner.guest = name;
            // The ID number tells namesakes apart: if 基本信息 gives one, a paying guest of the same
            // name with another number does not match and the search goes on. Without one, the
            // name alone decides.
            if (name == owner.guest && (payerId.isEmpty() || tavo::TrimBlanks(GetTagValue(block, kIdNumber)) == payerId)) {
                owner.room = room;
                return owner;
            }
        }
    }
    // Reached when no paying guest matched; rooms by now holds every room that has beds, so 301
    // and 302 give 301、302.
    owner.room = rooms.join(QStringLiteral("、"));
    return owner;
}

QString FolioRegisterDatabase()
{
    const ParameterTexts& texts = ParaTexts();
    return texts.Text(QStringLiteral("KzxxLj")) + texts.Text(QStringLiteral("Jzhxx"));
}

FolioOwner ReadFolioOwner(ProtocolApi& api, const QString& folio)
{
    FolioOwner owner;
    // Checked before the read, so a malformed number costs no request and counts as a folio that
    // does not exist.
    if (!FolioNumber::valid(folio)) {
        owner.outcome = FolioOwner::Outcome::NotFound;
        return owner;
    }
    const CheckedRead read = ReadChecked(api, FolioRegisterDatabase(), kFolioRegisterItem, folio);
    switch (read.outcome) {
    case ReadOutcome::Found:
        return FolioOwnerOf(read.value);
    case ReadOutcome::Missing:
        owner.outcome = FolioOwner::Outcome::NotFound;
        return owner;
    // The owner still has its initial outcome, Failed, so an unreadable register is kept apart
    // from a folio that is not there.
    case ReadOutcome::Failed:
        break;
    }
    return owner;
}

FolioOwner RegistrationFolioOwner(const RegistrationBuffer& buffer, const QString& folio, GuestPosition except)
{
    FolioOwner owner;
    owner.outcome = FolioOwner::Outcome::NotFound;
    const int rooms = buffer.roomCount();
    for (int r = 1; r <= rooms; ++r) {
        const int guests = buffer.guestCount(r);
        for (int g = 1; g <= guests; ++g) {
            const QString block = buffer.guestBlock(r, g);
            // The guest at except is skipped so that a guest's own block is not reported as the
            // owner. The block's number is trimmed but folio is compared as given, so the caller
            // passes it without blanks.
            if (GuestPosition{r, g} == except || !Paying(block) ||
                tavo::TrimBlanks(GetTagValue(block, QStringLiteral("结账号"))) != folio)
                continue;
            owner.outcome = FolioOwner::Outcome::Found;
            owner.guest = tavo::TrimBlanks(GetTagValue(block, kName));
            owner.room = buffer.roomName(r);
            return owner;
        }
    }
    return owner;
}

}  // namespace hostra
