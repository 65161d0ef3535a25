// The print-format editor against the real server, through the client
// core's tree store.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/ProtocolApi.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/print/PrtForm.h"
#include "shared/text/TaggedText.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/RecordingMessageSink.h"

#include "shared/text/TextUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace hostra;
using namespace hostra::test;

namespace {

void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Used twice, in the stored file and in the check at the end that the section nobody edited is
// still the same.
const QString kBody = QStringLiteral("<单元1>\r\n<内容>姓名</内容>\r\n<字号>10</字号>\r\n</单元1>\r\n");

}  // namespace

// Covers the refusal and the success in one session: first a change while the boxes and the
// selected node disagree, then a proper one. Afterwards the values are read through the server,
// not from the form, to see what was really stored.
TEST(PrtFormE2E, EnterModifyAndSaveStoreOnlyTheChangedValue)
{
    TestServer server;
    WriteGbkFile(server.path("dygs/DJD.RVL"),
                 "<库说明>\r\n</库说明>\r\n<纸张>\r\n<纸型>A4</纸型>\r\n</纸张>\r\n<住宿登记单>\r\n<标题>\r\n<单元1>\r\n"
                 "<内容>住宿登记单</内容>\r\n<字号>18</字号>\r\n<粗体>是</粗体>\r\n</单元1>\r\n</标题>\r\n<表体>\r\n" +
                     kBody + "</表体>\r\n</住宿登记单>\r\n");
    ASSERT_TRUE(server.start());
    TestClient client;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    ProtocolApi& api{client.api};
    SetProtocol(&api);
    ParameterTextMap paras;  // DygsLj "dygs\"
    SetParaTexts(&paras);
    tavo::ui::RecordingMessageSink sink;
    ProtocolTreeStore treeStore(client.api);
    {
        PrtForm form(treeStore);
        form.show();
        ASSERT_EQ(form.FmtFile()->count(), 1);
        form.FmtFile()->setCurrentIndex(0);
        form.FmtFile_Click();
        tavo::DatabaseTree* tree = form.RVLTrVw();

        // A single click on another field: the boxes still name the first.
        tree->setCurrentItem(tree->node("住宿登记单 标题 单元1 字号"));
        form.RVLTrVw_Click();
        // Return fills the boxes with 字号. The single click on 粗体 below moves the selection but not
        // the boxes, so the value 否 would land in the wrong field if the change were not refused.
        Key(tree, Qt::Key_Return);
        tree->setCurrentItem(tree->node("住宿登记单 标题 单元1 粗体"));
        form.RVLTrVw_Click();
        form.FldValue()->setText("否");
        form.Modify_field_Click();
        EXPECT_EQ(sink.messageTexts(), QStringList({PrtForm::kNameMismatchText}));
        EXPECT_FALSE(form.Save_cmd()->isEnabled());

        tree->setCurrentItem(tree->node("住宿登记单 标题 单元1 字号"));
        Key(tree, Qt::Key_Return);
        form.FldValue()->setText("22");
        form.Modify_field_Click();
        ASSERT_TRUE(form.Save_cmd()->isEnabled());
        form.Save_cmd_Click();
        EXPECT_FALSE(form.Save_cmd()->isEnabled());
        // Still the one message from the refused change: the accepted change and the save added
        // none.
        EXPECT_EQ(sink.messageTexts().size(), 1);
    }
    const QString title = api.ReadRecord("dygs\\DJD.RVL", "住宿登记单", "标题");
    EXPECT_EQ(tavo::GetTagValue(title, "字号"), "22");
    EXPECT_EQ(tavo::GetTagValue(title, "内容"), "住宿登记单");
    EXPECT_EQ(tavo::GetTagValue(title, "粗体"), "是");
    // Blanks are trimmed on both sides, so the comparison is about the fields and not about the
    // line breaks around the record.
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord("dygs\\DJD.RVL", "住宿登记单", "表体")), tavo::TrimBlanks(kBody));
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord("dygs\\DJD.RVL", "纸张", "纸型")), "A4");
    // Both globals point to local objects of this test and must be withdrawn before these go out
    // of scope.
    SetParaTexts(nullptr);
    SetProtocol(nullptr);
}

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plain values inline and on lines of their own, cells on one line: the
// layouts a format database may hold, none of them the tree's own.
const QString kCompactFormat = QStringLiteral(
    "<库说明>\r\n<创建人>USER</创建人>\r\n</库说明>\r\n<纸张>\r\n<纸宽>21</纸宽>\r\n<纸高>\r\n14.8\r\n</纸高>\r\n</纸张>\r\n"
    "<宾客押金凭证>\r\n<标题>\r\n<默认字号>16</默认字号><高度>1.5</高度>\r\n"
    "<00><左边界>6</左边界><单元宽>7</单元宽><文本>宾客押金凭证</文本></00>\r\n</标题>\r\n"
    "<表芯>\r\n<00><字号>12</字号><文本>姓名</文本></00>\r\n</表芯>\r\n</宾客押金凭证>\r\n");

// Sets up server, client and the global pointers for the tests below. The format file is written
// before the server starts, and the destructor withdraws the pointers before the members they
// refer to are destroyed.
struct FormatEditorFixture {
    FormatEditorFixture()
    {
        WriteGbkFile(server.path("dygs/BKYJPZ.RVL"), kCompactFormat);
        EXPECT_TRUE(server.start());
        EXPECT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        EXPECT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        SetParaTexts(&paras);
    }
    ~FormatEditorFixture()
    {
        SetParaTexts(nullptr);
        SetProtocol(nullptr);
    }
    // Opens the field in the form's boxes; the value they show.
    QString Open(PrtForm& form, const QString& key)
    {
        tavo::DatabaseTree* tree = form.RVLTrVw();
        EXPECT_NE(tree->node(key), nullptr) << key.toStdString();
        // Selecting the node alone does not fill the boxes; the Return key does, and only then is
        // the text of FldValue the value of this field.
        tree->setCurrentItem(tree->node(key));
        Key(tree, Qt::Key_Return);
        return form.FldValue()->text();
    }
    // Opens the field and puts the value into the tree.
    void Put(PrtForm& form, const QString& key, const QString& value)
    {
        // The field has to be opened first, because a change is refused while the boxes name
        // another field than the selected one.
        Open(form, key);
        form.FldValue()->setText(value);
        form.Modify_field_Click();
    }
    void Load(PrtForm& form)
    {
        ASSERT_EQ(form.FmtFile()->count(), 1);
        form.FmtFile()->setCurrentIndex(0);
        form.FmtFile_Click();
    }

    TestServer server;
    TestClient client;
    ParameterTextMap paras;  // DygsLj "dygs\"
    tavo::ui::RecordingMessageSink sink;
    // Built from client.api, so it must stay declared after client: members are initialised in the
    // order of their declaration.
    ProtocolTreeStore treeStore{client.api};
};

}  // namespace

TEST(PrtFormE2E, AFormatSavedWithoutChangeStaysByteForByte)
{
    FormatEditorFixture f;
    const QString file = f.server.path("dygs/BKYJPZ.RVL");
    const QByteArray before = FileBytes(file);
    {
        PrtForm form(f.treeStore);
        f.Load(form);
        // Plain values show as stored, without the lines they stand on.
        for (const auto& [key, shown] : {std::pair{"纸张 纸宽", "21"}, std::pair{"纸张 纸高", "14.8"},
                                         std::pair{"宾客押金凭证 标题 00 单元宽", "7"}}) {
            // 纸高 stands on a line of its own in the file and 纸宽 inline; both must show as the bare
            // number and yet go back in the layout they came from.
            EXPECT_EQ(f.Open(form, QString::fromUtf8(key)), QString::fromUtf8(shown)) << key;
            f.Put(form, QString::fromUtf8(key), QString::fromUtf8(shown));
        }
        ASSERT_TRUE(form.Save_cmd()->isEnabled());
        form.Save_cmd_Click();
        EXPECT_FALSE(form.Save_cmd()->isEnabled());
    }
    EXPECT_TRUE(f.sink.calls.isEmpty()) << f.sink.messageTexts().join(",").toStdString();
    EXPECT_EQ(FileBytes(file), before);
}

// Changes one record, saves twice, and then splits the old file around the changed value to show
// that nothing else moved. A newly opened form finally has to show the value just as it was typed.
TEST(PrtFormE2E, AChangedPlainValueIsStoredAloneAndShowsAsTyped)
{
    FormatEditorFixture f;
    const QString file = f.server.path("dygs/BKYJPZ.RVL");
    const QByteArray before = FileBytes(file);
    {
        PrtForm form(f.treeStore);
        f.Load(form);
        f.Put(form, "纸张 纸宽", "22");
        form.Save_cmd_Click();
        // Saved again without a change in between: nothing more is written.
        const QByteArray once = FileBytes(file);
        // Setting the same value again enables nothing that may alter the file: a second save must
        // not pile up line breaks around the value.
        f.Put(form, "纸张 纸宽", "22");
        form.Save_cmd_Click();
        EXPECT_EQ(FileBytes(file), once);
    }
    const QByteArray after = FileBytes(file);
    const QByteArray head = tavo::EncodeWireText(u"<纸张>\r\n<纸宽>");
    const QByteArray tail = tavo::EncodeWireText(u"</纸宽>\r\n");
    // headEnd lies just behind the opening tag and tailAt at the closing one, so in the old file
    // only the 21 stands between them. The new file must begin with everything before that gap and
    // end with everything after it, whatever its own length.
    const qsizetype headEnd = before.indexOf(head) + head.size();
    const qsizetype tailAt = before.indexOf(tail);
    // Everything around the changed record keeps its bytes.
    EXPECT_EQ(after.left(headEnd), before.left(headEnd));
    EXPECT_TRUE(after.endsWith(before.mid(tailAt))) << after.constData();
    EXPECT_EQ(tavo::TrimBlanks(f.client.api.ReadRecord("dygs\\BKYJPZ.RVL", "纸张", "纸宽")), "22");

    PrtForm form(f.treeStore);
    f.Load(form);
    EXPECT_EQ(f.Open(form, "纸张 纸宽"), "22");
}
