// The source list of the messaging windows: loading and clearing, the cell
// editor, the counters, the title box and the header sort.
#include "tests/client/messaging/ui/MessagingTestSupport.h"

#include "client/common/ui/GridSort.h"
#include "client/messaging/ui/SourceList.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/GridTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// sendEvent delivers the press before it returns, so an expectation may follow at once, and it
// takes no ownership, so the event can live on the stack.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
}

void Type(QWidget* target, const QString& text)
{
    // The key code stays 0 and only the text carries the character, so the cell editor has to work
    // from the event's text.
    for (const QChar c : text)
        Key(target, 0, Qt::NoModifier, QString(c));
}

// Input methods deliver finished text as a commit string without key presses, so this path needs
// its own helper beside Type.
void Commit(QWidget* target, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

class SourceListTest : public MessagingTest {
protected:
    SourceListTest() : list(SourceListSettings::ForSms())
    {
        // The last sort is kept outside the list. Without this reset, a header click in one test
        // could change the order a later test sees.
        LastGridSort() = {};
        list.resize(700, 500);
        list.show();
    }
    FlexGrid& Grid() { return *list.SrcList(); }
    // The first entry of rows becomes the title row, row 0, so data starts at row 1.
    void Fill(const QList<QStringList>& rows) { FillGrid(Grid(), rows); }

    SourceList list;
};

TEST_F(SourceListTest, EnterLoadsTheFixedWidthFileAndEscEmptiesTheList)
{
    // The columns line up in GBK bytes, not in characters: the title takes 8 bytes plus 5 spaces,
    // a number 11 plus 2, so the second column starts at byte 13 on each line.
    const QString path = GbkFile("src.txt",
                                 "手机号码     联系人\r\n"
                                 "13800138000  张三\r\n"
                                 "13900139000  李四\r\n"
                                 "13700137000  王五\r\n");
    list.TxtFile()->setText(path);
    Key(list.TxtFile(), Qt::Key_Return);
    EXPECT_EQ(list.TxtLine()->text(), "3");
    EXPECT_EQ(Grid().Matrix().RowTexts(0), QStringList({"手机号码", "联系人"}));
    EXPECT_EQ(Column(Grid(), 1), QStringList({"张三", "李四", "王五"}));
    EXPECT_EQ(sink.messageTexts(), QStringList({"加载完毕，共：3行"}));

    // Esc clears the path and the data rows but leaves the title row, hence one row.
    Key(list.TxtFile(), Qt::Key_Escape);
    EXPECT_EQ(list.TxtFile()->text(), "");
    EXPECT_EQ(Grid().Rows(), 1);

    // Esc emptied the path, so it is set again. Key_Enter is the keypad key and must load just as
    // Key_Return does: three data rows and the title row.
    list.TxtFile()->setText(path);
    Key(list.TxtFile(), Qt::Key_Enter);
    EXPECT_EQ(Grid().Rows(), 4);
}

TEST_F(SourceListTest, LocateFileReadsADelimitedFileAtTheChosenSeparator)
{
    const QString path = GbkFile("list.csv", "姓名，手机\r\n张三，13800138000\r\n");
    list.SepFlg()->setEditText("全角逗号");
    // The sink answers the file dialog from this list. One path serves one click, so the second
    // click below finds none and counts as cancelled.
    sink.files = {path};
    list.LocateFile()->click();
    EXPECT_EQ(list.TxtFile()->text(), path);
    // The file says 姓名 but the grid shows 联系人, so titles are translated on loading. Only the first
    // two columns are compared.
    EXPECT_EQ(Grid().Matrix().RowTexts(0).mid(0, 2), QStringList({"联系人", "手机号码"}));
    EXPECT_EQ(Grid().Matrix().RowTexts(2).mid(0, 2), QStringList({"张三", "13800138000"}));

    list.LocateFile()->click();  // cancelled: nothing changes
    EXPECT_EQ(Grid().Rows(), 3);
    EXPECT_EQ(list.TxtFile()->text(), path);
}

TEST_F(SourceListTest, ClipboardKeys)
{
    Fill({{"手机号码", "联系人"}, {"13800138000", "张"}});
    Grid().SetRow(1);
    Grid().SetCol(1);
    QApplication::clipboard()->setText("三丰");
    // A real Ctrl+V press also carries the control character 0x16 as text. The cell must gain the
    // pasted text at its end and not that character.
    Key(&Grid(), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(Grid().TextMatrix(1, 1), "张三丰");

    Grid().SetCol(0);
    Key(&Grid(), Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QApplication::clipboard()->text(), "13800138000");
    EXPECT_EQ(Grid().TextMatrix(1, 0), "13800138000");
}

TEST_F(SourceListTest, TypedCharactersBackspaceAndEsc)
{
    Fill({{"手机号码", "联系人"}, {"1", ""}});
    Grid().SetRow(1);
    Grid().SetCol(1);
    Type(&Grid(), "ab");
    // Typed letters are stored in upper case.
    EXPECT_EQ(Grid().TextMatrix(1, 1), "AB");
    Commit(&Grid(), "王五");
    EXPECT_EQ(Grid().TextMatrix(1, 1), "AB王五");
    Key(&Grid(), Qt::Key_Backspace);
    EXPECT_EQ(Grid().TextMatrix(1, 1), "AB王");
    Key(&Grid(), Qt::Key_Escape);
    EXPECT_EQ(Grid().TextMatrix(1, 1), "");
}

TEST_F(SourceListTest, EnterWalksToTheSecondColumnOfTheNextRow)
{
    Fill({{"手机号码", "联系人", "称谓"}, {"1", "a", "b"}, {"2", "c", "d"}, {"3", "e", "f"}});
    Grid().SetRow(2);
    Grid().SetCol(1);
    Key(&Grid(), Qt::Key_Return);
    // Enter goes right while a column is left, then down: (2,1), (2,2), (3,1).
    EXPECT_EQ(std::pair(Grid().Row(), Grid().Col()), std::pair(2, 2));
    Key(&Grid(), Qt::Key_Return);
    EXPECT_EQ(std::pair(Grid().Row(), Grid().Col()), std::pair(3, 1));  // not column 0
    Grid().SetCol(2);
    Key(&Grid(), Qt::Key_Return);
    EXPECT_EQ(std::pair(Grid().Row(), Grid().Col()), std::pair(3, 1));  // the last row stays
}

TEST_F(SourceListTest, ARowWithoutAFirstValueIsEditedFromTheTopOfItsRun)
{
    Fill({{"手机号码", "联系人"}, {"1", "a"}, {"", "b"}, {"", "c"}, {"", "d"}});
    // Rows 2 to 4 have no first value and form one run. The x still goes into row 4, and only then
    // does the cursor jump to row 2, column 0, where the missing value belongs.
    Grid().SetRow(4);
    Grid().SetCol(1);
    Type(&Grid(), "x");
    EXPECT_EQ(Grid().TextMatrix(4, 1), "dX");
    EXPECT_EQ(std::pair(Grid().Row(), Grid().Col()), std::pair(2, 0));
}

TEST_F(SourceListTest, SelectionCountAndHeaderSortWithTheLongestValue)
{
    Fill({{"手机号码", "联系人"}, {"138", "a"}, {"13800138000", "b"}, {"1", "c"}, {"12", "d"}, {"9", "e"}});
    // The selection is made upwards, from row 5 to row 2, and must count both ends: 4 rows. The
    // selection count has a leading space, the load count has none.
    ClickCell(Grid(), 5, 1);
    ClickCell(Grid(), 2, 1, Qt::ShiftModifier);
    EXPECT_EQ(list.TxtLine()->text(), " 4");

    // Plain text order would put 9 last, after 13800138000. The length box shows the longest value
    // of the sorted column, 11 characters.
    ClickHeader(Grid(), 0);
    EXPECT_EQ(list.TxtLen()->text(), "11");
    EXPECT_EQ(Column(Grid(), 0), QStringList({"1", "9", "12", "138", "13800138000"}));
}

TEST_F(SourceListTest, TitleBoxNamesClearsAndLearnsTitles)
{
    Fill({{"a", "b"}, {"1", "2"}});
    Grid().SetRow(1);
    Grid().SetCol(1);
    QComboBox* bt = list.Bt();
    EXPECT_EQ(bt->count(), 5);
    bt->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it.
    emit bt->activated(2);
    EXPECT_EQ(Grid().TextMatrix(0, 1), "联系人");

    Key(bt, Qt::Key_Escape);
    EXPECT_EQ(Grid().TextMatrix(0, 1), "");

    bt->setEditText(" 备注 ");
    // The second Enter repeats a title already learnt, so the count goes from 5 to 6 only once.
    // The spaces around it are trimmed.
    Key(bt, Qt::Key_Return);
    Key(bt, Qt::Key_Return);
    EXPECT_EQ(bt->count(), 6);
    EXPECT_EQ(bt->itemText(5), "备注");
    EXPECT_EQ(Grid().TextMatrix(0, 1), "");  // Enter only learns the title
}

TEST(SourceListEmail, LocateFilePicksAFixedWidthFile)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    RecordingMessageSink sink;
    SourceList list(SourceListSettings::ForEmail());
    // The email settings build neither a separator box nor a title box, so code shared by both
    // kinds of list must expect null here.
    EXPECT_EQ(list.SepFlg(), nullptr);
    EXPECT_EQ(list.Bt(), nullptr);
    const QString path = root.filePath("mail.txt");
    WriteFileBytes(path, tavo::EncodeWireText(QStringLiteral("邮箱          联系人\r\na@b.cn        张三\r\n")));
    sink.files = {path};
    list.LocateFile()->click();
    ASSERT_EQ(sink.of(RecordingMessageSink::Kind::OpenFile).size(), 1);
    EXPECT_TRUE(sink.of(RecordingMessageSink::Kind::OpenFile)[0].text.contains("*.txt"));
    EXPECT_EQ(list.SrcList()->Matrix().RowTexts(1), QStringList({"a@b.cn", "张三"}));
    EXPECT_EQ(list.TxtLine()->text(), "1");
    // The root is shared state that outlasts this test, so it is reset before the temporary
    // directory goes away.
    AppPaths::setRootForTests(QString());
}

}  // namespace
