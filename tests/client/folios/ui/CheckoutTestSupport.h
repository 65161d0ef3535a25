// The check-out window's end-to-end fixture: the in-process server with two
// folios (one of a normal room and of a room billed guest by guest, one of a
// room of its own), the categories the window reads, a fixed clock, and
// procedures that can be made to fail.
#pragma once

#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"
#include "tests/client/folios/ui/PaymentDialogAnswer.h"

#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/ui/JztfFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace hostra::test {

using namespace hostra::folios;

const QString kFolio = QStringLiteral("270309081500");
const QString kOther = QStringLiteral("270308120000");
const QString kSolo = QStringLiteral("270307100000");
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Reads of one database (and item, when given) answer failReply (a
// time-out unless set) while armed, and so do searches while failFinds is
// set; meanwhile runs at the next read of watchDatabase, before it is
// answered.
class TroubledApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString failDatabase;
    QString failKey;
    QString failReply = kTimeoutReply;
    bool failFinds = false;
    QString watchDatabase;
    int watchedReads = 0;
    std::function<void()> meanwhile;

    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        // A list that could not be fetched is empty at every position.
        if (failFinds)
            return Unanswered(QString());
        return ForwardingProtocolApi::FindRecords(d, i, r, o, e, n);
    }

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!watchDatabase.isEmpty() && d == watchDatabase) {
            ++watchedReads;
            if (meanwhile) {
                const std::function<void()> run = std::move(meanwhile);
                meanwhile = nullptr;
                run();
            }
        }
        if (!failDatabase.isEmpty() && d == failDatabase && (failKey.isEmpty() || k == failKey))
            return Unanswered(failReply);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

inline QString StayGuest(const QString& name, const QString& folio, const QString& bed, const QString& status = "住房",
              const QString& extra = {})
{
    return QStringLiteral("<客人姓名>%1</客人姓名><证件种类>护照</证件种类><证件号码>P%3</证件号码><结账号>%2</结账号>"
                          "<床位>%3</床位><房态>%4</房态><客房类型>标准间</客房类型><确认房价>180</确认房价>"
                          "<入住日期>2027-03-08</入住日期><入住时间>15:00</入住时间>%5")
        .arg(name, folio, bed, status, extra);
}

inline QString Slot(int slot, const QString& block)
{
    return QStringLiteral("<客人%1>%2</客人%1>").arg(slot, 2, 10, QLatin1Char('0')).arg(block);
}

// Focuses the field as a click would and presses the key on the focus widget.
inline void Press(QWidget* target, int key, const QString& text = {})
{
    ASSERT_TRUE(FocusOn(target));
    PressKey(key, text);
}

class CheckoutServerTest : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock(&clock);
        SetCurrentLogin(&login);
        CurrentSession().userName = QStringLiteral("收银员");
        CurrentSession().dept = QStringLiteral("前台");
        paras.set(QStringLiteral("Bjsx2"), QStringLiteral("18:00"));
        ASSERT_EQ(client.api.CreateDatabase(kCategories), 0);
        entries(QStringLiteral("使用后房态"), {"<内容>待扫</内容>", "<内容>空房</内容>"});
        entries(QStringLiteral("客房类型"),
                {"<内容>标准间</内容><房价>180</房价>", "<内容>钟点房</内容><房价>120</房价><钟点起价>40</钟点起价>"
                                                     "<钟点价>15</钟点价>"});
        // 305: a normal room, another folio's guest in the first slot.
        room("305");
        stay("305", Slot(1, StayGuest("张三", kOther, "1")) + Slot(2, StayGuest("李四", kFolio, "2")));
        // 410: billed guest by guest, the folio's guests in slots 02 and 04.
        room("410");
        stay("410", Slot(2, StayGuest("甲", kFolio, "2", "散客")) + Slot(3, StayGuest("乙", kOther, "3", "散客")) +
                        Slot(4, StayGuest("丙", kFolio, "4", "散客")));
        registerFolio(kFolio, "<305><床位02><客人姓名>李四</客人姓名></床位02></305>"
                              "<410><床位02><客人姓名>甲</客人姓名></床位02><床位04><客人姓名>丙</客人姓名></床位04></410>");
        // 306: one room of its own.
        room("306");
        stay("306", Slot(1, StayGuest("王五", kSolo, "1")));
        registerFolio(kSolo, "<306><床位01><客人姓名>王五</客人姓名></床位01></306>");
    }
    void TearDown() override
    {
        window.reset();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        CurrentSession() = LoginSession{};
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        FrontdeskServerTest::TearDown();
    }

    void room(const QString& number)
    {
        GetKfjbxx(client.api, number);
        ASSERT_EQ(SetKfjbxx(client.api, number,
                            QStringLiteral("<房间号>%1</房间号><楼层号>3</楼层号><电话号码>8%1</电话号码>"
                                           "<房态>住房</房态><住客数>2</住客数>")
                                .arg(number)),
                  0);
    }
    void stay(const QString& number, const QString& text)
    {
        RoomStayService stays(client.api, login);
        stays.ReadStay(number);
        ASSERT_EQ(stays.SaveRmRec(number, text), 0);
    }
    void registerFolio(const QString& folio, const QString& record)
    {
        const QString db = FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, kRegisterItem, QString());
        ASSERT_EQ(client.api.WriteRecord(db, kRegisterItem, folio, record), 0);
    }
    void post(const QString& folio, ChargeKind kind, const QString& text)
    {
        ChargeLedger ledger(client.api, login, clock);
        ASSERT_EQ(ledger.SaveBills(folio, int(kind), text).code(), 0);
    }
    JztfFrm& open(ProtocolApi* api = nullptr)
    {
        window = std::make_unique<JztfFrm>(api ? *api : static_cast<ProtocolApi&>(client.api), login, tree);
        return *window;
    }
    FlexGrid& grid() { return *window->Jzdxqd(); }
    QString cell(int row, int col) { return grid().TextMatrix(row, col); }

    tavo::ui::RecordingMessageSink sink;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
    MemoryLoginState login;
    ProtocolTreeStore tree{client.api};
    std::unique_ptr<JztfFrm> window;
};

}  // namespace hostra::test
