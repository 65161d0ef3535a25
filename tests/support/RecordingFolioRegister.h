// A recording folio register for the front desk's tests; header only, over
// hostra_frontdesk_rules.
#pragma once

#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

namespace hostra::test {

class RecordingFolioRegister final : public FolioRegisterApi {
public:
    QList<QPair<QString, QString>> entered;  // (stay record, room)
    QList<QPair<QString, QString>> removed;  // (folio, room)
    QList<QPair<QString, QString>> moved;    // (stay record, room) entered into open folios
    QList<QPair<QString, QString>> withdrawn;  // (stay record, room)
    int moveResult = kRegisterEntered;         // what entering moved guests answers
    QList<QPair<QString, QString>> returned;  // (stay record, room) entered again into open folios
    int returnResult = kRegisterEntered;       // what entering them again answers
    bool withdrawResult = true;                // what withdrawing answers
    QStringList folios;                      // what LoadJzhQd lists
    int enterResult = kRegisterEntered;      // what entering answers
    bool removeResult = true;                // what removing answers
    QStringList closed;                      // settled folios
    QStringList unreadable;                  // folios whose state cannot be read
    QStringList asked;                       // FolioStatus's folios, in order
    // What FolioGuestsNow answers, by folio and room ("folio|room" -> the
    // names listed there); while it is empty every guest counts as listed.
    // A folio in `unreadable` gets no answer.
    QMap<QString, QStringList> listed;
    QStringList listingsAsked;               // FolioGuestsNow's folios, in order

    RecordingFolioRegister() { SetFolioRegister(this); }
    ~RecordingFolioRegister() override { SetFolioRegister(nullptr); }

    int UpdateJzhByRmRec(const QString& stay, const QString& room) override
    {
        entered.append({stay, room});
        return enterResult;
    }
    int EnterIntoOpenFolios(const QString& stay, const QString& room) override
    {
        moved.append({stay, room});
        return moveResult;
    }
    int ReturnIntoOpenFolios(const QString& stay, const QString& room) override
    {
        returned.append({stay, room});
        return returnResult;
    }
    bool WithdrawGuests(const QString& stay, const QString& room, QList<FolioKeptOpen>* = nullptr) override
    {
        withdrawn.append({stay, room});
        return withdrawResult;
    }
    bool DelRmFromJzh(const QString& folio, const QString& room) override
    {
        removed.append({folio, room});
        return removeResult;
    }
    QStringList LoadJzhQd(bool* answered = nullptr) override
    {
        if (answered)
            *answered = true;
        return folios;
    }
    FolioListing FolioGuestsNow(const QString& folio) override
    {
        listingsAsked.append(folio);
        if (unreadable.contains(folio))
            return FolioListing{false, false, {}};
        if (listed.isEmpty())
            return FolioListing{true, true, {}};
        FolioListing listing;
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            if (it.key().section(QLatin1Char('|'), 0, 0) == folio)
                listing.rooms.insert(it.key().section(QLatin1Char('|'), 1), it.value());
        return listing;
    }
    FolioStanding FolioStatus(const QString& folio) override
    {
        asked.append(folio);
        if (unreadable.contains(folio))
            return FolioStanding::Unknown;
        if (folios.contains(folio))
            return FolioStanding::Open;
        return closed.contains(folio) ? FolioStanding::Closed : FolioStanding::Unused;
    }
};

}  // namespace hostra::test
