// A check-in left unconfirmed (its reply lost, the reads after it refused:
// a network cut of a second or two), then the desk closed and opened again
// or the program started again, and the clerk's retry, through the real
// check-in desk and registration form against the in-process server with
// the real folio register. The retry finishes the same check-in: the guest
// once in his room, under the folio he had, his arrival written once, no
// folio naming him where he is not; what the retry found is told.
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/folios/rules/FolioRegister.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace hostra::test::faults {

namespace {

const QStringList kAllRooms{"101", "102", "103", "201", "202", "203", "204", "205", "206"};
const QString kArrivals = QStringLiteral("kszl\\rzjl\\270309.rvl");

// The network as the desk meets it: at the write `at` picks, the reply is
// lost (after the server took the write when `lands`) and every request
// after it is refused until heal().
class CutNetwork final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;

    std::function<bool(const QString& database, const QString& key)> at;
    bool lands = true;
    // A read refused once, without a write: the room read that stops a
    // room before anything of it is written.
    std::function<bool(const QString& database)> refuseRead;
    // A database whose making (建库) is refused once.
    QString refuseCreate;
    // The desk dies at the first read it picks: the keeper's file is what a
    // killed program leaves (copied then), and nothing it sends from there
    // on reaches the server.
    std::function<bool(const QString& database, const QString& key)> dieAt;
    QByteArray keeperLeft;
    // The databases written so far, in order.
    QStringList written;
    bool fired() const { return m_fired; }
    void heal()
    {
        m_cut = false;
        at = nullptr;
        refuseRead = nullptr;
        refuseCreate.clear();
        dieAt = nullptr;
    }

    int CreateDatabase(const QString& d) override
    {
        if (!refuseCreate.isEmpty() && d.compare(refuseCreate, Qt::CaseInsensitive) == 0) {
            refuseCreate.clear();
            m_fired = true;
            return 1;
        }
        return m_cut ? 1 : ForwardingProtocolApi::CreateDatabase(d);
    }

    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (!m_cut)
            written.append(d);
        if (!m_cut && at && at(d, k)) {
            at = nullptr;
            if (lands)
                inner().ReplaceRecordIf(d, i, k, v, e);
            m_cut = m_fired = true;
            return {};
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!m_cut && dieAt && dieAt(d, k))
            die();
        if (refuseRead && refuseRead(d)) {
            refuseRead = nullptr;
            m_fired = true;
            return Unanswered();
        }
        return m_cut ? Unanswered() : ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        if (!m_cut && dieAt && dieAt(d, k))
            die();
        return m_cut ? Unanswered() : ForwardingProtocolApi::ReadRecordBuffered(d, i, k);
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return m_cut ? Unanswered() : ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return m_cut ? Unanswered() : ForwardingProtocolApi::QueryKnownRecords(d, i, c, n);
    }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        return m_cut ? Unanswered() : ForwardingProtocolApi::GetRecordName(d, i, n);
    }

protected:
    bool mayWrite() override { return !m_cut; }

private:
    void die()
    {
        dieAt = nullptr;
        QFile file(ProgramWriteKeeper().path());
        keeperLeft = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        m_cut = m_fired = true;
    }

    bool m_cut = false;
    bool m_fired = false;
};

// The write whose answer a test loses.
enum class Cut { FolioClaim, Stay, RoomRecord, Arrival };

std::function<bool(const QString&, const QString&)> CutAt(Cut cut)
{
    switch (cut) {
    case Cut::FolioClaim: return [](const QString& d, const QString&) { return d == folios::FolioRegisterDb(); };
    case Cut::Stay:
        return [](const QString& d, const QString&) { return d == RoomStayDatabase(QStringLiteral("201")); };
    case Cut::RoomRecord:
        return [](const QString& d, const QString& k) { return d == RoomDatabase() && k == QStringLiteral("201"); };
    case Cut::Arrival: return [](const QString& d, const QString&) { return d == kArrivals; };
    }
    return {};
}

class CheckInRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        BuildHotel(run);
        ProtocolApi& api = run.inspector();
        Entries(api, QStringLiteral("入住房态"), {QStringLiteral("住房")});
        Entries(api, QStringLiteral("可售房态"), {QStringLiteral("空房")});
        HotelRoom(api, QStringLiteral("203"), QStringLiteral("空房"), 0, 1);
        HotelStay(api, QStringLiteral("203"), QString());
        for (const QString room : {QStringLiteral("204"), QStringLiteral("205"), QStringLiteral("206")}) {
            HotelRoom(api, room, QStringLiteral("空房"), 0, 1);
            HotelStay(api, room, QString());
        }
        SetFolioRegister(&folioRegister);
        autoFy = Parameters().option(QStringLiteral("AutoFy")) != 0;
        Parameters().setOption(QStringLiteral("AutoFy"), false);
    }
    void TearDown() override
    {
        closeDesk();
        closeForm();
        Parameters().setOption(QStringLiteral("AutoFy"), autoFy);
        SetFolioRegister(nullptr);
    }

    void openDesk() { desk = std::make_unique<RzjdFrm>(network, run.login()); }
    void closeDesk()
    {
        desk.reset();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The registration form and the registration it holds go with the
    // program; in a run they outlive the desk.
    void closeForm()
    {
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
    }
    // The program started again a few minutes later: its windows and
    // keepers are made anew, the keeper from its file.
    void restart()
    {
        closeDesk();
        closeForm();
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
        openDesk();
    }

    // The clerk chooses the room, opens the registration and types the
    // guest where the form shows an empty bed (a guest registered already
    // is left as he is), then confirms. A room the desk does not offer (its
    // record shows it taken) cannot be chosen: the clerk confirms on the
    // desk as it is. Whether the room was offered.
    // The clerk chooses the room from those the desk offers; whether it was.
    bool choose(const QString& room)
    {
        FlexGrid& vacant = *desk->Kxkfqd();
        bool offered = false;
        for (int r = 1; r < vacant.Rows(); ++r) {
            if (vacant.TextMatrix(r, 0) == room) {
                vacant.SetRow(r);
                offered = true;
            }
        }
        if (offered)
            desk->DownCmd_Click();
        return offered;
    }
    bool checkIn(const QString& room, const QString& name, const QString& passport)
    {
        desk->FreshCmd_Click();
        const bool offered = choose(room);
        if (offered) {
            EXPECT_EQ(desk->ChosenRooms().size(), 1);
            desk->DjCmd_Click();
            RzdjFrm& form = RzdjFrm::Instance();
            if (form.Krxm->text().isEmpty()) {
                form.Krxm->setText(name);
                form.Zjzl->setCurrentText(QStringLiteral("外国护照"));
                form.Zjhm->setText(passport);
                form.Qrfj->setCurrentText(QStringLiteral("180"));
            }
            form.ExitCmd_Click();
        }
        desk->QrCmd_Click();
        return offered;
    }
    // The clerk chooses two rooms for one party, registers 钱八 in the first
    // and 孙九 in the second (or the guests given, in that order) under the
    // folio the form makes for the first, and leaves the form.
    void registerParty(const QString& first, const QString& second,
                       const QList<QPair<QString, QString>>& guests = {{QStringLiteral("钱八"), QStringLiteral("E8")},
                                                                       {QStringLiteral("孙九"), QStringLiteral("E9")}})
    {
        registerRooms({first, second}, guests);
    }
    // The clerk chooses the rooms for one party and registers a guest in
    // each, in order, under the folio the form makes for the first.
    void registerRooms(const QStringList& rooms, const QList<QPair<QString, QString>>& guests)
    {
        desk->FreshCmd_Click();
        for (const QString& room : rooms)
            choose(room);
        ASSERT_EQ(desk->ChosenRooms().size(), rooms.size());
        desk->DjCmd_Click();
        RzdjFrm& form = RzdjFrm::Instance();
        for (qsizetype n = 0; n < guests.size(); ++n) {
            if (form.Krxm->text().isEmpty()) {
                form.Krxm->setText(guests.at(n).first);
                form.Zjzl->setCurrentText(QStringLiteral("外国护照"));
                form.Zjhm->setText(guests.at(n).second);
                form.Qrfj->setCurrentText(QStringLiteral("180"));
            }
            if (n + 1 < guests.size())
                form.NextR_Click();
        }
        form.ExitCmd_Click();
    }
    // The party in 201 and 202, confirmed.
    void checkInParty()
    {
        registerParty(QStringLiteral("201"), QStringLiteral("202"));
        desk->QrCmd_Click();
    }
    // The program started again three minutes later; `killed`: it was killed
    // where the network's dieAt picked, and its keeper's file is what it
    // left then.
    void startAgainAfter(bool killed)
    {
        closeDesk();
        closeForm();
        network.heal();
        if (killed) {
            QFile file(ProgramWriteKeeper().path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(network.keeperLeft), network.keeperLeft.size());
        }
        run.restartKeeper();
        run.clock().advanceMs(3 * 60 * 1000);
    }
    QString formFolio() const { return tavo::TrimBlanks(RzdjFrm::Instance().Jzh->currentText()); }
    // The folio checked out whole at this desk, the check-in windows closed.
    void checkOutWithWindowsClosed(const QString& folio)
    {
        closeDesk();
        closeForm();
        Desk at{run.api(), run.login(), run.sink(), run};
        CheckoutOp out(folio);
        out.prepare(at);
        ASSERT_EQ(out.act(at), Reported::Done);
    }
    // 钱八 checked into 201 with the stay write's answer lost, and the desk
    // closed; the folio the form gave him.
    QString leaveQianBasCheckInUnconfirmed()
    {
        openDesk();
        network.at = CutAt(Cut::Stay);
        EXPECT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
        network.heal();
        const QString folio = formFolio();
        closeDesk();
        return folio;
    }

    // Folios of the register that name the guest, each with the rooms it
    // names him in.
    QStringList foliosNaming(const QString& name)
    {
        QStringList found;
        for (const auto& [folio, record] : ItemRecords(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem))
            for (const QString& room : folios::FolioRooms(record))
                if (tavo::GetTagValue(record, room).contains(QStringLiteral("<客人姓名>%1</客人姓名>").arg(name)))
                    found.append(folio + QLatin1Char(' ') + room);
        return found;
    }
    // The rooms whose stay holds the guest, once for each time.
    QStringList roomsHolding(const QString& name)
    {
        QStringList rooms;
        for (const QString& room : kAllRooms) {
            const CheckedRead stay =
                ReadChecked(run.inspector(), RoomStayDatabase(room), QString(), hostra::kRoomStayItem);
            rooms += QStringList(int(stay.value.count(QStringLiteral("<客人姓名>%1</客人姓名>").arg(name))), room);
        }
        return rooms;
    }
    int arrivalsOf(const QString& name)
    {
        int n = 0;
        for (const auto& [key, record] : ItemRecords(run.inspector(), kArrivals, kArrivalItem))
            n += record.contains(QStringLiteral("<客人姓名>%1</客人姓名>").arg(name)) ? 1 : 0;
        return n;
    }
    QString roomField(const QString& room, const char* tag)
    {
        return tavo::TrimBlanks(tavo::GetTagValue(GetKfjbxx(run.inspector(), room), QString::fromUtf8(tag)));
    }
    QStringList invariants(const QStringList& folioNumbers)
    {
        return HotelInvariants(run, kAllRooms, folioNumbers + QStringList{kF0, kF1, kF2});
    }

    PlanRun run;
    CutNetwork network{run.api()};
    folios::FrontdeskFolioRegister folioRegister;
    std::unique_ptr<RzjdFrm> desk;
    bool autoFy = false;
};

enum class Then { Same, Reopened, Restarted };

struct RetryCase {
    const char* name;
    Cut cut;
    Then then;
    bool staying;  // the desk opened again finds him in the room already
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class CheckInRegisteredAgain : public CheckInRetry, public ::testing::WithParamInterface<RetryCase> {};

// 钱八 checked into 201 with the reply of one of the writes lost and the
// reads after it refused; then the desk closed and opened again (or the
// program restarted). The desk opening settles the check-in and tells what
// it found, before it lists the rooms: his stay written, he is checked in
// to the end and 201 is no longer offered (the desk's confirm alone does
// nothing more); not written, he is taken back whole, told to be checked in
// again, 201 is offered as it was, and registered again there he takes the
// folio he first had. Whichever write it was, he ends once in 201, under
// that folio, listed there by it alone, with one arrival, and the room
// counts him.
TEST_P(CheckInRegisteredAgain, TheGuestIsCheckedInOnceUnderTheFolioHeFirstHad)
{
    const RetryCase& c = GetParam();
    openDesk();
    network.at = CutAt(c.cut);
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString first = formFolio();
    ASSERT_EQ(first.size(), 12);
    // Whichever write it was, its outcome is not known: told as such alone,
    // never as a check-in to do again.
    const QStringList cut = run.messagesSince(0);
    EXPECT_EQ(cut, QStringList{SaveUnconfirmedText()}) << cut.join(QStringLiteral(" / ")).toStdString();

    const int mark = run.mark();
    if (c.then == Then::Reopened) {
        closeDesk();
        run.clock().advanceMs(60 * 1000);
        openDesk();
    } else {
        restart();
    }
    const QStringList opened = run.messagesSince(mark);
    EXPECT_EQ(opened, QStringList{(c.staying ? KeptSaveFoundText : KeptSaveNotFoundText)(
                          QStringLiteral("客房201 钱八的入住登记"))});
    if (c.cut == Cut::RoomRecord) {
        // Taken back whole, the room is shown as it was and offered again.
        EXPECT_EQ(roomField(QStringLiteral("201"), "住客数"), QStringLiteral("0"));
        EXPECT_EQ(roomField(QStringLiteral("201"), "房态"), QStringLiteral("空房"));
    }
    const int retried = run.mark();
    EXPECT_EQ(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")), !c.staying);
    const QStringList told = run.messagesSince(retried);
    EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(desk->ChosenRooms().isEmpty());

    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{first + QStringLiteral(" 201")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(roomField(QStringLiteral("201"), "住客数"), QStringLiteral("1"));
    EXPECT_EQ(roomField(QStringLiteral("201"), "房态"), QStringLiteral("住房"));
    EXPECT_EQ(invariants({first}), QStringList());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
}

const RetryCase kRetryCases[] = {
    {"the new folio's claim, the desk opened again", Cut::FolioClaim, Then::Reopened, false},
    {"the new folio's claim, the program started again", Cut::FolioClaim, Then::Restarted, false},
    // The room's record is written before its stay: a stop after the
    // record and before the stay takes the guest back whole.
    {"the room record, the desk opened again", Cut::RoomRecord, Then::Reopened, false},
    {"the room record, the program started again", Cut::RoomRecord, Then::Restarted, false},
    {"the stay, the desk opened again", Cut::Stay, Then::Reopened, true},
    {"the stay, the program started again", Cut::Stay, Then::Restarted, true},
    {"the arrival, the desk opened again", Cut::Arrival, Then::Reopened, true},
    {"the arrival, the program started again", Cut::Arrival, Then::Restarted, true},
};

INSTANTIATE_TEST_SUITE_P(Cuts, CheckInRegisteredAgain, ::testing::ValuesIn(kRetryCases),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return CamelCaseName(info.param.name); });

// A walk-in never stands in two rooms by a guess: 冯五 (护照 E2001) checked
// into 201, the stay's reply lost and the reads after it refused ("保存未确认"
// alone). The desk opened again
// tells that his check-in stands (201 is no longer offered); the clerk
// registers 冯五 into 202 and confirms: asked "冯五已经入住客房201。本次是否仍然
// 登记入住？" before anything is written. 否 (the default) writes nothing and
// says so: 冯五 stays in 201 alone, on one folio. 是 checks him into 202 as
// well, on a folio of its own, and the click names the room it checked in.
TEST_F(CheckInRetry, AGuestFoundCheckedInIsAskedAboutBeforeHeIsCheckedIntoAnotherRoom)
{
    {
        openDesk();
        network.at = CutAt(Cut::Stay);
        ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("冯五"), QStringLiteral("E2001")));
        network.heal();
        ASSERT_TRUE(network.fired());
        ASSERT_EQ(run.messagesSince(0), QStringList{SaveUnconfirmedText()});
        const QString first = formFolio();

        const int opening = run.mark();
        closeDesk();
        run.clock().advanceMs(60 * 1000);
        openDesk();
        EXPECT_EQ(run.messagesSince(opening),
                  QStringList{KeptSaveFoundText(QStringLiteral("客房201 冯五的入住登记"))});
        EXPECT_FALSE(checkIn(QStringLiteral("201"), QStringLiteral("冯五"), QStringLiteral("E2001")));

        const int mark = run.mark();
        run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
        ASSERT_TRUE(checkIn(QStringLiteral("202"), QStringLiteral("冯五"), QStringLiteral("E2001")));
        EXPECT_EQ(run.messagesSince(mark),
                  (QStringList{QStringLiteral("冯五已经入住客房201。本次是否仍然登记入住？"), kNotSavedThisTime}));
        ASSERT_EQ(run.sink().noByDefaultTexts().size(), 1);
        EXPECT_EQ(roomsHolding(QStringLiteral("冯五")), QStringList{"201"});
        EXPECT_EQ(foliosNaming(QStringLiteral("冯五")), QStringList{first + QStringLiteral(" 201")});
        EXPECT_EQ(arrivalsOf(QStringLiteral("冯五")), 1);
        EXPECT_EQ(invariants({first}), QStringList());

        // The clerk meant it: asked again, 是 checks him into 202 as well.
        const int again = run.mark();
        run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
        ASSERT_TRUE(checkIn(QStringLiteral("202"), QStringLiteral("冯五"), QStringLiteral("E2001")));
        EXPECT_EQ(run.messagesSince(again), (QStringList{QStringLiteral("冯五已经入住客房201。本次是否仍然登记入住？"),
                                                     QStringLiteral("已完成登记的客房：202")}));
        EXPECT_EQ(roomsHolding(QStringLiteral("冯五")), (QStringList{"201", "202"}));
        const QStringList folios = foliosNaming(QStringLiteral("冯五"));
        ASSERT_EQ(folios.size(), 2);
        EXPECT_TRUE(folios.contains(first + QStringLiteral(" 201")));
        EXPECT_EQ(arrivalsOf(QStringLiteral("冯五")), 2);
        EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    }
}

// The clerk's own kept check-in retried with the ID corrected: 钱八 (E8) into
// 201, the stay's reply lost; the desk opened again tells his check-in
// stands. The form still holds him in 201's first bed; the clerk corrects
// his passport to E18 and confirms. His bed holds the guest this
// workstation found checked in: never "客房201已被其他工作站登记"; told done,
// nothing of him written again.
TEST_F(CheckInRetry, TheClerksOwnKeptCheckInRetriedWithTheIdCorrectedIsToldDone)
{
    const QString first = leaveQianBasCheckInUnconfirmed();
    ASSERT_FALSE(HasFailure());
    run.clock().advanceMs(60 * 1000);
    // 201 keeps a free bed, and the hotel sells a room shown 住房: the desk
    // offers it, and the form still shows 钱八 there.
    Entries(run.inspector(), QStringLiteral("可售房态"), {QStringLiteral("空房"), QStringLiteral("住房")});
    const int opening = run.mark();
    openDesk();
    ASSERT_EQ(run.messagesSince(opening), QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记"))});
    desk->FreshCmd_Click();
    ASSERT_TRUE(choose(QStringLiteral("201")));
    desk->DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    ASSERT_EQ(form.Krxm->text(), QStringLiteral("钱八"));
    form.Zjhm->setText(QStringLiteral("E18"));
    form.ExitCmd_Click();
    const int mark = run.mark();
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记"))});
    EXPECT_TRUE(desk->ChosenRooms().isEmpty());
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{first + QStringLiteral(" 201")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(roomField(QStringLiteral("201"), "住客数"), QStringLiteral("1"));
    EXPECT_EQ(invariants({first}), QStringList());
}

// The question rests on what stands: 钱八's kept check-in into 201 found
// standing and told. Moved by a room change to 202 he still stands: checking
// him in again asks, naming the room he is in. Checked out, he stands
// nowhere: checking him in again is stored, nothing asked.
TEST_F(CheckInRetry, TheCheckInQuestionIsAskedOnlyWhileTheToldGuestStandsInAStay)
{
    const QString first = leaveQianBasCheckInUnconfirmed();
    ASSERT_FALSE(HasFailure());
    closeForm();
    run.clock().advanceMs(60 * 1000);
    openDesk();
    Desk at{run.api(), run.login(), run.sink(), run};

    MoveOp move(QStringLiteral("201"), QStringLiteral("202"));
    move.prepare(at);
    ASSERT_EQ(move.act(at), Reported::Done);
    ASSERT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"202"});
    int mark = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    ASSERT_TRUE(checkIn(QStringLiteral("203"), QStringLiteral("钱八"), QStringLiteral("E8")));
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{QStringLiteral("钱八已经入住客房202。本次是否仍然登记入住？"), kNotSavedThisTime}));
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"202"});
    closeForm();

    CheckoutOp out(first);
    out.prepare(at);
    ASSERT_EQ(out.act(at), Reported::Done);
    ASSERT_TRUE(roomsHolding(QStringLiteral("钱八")).isEmpty());
    mark = run.mark();
    ASSERT_TRUE(checkIn(QStringLiteral("203"), QStringLiteral("钱八"), QStringLiteral("E8")));
    const QStringList told = run.messagesSince(mark);
    EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"203"});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 2);
    EXPECT_EQ(invariants({first, formFolio()}), QStringList());
}

// Where the charges window would open.
class RecordingCharges final : public ChargesWindowLauncher {
public:
    void OpenCharges(const QString& folio, QWidget*) override { opened.append(folio); }
    QStringList opened;
};

// 否 for the paying guest of a two-room check-in: 钱八's kept check-in into
// 201 was found standing and told; the clerk registers a party, 钱八
// paying in 104 (a room never occupied: no stay file yet) and 孙九 in 202
// under the new folio the form made for 钱八, and confirms. Asked about
// 钱八, 否 (the default): that folio's check-in stops before any write of
// it, "付费客人没有登记，本次没有保存": 孙九 is in no room and no folio, no
// folio is made, no room file is left for 104, and no charges window opens
// on a folio that does not stand.
TEST_F(CheckInRetry, NoForTheNewFoliosPayingGuestStopsThatFoliosCheckInBeforeAnyWrite)
{
    HotelRoom(run.inspector(), QStringLiteral("104"), QStringLiteral("空房"), 0, 2);
    Parameters().setOption(QStringLiteral("AutoFy"), true);
    RecordingCharges charges;
    SetChargesLauncher(&charges);
    const QString first = leaveQianBasCheckInUnconfirmed();
    ASSERT_FALSE(HasFailure());
    closeForm();
    run.clock().advanceMs(60 * 1000);
    openDesk();
    charges.opened.clear();

    registerParty(QStringLiteral("104"), QStringLiteral("202"));
    const QString party = formFolio();
    const QString room104 = GetKfjbxx(run.inspector(), QStringLiteral("104"));
    const int mark = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    desk->QrCmd_Click();
    SetChargesLauncher(nullptr);
    EXPECT_EQ(run.messagesSince(mark), (QStringList{QStringLiteral("钱八已经入住客房201。本次是否仍然登记入住？"),
                                                    kPayingGuestLeftOut}));
    EXPECT_TRUE(charges.opened.isEmpty()) << charges.opened.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_TRUE(foliosNaming(QStringLiteral("孙九")).isEmpty());
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{first + QStringLiteral(" 201")});
    EXPECT_FALSE(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, party).found());
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 0);
    EXPECT_EQ(GetKfjbxx(run.inspector(), QStringLiteral("104")), room104);
    const CheckedList files = DatabaseNamesChecked(run.inspector(), QStringLiteral("kfxx\\"), QStringLiteral("*.rvl"));
    ASSERT_TRUE(files.answered());
    for (const QString& file : files.entries)
        EXPECT_NE(file.toLower(), QStringLiteral("104.rvl"));
    EXPECT_EQ(invariants({first}), QStringList());
}

// Where a party's check-in of 201 and 202 (one new folio, 钱八 paying in
// 201, 孙九 in 202) stops, 201 being checked in whole first.
enum class PartyStop {
    StayUnread,  // 202's stay read refused: nothing of 202 written
    EntryCut,    // 孙九's entry into the folio: its reply lost, the reads after it refused
    RecordCut,   // 202's room record: the same
    StayCut,     // 202's stay: the same
    Stood201,    // a read refused right after 201's stay was written: 201 stands, its last steps and 202 do not
};

struct PartyCase {
    const char* name;
    PartyStop stop;
    bool lands;  // the write whose reply is lost was taken by the server
    Then then;
};

void PrintTo(const PartyCase& c, std::ostream* os) { *os << c.name; }

class CheckInParty : public CheckInRetry, public ::testing::WithParamInterface<PartyCase> {};

// A check-in of two rooms is one operation. The party's check-in stops
// after 201 (whichever step of 202, or 201's own last steps): the click
// names 201 done beside 202, as unknown when its outcome is ("已完成登记的客房：
// 201；客房：202 保存未确认"), never as a failure to redo. Whoever comes
// next finishes 202 under the party's folio: the same confirm again writes
// it (told nothing, or its stay found standing told and asked about); the
// desk opened again (or the program started again) finishes it as it opens
// and names every guest it registered. The clerk, invited by the box,
// registers both guests again: neither room is offered, so he takes 203 and
// 204, and is asked about each (201 was remembered as told when the click
// stopped); 否, the default, stores nothing. Each guest ends in one room,
// on the party's one folio, with one arrival, each room counting him.
TEST_P(CheckInParty, EachGuestEndsInOneRoomOnThePartysFolioAndEveryMessageIsTrue)
{
    const PartyCase& c = GetParam();
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    const QString stay202 = RoomStayDatabase(QStringLiteral("202"));
    openDesk();
    network.lands = c.lands;
    switch (c.stop) {
    case PartyStop::StayUnread: {
        // The registration read it first; the commit reads it again.
        int reads = 0;
        network.refuseRead = [reads, stay202](const QString& d) mutable { return d == stay202 && ++reads == 2; };
        break;
    }
    case PartyStop::EntryCut: {
        // 201's claim is the register's first write; 孙九's entry its next.
        int writes = 0;
        network.at = [writes](const QString& d, const QString&) mutable {
            return d == folios::FolioRegisterDb() && ++writes == 2;
        };
        break;
    }
    case PartyStop::RecordCut:
        network.at = [](const QString& d, const QString& k) { return d == RoomDatabase() && k == QStringLiteral("202"); };
        break;
    case PartyStop::StayCut:
        network.at = [stay202](const QString& d, const QString&) { return d == stay202; };
        break;
    case PartyStop::Stood201:
        network.refuseRead = [this, stay201](const QString& d) { return d == stay201 && network.written.contains(stay201); };
        break;
    }
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    ASSERT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    ASSERT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{folio + QStringLiteral(" 201")});
    QStringList stopped;
    switch (c.stop) {
    case PartyStop::StayUnread:
        stopped = {QStringLiteral("客房：202 数据读取失败，请重试！"),
                   QStringLiteral("已完成登记的客房：201；客房：202 登记未完成，请重试！")};
        break;
    case PartyStop::Stood201:
        // 202, kept to be finished, is named beside it.
        stopped = {StoodUnfinishedMessage(QStringLiteral("201")) +
                   QStringLiteral("；客房202 孙九 尚未登记，系统会在下次登记时先补全")};
        break;
    default:
        stopped = {SaveUnconfirmedText(), QStringLiteral("已完成登记的客房：201；客房：202 保存未确认")};
        break;
    }
    EXPECT_EQ(run.messagesSince(0), stopped) << run.messagesSince(0).join(QStringLiteral(" / ")).toStdString();
    // 孙九's room stays chosen for the confirm again.
    ASSERT_EQ(desk->ChosenRooms().size(), 1);
    EXPECT_EQ(desk->ChosenRooms().at(0).room, QStringLiteral("202"));

    const bool staying = c.stop == PartyStop::StayCut && c.lands;
    const int mark = run.mark();
    if (c.then == Then::Same) {
        desk->QrCmd_Click();
        QStringList expected;
        if (c.stop == PartyStop::Stood201)
            expected = {KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记"))};
        if (staying)
            expected = {KeptSaveFoundText(QStringLiteral("客房202 孙九的入住登记")),
                        QStringLiteral("孙九已经入住客房202。本次是否仍然登记入住？"), kNotSavedThisTime};
        EXPECT_EQ(run.messagesSince(mark), expected) << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(desk->ChosenRooms().isEmpty());
    } else {
        if (c.then == Then::Reopened) {
            closeDesk();
            run.clock().advanceMs(60 * 1000);
            openDesk();
        } else {
            restart();
        }
        const QString finished = c.stop == PartyStop::Stood201 ? QStringLiteral("客房201 钱八、客房202 孙九的入住登记")
                                                               : QStringLiteral("客房202 孙九的入住登记");
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(finished)});
        EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
        // Both registered again, where the desk offers rooms: each asked, 否.
        const int again = run.mark();
        registerParty(QStringLiteral("203"), QStringLiteral("204"));
        desk->QrCmd_Click();
        EXPECT_EQ(run.messagesSince(again),
                  (QStringList{QStringLiteral("钱八已经入住客房201。本次是否仍然登记入住？"),
                               QStringLiteral("孙九已经入住客房202。本次是否仍然登记入住？"), kNotSavedThisTime}))
            << run.messagesSince(again).join(QStringLiteral(" / ")).toStdString();
    }
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{folio + QStringLiteral(" 201")});
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{folio + QStringLiteral(" 202")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
    for (const QString& room : {QStringLiteral("201"), QStringLiteral("202")}) {
        EXPECT_EQ(roomField(room, "住客数"), QStringLiteral("1")) << room.toStdString();
        EXPECT_EQ(roomField(room, "房态"), QStringLiteral("住房")) << room.toStdString();
    }
    EXPECT_EQ(invariants({folio}), QStringList());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    // The operation log names each room once.
    QStringList logged;
    for (const MemoryLoginState::LogRecord& record : run.login().log())
        if (record.content == QStringLiteral("入住登记"))
            logged += record.remark.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
    logged.sort();
    EXPECT_EQ(logged, (QStringList{"201", "202"}));
}

const PartyCase kPartyCases[] = {
    {"202's stay unread, confirmed again", PartyStop::StayUnread, true, Then::Same},
    {"202's stay unread, the desk opened again", PartyStop::StayUnread, true, Then::Reopened},
    {"202's folio entry lost, confirmed again", PartyStop::EntryCut, false, Then::Same},
    {"202's folio entry lost, the desk opened again", PartyStop::EntryCut, false, Then::Reopened},
    {"202's folio entry lost, the program started again", PartyStop::EntryCut, false, Then::Restarted},
    {"202's folio entry landed, the desk opened again", PartyStop::EntryCut, true, Then::Reopened},
    {"202's record landed, confirmed again", PartyStop::RecordCut, true, Then::Same},
    {"202's record landed, the program started again", PartyStop::RecordCut, true, Then::Restarted},
    {"202's stay lost, the desk opened again", PartyStop::StayCut, false, Then::Reopened},
    {"202's stay landed, confirmed again", PartyStop::StayCut, true, Then::Same},
    {"202's stay landed, the desk opened again", PartyStop::StayCut, true, Then::Reopened},
    {"201 stood, confirmed again", PartyStop::Stood201, true, Then::Same},
    {"201 stood, the desk opened again", PartyStop::Stood201, true, Then::Reopened},
    {"201 stood, the program started again", PartyStop::Stood201, true, Then::Restarted},
};

INSTANTIATE_TEST_SUITE_P(Stops, CheckInParty, ::testing::ValuesIn(kPartyCases),
                         [](const ::testing::TestParamInfo<PartyCase>& info) { return CamelCaseName(info.param.name); });

// A room the board set to 维修 after the desk listed it: a party of 201 and
// 202 is checked in as far as 201, 202 refused before anything of it is
// written. The stop names the room done beside it, and nothing is left
// for the desk opened again to check in.
TEST_F(CheckInRetry, AStopAtARoomSetToRepairNamesTheRoomsDoneBesideIt)
{
    openDesk();
    registerParty(QStringLiteral("201"), QStringLiteral("202"));
    const QString folio = formFolio();
    HotelRoom(run.inspector(), QStringLiteral("202"), QStringLiteral("维修"), 0, 2);
    const int mark = run.mark();
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark),
              QStringList{QStringLiteral("已完成登记的客房：201；客房202的房态已改为维修，请刷新后重试")});
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_TRUE(foliosNaming(QStringLiteral("孙九")).isEmpty());
    EXPECT_EQ(roomField(QStringLiteral("202"), "房态"), QStringLiteral("维修"));
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());

    closeDesk();
    const int opening = run.mark();
    openDesk();
    EXPECT_TRUE(run.messagesSince(opening).isEmpty());
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_EQ(invariants({folio}), QStringList());
}

// Whether 钱八's told check-in still stands cannot be read (his folio's
// register read refused) while the clerk checks in a party: 孙九 (paying)
// into 202 and 钱八 into 203. 钱八 is left out, 孙九 is checked in whole, and
// the clerk is told both in one box after the rest is done, never "本次没有
// 保存" over a check-in that stands.
TEST_F(CheckInRetry, AGuestWhoseToldCheckInCannotBeReadIsLeftOutAndTheOthersAreNamedDone)
{
    const QString first = leaveQianBasCheckInUnconfirmed();
    ASSERT_FALSE(HasFailure());
    closeForm();
    run.clock().advanceMs(60 * 1000);
    openDesk();
    ASSERT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    registerParty(QStringLiteral("202"), QStringLiteral("203"),
                  {{QStringLiteral("孙九"), QStringLiteral("E9")}, {QStringLiteral("钱八"), QStringLiteral("E8")}});
    const QString party = formFolio();
    // The first register read of the confirm is the one for 钱八's told
    // check-in (孙九 was told nothing).
    network.refuseRead = [](const QString& d) { return d == folios::FolioRegisterDb(); };
    const int mark = run.mark();
    desk->QrCmd_Click();
    network.heal();
    EXPECT_EQ(run.messagesSince(mark),
              QStringList{QStringLiteral("无法读取钱八上次保存的记录，不能确定是否已经保存：钱八本次没有登记，请稍后再试。"
                                         "已完成登记的客房：202")});
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{party + QStringLiteral(" 202")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
    EXPECT_EQ(invariants({first, party}), QStringList());
}

// The clerk's own kept check-in, confirmed again in the same desk with the
// passport corrected: the confirm settles the kept one (found standing) and
// then meets its bed holding him. What it found is told once.
TEST_F(CheckInRetry, AKeptCheckInFoundStandingIsToldOnceInAClick)
{
    Entries(run.inspector(), QStringLiteral("可售房态"), {QStringLiteral("空房"), QStringLiteral("住房")});
    openDesk();
    network.at = CutAt(Cut::Stay);
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
    network.heal();
    ASSERT_EQ(run.messagesSince(0), QStringList{SaveUnconfirmedText()});
    const QString first = formFolio();
    ASSERT_EQ(desk->ChosenRooms().size(), 1);
    desk->DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    ASSERT_EQ(form.Krxm->text(), QStringLiteral("钱八"));
    form.Zjhm->setText(QStringLiteral("E18"));
    form.ExitCmd_Click();
    const int mark = run.mark();
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记"))});
    EXPECT_TRUE(desk->ChosenRooms().isEmpty());
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(invariants({first}), QStringList());
}

// A room never occupied has no stay file yet: the check-in makes it, and
// that making is refused once. The read that follows finds no stay item,
// so nothing of the room is written (no room shown occupied, no folio
// naming the guest, without a stay); the confirm again checks him in.
TEST_F(CheckInRetry, AStayFileThatCouldNotBeMadeStopsTheRoomBeforeAnyWrite)
{
    HotelRoom(run.inspector(), QStringLiteral("104"), QStringLiteral("空房"), 0, 2);
    openDesk();
    network.refuseCreate = RoomStayDatabase(QStringLiteral("104"));
    const int mark = run.mark();
    ASSERT_TRUE(checkIn(QStringLiteral("104"), QStringLiteral("钱八"), QStringLiteral("E8")));
    ASSERT_TRUE(network.fired());
    network.heal();
    EXPECT_EQ(run.messagesSince(mark), (QStringList{QStringLiteral("客房：104 数据读取失败，请重试！"),
                                                    QStringLiteral("已完成登记的客房：无；客房：104 登记未完成，请重试！")}));
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("104"), "住客数")), 0);
    EXPECT_EQ(roomField(QStringLiteral("104"), "房态"), QStringLiteral("空房"));
    EXPECT_TRUE(foliosNaming(QStringLiteral("钱八")).isEmpty());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    ASSERT_EQ(desk->ChosenRooms().size(), 1);

    const int again = run.mark();
    desk->QrCmd_Click();
    EXPECT_TRUE(run.messagesSince(again).isEmpty()) << run.messagesSince(again).join(QStringLiteral(" / ")).toStdString();
    const CheckedRead stay = ReadChecked(run.inspector(), RoomStayDatabase(QStringLiteral("104")), QString(), kRoomStayItem);
    EXPECT_TRUE(stay.value.contains(QStringLiteral("<客人姓名>钱八</客人姓名>")));
    EXPECT_EQ(roomField(QStringLiteral("104"), "住客数"), QStringLiteral("1"));
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{formFolio() + QStringLiteral(" 104")});
}

// Nothing of a party's check-in stood: 201's new folio claim got no answer
// (and never landed), 202 was not begun. The desk opened again takes 201
// back and leaves 202 unwritten, and tells both guests not saved; the clerk
// registers them again, each checked in once.
TEST_F(CheckInRetry, APartyOfWhichNothingStoodIsToldNotSavedWhole)
{
    openDesk();
    network.at = CutAt(Cut::FolioClaim);
    network.lands = false;
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    EXPECT_EQ(run.messagesSince(0), QStringList{SaveUnconfirmedText()});
    closeDesk();
    const int opening = run.mark();
    openDesk();
    EXPECT_EQ(run.messagesSince(opening),
              QStringList{KeptSaveNotFoundText(QStringLiteral("客房201 钱八、客房202 孙九的入住登记"))});
    EXPECT_TRUE(KeptCheckInRooms().isEmpty() || KeptCheckInRooms().first().settledOut);
    const int again = run.mark();
    checkInParty();
    EXPECT_TRUE(run.messagesSince(again).isEmpty()) << run.messagesSince(again).join(QStringLiteral(" / ")).toStdString();
    const QString folio = formFolio();
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{folio + QStringLiteral(" 202")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
    EXPECT_EQ(invariants({folio}), QStringList());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
}

// Why a kept room can no longer be finished, set between the stop and the
// desk opened again.
enum class Meanwhile { Repair, BedTaken, GuestElsewhere };

class CheckInKeptRoomGone : public CheckInRetry, public ::testing::WithParamInterface<std::tuple<Meanwhile, bool>> {};

// The party's check-in stopped with 201 standing and 202 still to come (not
// begun; or begun: 孙九 entered into the party's folio for 202 and 202's
// record written, its stay's write lost before it landed). Before the desk
// is opened again, 202 is set to 维修, or another desk checks 周九 into
// 202's bed, or another desk checks 孙九 into 203 under the party's folio.
// The desk opened again finishes 201 and does not write 202: it is named,
// with why, and forgotten; 孙九 stands where he stood, and the party's folio
// no longer names him in 202.
TEST_P(CheckInKeptRoomGone, AKeptRoomThatCanNoLongerBeFinishedIsNamedAndNotWritten)
{
    const auto [meanwhile, begun] = GetParam();
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    const QString stay202 = RoomStayDatabase(QStringLiteral("202"));
    openDesk();
    if (begun) {
        network.at = [stay202](const QString& d, const QString&) { return d == stay202; };
        network.lands = false;
    } else {
        network.refuseRead = [this, stay201](const QString& d) {
            return d == stay201 && network.written.contains(stay201);
        };
    }
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    closeDesk();
    const QString other = QStringLiteral("270309150000");
    QString why;
    const std::unique_ptr<DeskConnection> desk2 = run.connectDesk();
    ASSERT_TRUE(desk2);
    Desk at{desk2->api(), desk2->login(), desk2->sink(), run};
    switch (meanwhile) {
    case Meanwhile::Repair:
        HotelRoom(run.inspector(), QStringLiteral("202"), QStringLiteral("维修"), 0, 2);
        why = QStringLiteral("房态已改为维修");
        break;
    case Meanwhile::BedTaken: {
        CheckInOp op(QStringLiteral("周九"), other, QStringLiteral("202"), 1, 2, false);
        desk2->act([&] {
            op.prepare(at);
            EXPECT_EQ(op.act(at), Reported::Done);
        });
        why = QStringLiteral("床位已被其他工作站登记");
        break;
    }
    case Meanwhile::GuestElsewhere: {
        CheckInOp op(QStringLiteral("孙九"), folio, QStringLiteral("203"), 1, 1, false, false);
        desk2->act([&] {
            op.prepare(at);
            EXPECT_EQ(op.act(at), Reported::Done);
        });
        why = QStringLiteral("已在客房203入住");
        break;
    }
    }
    ASSERT_FALSE(HasFailure());
    const int opening = run.mark();
    openDesk();
    // Begun, 201 was whole and told done by the click itself.
    QStringList told{QStringLiteral("客房202 孙九 没有登记：%1，请重新登记").arg(why)};
    if (!begun)
        told.prepend(KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")));
    EXPECT_EQ(run.messagesSince(opening), told);
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")),
              meanwhile == Meanwhile::GuestElsewhere ? QStringList{"203"} : QStringList());
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), meanwhile == Meanwhile::GuestElsewhere
                                                       ? QStringList{folio + QStringLiteral(" 203")}
                                                       : QStringList());
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("202"), "住客数")), meanwhile == Meanwhile::BedTaken ? 1 : 0);
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), meanwhile == Meanwhile::GuestElsewhere ? 1 : 0);
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio, other}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, CheckInKeptRoomGone,
                         ::testing::Combine(::testing::Values(Meanwhile::Repair, Meanwhile::BedTaken,
                                                              Meanwhile::GuestElsewhere),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Meanwhile, bool>>& info) {
                             const std::string begun = std::get<1>(info.param) ? "Begun" : "NotBegun";
                             switch (std::get<0>(info.param)) {
                             case Meanwhile::Repair: return "SetToRepair" + begun;
                             case Meanwhile::BedTaken: return "ItsBedTaken" + begun;
                             case Meanwhile::GuestElsewhere: return "TheGuestCheckedInElsewhere" + begun;
                             }
                             return std::string();
                         });

class CheckInNextMorning : public CheckInRetry, public ::testing::WithParamInterface<bool> {};

// Kept rooms belong to the day they were kept. The party's check-in stops
// after 201 (201 standing with its last steps left, 202 not begun; or 201
// whole and 孙九's folio entry lost before it landed) and the program is
// started again the next morning: nothing is checked in. What 201 left is
// finished (its guest stands); 202, not begun, is named not registered,
// and why, then forgotten; begun, it is taken back and told.
TEST_P(CheckInNextMorning, ARestartTheNextMorningChecksNobodyIn)
{
    const bool stood = GetParam();
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    openDesk();
    if (stood) {
        network.refuseRead = [this, stay201](const QString& d) { return d == stay201 && network.written.contains(stay201); };
    } else {
        int writes = 0;
        network.at = [writes](const QString& d, const QString&) mutable {
            return d == folios::FolioRegisterDb() && ++writes == 2;
        };
        network.lands = false;
    }
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    closeDesk();
    closeForm();
    run.restartKeeper();
    run.clock().advanceMs(20 * 60 * 60 * 1000);
    ASSERT_EQ(run.clock().today(), QDate(2027, 3, 10));
    const int mark = run.mark();
    openDesk();
    const QStringList told = stood ? QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")),
                                                 QStringLiteral("客房202 孙九 没有登记：上次登记未在当日完成，请重新登记")}
                                   : QStringList{KeptSaveNotFoundText(QStringLiteral("客房202 孙九的入住登记"))};
    EXPECT_EQ(run.messagesSince(mark), told);
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_TRUE(foliosNaming(QStringLiteral("孙九")).isEmpty());
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 0);
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("202"), "住客数")), 0);
    EXPECT_EQ(roomField(QStringLiteral("202"), "房态"), QStringLiteral("空房"));
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    // Nothing is left to finish (a guest taken back keeps only the folio
    // he had, for a registration of him in that room).
    for (const KeptCheckInRoom& kept : KeptCheckInRooms())
        EXPECT_TRUE(kept.settledOut) << kept.room.toStdString();
    EXPECT_EQ(invariants({folio}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Stops, CheckInNextMorning, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "TwoHundredOneStood" : "TheSecondRoomsFolioEntryLost");
                         });

// Another check-in first: 钱八's check-in into 201 stopped (its folio claim,
// or its stay, got no answer) and the desk was closed; the clerk gave the
// registration up, and the next check-in is 孙九's into 202. The desk
// opening settles 钱八's first and tells what it found: his stay written,
// his check-in is finished (room counted, arrival written); not written,
// the folio made for him leaves the register and the clerk is told to
// check him in again, which then makes one check-in of him. 孙九's
// check-in tells nothing of it.
class CheckInAnotherFirst : public CheckInRetry, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(CheckInAnotherFirst, TheDeskOpenedAgainSettlesTheStoppedOneBeforeTheNextCheckIn)
{
    const RetryCase& c = GetParam();
    openDesk();
    network.at = CutAt(c.cut);
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
    network.heal();
    const QString first = formFolio();
    const int opening = run.mark();
    if (c.then == Then::Reopened) {
        closeDesk();
        closeForm();  // the clerk gave the registration up
        run.clock().advanceMs(60 * 1000);
        openDesk();
    } else {
        restart();
    }
    const QString what = QStringLiteral("客房201 钱八的入住登记");
    EXPECT_EQ(run.messagesSince(opening),
              QStringList{c.staying ? KeptSaveFoundText(what) : KeptSaveNotFoundText(what)});
    const int mark = run.mark();
    ASSERT_TRUE(checkIn(QStringLiteral("202"), QStringLiteral("孙九"), QStringLiteral("E9")));
    const QString second = formFolio();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty()) << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{second + QStringLiteral(" 202")});
    EXPECT_EQ(invariants({first, second}), QStringList());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    if (c.staying) {
        EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
        EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
        EXPECT_EQ(roomField(QStringLiteral("201"), "住客数"), QStringLiteral("1"));
        return;
    }
    // Nothing of 钱八 stands; checked in again, he is there once.
    EXPECT_TRUE(foliosNaming(QStringLiteral("钱八")).isEmpty());
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(foliosNaming(QStringLiteral("钱八")).size(), 1);
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(invariants({first, second, formFolio()}), QStringList());
}

const RetryCase kAnotherFirstCases[] = {
    {"the new folio's claim, the desk opened again", Cut::FolioClaim, Then::Reopened, false},
    {"the new folio's claim, the program started again", Cut::FolioClaim, Then::Restarted, false},
    {"the stay, the desk opened again", Cut::Stay, Then::Reopened, true},
    {"the stay, the program started again", Cut::Stay, Then::Restarted, true},
};

INSTANTIATE_TEST_SUITE_P(Cuts, CheckInAnotherFirst, ::testing::ValuesIn(kAnotherFirstCases),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return CamelCaseName(info.param.name); });

class CheckInAnswered : public CheckInRetry, public ::testing::WithParamInterface<bool> {};

// One click, a question about one guest: 陈一 into 201 and 林二 into 202 (and
// 何三 into 203) on one new folio, 201's stay write taken but its reply lost
// ("保存未确认"). Confirmed again, the click finds 陈一 in 201 (told) and asks
// whether to register him again: 否 decides his registration only. The
// click checks the others in and its last message names every outcome,
// never "本次没有保存" alone over rooms it stored; 林二 is remembered as told,
// so registering him again (the desk offers 204) asks, and 否 leaves him in
// 202 alone.
TEST_P(CheckInAnswered, ANoForOneGuestNamesTheRoomsTheClickStoredAndAsksBeforeTheirGuestsAgain)
{
    const bool three = GetParam();
    openDesk();
    network.at = CutAt(Cut::Stay);
    QStringList rooms{QStringLiteral("201"), QStringLiteral("202")};
    QList<QPair<QString, QString>> guests{{QStringLiteral("陈一"), QStringLiteral("E5")},
                                          {QStringLiteral("林二"), QStringLiteral("E6")}};
    if (three) {
        rooms.append(QStringLiteral("203"));
        guests.append({QStringLiteral("何三"), QStringLiteral("E7")});
    }
    registerRooms(rooms, guests);
    desk->QrCmd_Click();
    network.heal();
    ASSERT_TRUE(network.fired());
    ASSERT_EQ(run.messagesSince(0), QStringList{SaveUnconfirmedText()});
    const QString folio = formFolio();

    const int mark = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{KeptSaveFoundText(QStringLiteral("客房201 陈一的入住登记")),
                           QStringLiteral("陈一已经入住客房201。本次是否仍然登记入住？"),
                           QStringLiteral("已完成登记的客房：%1；客房201 陈一 本次没有登记")
                               .arg(three ? QStringLiteral("202,203") : QStringLiteral("202"))}))
        << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(desk->ChosenRooms().isEmpty());
    ASSERT_EQ(roomsHolding(QStringLiteral("林二")), QStringList{"202"});
    if (three)
        EXPECT_EQ(roomsHolding(QStringLiteral("何三")), QStringList{"203"});

    const int again = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    EXPECT_FALSE(choose(QStringLiteral("202")));
    ASSERT_TRUE(checkIn(QStringLiteral("204"), QStringLiteral("林二"), QStringLiteral("E6")));
    EXPECT_EQ(run.messagesSince(again),
              (QStringList{QStringLiteral("林二已经入住客房202。本次是否仍然登记入住？"), kNotSavedThisTime}))
        << run.messagesSince(again).join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(roomsHolding(QStringLiteral("林二")), QStringList{"202"});
    EXPECT_EQ(foliosNaming(QStringLiteral("林二")), QStringList{folio + QStringLiteral(" 202")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("林二")), 1);
    EXPECT_EQ(roomsHolding(QStringLiteral("陈一")), QStringList{"201"});
    EXPECT_EQ(arrivalsOf(QStringLiteral("陈一")), 1);
    EXPECT_EQ(invariants({folio}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Rooms, CheckInAnswered, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ThreeRooms" : "TwoRooms");
});

// A stop that leaves rooms kept names them: a party of 201, 202 and 203,
// 202 set to 维修 by the board after the desk listed it. The stop names 201
// done, 202's status and 203 still to come. Not finished that day (the
// program started again the next morning), 203 is named not registered,
// and why, once; never checked in, never dropped in silence.
TEST_F(CheckInRetry, ARoomKeptAfterAStopIsNamedInItAndNamedAgainWhenNotFinishedThatDay)
{
    openDesk();
    registerRooms({QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203")},
                  {{QStringLiteral("钱八"), QStringLiteral("E8")},
                   {QStringLiteral("孙九"), QStringLiteral("E9")},
                   {QStringLiteral("何三"), QStringLiteral("E7")}});
    const QString folio = formFolio();
    HotelRoom(run.inspector(), QStringLiteral("202"), QStringLiteral("维修"), 0, 2);
    const int mark = run.mark();
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark),
              QStringList{QStringLiteral("已完成登记的客房：201；客房202的房态已改为维修，请刷新后重试；"
                                         "客房203 何三 尚未登记，系统会在下次登记时先补全")});
    ASSERT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});

    closeDesk();
    closeForm();
    run.restartKeeper();
    run.clock().advanceMs(20 * 60 * 60 * 1000);
    const int opening = run.mark();
    openDesk();
    EXPECT_EQ(run.messagesSince(opening),
              QStringList{QStringLiteral("客房203 何三 没有登记：上次登记未在当日完成，请重新登记")});
    EXPECT_TRUE(roomsHolding(QStringLiteral("何三")).isEmpty());
    EXPECT_TRUE(foliosNaming(QStringLiteral("何三")).isEmpty());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    closeDesk();
    const int later = run.mark();
    openDesk();
    EXPECT_TRUE(run.messagesSince(later).isEmpty()) << run.messagesSince(later).join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(invariants({folio}), QStringList());
}

// A guest told checked in who has left since is not asked for again: the
// party's check-in stood in 201 (钱八 in its stay, its last steps left,
// told so) with 202 still to come; 钱八 then checks out and the party's
// folio is settled. The desk opened again tells 钱八 registered and no
// longer in 201, and 孙九, never registered, not registered: why, and to
// register him again.
TEST_F(CheckInRetry, AGuestToldCheckedInWhoHasLeftSinceIsNotAskedToBeRegisteredAgain)
{
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    openDesk();
    network.refuseRead = [this, stay201](const QString& d) { return d == stay201 && network.written.contains(stay201); };
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    checkOutWithWindowsClosed(folio);
    ASSERT_TRUE(roomsHolding(QStringLiteral("钱八")).isEmpty());
    ASSERT_FALSE(HasFailure());

    const int opening = run.mark();
    openDesk();
    EXPECT_EQ(run.messagesSince(opening),
              QStringList{QStringLiteral("客房201 钱八 已经登记入住，现已不在该客房\n"
                                         "客房202 孙九 没有登记：结账号%1已结清，请重新登记")
                              .arg(folio)})
        << run.messagesSince(opening).join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(roomsHolding(QStringLiteral("钱八")).isEmpty());
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio}), QStringList());
}

// Where the program cannot know whether a kept guest stood: 202's stay
// write was sent and its reply lost (it did not land), and before the desk
// is opened again the party's folio is checked out at another desk. The
// desk opened again neither checks 孙九 in nor asks the clerk to register
// him again: his registration is named as not finished, and why.
TEST_F(CheckInRetry, ABegunRoomOfASettledFolioIsNamedWithoutAskingToRegisterItsGuestAgain)
{
    const QString stay202 = RoomStayDatabase(QStringLiteral("202"));
    openDesk();
    network.at = [stay202](const QString& d, const QString&) { return d == stay202; };
    network.lands = false;
    checkInParty();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    checkOutWithWindowsClosed(folio);
    ASSERT_TRUE(roomsHolding(QStringLiteral("钱八")).isEmpty());
    ASSERT_FALSE(HasFailure());

    const int opening = run.mark();
    openDesk();
    const QStringList told = run.messagesSince(opening);
    EXPECT_EQ(told, QStringList{QStringLiteral("客房202 孙九 的登记不再补全：结账号%1已结清").arg(folio)})
        << told.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(roomsHolding(QStringLiteral("孙九")).isEmpty());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio}), QStringList());
}

// A desk that dies after the click kept its rooms and before the first
// room's first write: nothing is written, and the program started again
// names every room of the check-in, the first included, as not saved; the
// clerk checks the party in again, each guest once.
TEST_F(CheckInRetry, ADeskKilledBeforeTheFirstWriteLeavesEveryRoomNamed)
{
    openDesk();
    registerParty(QStringLiteral("201"), QStringLiteral("202"));
    // The commit's first look at 201's room record, after the rooms were kept.
    network.dieAt = [](const QString& d, const QString& k) { return d == RoomDatabase() && k == QStringLiteral("201"); };
    desk->QrCmd_Click();
    ASSERT_TRUE(network.fired());
    ASSERT_FALSE(network.keeperLeft.isEmpty());
    startAgainAfter(true);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(foliosNaming(QStringLiteral("钱八")).isEmpty());
    const int opening = run.mark();
    openDesk();
    EXPECT_EQ(run.messagesSince(opening),
              QStringList{KeptSaveNotFoundText(QStringLiteral("客房201 钱八、客房202 孙九的入住登记"))});

    const int again = run.mark();
    checkInParty();
    EXPECT_TRUE(run.messagesSince(again).isEmpty()) << run.messagesSince(again).join(QStringLiteral(" / ")).toStdString();
    const QString folio = formFolio();
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    EXPECT_EQ(arrivalsOf(QStringLiteral("钱八")), 1);
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
    EXPECT_EQ(invariants({folio}), QStringList());
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
}

class CheckInKeptGuestRegisteredElsewhere : public CheckInRetry, public ::testing::WithParamInterface<Then> {};

// A kept room is finished only where its guest stands in no room: the
// party's check-in stood in 201 with 202 (孙九, passport E002031) still to
// come, and another desk checks the same 孙九 into 203 on a folio of its
// own. The desk opened again looks for him in the rooms that hold guests,
// under any folio: 202 is not written and is named. Confirmed again in the
// same window, which registers him again in 202, the clerk is asked with
// the room he stands in, and 否 writes nothing of him.
TEST_P(CheckInKeptGuestRegisteredElsewhere, HeIsNotCheckedIntoTheKeptRoomAsWell)
{
    const Then then = GetParam();
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    openDesk();
    network.refuseRead = [this, stay201](const QString& d) { return d == stay201 && network.written.contains(stay201); };
    registerParty(QStringLiteral("201"), QStringLiteral("202"),
                  {{QStringLiteral("钱八"), QStringLiteral("E8")}, {QStringLiteral("孙九"), QStringLiteral("E002031")}});
    desk->QrCmd_Click();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    const QString other = QStringLiteral("270309150000");
    const std::unique_ptr<DeskConnection> desk2 = run.connectDesk();
    ASSERT_TRUE(desk2);
    Desk at{desk2->api(), desk2->login(), desk2->sink(), run};
    CheckInOp op(QStringLiteral("孙九"), other, QStringLiteral("203"), 1, 1, false);
    desk2->act([&] {
        op.prepare(at);
        EXPECT_EQ(op.act(at), Reported::Done);
    });
    ASSERT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"203"});
    ASSERT_FALSE(HasFailure());

    const int mark = run.mark();
    if (then == Then::Same) {
        run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
        desk->QrCmd_Click();
        EXPECT_EQ(run.messagesSince(mark), (QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")),
                                                        QStringLiteral("孙九已经入住客房203。本次是否仍然登记入住？"),
                                                        kNotSavedThisTime}))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    } else {
        closeDesk();
        run.clock().advanceMs(60 * 1000);
        openDesk();
        EXPECT_EQ(run.messagesSince(mark), (QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")),
                                                        QStringLiteral("客房202 孙九 没有登记：已在客房203入住，请重新登记")}))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    }
    EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"203"});
    EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{other + QStringLiteral(" 203")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("202"), "住客数")), 0);
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")), QStringList{"201"});
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio, other}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Retries, CheckInKeptGuestRegisteredElsewhere, ::testing::Values(Then::Same, Then::Reopened),
                         [](const ::testing::TestParamInfo<Then>& info) {
                             return std::string(info.param == Then::Same ? "ConfirmedAgain" : "TheDeskOpenedAgain");
                         });


// ---- One state, one outcome: a kept room judged guest by guest ----

// What another desk did between the party's stop and the clerk's way back.
enum class Changed {
    Nothing,
    BedTaken,        // 周九 into 202's bed, 吴十 into 203's
    Repair,          // the board set 202 and 203 to 维修
    ElsewhereOwn,    // 孙九 into 205, 何三 into 206, each on a folio of his own
    ElsewhereParty,  // the same on the party's folio
    FolioSettled,    // the party's folio checked out
    Moved,           // 孙九, standing in 202, moved to 205 by a room change
    Money,           // a deposit of 500.00 posted on the party's folio
};
// How the clerk comes back.
enum class Entry {
    Opening,     // the desk opened again (the program started again on the next day)
    ClickAgain,  // 确认 again in the same window: 孙九 and 何三 registered again
    LaterClick,  // the desk left open, the registration given up, another guest's check-in
};

struct JudgedCase {
    Changed changed;
    Entry entry;
    bool nextDay;
};

std::string JudgedCaseName(const ::testing::TestParamInfo<JudgedCase>& info)
{
    static const char* const changed[] = {"Nothing",      "BedTaken",     "Repair", "ElsewhereOwnFolio",
                                          "ElsewherePartysFolio", "FolioSettled", "MovedByARoomChange", "MoneyPosted"};
    static const char* const entry[] = {"Opening", "ClickAgain", "LaterClick"};
    return std::string(changed[int(info.param.changed)]) + "_" + entry[int(info.param.entry)] +
           (info.param.nextDay ? "_NextDay" : "_SameDay");
}

// Where each kept guest ends, and the rooms' records.
struct Stood {
    QStringList sunRooms, heRooms;    // rooms whose stay holds 孙九, 何三
    QStringList sunFolios, heFolios;  // "folio room" naming them
    int sunArrivals = 0, heArrivals = 0;
    int count202 = 0, count203 = 0;
    QString status202, status203;  // "" not looked at
};

class CheckInJudged : public CheckInRetry, public ::testing::WithParamInterface<JudgedCase> {
protected:
    // The party of 钱八 (201, paying), 孙九 (202) and 何三 (203) on one new
    // folio, registered at 13:05: 201 is checked in whole, 202's stay
    // write's answer is lost (landed, or not) with every request after it
    // refused, 203 still to come. The folio.
    QString leavePartyKept(bool stayLanded)
    {
        run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(13, 5)));
        openDesk();
        const QString stay202 = RoomStayDatabase(QStringLiteral("202"));
        network.at = [stay202](const QString& d, const QString&) { return d == stay202; };
        network.lands = stayLanded;
        registerRooms({QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203")},
                      {{QStringLiteral("钱八"), QStringLiteral("E8")},
                       {QStringLiteral("孙九"), QStringLiteral("E002051")},
                       {QStringLiteral("何三"), QStringLiteral("E002061")}});
        desk->QrCmd_Click();
        network.heal();
        EXPECT_TRUE(network.fired());
        EXPECT_EQ(run.messagesSince(0), (QStringList{SaveUnconfirmedText(),
                                                     QStringLiteral("已完成登记的客房：201；客房：202,203 保存未确认")}));
        return formFolio();
    }
    // Another desk's work meanwhile.
    void change(Changed changed, const QString& folio)
    {
        const std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        Desk at{other->api(), other->login(), other->sink(), run};
        const auto done = [&](DeskOperation&& op) {
            other->act([&] {
                op.prepare(at);
                EXPECT_EQ(op.act(at), Reported::Done);
            });
        };
        switch (changed) {
        case Changed::Nothing: break;
        case Changed::BedTaken:
            done(CheckInOp(QStringLiteral("周九"), kF4, QStringLiteral("202"), 1, 2, false));
            done(CheckInOp(QStringLiteral("吴十"), kF5, QStringLiteral("203"), 1, 1, false));
            break;
        case Changed::Repair:
            done(BoardStatusOp(QStringLiteral("202"), QStringLiteral("维修")));
            done(BoardStatusOp(QStringLiteral("203"), QStringLiteral("维修")));
            break;
        case Changed::ElsewhereOwn:
            done(CheckInOp(QStringLiteral("孙九"), kF4, QStringLiteral("205"), 1, 1, false));
            done(CheckInOp(QStringLiteral("何三"), kF5, QStringLiteral("206"), 1, 1, false));
            break;
        case Changed::ElsewhereParty:
            done(CheckInOp(QStringLiteral("孙九"), folio, QStringLiteral("205"), 1, 1, false, false));
            done(CheckInOp(QStringLiteral("何三"), folio, QStringLiteral("206"), 1, 1, false, false));
            break;
        case Changed::FolioSettled: done(CheckoutOp(folio)); break;
        case Changed::Moved: done(MoveOp(QStringLiteral("202"), QStringLiteral("205"))); break;
        case Changed::Money: done(DepositOp(folio, QStringLiteral("500"))); break;
        }
    }
    Stood stood()
    {
        Stood now;
        now.sunRooms = roomsHolding(QStringLiteral("孙九"));
        now.heRooms = roomsHolding(QStringLiteral("何三"));
        now.sunFolios = foliosNaming(QStringLiteral("孙九"));
        now.heFolios = foliosNaming(QStringLiteral("何三"));
        now.sunArrivals = arrivalsOf(QStringLiteral("孙九"));
        now.heArrivals = arrivalsOf(QStringLiteral("何三"));
        now.count202 = int(tavo::Val(roomField(QStringLiteral("202"), "住客数")));
        now.count203 = int(tavo::Val(roomField(QStringLiteral("203"), "住客数")));
        now.status202 = roomField(QStringLiteral("202"), "房态");
        now.status203 = roomField(QStringLiteral("203"), "房态");
        return now;
    }
};

// The rule: each guest of each kept room is judged once, from what stands
// now, by the same rules on the opening and at every click, on the day of
// the check-in and after. Entry (the desk opened again, 确认 again in the
// same window, a later click) × what another desk did meanwhile × day (the
// same, the next): the stored rooms, folios, arrivals and board and the
// clerk's text are the same for the same state, except where the click
// registers the kept guests again (asked, or written by it) and where
// nothing stands yet on an earlier day (a room never finished then: 202,
// whose guest's stay never landed, taken back; 203, not begun, named).
TEST_P(CheckInJudged, EachKeptGuestIsJudgedFromWhatStandsWhicheverWayTheClerkComesBack)
{
    const JudgedCase c = GetParam();
    const QString folio = leavePartyKept(c.changed == Changed::Moved);
    ASSERT_FALSE(HasFailure());
    const QString party = folio + QLatin1Char(' ');
    if (c.entry == Entry::LaterClick) {
        // The clerk gives the registration up.
        desk->FreshCmd_Click();
        ASSERT_TRUE(desk->ChosenRooms().isEmpty());
    }
    change(c.changed, folio);
    ASSERT_FALSE(HasFailure());
    const QDateTime back = c.nextDay ? QDateTime(QDate(2027, 3, 10), QTime(8, 0)) : run.clock().now().addSecs(120);
    const int mark = run.mark();
    switch (c.entry) {
    case Entry::Opening:
        if (c.nextDay) {
            closeDesk();
            closeForm();
            run.restartKeeper();
            run.clock().set(back);
            openDesk();
        } else {
            closeDesk();
            run.clock().set(back);
            openDesk();
        }
        break;
    case Entry::ClickAgain:
        run.clock().set(back);
        desk->QrCmd_Click();
        break;
    case Entry::LaterClick:
        run.clock().set(back);
        ASSERT_TRUE(checkIn(QStringLiteral("204"), QStringLiteral("吴某"), QStringLiteral("E204")));
        break;
    }
    const QStringList told = run.messagesSince(mark);

    const bool judged = c.entry != Entry::ClickAgain;
    const QString elsewhere = QStringLiteral("客房202 孙九 没有登记：已在客房205入住，请重新登记\n"
                                             "客房203 何三 没有登记：已在客房206入住，请重新登记");
    const QString asked205 = QStringLiteral("孙九已经入住客房205。本次是否仍然登记入住？");
    const QString asked206 = QStringLiteral("何三已经入住客房206。本次是否仍然登记入住？");
    QStringList expected;
    Stood want;
    switch (c.changed) {
    case Changed::Nothing:
    case Changed::Money:
        if (judged && c.nextDay) {
            expected = {KeptSaveNotFoundText(QStringLiteral("客房202 孙九的入住登记")),
                        QStringLiteral("客房203 何三 没有登记：上次登记未在当日完成，请重新登记")};
            want = {{}, {}, {}, {}, 0, 0, 0, 0, QStringLiteral("空房"), QStringLiteral("空房")};
        } else {
            if (judged)
                expected = {KeptSaveFoundText(QStringLiteral("客房202 孙九、客房203 何三的入住登记"))};
            want = {{"202"}, {"203"}, {party + "202"}, {party + "203"}, 1, 1, 1, 1, QStringLiteral("住房"),
                    QStringLiteral("住房")};
        }
        break;
    case Changed::BedTaken:
        expected = {judged ? QStringLiteral("客房202 孙九 没有登记：床位已被其他工作站登记，请重新登记\n"
                                            "客房203 何三 没有登记：床位已被其他工作站登记，请重新登记")
                           : RoomTakenMessage(QStringLiteral("202"))};
        want = {{}, {}, {}, {}, 0, 0, 1, 1, QStringLiteral("住房"), QStringLiteral("住房")};
        break;
    case Changed::Repair:
        expected = {judged ? QStringLiteral("客房202 孙九 没有登记：房态已改为维修，请重新登记\n"
                                            "客房203 何三 没有登记：房态已改为维修，请重新登记")
                           : RoomStatusChangedMessage(QStringLiteral("202"), QStringLiteral("维修"))};
        want = {{}, {}, {}, {}, 0, 0, 0, 0, QStringLiteral("维修"), QStringLiteral("维修")};
        break;
    case Changed::ElsewhereOwn:
    case Changed::ElsewhereParty: {
        expected = judged ? QStringList{elsewhere} : QStringList{asked205, asked206, kNotSavedThisTime};
        const QString sun = c.changed == Changed::ElsewhereOwn ? kF4 + QLatin1Char(' ') : party;
        const QString he = c.changed == Changed::ElsewhereOwn ? kF5 + QLatin1Char(' ') : party;
        want = {{"205"}, {"206"}, {sun + "205"}, {he + "206"}, 1, 1, 0, 0, QStringLiteral("空房"), QStringLiteral("空房")};
        break;
    }
    case Changed::FolioSettled:
        expected = {judged ? QStringLiteral("客房202 孙九 的登记不再补全：结账号%1已结清\n"
                                            "客房203 何三 没有登记：结账号%1已结清，请重新登记")
                                 .arg(folio)
                           : FolioSettledFailure(folio).text};
        want = {{}, {}, {}, {}, 0, 0, 0, 0, QString(), QStringLiteral("空房")};
        break;
    case Changed::Moved:
        if (!judged)
            expected = {asked205, QStringLiteral("已完成登记的客房：203；客房202 孙九 本次没有登记")};
        else if (c.nextDay)
            expected = {QStringLiteral("客房202 孙九 已经登记入住，现已不在该客房\n"
                                       "客房203 何三 没有登记：上次登记未在当日完成，请重新登记")};
        else
            expected = {KeptSaveFoundText(QStringLiteral("客房203 何三的入住登记")),
                        QStringLiteral("客房202 孙九 已经登记入住，现已不在该客房")};
        // He stood in 202: his arrival there is written once, unless the
        // click registered him again (asked: he is its guest then).
        if (judged && c.nextDay)
            want = {{"205"}, {}, {party + "205"}, {}, 1, 0, 0, 0, QString(), QStringLiteral("空房")};
        else
            want = {{"205"}, {"203"}, {party + "205"}, {party + "203"}, judged ? 1 : 0, 1, 0, 1, QString(),
                    QStringLiteral("住房")};
        break;
    }
    EXPECT_EQ(told, expected) << told.join(QStringLiteral(" / ")).toStdString();

    // A room of a folio settled meanwhile that the click registered again
    // stays kept by the click it refused: the desk opened again names it.
    if (c.entry == Entry::ClickAgain && c.changed == Changed::FolioSettled) {
        closeDesk();
        const int reopened = run.mark();
        openDesk();
        EXPECT_EQ(run.messagesSince(reopened),
                  QStringList{QStringLiteral("客房202 孙九 的登记不再补全：结账号%1已结清").arg(folio)});
    }
    const Stood now = stood();
    EXPECT_EQ(now.sunRooms, want.sunRooms);
    EXPECT_EQ(now.heRooms, want.heRooms);
    EXPECT_EQ(now.sunFolios, want.sunFolios);
    EXPECT_EQ(now.heFolios, want.heFolios);
    EXPECT_EQ(now.sunArrivals, want.sunArrivals);
    EXPECT_EQ(now.heArrivals, want.heArrivals);
    EXPECT_EQ(now.count202, want.count202);
    EXPECT_EQ(now.count203, want.count203);
    if (!want.status202.isEmpty())
        EXPECT_EQ(now.status202, want.status202);
    EXPECT_EQ(now.status203, want.status203);
    EXPECT_EQ(roomsHolding(QStringLiteral("钱八")),
              c.changed == Changed::FolioSettled ? QStringList() : QStringList{"201"});
    // Nothing is left to finish (a guest taken back as the desk opened keeps
    // only the folio he had, for a registration of him in that room).
    for (const KeptCheckInRoom& kept : KeptCheckInRooms())
        EXPECT_TRUE(kept.settledOut) << kept.room.toStdString();
    if (c.changed == Changed::Money)
        EXPECT_EQ(ItemRecords(run.inspector(), folios::FolioChargeDb(folio), QStringLiteral("信用押金信息")).size(), 1);
    EXPECT_EQ(invariants({folio, kF4, kF5}), QStringList());
}

std::vector<JudgedCase> JudgedCases()
{
    std::vector<JudgedCase> cases;
    for (const Changed changed : {Changed::Nothing, Changed::BedTaken, Changed::Repair, Changed::ElsewhereOwn,
                                  Changed::ElsewhereParty, Changed::FolioSettled, Changed::Moved, Changed::Money})
        for (const Entry entry : {Entry::Opening, Entry::ClickAgain, Entry::LaterClick})
            for (const bool nextDay : {false, true})
                cases.push_back({changed, entry, nextDay});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckInJudged, ::testing::ValuesIn(JudgedCases()), JudgedCaseName);


// One clerk, a lost reply, 是: 冯七 into 201, the stay write's answer lost
// (it landed) and the reads after it refused. 确认 again in the same window
// finishes his check-in (told found) and asks whether to register him
// again; 是 writes him as asked, the click names 201 done, and the day's
// arrivals hold him once: the arrival of that stay is looked for first.
TEST_F(CheckInRetry, YesToAGuestFoundCheckedInStoresHisArrivalOnce)
{
    openDesk();
    network.at = CutAt(Cut::Stay);
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("冯七"), QStringLiteral("E2005")));
    network.heal();
    ASSERT_EQ(run.messagesSince(0), QStringList{SaveUnconfirmedText()});
    const QString folio = formFolio();
    ASSERT_EQ(desk->ChosenRooms().size(), 1);
    const int mark = run.mark();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    desk->QrCmd_Click();
    EXPECT_EQ(run.messagesSince(mark), (QStringList{KeptSaveFoundText(QStringLiteral("客房201 冯七的入住登记")),
                                                    QStringLiteral("冯七已经入住客房201。本次是否仍然登记入住？"),
                                                    QStringLiteral("已完成登记的客房：201")}))
        << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(roomsHolding(QStringLiteral("冯七")), QStringList{"201"});
    EXPECT_EQ(foliosNaming(QStringLiteral("冯七")), QStringList{folio + QStringLiteral(" 201")});
    EXPECT_EQ(arrivalsOf(QStringLiteral("冯七")), 1);
    EXPECT_EQ(roomField(QStringLiteral("201"), "住客数"), QStringLiteral("1"));
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio}), QStringList());
}

struct StoodCase {
    const char* name;
    bool died;      // the desk killed right after 202's stay was written; else that write's answer lost
    bool checkOut;  // the party's folio checked out meanwhile; else 孙九 moved to 205
};

void PrintTo(const StoodCase& c, std::ostream* os) { *os << c.name; }

class CheckInGuestWhoStood : public CheckInRetry, public ::testing::WithParamInterface<StoodCase> {};

// A guest who stood is never told his check-in was not saved. The party's
// check-in of 钱八 (201), 孙九 (202) and 何三 (203) stops once 孙九 stands in
// 202's stay (the desk killed right after that write, or its answer lost);
// before the desk is opened again another desk checks the party's folio
// out, or moves 孙九 to 205. The desk opened again names his registration
// as not finished (the folio settled; 何三, never registered, to be
// registered again), or as checked in and gone from 202: his check-in
// stood, so 何三 is checked into 203 as promised.
TEST_P(CheckInGuestWhoStood, IsNamedAsHeStandsAndTheRoomsPromisedAreFinished)
{
    const StoodCase& c = GetParam();
    const QString stay202 = RoomStayDatabase(QStringLiteral("202"));
    run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(13, 5)));
    openDesk();
    if (c.died)
        network.dieAt = [this, stay202](const QString&, const QString&) { return network.written.contains(stay202); };
    else
        network.at = [stay202](const QString& d, const QString&) { return d == stay202; };
    registerRooms({QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203")},
                  {{QStringLiteral("钱八"), QStringLiteral("E8")},
                   {QStringLiteral("孙九"), QStringLiteral("E002051")},
                   {QStringLiteral("何三"), QStringLiteral("E002061")}});
    desk->QrCmd_Click();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    startAgainAfter(c.died);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"202"});
    {
        const std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        Desk at{other->api(), other->login(), other->sink(), run};
        CheckoutOp out(folio);
        MoveOp move(QStringLiteral("202"), QStringLiteral("205"));
        DeskOperation& op = c.checkOut ? static_cast<DeskOperation&>(out) : move;
        other->act([&] {
            op.prepare(at);
            EXPECT_EQ(op.act(at), Reported::Done);
        });
    }
    ASSERT_FALSE(HasFailure());
    const int opening = run.mark();
    openDesk();
    const QStringList told = run.messagesSince(opening);
    if (c.checkOut) {
        EXPECT_EQ(told, QStringList{QStringLiteral("客房202 孙九 的登记不再补全：结账号%1已结清\n"
                                                   "客房203 何三 没有登记：结账号%1已结清，请重新登记")
                                        .arg(folio)})
            << told.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(roomsHolding(QStringLiteral("何三")).isEmpty());
    } else {
        EXPECT_EQ(told, (QStringList{KeptSaveFoundText(QStringLiteral("客房203 何三的入住登记")),
                                     QStringLiteral("客房202 孙九 已经登记入住，现已不在该客房")}))
            << told.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(roomsHolding(QStringLiteral("孙九")), QStringList{"205"});
        EXPECT_EQ(foliosNaming(QStringLiteral("孙九")), QStringList{folio + QStringLiteral(" 205")});
        EXPECT_EQ(arrivalsOf(QStringLiteral("孙九")), 1);
        EXPECT_EQ(roomsHolding(QStringLiteral("何三")), QStringList{"203"});
        EXPECT_EQ(arrivalsOf(QStringLiteral("何三")), 1);
    }
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("202"), "住客数")), 0);
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio}), QStringList());
}

const StoodCase kStoodCases[] = {
    {"killed after the stay, the folio checked out", true, true},
    {"killed after the stay, the guest moved", true, false},
    {"the stay's answer lost, the folio checked out", false, true},
    {"the stay's answer lost, the guest moved", false, false},
};

INSTANTIATE_TEST_SUITE_P(Stops, CheckInGuestWhoStood, ::testing::ValuesIn(kStoodCases),
                         [](const ::testing::TestParamInfo<StoodCase>& info) { return CamelCaseName(info.param.name); });

enum class ThenFolio { Settled, RegisteredOnIt, AuditFirst };

struct MoneyCase {
    const char* name;
    bool deposit;  // a deposit of 500.00; else a charge of 70.00
    ThenFolio then;
};

void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.name; }

class CheckInTakeBackWithMoney : public CheckInRetry, public ::testing::WithParamInterface<MoneyCase> {};

// A take-back strands no money. 钱八 checked into 201 on a new folio, the
// desk killed right after the folio was made, before anything of the room
// stood; another desk posts a deposit of 500.00 (or a charge of 70.00) on
// that folio. The desk opened again takes the check-in back and says so,
// and keeps the folio open with its money, telling its number, what was
// posted and what to do with it. Settled at the check-out, or registered on
// again, the night audit closes nothing that holds money; an audit run
// before either closes it as a folio without a room (the limit named).
TEST_P(CheckInTakeBackWithMoney, TheFolioStaysOpenWithTheMoneyAndTheClerkIsTold)
{
    const MoneyCase& c = GetParam();
    openDesk();
    // Killed at the first look at the room's stay once its folio was made.
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    network.dieAt = [this, stay201](const QString& d, const QString&) {
        return d == stay201 && network.written.contains(folios::FolioRegisterDb());
    };
    ASSERT_TRUE(checkIn(QStringLiteral("201"), QStringLiteral("钱八"), QStringLiteral("E8")));
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    startAgainAfter(true);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio).found());
    {
        const std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_TRUE(other);
        Desk at{other->api(), other->login(), other->sink(), run};
        DepositOp deposit(folio, QStringLiteral("500"));
        PostingOp charge(QStringLiteral("70"), folio);
        DeskOperation& op = c.deposit ? static_cast<DeskOperation&>(deposit) : charge;
        other->act([&] { EXPECT_EQ(op.act(at), Reported::Done); });
    }
    ASSERT_FALSE(HasFailure());
    const QString posted = c.deposit ? QStringLiteral("现金押金 500.00") : QStringLiteral("酒水 70.00");
    const int opening = run.mark();
    openDesk();
    EXPECT_EQ(run.messagesSince(opening), (QStringList{KeptSaveNotFoundText(QStringLiteral("客房201 钱八的入住登记")),
                                                       FolioKeptOpenText(folio, {posted})}))
        << run.messagesSince(opening).join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(roomsHolding(QStringLiteral("钱八")).isEmpty());
    const CheckedRead kept = ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio);
    ASSERT_TRUE(kept.found());
    EXPECT_EQ(folios::FolioRooms(kept.value), QStringList());
    EXPECT_TRUE(tavo::GetTagValue(kept.value, QStringLiteral("基本信息")).contains(QStringLiteral("钱八")));
    EXPECT_EQ(roomField(QStringLiteral("201"), "房态"), QStringLiteral("空房"));

    const auto registered = [&] {
        return ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio).found();
    };
    switch (c.then) {
    case ThenFolio::Settled:
        checkOutWithWindowsClosed(folio);
        EXPECT_FALSE(registered());
        break;
    case ThenFolio::RegisteredOnIt: {
        // The clerk chooses that folio for 钱八's registration again.
        desk->FreshCmd_Click();
        ASSERT_TRUE(choose(QStringLiteral("201")));
        desk->DjCmd_Click();
        RzdjFrm& form = RzdjFrm::Instance();
        form.Krxm->setText(QStringLiteral("钱八"));
        form.Zjzl->setCurrentText(QStringLiteral("外国护照"));
        form.Zjhm->setText(QStringLiteral("E8"));
        form.Qrfj->setCurrentText(QStringLiteral("180"));
        form.Jzh->setCurrentText(folio);
        form.ExitCmd_Click();
        const int mark = run.mark();
        desk->QrCmd_Click();
        EXPECT_TRUE(run.messagesSince(mark).isEmpty()) << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(foliosNaming(QStringLiteral("钱八")), QStringList{folio + QStringLiteral(" 201")});
        break;
    }
    case ThenFolio::AuditFirst: break;
    }
    closeDesk();
    AuditOp audit;
    Desk at{run.api(), run.login(), run.sink(), run};
    audit.prepare(at);
    audit.act(at);
    // Registered on, the folio holds a room and stays open with its money;
    // settled, it was closed by its check-out; left as it was, the audit
    // closes it as a folio without a room.
    EXPECT_EQ(registered(), c.then == ThenFolio::RegisteredOnIt);
    EXPECT_EQ(ItemRecords(run.inspector(), folios::FolioChargeDb(folio),
                          c.deposit ? QStringLiteral("信用押金信息") : QStringLiteral("餐饮娱乐费用"))
                  .isEmpty(),
              false);
    EXPECT_TRUE(KeptCheckInRooms().isEmpty() || KeptCheckInRooms().first().settledOut);
}

const MoneyCase kMoneyCases[] = {
    {"a deposit, settled at the check-out", true, ThenFolio::Settled},
    {"a deposit, registered on again", true, ThenFolio::RegisteredOnIt},
    {"a deposit, the night audit first", true, ThenFolio::AuditFirst},
    {"a charge, settled at the check-out", false, ThenFolio::Settled},
    {"a charge, registered on again", false, ThenFolio::RegisteredOnIt},
    {"a charge, the night audit first", false, ThenFolio::AuditFirst},
};

INSTANTIATE_TEST_SUITE_P(Posted, CheckInTakeBackWithMoney, ::testing::ValuesIn(kMoneyCases),
                         [](const ::testing::TestParamInfo<MoneyCase>& info) { return CamelCaseName(info.param.name); });

struct TypedCase {
    const char* name;
    QString name202, passport202;  // as the clerk typed 202's guest
    Then then;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class CheckInGuestTypedAnotherWay : public CheckInRetry, public ::testing::WithParamInterface<TypedCase> {};

// A guest typed with another case, full-width letters or other blanks is
// the same person: the party's check-in stood in 201 with 202 still to
// come, its guest typed one way; another desk checks ZHAO LIU (passport
// E002051) into 205. The desk opened again does not check him into 202 as
// well: named, he stands in 205; 确认 again in the same window asks first,
// and 否 writes nothing of him.
TEST_P(CheckInGuestTypedAnotherWay, IsFoundStandingAndNotCheckedInTwice)
{
    const TypedCase& c = GetParam();
    const QString stay201 = RoomStayDatabase(QStringLiteral("201"));
    openDesk();
    network.refuseRead = [this, stay201](const QString& d) { return d == stay201 && network.written.contains(stay201); };
    registerParty(QStringLiteral("201"), QStringLiteral("202"),
                  {{QStringLiteral("钱八"), QStringLiteral("E8")}, {c.name202, c.passport202}});
    desk->QrCmd_Click();
    network.heal();
    ASSERT_TRUE(network.fired());
    const QString folio = formFolio();
    const std::unique_ptr<DeskConnection> other = run.connectDesk();
    ASSERT_TRUE(other);
    Desk at{other->api(), other->login(), other->sink(), run};
    CheckInOp op(QStringLiteral("ZHAO LIU"), kF4, QStringLiteral("205"), 1, 1, false);
    other->act([&] {
        op.prepare(at);
        EXPECT_EQ(op.act(at), Reported::Done);
    });
    ASSERT_FALSE(HasFailure());
    const QString shown = tavo::TrimBlanks(c.name202);
    const int mark = run.mark();
    if (c.then == Then::Same) {
        desk->QrCmd_Click();
        EXPECT_EQ(run.messagesSince(mark),
                  (QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")),
                               QStringLiteral("%1已经入住客房205。本次是否仍然登记入住？").arg(shown), kNotSavedThisTime}))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    } else {
        closeDesk();
        run.clock().advanceMs(60 * 1000);
        openDesk();
        EXPECT_EQ(run.messagesSince(mark),
                  (QStringList{KeptSaveFoundText(QStringLiteral("客房201 钱八的入住登记")),
                               QStringLiteral("客房202 %1 没有登记：已在客房205入住，请重新登记").arg(shown)}))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    }
    EXPECT_EQ(roomsHolding(QStringLiteral("ZHAO LIU")), QStringList{"205"});
    EXPECT_TRUE(roomsHolding(shown).isEmpty());
    EXPECT_TRUE(foliosNaming(shown).isEmpty());
    EXPECT_EQ(tavo::Val(roomField(QStringLiteral("202"), "住客数")), 0);
    EXPECT_TRUE(KeptCheckInRooms().isEmpty());
    EXPECT_EQ(invariants({folio, kF4}), QStringList());
}

const TypedCase kTypedCases[] = {
    {"letter case, confirmed again", QStringLiteral("Zhao Liu"), QStringLiteral("e002051"), Then::Same},
    {"letter case, the desk opened again", QStringLiteral("Zhao Liu"), QStringLiteral("e002051"), Then::Reopened},
    {"full width and blanks, confirmed again", QStringLiteral("Ｚｈａｏ　 Ｌｉｕ"), QStringLiteral("Ｅ00 2051"),
     Then::Same},
    {"full width and blanks, the desk opened again", QStringLiteral("Ｚｈａｏ　 Ｌｉｕ"), QStringLiteral("Ｅ00 2051"),
     Then::Reopened},
};

INSTANTIATE_TEST_SUITE_P(Typed, CheckInGuestTypedAnotherWay, ::testing::ValuesIn(kTypedCases),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return CamelCaseName(info.param.name); });

}  // namespace

}  // namespace hostra::test::faults
