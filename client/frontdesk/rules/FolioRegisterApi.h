// The folio register as the front desk uses it: entering a room's registered
// guests into their folios, taking a room out of a folio, the open folio
// numbers and where a folio number stands. The folios subsystem implements it
// and binds its own when it registers; until then the stand-in enters nothing
// and lists no folio.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

// What entering a room's guests came to.
inline constexpr int kRegisterEntered = 0;  // every complete guest stands in its folio
inline constexpr int kRegisterFailed = 1;   // a read or a write failed: the same call completes it
inline constexpr int kRegisterUnfit = 2;    // a room, folio or bed no tag can hold: that guest is left out
inline constexpr int kRegisterClosed = 3;   // a guest's folio is not open (settled meanwhile): not entered
inline constexpr int kRegisterTaken = 4;    // a new folio's number stands for another desk's folio: not entered
// Where a folio number stands: in the register (open), never registered (a
// new folio), settled and out of the register (closed), or not known (the
// register could not be read).
enum class FolioStanding { Open, Unused, Closed, Unknown };

// The guests a folio lists, room by room, as the register stands now.
struct FolioListing {
    bool answered = true;   // false: the register could not be read, so nothing is known
    bool everyone = false;  // no register to ask (the stand-in): every guest counts as listed
    // Each room the folio names -> the 客人姓名 of its bed entries; none for
    // a folio not open.
    QMap<QString, QStringList> rooms;
    bool lists(const QString& room, const QString& name) const
    {
        return everyone || rooms.value(room).contains(name);
    }
};

// A folio a take-back left open because money was posted on it meanwhile:
// each entry as the clerk knows it ("现金押金 500.00", "酒水 70.00").
struct FolioKeptOpen {
    QString folio;
    QStringList posted;
};

class FolioRegisterApi {
public:
    virtual ~FolioRegisterApi() = default;
    // Makes the new folios of the stay record's complete guest blocks
    // (客人01..客人10), each with those of its guests under the room: the
    // folio's number is claimed by a compare-and-set over the absent
    // register record, so a number another desk made too is never shared.
    // kRegisterEntered; kRegisterFailed when a claim could not be written
    // or settled (it may stand: the same call settles it); kRegisterTaken
    // when a number stands for another folio (nothing entered there: the
    // check-in takes another number); else kRegisterUnfit when a guest
    // could not be entered. A record that stands is this check-in's own only
    // while it holds one of these guests in this room (a claim whose answer
    // was lost): the guests then enter it, and entering them again changes
    // nothing. Call it for one folio at a time to know which was taken.
    virtual int UpdateJzhByRmRec(const QString& stay, const QString& room) = 0;
    // As UpdateJzhByRmRec for guests who move between rooms: a folio that is
    // not open is never made anew (its guests have left); kRegisterClosed
    // when a guest's folio was not open, the others entered.
    virtual int EnterIntoOpenFolios(const QString& stay, const QString& room) = 0;
    // As EnterIntoOpenFolios, for guests going back into a room that may
    // have been taken out of their folio: a bed whose entry stands is kept
    // as it is, only a missing one is entered.
    virtual int ReturnIntoOpenFolios(const QString& stay, const QString& room) = 0;
    // Takes back what UpdateJzhByRmRec entered for the stay's guests when
    // the room could not take them: a bed entry that is still the guest's,
    // and 基本信息 when it is, leave the folio; a folio left with nothing
    // had only them and leaves the register without being closed, unless
    // something stands on it (a deposit, a credit or a charge posted
    // meanwhile, read under the folio's claim): it then keeps its record
    // with 基本信息, open, and is named in `keptOpen`. True once none of
    // them stands in the register.
    virtual bool WithdrawGuests(const QString& stay, const QString& room,
                                QList<FolioKeptOpen>* keptOpen = nullptr) = 0;
    // Removes the room from the folio; true once the folio no longer holds
    // it (also when it never did), false when the register could not be read
    // or written.
    virtual bool DelRmFromJzh(const QString& folio, const QString& room) = 0;
    // The open folio numbers, in the order the server lists them, and
    // whether the register was read (answered false: the list is empty
    // because nothing is known, not because no folio is open).
    virtual QStringList LoadJzhQd(bool* answered = nullptr) = 0;
    // Where the folio stands now.
    virtual FolioStanding FolioStatus(const QString& folio) = 0;
    // The rooms the folio names as the register stands now (none for a
    // folio not open); std::nullopt when the register could not be read.
    virtual std::optional<QStringList> FolioRoomsNow(const QString& folio)
    {
        (void)folio;
        return QStringList();
    }
    // The guests the folio lists in each room as the register stands now
    // (FolioListing). A register kept nowhere lists every guest.
    virtual FolioListing FolioGuestsNow(const QString& folio)
    {
        (void)folio;
        return FolioListing{true, true, {}};
    }
    // The same for several folios at once, each as FolioGuestsNow gives it:
    // folio -> its listing. A register may read itself once for many.
    virtual QMap<QString, FolioListing> FolioGuestsOf(const QStringList& folios)
    {
        QMap<QString, FolioListing> listings;
        for (const QString& folio : folios)
            if (!listings.contains(folio))
                listings.insert(folio, FolioGuestsNow(folio));
        return listings;
    }
    // The protocol the calls go through from here on (nullptr: the
    // program's); returns the one named before. An operation holding folio
    // claims names the claims' own, so that the register's writes renew them
    // when due and are refused once one is lost.
    virtual ProtocolApi* UseProtocol(ProtocolApi* protocol)
    {
        (void)protocol;
        return nullptr;
    }
};

// The register's calls go through `api` while this lives.
class RegisterThrough {
public:
    RegisterThrough(FolioRegisterApi& folios, ProtocolApi& api) : m_folios(folios), m_before(folios.UseProtocol(&api))
    {
    }
    ~RegisterThrough() { m_folios.UseProtocol(m_before); }
    RegisterThrough(const RegisterThrough&) = delete;
    RegisterThrough& operator=(const RegisterThrough&) = delete;

private:
    FolioRegisterApi& m_folios;
    ProtocolApi* m_before;
};

// The stand-in: nothing is entered, no folio is listed.
class NoFolioRegister final : public FolioRegisterApi {
public:
    int UpdateJzhByRmRec(const QString&, const QString&) override { return kRegisterEntered; }
    int EnterIntoOpenFolios(const QString&, const QString&) override { return kRegisterEntered; }
    int ReturnIntoOpenFolios(const QString&, const QString&) override { return kRegisterEntered; }
    bool WithdrawGuests(const QString&, const QString&, QList<FolioKeptOpen>* = nullptr) override { return true; }
    bool DelRmFromJzh(const QString&, const QString&) override { return true; }
    QStringList LoadJzhQd(bool* answered = nullptr) override
    {
        if (answered)
            *answered = true;
        return {};
    }
    FolioStanding FolioStatus(const QString&) override { return FolioStanding::Unused; }
};

// The program's register: the one last bound, else a NoFolioRegister.
// Binding nullptr restores the stand-in; a bound object must outlive its
// binding.
FolioRegisterApi& FolioRegister();
void SetFolioRegister(FolioRegisterApi* folios);

}  // namespace hostra
