// The fee window, the folio view and the folio picker against the in-process
// server: rights and the posting buttons, charges posted through the ledger
// with their totals, folio entry by typing, searching and picking, a read
// that fails, closed and unused folios, guest photos, the default guest and
// room, and the room-service details written back at close.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/RoomServiceDetailList.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Jzhfrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/client/folios/ui/ShownListTitle.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/PacedTyping.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

const QString kFolio = QStringLiteral("270309081500");
const QString kOther = QStringLiteral("270310093000");
const QString kAllRights = QStringLiteral("费用查询\r\n签单记账\r\n");

// Reads of one database answer a time-out when armed (the n-th read of it
// only, or every one).
class FailingApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString database;
    int failAt = 0;  // 0: every read of the database
    int writes = 0;
    // Runs once, at the next read of the database, before it is answered.
    std::function<void()> meanwhile;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (meanwhile && d == database) {
            const std::function<void()> run = std::move(meanwhile);
            meanwhile = nullptr;
            run();
            return ForwardingProtocolApi::ReadRecord(d, i, k);
        }
        if (!database.isEmpty() && d == database && (failAt == 0 || ++m_reads == failAt))
            return Unanswered(kTimeoutReply);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        ++writes;
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
    // Searches get no answer while set.
    bool failFinds = false;
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        if (failFinds)
            return Unanswered(QString());
        return ForwardingProtocolApi::FindRecords(d, i, r, o, e, n);
    }

private:
    int m_reads = 0;
};

// Keys as the operator types them.
// Keys as a keyboard gives them: to the focus widget, once the field has the
// focus.
void Press(QWidget* target, int key, const QString& text = {})
{
    ASSERT_TRUE(FocusOn(target));
    PressKey(key, text);
}
void Type(QWidget* target, const QString& text)
{
    ASSERT_TRUE(FocusOn(target));
    TypeText(text);
}

// A click into the box (a combo box's text) at the end of its text, where
// the cursor would go.
void ClickAtEnd(QWidget* box)
{
    auto* combo = qobject_cast<QComboBox*>(box);
    QWidget* edit = combo ? combo->lineEdit() : box;
    WindowClick(edit, QPoint(edit->width() - 3, edit->height() / 2));
}

QString Bed(const QString& name, const QString& paying, const QString& photo = {})
{
    QString bed = QStringLiteral("<客人姓名>%1</客人姓名>").arg(name);
    if (!paying.isEmpty())
        bed += QStringLiteral("<付费客人>%1</付费客人>").arg(paying);
    if (!photo.isEmpty())
        bed += QStringLiteral("<人像照片>%1</人像照片>").arg(photo);
    return bed;
}

class FyxxFrmE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        CurrentSession().userName = QStringLiteral("收银员");
        CurrentSession().dept = QStringLiteral("前台");
        CurrentSession().rights = kAllRights;
        // Room 305 (guest not paying) and 306 (the paying guest).
        registerFolio(kFolio, QStringLiteral("<基本信息>") + Bed("王芳", "1") + QStringLiteral("</基本信息>") +
                                  QStringLiteral("<305><床位01>") + Bed("李静", "") +
                                  QStringLiteral("</床位01></305><306><床位01>") + Bed("王芳", "1") +
                                  QStringLiteral("</床位01></306>"));
        GetKfjbxx(client.api, "306");  // creates the room database and item
        ASSERT_EQ(SetKfjbxx(client.api, "306", "<房间号>306</房间号><电话号码>8306</电话号码>"), 0);
    }
    void TearDown() override
    {
        fee.reset();
        view.reset();
        CurrentSession() = LoginSession{};
        FrontdeskServerTest::TearDown();
    }

    void registerFolio(const QString& folio, const QString& record)
    {
        const QString db = FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, kRegisterItem, QString());
        ASSERT_EQ(client.api.WriteRecord(db, kRegisterItem, folio, record), 0);
    }
    void post(ChargeKind kind, const QString& text)
    {
        ASSERT_EQ(ledger.SaveBills(kFolio, int(kind), text).code(), 0);
    }
    // The window over the procedures given (the client's by default).
    void open(ProtocolApi* api = nullptr)
    {
        ProtocolApi& use = api ? *api : static_cast<ProtocolApi&>(client.api);
        view = std::make_unique<JzhxxFrm>(use, tree);
        fee = std::make_unique<FyxxFrm>(use, *view, tree);
    }
    QPushButton* button(const char* name) const { return fee->Control<QPushButton>(QString::fromLatin1(name)); }
    QStringList totals() const
    {
        return {fee->Zhxye()->text(), fee->Zssje()->text(), fee->Zhxfe()->text(), fee->Zhye()->text()};
    }

    tavo::ui::RecordingMessageSink sink;
    ProtocolTreeStore tree{client.api};
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15))};
    ChargeLedger ledger{client.api, login, clock};
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<FyxxFrm> fee;
};

}  // namespace

TEST_F(FyxxFrmE2E, WithoutTheViewingRightTheWindowHidesAndSaysSo)
{
    CurrentSession().rights = QStringLiteral("签单记账\r\n");
    open();
    fee->show();
    EXPECT_TRUE(WaitFor([&] { return !fee->isVisible(); }));
    ASSERT_EQ(sink.of(Kind::Message).size(), 1);
    EXPECT_EQ(sink.calls.at(0).text, "您无权浏览客人的费用信息！");
    EXPECT_EQ(sink.calls.at(0).title, "请联系管理员");
    EXPECT_EQ(sink.calls.at(0).buttons, tavo::ui::MsgButtons::Ok);
}

TEST_F(FyxxFrmE2E, PostingButtonsFollowThePostingRightAndAnOpenFolio)
{
    const QStringList posting{"YjAdd", "YjDel", "FfAdd", "FfDel", "XfAdd", "XfDel", "WlAdd", "WlDel",
                              "DhfAdd", "DhfDel", "KffwAdd", "KffwDel", "YjPrint", "FfPrint", "XfPrint", "WlPrint"};
    const QStringList alwaysOn{"DhfPrint", "KffwPrint", "YjQdPrint"};
    const auto enabled = [this](const QStringList& names) {
        QStringList on;
        for (const QString& name : names)
            if (fee->Control<QPushButton>(name)->isEnabled())
                on.append(name);
        return on;
    };

    // Without 签单记账: disabled on activation and after every folio load.
    CurrentSession().rights = QStringLiteral("费用查询\r\n");
    open();
    fee->Form_Activate();
    EXPECT_EQ(enabled(posting), QStringList{});
    fee->Jzh()->setEditText(kFolio);
    EXPECT_EQ(fee->Account().folio(), kFolio);
    EXPECT_EQ(enabled(posting), QStringList{});
    EXPECT_EQ(enabled(alwaysOn), alwaysOn);

    // With it: enabled on an open folio, disabled on a closed one.
    CurrentSession().rights = kAllRights;
    fee->Form_Activate();
    EXPECT_EQ(enabled(posting), posting);
    ASSERT_TRUE(folios::FolioRegister(client.api, login, clock).DelJzh(kFolio));
    fee->Jzh_Change();
    EXPECT_EQ(fee->JzhTag(), "失效");
    EXPECT_EQ(enabled(posting), QStringList{});
    fee->Form_Activate();
    EXPECT_EQ(enabled(posting), QStringList{});
    EXPECT_EQ(enabled(alwaysOn), alwaysOn);

    // The entries name the operator logged in at the last activation.
    CurrentSession().userName = QStringLiteral("夜班");
    fee->Form_Activate();
    EXPECT_EQ(fee->Jsr()->text(), "夜班");
    EXPECT_EQ(fee->Jbdw()->text(), "前台");
    // Controls without behaviour are shown disabled.
    EXPECT_FALSE(fee->Control<QWidget>("FileSave")->isEnabled());
    EXPECT_FALSE(fee->Control<QWidget>("YjPrtFlg")->isEnabled());
}

TEST_F(FyxxFrmE2E, PostedChargesGiveAscendingGridsAndTheFourTotals)
{
    post(ChargeKind::Deposit, "<信用保证种类>担保</信用保证种类><信用金额>800.00</信用金额>");
    post(ChargeKind::Deposit, "<信用保证种类>现金</信用保证种类><实收金额>200.00</实收金额>");
    post(ChargeKind::RoomFee, "<费用名称>房费</费用名称><金额>300.00</金额>");
    post(ChargeKind::RoomFee, "<费用名称>加床</费用名称><金额>50.00</金额>");
    post(ChargeKind::Telephone, "<费用名称>长途</费用名称><金额>20.00</金额>");
    post(ChargeKind::Telephone, "<费用名称>国际</费用名称><金额>40.00</金额>");
    post(ChargeKind::RoomService, "<服务类别>洗衣</服务类别><金额>40.00</金额>");
    open();
    fee->Jzh()->setEditText(kFolio);
    ASSERT_TRUE(fee->Account().complete());
    const QStringList expected{"800.00", "200.00", "450.00", "550.00"};
    EXPECT_EQ(totals(), expected);

    for (const ChargeGridLayout& layout : FeeGridLayouts()) {
        FlexGrid* grid = fee->Grid(layout.kind);
        for (int r = 1; r < grid->Rows(); ++r)
            EXPECT_EQ(grid->TextMatrix(r, 0), QString::number(r)) << grid->objectName().toStdString();
        // The running total of the highest 序号 is the column's sum.
        for (const auto& [amount, total] : {std::pair{layout.amountCol, layout.totalCol},
                                            std::pair{layout.amountCol2, layout.totalCol2}}) {
            if (amount == total)
                continue;
            tavo::Money sum;
            int last = 0;
            for (int r = 1; r < grid->Rows(); ++r) {
                sum = *sum.plus(tavo::Money::Read(grid->TextMatrix(r, amount)));
                if (grid->TextMatrix(r, 0).toInt() > grid->TextMatrix(last, 0).toInt())
                    last = r;
            }
            if (grid->Rows() > 1)
                EXPECT_EQ(grid->TextMatrix(last, total), sum.toString()) << grid->objectName().toStdString();
        }
    }

    // Sorting any grid, any way, changes no total.
    for (FlexGrid* grid : {fee->XyyjQd(), fee->FfxxQd(), fee->DhjfQd()}) {
        grid->SetCol(0);
        grid->SetRow(1);
        grid->SetRowSel(grid->Rows() - 1);
        grid->Sort(2);  // descending
        EXPECT_EQ(grid->TextMatrix(1, 0), "2") << grid->objectName().toStdString();
        fee->TotalsStep();
        EXPECT_EQ(totals(), expected);
    }
}

TEST_F(FyxxFrmE2E, AReadThatFailsShowsTheWarningInsteadOfTotals)
{
    post(ChargeKind::RoomFee, "<费用名称>房费</费用名称><金额>300.00</金额>");
    FailingApi failing(client.api);
    failing.database = FolioChargeDb(kFolio);
    failing.failAt = 2;  // the room fees
    open(&failing);
    fee->Jzh()->setEditText(kFolio);
    EXPECT_FALSE(fee->Account().complete());
    EXPECT_EQ(totals(), QStringList(4, QStringLiteral("费用数据读取不完整")));
    fee->TotalsStep();
    EXPECT_EQ(fee->Zhye()->text(), "费用数据读取不完整");
}

TEST_F(FyxxFrmE2E, AFolioAskedForDuringALoadFollowsItAndTheNewestWins)
{
    const QString third = QStringLiteral("270311100000");
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("赵强", "1") + QStringLiteral("</基本信息>"));
    registerFolio(third, QStringLiteral("<基本信息>") + Bed("孙丽", "1") + QStringLiteral("</基本信息>"));
    post(ChargeKind::RoomFee, "<费用名称>房费</费用名称><金额>300.00</金额>");
    FailingApi api(client.api);
    open(&api);
    api.database = FolioChargeDb(kFolio);
    bool closed = true;
    api.meanwhile = [&] {
        // While the first folio loads: two more are asked for, and the
        // window refuses to close.
        fee->Jzh()->setEditText(kOther);
        fee->Jzh()->setEditText(third);
        closed = fee->close();
    };
    fee->Jzh()->setEditText(kFolio);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(fee->Busy());
    EXPECT_EQ(fee->Account().folio(), third);
    EXPECT_EQ(fee->Krxm()->text(), "孙丽");
    // The first folio's room fee is nowhere: grids and totals are the third's.
    EXPECT_EQ(fee->FfxxQd()->Rows(), 1);
    EXPECT_EQ(fee->Zhxfe()->text(), "0.00");
    EXPECT_EQ(view->Jzh()->text(), third);
}

TEST_F(FyxxFrmE2E, TypingSearchingAndPickingLoadTheFolio)
{
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("王芳", "1") + QStringLiteral("</基本信息>"));
    registerFolio(QStringLiteral("270311100000"), QStringLiteral("<基本信息>") + Bed("赵强", "1") +
                                                      QStringLiteral("</基本信息>"));
    open();
    QComboBox* edit = fee->Jzh();

    // Shown, the window offers the newest open folio.
    ASSERT_TRUE(FocusOn(edit));
    EXPECT_EQ(fee->Jzh()->currentText(), "270311100000");
    EXPECT_EQ(fee->Account().folio(), "270311100000");
    // Eleven digits load nothing; a listed folio loads once it stands whole.
    fee->Jzh()->setEditText(QString());
    Type(edit, QStringLiteral("10000000000"));
    EXPECT_EQ(fee->Jzh()->currentText(), "10000000000");
    EXPECT_EQ(fee->Account().folio(), "270311100000");
    fee->Jzh()->setEditText(QString());
    Type(edit, kFolio);
    EXPECT_EQ(fee->Jzh()->currentText(), kFolio);
    EXPECT_EQ(fee->Account().folio(), kFolio);
    fee->Jzh()->setEditText(QStringLiteral(" 270310093000 "));
    EXPECT_EQ(fee->Account().folio(), kOther);

    // A search with two hits lists exactly those two.
    fee->Jzh()->setEditText(QStringLiteral("王芳"));
    Press(edit, Qt::Key_Return, "\r");
    EXPECT_EQ(fee->Jzh()->currentText(), " 2个相关结账号");
    QStringList listed;
    for (int i = 0; i < fee->Jzh()->count(); ++i)
        listed.append(fee->Jzh()->itemText(i));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{kFolio, kOther}));
    // Typed brackets are no tags: "<基本信息>", which every record holds as
    // a tag, finds nothing.
    fee->Jzh()->setEditText(QStringLiteral("<基本信息>"));
    Press(edit, Qt::Key_Return, "\r");
    EXPECT_EQ(fee->Jzh()->currentText(), " 0个相关结账号");

    // Enter in an empty field opens the picker; a folio's node gives it.
    const auto pick = [&](const QString& key) {
        fee->Jzh()->setEditText(QString());
        QString shown;
        // Once the picker has filled its tree: double-click the node.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Jzhfrm& picker = fee->Picker();
            tavo::TreeNode* node = picker.RVLTrVw()->node(key);
            if (!picker.isVisible() || picker.RVLTrVw()->busy() || !node)
                return;
            poll.stop();
            shown = picker.windowTitle();
            picker.RVLTrVw()->setCurrentItem(node);
            picker.RVLTrVw_DblClick();
        });
        poll.start();
        Press(edit, Qt::Key_Return, "\r");
        poll.stop();
        EXPECT_EQ(shown, "结账号清单");
        return fee->Jzh()->currentText();
    };
    fee->Jzh()->setEditText(kFolio);  // a different folio first
    EXPECT_EQ(pick(kRegisterItem + QStringLiteral(" ") + kOther), kOther);
    EXPECT_EQ(fee->Account().folio(), kOther);
    EXPECT_EQ(pick(kRegisterItem + QStringLiteral(" ") + kFolio + QStringLiteral(" 306")), "");
    EXPECT_EQ(pick(kRegisterItem), "");
    EXPECT_EQ(Jzhfrm::FolioOfNode(kRegisterItem + QStringLiteral(" ") + kFolio, false), "");

    // Esc empties the field.
    fee->Jzh()->setEditText(QStringLiteral("2703"));
    Press(edit, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(fee->Jzh()->currentText(), "");
}

// As 费用签单 is used at the desk: the number of an open folio typed at a
// clerk's pace and Enter, while the server is slow, load that folio and
// nothing else on the way, and the charge then added is taken on it.
TEST_F(FyxxFrmE2E, AFolioNumberTypedAtAClerksPaceThenEnterLoadsItAndTakesACharge)
{
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("赵强", "1") + QStringLiteral("</基本信息>"));
    const QString newest = QStringLiteral("270311100000");
    registerFolio(newest, QStringLiteral("<基本信息>") + Bed("孙丽", "1") + QStringLiteral("</基本信息>"));
    SlowReplies slow(client.api, 15);
    open(&slow);
    // Another folio is listed first: the first digits would complete to it.
    ASSERT_EQ(fee->Jzh()->count(), 3);
    ASSERT_NE(fee->Jzh()->itemText(0), kOther);
    // Shown, the window offers the newest folio; Esc empties the field.
    ASSERT_TRUE(FocusOn(fee->Jzh()));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == newest; }));
    ASSERT_TRUE(TypePaced(QStringLiteral("\x1b"), 15));
    ASSERT_EQ(fee->Jzh()->currentText(), "");

    // Eleven digits read nothing and load nothing.
    const int before = slow.waits;
    ASSERT_TRUE(TypePaced(kOther.left(11), 15));
    EXPECT_EQ(fee->Jzh()->currentText(), kOther.left(11));
    EXPECT_EQ(slow.waits, before);
    EXPECT_EQ(fee->Account().folio(), newest);
    // The twelfth loads the folio; Enter, come during the load, is dropped:
    // it would search after the load, and the folio loads all the same.
    int duringWaits = 0;
    ASSERT_TRUE(TypePaced(kOther.right(1) + QStringLiteral("\r"), 15, &duringWaits));
    EXPECT_GT(duringWaits, 0);
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kOther; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kOther);
    EXPECT_EQ(fee->Jzh()->count(), 3);  // no search ran
    EXPECT_EQ(fee->Krxm()->text(), "赵强");
    // Enter once it shows searches the number typed: that one folio.
    ASSERT_TRUE(TypePaced(QStringLiteral("\r"), 15));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Jzh()->count() == 1; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kOther);
    EXPECT_EQ(fee->Account().folio(), kOther);

    // A charge of the catering tab, typed and added with a click.
    QTabBar* tabs = fee->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->tabBar();
    ClickAt(tabs, tabs->tabRect(2).center());
    ASSERT_TRUE(FocusOn(fee->Control<QComboBox>(QStringLiteral("Cymc"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("中餐"), 15));
    ASSERT_TRUE(FocusOn(fee->Control<QLineEdit>(QStringLiteral("Xfje"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("88"), 15));
    auto* add = fee->Control<QPushButton>(QStringLiteral("XfAdd"));
    ASSERT_TRUE(add->isVisible());
    ClickAt(add, add->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->CyylQd()->Rows() == 2; }));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(StoredEntries(client.api, kOther, ChargeKind::Catering, QStringLiteral("金额")),
              QStringList{"88.00"});
    EXPECT_EQ(StoredEntries(client.api, kOther, ChargeKind::Catering, QStringLiteral("客人")),
              QStringList{"赵强"});
}

// The box shows a folio (the newest, as the window opens; the last one, as
// it is shown again): a folio number typed then takes its place, never
// follows it, so Enter finds that folio and the charge added goes on it.
TEST_F(FyxxFrmE2E, AFolioNumberTypedIntoTheBoxShowingAnotherTakesItsPlaceAndTakesTheCharge)
{
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("赵强", "1") + QStringLiteral("</基本信息>"));
    SlowReplies slow(client.api, 5);
    open(&slow);
    ASSERT_TRUE(FocusOn(fee->Jzh()));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kOther; }));
    EXPECT_EQ(fee->Jzh()->lineEdit()->selectedText(), kOther);

    ASSERT_TRUE(TypePaced(kFolio, 15));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kFolio; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kFolio);
    ASSERT_TRUE(TypePaced(QStringLiteral("\r"), 15));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Jzh()->count() == 1; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kFolio);
    EXPECT_EQ(fee->Krxm()->text(), "王芳");
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    QTabBar* tabs = fee->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->tabBar();
    ClickAt(tabs, tabs->tabRect(2).center());
    ASSERT_TRUE(FocusOn(fee->Control<QComboBox>(QStringLiteral("Cymc"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("中餐"), 15));
    ASSERT_TRUE(FocusOn(fee->Control<QLineEdit>(QStringLiteral("Xfje"))));
    ASSERT_TRUE(TypePaced(QStringLiteral("88"), 15));
    auto* add = fee->Control<QPushButton>(QStringLiteral("XfAdd"));
    WindowClick(add);
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->CyylQd()->Rows() == 2; }));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(StoredEntries(client.api, kFolio, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"88.00"});
    EXPECT_TRUE(StoredEntries(client.api, kOther, ChargeKind::Catering, QStringLiteral("金额")).isEmpty());

    // Closed (hidden) and shown again from the menu, the window comes back
    // with that folio selected in the box: the next number replaces it.
    ASSERT_TRUE(fee->close() || !fee->isVisible());
    ASSERT_FALSE(fee->isVisible());
    ASSERT_TRUE(FocusOn(fee->Jzh()));
    EXPECT_EQ(fee->Jzh()->lineEdit()->selectedText(), kFolio);
    ASSERT_TRUE(TypePaced(kOther, 15));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kOther; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kOther);
    EXPECT_EQ(fee->Krxm()->text(), "赵强");
}

// After an entry is stored its panel keeps the name, the remark and the
// guest for the next one: the clerk clicks into each and types the next
// entry's, which takes the kept value's place ("中餐", never "中餐中餐").
TEST_F(FyxxFrmE2E, ValuesKeptFromTheLastEntryAreTypedOverAfterAClick)
{
    struct Panel {
        const char* what;
        int tab;
        ChargeKind kind;
        const char* name;
        const char* amount;
        const char* remark;
        const char* add;
    };
    const Panel panels[] = {
        {"room fee", 1, ChargeKind::RoomFee, "Tsff", "Ffje", "Ffsm", "FfAdd"},
        {"catering", 2, ChargeKind::Catering, "Cymc", "Xfje", "Xfsm", "XfAdd"},
    };
    open();
    fee->Jzh()->setEditText(kFolio);
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kFolio; }));
    ASSERT_TRUE(ShowActive(fee.get()));
    const auto clickAndType = [&](QWidget* box, const QString& text) {
        ClickAtEnd(box);
        WindowType(text, fee.get());
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.what);
        QTabBar* tabs = fee->SSTab1()->tabBar();
        ClickAt(tabs, tabs->tabRect(p.tab).center());
        auto* name = fee->Control<QComboBox>(QString::fromLatin1(p.name));
        auto* amount = fee->Control<QLineEdit>(QString::fromLatin1(p.amount));
        auto* remark = fee->Control<QLineEdit>(QString::fromLatin1(p.remark));
        name->setEditText(QString());
        remark->clear();
        clickAndType(name, QStringLiteral("中餐"));
        clickAndType(amount, QStringLiteral("120"));
        clickAndType(remark, QStringLiteral("包间"));
        WindowClick(button(p.add));
        ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && amount->text().isEmpty(); }));
        ASSERT_EQ(name->currentText(), "中餐");

        clickAndType(name, QStringLiteral("中餐"));
        EXPECT_EQ(name->currentText(), "中餐");
        clickAndType(amount, QStringLiteral("120"));
        clickAndType(remark, QStringLiteral("大厅"));
        clickAndType(fee->Krxm(), QStringLiteral("李静"));
        WindowClick(button(p.add));
        ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && amount->text().isEmpty(); }));
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
        EXPECT_EQ(StoredEntries(client.api, kFolio, p.kind, QStringLiteral("费用名称")),
                  QStringList({"中餐", "中餐"}));
        EXPECT_EQ(StoredEntries(client.api, kFolio, p.kind, QStringLiteral("金额")),
                  QStringList({"120.00", "120.00"}));
        EXPECT_EQ(StoredEntries(client.api, kFolio, p.kind, QStringLiteral("备注")),
                  QStringList({"包间", "大厅"}));
        EXPECT_EQ(StoredEntries(client.api, kFolio, p.kind, QStringLiteral("客人")).value(1), "李静");
        // The guest typed is kept in turn: the next panel's first entry
        // types over it as well.
        fee->Krxm()->setText(QStringLiteral("王芳"));
    }
}

// An entry not stored keeps the clerk's own values for his retry: a click
// into one puts the cursor where it was clicked, as in any box he typed.
TEST_F(FyxxFrmE2E, AnEntryNotStoredKeepsTheClerksOwnValues)
{
    FailingApi failing(client.api);
    open(&failing);
    fee->Jzh()->setEditText(kFolio);
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kFolio; }));
    ASSERT_TRUE(ShowActive(fee.get()));
    QTabBar* tabs = fee->SSTab1()->tabBar();
    ClickAt(tabs, tabs->tabRect(2).center());
    auto* name = fee->Control<QComboBox>(QStringLiteral("Cymc"));
    name->setEditText(QString());
    ASSERT_TRUE(FocusOn(name));
    WindowType(QStringLiteral("中"), fee.get());
    ASSERT_TRUE(FocusOn(fee->Control<QLineEdit>(QStringLiteral("Xfje"))));
    WindowType(QStringLiteral("120"), fee.get());
    // The folio's standing cannot be read: nothing is stored.
    failing.database = FolioRegisterDb();
    WindowClick(button("XfAdd"));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && !sink.calls.isEmpty(); }));
    failing.database.clear();
    ASSERT_TRUE(StoredEntries(client.api, kFolio, ChargeKind::Catering, QStringLiteral("金额")).isEmpty());
    ClickAtEnd(name);
    EXPECT_TRUE(name->lineEdit()->selectedText().isEmpty());
    WindowType(QStringLiteral("餐"), fee.get());
    EXPECT_EQ(name->currentText(), "中餐");
}

// A search that got no answer is told, never shown as "0个相关结账号"; the
// text typed stays, and the next Enter finds the folio.
TEST_F(FyxxFrmE2E, ASearchThatGotNoAnswerIsToldNotCountedAsNoFolio)
{
    FailingApi failing(client.api);
    open(&failing);
    QComboBox* edit = fee->Jzh();
    failing.failFinds = true;
    fee->Jzh()->setEditText(QStringLiteral("李静"));
    sink.calls.clear();
    Press(edit, Qt::Key_Return, "\r");
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账号查找失败，请重试！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_EQ(fee->Jzh()->currentText(), "李静");

    failing.failFinds = false;
    sink.calls.clear();
    Press(edit, Qt::Key_Return, "\r");
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(fee->Jzh()->currentText(), kFolio);
    EXPECT_EQ(fee->Account().folio(), kFolio);
}

TEST_F(FyxxFrmE2E, AFolioNumberTypedIntoTheFolioViewShowingAnotherTakesItsPlace)
{
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("赵强", "1") + QStringLiteral("</基本信息>"));
    open();
    view->Jzh()->setText(kFolio);
    ASSERT_EQ(view->JzhmxQd()->Rows(), 4);
    ASSERT_TRUE(FocusOn(view->Jzh()));
    EXPECT_EQ(view->Jzh()->selectedText(), kFolio);
    ASSERT_TRUE(TypePaced(kOther, 15));
    EXPECT_EQ(view->Jzh()->text(), kOther);
    ASSERT_EQ(view->JzhmxQd()->Rows(), 2);
    EXPECT_EQ(view->JzhmxQd()->TextMatrix(1, 1), "赵强");
    view->hide();
}

TEST_F(FyxxFrmE2E, TheFolioViewShowsOpenClosedAndUnusedFolios)
{
    open();
    view->Jzh()->setText(kFolio);
    FlexGrid* grid = view->JzhmxQd();
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->TextMatrix(1, 0), "基本信息");
    EXPECT_EQ(grid->TextMatrix(2, 0), "305");
    EXPECT_EQ(grid->TextMatrix(3, 1), "王芳");
    EXPECT_EQ(view->JzhTag(), "");
    EXPECT_TRUE(sink.calls.isEmpty());

    // Closed: its last snapshot, with a note.
    ASSERT_TRUE(folios::FolioRegister(client.api, login, clock).DelJzh(kFolio));
    view->Jzh()->setText(QString());
    view->Jzh()->setText(kFolio);
    ASSERT_EQ(sink.messageTexts(), QStringList{"该结账号已经过期或结清！"});
    EXPECT_EQ(sink.calls.at(0).title, "说明");
    EXPECT_EQ(view->JzhTag(), "失效");
    EXPECT_EQ(grid->TextMatrix(1, 0), "基本信息");
    EXPECT_EQ(grid->TextMatrix(2, 0), "305");
    EXPECT_NE(view->RVLTrVw()->node(kSnapshotItem), nullptr);
    EXPECT_GT(view->RVLTrVw()->node(kSnapshotItem)->childCount(), 0);

    // Never used: an error, no rows, and the empty history item in the tree.
    sink.calls.clear();
    view->Jzh()->setText(QStringLiteral("270101010101"));
    ASSERT_EQ(sink.messageTexts(), QStringList{"没有这个结账号，请核对！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(view->JzhTag(), "失效");
    tavo::TreeNode* item = view->RVLTrVw()->node(kSnapshotItem);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->childCount(), 0);
    QStringList items;
    for (int i = 0; i < view->RVLTrVw()->topLevelItemCount(); ++i)
        items.append(view->RVLTrVw()->topLevelItem(i)->text(0));
    EXPECT_TRUE(items.contains(kSnapshotItem));
    EXPECT_FALSE(items.contains(QStringLiteral("信用押金信息")));
}

TEST_F(FyxxFrmE2E, AGuestPhotoIsShownFromTheWorkFolderAndAForeignNameIsRefused)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString local = QDir(root.path()).filePath(QStringLiteral("guest.jpg"));
    ASSERT_TRUE(image.save(local, "JPG"));
    ASSERT_EQ(client.api.UploadFile(local, QStringLiteral("krzp\\270309081500.jpg")), 0);
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("王芳", "1", QStringLiteral("270309081500.jpg")) +
                              QStringLiteral("</基本信息><307><床位01>") +
                              Bed("赵强", "1", QStringLiteral("..\\Hotel.Cfg")) + QStringLiteral("</床位01></307>"));
    open();
    view->Jzh()->setText(kOther);
    FlexGrid* grid = view->JzhmxQd();
    ASSERT_EQ(grid->Rows(), 3);
    grid->SetRow(1);
    view->JzhmxQd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(view->ImgZp()->pixmap().isNull());
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());

    grid->SetRow(2);
    view->JzhmxQd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList{"照片文件读取失败，若需要查看，请再次点击本行！"});
    EXPECT_EQ(sink.calls.at(0).title, "提示");
    EXPECT_TRUE(view->ImgZp()->pixmap().isNull());
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("client/Hotel.Cfg"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath(QStringLiteral("Hotel.Cfg"))));
}

TEST_F(FyxxFrmE2E, TheDefaultGuestAndRoomComeFromThePayingGuest)
{
    open();
    fee->Jzh()->setEditText(kFolio);
    EXPECT_EQ(fee->Krxm()->text(), "王芳");
    EXPECT_EQ(fee->Fjh()->text(), "306");
    EXPECT_EQ(fee->Fjdh()->text(), "8306");
    EXPECT_TRUE(fee->FjhTag().contains("<电话号码>8306</电话号码>"));
    fee->Fjh()->clear();
    EXPECT_EQ(fee->Fjdh()->text(), "");
    EXPECT_EQ(fee->FjhTag(), "");

    // Enter in Krxm: the guest chosen in the folio view, with the room of
    // a room's row and none for the first row.
    const auto choose = [&](int row) {
        QTimer::singleShot(0, [&, row] {
            view->JzhmxQd()->SetRow(row);
            view->JzhmxQd_DblClick();
        });
        Press(fee->Krxm(), Qt::Key_Return, "\r");
    };
    choose(2);
    EXPECT_EQ(fee->Krxm()->text(), "李静");
    EXPECT_EQ(fee->Fjh()->text(), "305");
    choose(1);
    EXPECT_EQ(fee->Krxm()->text(), "王芳");
    EXPECT_EQ(fee->Fjh()->text(), "");
}

TEST_F(FyxxFrmE2E, ClosingWritesBackOnlyTheEditedRoomServiceCategory)
{
    const QString db = RoomServiceDetailDb();
    ASSERT_EQ(client.api.CreateDatabase(db), 0);
    client.api.CreateItem(db, kRoomServiceDetailItem, QString());
    ASSERT_EQ(client.api.WriteRecord(db, kRoomServiceDetailItem, "洗衣", "<记录01>衬衣</记录01>"), 0);
    ASSERT_EQ(client.api.WriteRecord(db, kRoomServiceDetailItem, "送餐", "<记录01>早餐</记录01>"), 0);
    open();
    ASSERT_TRUE(fee->RoomServiceDetails().loaded());
    // Another terminal changes 送餐; this run edits 洗衣.
    ASSERT_EQ(client.api.WriteRecord(db, kRoomServiceDetailItem, "送餐", "<记录01>午餐</记录01>"), 0);
    fee->RoomServiceDetails().setValue("洗衣", "<记录01>西装</记录01>");
    fee->show();
    EXPECT_FALSE(fee->close());  // shown: hidden, not unloaded
    EXPECT_FALSE(fee->isVisible());
    const auto stored = [&](const QString& key) {
        return tavo::TrimBlanks(ReadChecked(client.api, db, kRoomServiceDetailItem, key).value);
    };
    EXPECT_EQ(stored("洗衣"), "<记录01>西装</记录01>");
    EXPECT_EQ(stored("送餐"), "<记录01>午餐</记录01>");
}

TEST_F(FyxxFrmE2E, AnUnreadableRoomServiceListIsNotWrittenAtClose)
{
    FailingApi failing(client.api);
    failing.database = RoomServiceDetailDb();
    open(&failing);
    EXPECT_FALSE(fee->RoomServiceDetails().loaded());
    fee->RoomServiceDetails().setValue("洗衣", "<记录01>西装</记录01>");
    failing.database.clear();
    failing.writes = 0;
    EXPECT_TRUE(fee->close());
    EXPECT_EQ(failing.writes, 0);
    EXPECT_EQ(ReadChecked(client.api, RoomServiceDetailDb(), kRoomServiceDetailItem, "洗衣").outcome,
              ReadOutcome::Missing);
}

// The box told of an expired folio: its number is typed over, so the next
// folio's number typed stands alone and loads. A deposit list printed after
// a search that found nothing ("0个相关结账号" in the box) is headed by the
// folio it lists, never by the box's text.
TEST_F(FyxxFrmE2E, AfterTheExpiredFolioBoxTheNextNumberTakesItsPlaceAndListsTakeTheFolioShown)
{
    registerFolio(kOther, QStringLiteral("<基本信息>") + Bed("赵强", "1") + QStringLiteral("</基本信息>"));
    ASSERT_TRUE(folios::FolioRegister(client.api, login, clock).DelJzh(kFolio));
    ChargeLedger other{client.api, login, clock};
    ASSERT_EQ(other.SaveBills(kOther, int(ChargeKind::Deposit), "<实收金额>50.00</实收金额>").code(), 0);
    open();
    ASSERT_TRUE(FocusOn(fee->Jzh()));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kOther; }));
    ASSERT_TRUE(TypePaced(kFolio, 5));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kFolio; }));
    ASSERT_EQ(sink.messageTexts(), QStringList{"该结账号已经过期或结清！"});
    sink.calls.clear();
    ASSERT_TRUE(FocusOn(fee->Jzh()));
    ASSERT_TRUE(TypePaced(kOther, 5));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Account().folio() == kOther; }));
    EXPECT_EQ(fee->Jzh()->currentText(), kOther);
    EXPECT_EQ(fee->Krxm()->text(), "赵强");
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    // A search that finds no folio leaves its count in the box.
    ASSERT_TRUE(TypePaced(QStringLiteral("无此人\r"), 5));
    ASSERT_TRUE(WaitFor([&] { return !fee->Busy() && fee->Jzh()->currentText().contains("个相关结账号"); }));
    ASSERT_EQ(fee->Account().folio(), kOther);
    const QString title = ShownListTitle([&] { fee->YjQdPrint_Click(); });
    EXPECT_EQ(title, "结账号：" + kOther + "的信用押金信息清单");
    if (CmnGrd::Loaded())
        CmnGrd::Unload();
}
