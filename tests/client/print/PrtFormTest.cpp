// The print-format editor over the in-memory store: picking a field, putting
// a value into it, saving, and the guards around unsaved changes and loads.
#include "tests/support/BrowserTestSupport.h"

#include "client/print/PrtForm.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/RecordingMessageSink.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;

namespace {

// Drives a PrtForm through its own widgets and handlers while an in-memory store answers its
// requests, so each test can compare what the window shows with what is stored. The parameter
// texts and the protocol are installed before the form is built and removed after it is deleted. A
// test usually loads a database, opens a tree node to fill the field boxes, then modifies and
// saves. FakeTreeStore wraps the same store, counts deletes and can refuse writes.
const QString kDb = QStringLiteral("dygs\\Djd.rvl");
const QString kFormat = QStringLiteral("住宿登记单");
// A field's tree key joins item, section, unit and tag with blanks, as in "住宿登记单 标题 单元1 字号". The
// size is 18 here and 10 in kBody, so a write to the wrong section would show.
const QString kTitle = QStringLiteral("<单元1>\r\n<内容>住宿登记单</内容>\r\n<字号>18</字号>\r\n</单元1>\r\n");
const QString kBody = QStringLiteral("<单元1>\r\n<内容>姓名</内容>\r\n<字号>10</字号>\r\n</单元1>\r\n");

// sendEvent delivers at once, so the form's handler has finished when this returns, and the event
// can live on the stack.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Sent straight to the window, so the result does not depend on which window the desktop has
// active.
void Deactivate(QWidget* window)
{
    QEvent event(QEvent::WindowDeactivate);
    QApplication::sendEvent(window, &event);
}

class PrtFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);  // DygsLj "dygs\"
        SetProtocol(&fake);
        fake.putItem(kDb, "纸张", {{"纸型", "A4"}});
        fake.putItem(kDb, kFormat, {{"标题", kTitle}, {"表体", kBody}});
        // The tag A occurs twice in this section; the tree cannot rewrite such a record.
        fake.putItem(kDb, "旧格式", {{"标题", "<A>1</A>\r\n<A>2</A>\r\n"}});
        // Two different tags under one section: a full load gives this section node two children.
        fake.putItem(kDb, "后格式", {{"页脚", "<B>1</B>\r\n<C>2</C>\r\n"}});
        fake.setDatabase("dygs\\Other.rvl");
        form = new PrtForm(store, nullptr);
        form->show();
    }
    // A test may have closed the form already; the pointer is then null and the delete does
    // nothing. Deleting directly sends no close event, so unsaved changes raise no question here.
    void TearDown() override
    {
        delete form.data();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
    }

    // The name is typed without its folder; the form puts "dygs\" in front, which gives kDb for
    // the default.
    void Load(const QString& name = "Djd.rvl")
    {
        form->FmtFile()->setEditText(name);
        Key(form->FmtFile(), Qt::Key_Return);
    }
    // The click handler is called by hand because setting the current item is not a click. A
    // missing node fails the test but returns from this helper only, so the caller's next lines
    // still run.
    void Select(const QString& key)
    {
        tavo::TreeNode* node = form->RVLTrVw()->node(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        form->RVLTrVw()->setCurrentItem(node);
        form->RVLTrVw_Click();
    }
    // Return on the tree copies the selected field into the name and value boxes, which selecting
    // alone does not do.
    void Open(const QString& key)
    {
        Select(key);
        Key(form->RVLTrVw(), Qt::Key_Return);
    }
    // The stored value without the line ends around it.
    QString Stored(const QString& item, const QString& key)
    {
        // A missing record reads as "(none)" and so differs from an empty one.
        return tavo::TrimBlanks(fake.record(kDb, item, key).value_or("(none)"));
    }

    ParameterTextMap paras;
    FakeRvlStore fake;
    // Holds on to the store above, so fake has to be declared first.
    FakeTreeStore store{fake};
    tavo::ui::RecordingMessageSink sink;
    // Becomes null when the form is destroyed, which is how the tests see that a close really
    // deleted it.
    QPointer<PrtForm> form;
};

}  // namespace

TEST_F(PrtFormTest, OpensWithTheFormatDatabasesAndSaveDisabled)
{
    EXPECT_EQ(form->windowTitle(), "打印格式设定");
    EXPECT_EQ(form->Folder(), "dygs\\");
    ASSERT_EQ(form->FmtFile()->count(), 2);
    EXPECT_FALSE(form->Save_cmd()->isEnabled());
    // A name of blanks only loads nothing and leaves the tree empty.
    Load("  ");
    EXPECT_EQ(form->RVLTrVw()->topLevelItemCount(), 0);
    Load();
    EXPECT_EQ(form->DatabasePath(), kDb);
    EXPECT_NE(form->RVLTrVw()->node(kFormat + " 标题 单元1 字号"), nullptr);  // loaded whole
}

TEST_F(PrtFormTest, ClickEnablesModifyForRecordsAndFieldsAndSetsTheTooltip)
{
    Load();
    // The format's top node leaves the button off; a field below it turns it on.
    Select(kFormat);
    EXPECT_FALSE(form->Modify_field()->isEnabled());
    Select(kFormat + " 标题 单元1 字号");
    EXPECT_TRUE(form->Modify_field()->isEnabled());
    EXPECT_EQ(form->RVLTrVw()->toolTip(), "字号 = 18");
    // A click alone does not fill the boxes; other keys in the tree do nothing.
    EXPECT_EQ(form->FldName()->text(), "");
    Key(form->RVLTrVw(), Qt::Key_Up);
    EXPECT_EQ(form->RVLTrVw()->selectedNode()->key(), kFormat + " 标题 单元1 字号");
}

TEST_F(PrtFormTest, ModifyRefusesWhenTheBoxesShowAnotherField)
{
    Load();
    Open(kFormat + " 标题 单元1 字号");
    EXPECT_EQ(form->FldName()->text(), "字号");
    EXPECT_EQ(form->FldValue()->text(), "18");
    // The boxes still hold 字号 from Open while the tree now stands on 内容. Without the name check,
    // 20 would replace the text 住宿登记单.
    Select(kFormat + " 标题 单元1 内容");
    form->FldValue()->setText("20");
    form->Modify_field_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({PrtForm::kNameMismatchText}));
    EXPECT_FALSE(form->Save_cmd()->isEnabled());
    EXPECT_EQ(form->RVLTrVw()->node(kFormat + " 标题 单元1 内容")->tag(), "住宿登记单");
    EXPECT_EQ(form->RVLTrVw()->node(kFormat + " 标题")->tag(), "");
}

// Modify changes the tree and enables Save; the store is written only by Save. The other section
// and the paper item must come through unchanged, with no delete sent.
TEST_F(PrtFormTest, ModifyAndSaveStoreTheSectionWithTheNewValueOnly)
{
    Load();
    Open(kFormat + " 标题 单元1 字号");
    form->FldValue()->setText("<24>");
    form->Modify_field_Click();
    ASSERT_TRUE(form->Save_cmd()->isEnabled());
    form->Save_cmd_Click();
    EXPECT_FALSE(form->Save_cmd()->isEnabled());
    EXPECT_TRUE(sink.calls.isEmpty());
    const QString title = Stored(kFormat, "标题");
    EXPECT_EQ(tavo::GetTagValue(title, "字号"), "＜24＞");  // typed text cannot add tags
    EXPECT_EQ(tavo::GetTagValue(title, "内容"), "住宿登记单");
    EXPECT_EQ(Stored(kFormat, "表体"), tavo::TrimBlanks(kBody));
    EXPECT_EQ(Stored("纸张", "纸型"), "A4");
    EXPECT_EQ(store.deletes, 0);
}

TEST_F(PrtFormTest, ARecordTheTreeCannotRewriteRefusesModify)
{
    Load();
    // One key cannot tell the two A values apart, so Modify reports the record as not editable and
    // Save stays off.
    Open("旧格式 标题 A");
    form->FldValue()->setText("3");
    form->Modify_field_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({tavo::kRecordNotEditableText}));
    EXPECT_FALSE(form->Save_cmd()->isEnabled());
}

TEST_F(PrtFormTest, ARefusedWriteKeepsSaveEnabled)
{
    Load();
    Open(kFormat + " 标题 单元1 字号");
    form->FldValue()->setText("24");
    form->Modify_field_Click();
    store.refuseWrites = true;
    form->Save_cmd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({PrtForm::kSaveFailedText}));
    EXPECT_TRUE(form->Save_cmd()->isEnabled());
    EXPECT_EQ(tavo::GetTagValue(Stored(kFormat, "标题"), "字号"), "18");

    store.refuseWrites = false;
    // The refused write left the edit in the tree, so a second Save stores 24 without another
    // Modify.
    form->Save_cmd_Click();
    EXPECT_FALSE(form->Save_cmd()->isEnabled());
    EXPECT_EQ(tavo::GetTagValue(Stored(kFormat, "标题"), "字号"), "24");
}

TEST_F(PrtFormTest, UnsavedChangesKeepItOpenAndACloseAsks)
{
    Load();
    Open(kFormat + " 标题 单元1 字号");
    form->FldValue()->setText("24");
    form->Modify_field_Click();
    // With an edit pending, losing activation neither closes the window nor asks; only a real
    // close asks.
    Deactivate(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(sink.calls.isEmpty());

    sink.answers = {MsgAnswer::No};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(sink.messageTexts(), QStringList({PrtForm::kDiscardText}));
    sink.answers = {MsgAnswer::Yes};
    form->close();
    // The close only posts the deletion, so it must be delivered before the pointer turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_EQ(tavo::GetTagValue(Stored(kFormat, "标题"), "字号"), "18");
}

// With nothing to save, the same event closes the window without a question.
TEST_F(PrtFormTest, IdleDeactivationCloses)
{
    Load();
    Deactivate(form);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST_F(PrtFormTest, ACloseDuringALoadStopsItAndTheNextSaveDeletesNothing)
{
    int tries = 0;
    // Runs inside the load, on requests to the store. Returning nullopt lets the store answer as
    // usual, and the counter limits the close to one.
    fake.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        // Once the format's first section is read, the operator closes.
        if (form && form->Loading() && request.command != "项目清单" && tries == 0 &&
            form->RVLTrVw()->node(kFormat + " 标题 单元1 字号")) {
            ++tries;
            form->close();
        }
        return std::nullopt;
    };
    Load();
    fake.interceptor = nullptr;
    ASSERT_EQ(tries, 1);
    ASSERT_TRUE(form);
    // A close during a load does not close the window; it marks the tree "Abort" and the load ends
    // early.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->RVLTrVw()->tag(), "Abort");
    ASSERT_NE(form->RVLTrVw()->node("后格式 页脚"), nullptr);
    EXPECT_EQ(form->RVLTrVw()->node("后格式 页脚")->childCount(), 0);  // stopped before its fields

    // The tree now lacks fields that the store has. Saving must write the edited section and not
    // take the unread nodes for removed ones.
    Open(kFormat + " 标题 单元1 字号");
    form->FldValue()->setText("24");
    form->Modify_field_Click();
    form->Save_cmd_Click();
    EXPECT_EQ(store.deletes, 0);
    EXPECT_EQ(Stored("旧格式", "标题"), "<A>1</A>\r\n<A>2</A>");
    EXPECT_EQ(Stored("后格式", "页脚"), "<B>1</B>\r\n<C>2</C>");
    EXPECT_EQ(tavo::GetTagValue(Stored(kFormat, "标题"), "字号"), "24");

    // A new load clears the stop first and loads whole.
    Load();
    EXPECT_EQ(form->RVLTrVw()->tag(), "");
    EXPECT_EQ(form->RVLTrVw()->node("后格式 页脚")->childCount(), 2);
}
