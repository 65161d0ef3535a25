// The front desk's saves under the fault plan: every request of a check-in
// of one and of two rooms, a room change, the reservation window's storing,
// deleting and tidy-up, and room set-up's deletion of a room refused or its
// reply lost, each followed by the operator's retry and compared with the
// undisturbed save. The check-in
// desk's and the room-change window's loading runs under the plan as well,
// and their saves meet two faults: each write's reply lost, then the next
// request refused.
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/frontdesk/ui/frmYD.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace hostra::test::faults {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::SetTagValue;

const QString kF3 = QStringLiteral("270309123000");

// The rooms of a room list, and their statuses.
QStringList ListedRooms(const char* list, FlexGrid& grid)
{
    QStringList rows;
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.TextMatrix(r, 0).isEmpty())
            rows.append(QString::fromLatin1(list) + QLatin1Char(' ') + grid.TextMatrix(r, 0) + QLatin1Char(' ') +
                        grid.TextMatrix(r, 1));
    return rows;
}

QString BoxEntries(const char* name, const QComboBox& box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append(box.itemText(i));
    return QString::fromLatin1(name) + QStringLiteral(": ") + entries.join(QLatin1Char(','));
}

// Selects the row of the room in the list; false when it is not listed.
bool SelectRoom(FlexGrid& grid, const QString& room)
{
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, 0) == room) {
            grid.SetRow(r);
            grid.SetCol(0);
            return true;
        }
    }
    return false;
}

// A desk window of the front desk: its commit enters the guests in the
// folio register as the program's does; the registration form and the price
// table it builds are gone with it.
class DeskWindowScenario : public FaultScenario {
public:
    void setUp(PlanRun& run) override
    {
        BuildHotel(run);
        Entries(run.inspector(), QStringLiteral("入住房态"), {QStringLiteral("住房"), QStringLiteral("散客")});
        Entries(run.inspector(), QStringLiteral("可售房态"), {QStringLiteral("空房"), QStringLiteral("住房")});
        Entries(run.inspector(), QStringLiteral("换房原因"), {QStringLiteral("空调故障")});
    }
    void prepare(PlanRun& run) override
    {
        (void)run;
        SetFolioRegister(&m_register);
    }
    // Runs after the derived window is gone.
    ~DeskWindowScenario() override
    {
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFolioRegister(nullptr);
    }
    QStringList invariants(PlanRun& run) override { return ClosedFolioStillHeld(run.inspector()); }

protected:
    // A failure told since the mark. That an earlier save left unconfirmed
    // stands ("上次未确认的保存已经核对：… 已经保存") is no failure.
    static Reported Told(PlanRun& run, int mark)
    {
        for (const QString& text : run.messagesSince(mark))
            if (!(text.startsWith(kKeptSettledPrefix) && text.endsWith(KeptSaveFoundText(QString()).mid(kKeptSettledPrefix.size()))))
                return Reported::Told;
        return Reported::Done;
    }
    // The desk window closed as the clerk closes it: the rooms it lists are
    // read afresh when it opens again.
    static void CloseDesk(std::unique_ptr<RzjdFrm>& desk)
    {
        desk.reset();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The registration form, and the registration it holds, gone (the clerk
    // gave the registration up, or the program ended).
    static void CloseForm()
    {
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
    }

private:
    folios::FrontdeskFolioRegister m_register;
};

// ---- check-in ----

class CheckIn final : public DeskWindowScenario {
public:
    explicit CheckIn(int rooms) : m_rooms(rooms) {}

    // Room 203, empty, for another guest's check-in.
    void setUp(PlanRun& run) override
    {
        DeskWindowScenario::setUp(run);
        HotelRoom(run.inspector(), QStringLiteral("203"), QStringLiteral("空房"), 0, 1);
        HotelStay(run.inspector(), QStringLiteral("203"), QString());
    }
    // The desk opened, the rooms chosen and registered as the registration
    // form leaves them.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        openDesk(run);
        fillIn(run, rooms());
        return Told(run, mark);
    }
    // The desk closed and opened again (it finishes what the check-in left
    // as it opens), and the clerk registers every guest of the check-in
    // again, as the box invites, in the rooms the desk offers: a guest
    // found checked in, or done by the click that stopped, is asked about
    // (否), so each guest ends in one room.
    bool reopen(PlanRun& run) override
    {
        CloseDesk(window);
        run.clock().advanceMs(60 * 1000);
        openDesk(run);
        fillIn(run, rooms());
        return true;
    }
    // The program started again: the clerk chooses the rooms the desk
    // offers and registers the guests in them anew.
    bool restart(PlanRun& run) override
    {
        const QStringList left = leftChosen();
        CloseDesk(window);
        CloseForm();
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
        openDesk(run);
        fillIn(run, left);
        return true;
    }
    // The clerk gives the registration up, checks 周五 into 203 under a
    // folio of his own, then chooses again the rooms he was told are not
    // done and registers their guests (the desk opened again finishes a
    // room left unconfirmed and tells it saved).
    bool otherRecord(PlanRun& run) override
    {
        // The rooms the clerk was told are not done (all of them before any
        // save).
        const QStringList left = leftChosen();
        CloseDesk(window);
        CloseForm();
        openDesk(run);
        if (SelectRoom(*window->Kxkfqd(), QStringLiteral("203")))
            window->DownCmd_Click();
        RzdjFrm::Instance(&run.api())
            .SetRegistration(RegistrationOwner::CheckIn,
                             SetTagValue(QString(), QStringLiteral("203"),
                                         Slot(1, HotelGuest(QStringLiteral("周五"), kOtherFolio, QStringLiteral("203"),
                                                            1, QStringLiteral("住房"), kArrived, QString()))));
        window->QrCmd()->click();
        CloseDesk(window);
        CloseForm();
        openDesk(run);
        fillIn(run, left);
        return true;
    }
    // A registration holding a guest found checked in asks first.
    bool asksBeforeStoringAgain() const override { return true; }
    // The same guest (name and passport) as 201's checked into 203 as well,
    // under a folio of his own (是: he stays in both rooms), then the rooms
    // chosen and registered again. A check-in of two rooms is one operation:
    // once any room of it stood, 201's guest was done or told found.
    bool equalRecord(PlanRun& run) override
    {
        const QStringList left = leftChosen();
        CloseDesk(window);
        CloseForm();
        openDesk(run);
        if (SelectRoom(*window->Kxkfqd(), QStringLiteral("203")))
            window->DownCmd_Click();
        QString again = SetTagValue(guest201(), QStringLiteral("房间号"), QStringLiteral("203"));
        again = SetTagValue(again, QStringLiteral("结账号"), kOtherFolio);
        RzdjFrm::Instance(&run.api())
            .SetRegistration(RegistrationOwner::CheckIn, SetTagValue(QString(), QStringLiteral("203"), Slot(1, again)));
        window->QrCmd()->click();
        CloseDesk(window);
        CloseForm();
        openDesk(run);
        fillIn(run, left);
        return true;
    }
    // The same registration of the rooms still chosen, a remark added to
    // each guest's, confirmed again in the same desk.
    bool remarkChanged(PlanRun& run) override
    {
        RzdjFrm::Instance(&run.api())
            .SetRegistration(RegistrationOwner::CheckIn, registration(leftChosen(), kRemark));
        return true;
    }
    // The remark the clerk added is no part of what the plan compares: a
    // room the retry checks in for the first time keeps it.
    void mask(StoreSnapshot& state) override
    {
        static const QRegularExpression remark(QStringLiteral("\\s*<备注>") + kRemark + QStringLiteral("</备注>"));
        for (QString& value : state)
            value.remove(remark);
        // Another check-in made between two rooms of this one (the room
        // left for the retry) numbers its arrival between theirs.
        RenumberByContent(state, {kArrivalItem});
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines = ListedRooms("vacant", *window->Kxkfqd()) + ListedRooms("chosen", *window->Yxkfqd());
        QStringList statuses;
        for (int i = 0; i < window->Ftys()->count(); ++i)
            statuses.append(window->Ftys()->item(i)->text());
        lines.append(QStringLiteral("statuses: ") + statuses.join(QLatin1Char(',')));
        return lines;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        window->QrCmd()->click();
        return Told(run, mark);
    }
    void retry(PlanRun& run) override
    {
        // A stop names the rooms not done: they are committed again; what
        // the check-in left (a room checked in whose last steps stopped,
        // the rooms after it) is finished by the next confirm.
        if (!window->ChosenRooms().isEmpty() || !KeptCheckInRooms().isEmpty())
            act(run);
    }
    // Each click logs the rooms it committed; together they are the rooms
    // checked in.
    QStringList log(PlanRun& run) override
    {
        QStringList lines;
        QStringList rooms;
        for (const MemoryLoginState::LogRecord& record : run.login().log()) {
            if (record.content == QStringLiteral("入住登记"))
                rooms += record.remark.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
            else
                lines.append(record.content + QLatin1Char('|') + record.remark);
        }
        rooms.sort();
        lines.append(QStringLiteral("入住登记|") + rooms.join(QLatin1Char(',')));
        return lines;
    }

private:
    inline static const QString kArrived = QStringLiteral("2027-03-09 12:30");
    inline static const QString kOtherFolio = QStringLiteral("270309124500");
    inline static const QString kRemark = QStringLiteral("补录");

    void openDesk(PlanRun& run)
    {
        window = std::make_unique<RzjdFrm>(run.api(), run.login());
        window->show();
    }
    QStringList rooms() const
    {
        QStringList all{QStringLiteral("201")};
        if (m_rooms == 2)
            all.append(QStringLiteral("202"));
        return all;
    }
    QStringList leftChosen() const
    {
        QStringList left;
        for (const ChosenRoom& room : window->ChosenRooms())
            left.append(room.room);
        return left;
    }
    // Those of the rooms that the desk offers chosen, and registered as the
    // form leaves them.
    void fillIn(PlanRun& run, const QStringList& rooms)
    {
        QStringList offered;
        for (const QString& room : rooms) {
            if (SelectRoom(*window->Kxkfqd(), room)) {
                window->DownCmd_Click();
                offered.append(room);
            }
        }
        RzdjFrm::Instance(&run.api()).SetRegistration(RegistrationOwner::CheckIn, registration(offered));
    }
    static QString guest201()
    {
        return HotelGuest(QStringLiteral("钱八"), kF3, QStringLiteral("201"), 1, QStringLiteral("住房"), kArrived, QString(),
                          QStringLiteral("180"), true);
    }
    // The rooms' registration; each guest with the remark, when given.
    QString registration(const QStringList& rooms, const QString& remark = QString()) const
    {
        const auto remarked = [&](const QString& block) {
            return remark.isEmpty() ? block : SetTagValue(block, QStringLiteral("备注"), remark);
        };
        QString text;
        if (rooms.contains(QStringLiteral("201"))) {
            QString first = Slot(1, remarked(guest201()));
            // The second bed of 201 is left as the desk prepared it.
            first += QStringLiteral("<客人02><房间号>201</房间号><床位>2</床位><客房类型>标准间</客房类型></客人02>");
            text = SetTagValue(text, QStringLiteral("201"), first);
        }
        if (rooms.contains(QStringLiteral("202"))) {
            text = SetTagValue(text, QStringLiteral("202"),
                               Slot(1, remarked(HotelGuest(QStringLiteral("孙九"), kF3, QStringLiteral("202"), 1,
                                                           QStringLiteral("住房"), kArrived, QString()))));
        }
        return text;
    }

    int m_rooms;
    std::unique_ptr<RzjdFrm> window;
};

// ---- room change ----

// 李四 of F1 moved from 102 to 202 through the room-change window.
class RoomChange final : public DeskWindowScenario {
public:
    // The window opened, both rooms chosen, the reason given and the guests
    // re-confirmed.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        openWindow(run);
        choose(QStringLiteral("102"), QStringLiteral("202"));
        return Told(run, mark);
    }
    // The window closed and opened again: it settles the change left
    // unconfirmed as it opens (finished and told saved, or told not saved),
    // then the clerk chooses the rooms it offers and re-confirms the guest.
    bool reopen(PlanRun& run) override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openWindow(run);
        choose(QStringLiteral("102"), QStringLiteral("202"));
        return true;
    }
    // The program started again: the registration form is gone with it; the
    // window opened anew settles the change from the keeper's file.
    bool restart(PlanRun& run) override
    {
        window.reset();
        CloseForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        openWindow(run);
        choose(QStringLiteral("102"), QStringLiteral("202"));
        return true;
    }
    // Another change first, in the same window: 张三 from 101 to 201, which
    // settles the change left unconfirmed before it writes; then the clerk
    // chooses 102 and 202 again for the retry, where the lists (not
    // reloaded after a change) still show them.
    bool otherRecord(PlanRun& run) override
    {
        choose(QStringLiteral("101"), QStringLiteral("201"));
        window->QrCmd()->click();
        choose(QStringLiteral("102"), QStringLiteral("202"));
        (void)run;
        return true;
    }
    // The reasons only offer what may be typed, and the statuses after use
    // are read again at the confirm when the loading could not: neither is
    // decided on as loaded.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        return ListedRooms("occupied", *window->KrfjQd()) + ListedRooms("vacant", *window->Kxkfqd()) +
               QStringList{BoxEntries("Khft", *window->Khft()), BoxEntries("Kxft", *window->Kxft()),
                           QStringLiteral("moving %1 to %2").arg(window->Yfjh()->text(), window->Xfjh()->text())};
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        window->QrCmd()->click();
        return Told(run, mark);
    }
    void retry(PlanRun& run) override
    {
        // The boxes are emptied only once the change is done.
        if (!window->Yfjh()->text().isEmpty())
            act(run);
    }
    QStringList totals(PlanRun& run) override { return FolioTotals(run.inspector(), {kF1}); }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a room change moves the guests its old room holds: once they are moved no other "
                                  "change of them from that room is left to make");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a room change carries no remark or receipt number: its reason is picked from a "
                                  "list, and any reason moves the same guests");
        return {};
    }

private:
    void openWindow(PlanRun& run)
    {
        window = std::make_unique<KrhfFrm>(run.api(), run.login());
        window->show();
    }
    // The rooms chosen where the lists offer them, the reason given, the
    // status after use chosen and the guests re-confirmed.
    void choose(const QString& from, const QString& to)
    {
        if (SelectRoom(*window->KrfjQd(), from))
            window->KrfjQd_DblClick();
        if (SelectRoom(*window->Kxkfqd(), to))
            window->Kxkfqd_DblClick();
        window->Hfyy()->setEditText(QStringLiteral("空调故障"));
        window->Yhft()->setCurrentText(QStringLiteral("待扫"));
        window->XgCmd_Click();
        if (RzdjFrm::Loaded())
            RzdjFrm::Instance().close();
    }

    std::unique_ptr<KrhfFrm> window;
};

// ---- room set-up ----

// Room 202, empty, deleted in the room set-up window.
class RoomSetDelete final : public FaultScenario {
public:
    ~RoomSetDelete() override { closeWindow(); }
    void setUp(PlanRun& run) override { BuildHotel(run); }
    void prepare(PlanRun& run) override { openWindow(run); }
    Reported act(PlanRun& run) override { return deleteRoom(run, QStringLiteral("202")); }
    // The window closed and opened again, or the program started again:
    // the clerk deletes 202 again while the list shows it.
    bool reopen(PlanRun& run) override
    {
        closeWindow();
        openWindow(run);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        closeWindow();
        run.restartKeeper();
        openWindow(run);
        return true;
    }
    // Room 201, empty too, deleted first in the same window.
    bool otherRecord(PlanRun& run) override
    {
        deleteRoom(run, QStringLiteral("201"));
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a deletion names one room: no other deletion is equal to it");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a deletion carries no remark or receipt number of its own");
        return {};
    }
    void retry(PlanRun& run) override
    {
        // "信息删除失败！": the row stays, and is deleted again.
        if (Column(*window->KfxxQd(), 1).contains(QStringLiteral("202")))
            act(run);
    }
    // The list shows exactly the rooms stored: a room the server lacks only
    // when whether its deletion went through could not be told.
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        const QStringList listed = Column(*window->KfxxQd(), 1);
        const bool unconfirmed = run.messagesSince(0).contains(kSaveUnconfirmedNoted);
        for (const QString& room : listed)
            if (!unconfirmed && !ReadChecked(run.inspector(), RoomDatabase(), kRoomItem, room).found())
                faults.append(QStringLiteral("the list shows room %1, which is not stored").arg(room));
        for (const QString& room : {QStringLiteral("201"), QStringLiteral("202")})
            if (ReadChecked(run.inspector(), RoomDatabase(), kRoomItem, room).found() && !listed.contains(room))
                faults.append(QStringLiteral("the list lacks room %1, which is still stored").arg(room));
        return faults;
    }

private:
    void openWindow(PlanRun& run)
    {
        window = std::make_unique<RoomSet>(run.api(), run.login());
        window->show();
    }
    void closeWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The room's row selected and deleted; a room the list no longer shows
    // is not (the clerk sees it gone).
    Reported deleteRoom(PlanRun& run, const QString& room)
    {
        const int mark = run.mark();
        FlexGrid& grid = *window->KfxxQd();
        bool listed = false;
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, 1) == room) {
                grid.SetRow(r);
                grid.SetCol(1);
                listed = true;
            }
        }
        if (!listed)
            return Reported::Done;
        window->cmdDel()->click();
        // The confirmation, "客房信息删除成功！" and an earlier deletion
        // found standing are no failure.
        for (const QString& text : run.messagesSince(mark))
            if (!text.startsWith(QStringLiteral("确认要删除客房")) && text != QStringLiteral("客房信息删除成功！") &&
                !(text.startsWith(kKeptSettledPrefix) &&
                  text.endsWith(KeptSaveFoundText(QString()).mid(kKeptSettledPrefix.size()))))
                return Reported::Told;
        return Reported::Done;
    }

    std::unique_ptr<RoomSet> window;
};

// ---- reservations ----

QString Reservation(const QString& number, const QString& guest, const QString& arrival, const QString& status,
                    const QString& room)
{
    QStringList cells(ReservationCaptions().size());
    cells[kResNumberCol] = number;
    cells[1] = guest;
    cells[kResArrivalCol] = arrival;
    cells[9] = arrival;
    cells[10] = QStringLiteral("1");
    cells[12] = guest;
    cells[kResStatusCol] = status;
    cells[kResDeptCol] = QStringLiteral("前台");
    cells[kResOperatorCol] = QStringLiteral("收银员");
    return BuildReservationRecord(cells, ReservedRoomList({room}));
}

class ReservationScenario : public FaultScenario {
public:
    enum class Action { Store, Delete, Tidy };
    explicit ReservationScenario(Action action) : m_action(action) {}
    ~ReservationScenario() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        BuildHotel(run);
        ProtocolApi& api = run.inspector();
        const QString db = ReservationDatabase();
        api.CreateDatabase(db);
        api.CreateItem(db, kReservationItem, QString());
        const QList<QStringList> rows{
            {"270301090000", "周一", "2027-03-20", "完成", "201"},
            {"270303100000", "吴二", "2027-03-01", "计划", "202"},
            {"270305110000", "郑三", "2027-03-25", "计划", "201"},
        };
        for (const QStringList& row : rows)
            ASSERT_EQ(api.WriteRecord(db, kReservationItem, row[0], Reservation(row[0], row[1], row[2], row[3], row[4])),
                      0);
    }
    void prepare(PlanRun& run) override
    {
        openWindow(run);
        switch (m_action) {
        case Action::Store:
            newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
            m_number = window->Yddh()->text();
            break;
        case Action::Delete:
            ClickCell(*window->YdxxQd(), window->YdxxQd()->Rows() - 1, 1);
            m_number = window->YdxxQd()->TextMatrix(window->YdxxQd()->Rows() - 1, kResNumberCol);
            ASSERT_EQ(m_number, QStringLiteral("270305110000"));
            break;
        case Action::Tidy:
            break;
        }
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        // A reservation the list no longer shows is not deleted again (the
        // clerk sees it gone).
        if (m_action == Action::Delete && !selectEntry(m_number))
            return Reported::Done;
        button()->click();
        const QStringList told = run.messagesSince(mark);
        m_unconfirmed = told.contains(kSaveUnconfirmedNoted) || told.contains(kSaveUnconfirmedUnnoted);
        // That the entry stood after all is no failure.
        for (const QString& text : told)
            if (text != KeptSaveFoundText(QStringLiteral("预订计划") + window->Yddh()->text()) &&
                text != KeptRetryFoundText(QStringLiteral("预订计划") + window->Yddh()->text()))
                return Reported::Told;
        return Reported::Done;
    }
    // The window closed and opened again (or the program started again):
    // the entry typed anew and stored, or the deletion (the tidy-up) made
    // again on what the window now lists.
    bool reopen(PlanRun& run) override
    {
        closeWindow();
        // A minute later: the entry typed anew gets a number of its own.
        run.clock().advanceMs(60 * 1000);
        openWindow(run);
        if (m_action == Action::Store)
            newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
        return true;
    }
    bool restart(PlanRun& run) override
    {
        closeWindow();
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
        openWindow(run);
        if (m_action == Action::Store)
            newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
        return true;
    }
    // An entry equal to a reservation found stored asks before it is stored.
    bool asksBeforeStoringAgain() const override { return m_action == Action::Store; }
    // Another reservation of 陈四 for 202, the same in every field, stored
    // as one of its own (是), then 陈四's entry typed anew for the retry.
    bool equalRecord(PlanRun& run) override
    {
        if (m_action != Action::Store)
            return false;
        closeWindow();
        run.clock().advanceMs(60 * 1000);
        openWindow(run);
        newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
        window->CmdAdd()->click();
        run.clock().advanceMs(60 * 1000);
        newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
        return true;
    }
    // The same entry with a remark added.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        if (m_action != Action::Store)
            return false;
        window->Bzxx()->setPlainText(QStringLiteral("补录"));
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (m_action != Action::Store && (mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged))
            return QStringLiteral("a deletion (a tidy-up) names what it takes out: it has no equal record and no "
                                  "remark of its own");
        return {};
    }
    // The clerk closes the window, stores 林六's reservation of 201 in the
    // window opened again, and types 陈四's entry anew for the retry. For a
    // deletion, 吴二's reservation is deleted first in the same window; for
    // the tidy-up, 林六's reservation is stored first.
    bool otherRecord(PlanRun& run) override
    {
        if (m_action == Action::Delete) {
            if (selectEntry(QStringLiteral("270303100000"))) {
                window->cmdDel()->click();
            }
            return true;
        }
        closeWindow();
        run.clock().advanceMs(60 * 1000);
        openWindow(run);
        newEntry(QStringLiteral("林六"), QStringLiteral("201"));
        window->CmdAdd()->click();
        if (m_action == Action::Tidy)
            return true;
        run.clock().advanceMs(60 * 1000);
        newEntry(QStringLiteral("陈四"), QStringLiteral("202"));
        return true;
    }
    QStringList invariants(PlanRun& run) override
    {
        // The list shows exactly the reservations the database holds; an
        // entry whose storing or deletion the clerk was told is not
        // confirmed may be shown as before until the next press settles it.
        const CheckedRead stored = ReadChecked(run.inspector(), ReservationDatabase(), QString(), kReservationItem);
        QStringList faults;
        QStringList shown;
        for (int r = 1; r < window->YdxxQd()->Rows(); ++r) {
            const QString number = window->YdxxQd()->TextMatrix(r, kResNumberCol);
            if (number.isEmpty())
                continue;
            shown.append(number);
            // A tidy-up told unconfirmed leaves every row it could not
            // settle as it was.
            const bool unsettled = m_unconfirmed && (number == m_number || m_action == Action::Tidy);
            if (!stored.value.contains(tavo::OpenTag(number)) && !unsettled)
                faults.append(QStringLiteral("the list shows %1, which is not stored").arg(number));
        }
        for (const QString& number : {QStringLiteral("270301090000"), QStringLiteral("270303100000"),
                                      QStringLiteral("270305110000"), m_number}) {
            if (!number.isEmpty() && stored.value.contains(tavo::OpenTag(number)) && !shown.contains(number) &&
                !(m_unconfirmed && number == m_number))
                faults.append(QStringLiteral("the list lacks %1, which is still stored").arg(number));
        }
        return faults;
    }

private:
    void openWindow(PlanRun& run)
    {
        window = std::make_unique<frmYD>(run.api(), run.clock(), CurrentSession());
        window->show();
    }
    void closeWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The list's row of that reservation selected; false when the list no
    // longer shows it.
    bool selectEntry(const QString& number)
    {
        FlexGrid& grid = *window->YdxxQd();
        for (int r = 1; r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, kResNumberCol) == number) {
                ClickCell(grid, r, 1);
                return true;
            }
        }
        return false;
    }
    // A new entry: the guest reserving one room for himself.
    void newEntry(const QString& guest, const QString& room)
    {
        window->CmdAdd()->click();
        window->Krxm()->setText(guest);
        window->Ydr()->setText(guest);
        window->Dfjs()->setText(QStringLiteral("1"));
        for (int r = 1; r < window->KfQd()->Rows(); ++r)
            if (window->KfQd()->TextMatrix(r, 1) == room)
                ClickCell(*window->KfQd(), r, 0);
        ASSERT_FALSE(window->GetReservedRooms().isEmpty());
    }
    ImageButton* button() const
    {
        switch (m_action) {
        case Action::Store: return window->CmdAdd();
        case Action::Delete: return window->cmdDel();
        case Action::Tidy: return window->CmdRange();
        }
        return nullptr;
    }

    Action m_action;
    QString m_number;
    bool m_unconfirmed = false;  // the last press was told "保存未确认"
    std::unique_ptr<frmYD> window;
};

const ScenarioRow kRows[] = {
    {"check-in of one room", [] { return std::make_unique<CheckIn>(1); }},
    {"check-in of two rooms", [] { return std::make_unique<CheckIn>(2); }},
    {"room change", [] { return std::make_unique<RoomChange>(); }},
    {"reservation stored",
     [] { return std::make_unique<ReservationScenario>(ReservationScenario::Action::Store); }},
    {"reservation deleted",
     [] { return std::make_unique<ReservationScenario>(ReservationScenario::Action::Delete); }},
    {"reservations tidied up",
     [] { return std::make_unique<ReservationScenario>(ReservationScenario::Action::Tidy); }},
    {"room set-up delete", [] { return std::make_unique<RoomSetDelete>(); }},
};

class FrontdeskFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FrontdeskFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

// The longest sweeps run in parts, each a short test case on a busy machine.
const std::vector<ScenarioRow> kSplitRows =
    SplitRows({std::begin(kRows), std::end(kRows)}, {{"check-in of two rooms", 2}, {"room change", 3}});

INSTANTIATE_TEST_SUITE_P(Saves, FrontdeskFaultPlan, ::testing::ValuesIn(kSplitRows), ScenarioTestName);

class FrontdeskTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FrontdeskTwoFaultPlan, EachWritesReplyLostAndTheNextRequestRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, FrontdeskTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// A check-in of one room, a reservation and a room deleted, each write left
// unknown and retried from the window opened again, after a restart and
// after another record (the check-in also after the same guest checked into
// another room, and with a remark added to its registration): the front
// desk's sample of the retry matrix.
struct ModeRow {
    ScenarioRow row;
    RetryMode mode;
};

void PrintTo(const ModeRow& r, std::ostream* os) { *os << r.row.name << ", " << RetryModeName(r.mode); }

class FrontdeskRetryModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(FrontdeskRetryModes, EachWriteLeftUnknownAndRetriedLaterEndsWhereTheUndisturbedSaveEnds)
{
    EXPECT_GT(RunRetryMode(GetParam().row, GetParam().mode), 0);
}

const ModeRow kModeRows[] = {
    {kRows[0], RetryMode::Reopened},
    {kRows[0], RetryMode::Restarted},
    {kRows[0], RetryMode::OtherRecord},
    {kRows[0], RetryMode::EqualRecord},
    {kRows[0], RetryMode::RemarkChanged},
    {kRows[3], RetryMode::Reopened},
    {kRows[3], RetryMode::Restarted},
    {kRows[3], RetryMode::OtherRecord},
    {kRows[6], RetryMode::Reopened},
    {kRows[6], RetryMode::Restarted},
    {kRows[6], RetryMode::OtherRecord},
    {kRows[2], RetryMode::Reopened},
    {kRows[2], RetryMode::Restarted},
    {kRows[2], RetryMode::OtherRecord},
};

INSTANTIATE_TEST_SUITE_P(Saves, FrontdeskRetryModes, ::testing::ValuesIn(kModeRows),
                         [](const ::testing::TestParamInfo<ModeRow>& info) {
                             return CamelCaseName((std::string(info.param.row.name) + " " +
                                                   RetryModeName(info.param.mode))
                                                      .c_str());
                         });

class FrontdeskThreeFaultPlan : public ::testing::Test {};

// A room change with a reply lost, the next request refused and the one
// after it lost, at every write.
TEST_F(FrontdeskThreeFaultPlan, ARoomChangeCutThreeTimesEndsWhereTheUndisturbedOneEnds)
{
    RunThreeFaultPlan({"room change", [] { return std::make_unique<RoomChange>(); }});
}

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class FrontdeskRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FrontdeskRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, FrontdeskRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
