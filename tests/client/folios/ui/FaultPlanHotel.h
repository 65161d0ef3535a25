// The small hotel the fault plan's front-desk and folio scenarios start from:
//   101, 102  rooms of folio F1 (张三 pays, 李四), billed as whole rooms,
//             settled by the audit up to 2027-03-09; F1 holds a 500.00
//             deposit and a 120.00 lunch; 张三 has a guest history already;
//   103       a room billed guest by guest: 王五 and 赵六 of folio F2, who
//             arrived on 2027-03-09 at 09:00;
//   201, 202  free double rooms;
//   F0        an open folio that holds no room any more.
// The clock stands at 2027-03-09 12:30 unless a scenario sets it.
#pragma once

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FaultPlan.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace hostra::test::faults {

inline const QString kF0 = QStringLiteral("270307100000");
inline const QString kF1 = QStringLiteral("270308150000");
inline const QString kF2 = QStringLiteral("270309090000");
inline const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

inline void Entries(ProtocolApi& api, const QString& category, const QStringList& values)
{
    api.CreateDatabase(kCategories);
    api.CreateItem(kCategories, category, QString());
    for (int n = 0; n < values.size(); ++n)
        ASSERT_EQ(api.WriteRecord(kCategories, category, QStringLiteral("记录%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                                  QStringLiteral("<内容>%1</内容>").arg(values.at(n))),
                  0);
}

// A complete guest block.
inline QString HotelGuest(const QString& name, const QString& folio, const QString& room, int bed,
                          const QString& status, const QString& arrived, const QString& settled,
                          const QString& price = QStringLiteral("180"), bool paying = false)
{
    QString block;
    const QList<QPair<QString, QString>> fields{{QStringLiteral("房间号"), room},
                                                {QStringLiteral("客人姓名"), name},
                                                {QStringLiteral("证件种类"), QStringLiteral("外国护照")},
                                                {QStringLiteral("证件号码"), QStringLiteral("E00%1%2").arg(room).arg(bed)},
                                                {QStringLiteral("结账号"), folio},
                                                {QStringLiteral("床位"), QString::number(bed)},
                                                {QStringLiteral("房态"), status},
                                                {QStringLiteral("客房类型"), QStringLiteral("标准间")},
                                                {QStringLiteral("确认房价"), price},
                                                {QStringLiteral("入住日期"), arrived.left(10)},
                                                {QStringLiteral("入住时间"), arrived.mid(11)},
                                                {QStringLiteral("结算日期"), settled},
                                                {QStringLiteral("付费客人"), paying ? QStringLiteral("1") : QString()}};
    for (const auto& [tag, value] : fields)
        block = tavo::ClientTag::SetTagValue(block, tag, value);
    return block;
}

inline QString Slot(int slot, const QString& block)
{
    return QStringLiteral("<客人%1>%2</客人%1>").arg(slot, 2, 10, QLatin1Char('0')).arg(block);
}

inline void HotelRoom(ProtocolApi& api, const QString& room, const QString& status, int guests, int beds)
{
    GetKfjbxx(api, room);
    QString record = QStringLiteral("<房间号>%1</房间号><楼层号>%2</楼层号><客房类型>标准间</客房类型><床位数>%3</床位数>"
                                    "<电话号码>8%1</电话号码><房态>%4</房态>")
                         .arg(room, room.left(1))
                         .arg(beds)
                         .arg(status);
    if (guests > 0)
        record += QStringLiteral("<住客数>%1</住客数>").arg(guests);
    ASSERT_EQ(SetKfjbxx(api, room, record), 0);
}

inline void HotelStay(ProtocolApi& api, const QString& room, const QString& stay)
{
    const QString db = RoomStayDatabase(room);
    api.CreateDatabase(db);
    api.CreateItem(db, hostra::kRoomStayItem, QString());
    ASSERT_EQ(api.WriteRecord(db, QString(), hostra::kRoomStayItem, stay), 0);
}

inline void HotelFolio(ProtocolApi& api, const QString& folio, const QString& record)
{
    const QString db = folios::FolioRegisterDb();
    api.CreateDatabase(db);
    api.CreateItem(db, folios::kRegisterItem, QString());
    ASSERT_EQ(api.WriteRecord(db, folios::kRegisterItem, folio, record), 0);
}

inline void HotelCharge(PlanRun& run, const QString& folio, folios::ChargeKind kind, const QString& record)
{
    folios::JournalBacklog backlog;
    ASSERT_EQ(folios::ChargeLedger(run.inspector(), run.login(), run.clock(), backlog)
                  .SaveBills(folio, int(kind), record)
                  .code(),
              0);
}

inline QString BedEntry(const QString& name, const QString& paying = QString())
{
    QString entry = QStringLiteral("<客人姓名>%1</客人姓名><散住>0</散住>").arg(name);
    if (!paying.isEmpty())
        entry += QStringLiteral("<付费客人>%1</付费客人>").arg(paying);
    return entry;
}

inline void BuildHotel(PlanRun& run)
{
    ProtocolApi& api = run.inspector();
    run.clock().set(QDateTime(QDate(2027, 3, 8), QTime(15, 0)));
    Entries(api, QStringLiteral("使用后房态"), {QStringLiteral("待扫"), QStringLiteral("空房")});
    Entries(api, QStringLiteral("支付方式"), {QStringLiteral("现金"), QStringLiteral("支票")});
    Entries(api, QStringLiteral("结算房态"), {QStringLiteral("住房"), QStringLiteral("散客")});
    Entries(api, QStringLiteral("信用保证种类"), {QStringLiteral("现金押金"), QStringLiteral("担保")});
    Entries(api, QStringLiteral("餐饮娱乐服务种类"), {QStringLiteral("中餐"), QStringLiteral("酒水")});
    Entries(api, QStringLiteral("结算地点"), {QStringLiteral("餐厅")});
    Entries(api, QStringLiteral("计量单位"), {QStringLiteral("份")});
    api.CreateItem(kCategories, QStringLiteral("客房类型"), QString());
    ASSERT_EQ(api.WriteRecord(kCategories, QStringLiteral("客房类型"), QStringLiteral("记录01"),
                              QStringLiteral("<内容>标准间</内容><房价>180</房价>")),
              0);

    HotelRoom(api, QStringLiteral("101"), QStringLiteral("住房"), 1, 2);
    HotelRoom(api, QStringLiteral("102"), QStringLiteral("住房"), 1, 2);
    HotelRoom(api, QStringLiteral("103"), QStringLiteral("散客"), 2, 3);
    HotelRoom(api, QStringLiteral("201"), QStringLiteral("空房"), 0, 2);
    HotelRoom(api, QStringLiteral("202"), QStringLiteral("空房"), 0, 2);

    const QString settled = QStringLiteral("2027-03-09");
    const QString arrived = QStringLiteral("2027-03-08 15:00");
    HotelStay(api, QStringLiteral("101"),
              Slot(1, HotelGuest(QStringLiteral("张三"), kF1, QStringLiteral("101"), 1, QStringLiteral("住房"), arrived,
                                 settled, QStringLiteral("180"), true)));
    // 李四's register entry as a check-in makes it from the stay: the room
    // change's undoing puts back that very entry.
    const QString liSi =
        HotelGuest(QStringLiteral("李四"), kF1, QStringLiteral("102"), 1, QStringLiteral("住房"), arrived, settled,
                   QStringLiteral("160"));
    HotelStay(api, QStringLiteral("102"), Slot(1, liSi));
    const QString morning = QStringLiteral("2027-03-09 09:00");
    HotelStay(api, QStringLiteral("103"),
              Slot(1, HotelGuest(QStringLiteral("王五"), kF2, QStringLiteral("103"), 1, QStringLiteral("散客"), morning,
                                 QString(), QStringLiteral("90"), true)) +
                  Slot(2, HotelGuest(QStringLiteral("赵六"), kF2, QStringLiteral("103"), 2, QStringLiteral("散客"),
                                     morning, QString(), QStringLiteral("80"))));
    for (const QString& room : {QStringLiteral("201"), QStringLiteral("202")})
        HotelStay(api, room, QString());

    HotelFolio(api, kF1,
               QStringLiteral("<101><床位01>%1</床位01></101>\r\n<基本信息>%1</基本信息>\r\n<102><床位01>%2</床位01></102>")
                   .arg(BedEntry(QStringLiteral("张三"), QStringLiteral("1")), folios::BedBlock(liSi)));
    HotelFolio(api, kF2,
               QStringLiteral("<103><床位01>%1</床位01>\r\n<床位02>%2</床位02></103>\r\n<基本信息>%1</基本信息>")
                   .arg(BedEntry(QStringLiteral("王五"), QStringLiteral("1")), BedEntry(QStringLiteral("赵六"))));
    HotelFolio(api, kF0, QStringLiteral("<基本信息>%1</基本信息>").arg(BedEntry(QStringLiteral("孙七"), "1")));

    const QString clerk = QStringLiteral("<经办单位>前台</经办单位><经办人>收银员</经办人>");
    HotelCharge(run, kF1, folios::ChargeKind::Deposit,
                QStringLiteral("<信用保证种类>现金押金</信用保证种类><支付方式>现金</支付方式><客人>张三</客人>"
                               "<日期>2027-03-08</日期><时间>15:10:00</时间><实收金额>500.00</实收金额>") +
                    clerk);
    HotelCharge(run, kF1, folios::ChargeKind::Catering,
                QStringLiteral("<费用名称>中餐</费用名称><结算地点>餐厅</结算地点><房间号>101</房间号><客人>张三</客人>"
                               "<日期>2027-03-08</日期><时间>19:00:00</时间><金额>120.00</金额>") +
                    clerk);
    HotelCharge(run, kF2, folios::ChargeKind::Deposit,
                QStringLiteral("<信用保证种类>担保</信用保证种类><支付方式>支票</支付方式><客人>王五</客人>"
                               "<日期>2027-03-09</日期><时间>09:10:00</时间><信用金额>1000.00</信用金额>") +
                    clerk);

    // 张三 stayed before: his history lists an earlier folio.
    const QString history = folios::GuestHistoryDb(QStringLiteral("外国护照"), QStringLiteral("E001011"));
    api.CreateDatabase(history);
    api.CreateItem(history, folios::kGuestHistoryItem, QString());
    ASSERT_EQ(api.WriteRecord(history, folios::kGuestHistoryItem, QStringLiteral("E001011"),
                              QStringLiteral("<姓名>张三</姓名><证件号码>E001011</证件号码><结账日期>2027-01-05</结账日期>"
                                             "<结账号清单><001>270104120000</001></结账号清单>")),
              0);
    run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(12, 30)));
}

// The records of an item, read whole: key and value.
inline QList<QPair<QString, QString>> ItemRecords(ProtocolApi& api, const QString& db, const QString& item)
{
    const CheckedRead read = ReadChecked(api, db, QString(), item);
    return read.outcome == ReadOutcome::Found ? RecordsOf(read.value) : QList<QPair<QString, QString>>{};
}

// The guests a room's stay holds: name → block.
inline QMap<QString, QString> StayGuests(ProtocolApi& api, const QString& room)
{
    QMap<QString, QString> guests;
    const CheckedRead stay = ReadChecked(api, RoomStayDatabase(room), QString(), hostra::kRoomStayItem);
    for (const auto& [slot, block] : RecordsOf(stay.value)) {
        if (!tavo::TrimBlanks(block).isEmpty())
            guests.insert(tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名"))), block);
    }
    return guests;
}

// Every folio a stay record of the hotel names is open: a folio is never
// closed while one of its guests stays.
inline QStringList ClosedFolioStillHeld(ProtocolApi& api)
{
    QSet<QString> open;
    for (const auto& [folio, record] : ItemRecords(api, folios::FolioRegisterDb(), folios::kRegisterItem))
        open.insert(folio);
    QStringList faults;
    for (const char* room : {"101", "102", "103", "201", "202"}) {
        for (const QString& block : StayGuests(api, QString::fromLatin1(room))) {
            const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号")));
            if (!folio.isEmpty() && !open.contains(folio))
                faults.append(QStringLiteral("room %1 holds %2 of folio %3, which is not open")
                                  .arg(QString::fromLatin1(room), tavo::GetTagValue(block, QStringLiteral("客人姓名")),
                                       folio));
        }
    }
    return faults;
}

// What a folio scenario compares at the end: the four totals of each folio.
inline QStringList FolioTotals(ProtocolApi& api, const QStringList& folioNumbers)
{
    QStringList totals;
    for (const QString& folio : folioNumbers) {
        folios::FolioAccount account(api);
        account.load(folio);
        totals.append(QStringLiteral("%1: 信用%2 实收%3 费用%4 余额%5")
                          .arg(folio, account.credit().toString(), account.received().toString(),
                               account.charges().toString(), account.balance().toString()));
    }
    return totals;
}

// ---- 李四 of F1 moved from 102 (to 202), as the room-change window makes it ----

// The registration re-confirmed on the rooms as they stand.
inline RegistrationBuffer PrepareMove(ProtocolApi& api, LoginState& login, const QString& to)
{
    const RoomRow oldRoom{QStringLiteral("102"), GetKfjbxx(api, QStringLiteral("102"))};
    const RoomRow newRoom{to, GetKfjbxx(api, to)};
    const QString stay = RoomStayService(api, login).GetRmRec(QStringLiteral("102"));
    return RegistrationBuffer(RegistrationOwner::RoomChange,
                              PrepareRoomChange(stay, oldRoom, newRoom, QStringLiteral("空调故障")));
}
inline RegistrationBuffer PrepareMoveTo202(ProtocolApi& api, LoginState& login)
{
    return PrepareMove(api, login, QStringLiteral("202"));
}

// The change committed: Done, or Told when the window told a failure.
inline Reported Move(ProtocolApi& api, LoginState& login, RegistrationBuffer& buffer, const QString& to)
{
    folios::FrontdeskFolioRegister folioRegister;
    const RoomChangeRequest request{QStringLiteral("102"), to, QStringLiteral("空调故障"), QStringLiteral("待扫")};
    return RoomChangeCommit(api, login, folioRegister).run(request, buffer) == RoomChangeCommit::Result::Done
               ? Reported::Done
               : Reported::Told;
}
inline Reported MoveTo202(ProtocolApi& api, LoginState& login, RegistrationBuffer& buffer)
{
    return Move(api, login, buffer, QStringLiteral("202"));
}

// ---- what two desks at once must leave (the two-desk plan) ----

// Amounts of entries, summed by kind: 金额, 实收金额 and 信用金额.
struct EntrySums {
    tavo::Money amount, received, credit;
    bool operator==(const EntrySums& other) const
    {
        return amount == other.amount && received == other.received && credit == other.credit;
    }
    void add(const QString& entry)
    {
        const auto money = [&entry](const char16_t* tag) {
            return tavo::Money::Parse(tavo::GetTagValue(entry, QString::fromUtf16(tag))).value_or(tavo::Money());
        };
        amount = amount.plus(money(u"金额")).value_or(amount);
        received = received.plus(money(u"实收金额")).value_or(received);
        credit = credit.plus(money(u"信用金额")).value_or(credit);
    }
    QString text() const
    {
        return QStringLiteral("金额%1 实收%2 信用%3").arg(amount.toString(), received.toString(), credit.toString());
    }
};

// The rooms whose stay holds a guest while the room's status is not one a
// guest gives it (住房, 散客: the statuses the audit bills): a guest in a
// room shown empty, after use or under repair. It holds after every request
// of every operation, not only once they are done.
inline QStringList GuestsInRoomsShownEmpty(ProtocolApi& api, const QStringList& rooms)
{
    static const QStringList occupied{QStringLiteral("住房"), QStringLiteral("散客")};
    QStringList faults;
    for (const QString& room : rooms) {
        const QString status = tavo::TrimBlanks(tavo::GetTagValue(GetKfjbxx(api, room), kRoomStatusTag));
        const int guests = int(StayGuests(api, room).size());
        if (guests > 0 && !occupied.contains(status))
            faults.append(QStringLiteral("room %1 holds %2 guests and is shown %3").arg(room).arg(guests).arg(status));
    }
    return faults;
}

// The hotel's records as two desks must leave them, whatever order their
// requests met in:
//  - no guest stands in a room whose status is not an occupied one
//    (GuestsInRoomsShownEmpty);
//  - every guest of a stay has an open folio that lists them in that room,
//    and every guest an open folio lists stands in the stay of that room
//    (no guest lost, no settled guest back in a room);
//  - 住客数 is the number of guests of the room's stay, never above 床位数;
//  - no folio of the day's closed folios stands in the register;
//  - a closed folio owes nothing: what it was charged was paid (its balance
//    is the guarantee credit it holds, as a settlement leaves it);
//  - each folio's entries of each kind add up to what the journals hold
//    for it (copies and reversals);
//  - a folio is settled once: one settlement record, one payment;
//  - no guest stands in two rooms, nor is listed by a folio in two;
//  - each night is billed once: one audit fee per guest and night, and no
//    guest settled only up to a night the folio was billed for already
//    (the next audit would bill it again); one check-out room fee per
//    guest, room and day of departure;
//  - every guest released from a room of a settled folio had a fee decided
//    for that departure (his departure record carries it), and a fee that is
//    not nothing stands charged for that room.
inline QStringList HotelInvariants(PlanRun& run, const QStringList& rooms, const QStringList& folioNumbers)
{
    ProtocolApi& api = run.inspector();
    QStringList faults = GuestsInRoomsShownEmpty(api, rooms);
    QMap<QString, QString> open;
    for (const auto& [folio, record] : ItemRecords(api, folios::FolioRegisterDb(), folios::kRegisterItem))
        if (!tavo::TrimBlanks(record).isEmpty())
            open.insert(folio, record);
    const auto guestName = [](const QString& block) {
        return tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("客人姓名")));
    };
    for (const QString& room : rooms) {
        const CheckedRead stayRead = ReadChecked(api, RoomStayDatabase(room), QString(), hostra::kRoomStayItem);
        const QString stay = stayRead.outcome == ReadOutcome::Found ? stayRead.value : QString();
        for (const QString& block : StayGuests(api, room)) {
            const QString folio = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号")));
            bool listed = false;
            for (const auto& [bed, entry] : RecordsOf(tavo::GetTagValue(open.value(folio), room)))
                listed = listed || guestName(entry) == guestName(block);
            if (!open.contains(folio))
                faults.append(QStringLiteral("room %1 holds %2 of folio %3, which is not open")
                                  .arg(room, guestName(block), folio));
            else if (!listed)
                faults.append(QStringLiteral("room %1 holds %2, whom folio %3 does not list there")
                                  .arg(room, guestName(block), folio));
        }
        const QString record = GetKfjbxx(api, room);
        const int guests = StayGuestCount(stay);
        const int counted = int(tavo::Val(tavo::GetTagValue(record, kRoomGuestsTag)));
        const int beds = int(tavo::Val(tavo::GetTagValue(record, QStringLiteral("床位数"))));
        if (counted != guests)
            faults.append(QStringLiteral("room %1 counts %2 guests, its stay holds %3").arg(room).arg(counted).arg(guests));
        if (guests > beds)
            faults.append(QStringLiteral("room %1 holds %2 guests in %3 beds").arg(room).arg(guests).arg(beds));
    }
    for (auto it = open.begin(); it != open.end(); ++it) {
        for (const QString& room : folios::FolioRooms(it.value())) {
            const QMap<QString, QString> staying = StayGuests(api, room);
            for (const auto& [bed, entry] : RecordsOf(tavo::GetTagValue(it.value(), room))) {
                const QString name = guestName(entry);
                const bool there =
                    staying.contains(name) &&
                    tavo::TrimBlanks(tavo::GetTagValue(staying.value(name), QStringLiteral("结账号"))) == it.key();
                if (!there)
                    faults.append(QStringLiteral("folio %1 lists %2 in room %3, whose stay lacks them")
                                      .arg(it.key(), name, room));
            }
        }
    }
    for (const auto& [key, folio] : ItemRecords(api, folios::ClosedFolioDb(run.clock().today()), folios::kRegisterItem))
        if (open.contains(tavo::TrimBlanks(folio)))
            faults.append(QStringLiteral("folio %1 is listed closed and stands in the register").arg(folio));

    // No guest in two rooms: a guest is their folio and name.
    QMap<QString, QString> roomOf;
    for (const QString& room : rooms) {
        for (const QString& block : StayGuests(api, room)) {
            const QString who = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号"))) +
                                QLatin1Char(' ') + guestName(block);
            if (roomOf.contains(who))
                faults.append(QStringLiteral("guest %1 stands in rooms %2 and %3").arg(who, roomOf.value(who), room));
            else
                roomOf.insert(who, room);
        }
    }
    for (auto it = open.begin(); it != open.end(); ++it) {
        QMap<QString, QString> listedIn;
        for (const QString& room : folios::FolioRooms(it.value())) {
            for (const auto& [bed, entry] : RecordsOf(tavo::GetTagValue(it.value(), room))) {
                const QString name = guestName(entry);
                if (listedIn.contains(name) && listedIn.value(name) != room)
                    faults.append(QStringLiteral("folio %1 lists %2 in rooms %3 and %4")
                                      .arg(it.key(), name, listedIn.value(name), room));
                listedIn.insert(name, room);
            }
        }
    }

    const StoreSnapshot state = run.snapshot();
    for (const QString& folio : folioNumbers) {
        if (!open.contains(folio)) {
            folios::FolioAccount account(api);
            account.load(folio);
            bool any = false;
            for (const folios::ChargeGridLayout& layout : folios::FeeGridLayouts())
                any = any || !account.entries(layout.kind).isEmpty();
            const tavo::Money guarantee = folios::GuaranteeHeld(account);
            if (any && !(account.balance() == guarantee))
                faults.append(QStringLiteral("closed folio %1 keeps a balance of %2 beside its guarantee %3")
                                  .arg(folio, account.balance().toString(), guarantee.toString()));
        }
        // Settled once.
        const QString history = folios::FolioChargeDb(folio);
        const int settlements = ItemRecords(api, history, folios::kSettlementItem).size();
        if (settlements > 1)
            faults.append(QStringLiteral("folio %1 holds %2 settlement records").arg(folio).arg(settlements));
        QMap<QString, int> payments;
        for (const auto& [key, entry] : ItemRecords(api, history, folios::ChargeItemName(folios::ChargeKind::Deposit))) {
            const QString kind = tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("信用保证种类")));
            if (kind == QStringLiteral("结账实收") || kind == folios::kGroupSettlementDeposit)
                ++payments[kind];
        }
        for (auto it = payments.begin(); it != payments.end(); ++it)
            if (it.value() > 1)
                faults.append(QStringLiteral("folio %1 was paid %2 times (%3)").arg(folio).arg(it.value()).arg(it.key()));
        // Each night billed once.
        QMap<QString, int> nights;
        for (const auto& [key, entry] :
             ItemRecords(api, history, folios::ChargeItemName(folios::ChargeKind::RoomFee))) {
            if (tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("备注"))) != folios::kAuditRemark)
                continue;
            ++nights[tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("客人"))) + QLatin1Char(' ') +
                     tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("费用名称")))];
        }
        for (auto it = nights.begin(); it != nights.end(); ++it)
            if (it.value() > 1)
                faults.append(QStringLiteral("folio %1 billed %2 %3 times").arg(folio, it.key()).arg(it.value()));
        // ---- folios side: a guest's departure fee is charged once, however
        // many desks settled the guest (a room and guest, per day of departure).
        QMap<QString, int> departures;
        for (const auto& [key, entry] :
             ItemRecords(api, history, folios::ChargeItemName(folios::ChargeKind::RoomFee))) {
            if (tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("费用名称"))) != QStringLiteral("结账房费"))
                continue;
            ++departures[QStringList{tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("客人"))),
                                     tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("房间号"))),
                                     tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("日期")))}
                             .join(QLatin1Char(' '))];
        }
        for (auto it = departures.begin(); it != departures.end(); ++it)
            if (it.value() > 1)
                faults.append(
                    QStringLiteral("folio %1 charged the departure of %2 %3 times").arg(folio, it.key()).arg(it.value()));
        // A guest released from a room of a settled folio had a fee decided
        // for that departure by the settlement that released him: his
        // departure record carries it, and a fee that is not nothing stands
        // charged for that room.
        if (!open.contains(folio)) {
            const auto fees = ItemRecords(api, history, folios::ChargeItemName(folios::ChargeKind::RoomFee));
            for (const auto& [key, block] :
                 ItemRecords(api, folios::DeparturesDayDb(run.clock().today()), folios::kDeparturesItem)) {
                if (tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号"))) != folio)
                    continue;
                const QString room = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("房间号")));
                const QString fee = tavo::GetTagValue(block, QStringLiteral("结账房费"));
                bool charged = false;
                for (const auto& [feeKey, entry] : fees)
                    charged = charged ||
                              (tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("费用名称"))) ==
                                   QStringLiteral("结账房费") &&
                               tavo::TrimBlanks(tavo::GetTagValue(entry, QStringLiteral("房间号"))) == room);
                if (tavo::TrimBlanks(fee).isEmpty())
                    faults.append(QStringLiteral("settled folio %1 released %2 from room %3 without a fee decided")
                                      .arg(folio, guestName(block), room));
                else if (!folios::FeeValue(fee).value_or(tavo::Money()).isZero() && !charged)
                    faults.append(QStringLiteral("settled folio %1 released %2 from room %3 with a fee of %4 never charged")
                                      .arg(folio, guestName(block), room, fee));
            }
        }
        // ---- end of the folios side
        for (const QString& room : rooms) {
            for (const QString& block : StayGuests(api, room)) {
                if (tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结账号"))) != folio)
                    continue;
                const QString settledTo = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral("结算日期")));
                if (!settledTo.isEmpty() && nights.contains(guestName(block) + QLatin1Char(' ') + settledTo +
                                                            QStringLiteral("房费")))
                    faults.append(QStringLiteral("%1 in room %2 is settled to %3, whose night folio %4 billed already")
                                      .arg(guestName(block), room, settledTo, folio));
            }
        }

        const QString folioDb = folios::FolioChargeDb(folio).toUpper();
        for (int kind = 0; kind <= 6; ++kind) {
            const QString item = folios::ChargeItemName(folios::ChargeKind(kind));
            // The item's journals, of any day: the path up to the day's folders.
            const QString sample = folios::ChargeJournalDb(item, QDate(2000, 1, 1));
            const QString journals = sample.left(sample.indexOf(item) + item.size() + 1).toUpper();
            EntrySums posted, journalled;
            for (auto it = state.begin(); it != state.end(); ++it) {
                const QString db = it.key().section(QLatin1Char('|'), 0, 0);
                if (it.key().section(QLatin1Char('|'), 1, 1) != item)
                    continue;
                if (db == folioDb)
                    posted.add(it.value());
                else if (db.startsWith(journals) &&
                         tavo::TrimBlanks(tavo::GetTagValue(it.value(), QStringLiteral("结账号"))) == folio)
                    journalled.add(it.value());
            }
            if (!(posted == journalled))
                faults.append(QStringLiteral("folio %1, %2: the folio holds %3, the journals %4")
                                  .arg(folio, item, posted.text(), journalled.text()));
        }
    }
    return faults;
}

// The values of a category of the hotel (its 内容 in record order).
inline QStringList CategoryValues(ProtocolApi& api, const QString& category)
{
    QStringList values;
    for (const auto& [key, record] : ItemRecords(api, kCategories, category))
        values.append(tavo::TrimBlanks(tavo::GetTagValue(record, QStringLiteral("内容"))));
    return values;
}

// What a stop of any desk at any point must not leave once the desks that
// go on are done, beside HotelInvariants:
//  - no open folio names a room where no guest of its own stays;
//  - no guest stands in a room whose status the night audit does not bill
//    (结算房态): the audit bills each room as its status says, so such a
//    guest's nights would go unbilled (each night billed once:
//    HotelInvariants);
//  - each departure (folio, guest, room, arrival) is listed once among the
//    day's departures, and once in the folio's stay history.
inline QStringList StayAndDepartureInvariants(PlanRun& run, const QStringList& rooms, const QStringList& folioNumbers)
{
    ProtocolApi& api = run.inspector();
    QStringList faults;
    const auto field = [](const QString& block, const char16_t* tag) {
        return tavo::TrimBlanks(tavo::GetTagValue(block, QString::fromUtf16(tag)));
    };
    for (const auto& [folio, record] : ItemRecords(api, folios::FolioRegisterDb(), folios::kRegisterItem)) {
        for (const QString& room : folios::FolioRooms(record)) {
            bool held = false;
            for (const QString& block : StayGuests(api, room))
                held = held || field(block, u"结账号") == folio;
            if (!held)
                faults.append(QStringLiteral("folio %1 names room %2, where no guest of its own stays").arg(folio, room));
        }
    }
    const QStringList billed = CategoryValues(api, QStringLiteral("结算房态"));
    for (const QString& room : rooms) {
        const QMap<QString, QString> guests = StayGuests(api, room);
        const QString status = tavo::TrimBlanks(tavo::GetTagValue(GetKfjbxx(api, room), kRoomStatusTag));
        if (!guests.isEmpty() && !billed.contains(status))
            faults.append(QStringLiteral("room %1 shows %2 and holds %3").arg(room, status, guests.keys().join(',')));
    }
    // A departure: its folio, guest, room and arrival.
    const auto departure = [&](const QString& block) {
        return QStringList{field(block, u"结账号"), field(block, u"客人姓名"), field(block, u"房间号"),
                           field(block, u"入住日期") + QLatin1Char(' ') + field(block, u"入住时间")}
            .join(QLatin1Char(' '));
    };
    QMap<QString, int> listed;
    for (const auto& [key, block] :
         ItemRecords(api, folios::DeparturesDayDb(run.clock().today()), folios::kDeparturesItem))
        ++listed[departure(block)];
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        if (it.value() > 1)
            faults.append(QStringLiteral("the departure of %1 is listed %2 times").arg(it.key()).arg(it.value()));
    for (const QString& folio : folioNumbers) {
        QMap<QString, int> kept;
        for (const auto& [key, history] : ItemRecords(api, folios::FolioChargeDb(folio), folios::kRoomStayItem)) {
            const QString room = field(history, u"房间号");
            for (const auto& [slot, block] : RecordsOf(history)) {
                if (!slot.startsWith(QStringLiteral("客人")) || field(block, u"结账号") != folio ||
                    field(block, u"结账日期").isEmpty())
                    continue;
                QString located = block;
                if (field(block, u"房间号").isEmpty())
                    located = tavo::ClientTag::SetTagValue(located, QStringLiteral("房间号"), room);
                ++kept[departure(located)];
            }
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            if (it.value() > 1)
                faults.append(QStringLiteral("folio %1 keeps the stay of %2 %3 times").arg(folio, it.key()).arg(it.value()));
    }
    return faults;
}

// A folio scenario: the program's journal backlog and the audit markers it
// keeps are the run's own.
class FolioScenario : public FaultScenario {
public:
    void setUp(PlanRun& run) override { BuildHotel(run); }
    void prepare(PlanRun& run) override
    {
        (void)run;
        while (!folios::ProgramJournalBacklog().isEmpty())
            folios::ProgramJournalBacklog().removeFirst();
        folios::ProgramAuditWrites().clear();
    }
    QStringList totals(PlanRun& run) override { return FolioTotals(run.inspector(), {kF0, kF1, kF2}); }
};

}  // namespace hostra::test::faults
