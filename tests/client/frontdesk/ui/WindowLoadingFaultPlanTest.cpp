// The front desk's windows under the fault plan, their loading included:
// every request of the loading and of the act refused or its reply lost in
// turn. A loading that could not read what the window decides on (the
// registration form's statuses, the price table, the room-status board's
// legend, floors, types, settings, rooms and stays, the rooms of room set-up
// and of the reservation window) tells so, or the window shows what the
// undisturbed one shows: a list that got no answer is never shown as empty.
// The hotel's rooms are numbered 201, ERROR and SUCCESS: a check-in, the
// board, room set-up and a reservation take them as rooms like any other.
#include "client/common/rules/ReadChecked.h"
#include "client/core/LoginSession.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/RoomSet.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/frontdesk/ui/frmYD.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");
const QString kGuestFolio = QStringLiteral("270308150000");

void Entries(ProtocolApi& api, const QString& category, const QStringList& entries)
{
    api.CreateDatabase(kCategories);
    api.CreateItem(kCategories, category, QString());
    for (int n = 0; n < entries.size(); ++n)
        ASSERT_EQ(api.WriteRecord(kCategories, category, QStringLiteral("记录%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                                  entries.at(n)),
                  0);
}

QStringList Contents(const QStringList& names)
{
    QStringList entries;
    for (const QString& name : names)
        entries.append(QStringLiteral("<内容>%1</内容>").arg(name));
    return entries;
}

void Room(ProtocolApi& api, const QString& room, const QString& floor, const QString& status, int guests,
          const QString& stay = QString())
{
    GetKfjbxx(api, room);  // makes the database and the item
    QString record = QStringLiteral("<房间号>%1</房间号><楼层号>%2</楼层号><客房类型>标准间</客房类型><床位数>2</床位数>"
                                    "<房态>%3</房态>")
                         .arg(room, floor, status);
    if (guests > 0)
        record += QStringLiteral("<住客数>%1</住客数>").arg(guests);
    ASSERT_EQ(SetKfjbxx(api, room, record), 0);
    const QString db = RoomStayDatabase(room);
    api.CreateDatabase(db);
    api.CreateItem(db, kRoomStayItem, QString());
    ASSERT_EQ(api.WriteRecord(db, QString(), kRoomStayItem, stay), 0);
}

// 201 and ERROR free double rooms on floors 2 and 3; SUCCESS on floor 3 with
// 甲 staying; the legend, the statuses a registration gives and those sold,
// one room type at 180.
void BuildRooms(PlanRun& run)
{
    ProtocolApi& api = run.inspector();
    Entries(api, QStringLiteral("房态"),
            {QStringLiteral("<内容>空房</内容><颜色>65280</颜色>"), QStringLiteral("<内容>住房</内容><颜色>255</颜色>"),
             QStringLiteral("<内容>维修</内容><颜色>8421504</颜色>")});
    Entries(api, QStringLiteral("入住房态"), Contents({QStringLiteral("住房"), QStringLiteral("散客")}));
    Entries(api, QStringLiteral("可售房态"), Contents({QStringLiteral("空房")}));
    Entries(api, QStringLiteral("支付方式"), Contents({QStringLiteral("现金")}));
    Entries(api, QStringLiteral("客房类型"), {QStringLiteral("<内容>标准间</内容><房价>180</房价><前台议价>160</前台议价>")});
    Room(api, QStringLiteral("201"), QStringLiteral("2"), QStringLiteral("空房"), 0);
    Room(api, QStringLiteral("ERROR"), QStringLiteral("3"), QStringLiteral("空房"), 0);
    Room(api, QStringLiteral("SUCCESS"), QStringLiteral("3"), QStringLiteral("住房"), 1,
         QStringLiteral("<客人01><房间号>SUCCESS</房间号><床位>1</床位><客人姓名>甲</客人姓名><结账号>%1</结账号>"
                        "<房态>住房</房态><客房类型>标准间</客房类型><确认房价>180.00</确认房价></客人01>")
             .arg(kGuestFolio));
    run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(12, 30)));
}

QString Texts(const char* name, const QStringList& texts)
{
    return QString::fromLatin1(name) + QStringLiteral(": ") + texts.join(QLatin1Char(','));
}

QString BoxEntries(const char* name, const QComboBox& box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries.append(box.itemText(i));
    return Texts(name, entries) + QStringLiteral(" [") + box.currentText() + QLatin1Char(']');
}

QString ListItems(const char* name, const QListWidget& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items.append(list.item(i)->text());
    return Texts(name, items);
}

// Every row of the grid, one text each, its header row included.
QStringList GridRows(const char* name, const FlexGrid& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.Rows(); ++r)
        rows.append(Texts(name, grid.Matrix().RowTexts(r)));
    return rows;
}

int RowOf(const FlexGrid& grid, int col, const QString& text)
{
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, col) == text)
            return r;
    return -1;
}

Reported Told(PlanRun& run, int mark)
{
    return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
}

// The registration form and the price table outlive their windows in the
// program; each run's go with it.
void UnloadFormAndPrices()
{
    if (RzdjFrm::Loaded())
        delete &RzdjFrm::Instance();
    if (Fjxxfrm::Loaded()) {
        Fjxxfrm::Instance().hide();
        Fjxxfrm::RequestUnload();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- a check-in through the registration form ----

// The desk opened, room ERROR chosen, the registration form opened on it
// (its statuses read, its room type priced from the price table) and the
// guest typed; the act confirms the check-in.
class RegisteredCheckIn final : public FaultScenario {
public:
    ~RegisteredCheckIn() override
    {
        desk.reset();
        UnloadFormAndPrices();
    }
    void setUp(PlanRun& run) override { BuildRooms(run); }
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        desk = std::make_unique<RzjdFrm>(run.api(), run.login());
        desk->show();
        registerGuest(QStringLiteral("ERROR"), QStringLiteral("钱八"), QStringLiteral("E7654321"));
        return Told(run, mark);
    }
    // The statuses and prices offered, and what the form stored for the
    // guest: never a status or a price taken for a list that was not read.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines = GridRows("vacant", *desk->Kxkfqd()) + GridRows("chosen", *desk->Yxkfqd());
        if (!RzdjFrm::Loaded())
            return lines;
        const RzdjFrm& form = RzdjFrm::Instance();
        lines << BoxEntries("Ft", *form.Ft) << BoxEntries("Fjzl", *form.Fjzl) << BoxEntries("Qrfj", *form.Qrfj);
        const RegistrationBuffer buffer(RegistrationOwner::CheckIn, form.Registration(RegistrationOwner::CheckIn));
        const QString guest = buffer.guestBlock(1, 1);
        for (const char* tag : {"房间号", "客人姓名", "房态", "房价种类", "确认房价"})
            lines << QString::fromUtf8(tag) + QStringLiteral("=") + tavo::GetTagValue(guest, QString::fromUtf8(tag));
        return lines;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        desk->QrCmd()->click();
        return Told(run, mark);
    }
    void retry(PlanRun& run) override
    {
        // "登记未完成，请重试！": the room left is committed again; a room
        // checked in whose last steps stopped is finished by the next
        // confirm.
        if (!desk->ChosenRooms().isEmpty() || !KeptCheckInRooms().isEmpty())
            act(run);
    }
    // The guest as stored: the status and the price kind of the list read.
    QStringList totals(PlanRun& run) override
    {
        const CheckedRead stay = ReadChecked(run.inspector(), RoomStayDatabase(QStringLiteral("ERROR")), QString(),
                                             kRoomStayItem);
        const QString guest = tavo::GetTagValue(stay.value, QStringLiteral("客人01"));
        return {tavo::GetTagValue(guest, QStringLiteral("房态")), tavo::GetTagValue(guest, QStringLiteral("房价种类")),
                tavo::GetTagValue(guest, QStringLiteral("确认房价"))};
    }
    // Each click logs the rooms it committed.
    QStringList log(PlanRun& run) override
    {
        QStringList lines;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            lines.append(record.content + QLatin1Char('|') + record.remark);
        lines.removeDuplicates();
        return lines;
    }
    // A registration holding a guest found checked in asks first.
    bool asksBeforeStoringAgain() const override { return true; }
    // The desk closed and opened again a minute later (the registration
    // form keeps what it holds), or the program started again at once (the
    // form gone with it: the guest typed anew is stamped with the time he
    // is typed, as the undisturbed check-in was): the clerk chooses ERROR
    // again when the desk offers it and registers 钱八 through the form.
    bool reopen(PlanRun& run) override
    {
        closeDesk(false);
        run.clock().advanceMs(60 * 1000);
        load(run);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        closeDesk(true);
        run.restartKeeper();
        load(run);
        return true;
    }
    // The clerk gives the registration up and checks 周五 into 201 through
    // the form, then registers 钱八 into ERROR again.
    bool otherRecord(PlanRun& run) override
    {
        checkInFirst(run, QStringLiteral("周五"), QStringLiteral("G1234567"));
        return true;
    }
    // The same guest (name and passport) checked into 201 as well (是: he
    // stays in both rooms), then 钱八 registered into ERROR again.
    bool equalRecord(PlanRun& run) override
    {
        checkInFirst(run, QStringLiteral("钱八"), QStringLiteral("E7654321"));
        return true;
    }
    // The same registration with a note added in the form, confirmed again
    // in the same desk.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        desk->DjCmd_Click();
        if (RzdjFrm::Loaded() && RzdjFrm::Instance().isVisible()) {
            RzdjFrm& form = RzdjFrm::Instance();
            form.Tssm->setCurrentText(kRemark);
            form.ExitCmd_Click();
        }
        return true;
    }
    // The note is no part of what the plan compares: a check-in the retry
    // makes for the first time keeps it.
    void mask(StoreSnapshot& state) override
    {
        static const QRegularExpression remark(QStringLiteral("\\s*<([^<>/]+)>") + kRemark + QStringLiteral("</\\1>"));
        for (QString& value : state)
            value.remove(remark);
    }

private:
    inline static const QString kRemark = QStringLiteral("补录");

    // The room chosen when the desk offers it, and the guest typed into the
    // registration form opened on it.
    void registerGuest(const QString& room, const QString& name, const QString& passport)
    {
        const int row = RowOf(*desk->Kxkfqd(), 0, room);
        if (row > 0) {
            desk->Kxkfqd()->SetRow(row);
            desk->Kxkfqd()->SetCol(0);
            desk->DownCmd_Click();
        }
        desk->DjCmd_Click();
        if (RzdjFrm::Loaded() && RzdjFrm::Instance().isVisible()) {
            RzdjFrm& form = RzdjFrm::Instance();
            form.Krxm->setText(name);
            form.Zjzl->setCurrentText(QStringLiteral("护照"));
            form.Zjhm->setText(passport);
            form.ExitCmd_Click();
        }
    }
    void closeDesk(bool withForm)
    {
        desk.reset();
        if (withForm)
            UnloadFormAndPrices();
        else if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The registration given up; the guest checked into 201 in a desk of
    // its own, a minute later; then 钱八 registered into ERROR again in the
    // desk opened anew.
    void checkInFirst(PlanRun& run, const QString& name, const QString& passport)
    {
        closeDesk(true);
        run.clock().advanceMs(60 * 1000);
        desk = std::make_unique<RzjdFrm>(run.api(), run.login());
        desk->show();
        registerGuest(QStringLiteral("201"), name, passport);
        desk->QrCmd()->click();
        closeDesk(true);
        run.clock().advanceMs(60 * 1000);
        load(run);
    }

    std::unique_ptr<RzjdFrm> desk;
};

// ---- the room-status board ----

// The board opened; the act is the reload, which reads every room and the
// stays of the rooms in use.
class StatusBoard final : public FaultScenario {
public:
    ~StatusBoard() override { board.reset(); }
    void setUp(PlanRun& run) override { BuildRooms(run); }
    void prepare(PlanRun& run) override { run.login().setUserName(QStringLiteral("收银员")); }
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        board = std::make_unique<Ftxxfrm>(run.api(), run.login());
        board->show();
        return Told(run, mark);
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList legend;
        for (int k = 0; k < kLegendSlots; ++k)
            if (board->Ftlb(k)->isVisibleTo(board.get()))
                legend.append(board->Ftlb(k)->text() + QLatin1Char('/') +
                              (board->Ftxz(k)->isChecked() ? QLatin1Char('1') : QLatin1Char('0')));
        return QStringList{Texts("legend", legend), ListItems("floors", *board->Xslc()),
                           ListItems("types", *board->Xsfx())} +
               GridRows("rooms", *board->KfztQd()) + GridRows("by status", *board->FttjQd()) +
               GridRows("by floor", *board->LctjQd()) + GridRows("by type", *board->FxtjQd());
    }
    Reported act(PlanRun& run) override
    {
        m_mark = run.mark();
        board->FreshCmd_Click();
        return Told(run, m_mark);
    }
    // A reload that told nothing lists every room with its guests.
    QStringList invariants(PlanRun& run) override
    {
        if (!run.messagesSince(m_mark).isEmpty())
            return {};
        QStringList faults;
        const QStringList rooms = Column(*board->KfztQd(), kBoardRoom);
        if (rooms != QStringList({QStringLiteral("201"), QStringLiteral("ERROR"), QStringLiteral("SUCCESS")}))
            faults.append(QStringLiteral("the board lists ") + rooms.join(QLatin1Char(',')) + QStringLiteral(", untold"));
        else if (board->KfztQd()->TextMatrix(3, kBoardNames) != QStringLiteral("甲"))
            faults.append(QStringLiteral("SUCCESS's guest is not shown, untold"));
        return faults;
    }

    QString cannotMeet(RetryMode mode) const override
    {
        (void)mode;
        return QStringLiteral("the reload writes no record: nothing is left unknown to retry");
    }

private:
    std::unique_ptr<Ftxxfrm> board;
    int m_mark = 0;
};

// ---- room set-up ----

// The window opened; the act adds room 203.
class RoomSetUp final : public FaultScenario {
public:
    ~RoomSetUp() override { window.reset(); }
    void setUp(PlanRun& run) override { BuildRooms(run); }
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<RoomSet>(run.api(), run.login());
        window->show();
        return Told(run, mark);
    }
    // The rooms listed (the type box only offers what may be typed).
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        return GridRows("rooms", *window->KfxxQd());
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        window->Fjh()->setText(QStringLiteral("203"));
        window->Lch()->setText(QStringLiteral("2"));
        window->Cws()->setText(QStringLiteral("2"));
        window->Fjlx()->setEditText(QStringLiteral("标准间"));
        window->CmdAdd()->click();
        return Told(run, mark);
    }
    // The list shows no room the server lacks.
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        for (const QString& room : Column(*window->KfxxQd(), 1))
            if (!ReadChecked(run.inspector(), RoomDatabase(), kRoomItem, room).found())
                faults.append(QStringLiteral("the list shows room %1, which is not stored").arg(room));
        return faults;
    }
    // The window closed and opened again, or the program started again:
    // the clerk adds 203 again (the act types it).
    bool reopen(PlanRun& run) override
    {
        window.reset();
        load(run);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        window.reset();
        run.restartKeeper();
        load(run);
        return true;
    }
    // Room 204 added first in the same window.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        window->Fjh()->setText(QStringLiteral("204"));
        window->Lch()->setText(QStringLiteral("2"));
        window->Cws()->setText(QStringLiteral("1"));
        window->Fjlx()->setEditText(QStringLiteral("标准间"));
        window->CmdAdd()->click();
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("room numbers are unique: no other room is equal to room 203");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("room numbers are unique: room 203 added again with another remark is refused as "
                                  "a room that exists, as any add of a number in use");
        return {};
    }

private:
    std::unique_ptr<RoomSet> window;
};

// ---- the reservation window ----

// The window opened, an entry started for 陈四 holding room ERROR; the act
// stores it.
class ReservationEntry final : public FaultScenario {
public:
    ~ReservationEntry() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setUp(PlanRun& run) override { BuildRooms(run); }
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<frmYD>(run.api(), run.clock(), CurrentSession());
        window->show();
        newEntry(QStringLiteral("陈四"), QStringLiteral("ERROR"));
        return Told(run, mark);
    }
    // The rooms to hold and those held, the floors and types and their
    // counts.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        return QStringList{ListItems("floors", *window->Xslc()), Texts("number", {window->Yddh()->text()})} +
               GridRows("rooms", *window->KfQd());
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        window->CmdAdd()->click();
        return Told(run, mark);
    }
    // The list shows exactly what is stored.
    QStringList invariants(PlanRun& run) override
    {
        const CheckedRead stored = ReadChecked(run.inspector(), ReservationDatabase(), QString(), kReservationItem);
        QStringList faults;
        for (const QString& number : Column(*window->YdxxQd(), kResNumberCol))
            if (!number.isEmpty() && !stored.value.contains(tavo::OpenTag(number)))
                faults.append(QStringLiteral("the list shows %1, which is not stored").arg(number));
        return faults;
    }
    // The rooms the stored entry holds.
    QStringList totals(PlanRun& run) override
    {
        const CheckedRead stored = ReadChecked(run.inspector(), ReservationDatabase(), QString(), kReservationItem);
        QStringList rooms;
        for (const auto& [number, record] : RecordsOf(stored.value))
            rooms.append(number + QLatin1Char(':') + tavo::GetTagValue(record, kReservedRoomsTag));
        return rooms;
    }

    // The window closed and opened again (or the program started again) a
    // minute later, and the entry typed anew: it has a number of its own.
    bool reopen(PlanRun& run) override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.clock().advanceMs(60 * 1000);
        load(run);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
        load(run);
        return true;
    }
    // An entry equal to a reservation found stored asks before it is stored.
    bool asksBeforeStoringAgain() const override { return true; }
    // The clerk closes the window and, in the window opened again a minute
    // later, stores 林六's reservation of room 201, then types 陈四's entry
    // anew for the retry.
    bool otherRecord(PlanRun& run) override
    {
        reopenLater(run);
        newEntry(QStringLiteral("林六"), QStringLiteral("201"));
        window->CmdAdd()->click();
        run.clock().advanceMs(60 * 1000);
        newEntry(QStringLiteral("陈四"), QStringLiteral("ERROR"));
        return true;
    }
    // Another reservation of 陈四 for ERROR, the same in every field, stored
    // as one of its own (是) in the window opened again a minute later, then
    // 陈四's entry typed anew.
    bool equalRecord(PlanRun& run) override
    {
        reopenLater(run);
        newEntry(QStringLiteral("陈四"), QStringLiteral("ERROR"));
        window->CmdAdd()->click();
        run.clock().advanceMs(60 * 1000);
        newEntry(QStringLiteral("陈四"), QStringLiteral("ERROR"));
        return true;
    }
    // The same entry with a remark added.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        window->Bzxx()->setPlainText(QStringLiteral("补录"));
        return true;
    }

private:
    // The window closed and opened again a minute later, nothing typed.
    void reopenLater(PlanRun& run)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.clock().advanceMs(60 * 1000);
        window = std::make_unique<frmYD>(run.api(), run.clock(), CurrentSession());
        window->show();
    }
    // A new entry: the guest reserving one room for himself.
    void newEntry(const QString& guest, const QString& room)
    {
        window->CmdAdd()->click();
        window->Krxm()->setText(guest);
        window->Ydr()->setText(guest);
        window->Dfjs()->setText(QStringLiteral("1"));
        const int row = RowOf(*window->KfQd(), 1, room);
        if (row > 0)
            ClickCell(*window->KfQd(), row, 0);
    }

    std::unique_ptr<frmYD> window;
};

const ScenarioRow kRows[] = {
    {"check-in through the registration form", [] { return std::make_unique<RegisteredCheckIn>(); }},
    {"room-status board reloaded", [] { return std::make_unique<StatusBoard>(); }},
    {"room added in room set-up", [] { return std::make_unique<RoomSetUp>(); }},
    {"reservation entered and stored", [] { return std::make_unique<ReservationEntry>(); }},
};

class FrontdeskWindowFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FrontdeskWindowFaultPlan, EveryRequestOfTheLoadingAndTheActRefusedOrItsReplyLostIsToldOrEndsUndisturbed)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Windows, FrontdeskWindowFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class FrontdeskWindowRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FrontdeskWindowRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Windows, FrontdeskWindowRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
