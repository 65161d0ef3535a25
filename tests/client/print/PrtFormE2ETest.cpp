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

const QString kBody = QStringLiteral("<单元1>\r\n<内容>姓名</内容>\r\n<字号>10</字号>\r\n</单元1>\r\n");

}  // namespace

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
        EXPECT_EQ(sink.messageTexts().size(), 1);
    }
    const QString title = api.ReadRecord("dygs\\DJD.RVL", "住宿登记单", "标题");
    EXPECT_EQ(tavo::GetTagValue(title, "字号"), "22");
    EXPECT_EQ(tavo::GetTagValue(title, "内容"), "住宿登记单");
    EXPECT_EQ(tavo::GetTagValue(title, "粗体"), "是");
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord("dygs\\DJD.RVL", "住宿登记单", "表体")), tavo::TrimBlanks(kBody));
    EXPECT_EQ(tavo::TrimBlanks(api.ReadRecord("dygs\\DJD.RVL", "纸张", "纸型")), "A4");
    SetParaTexts(nullptr);
    SetProtocol(nullptr);
}
