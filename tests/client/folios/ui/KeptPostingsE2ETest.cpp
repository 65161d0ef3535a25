// Postings whose answer never came, through the fee window and the charge
// slips against the in-process server, as a clerk meets them: a network cut
// loses a write's reply and the reads that would settle it. What the save
// could not confirm is kept by the workstation, so the retry stores nothing
// twice after the window is opened again or the program restarts; another
// posting that settles a kept one tells what it found; and the journal
// copies and reversals that wait in the backlog reach the day's journal
// after a restart and the next login.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/ClientConfig.h"
#include "client/core/ClientLink.h"
#include "client/core/LoginSession.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/QdjzFrm.h"
#include "client/shell/Loginfrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/client/folios/ui/FeeWindowFields.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QDate kDay(2027, 3, 9);
const QString kRights = QStringLiteral("费用查询\r\n签单记账\r\n");

// A network cut at one write, as the clerk's desk meets it: the next record
// write into the database is served (or never reaches the server) and its
// reply lost, and the reads of that database that would settle it get no
// answer either. Writes into the databases named to refuse are refused, the
// server never reached.
class CutApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;

    void cutNextWrite(const QString& database, bool served = true, int reads = WriteSettleTiming().reads)
    {
        m_cut = database;
        m_served = served;
        m_armed = true;
        m_fired = false;
        m_readsLeft = reads;
    }
    void refuseWritesTo(const QString& database) { m_refused.append(database); }
    void allowWrites() { m_refused.clear(); }
    bool fired() const { return m_fired; }
    bool spent() const { return m_fired && m_readsLeft == 0; }

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (m_fired && m_readsLeft > 0 && d == m_cut) {
            --m_readsLeft;
            return Unanswered(kTimeoutReply);
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (cuts(d)) {
            if (m_served)
                inner().ReplaceRecordIf(d, i, k, v, e);
            return {};
        }
        return m_refused.contains(d) ? CompareWrite{} : ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (cuts(d)) {
            if (m_served)
                inner().ReplaceRecord(d, i, k, v);
            return {};
        }
        return m_refused.contains(d) ? ReplaceOutcome{} : ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (cuts(d)) {
            if (m_served)
                inner().WriteRecord(d, i, k, v);
            return 1;
        }
        return m_refused.contains(d) ? 1 : ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
    int DeleteRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (cuts(d)) {
            if (m_served)
                inner().DeleteRecord(d, i, k);
            return 1;
        }
        return m_refused.contains(d) ? 1 : ForwardingProtocolApi::DeleteRecord(d, i, k);
    }

private:
    bool cuts(const QString& d)
    {
        if (!m_armed || d != m_cut)
            return false;
        m_armed = false;
        m_fired = true;
        return true;
    }

    QString m_cut;
    QStringList m_refused;
    bool m_served = true;
    bool m_armed = false;
    bool m_fired = false;
    int m_readsLeft = 0;
};

// The journal of the kind and day: the amounts of the folio's copies and
// reversals (金额, a deposit's 实收金额 or 信用金额), by 序号 (the server
// lists the newest first).
QStringList JournalAmounts(ProtocolApi& api, const QString& folio, ChargeKind kind, const QDate& day = kDay)
{
    const QString item = ChargeItemName(kind);
    const CheckedRead read = ReadChecked(api, ChargeJournalDb(item, day), QString(), item);
    QMap<int, QString> amounts;
    for (int n = 1;; ++n) {
        const QString key = tavo::ClientTag::GetTagNameAt(read.value, n);
        if (key.isEmpty())
            break;
        const QString record = tavo::GetTagValue(read.value, key);
        if (tavo::TrimBlanks(tavo::GetTagValue(record, QStringLiteral("结账号"))) != folio)
            continue;
        QString amount = tavo::GetTagValue(record, QStringLiteral("实收金额"));
        if (amount.isEmpty())
            amount = tavo::GetTagValue(record, kind == ChargeKind::Deposit ? QStringLiteral("信用金额")
                                                                          : QStringLiteral("金额"));
        amounts.insert(key.toInt(), tavo::TrimBlanks(amount));
    }
    return amounts.values();
}

// The keys of the item as the server lists them.
QStringList ItemKeysOf(ProtocolApi& api, const QString& database, const QString& item)
{
    const CheckedRead read = ReadChecked(api, database, QString(), item);
    QStringList keys;
    for (int n = 1;; ++n) {
        const QString key = tavo::ClientTag::GetTagNameAt(read.value, n);
        if (key.isEmpty())
            return keys;
        keys.append(key);
    }
}

class KeptPostingsE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pause = WriteSettleTiming().pauseMs;
        WriteSettleTiming().pauseMs = 0;
        login.setUserName(QStringLiteral("收银员"));
        SetCurrentLogin(&login);
        SetClock(&clock);
        CurrentSession().userName = QStringLiteral("收银员");
        CurrentSession().dept = QStringLiteral("前台");
        CurrentSession().rights = kRights;
        const QString db = FolioRegisterDb();
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, kRegisterItem, QString());
        for (int n = 0; n < 24; ++n)
            ASSERT_EQ(client.api.WriteRecord(db, kRegisterItem, folio(n),
                                             "<基本信息><客人姓名>王芳</客人姓名><付费客人>1</付费客人></基本信息>"
                                             "<306><床位01><客人姓名>王芳</客人姓名><付费客人>1</付费客人></床位01></306>"),
                      0);
    }
    void TearDown() override
    {
        close();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CurrentSession() = LoginSession{};
        SetClock(nullptr);
        SetCurrentLogin(nullptr);
        WriteSettleTiming().pauseMs = m_pause;
        FrontdeskServerTest::TearDown();
    }

    // The folios of the fixture, one per case: 270309081500, …01, …
    static QString folio(int n) { return QStringLiteral("2703090815%1").arg(n, 2, 10, QLatin1Char('0')); }

    // The fee window opened on the folio, shown, at the kind's tab.
    void openFees(const QString& folio, int tab)
    {
        view = std::make_unique<JzhxxFrm>(cut, tree);
        fee = std::make_unique<FyxxFrm>(cut, *view, tree);
        fee->show();
        fee->Jzh()->setEditText(folio);
        ASSERT_EQ(fee->Account().folio(), folio);
        fee->SSTab1()->setCurrentIndex(tab);
    }
    void openSlips(const QString& folio)
    {
        view = std::make_unique<JzhxxFrm>(cut, tree);
        slips = std::make_unique<QdjzFrm>(cut, *view);
        slips->show();
        slips->Jzh()->setEditText(folio);
        ASSERT_EQ(slips->Account().folio(), folio);
    }
    // The windows closed (their memory gone).
    void close()
    {
        fee.reset();
        slips.reset();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The program ended and started again: its windows gone, its keeper read
    // anew from the workstation's file.
    void restart()
    {
        close();
        RestartTestKeeper();
    }

    void set(const char* name, const QString& text) { SetFeeField(*fee, name, text); }
    void click(const char* button)
    {
        auto* target = fee->Control<QPushButton>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << button;
        target->click();
    }
    void catering(const QString& name, const QString& amount)
    {
        set("Cymc", name);
        set("Jsdd", QStringLiteral("餐厅"));
        set("Xfje", amount);
        click("XfAdd");
    }
    void slip(const QString& name, const QString& amount)
    {
        slips->Control<QComboBox>(QStringLiteral("Cymc"))->setCurrentText(name);
        slips->Control<QComboBox>(QStringLiteral("Jsdd"))->setCurrentText(QStringLiteral("餐厅"));
        slips->Control<QLineEdit>(QStringLiteral("Xfje"))->setText(amount);
        slips->Control<QPushButton>(QStringLiteral("XfAdd"))->click();
    }
    // The grid's 费用名称 and 金额 cells, "中餐 80.00", in the rows' order.
    static QStringList rows(FlexGrid* grid)
    {
        QStringList shown;
        const QStringList captions = grid->Matrix().RowTexts(0);
        for (int r = 1; r < grid->Rows(); ++r) {
            const QStringList cells = grid->Matrix().RowTexts(r);
            if (cells.value(0).isEmpty())
                continue;
            shown.append(cells.value(captions.indexOf(QStringLiteral("费用名称"))) + QLatin1Char(' ') +
                         cells.value(captions.indexOf(QStringLiteral("金额"))));
        }
        return shown;
    }
    QStringList stored(const QString& folio, ChargeKind kind, const QString& tag)
    {
        return StoredEntries(client.api, folio, kind, tag);
    }
    QStringList journal(const QString& folio, ChargeKind kind) { return JournalAmounts(client.api, folio, kind); }
    // The operation log as "content|remark".
    QStringList loggedLines() const
    {
        QStringList lines;
        for (const MemoryLoginState::LogRecord& record : login.log())
            lines.append(record.content + QLatin1Char('|') + record.remark);
        return lines;
    }

    tavo::ui::RecordingMessageSink sink;
    CutApi cut{client.api};
    ProtocolTreeStore tree{client.api};
    MemoryLoginState login;
    FixedClock clock{QDateTime(kDay, QTime(8, 15, 30))};
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<FyxxFrm> fee;
    std::unique_ptr<QdjzFrm> slips;

private:
    int m_pause = 0;
};

}  // namespace

// The steps a clerk met: 中餐 80.00 left unconfirmed; 酒水 30.00 posted,
// which settles the kept 中餐 and tells what it found. Found standing, 中餐
// is shown only with its telling and stands once on the folio and once in
// the day's journal; found not written, it is told so and the clerk posts
// it again. The next day, after a restart, the guest has another 中餐 80.00:
// the clerk posts it, and it is stored, logged and shown as a posting of its
// own, nothing told.
TEST_F(KeptPostingsE2E, AChargeAnotherPostingSettlesIsToldAndTheSameChargeTheNextDayIsAPostingOfItsOwn)
{
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "中餐 reached the folio" : "中餐 never reached the server");
        clock.set(QDateTime(kDay, QTime(12, 0)));
        const QString f = folio(served ? 0 : 1);
        openFees(f, 2);
        sink.calls.clear();
        login.clearLog();
        cut.cutNextWrite(FolioChargeDb(f), served);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        EXPECT_TRUE(cut.spent());
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(sink.calls.at(0).title, kSaveUnconfirmedTitle);
        EXPECT_TRUE(rows(fee->CyylQd()).isEmpty());
        EXPECT_EQ(fee->Zhxfe()->text(), kIncompleteChargesMessage);

        sink.calls.clear();
        catering(QStringLiteral("酒水"), QStringLiteral("30"));
        if (served) {
            EXPECT_EQ(sink.messageTexts(), QStringList{"上次未确认的保存已经核对：中餐 80.00 已经保存"});
            EXPECT_EQ(rows(fee->CyylQd()), (QStringList{"中餐 80.00", "酒水 30.00"}));
        } else {
            EXPECT_EQ(sink.messageTexts(), QStringList{"上次未确认的保存已经核对：中餐 80.00 没有保存，请重新操作"});
            EXPECT_EQ(rows(fee->CyylQd()), QStringList{"酒水 30.00"});
            // As the message asked.
            sink.calls.clear();
            catering(QStringLiteral("中餐"), QStringLiteral("80"));
            EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        }
        EXPECT_EQ(fee->Zhxfe()->text(), "110.00");
        // Told: the workstation keeps nothing of it.
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(f)).isEmpty());
        EXPECT_TRUE(TestKeeper().entries().isEmpty());

        // The next day, after a restart and the login.
        restart();
        clock.set(QDateTime(kDay.addDays(1), QTime(12, 5)));
        sink.calls.clear();
        login.clearLog();
        EXPECT_TRUE(SettleKeptAtLogin(client.api, login, clock));
        openFees(f, 2);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        const QStringList order = served ? QStringList{"中餐", "酒水", "中餐"} : QStringList{"酒水", "中餐", "中餐"};
        EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("费用名称")), order);
        EXPECT_EQ(rows(fee->CyylQd()).size(), 3);
        EXPECT_EQ(fee->Zhxfe()->text(), "190.00");
        EXPECT_EQ(loggedLines(), QStringList{"餐饮娱乐服务增加操作|中餐,餐厅,80"});
        EXPECT_EQ(JournalAmounts(client.api, f, ChargeKind::Catering, kDay.addDays(1)), QStringList{"80.00"});
        EXPECT_TRUE(TestKeeper().entries().isEmpty());
        close();
    }
}

// The charge slips meet the same: the kept slip settled by the next one is
// told and leaves the keeper; the same slip posted later that day asks
// first, and 是 posts it as one of its own.
TEST_F(KeptPostingsE2E, ASlipAnotherSlipSettlesIsToldAndALaterEqualSlipAsksFirst)
{
    const QString f = folio(2);
    openSlips(f);
    cut.cutNextWrite(FolioChargeDb(f));
    slip(QStringLiteral("中餐"), QStringLiteral("80"));
    ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    sink.calls.clear();
    slip(QStringLiteral("酒水"), QStringLiteral("30"));
    EXPECT_EQ(sink.messageTexts(), QStringList{"上次未确认的保存已经核对：中餐 80.00 已经保存"});
    EXPECT_EQ(rows(slips->CyylQd()), (QStringList{"中餐 80.00", "酒水 30.00"}));
    EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), (QStringList{"80.00", "30.00"}));
    EXPECT_EQ(journal(f, ChargeKind::Catering), (QStringList{"80.00", "30.00"}));
    EXPECT_EQ(slips->Zhxfe()->text(), "110.00");
    EXPECT_EQ(loggedLines(), (QStringList{"签单记账增加操作|中餐,餐厅,80.00", "签单记账增加操作|酒水,餐厅,30"}));
    EXPECT_TRUE(UnconfirmedWrites(FolioScope(f)).isEmpty());
    sink.calls.clear();
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    slip(QStringLiteral("中餐"), QStringLiteral("80"));
    EXPECT_EQ(sink.messageTexts(),
              QStringList{QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：收银员）。本次是否另记一笔？")});
    EXPECT_EQ(sink.noByDefaultTexts().size(), 1);
    EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), (QStringList{"80.00", "30.00", "80.00"}));
    EXPECT_EQ(slips->Zhxfe()->text(), "190.00");
}

// A charge, deposit, credit or telephone posting left unconfirmed, then the
// fee window closed and opened again (or the program started again and the
// clerk logged in): opening the folio settles the posting and tells what it
// found. Found standing, it shows with its telling and nothing more is
// posted; found not written, the clerk posts it again. Stored once on the
// folio and once in the journal either way.
TEST_F(KeptPostingsE2E, APostingLeftUnconfirmedIsToldWhenItsFolioOpensAgainAndStoredOnce)
{
    struct Panel {
        const char* name;
        ChargeKind kind;
        int tab;
        const char* button;
        std::function<void(FyxxFrm&)> fill;
        const char* amount;
        const char* label;
    };
    const Panel panels[] = {
        {"charge", ChargeKind::Catering, 2, "XfAdd",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "Cymc", QStringLiteral("中餐"));
             SetFeeField(fee, "Jsdd", QStringLiteral("餐厅"));
             SetFeeField(fee, "Xfje", QStringLiteral("80"));
         },
         "80.00", "中餐 80.00"},
        {"deposit", ChargeKind::Deposit, 0, "YjAdd",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "Xyzl", QStringLiteral("现金押金"));
             SetFeeField(fee, "Zffs", QStringLiteral("现金"));
             SetFeeField(fee, "Yje", QStringLiteral("100"));
             SetFeeField(fee, "Xysm", QStringLiteral("收据A1"));
         },
         "100.00", "现金押金 100.00"},
        {"credit", ChargeKind::Deposit, 0, "YjAdd",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "Xyzl", QStringLiteral("担保"));
             SetFeeField(fee, "Zffs", QStringLiteral("支票"));
             SetFeeField(fee, "Yje", QStringLiteral("5000"));
             SetFeeField(fee, "Xysm", QStringLiteral("经理签字"));
         },
         "5000.00", "担保 5000.00"},
        {"telephone", ChargeKind::Telephone, 4, "DhfAdd",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "DxywMc", QStringLiteral("长途"));
             SetFeeField(fee, "Dxjsdd", QStringLiteral("总机"));
             SetFeeField(fee, "Zjdh", QStringLiteral("8306"));
             SetFeeField(fee, "Hfje", QStringLiteral("12"));
             SetFeeField(fee, "Fwfje", QStringLiteral("3"));
         },
         "15.00", "长途 15.00"},
    };
    int n = 3;
    for (const Panel& panel : panels) {
        for (const bool restarted : {false, true}) {
            for (const bool served : {true, false}) {
                SCOPED_TRACE(std::string(panel.name) + (restarted ? ", restarted" : ", reopened") +
                             (served ? ", the posting landed" : ", the posting never arrived"));
                const QString f = folio(n++);
                openFees(f, panel.tab);
                panel.fill(*fee);
                sink.calls.clear();
                cut.cutNextWrite(FolioChargeDb(f), served);
                click(panel.button);
                ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
                if (restarted) {
                    restart();
                    // The folio is open: the login leaves it to its reading.
                    EXPECT_TRUE(SettleKeptAtLogin(client.api, login, clock));
                } else {
                    close();
                }
                sink.calls.clear();
                openFees(f, panel.tab);
                const QString label = QString::fromUtf8(panel.label);
                EXPECT_EQ(sink.messageTexts(),
                          QStringList{served ? KeptSaveFoundText(label) : KeptSaveNotFoundText(label)});
                EXPECT_EQ(fee->Grid(panel.kind)->Rows(), served ? 2 : 1);
                if (!served) {
                    sink.calls.clear();
                    panel.fill(*fee);
                    click(panel.button);
                    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
                }
                const QString tag = panel.kind != ChargeKind::Deposit ? QStringLiteral("金额")
                                    : QString::fromUtf8(panel.name) == QStringLiteral("deposit")
                                        ? QStringLiteral("实收金额")
                                        : QStringLiteral("信用金额");
                EXPECT_EQ(stored(f, panel.kind, tag), QStringList{QString::fromUtf8(panel.amount)});
                EXPECT_EQ(journal(f, panel.kind), QStringList{QString::fromUtf8(panel.amount)});
                EXPECT_EQ(fee->Grid(panel.kind)->Rows(), 2);
                EXPECT_TRUE(UnconfirmedWrites(FolioScope(f)).isEmpty());
                EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
                close();
            }
        }
    }
}

// 中餐 80.00 left unconfirmed; the fee window opened again tells "…中餐 80.00
// 已经保存"; the clerk deletes that entry (the guest did not eat), then the
// guest has lunch after all: 中餐 80.00 posted again the same day is stored
// without a question, as nothing equal stands on the folio. A deposit
// likewise.
TEST_F(KeptPostingsE2E, AToldEntryDeletedAndPostedAgainTheSameDayIsStoredWithoutAQuestion)
{
    struct Panel {
        const char* name;
        ChargeKind kind;
        int tab;
        const char* add;
        const char* del;
        std::function<void(FyxxFrm&)> fill;
        const char* tag;
        const char* label;
    };
    const Panel panels[] = {
        {"charge", ChargeKind::Catering, 2, "XfAdd", "XfDel",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "Cymc", QStringLiteral("中餐"));
             SetFeeField(fee, "Jsdd", QStringLiteral("餐厅"));
             SetFeeField(fee, "Xfje", QStringLiteral("80"));
         },
         "金额", "中餐 80.00"},
        {"deposit", ChargeKind::Deposit, 0, "YjAdd", "YjDel",
         [](FyxxFrm& fee) {
             SetFeeField(fee, "Xyzl", QStringLiteral("现金押金"));
             SetFeeField(fee, "Zffs", QStringLiteral("现金"));
             SetFeeField(fee, "Yje", QStringLiteral("500"));
             SetFeeField(fee, "Xysm", QStringLiteral("收据A1"));
         },
         "实收金额", "现金押金 500.00"},
    };
    int n = 0;
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        const QString f = folio(n++);
        const QString amount = QString::fromUtf8(panel.label).section(QLatin1Char(' '), -1);
        openFees(f, panel.tab);
        panel.fill(*fee);
        sink.calls.clear();
        cut.cutNextWrite(FolioChargeDb(f));
        click(panel.add);
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        close();
        sink.calls.clear();
        openFees(f, panel.tab);
        ASSERT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QString::fromUtf8(panel.label))});
        ASSERT_EQ(fee->Grid(panel.kind)->Rows(), 2);

        sink.calls.clear();
        fee->Grid(panel.kind)->SetRow(1);
        click(panel.del);
        ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        ASSERT_TRUE(stored(f, panel.kind, QString::fromUtf8(panel.tag)).isEmpty());

        panel.fill(*fee);
        click(panel.add);
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        EXPECT_EQ(stored(f, panel.kind, QString::fromUtf8(panel.tag)), QStringList{amount});
        EXPECT_EQ(journal(f, panel.kind), (QStringList{amount, QLatin1Char('-') + amount, amount}));
        EXPECT_EQ(fee->Grid(panel.kind)->Rows(), 2);
        close();
    }
}

// The clerk presses the same posting again in the same window, as "保存未确认"
// asked: found standing, it is told (shown and logged as it stands) and the
// click asks before it posts it again, 否 storing nothing; found not
// written, the click posts it, nothing told.
TEST_F(KeptPostingsE2E, TheClerksRetryInTheSameWindowIsToldItStoodAndAskedBeforePostingAgain)
{
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "中餐 reached the folio" : "中餐 never reached the server");
        const QString f = folio(served ? 5 : 6);
        openFees(f, 2);
        login.clearLog();
        cut.cutNextWrite(FolioChargeDb(f), served);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_TRUE(loggedLines().isEmpty());
        sink.calls.clear();
        sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
        click("XfAdd");
        EXPECT_EQ(sink.messageTexts(),
                  served ? (QStringList{"上次未确认的保存已经核对：中餐 80.00 已经保存",
                                        "上次未确认的中餐 80.00已经保存（操作员：收银员）。本次是否另记一笔？",
                                        kNotSavedThisTime})
                         : QStringList{});
        EXPECT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
        EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"80.00"});
        EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"80.00"});
        // Logged once: as it stands when found, as the click typed it when posted.
        EXPECT_EQ(loggedLines(), QStringList{served ? "餐饮娱乐服务增加操作|中餐,餐厅,80.00" : "餐饮娱乐服务增加操作|中餐,餐厅,80"});
        // The panel keeps its values after 否.
        EXPECT_EQ(FeeFieldText(*fee, "Xfje"), served ? QStringLiteral("80") : QString());
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(f)).isEmpty());
        close();
        sink.calls.clear();
    }
}

// A posting left unconfirmed on a folio that another desk then checks out:
// the program started again, the clerk who made it logs in at the login
// window and is told what became of it, the folio named; found standing it
// is logged. Opening the settled folio in the fee window tells the same
// when the login has not (another clerk logged in), and so does the
// clerk's retry in the window still open, which finds the folio settled.
TEST_F(KeptPostingsE2E, AKeptPostingWhoseFolioIsCheckedOutAtAnotherDeskIsToldAtTheNextLogin)
{
    enum class Told { AtLogin, AtOpening, AtRetry };
    struct Case {
        bool served;
        Told told;
        int folio;
    };
    for (const Case c : {Case{true, Told::AtLogin, 7}, Case{false, Told::AtLogin, 8}, Case{true, Told::AtOpening, 9},
                         Case{false, Told::AtOpening, 10}, Case{true, Told::AtRetry, 11},
                         Case{false, Told::AtRetry, 12}}) {
        SCOPED_TRACE(std::string(c.served ? "the posting landed" : "the posting never arrived") +
                     (c.told == Told::AtLogin     ? ", told at the login"
                      : c.told == Told::AtOpening ? ", told as the fee window opens the folio"
                                                  : ", told at the clerk's retry"));
        const QString f = folio(c.folio);
        login.setUserName(kUser);
        openFees(f, 2);
        cut.cutNextWrite(FolioChargeDb(f), c.served);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        // Another desk checks the guest out: the folio leaves the register.
        ASSERT_EQ(client.api.DeleteRecord(FolioRegisterDb(), kRegisterItem, f), 0);
        if (c.told != Told::AtRetry)
            restart();
        sink.calls.clear();
        login.clearLog();
        const QString told = QStringLiteral("上次未确认的保存已经核对：结账号%1 中餐 80.00 %2")
                                 .arg(f, c.served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"));
        if (c.told == Told::AtRetry) {
            click("XfAdd");
            EXPECT_EQ(sink.messageTexts(),
                      (QStringList{kFolioNotOpenMessage,
                                   (c.served ? KeptSaveFoundText : KeptSaveNotFoundText)(QStringLiteral("中餐 80.00"))}));
            EXPECT_EQ(rows(fee->CyylQd()), c.served ? QStringList{"中餐 80.00"} : QStringList{});
        } else if (c.told == Told::AtLogin) {
            ClientLink link{FastTiming()};
            LoginSession session;
            {
                Loginfrm window(link, session);
                window.setLoggedInHook([&] { SettleKeptAtLogin(link.api, login, clock); });
                ClientConfig config;
                config.port = server.port();
                window.show();
                SetClock(nullptr);
                window.startUp(config);
                auto* user = window.findChild<QComboBox*>(QStringLiteral("usercmb"));
                ASSERT_TRUE(WaitFor([user] { return user->count() > 0; }));
                user->setEditText(kUser);
                window.findChild<QLineEdit*>(QStringLiteral("passtxt"))->setText(kPassword);
                window.findChild<QPushButton*>(QStringLiteral("Logincmd"))->click();
                SetClock(&clock);
                EXPECT_FALSE(window.isVisible()) << sink.messageTexts().join(" / ").toStdString();
                link.transport.closeSocket();
            }
            delete &WaitFrm::Instance();
            EXPECT_EQ(sink.messageTexts(), QStringList{told});
        } else {
            // Another clerk logs in: not told to him.
            login.setUserName(QStringLiteral("夜班"));
            EXPECT_TRUE(SettleKeptAtLogin(client.api, login, clock));
            EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
            openFees(f, 2);
            // (The folio view says first that it finds no such open folio.)
            EXPECT_EQ(sink.messageTexts().filter(kKeptSettledPrefix),
                      QStringList{(c.served ? KeptSaveFoundText : KeptSaveNotFoundText)(QStringLiteral("中餐 80.00"))});
            EXPECT_EQ(rows(fee->CyylQd()), c.served ? QStringList{"中餐 80.00"} : QStringList{});
        }
        EXPECT_EQ(loggedLines().size(), c.served ? 1 : 0) << loggedLines().join(" / ").toStdString();
        EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), c.served ? QStringList{"80.00"} : QStringList{});
        // A posting that stands has its copy in the journal; none else.
        EXPECT_EQ(journal(f, ChargeKind::Catering), c.served ? QStringList{"80.00"} : QStringList{});
        EXPECT_TRUE(TestKeeper().entries().isEmpty());
        close();
        sink.calls.clear();
    }
}

// A deletion whose answer never came, the program started again: the login
// that writes the backlog settles it and tells what it found; found done,
// the window opened again no longer shows the entry and the journal holds
// its reversal once; found not done, the entry shows and the clerk's
// deletion makes it, one reversal.
TEST_F(KeptPostingsE2E, ADeletionLeftUnconfirmedIsSettledAndToldAtTheNextLoginAfterARestart)
{
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the deletion landed" : "the deletion never arrived");
        const QString f = folio(served ? 19 : 18);
        openFees(f, 2);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        ASSERT_TRUE(sink.calls.isEmpty());
        ASSERT_EQ(fee->CyylQd()->Row(), 1);
        cut.cutNextWrite(FolioChargeDb(f), served);
        click("XfDel");
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(fee->Zhxfe()->text(), kIncompleteChargesMessage);
        restart();
        sink.calls.clear();
        login.clearLog();
        EXPECT_TRUE(FolioHasUnsettled(f));
        EXPECT_TRUE(WriteJournalBacklog(client.api, login, clock));
        EXPECT_EQ(sink.messageTexts(),
                  QStringList{QStringLiteral("上次未确认的保存已经核对：结账号%1 删除 中餐 80.00 %2")
                                  .arg(f, served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"))});
        EXPECT_FALSE(FolioHasUnsettled(f));
        const QStringList logged = loggedLines();
        EXPECT_EQ(logged.contains(QStringLiteral("餐饮娱乐明细删除操作|中餐,餐厅,80.00")), served)
            << logged.join(" / ").toStdString();
        openFees(f, 2);
        if (served) {
            EXPECT_TRUE(rows(fee->CyylQd()).isEmpty());
        } else {
            ASSERT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
            fee->CyylQd()->SetRow(1);
            sink.calls.clear();
            click("XfDel");
            EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
        }
        EXPECT_TRUE(stored(f, ChargeKind::Catering, QStringLiteral("金额")).isEmpty());
        EXPECT_EQ(journal(f, ChargeKind::Catering), (QStringList{"80.00", "-80.00"}));
        close();
        sink.calls.clear();
    }
}

// A journal copy (a reversal) whose write got no answer and could not be
// settled leaves the posting (the deletion) unconfirmed, like any write not
// settled: the window shows no entry (keeps the row), keeps the panel and
// says "保存未确认"; the clerk's retry finds the entry standing (gone) and
// writes its copy (reversal) once, after it settled the one that got no
// answer. Nobody is told a failure.
TEST_F(KeptPostingsE2E, AJournalCopyOrReversalThatCouldNotBeSettledLeavesThePostingUnconfirmedAndTheRetryEndsIt)
{
    const QString journalDb = ChargeJournalDb(ChargeItemName(ChargeKind::Catering), kDay);
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the copy landed" : "the copy never arrived");
        const QString f = folio(served ? 17 : 16);
        openFees(f, 2);
        login.clearLog();
        cut.cutNextWrite(journalDb, served);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        EXPECT_TRUE(cut.spent());
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(sink.calls.at(0).title, kSaveUnconfirmedTitle);
        EXPECT_TRUE(rows(fee->CyylQd()).isEmpty());
        EXPECT_EQ(FeeFieldText(*fee, "Xfje"), QStringLiteral("80"));
        EXPECT_EQ(fee->Zhxfe()->text(), kIncompleteChargesMessage);
        sink.calls.clear();
        click("XfAdd");
        EXPECT_EQ(sink.messageTexts(),
                  (QStringList{KeptSaveFoundText(QStringLiteral("中餐 80.00")),
                               QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：收银员）。本次是否另记一笔？"),
                               kNotSavedThisTime}));
        EXPECT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
        EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"80.00"});
        EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"80.00"});
        EXPECT_EQ(fee->Zhxfe()->text(), "80.00");

        // The entry deleted, its reversal's answer lost.
        sink.calls.clear();
        fee->CyylQd()->SetRow(1);
        ASSERT_EQ(fee->CyylQd()->Row(), 1);
        cut.cutNextWrite(journalDb, served);
        click("XfDel");
        EXPECT_TRUE(cut.spent());
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
        EXPECT_EQ(fee->Zhxfe()->text(), kIncompleteChargesMessage);
        sink.calls.clear();
        click("XfDel");
        EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("删除 中餐 80.00"))});
        EXPECT_TRUE(rows(fee->CyylQd()).isEmpty());
        EXPECT_EQ(journal(f, ChargeKind::Catering), (QStringList{"80.00", "-80.00"}));
        EXPECT_EQ(loggedLines(), (QStringList{"餐饮娱乐服务增加操作|中餐,餐厅,80.00", "餐饮娱乐明细删除操作|中餐,餐厅,80.00"}));
        EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(f)).isEmpty());
        close();
        sink.calls.clear();
    }
}

// The journal refuses the copy of a 180.00 room fee and the reversal of a
// deleted 100.00 deposit: the entry and the deletion stand, the copy and the
// reversal wait in the backlog. The program ends; started again, the clerk
// logs in: the day's journal gets both, and nobody is told a failure.
TEST_F(KeptPostingsE2E, AJournalCopyAndAReversalWaitingInTheBacklogAreWrittenAfterARestartAndTheLogin)
{
    const QString f = folio(15);
    const QString roomFees = ChargeItemName(ChargeKind::RoomFee);
    const QString deposits = ChargeItemName(ChargeKind::Deposit);
    openFees(f, 0);
    set("Xyzl", QStringLiteral("现金押金"));
    set("Zffs", QStringLiteral("现金"));
    set("Yje", QStringLiteral("100"));
    set("Xysm", QStringLiteral("收据A1"));
    click("YjAdd");
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
    ASSERT_EQ(journal(f, ChargeKind::Deposit), QStringList{"100.00"});

    cut.refuseWritesTo(ChargeJournalDb(deposits, kDay));
    ASSERT_EQ(fee->XyyjQd()->Row(), 1);
    click("YjDel");
    EXPECT_EQ(sink.messageTexts(), QStringList{kJournalMissingMessage});
    EXPECT_EQ(fee->XyyjQd()->Rows(), 1);
    sink.calls.clear();
    cut.refuseWritesTo(ChargeJournalDb(roomFees, kDay));
    fee->SSTab1()->setCurrentIndex(1);
    set("Tsff", QStringLiteral("房费"));
    set("Ffje", QStringLiteral("180"));
    click("FfAdd");
    EXPECT_EQ(sink.messageTexts(), QStringList{kJournalMissingMessage});
    EXPECT_EQ(stored(f, ChargeKind::RoomFee, QStringLiteral("金额")), QStringList{"180.00"});
    EXPECT_TRUE(journal(f, ChargeKind::RoomFee).isEmpty());
    EXPECT_EQ(journal(f, ChargeKind::Deposit), QStringList{"100.00"});
    cut.allowWrites();

    // The program ends; started again, the clerk logs in at the login window,
    // which writes what the workstation still owes before the menu opens.
    restart();
    sink.calls.clear();
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 2);
    ClientLink link{FastTiming()};
    LoginSession session;
    {
        Loginfrm window(link, session);
        window.setLoggedInHook([&link] { WriteJournalBacklog(link.api); });
        ClientConfig config;
        config.port = server.port();
        window.show();
        // The login digest takes the server's day, not the fixed clock's.
        SetClock(nullptr);
        window.startUp(config);
        auto* user = window.findChild<QComboBox*>(QStringLiteral("usercmb"));
        ASSERT_TRUE(WaitFor([user] { return user->count() > 0; }));
        user->setEditText(kUser);
        window.findChild<QLineEdit*>(QStringLiteral("passtxt"))->setText(kPassword);
        window.findChild<QPushButton*>(QStringLiteral("Logincmd"))->click();
        SetClock(&clock);
        EXPECT_FALSE(window.isVisible()) << sink.messageTexts().join(" / ").toStdString();
        link.transport.closeSocket();
    }
    delete &WaitFrm::Instance();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();
    EXPECT_EQ(journal(f, ChargeKind::RoomFee), QStringList{"180.00"});
    EXPECT_EQ(journal(f, ChargeKind::Deposit), (QStringList{"100.00", "-100.00"}));
    EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
}

// ---- after an unconfirmed posting the clerk is asked, never guessed for ----

// 中餐 80.00 is told "保存未确认"; the clerk adds 补录 in 备注 and presses 增加:
// told that the first stands and asked whether to post another (否 posts
// nothing): the folio and the day's journal hold 中餐 80.00 once. A deposit
// retried with its receipt number corrected (收据002 → 收据002A): 300.00
// once.
TEST_F(KeptPostingsE2E, ARetryWithItsRemarkOrReceiptChangedIsAskedAndNoPostsNothing)
{
    const QString f = folio(20);
    openFees(f, 2);
    cut.cutNextWrite(FolioChargeDb(f));
    catering(QStringLiteral("中餐"), QStringLiteral("80"));
    ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    sink.calls.clear();
    set("Xfsm", QStringLiteral("补录"));
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    click("XfAdd");
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText(QStringLiteral("中餐 80.00")),
                           QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：收银员）。本次是否另记一笔？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"80.00"});
    EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"80.00"});
    EXPECT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
    close();

    const QString g = folio(21);
    openFees(g, 0);
    sink.calls.clear();
    set("Xyzl", QStringLiteral("现金押金"));
    set("Zffs", QStringLiteral("现金"));
    set("Yje", QStringLiteral("300"));
    set("Xysm", QStringLiteral("收据002"));
    cut.cutNextWrite(FolioChargeDb(g));
    click("YjAdd");
    ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    sink.calls.clear();
    set("Yje", QStringLiteral("300"));
    set("Xysm", QStringLiteral("收据002A"));
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    click("YjAdd");
    EXPECT_EQ(sink.noByDefaultTexts(),
              QStringList{QStringLiteral("上次未确认的现金押金 300.00已经保存（操作员：收银员）。本次是否另记一笔？")});
    EXPECT_TRUE(sink.messageTexts().contains(kNotSavedThisTime));
    EXPECT_EQ(stored(g, ChargeKind::Deposit, QStringLiteral("实收金额")), QStringList{"300.00"});
    EXPECT_EQ(journal(g, ChargeKind::Deposit), QStringList{"300.00"});
}

// 香烟 50.00 told "保存未确认" (the server stalled); the clerk quits and starts
// again; opening 费用签单 tells that it stands; the clerk does what the
// first box said and posts it once more: asked, and 否 posts nothing. A
// second copy of the program on the same workstation does the same: its
// opening of the folio tells the first copy's kept posting, and the first
// copy's clerk's retry is asked.
TEST_F(KeptPostingsE2E, AChargeToldStandingAtTheNextOpeningAsksWhenPostedAgainAfterARestartOrInAnotherCopy)
{
    const QString f = folio(22);
    openSlips(f);
    cut.cutNextWrite(FolioChargeDb(f));
    slip(QStringLiteral("香烟"), QStringLiteral("50"));
    ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    restart();
    sink.calls.clear();
    openSlips(f);
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("香烟 50.00"))});
    sink.calls.clear();
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    slip(QStringLiteral("香烟"), QStringLiteral("50"));
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{QStringLiteral("上次未确认的香烟 50.00已经保存（操作员：收银员）。本次是否另记一笔？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"50.00"});
    EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"50.00"});
    close();

    // Two copies of the program: the first posts in the fee window, the
    // second opens the slips on the folio.
    const QString g = folio(23);
    openFees(g, 2);
    sink.calls.clear();
    cut.cutNextWrite(FolioChargeDb(g));
    catering(QStringLiteral("香烟"), QStringLiteral("50"));
    ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    sink.calls.clear();
    {
        WriteKeeper secondCopy(TestKeeperPath());
        SetProgramWriteKeeper(&secondCopy);
        JzhxxFrm otherView(cut, tree);
        QdjzFrm otherSlips(cut, otherView);
        otherSlips.show();
        otherSlips.Jzh()->setEditText(g);
        SetProgramWriteKeeper(&TestKeeper());
    }
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("香烟 50.00"))});
    sink.calls.clear();
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    click("XfAdd");
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{QStringLiteral("上次未确认的香烟 50.00已经保存（操作员：收银员）。本次是否另记一笔？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(stored(g, ChargeKind::Catering, QStringLiteral("金额")), QStringList{"50.00"});
    EXPECT_EQ(journal(g, ChargeKind::Catering), QStringList{"50.00"});
}

// After 中餐 80.00 is left unconfirmed, a second 中餐 80.00 for another meal
// in the same window, minutes or three hours later or across midnight, is
// asked about (the first stands: told) and 是 posts it as a posting of its
// own: two on the folio, each in the journal of its own day.
TEST_F(KeptPostingsE2E, ANewChargeEqualToAKeptOneIsAskedAndYesPostsItAsItsOwn)
{
    const struct {
        const char* when;
        int folio;
        QDateTime first, second;
    } cases[] = {
        {"minutes later", 0, QDateTime(kDay, QTime(12, 0)), QDateTime(kDay, QTime(12, 5))},
        {"three hours later", 1, QDateTime(kDay, QTime(12, 0)), QDateTime(kDay, QTime(15, 0))},
        {"across midnight", 2, QDateTime(kDay, QTime(23, 50)), QDateTime(kDay.addDays(1), QTime(0, 10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const QString f = folio(c.folio);
        clock.set(c.first);
        openFees(f, 2);
        sink.calls.clear();
        login.clearLog();
        cut.cutNextWrite(FolioChargeDb(f));
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        clock.set(c.second);
        sink.calls.clear();
        sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
        set("Xfsm", QStringLiteral("晚餐"));
        click("XfAdd");
        EXPECT_EQ(sink.messageTexts(),
                  (QStringList{KeptSaveFoundText(QStringLiteral("中餐 80.00")),
                               QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：收银员）。本次是否另记一笔？")}));
        EXPECT_EQ(stored(f, ChargeKind::Catering, QStringLiteral("金额")), (QStringList{"80.00", "80.00"}));
        EXPECT_EQ(rows(fee->CyylQd()), (QStringList{"中餐 80.00", "中餐 80.00"}));
        EXPECT_EQ(JournalAmounts(client.api, f, ChargeKind::Catering, c.first.date()) +
                      (c.second.date() == c.first.date()
                           ? QStringList{}
                           : JournalAmounts(client.api, f, ChargeKind::Catering, c.second.date())),
                  (QStringList{"80.00", "80.00"}));
        // Both logged: the first as found, the second as posted.
        EXPECT_EQ(loggedLines(), (QStringList{"餐饮娱乐服务增加操作|中餐,餐厅,80.00", "餐饮娱乐服务增加操作|中餐,餐厅,80"}));
        close();
    }
}

// The keeper's file cannot record that the login wrote a journal copy (the
// file cannot be written, as with its folder read-only or the disk full):
// the copy stays in the file, and the next start finds it in its journal
// and writes it no second time. A file the next start cannot trust is
// moved aside, and the box that tells it names the journal copy it owed.
TEST_F(KeptPostingsE2E, AJournalCopyIsWrittenOnceWhenTheKeeperCannotRecordItAndNamedWhenItsFileIsMovedAside)
{
    SetHeldWriteNamer(QStringLiteral("folios"), HeldJournalCopyName);
    const QString f = folio(0);
    openFees(f, 2);
    sink.calls.clear();
    cut.refuseWritesTo(ChargeJournalDb(ChargeItemName(ChargeKind::Catering), kDay));
    catering(QStringLiteral("中餐"), QStringLiteral("80"));
    ASSERT_EQ(sink.messageTexts(), QStringList{kJournalMissingMessage});
    cut.allowWrites();
    close();
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 1);

    // The file can no longer be written (the keeper's new file's name is
    // taken, which stops any user): the login writes the copy, and its
    // removal stays in memory only.
    const QString blocked = TestKeeperPath() + QStringLiteral(".new");
    ASSERT_TRUE(QDir().mkpath(blocked));
    sink.calls.clear();
    EXPECT_TRUE(SettleKeptAtLogin(client.api, login, clock));
    EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"80.00"});
    EXPECT_FALSE(TestKeeper().allInFile());
    restart();
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 1);
    EXPECT_TRUE(SettleKeptAtLogin(client.api, login, clock));
    EXPECT_EQ(journal(f, ChargeKind::Catering), QStringList{"80.00"});
    EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(" / ").toStdString();

    // Another copy owed, its file then made writable by others: moved
    // aside at the start, and the box names the copy.
    openFees(f, 2);
    cut.refuseWritesTo(ChargeJournalDb(ChargeItemName(ChargeKind::Catering), kDay));
    catering(QStringLiteral("酒水"), QStringLiteral("30"));
    cut.allowWrites();
    close();
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 1);
    ASSERT_TRUE(QFile::setPermissions(TestKeeperPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup));
    sink.calls.clear();
    restart();
    ASSERT_EQ(sink.messageTexts().size(), 1);
    EXPECT_TRUE(sink.messageTexts().first().contains(
        QStringLiteral("该文件还记着待补记的：结账号%1 酒水 30.00 的日记账记录。").arg(f)))
        << sink.messageTexts().first().toStdString();
    EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
    SetHeldWriteNamer(QStringLiteral("folios"), {});
}

// The folio register's writes a save could not settle are the
// workstation's too: a closing of the folio check (the folio view's) and a
// folio's snapshot before a room leaves it (the front desk's register),
// each left unconfirmed, are settled once by the same operation after the
// window is opened again or the program restarts.
TEST_F(KeptPostingsE2E, TheRegistersUnconfirmedWritesAreSettledOnceAfterAReopenOrARestart)
{
    int n = 0;
    for (const bool restarted : {false, true}) {
        for (const bool served : {true, false}) {
            SCOPED_TRACE(std::string(restarted ? "restarted" : "reopened") +
                         (served ? ", the write landed" : ", the write never arrived"));
            const auto again = [&] {
                if (restarted)
                    restart();
                else
                    close();
            };
            // A folio without a room, closed by the check.
            const QString empty = QStringLiteral("27030908169%1").arg(n);
            const QString occupied = folio(10 + n++);
            ASSERT_EQ(client.api.WriteRecord(FolioRegisterDb(), kRegisterItem, empty,
                                             QStringLiteral("<基本信息><客人姓名>丙</客人姓名></基本信息>")),
                      0);
            view = std::make_unique<JzhxxFrm>(cut, tree);
            // The closing's own settling reads, and the read judging it again.
            cut.cutNextWrite(FolioRegisterDb(), served, WriteSettleTiming().reads + 1);
            EXPECT_FALSE(view->Jzhjc());
            EXPECT_TRUE(cut.spent());
            again();
            view = std::make_unique<JzhxxFrm>(cut, tree);
            EXPECT_TRUE(view->Jzhjc());
            EXPECT_FALSE(ReadChecked(client.api, FolioRegisterDb(), kRegisterItem, empty).found());
            const CheckedRead closed = ReadChecked(client.api, ClosedFolioDb(kDay), QString(), kRegisterItem);
            EXPECT_EQ(closed.value.count(empty), 1) << closed.value.toStdString();

            // The room leaves the folio: its snapshot first, whose claim is
            // left unconfirmed.
            {
                FrontdeskFolioRegister desk;
                desk.UseProtocol(&cut);
                cut.cutNextWrite(FolioChargeDb(occupied), served);
                EXPECT_FALSE(desk.DelRmFromJzh(occupied, QStringLiteral("306")));
                EXPECT_TRUE(cut.spent());
            }
            again();
            FrontdeskFolioRegister desk;
            desk.UseProtocol(&cut);
            EXPECT_TRUE(desk.DelRmFromJzh(occupied, QStringLiteral("306")));
            EXPECT_EQ(ItemKeysOf(client.api, FolioChargeDb(occupied), kSnapshotItem).size(), 1);
            EXPECT_FALSE(ReadChecked(client.api, FolioRegisterDb(), kRegisterItem, occupied).value.contains("306"));
            EXPECT_TRUE(UnconfirmedWrites(FolioRegisterScope()).isEmpty());
            close();
        }
    }
}

// A deletion whose answer never came, then another posting of the folio in
// the same window: the posting settles the deletion on its way and tells
// what it found; found made, the row leaves the grid with that telling and
// the deletion is logged; found not made, the row stays for the clerk to
// delete again. Its reversal reaches the journal once.
TEST_F(KeptPostingsE2E, ADeletionLeftUnconfirmedIsToldByTheNextPostingThatSettlesIt)
{
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the deletion landed" : "the deletion never arrived");
        const QString f = folio(served ? 14 : 13);
        openFees(f, 2);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        cut.cutNextWrite(FolioChargeDb(f), served);
        click("XfDel");
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        EXPECT_EQ(rows(fee->CyylQd()), QStringList{"中餐 80.00"});
        login.clearLog();
        sink.calls.clear();
        fee->SSTab1()->setCurrentIndex(0);
        set("Xyzl", QStringLiteral("现金押金"));
        set("Zffs", QStringLiteral("现金"));
        set("Yje", QStringLiteral("100"));
        set("Xysm", QStringLiteral("收据A1"));
        click("YjAdd");
        EXPECT_EQ(sink.messageTexts(),
                  QStringList{QStringLiteral("上次未确认的保存已经核对：删除 中餐 80.00 ") +
                              (served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"))});
        EXPECT_EQ(rows(fee->CyylQd()).isEmpty(), served);
        EXPECT_EQ(loggedLines().contains(QStringLiteral("餐饮娱乐明细删除操作|中餐,餐厅,80.00")), served)
            << loggedLines().join(" / ").toStdString();
        EXPECT_EQ(fee->Zhxfe()->text(), served ? "0.00" : "80.00");
        const QStringList copies = served ? QStringList{"80.00", "-80.00"} : QStringList{"80.00"};
        EXPECT_EQ(journal(f, ChargeKind::Catering), copies);
        EXPECT_FALSE(FolioHasUnsettled(f));
        close();
        sink.calls.clear();
    }
}

// A deletion whose answer never came, the window closed: opening the fee
// window or the charge slips on the folio again settles it and tells what
// it found (the clerk cannot delete a row that is gone). Found made, the
// row is gone, the deletion is logged and its reversal stands once in the
// journal; found not made, the row shows for the clerk to delete again and
// no reversal is written.
TEST_F(KeptPostingsE2E, ADeletionLeftUnconfirmedIsSettledAndToldWhenTheFolioIsOpenedAgain)
{
    struct Case {
        bool served;
        bool slipWindow;
        int folio;
    };
    for (const Case c : {Case{true, false, 20}, Case{false, false, 21}, Case{true, true, 22}, Case{false, true, 23}}) {
        SCOPED_TRACE(std::string(c.served ? "the deletion landed" : "the deletion never arrived") +
                     (c.slipWindow ? ", the charge slips opened" : ", the fee window opened"));
        const QString f = folio(c.folio);
        openFees(f, 2);
        catering(QStringLiteral("中餐"), QStringLiteral("80"));
        cut.cutNextWrite(FolioChargeDb(f), c.served);
        click("XfDel");
        ASSERT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
        close();
        login.clearLog();
        sink.calls.clear();

        FlexGrid* grid = nullptr;
        if (c.slipWindow) {
            openSlips(f);
            grid = slips->CyylQd();
        } else {
            openFees(f, 2);
            grid = fee->CyylQd();
        }
        EXPECT_EQ(sink.messageTexts(),
                  QStringList{QStringLiteral("上次未确认的保存已经核对：删除 中餐 80.00 ") +
                              (c.served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"))});
        EXPECT_EQ(rows(grid), c.served ? QStringList{} : QStringList{"中餐 80.00"});
        const QString deletionLog = c.slipWindow ? QStringLiteral("签单记账删除操作|中餐,餐厅,80.00")
                                                 : QStringLiteral("餐饮娱乐明细删除操作|中餐,餐厅,80.00");
        EXPECT_EQ(loggedLines(), c.served ? QStringList{deletionLog} : QStringList{});
        EXPECT_EQ(journal(f, ChargeKind::Catering), c.served ? (QStringList{"80.00", "-80.00"}) : QStringList{"80.00"});
        EXPECT_FALSE(FolioHasUnsettled(f));
        EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
        close();
        sink.calls.clear();
    }
}
