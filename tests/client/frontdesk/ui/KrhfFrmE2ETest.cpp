// The room change against the in-process server: two guests moved from 412
// to 518 through the window and the registration form, a time-out that
// writes nothing, and the room-change notice printed from its preview to a
// PDF read back with poppler-utils.
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"

#include "client/common/rules/ReadChecked.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/KrhfFrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingFolioRegister.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ClientTag::SetTagValue;

namespace {

// Each category is an item of this database, holding records 记录01, 记录02 and so on, with one <内容>
// tag apiece. SetUp creates the database before entries() fills it.
const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Reads of one database answer a time-out once armed.
class TimingOutApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Holds the full name of the database whose reads are to fail. While it is empty, reads pass
    // straight through, so the fixture can be set up normally.
    QString timingOut;
    // Counts the simulated failures, so that a test can prove the commit really reached the
    // failing read.
    int timeOuts = 0;

    // Reads alone are intercepted here. Writes keep their forwarding behaviour, so a commit that
    // wrote despite the time-out would be seen when the stored records are compared.
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (!timingOut.isEmpty() && d == timingOut) {
            ++timeOuts;
            return Unanswered(QStringLiteral("<ERROR>命令响应超时</ERROR>"));
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// Builds one guest's block by setting one tag after another on a string that starts empty. The
// room is fixed at 412, which lets the move test check that the commit rewrites it to 518.
QString Guest(const char* name, const char* folio, int bed)
{
    const QList<QPair<QString, QString>> fields{{"房间号", "412"},          {"客人姓名", QString::fromUtf8(name)},
                                                {"结账号", QString::fromUtf8(folio)}, {"床位", QString::number(bed)},
                                                {"证件种类", "护照"},       {"证件号码", "G1234567"},
                                                {"性别", "女"},             {"房态", "包房"},
                                                {"客房类型", "标准间"},     {"确认房价", "180.00"}};
    QString block;
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

// Returns the tool's standard output. A tool that cannot be started is recorded as a failure and
// yields an empty string, so the caller's text checks fail too instead of waiting for a process
// that does not exist.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class KrhfFrmE2ETest : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base set-up leaves that function only. Without this check the
        // code below would go on with a server or client that never came up.
        if (HasFatalFailure())
            return;
        // The print engine's state is shared by the whole process, so it is reset here to keep an
        // earlier test from influencing the printed notice.
        PrtEngine() = PrtEngineState{};
        ASSERT_EQ(api.CreateDatabase(kCategories), 0);
        entries(QStringLiteral("入住房态"), {"入住", "包房"});
        entries(QStringLiteral("可售房态"), {"空房"});
        entries(QStringLiteral("使用后房态"), {"空房", "待清扫"});
        entries(QStringLiteral("换房原因"), {"空调故障"});
        entries(QStringLiteral("客房类型"), {"标准间"});
        // 412 starts with two guests, while 518 has no 住客数 at all, so the "2" read there after the
        // move can only come from the commit.
        room("412", "<房态>包房</房态><住客数>2</住客数>");
        room("518", "<房态>空房</房态>");
        const QString stay = RoomStayDatabase("412");
        api.CreateDatabase(stay);
        api.CreateItem(stay, kRoomStayItem, QString());
        // The inner call sets 客人01 and the outer one adds 客人02, so both guests go to the server in
        // a single write. The two folio numbers differ, which lets the tests tell the guests apart
        // in the folio register.
        ASSERT_EQ(api.WriteRecord(stay, QString(), kRoomStayItem,
                                  SetTagValue(SetTagValue(QString(), "客人01", Guest("王芳", "241001090001", 1)),
                                              "客人02", Guest("李静", "241001090002", 2))),
                  0);
    }
    // The window goes first, then the forms it worked with, and the base fixture last, because the
    // window holds a reference to an api that forwards to the base's client.
    void TearDown() override
    {
        window.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        PrtPrev::unload();
        PrtSet::unload();
        // No event loop runs between tests, so deletions queued while unloading the forms are
        // carried out here rather than during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The printer object is shared, so the PDF path set by the notice test is cleared before
        // another test can print into it.
        PrtPrinter().setOutputFileName(QString());
        FrontdeskServerTest::TearDown();
    }
    // Numbers the records from 01 with two digits: {"空房", "待清扫"} becomes 记录01 with 空房 and 记录02
    // with 待清扫.
    void entries(const QString& category, const QStringList& contents)
    {
        api.CreateItem(kCategories, category, QString());
        for (int n = 1; n <= contents.size(); ++n)
            ASSERT_EQ(api.WriteRecord(kCategories, category, QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0')),
                                      "<内容>" + contents.at(n - 1) + "</内容>"),
                      0);
    }
    // Writes a room record whose floor is the first digit of the number, so 412 lies on floor 4.
    // The caller passes further tags, such as the status, as ready-made text.
    void room(const QString& number, const QString& more)
    {
        GetKfjbxx(api, number);  // makes the database and the item
        ASSERT_EQ(SetKfjbxx(api, number,
                            "<房间号>" + number + "</房间号><楼层号>" + number.left(1) +
                                "</楼层号><床位数>2</床位数><客房类型>标准间</客房类型>" + more),
                  0);
    }
    // Reads the record again through the api at each call, so the checks see what was stored and
    // not what the window still shows.
    QString field(const QString& room, const char* tag) { return tavo::GetTagValue(GetKfjbxx(api, room), tag); }
    // Opens the window, chooses 412 and 518 and re-confirms the guests.
    void reconfirm()
    {
        // The window fills its lists while it is being constructed, so rooms and categories must
        // be stored before this point.
        window = std::make_unique<KrhfFrm>(api, login);
        window->show();
        // Row 0 holds the headers and column 0 the room number. A room that is not listed leaves
        // the selection where it was, which the two assertions on the boxes then catch.
        for (const auto& [grid, number] : {std::pair{window->KrfjQd(), "412"}, std::pair{window->Kxkfqd(), "518"}}) {
            for (int r = 1; r < grid->Rows(); ++r)
                if (grid->TextMatrix(r, 0) == QString::fromUtf8(number))
                    grid->SetRow(r);
        }
        window->KrfjQd_DblClick();
        window->Kxkfqd_DblClick();
        ASSERT_EQ(window->Yfjh()->text(), QStringLiteral("412"));
        ASSERT_EQ(window->Xfjh()->text(), QStringLiteral("518"));
        // 噪音 is not among the stored reasons, which hold just 空调故障, so this also covers a reason
        // typed by hand.
        window->Hfyy()->setEditText(QStringLiteral("噪音"));
        window->Yhft()->setCurrentText(QStringLiteral("待清扫"));
        window->XgCmd_Click();
        ASSERT_TRUE(RzdjFrm::Instance().isVisible());
        // Closing the form keeps the re-confirmed guests in its buffer, and the commit or the
        // notice that follows takes them from there.
        RzdjFrm::Instance().close();
    }

    TimingOutApi api{client.api};
    MemoryLoginState login;
    RecordingFolioRegister folios;
    tavo::ui::RecordingMessageSink sink;
    // Declared after the api and the login state it refers to, so it would be destroyed before
    // them even without the reset in TearDown.
    std::unique_ptr<KrhfFrm> window;
};

// Follows one whole move and reads both rooms back from the server: guests, status and stay have
// to arrive in 518 and leave 412, with one log entry and the folios moved along.
TEST_F(KrhfFrmE2ETest, TwoGuestsMoveFrom412To518AndTheOldRoomIsLeftEmpty)
{
    reconfirm();
    window->QrCmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    EXPECT_EQ(field("518", "住客数"), QStringLiteral("2"));
    EXPECT_EQ(field("518", "房态"), QStringLiteral("包房"));
    const QString stay = api.ReadRecord(RoomStayDatabase("518"), QString(), kRoomStayItem);
    for (const char* guest : {"客人01", "客人02"}) {
        const QString block = tavo::GetTagValue(stay, QString::fromUtf8(guest));
        EXPECT_EQ(tavo::GetTagValue(block, "房间号"), QStringLiteral("518")) << guest;
        // The reason is compared as an ending, so a note that already stood in front of it would
        // not break the check.
        EXPECT_TRUE(tavo::GetTagValue(block, "特殊说明").endsWith(QStringLiteral("从412因为:噪音换房"))) << guest;
    }
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stay, "客人02"), "客人姓名"), QStringLiteral("李静"));

    EXPECT_EQ(field("412", "住客数"), QStringLiteral("0"));
    EXPECT_EQ(field("412", "房态"), QStringLiteral("待清扫"));
    // An emptied stay is not enough: the checked read has to report the stay item of 412 as
    // missing.
    EXPECT_EQ(ReadChecked(api, RoomStayDatabase("412"), QString(), kRoomStayItem).outcome, ReadOutcome::Missing);
    EXPECT_TRUE(GetKfrzxx(api, "412").isEmpty());

    // The move is logged once as a whole, not once for each of the two guests.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, QStringLiteral("客人换房"));
    EXPECT_EQ(login.log()[0].remark, QStringLiteral("从412因为:噪音换房到518"));
    // Each guest entered under the new room of their open folio.
    ASSERT_EQ(folios.moved.size(), 2);
    EXPECT_EQ(folios.moved[0].second, QStringLiteral("518"));
    EXPECT_EQ(folios.moved[1].second, QStringLiteral("518"));
    EXPECT_EQ(folios.removed,
              (QList<QPair<QString, QString>>{{"241001090001", "412"}, {"241001090002", "412"}}));
}

TEST_F(KrhfFrmE2ETest, ATimeOutReadingTheNewRoomsStayWritesNothing)
{
    reconfirm();
    const QString before412 = GetKfjbxx(api, "412");
    const QString before518 = GetKfjbxx(api, "518");
    const QString stay412 = GetKfrzxx(api, "412");
    // Armed only after the re-confirmation, so the failure hits the commit and not the loading of
    // the window.
    api.timingOut = RoomStayDatabase("518");
    window->QrCmd_Click();
    // Disarmed before the comparisons, because the check on the stay of 518 reads the same
    // database through the same api.
    api.timingOut.clear();

    // Without this count the test would also pass if the commit had stopped before it ever read
    // the stay of 518.
    EXPECT_GT(api.timeOuts, 0);
    EXPECT_EQ(sink.messageTexts(), QStringList({"客房：518 数据读取失败，请重试！"}));
    EXPECT_EQ(GetKfjbxx(api, "412"), before412);
    EXPECT_EQ(GetKfjbxx(api, "518"), before518);
    EXPECT_EQ(GetKfrzxx(api, "412"), stay412);
    EXPECT_FALSE(StayHasGuest(GetKfrzxx(api, "518")));
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(folios.entered.isEmpty());
    // Nothing happened: the boxes keep the choice for another try.
    EXPECT_EQ(window->Yfjh()->text(), QStringLiteral("412"));
}

TEST_F(KrhfFrmE2ETest, TheNoticePrintsFromItsPreviewToPdf)
{
    SetPrtMeasure(nullptr);  // the real font metrics
    InstallPrtFontSubstitutions();
    const QString formats = QStringLiteral("dygs\\Krhftzd.Rvl");
    ASSERT_EQ(api.CreateDatabase(formats), 0);
    ASSERT_EQ(api.WriteRecord(formats, QString(), QStringLiteral("纸张"),
                              QStringLiteral("\r\n<纸宽>21</纸宽>\r\n<纸高>14.8</纸高>\r\n")),
              0);
    QString guestLine;
    // Cells 01 to 13 stand 1.4 cm apart, from 1.4 to 18.2. Cells 14 to 17 start again from the
    // left at 4, 8, 12 and 16 cm, so they stay within the 21 cm paper.
    for (int n = 1; n <= 17; ++n)
        guestLine += QStringLiteral("<%1><字体>宋体</字体><字号>10</字号><左边界>%2</左边界><上边界>3</上边界></%1>")
                         .arg(n, 2, 10, QLatin1Char('0'))
                         .arg(n <= 13 ? n * 1.4 : (n - 13) * 4.0);
    ASSERT_EQ(api.WriteRecord(
                  formats, QString(), QStringLiteral("客人换房通知单"),
                  QStringLiteral("\r\n<标题>\r\n<00><字体>黑体</字体><字号>16</字号><左边界>6</左边界><上边界>0</上边界>"
                                 "<文本>客人换房通知单</文本></00>\r\n</标题>\r\n"
                                 "<表芯>\r\n<01><字体>宋体</字体><字号>12</字号><左边界>1</左边界><上边界>1</上边界></01>\r\n"
                                 "</表芯>\r\n<表芯1>\r\n") +
                      guestLine + QStringLiteral("\r\n</表芯1>\r\n")),
              0);
    reconfirm();
    const QString pdf = root.filePath(QStringLiteral("notice.pdf"));
    // With a file name ending in .pdf, QPrinter writes a PDF instead of sending the pages to a
    // device.
    PrtPrinter().setOutputFileName(pdf);

    bool previewed = false, printed = false;
    // DyCmd_Click has to show the preview and finish before it returns, since the flags are
    // checked right after it. The clicks therefore come from timers that fire in the event loop
    // running inside that call.
    QTimer preview;
    QObject::connect(&preview, &QTimer::timeout, [&] {
        PrtPrev* prev = PrtPrev::loaded();
        if (!previewed && prev && prev->isVisible()) {
            // Set before the clicks, because the timer keeps firing and must not start a second
            // print.
            previewed = true;
            prev->Cmd_Click(3);  // print
            prev->Cmd_Click(10);  // close
        }
    });
    // The print settings appear while the first callback is still inside Cmd_Click(3), so a timer
    // of its own has to confirm them.
    QTimer dialog;
    QObject::connect(&dialog, &QTimer::timeout, [&] {
        PrtSet* set = PrtSet::loaded();
        if (!printed && set && set->isVisible()) {
            printed = true;
            set->Command1_Click();
        }
    });
    preview.start(0);
    dialog.start(0);
    window->DyCmd_Click();
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    EXPECT_TRUE(login.log().isEmpty());  // printing logs nothing

    // The final "-" makes pdftotext write to standard output, which RunTool returns. Finding the
    // Chinese names there shows that the PDF carries real text and not just drawn shapes.
    const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const char* expected : {"客人换房通知单", "518", "王芳", "李静"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

}  // namespace
