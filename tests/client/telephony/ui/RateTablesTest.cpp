// The rate page of the call-accounting window over the in-memory store:
// editing both grids by keys, deleting prefix rows, saving (refused, asked
// about dropped rows), closing with unsaved edits, and printing.
#include "client/common/ui/CmnGrd.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kFee = QStringLiteral("Bill\\FEE.RVL");
const QString kListItem = QStringLiteral("费率定义");
const QString kParaItem = QStringLiteral("系统参数");
// The value of a grid's Tag once the operator has changed something in it. An empty Tag means
// there is nothing to save, so the tests clear it by hand to see whether a later step marks the
// grid again.
const QString kMark = QStringLiteral("已修改");

// Builds the body of one prefix record. The prefix itself is not in it: SetUp passes that as the
// record's key, so "010" goes with Prefix("国内", "0.30", "北京").
QString Prefix(const char* category, const char* rate, const char* area)
{
    return QStringLiteral("<类别>") + QString::fromUtf8(category) + QStringLiteral("</类别>\r\n<起价费率>") +
           QString::fromUtf8(rate) + QStringLiteral("</起价费率>\r\n<说明>") + QString::fromUtf8(area) +
           QStringLiteral("</说明>");
}

// Builds one parameter record, which repeats its own key in 序号. Only that number and the value in
// 号头 differ between the rows.
QString Parameter(int n, const char* value)
{
    const QString name = QString::number(n);
    return QStringLiteral("<序号>") + name + QStringLiteral("</序号>\r\n<费率类别>市话</费率类别>\r\n<号头>") +
           QString::fromUtf8(value) + QStringLiteral("</号头>\r\n<隐藏位数>0</隐藏位数>");
}

class RateTablesTest : public ::testing::Test {
protected:
    // The protocol, clock and login are installed globally here, before open() builds the window.
    // The prefixes are stored in an order that is not sorted, and the grid is expected to keep it.
    void SetUp() override
    {
        SetProtocol(&store);
        SetClock(&clock);
        SetCurrentLogin(&login);
        store.putItem(kFee, kListItem,
                      {{"010", Prefix("国内", "0.30", "北京")}, {"021", Prefix("国内", "0.30", "上海")},
                       {"00", Prefix("国际", "8.00", "国际")}});
        store.putItem(kFee, kParaItem, {{"1", Parameter(1, "0")}, {"2", Parameter(2, "0")}, {"3", Parameter(3, "6")}});
    }
    void TearDown() override
    {
        // The window goes first, while the store, clock and login it worked with are still
        // installed. The globals are cleared last, so no pointer to a fixture member outlives the
        // test.
        window.reset();
        CmnGrd::Unload();
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
    }
    // Each test calls this itself, once SetUp has filled the store. Pending events run before the
    // first key is sent.
    void open()
    {
        window = std::make_unique<Accntfrm>(store, clock, config);
        window->AccntTab()->setCurrentIndex(2);
        QApplication::processEvents();
    }
    FlexGrid& list() { return *window->FeeList(); }
    FlexGrid& para() { return *window->FeePara(); }
    // Reads the store rather than the grid, so it shows what was really saved. "(none)" tells a
    // missing record from one whose tag is empty.
    QString storedList(const QString& key, const char* tag) const
    {
        const std::optional<QString> record = store.record(kFee, kListItem, key);
        return record ? tavo::GetTagValue(*record, QString::fromUtf8(tag)) : QStringLiteral("(none)");
    }

    // Declared first, so the temporary root is in place before the other members are built and is
    // removed after them.
    TelephonyFolders folders;
    FakeRvlStore store;
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15))};
    AccntConfig config;
    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<Accntfrm> window;
};

}  // namespace

TEST_F(RateTablesTest, ARateTypedAndLeftIsShownInCentsAndMarksTheGrid)
{
    open();
    EXPECT_EQ(Column(list(), 0), QStringList({"010", "021", "00"}));
    EXPECT_TRUE(list().Tag().isEmpty());
    list().SetRow(1);
    list().SetCol(2);
    // Esc empties the stored 0.30 and the x is not taken, which leaves 0.5. The x also ends the
    // hex escape, as it is no hex digit.
    TypeKeys(list(), "\x1bx0.5");
    EXPECT_EQ(list().TextMatrix(1, 2), "0.5");
    EXPECT_EQ(list().Tag(), kMark);
    list().SetCol(3);  // leaving the cell
    EXPECT_EQ(list().TextMatrix(1, 2), "0.50");

    // Leaving tidies without marking.
    list().SetTag(QString());
    list().SetRow(2);
    list().SetCol(1);
    // Text set by code does not mark the grid. 长途 with its blanks is replaced by 市话 when the
    // cursor moves to column 2.
    list().SetTextMatrix(2, 1, " 长途 ");
    list().SetCol(2);
    EXPECT_EQ(list().TextMatrix(2, 1), "市话");
    EXPECT_TRUE(list().Tag().isEmpty());
}

TEST_F(RateTablesTest, SpaceCyclesTheCategoryAndLettersStayOutOfThePrefix)
{
    open();
    list().SetRow(1);
    list().SetCol(1);
    TypeKeys(list(), " ");
    EXPECT_EQ(list().TextMatrix(1, 1), "国际");
    EXPECT_EQ(list().Tag(), kMark);
    EXPECT_EQ(list().Col(), 1);  // the key moves nothing
    list().SetCol(0);
    // No Esc comes first, so the 9 is added to the stored 010, while the a is dropped.
    TypeKeys(list(), "a9");
    EXPECT_EQ(list().TextMatrix(1, 0), "0109");
}

TEST_F(RateTablesTest, EnterAddsARowOnlyBelowANamedOneAndAPrefixComesFirst)
{
    open();
    // Row 3 is the last of four rows and has the prefix 00, so Enter in its last column may add
    // row 4.
    list().SetRow(3);
    list().SetCol(3);
    TypeKeys(list(), "\r");
    ASSERT_EQ(list().Rows(), 5);
    EXPECT_EQ(list().Row(), 4);
    EXPECT_EQ(list().Col(), 0);

    // A rate typed into the new row lands there, and the cursor goes to its
    // prefix cell (leaving the rate tidied).
    list().SetCol(2);
    TypeKeys(list(), "1");
    EXPECT_EQ(list().TextMatrix(4, 2), "1.00");
    EXPECT_EQ(list().Col(), 0);
    EXPECT_EQ(list().Row(), 4);

    // Without a prefix, Enter in the last column stays in that row.
    list().SetCol(3);
    TypeKeys(list(), "\r");
    EXPECT_EQ(list().Rows(), 5);
    EXPECT_EQ(list().Row(), 4);
    EXPECT_EQ(list().Col(), 0);
    // The digits go into the prefix cell, and Enter then moves one column to the right.
    TypeKeys(list(), "0571\r");
    EXPECT_EQ(list().TextMatrix(4, 0), "0571");
    EXPECT_EQ(list().Col(), 1);
}

TEST_F(RateTablesTest, ParametersAreEditedInTheValueColumnOnly)
{
    open();
    // Column 2 is the only one the cursor can rest in: a click on column 1 and a move to column 3
    // both end there.
    ClickCell(para(), 2, 1);
    EXPECT_EQ(para().Row(), 2);
    EXPECT_EQ(para().Col(), 2);
    para().SetCol(3);
    EXPECT_EQ(para().Col(), 2);

    // The literal is in two parts because a is a hex digit and would otherwise become part of the
    // escape. Esc clears the stored 0, and both letters are dropped.
    TypeKeys(para(), "\x1b" "a1.5b");
    EXPECT_EQ(para().TextMatrix(2, 2), "1.5");
    EXPECT_EQ(para().Tag(), kMark);
    TypeKeys(para(), "\r");
    EXPECT_EQ(para().Row(), 3);
    TypeKeys(para(), "\r");
    EXPECT_EQ(para().Row(), 3);  // no row is added
    EXPECT_EQ(para().Rows(), 4);
    EXPECT_EQ(para().Col(), 2);
}

TEST_F(RateTablesTest, DeletingAPrefixRowMarksTheGridAndNeedsADataRow)
{
    open();
    list().SetRow(2);
    window->FeeDel_Click();
    EXPECT_EQ(Column(list(), 0), QStringList({"010", "00"}));
    EXPECT_EQ(list().Tag(), kMark);
    list().SetTag(QString());
    // Only the caption row is left, so the second delete has no row to remove and must not mark
    // the grid.
    list().SetRows(1);
    window->FeeDel_Click();
    EXPECT_EQ(list().Rows(), 1);
    EXPECT_TRUE(list().Tag().isEmpty());
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
}

TEST_F(RateTablesTest, ARefusedSaveKeepsTheMarkLogsTheFailureAndClosingAsks)
{
    open();
    list().SetRow(1);
    list().SetCol(3);
    // The character is added to 北京. It would open a tag in the stored text, so the save has to
    // replace it.
    TypeKeys(list(), "<");
    // Both scripted refusals are used up by one click: only the prefix grid is marked, and its
    // write is sent twice before the failure is told.
    store.scriptReply(cmd::kSetRecord, QStringLiteral("<ERROR>磁盘已满</ERROR>"), 2);
    window->FeeModify_Click();
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 2);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "修改号码费率定义信息失败");
    EXPECT_EQ(sink.calls[0].title, "数据库错误");
    EXPECT_EQ(list().Tag(), kMark);
    // The pointer is back to its default after a failed save too.
    EXPECT_EQ(window->MousePointer(), 0);
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"修改号码费率定义信息", "保存失败"}}));
    EXPECT_EQ(storedList("010", "说明"), "北京");

    sink.answers = {MsgAnswer::No};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[1].text, "费率修改尚未保存，放弃吗？");

    // Saved at last: the typed "<" is stored sanitised, the mark goes, and
    // the window closes without asking.
    window->FeeModify_Click();
    EXPECT_TRUE(list().Tag().isEmpty());
    EXPECT_EQ(storedList("010", "说明"), "北京＜");
    EXPECT_EQ(login.log().last(), MemoryLoginState::LogRecord({"修改号码费率定义信息", ""}));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 3);  // the unmarked parameters are not written
    EXPECT_TRUE(window->close());
    EXPECT_EQ(sink.calls.size(), 2);
}

TEST_F(RateTablesTest, RowsBelowAnEmptyPrefixAreDroppedOnlyWhenTheOperatorAgrees)
{
    open();
    // Caption plus five data rows. With row 3 blank, rows 1 and 2 can be kept and rows 3 to 5 are
    // dropped, which gives the 2 and the 3 in the question.
    list().SetRows(6);
    list().Matrix().SetRowTexts(4, {"0571", "国内", "0.30", "杭州"});
    list().Matrix().SetRowTexts(5, {"0591", "国内", "0.30", "福州"});
    list().SetTextMatrix(3, 0, QString());  // row 3 of 5 has no prefix
    // Both grids were filled by code, which leaves their Tags empty, so they are marked by hand to
    // take part in the save.
    list().SetTag(kMark);
    para().SetTag(kMark);

    sink.answers = {MsgAnswer::No};
    window->FeeModify_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "第2行以后的3行费率定义将被删除，继续吗？");
    // The question comes before the first write, so No also holds back the marked parameters and
    // leaves nothing in the log.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(list().Tag(), kMark);
    EXPECT_EQ(para().Tag(), kMark);
    EXPECT_TRUE(login.log().isEmpty());

    sink.answers = {MsgAnswer::Yes};
    window->FeeModify_Click();
    // One write for each marked grid. The prefix table is replaced as a whole, so 00, which was
    // stored before, is gone afterwards.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 2);
    EXPECT_EQ(storedList("021", "说明"), "上海");
    EXPECT_EQ(storedList("00", "说明"), "(none)");
    EXPECT_EQ(storedList("0571", "说明"), "(none)");
    EXPECT_TRUE(list().Tag().isEmpty());
    EXPECT_TRUE(para().Tag().isEmpty());
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>(
                               {{"修改号码费率定义信息", ""}, {"修改系统计费参数", ""}}));
}

TEST_F(RateTablesTest, PrintingAsksForEachTable)
{
    open();
    sink.answers = {MsgAnswer::No, MsgAnswer::Yes};
    QString title;
    QStringList shown;
    // The result window is closed once it shows modally.
    QTimer poll;
    poll.setInterval(10);
    // FeePrint_Click does not return while the result window is modal, so the timer has to be
    // started before it and fires from inside that call. Loaded is asked before Instance.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
            return;
        CmnGrd& grd = CmnGrd::Instance();
        title = grd.windowTitle();
        // Starting at row 0 takes in the caption, 中继组. The texts are copied before the window is
        // closed.
        shown = Column(*grd.Grd(), 0, 0);
        grd.close();
        poll.stop();
    });
    poll.start();
    window->FeePrint_Click();
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[0].text, "打印系统计费参数清单");
    EXPECT_EQ(sink.calls[0].title, "请选择");
    EXPECT_EQ(sink.calls[1].text, "打印号码费率定义信息清单");
    EXPECT_EQ(title, "号码费率定义信息清单");
    EXPECT_EQ(shown, QStringList({"中继组", "010", "021", "00"}));
}
