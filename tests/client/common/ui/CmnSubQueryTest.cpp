// The sub-field query window: its result text, its field lists and the rules
// in which it differs from the common query window.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnSubQuery.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "client/common/rules/CmnQueryRules.h"
#include "client/common/rules/QueryCondition.h"
#include "client/widgets/ImageButton.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

QStringList Entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Plays the part of the window that calls the query: it fills the shared instance with two
// sub-tables and their sub-fields, chooses 工作经历 and shows the window. Unloading in TearDown gives
// the next test a new instance.
class CmnSubQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLogin(&login);
        query = &CmnSubQuery::Instance();
        // The caller's protocol: one field per sub-table, its sub-fields, saved.
        AddTable("工作经历", {"单位", "职务", "起始日期"});
        AddTable("培训", {"课程", "成绩"});
        Pick(query->FlmcQd(), "工作经历");
        // Setting the index from code does not emit QComboBox::activated, so the handler that
        // loads the field list is called directly.
        query->FlmcQd_Click();
        query->show();
    }
    void TearDown() override
    {
        CmnSubQuery::Unload();
        SetCurrentLogin(nullptr);
    }

    // The order matters: SaveFldList stores the entries of Fld under the field chosen in FlmcQd,
    // so the field has to be chosen first. The click also empties Fld for a field with nothing
    // stored; without it 培训 would be saved with the sub-fields of 工作经历 as well.
    void AddTable(const QString& field, const QStringList& subFields)
    {
        query->FlmcQd()->addItem(field);
        Pick(query->FlmcQd(), field);
        query->FlmcQd_Click();
        query->Fld()->addItems(subFields);
        query->SaveFldList();
    }
    // A text that is not in the list gives index -1, which leaves the box without a selection.
    static void Pick(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }
    void Fill(const QString& field, const QString& op, const QString& target)
    {
        Pick(query->Fld(), field);
        Pick(query->Cnd(), op);
        // The target is set as edit text because it need not be an entry of the list.
        query->Vl()->setEditText(target);
    }
    void AddCondition(const QString& field, const QString& op, const QString& target)
    {
        Fill(field, op, target);
        query->Add_cmd_Click();
    }

    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier popups;
    // Borrowed: the class keeps the instance, and TearDown has it unloaded.
    CmnSubQuery* query = nullptr;
};

}  // namespace

TEST_F(CmnSubQueryTest, SearchGivesTheRowsFollowedByTheChosenField)
{
    AddCondition("单位", "包含", "酒店");
    AddCondition("职务", "等于", "经理");
    ASSERT_EQ(query->CondGrd()->Rows(), 3);

    const QList<QStringList> rows = {
        {"关系", "对象", "条件", "目标"}, {"并且", "单位", "包含", "酒店"}, {"并且", "职务", "等于", "经理"}};
    // The expected start of the text is produced from the rows the grid should hold, caption row
    // included, so only the closing tags and the field element are spelled out below.
    const QString shape = WriteConditionRows(rows, QString());
    ASSERT_TRUE(shape.startsWith("<记录查询条件>"));
    query->Search_cmd_Click();
    const QString tag = query->Tag();
    EXPECT_TRUE(tag.startsWith(shape)) << tag.toStdString();
    EXPECT_TRUE(tag.endsWith("</记录查询条件>\r\n<记录查询字段>工作经历</记录查询字段>\r\n")) << tag.toStdString();
    EXPECT_TRUE(query->isHidden());
    // Searching hides the window and drops the conditions, but the result stays in Tag, where the
    // caller can read it.
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
    EXPECT_TRUE(login.log().isEmpty());  // no operation-log record
    // The lists the caller filled survive the search.
    EXPECT_EQ(query->FlmcQd()->count(), 2);
    EXPECT_EQ(Entries(query->Fld()), QStringList({"单位", "职务", "起始日期"}));
}

TEST_F(CmnSubQueryTest, SearchWithoutConditionsGivesTheEmptyText)
{
    // A leftover result shows that the search overwrites Tag even when it has nothing to give.
    query->SetTag("old");
    query->Search_cmd_Click();
    EXPECT_EQ(query->Tag(), "");

    // No field chosen: an empty 记录查询字段, which later runs the plain search.
    query->FlmcQd()->setCurrentIndex(-1);
    // Fld still offers the sub-fields of 工作经历 although no field is selected any more, and 非空 needs
    // no target, so the condition is accepted.
    AddCondition("单位", "非空", "");
    query->Search_cmd_Click();
    EXPECT_TRUE(query->Tag().endsWith("<记录查询字段></记录查询字段>\r\n"));
}

TEST_F(CmnSubQueryTest, ChoosingAFieldReloadsItsListAndSavingTwiceKeepsOne)
{
    Pick(query->FlmcQd(), "培训");
    query->FlmcQd_Click();
    EXPECT_EQ(Entries(query->Fld()), QStringList({"课程", "成绩"}));
    // Reloading the list leaves no sub-field selected.
    EXPECT_EQ(query->Fld()->currentIndex(), -1);

    query->Fld()->addItem("学时");
    query->SaveFldList();
    // Saving again replaces the stored list, so the opening tag of 培训 occurs once and 学时 is not
    // doubled.
    query->SaveFldList();
    EXPECT_EQ(query->FldLists().count("<培训>"), 1);
    EXPECT_EQ(StoredFieldList(query->FldLists(), "培训"), QStringList({"课程", "成绩", "学时"}));

    // Going to the other field and back proves that the entries come from the stored lists and not
    // from what was left in the box.
    Pick(query->FlmcQd(), "工作经历");
    query->FlmcQd_Click();
    EXPECT_EQ(Entries(query->Fld()), QStringList({"单位", "职务", "起始日期"}));
    Pick(query->FlmcQd(), "培训");
    query->FlmcQd_Click();
    EXPECT_EQ(Entries(query->Fld()), QStringList({"课程", "成绩", "学时"}));

    // Without a selection nothing is stored.
    const QString before = query->FldLists();
    query->FlmcQd()->setCurrentIndex(-1);
    query->SaveFldList();
    EXPECT_EQ(query->FldLists(), before);
}

TEST_F(CmnSubQueryTest, TimerSwitchesOnlyThePictureButtonsAndTheLabelsStayLive)
{
    // With no target typed and no condition in the grid, one tick turns all three picture buttons
    // off.
    query->Timer1_Timer();
    EXPECT_FALSE(query->AddCmd()->isEnabled());
    EXPECT_FALSE(query->ClearCmd()->isEnabled());
    EXPECT_FALSE(query->SearchCmd()->isEnabled());
    for (QLabel* label : {static_cast<QLabel*>(query->AddLb()), static_cast<QLabel*>(query->ClearLb()),
                          static_cast<QLabel*>(query->SearchLb())})
        EXPECT_TRUE(label->isEnabled());

    // A complete condition, the picture button still off: the caption adds it.
    Fill("单位", "包含", "酒店");
    ASSERT_FALSE(query->AddCmd()->isEnabled());
    ClickAt(query->AddLb(), query->AddLb()->rect().center());
    EXPECT_EQ(query->CondGrd()->Rows(), 2);

    // The next tick finds the new condition row and turns clearing and searching on; until a tick
    // runs, the buttons keep their old state.
    query->Timer1_Timer();
    EXPECT_TRUE(query->ClearCmd()->isEnabled());
    EXPECT_TRUE(query->SearchCmd()->isEnabled());
    ClickAt(query->ClearLb(), query->ClearLb()->rect().center());
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
}

TEST_F(CmnSubQueryTest, AlertsAreUntimedAndTheCaptionRowStaysFixed)
{
    AddCondition("单位", "包含", "酒店");
    // The same condition a second time is refused with an alert, so the grid stays at the caption
    // and one row.
    AddCondition("单位", "包含", "酒店");
    ASSERT_EQ(popups.alerts.size(), 1);
    EXPECT_TRUE(popups.alerts[0].text.contains("完全重复的条件！"));
    EXPECT_EQ(popups.alerts[0].milliseconds, 0);
    EXPECT_EQ(query->CondGrd()->Rows(), 2);
    EXPECT_EQ(query->CondGrd()->FixedRows(), 1);

    // One condition is already there, so 0 to 98 bring the count to 100, which is 101 rows with
    // the caption. The numbers 99 to 109 are refused.
    for (int i = 0; i < 110; ++i)
        AddCondition("职务", "等于", QString::number(i));
    EXPECT_EQ(query->CondGrd()->Rows(), 101);
    EXPECT_TRUE(popups.alerts.last().text.contains("最多100个条件！"));
    EXPECT_EQ(popups.alerts.last().milliseconds, 0);
}

TEST_F(CmnSubQueryTest, DoubleClickDeletesTheCurrentRow)
{
    AddCondition("单位", "包含", "A");
    AddCondition("单位", "包含", "B");
    AddCondition("单位", "包含", "C");
    query->CondGrd()->SetRow(2);
    // The mouse must be somewhere else, or the test could not tell deleting the current row from
    // deleting the row under the mouse. Row 2 is B, because row 0 holds the captions.
    ASSERT_NE(query->CondGrd()->MouseRow(), 2);
    query->CondGrd_DblClick();
    EXPECT_EQ(Column(*query->CondGrd(), 3), QStringList({"A", "C"}));
    EXPECT_EQ(query->CondGrd()->FixedRows(), 1);
}

TEST_F(CmnSubQueryTest, EnterInTheTargetOpensItsListWhenEmptyAndAddsNothing)
{
    Fill("单位", "包含", "");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the row count can be checked at once, and
    // the event may live on the stack.
    QApplication::sendEvent(query->Vl(), &press);
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
}

TEST_F(CmnSubQueryTest, ClosingCancelsAndStopsTheTimer)
{
    AddCondition("单位", "包含", "酒店");
    // Closing counts as cancelling, so this older result has to be gone afterwards.
    query->SetTag("old");
    ASSERT_TRUE(query->Timer1()->isActive());
    query->close();
    EXPECT_TRUE(query->isHidden());
    EXPECT_FALSE(query->Timer1()->isActive());
    EXPECT_EQ(query->Tag(), "");
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
    // Closing only hides the window; the instance stays loaded until Unload.
    EXPECT_TRUE(CmnSubQuery::Loaded());
}
