// The record card over the in-memory store: the load (pages, grids, lists,
// dates), the fill and read-back, a fresh card for a new entry, stored and
// new photos, the card code, the number rules, the close handshake, the
// barcode and the ID-number analysis.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/ui/QuickEntry.h"
#include "client/core/ClockService.h"
#include "client/devices/rules/PinAnalysis.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>

// GoogleTest finds this printer by argument-dependent lookup. QString lives in the global
// namespace, so the function has to stay there too, outside the anonymous namespace below. With it
// a failed comparison shows readable text, and the elements of a QStringList are printed through
// it as well.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
namespace cmd = tavo::protocol::cmd;

namespace {

// Encodes a real 8 by 6 picture in memory, so that the tests have bytes an image decoder accepts
// without keeping a picture file beside the sources.
QByteArray JpegBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Types the text key by key into the box.
void Type(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        // The key code is 0 and only the text is set, because a line edit inserts the event's
        // text. The event is sent straight to the box and handled before sendEvent returns, so
        // neither a shown window nor the focus is needed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &release);
    }
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Holds one card at a time over the base fixture's store. SetUp fills two departments and installs
// the fixed clock, open() then builds the card, and TearDown takes them down in the reverse order.
class frmManRecordTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this one has to
        // stop by itself before it uses a fixture that is half built.
        if (HasFatalFailure())
            return;
        // Installed before a card exists, since the card's default dates are taken from the clock
        // while it loads.
        SetClock(&clock);
        cam.setTakePhotoWaitMs(10);
        // The numbers matter: 0040 is the highest one stored, and the tests of the number proposal
        // expect 041, one above it. A higher number added here changes what they see.
        department("餐饮部", {{"0031", "王五", "餐饮部"}});
        department("保安部", {{"0040", "赵六", "保安部"}});
        // Writes the second employee's summary again, now with card code 7788, so that the card
        // code test has a code that is already taken. The call returns 0 on success.
        ASSERT_EQ(store.WriteRecord(kSummary, "保安部", "0040",
                                    RecordOf({"0040", "赵六", "保安部"}) + "\r\n<识别卡号>7788</识别卡号>"),
                  0);
    }
    void TearDown() override
    {
        // The card goes first, while the clock it was built with and the base fixture's store
        // still exist.
        card.reset();
        SetClock(nullptr);
        PersonnelTest::TearDown();
    }
    frmManRecord& open()
    {
        // The new card is built before the assignment destroys the old one, and a reference from
        // an earlier open() is dead afterwards.
        card = std::make_unique<frmManRecord>(store);
        return *card;
    }
    // The cast gives null when the control is of another type, so the name passed has to belong to
    // a combo box.
    QComboBox* combo(const char* name) const { return qobject_cast<QComboBox*>(card->control(name)); }
    QDateEdit* date(const char* name) const { return qobject_cast<QDateEdit*>(card->control(name)); }
    QString tag(const QString& record, const QString& name) const { return TopLevelValue(record, name); }

    // A leap day on purpose: one year later there is no 29 February, so a date one year ahead has
    // to land on 2029-02-28.
    FixedClock clock{QDateTime(QDate(2028, 2, 29), QTime(10, 0, 0))};
    std::unique_ptr<frmManRecord> card;
};

// Carries a birthday, a sex, a card code and one family row, and kB has none of them. Loading this
// one and then kB shows whether a value of the first employee leaks into the second.
const QString kA = QStringLiteral(
    "<编号>0031</编号>\r\n<姓名>王五</姓名>\r\n<所在部门>餐饮部</所在部门>\r\n<生日>1985-02-03</生日>\r\n"
    "<性别>女</性别>\r\n<识别卡号>7788</识别卡号>\r\n<家庭情况><01><关系>母亲</关系>\r\n<亲属姓名>王母</亲属姓名></01>"
    "</家庭情况>");
// The bare minimum of a record. Other tests append the single elements they are about, each after
// a line break as the stored form has it.
const QString kB = QStringLiteral("<编号>0032</编号>\r\n<姓名>李四</姓名>\r\n<所在部门>保安部</所在部门>");

}  // namespace

TEST_F(frmManRecordTest, TheLoadLaysOutPagesGridsListsAndDates)
{
    frmManRecord& c = open();
    EXPECT_EQ(c.windowTitle(), "员工信息");
    QStringList pages;
    for (int i = 0; i < c.YgxxTab->count(); ++i)
        pages << c.YgxxTab->tabText(i);
    EXPECT_EQ(pages, QStringList({"工作信息", "基本信息", "个人简历", "培训信息", "考勤参数", "工作经历", "奖惩纪录",
                                  "家庭情况", "劳动保障", "物资领用"}));
    EXPECT_EQ(c.WzQd->Cols(), 16);
    EXPECT_EQ(c.Kqsd->Cols(), 9);
    // The attendance grid leaves out the column for the person who entered the row, so its heading
    // must not turn up in row 0.
    EXPECT_FALSE(c.Kqsd->Matrix().RowTexts(0).contains("录入员"));
    EXPECT_EQ(c.Grjl->Matrix().RowTexts(0).mid(0, 3), QStringList({"序号", "经历开始时间", "经历结束时间"}));
    // A grid without data still counts its heading, so one row means empty. The other tests count
    // the same way: two rows are one entry.
    for (FlexGrid* g : {c.Gzjl, c.Grjl, c.Pxjl, c.Kqsd, c.Jcjl, c.Jtqk, c.Flqd, c.WzQd})
        EXPECT_EQ(g->Rows(), 1) << g->objectName().toStdString();
    // The contract end starts one year after the clock's 29 February 2028, clamped to the last day
    // of February. The birthday starts at a fixed date and the contract start at today.
    EXPECT_EQ(c.Htjz->date(), QDate(2029, 2, 28));
    EXPECT_EQ(c.Sr->date(), QDate(1900, 1, 1));
    EXPECT_EQ(c.Htsx->date(), QDate(2028, 2, 29));
    EXPECT_EQ(c.Sr->displayFormat(), "yyyy-MM-dd");
    EXPECT_EQ(c.Kssj->time(), QTime(8, 0, 0));
    // No 岗位定义: the design posts with 员工 shown.
    EXPECT_EQ(c.YgZw->currentText(), "员工");
    // Without a stored category only the first post box falls back to the built-in list, while the
    // second one stays empty.
    EXPECT_EQ(c.YgZw->count(), 16);
    EXPECT_EQ(c.Grzw->count(), 0);
    EXPECT_FALSE(combo("YgXb")->isEditable());
    EXPECT_TRUE(c.LuruBox->isReadOnly());
    // The three department boxes list the same names in the order in which SetUp created them.
    for (QComboBox* box : {c.YgBm, c.JzBm1, c.JzBm2})
        EXPECT_EQ(Items(box), QStringList({"餐饮部", "保安部"})) << box->objectName().toStdString();

    // A department created since: the next showing lists it.
    store.putItem(kSummary, "工程部", {});
    c.ShowOwnedBy(nullptr);
    for (QComboBox* box : {c.YgBm, c.JzBm1, c.JzBm2})
        EXPECT_EQ(Items(box), QStringList({"餐饮部", "保安部", "工程部"})) << box->objectName().toStdString();
}

TEST_F(frmManRecordTest, ThePostCategoryFillsBothPostBoxes)
{
    // Stored before open(), because the post boxes are filled while the card loads. Both then show
    // just these entries, without the built-in list.
    category("岗位定义", {"经理", "领班"});
    frmManRecord& c = open();
    EXPECT_EQ(Items(c.YgZw), QStringList({"经理", "领班"}));
    EXPECT_EQ(Items(c.Grzw), QStringList({"经理", "领班"}));
}

// Posts named like the protocol's marks are posts like any other.
TEST_F(frmManRecordTest, PostsNamedErrorOrSuccessFillThePostBoxesToo)
{
    // One entry equals a reply mark and the other begins with one. A reader that checks the
    // content for such marks would take this list for a reply status and leave the boxes empty.
    category("岗位定义", {"ERROR", "SUCCESS主管"});
    frmManRecord& c = open();
    EXPECT_EQ(Items(c.YgZw), QStringList({"ERROR", "SUCCESS主管"}));
    EXPECT_EQ(Items(c.Grzw), QStringList({"ERROR", "SUCCESS主管"}));
}

TEST_F(frmManRecordTest, TheFillStartsFromClearedControlsAndTheReadBackKeepsWhatItDoesNotShow)
{
    frmManRecord& c = open();
    c.SetYgxx(kA);
    EXPECT_EQ(c.YgXb->currentText(), "女");
    EXPECT_EQ(c.Sr->date(), QDate(1985, 2, 3));
    EXPECT_EQ(c.CardCode(), "7788");
    EXPECT_EQ(c.Jtqk->Rows(), 2);
    EXPECT_EQ(c.Jtqk->Matrix().RowTexts(1).mid(0, 3), QStringList({"01", "母亲", "王母"}));
    // The record has no work number, so the box shows a copy of the employee number.
    EXPECT_EQ(c.YgGh->text(), "0031");
    EXPECT_EQ(ComboTag(c.YgBm), "餐饮部");
    // Set by hand and not by the record, so that the next fill has to clear a tag that no element
    // of kB mentions.
    SetComboTag(c.Zt, "全职聘用");

    c.SetYgxx(kB);
    EXPECT_EQ(c.YgXb->currentIndex(), -1);
    EXPECT_EQ(c.Sr->date(), QDate(1900, 1, 1));
    EXPECT_EQ(c.CardCode(), "");
    EXPECT_EQ(c.Jtqk->Rows(), 1);
    EXPECT_EQ(ComboTag(c.Zt), "");
    EXPECT_EQ(ComboTag(c.YgBm), "保安部");
    const QString b = c.GetYgxx();
    // A control at its default is not the same as a value. The birthday box shows 1900-01-01 here,
    // yet no birthday is written for a record that had none.
    for (const char* absent : {"性别", "生日", "识别卡号", "家庭情况"})
        EXPECT_EQ(tag(b, absent), "") << absent;
    EXPECT_EQ(tag(b, "姓名"), "李四");
    // The copied work number is different: it is written although the record came without one.
    EXPECT_EQ(tag(b, "工号"), "0032");

    // A stored value the list-only box lacks survives; an unknown element
    // and a stale balance: the balance is the rows'.
    c.SetYgxx(kB + "\r\n<学历学位>大学</学历学位>\r\n<应收保证金余额>5</应收保证金余额>\r\n<自定义>甲</自定义>\r\n"
                   "<物资领用><01><物资品种>手机</物资品种>\r\n<合计金额>2000.00</合计金额>\r\n"
                   "<已收保证金>300</已收保证金></01></物资领用>");
    // The box takes no typed text, so a stored value outside its list has to be shown in another
    // way than by choosing an entry, or the read-back would lose it.
    EXPECT_EQ(c.Ygxl->currentText(), "大学");
    // The balance comes from the material row, 2000.00 less the 300 already received, which is
    // 1700.00. The 5 stored beside it is ignored, and the new figure is what the read-back writes.
    EXPECT_EQ(c.YsbzjYe->text(), "1700.00");
    EXPECT_EQ(c.WzQd->Rows(), 2);
    const QString back = c.GetYgxx();
    EXPECT_EQ(tag(back, "学历学位"), "大学");
    EXPECT_EQ(tag(back, "应收保证金余额"), "1700.00");
    EXPECT_EQ(tag(back, "自定义"), "甲");
    EXPECT_TRUE(tag(back, "物资领用").contains("<已收保证金>300</已收保证金>"));
}

// A grid shows rows only up to the first missing number. The rows behind the gap are not shown,
// but the read-back still has to write them, with new numbers after those that are shown.
TEST_F(frmManRecordTest, StoredRowsAfterAMissingNumberAreKeptAfterTheShownOnes)
{
    struct Case {
        const char* table;
        QString stored;
        int shownRows;
        QString written;
    };
    // For the first three tables nothing is shown, so the kept row moves up to 01. For attendance
    // 01 is shown and 04 is written as 03, which leaves 02 free, so the next load again stops
    // after the first shift.
    const Case cases[] = {
        {"福利待遇", "<02>" + kWelfareRow02 + "</02>", 0, "<01>" + kWelfareRow02 + "</01>"},
        {"工作经历", "<02>" + kWorkRow02 + "</02>", 0, "<01>" + kWorkRow02 + "</01>"},
        {"物资领用", "<03>" + kMaterialRow03 + "</03>", 0, "<01>" + kMaterialRow03 + "</01>"},
        // Attendance ends the shifts at the gap: the kept row stays past one.
        {"考勤时段", "<01><班次名称>早班</班次名称></01>\r\n<04><班次名称>夜班</班次名称></04>", 1,
         "<01><班次名称>早班</班次名称></01>\r\n<03><班次名称>夜班</班次名称></03>"},
    };
    frmManRecord& c = open();
    for (const Case& k : cases) {
        const QString table = QString::fromUtf8(k.table);
        SCOPED_TRACE(k.table);
        // The two values are filled in by a single arg() call, so a percent sign inside the stored
        // rows is not taken for a place marker, and %1 serves both the opening and the closing
        // tag.
        c.SetYgxx(QStringLiteral("<编号>0060</编号>\r\n<%1>%2</%1>").arg(table, k.stored));
        int shown = 0;
        // Adds up the data rows of all four grids, less one heading each. The sum fits the current
        // case only because each fill also clears the rows of the case before it.
        for (FlexGrid* g : {c.Gzjl, c.Kqsd, c.Flqd, c.WzQd})
            shown += g->Rows() - 1;
        EXPECT_EQ(shown, k.shownRows);
        EXPECT_EQ(tag(c.GetYgxx(), table), k.written);
    }
}

TEST_F(frmManRecordTest, ANewEntryStartsFromAFreshCard)
{
    frmManRecord& c = open();
    c.SetYgxx(kA + "\r\n<民族>回族</民族>\r\n<合同截止>2030-01-01</合同截止>\r\n<劳动合同号>H1</劳动合同号>");
    // Typed after the fill, so the reset has to clear what the clerk entered as well as what the
    // record brought.
    c.Sfzh->setText("123");
    // A tag of one space marks a new entry, as opposed to an empty tag, which the card has after a
    // discarded one. Setting it resets the whole card.
    c.SetTag(" ");
    EXPECT_EQ(c.Tag(), " ");
    EXPECT_EQ(c.YgBh->text(), "");
    EXPECT_EQ(c.YgXm->text(), "");
    EXPECT_EQ(c.Sfzh->text(), "");
    EXPECT_EQ(c.YgZw->currentText(), "员工");
    EXPECT_EQ(combo("Mz")->currentText(), "汉族");
    EXPECT_EQ(c.YgXb->currentIndex(), -1);
    EXPECT_EQ(c.Htjz->date(), QDate(2029, 2, 28));
    EXPECT_EQ(c.Sr->date(), QDate(1900, 1, 1));
    EXPECT_EQ(c.Jtqk->Rows(), 1);
    EXPECT_EQ(c.CardCode(), "");
    EXPECT_EQ(c.PhotoTag(), "");
    EXPECT_EQ(ComboTag(c.YgBm), "");
    // Defaults on display are not data: the contract end shows 2029-02-28, but the record of the
    // fresh card has no such element, and nothing of the old employee's card code or family is
    // left.
    const QString fresh = c.GetYgxx();
    EXPECT_EQ(tag(fresh, "识别卡号"), "");
    EXPECT_EQ(tag(fresh, "家庭情况"), "");
    EXPECT_EQ(tag(fresh, "合同截止"), "");
}

TEST_F(frmManRecordTest, AStoredPhotoIsShownWithoutLeavingAFileAndABadNameIsNeverFetched)
{
    frmManRecord& c = open();
    store.clearRequests();
    // The name climbs out of the photo folder. It must cause no download and no picture, yet it
    // stays in the record unchanged, so that saving the card does not alter a value the clerk
    // never touched.
    c.SetYgxx(kB + "\r\n<照片>..\\x.JPG</照片>");
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
    EXPECT_TRUE(c.ImgZp->pixmap().isNull());
    EXPECT_EQ(tag(c.GetYgxx(), "照片"), "..\\x.JPG");

    store.putFile("Ygzp\\E0012.JPG", JpegBytes());
    c.SetYgxx(kB + "\r\n<照片>E0012.JPG</照片>");
    EXPECT_EQ(store.requestCount(cmd::kDownload), 1);
    EXPECT_FALSE(c.ImgZp->pixmap().isNull());
    // The downloaded picture is shown without a file being left in the working folder or the
    // current directory.
    EXPECT_FALSE(QFile::exists(QDir(AppPaths::workDir()).filePath("E0012.JPG")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("E0012.JPG")));
    // Only a photo taken or chosen on this card counts as new. One that came with the record keeps
    // its stored name.
    EXPECT_EQ(c.newLocalPhoto(), "");
    EXPECT_EQ(tag(c.GetYgxx(), "照片"), "E0012.JPG");
}

TEST_F(frmManRecordTest, CameraPhotosAndAChosenPicture)
{
    frmManRecord& c = open();
    c.SetYgxx(kB + "\r\n<照片>E0012.JPG</照片>");
    {
        // No camera: the stored photo stays.
        AutoCam none{std::make_unique<FakeCaptureBackend>(0)};
        SetCam(&none);
        c.CmdShX_Click();
        // The fixture's camera goes back in before the block ends, because the one without a
        // device is destroyed there.
        SetCam(&cam);
        EXPECT_EQ(sink.messageTexts(), QStringList({"没有可用的摄像头"}));
        EXPECT_EQ(c.PhotoTag(), "E0012.JPG");
        EXPECT_EQ(c.newLocalPhoto(), "");
    }
    c.CmdShX_Click();
    const QString first = c.newLocalPhoto();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(AppPaths::runTempDir()));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(c.PhotoTag(), first);
    // Until the entry is saved, the record holds the full path of the local file in place of a
    // stored photo name.
    EXPECT_EQ(tag(c.GetYgxx(), "照片"), first);
    // Moves the fixed clock on by a second, so the two captures do not share a time. The second
    // must get a file name of its own, and the first file is deleted once it is replaced.
    clock.advanceMs(1000);
    c.CmdShX_Click();
    const QString second = c.newLocalPhoto();
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));

    // A chosen picture: at most 125,000 bytes.
    const QString big = QDir(root.path()).filePath("big.jpg");
    const QString small = QDir(root.path()).filePath("small.JPEG");
    // Two real pictures padded with zero bytes to an exact size, one byte over the limit and right
    // at it. The padding follows the end of the picture data, so the smaller file can still be
    // decoded.
    for (const auto& [path, size] : {std::pair{big, 125001}, std::pair{small, 125000}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes = JpegBytes();
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        f.write(bytes);
    }
    sink.calls.clear();
    // Each click on the photo takes the next of these paths: the first is refused and leaves the
    // capture in place, the second is accepted although its ending is spelled .JPEG.
    sink.files = {big, small};
    c.ImgZp_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"为了提高系统综合速度，请尽量选择较小的员工图片，不要大于120K！"}));
    EXPECT_EQ(c.newLocalPhoto(), second);
    c.ImgZp_Click();
    EXPECT_EQ(c.newLocalPhoto(), small);

    // A real unload of the hidden card: its own capture goes, the chosen
    // picture stays.
    card.reset();
    // The capture is no longer the card's photo by now, since the chosen picture took its place,
    // but its file must not outlive the card.
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(small));
}

TEST_F(frmManRecordTest, TheCardCodeTakesTwoAgreeingEntriesOfAFreeCode)
{
    frmManRecord& c = open();
    c.SetYgxx(kB);
    // The first and last characters are full-width digits. They are dropped, not converted, so the
    // entry becomes 5, and the second entry has to agree with that filtered code.
    sink.inputs = {QString("５5１"), QString("5")};
    c.CmdKaH_Click();
    EXPECT_EQ(c.CardCode(), "5");
    // The second box already carries the filtered first entry.
    EXPECT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Input)[1].extra, "5");

    // 赵六's code.
    sink.calls.clear();
    // One entry is enough here, because a code in use is refused before the second box opens.
    sink.inputs = {QString("7788")};
    c.CmdKaH_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"部门:保安部 的员工:赵六 已经包含或使用了这一张卡或标志!"}));
    EXPECT_EQ(sink.calls.last().title, "重复定义");
    EXPECT_EQ(c.CardCode(), "5");

    // The second box cancelled, or a disagreeing second entry.
    sink.calls.clear();
    // An absent value stands for Cancel, an empty string would be an entry.
    sink.inputs = {QString("66"), std::nullopt};
    c.CmdKaH_Click();
    EXPECT_EQ(c.CardCode(), "5");
    sink.inputs = {QString("66"), QString("67")};
    c.CmdKaH_Click();
    // The recorded calls were not cleared after the cancelled try, so a single message here also
    // shows that cancelling says nothing.
    EXPECT_EQ(sink.messageTexts(), QStringList({"两次刷卡不一致,必要时重新再试一次！"}));
    EXPECT_EQ(c.CardCode(), "5");
    EXPECT_EQ(tag(c.GetYgxx(), "识别卡号"), "5");
}

TEST_F(frmManRecordTest, TypingAStoredNumberIntoANewEntryAsksBeforeItLoads)
{
    frmManRecord& c = open();
    c.SetTag(" ");
    c.YgXm->setText("新人");
    c.YgBh->setText("0031");
    // The handler is called directly, so this test needs no focus. After No the number stays in
    // the box, which is why the same call below asks again and can be answered with Yes.
    sink.answers = {MsgAnswer::No};
    c.YgBh_LostFocus();
    EXPECT_EQ(sink.messageTexts(), QStringList({"编号0031已存在，是否调入该员工资料？"}));
    EXPECT_EQ(sink.calls[0].title, "请确认");
    EXPECT_EQ(c.Tag(), " ");
    EXPECT_EQ(c.YgXm->text(), "新人");

    sink.answers = {MsgAnswer::Yes};
    c.YgBh_LostFocus();
    // Setting the tag loads the stored record as the one being edited, so a later save starts from
    // it and no longer from a new entry.
    EXPECT_EQ(tavo::PrepareRecordValue(c.Tag()), RecordOf({"0031", "王五", "餐饮部"}));
    EXPECT_EQ(c.YgXm->text(), "王五");
    EXPECT_EQ(c.YgBm->currentText(), "餐饮部");

    // Only digits go into the number box.
    c.YgBh->clear();
    // The letters are refused one by one and the digits between them are kept, which leaves 12.
    Type(c.YgBh, "a1b2");
    EXPECT_EQ(c.YgBh->text(), "12");
    c.YgBh->selectAll();
    // With everything selected, an accepted key would replace the text. A refused one must not
    // delete the selection either.
    Type(c.YgBh, "x");
    EXPECT_EQ(c.YgBh->text(), "12");

    // An empty number box gets the proposal when entered.
    c.YgBh->clear();
    c.YgGh->clear();
    c.YgBh_GotFocus();
    EXPECT_EQ(c.YgBh->text(), "041");
    EXPECT_EQ(c.YgGh->text(), "041");
}

TEST_F(frmManRecordTest, ChoicesAndDatesOfANewEntryAreAskedForBeforeAStoredEmployeeReplacesThem)
{
    frmManRecord& c = open();
    c.SetTag(" ");
    c.show();
    QApplication::setActiveWindow(&c);
    const auto choose = [](QComboBox* box, const char* entry) {
        const int index = box->findText(QString::fromUtf8(entry));
        ASSERT_GE(index, 0) << entry;
        // Setting the index in code does not emit activated, which Qt sends only for a choice by
        // the user. It is emitted by hand so that the card takes this for the clerk's own choice.
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    choose(combo("YgXb"), "女");
    choose(combo("Xx"), "AB");
    choose(c.YgBm, "餐饮部");
    c.Sr->setDate(QDate(1990, 5, 6));
    QCoreApplication::processEvents();

    // A click into the number box.
    c.YgBh->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    // Some platforms give a test window no input focus, and then the key events below would have
    // no widget to go to.
    if (!c.YgBh->hasFocus())
        GTEST_SKIP() << "no input focus on this platform";
    // The focus widget is looked up again for the release, because the press may have moved the
    // focus. After Tab the release goes to the next control, as it does with a real keyboard.
    const auto key = [](int code, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &release);
    };
    // Entering the empty box has filled in a proposal, so everything is selected first and the
    // typed digits replace it.
    key(Qt::Key_A, Qt::ControlModifier, QString());
    for (const QChar digit : QStringLiteral("0031"))
        key(Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
    ASSERT_EQ(c.YgBh->text(), "0031");
    // The answer has to be ready before Tab, because leaving the box is what raises the question.
    sink.answers = {MsgAnswer::No};
    key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::processEvents();

    EXPECT_FALSE(c.YgBh->hasFocus());
    EXPECT_EQ(sink.messageTexts(), QStringList({"编号0031已存在，是否调入该员工资料？"}));
    EXPECT_EQ(c.Tag(), " ");
    EXPECT_EQ(c.YgXb->currentText(), "女");
    EXPECT_EQ(combo("Xx")->currentText(), "AB");
    EXPECT_EQ(c.YgBm->currentText(), "餐饮部");
    EXPECT_EQ(c.Sr->date(), QDate(1990, 5, 6));
}

TEST_F(frmManRecordTest, OnlyEnteringTheNameBoxProposesANumber)
{
    frmManRecord& c = open();
    c.SetTag(" ");
    c.show();
    QApplication::setActiveWindow(&c);
    // The window's activation puts the caret into the name box: no rule runs.
    c.YgXm->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    if (!c.YgXm->hasFocus())
        GTEST_SKIP() << "no input focus on this platform";
    // Clears the requests made while the card loaded, so the counts below belong to the proposal
    // alone: two reads for the two departments.
    store.clearRequests();

    // Leaving the name box for the empty number box: the number box's own
    // proposal, with its 工号, and one whole read per department.
    c.YgBh->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.YgBh->text(), "041");
    EXPECT_EQ(c.YgGh->text(), "041");
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2);
    EXPECT_EQ(store.requestCount(cmd::kFieldQuery), 0);
}

// A new card: the number it proposes as 编号 is entered, and the 工号
// copied from it, are the program's and typed over, whether the clerk
// enters the box by a click or by Tab: his keys, given to the window,
// replace them, and the 工号 copied shows the number he typed. What he typed
// himself stays: a click into it puts the cursor where it was clicked.
TEST_F(frmManRecordTest, TheProposedNumberAndTheWorkNumberCopiedFromItAreTypedOver)
{
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "entered by a click" : "entered by Tab");
        frmManRecord& c = open();
        c.SetTag(" ");
        ASSERT_TRUE(ShowActive(&c));
        // Enters a box the way a user would. The Tab way starts from the given neighbour, so that
        // control must come directly before the box in the tab order.
        const auto enter = [&](QLineEdit* box, QWidget* from) {
            if (byClick) {
                WindowClick(box);
            } else {
                ASSERT_TRUE(FocusOn(from));
                WindowKey(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, &c);
            }
            // The number rules run once the focus has moved.
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), box);
        };
        // From the control before it, which proposes nothing.
        QWidget* tabFrom = TabStopBefore(c.YgBh);
        ASSERT_TRUE(FocusOn(tabFrom));
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.YgBh->text().isEmpty());
        enter(c.YgBh, tabFrom);
        EXPECT_EQ(c.YgBh->text(), "041");
        // The proposal is selected as a whole, which is what lets the first typed key replace it.
        EXPECT_EQ(c.YgBh->selectedText(), "041");
        WindowType(QStringLiteral("0050"), &c);
        EXPECT_EQ(c.YgBh->text(), "0050");

        EXPECT_EQ(c.YgGh->text(), "0050");
        enter(c.YgGh, c.YgXm);
        EXPECT_EQ(c.YgGh->selectedText(), "0050");
        WindowType(QStringLiteral("8800123"), &c);
        EXPECT_EQ(c.YgGh->text(), "8800123");

        // Typed by the clerk: a click puts the cursor where it was clicked.
        WindowClick(c.YgGh, QPoint(2, c.YgGh->height() / 2));
        EXPECT_TRUE(c.YgGh->selectedText().isEmpty());
        WindowType(QStringLiteral("9"), &c);
        EXPECT_EQ(c.YgGh->text(), "98800123");
        EXPECT_EQ(c.YgBh->text(), "0050");
        // His own 工号 stays his when the number changes.
        WindowClick(c.YgBh);
        QCoreApplication::processEvents();
        // The number is the clerk's own by now and a click no longer selects it, so it is selected
        // by key before it is replaced.
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier, &c);
        WindowType(QStringLiteral("0051"), &c);
        EXPECT_EQ(c.YgBh->text(), "0051");
        EXPECT_EQ(c.YgGh->text(), "98800123");
        // Destroyed here, so that the shown card of this round does not stand beside the next one
        // while open() builds it.
        card.reset();
    }
}

// The 工号 the card copied follows the 编号 until the clerk types a 工号
// of his own: the proposal's copy on entering the number box, the copy of a
// record that has no 工号; never a 工号 the record holds, even one that
// reads like its 编号.
TEST_F(frmManRecordTest, OnlyTheWorkNumberTheCardCopiedFollowsTheNumber)
{
    frmManRecord& c = open();
    c.SetTag(" ");
    ASSERT_TRUE(ShowActive(&c));
    const auto retype = [&](const QString& number) {
        ASSERT_TRUE(FocusOn(c.YgBh));
        QCoreApplication::processEvents();
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier, &c);
        WindowType(number, &c);
        ASSERT_EQ(c.YgBh->text(), number);
    };
    // In the last case the two numbers read the same, so comparing the texts cannot tell a copied
    // work number from a stored one. The card has to remember where the value came from.
    struct Case {
        const char* what;
        QString record;  // loaded first; none for a new card
        QString workNumberAfter;
    } cases[] = {
        {"a new card's proposal", QString(), "0012"},
        {"a record without 工号", "<编号>0077</编号>\r\n<姓名>周八</姓名>", "0012"},
        {"a record's own 工号", "<编号>0078</编号>\r\n<工号>G78</工号>\r\n<姓名>吴九</姓名>", "G78"},
        {"a record's 工号 equal to its 编号", "<编号>0079</编号>\r\n<工号>0079</工号>", "0079"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.record.isEmpty()) {
            c.SetTag(" ");
            ASSERT_TRUE(FocusOn(TabStopBefore(c.YgBh)));
            QCoreApplication::processEvents();
            // The click selects the proposal, so the number is typed straight over it. The loaded
            // records go through retype instead, which selects their number first.
            WindowClick(c.YgBh);
            QCoreApplication::processEvents();
            ASSERT_EQ(c.YgBh->text(), "041");
            ASSERT_EQ(c.YgGh->text(), "041");
            WindowType(QStringLiteral("0012"), &c);
            ASSERT_EQ(c.YgBh->text(), "0012");
        } else {
            // The tag makes the record the one being edited, and the fill then puts its values
            // into the controls.
            c.SetTag(k.record);
            c.SetYgxx(k.record);
            retype(QStringLiteral("0012"));
        }
        EXPECT_EQ(c.YgGh->text(), k.workNumberAfter);
        EXPECT_EQ(tag(c.GetYgxx(), "工号"), k.workNumberAfter);
    }
}

// A new card proposes its design texts (汉族, 甘肃, …): a click into one
// selects it, and what the clerk types takes its place. A record loaded for
// revision shows its own: a click puts the cursor where it lands.
TEST_F(frmManRecordTest, ANewCardsProposalsAreTypedOverARecordsFieldsAreNot)
{
    frmManRecord& c = open();
    c.SetTag(" ");
    ASSERT_TRUE(ShowActive(&c));
    // The box lies on the second page, and only a visible control can be clicked.
    c.YgxxTab->setCurrentIndex(1);
    QComboBox* mz = combo("Mz");
    const auto clickAtEnd = [&] {
        // Moves the focus away first, so that each click enters the box anew. A click into a box
        // that already has the focus would not count as entering it.
        ASSERT_TRUE(FocusOn(c.Jg));
        QLineEdit* edit = mz->lineEdit();
        WindowClick(edit, QPoint(edit->width() - 3, edit->height() / 2));
        // The line edit of an editable combo box hands its focus to the box, so the box is the
        // focus widget.
        ASSERT_EQ(QApplication::focusWidget(), mz);
    };
    ASSERT_EQ(mz->currentText(), "汉族");
    clickAtEnd();
    EXPECT_EQ(mz->lineEdit()->selectedText(), "汉族");
    WindowType(QStringLiteral("回族"), &c);
    EXPECT_EQ(mz->currentText(), "回族");

    // The next new card proposes 汉族 again.
    c.SetTag(" ");
    clickAtEnd();
    EXPECT_EQ(mz->lineEdit()->selectedText(), "汉族");

    // The record holds the same text the new card proposes. Only its origin differs, so a card
    // that compared the text with its default would select it wrongly.
    const QString record = QStringLiteral("<编号>0077</编号>\r\n<民族>汉族</民族>");
    c.SetTag(record);
    c.SetYgxx(record);
    clickAtEnd();
    EXPECT_TRUE(mz->lineEdit()->selectedText().isEmpty());
    WindowType(QStringLiteral("x"), &c);
    EXPECT_EQ(mz->currentText(), "汉族x");
}

// A card where the clerk gave no 工号 stores his 编号 as 工号: the number
// typed over the proposal after a click, saved through the staff list.
TEST_F(frmManRecordTest, AWorkNumberNotGivenIsStoredAsTheNumberTyped)
{
    // The registered editor and the input mode are shared by the whole program, so both are put
    // back at the end of the test.
    RegisterCardEditor();
    StaffInputMode() = kCardInput;
    login.setUserName(QStringLiteral("张管理"));
    FrmYgxx list(store, login, session);
    ASSERT_TRUE(ShowActive(&list));
    list.CmdAdd->click();
    // The pointer turns null by itself when the card is deleted, so the final delete is harmless
    // whether or not the list has already let it go.
    QPointer<frmManRecord> c = qobject_cast<frmManRecord*>(list.OpenEditor());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(ShowActive(c));
    ASSERT_TRUE(FocusOn(TabStopBefore(c->YgBh)));
    QCoreApplication::processEvents();
    WindowClick(c->YgBh);
    QCoreApplication::processEvents();
    ASSERT_EQ(c->YgBh->selectedText(), "041");
    WindowType(QStringLiteral("0012"), c);
    EXPECT_EQ(c->YgGh->text(), "0012");
    WindowClick(c->YgXm);
    QCoreApplication::processEvents();
    WindowType(QStringLiteral("孙七"), c);
    c->YgBm->setCurrentIndex(c->YgBm->findText("餐饮部"));
    // Closing the card asks whether to save. With Yes the list stores the entry before close()
    // returns, so the store can be read straight away.
    sink.answers = {MsgAnswer::Yes};
    c->close();
    const std::optional<QString> stored = store.record(kDetail, "餐饮部", "0012");
    ASSERT_TRUE(stored.has_value()) << sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(tag(*stored, "编号"), "0012");
    EXPECT_EQ(tag(*stored, "工号"), "0012");
    // Saving writes two records, the detail and the summary, and both must carry the number that
    // was typed, not the proposed 041.
    const std::optional<QString> summary = store.record(kSummary, "餐饮部", "0012");
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(tag(*summary, "工号"), "0012");
    // Objects given to deleteLater() are not freed by ordinary event processing at this level, so
    // their deletion is asked for explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RegisterEmployeeEditor(kCardInput, {});
    StaffInputMode().clear();
    delete c.data();
}

TEST_F(frmManRecordTest, ClosingHidesTheCardOnceAndNoDiscardsTheEntry)
{
    frmManRecord& c = open();
    const QString stored = RecordOf({"0031", "王五", "餐饮部"});
    c.SetTag(stored);
    c.SetYgxx(stored);
    c.show();
    int closings = 0;
    QObject::connect(&c, &EmployeeEditor::closed, [&closings] { ++closings; });
    sink.answers = {MsgAnswer::Yes};
    // The answer is Yes, yet close() returns false: the card refuses the window's close, hides
    // itself and reports through its closed signal.
    EXPECT_FALSE(c.close());
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(c.Tag(), stored);
    EXPECT_EQ(sink.calls[0].text, "保存当前记录可能发生的变化吗？");
    EXPECT_EQ(sink.calls[0].title, "警告");

    c.SetTag(" ");
    c.YgBh->setText("0050");
    c.YgBm->setCurrentIndex(0);
    c.show();
    sink.answers = {MsgAnswer::No};
    c.close();
    EXPECT_EQ(sink.calls[1].text, "保存当前新员工记录吗？");
    // After No the tag is empty, neither the single space of a new entry nor a record, and the
    // controls are cleared.
    EXPECT_EQ(c.Tag(), "");
    EXPECT_EQ(c.YgBh->text(), "");
    EXPECT_EQ(c.YgBm->currentIndex(), -1);
    EXPECT_EQ(closings, 2);

    // While printing a close is refused without a word.
    c.show();
    c.setPrinting(true);
    EXPECT_FALSE(c.close());
    EXPECT_TRUE(c.isVisible());
    // Still the two questions from before, so the refused close neither asked nor reported
    // anything.
    EXPECT_EQ(sink.calls.size(), 2);
    c.setPrinting(false);
}

TEST_F(frmManRecordTest, ClosingTheSaveQuestionGoesBackToTheCardAndTheStaffListWaits)
{
    RegisterCardEditor();
    StaffInputMode() = kCardInput;
    login.setUserName(QStringLiteral("张管理"));
    FrmYgxx list(store, login, session);
    list.show();
    list.CmdAdd->click();
    QPointer<frmManRecord> c = qobject_cast<frmManRecord*>(list.OpenEditor());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isVisible());
    c->YgXm->setText("孙七");
    c->YgBh->setText("0050");
    c->YgGh->setText("G50");
    c->YgBm->setCurrentIndex(c->YgBm->findText("餐饮部"));
    int closings = 0;
    QObject::connect(c, &EmployeeEditor::closed, [&closings] { ++closings; });
    store.clearRequests();

    // Esc on the question: the card stays as it was and the list waits on.
    sink.answers = {MsgAnswer::Closed};
    // Returns false as a finished close does, so the return value cannot tell the two apart. The
    // visible card and the missing closed signal can.
    EXPECT_FALSE(c->close());
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "保存当前新员工记录吗？");
    // The question asks to be told when it is closed without an answer. Otherwise that would count
    // as No and discard the entry.
    EXPECT_TRUE(sink.calls[0].tellsClosed);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(closings, 0);
    EXPECT_EQ(c->Tag(), " ");
    EXPECT_EQ(c->YgBh->text(), "0050");
    EXPECT_EQ(c->YgGh->text(), "G50");
    EXPECT_EQ(c->YgXm->text(), "孙七");
    EXPECT_EQ(c->YgBm->currentText(), "餐饮部");
    // The list keeps its add button disabled and the card as its open editor for as long as no
    // closed signal has come.
    EXPECT_FALSE(list.CmdAdd->isEnabled());
    EXPECT_EQ(list.OpenEditor(), c.data());
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);

    // Answered this time: the entry is stored and the list is free again.
    sink.answers = {MsgAnswer::Yes};
    c->close();
    EXPECT_EQ(closings, 1);
    ASSERT_TRUE(store.record(kDetail, "餐饮部", "0050").has_value());
    EXPECT_EQ(tag(*store.record(kDetail, "餐饮部", "0050"), "姓名"), "孙七");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.CmdAdd->isEnabled());
    EXPECT_EQ(list.OpenEditor(), nullptr);
    RegisterEmployeeEditor(kCardInput, {});
    StaffInputMode().clear();
    delete c.data();
}

TEST_F(frmManRecordTest, BarcodeFileAndIdNumberAnalysis)
{
    frmManRecord& c = open();
    c.YgBh->setText("0305");
    c.CmdBarCode_Click();
    QFile bmp(QDir(AppPaths::workDir()).filePath("0305.BMP"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_GT(bmp.size(), 0);

    QTemporaryDir tables;
    const QString table = QDir(tables.path()).filePath("SfzCode.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written in the wire encoding, which is how the region table reads its file. A two-digit
        // code names the province and a four-digit one the city.
        f.write(tavo::EncodeWireText(QStringLiteral("甲省 11\r\n乙市 1101\r\n")));
    }
    PinRegionTable regions({table});
    // The card only borrows the table through this pointer, so it is taken back before the local
    // object ends.
    SetPinRegions(&regions);
    c.show();
    c.activateWindow();
    // The last check looks at the focus widget, which exists only in an active window, and
    // activation may take a while to arrive.
    ASSERT_TRUE(WaitFor([&c] { return c.isActiveWindow(); }));
    // An ID number of 15 digits: 1101 matches both table rows, 11 and 1101, then 800101 gives
    // 1980-01-01 with the century added, and the odd last digit 3 stands for male.
    c.Sfzh->setText("110199800101123");
    c.Sfzh_LostFocus();
    SetPinRegions(nullptr);
    EXPECT_EQ(c.Jg->currentText(), "甲省,乙市,");
    EXPECT_EQ(c.Sr->date(), QDate(1980, 1, 1));
    EXPECT_EQ(c.YgXb->currentText(), "男");
    EXPECT_EQ(QApplication::focusWidget(), c.Zzmm);
}

TEST_F(frmManRecordTest, TheCardIsTheStaffListsCardEditor)
{
    RegisterCardEditor();
    EmployeeEditor* first = MakeEmployeeEditor(kCardInput);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(qobject_cast<frmManRecord*>(first), nullptr);
    // The factory keeps one card and hands out the same one on each call, so it is deleted once,
    // after its registration is removed.
    EXPECT_EQ(MakeEmployeeEditor(kCardInput), first);
    RegisterEmployeeEditor(kCardInput, {});
    delete first;
}
