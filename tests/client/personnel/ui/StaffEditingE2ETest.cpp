// Adding employees from the staff list against the in-process server, with
// a scripted editor: the input mode asked once per run, a number held in
// another department renumbered (or not written), a new photo stored under
// the employee's name, an add that turned into a change of a stored
// employee; and the record card's department boxes and card check.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "tests/support/ScriptedEmployeeEditor.h"

#include <QComboBox>
#include <QPointer>
#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;

namespace {

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

// Joins the three tags with CRLF and appends `more` exactly as given, so a caller who wants a
// further tag on its own line brings the "\r\n" along. Several tests compare whole records with
// this text, so tag order and line breaks count.
QString Record(const QString& number, const QString& name, const QString& department, const QString& more = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(number, name, department) +
           more;
}

class StaffEditingE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetParaTexts(&paras);
        SetProtocol(&client.api);
        SetCurrentLogin(&login);
        login.setUserName(QStringLiteral("管理员"));
        session.loginName = kUser;
        session.rights = QStringLiteral("人事管理\r\n员工信息\r\n");
        // The mode outlives a window and a test. Cleared here, the first add asks for it; a test
        // that sets kCardInput beforehand gets no such question.
        StaffInputMode().clear();
        editor = new ScriptedEmployeeEditor;
        // Both modes hand out the same editor, so a test scripts one object whichever mode is
        // chosen. The lambda captures the fixture, which is why TearDown must replace both
        // registrations before the fixture goes.
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, [this] { return editor.data(); });
        for (const QString& db : {kSummary, kDetail}) {
            ASSERT_EQ(client.api.CreateDatabase(db), 0);
            for (const QString& item : {"前台", "客房部"})
                ASSERT_EQ(client.api.CreateItem(db, item, QString()), 0);
        }
        // 0004 stands in 前台 and 0002 in 客房部, so 0004 typed for 客房部 is a number held in another
        // department. With these two stored the proposal is 005, and 006 once 005 is stored as
        // well.
        employee("前台", Record("0004", "李某", "前台"));
        employee("客房部", Record("0002", "张三", "客房部"));
    }
    void TearDown() override
    {
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, {});
        StaffInputMode().clear();
        // The window goes while the API, login and session it was built on still stand. The editor
        // is held by a QPointer, which turns null if the editor has already been destroyed, so the
        // delete below cannot free it twice.
        window.reset();
        delete editor.data();
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // The key comes from the record's own 编号, so key and content cannot disagree. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void employee(const QString& department, const QString& record)
    {
        const QString number = tavo::GetTagValue(record, QStringLiteral("编号"));
        for (const QString& db : {kSummary, kDetail})
            ASSERT_EQ(client.api.WriteRecord(db, department, number, record), 0);
    }
    FrmYgxx& open(const QString& department)
    {
        // The new window is built before the assignment releases an old one, so a test that opens
        // twice resets `window` first. The department handler is then called explicitly once the
        // index is set.
        window = std::make_unique<FrmYgxx>(client.api, login, session);
        window->show();
        window->ComBm->setCurrentIndex(window->ComBm->findText(department));
        window->ComBm_Click();
        return *window;
    }
    // The record keys of the item, sorted.
    QStringList keys(const QString& db, const QString& item)
    {
        QStringList names;
        // Record positions count from 1 and an empty name marks the end. Sorting afterwards keeps
        // the comparisons free of the order in which the server holds the records.
        for (int n = 1;; ++n) {
            const QString name = client.api.GetRecordName(db, item, n);
            if (name.isEmpty())
                break;
            names << name;
        }
        names.sort();
        return names;
    }
    // The record without the line breaks the server keeps around it.
    QString read(const QString& db, const QString& item, const QString& key)
    {
        return tavo::PrepareRecordValue(client.api.ReadRecord(db, item, key));
    }
    // Number and department are given apart from the record that also contains them, so callers
    // keep the three in step. The photo path is not set here.
    void enter(const QString& number, const QString& department, const QString& record)
    {
        editor->number = number;
        editor->department = department;
        editor->record = record;
    }

    QTemporaryDir root;
    TestServer server;
    TestClient client;
    ParameterTextMap paras;
    MemoryLoginState login;
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
    QPointer<ScriptedEmployeeEditor> editor;
    std::unique_ptr<FrmYgxx> window;
};

}  // namespace

TEST_F(StaffEditingE2E, AWorkNumberThatStoodForTheTakenNumberFollowsTheProposal)
{
    // 工号 equal to the number taken was the card's copy of it; one of the
    // clerk's own stays as he gave it.
    const struct {
        QString workNumber, stored;
    } cases[] = {{"0004", "005"}, {"G-17", "G-17"}};
    // The first round answers No to the table mode and Yes to the proposal. The mode survives the
    // window, so the second round needs the Yes alone; an extra No would answer the proposal
    // instead.
    bool modeAsked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workNumber.toStdString());
        // The input mode is asked at the first add only.
        sink.answers = modeAsked ? QList<MsgAnswer>{MsgAnswer::Yes} : QList<MsgAnswer>{MsgAnswer::No, MsgAnswer::Yes};
        modeAsked = true;
        FrmYgxx* w = &open("客房部");
        w->CmdAdd->click();
        ASSERT_TRUE(editor->isVisible());
        enter("0004", "客房部", Record("0004", "新人", "客房部", "<工号>" + c.workNumber + "</工号>"));
        editor->closeWith(true);
        for (const QString& db : {kSummary, kDetail}) {
            const QString stored = read(db, "客房部", "005");
            EXPECT_TRUE(stored.contains("<工号>" + c.stored + "</工号>")) << db.toStdString() << stored.toStdString();
        }
        EXPECT_TRUE(read(kDetail, "客房部", "005").contains("<编号>005</编号>"));
        // 005 is removed again so that the next round is offered the same number; left standing,
        // it would make the proposal 006.
        window.reset();
        for (const QString& db : {kSummary, kDetail})
            ASSERT_EQ(client.api.DeleteRecord(db, "客房部", "005"), 0);
    }
}

TEST_F(StaffEditingE2E, TheModeIsAskedOnceAndANumberHeldElsewhereGetsTheProposal)
{
    // In order: No to the table mode, Yes to 005 in the first add, No to 006 in the second.
    sink.answers = {MsgAnswer::No, MsgAnswer::Yes, MsgAnswer::No};
    FrmYgxx* w = &open("客房部");
    w->CmdAdd->click();
    EXPECT_EQ(StaffInputMode(), "卡片");
    ASSERT_TRUE(editor->isVisible());
    enter("0004", "客房部", Record("0004", "新人", "客房部"));
    editor->closeWith(true);
    EXPECT_EQ(sink.messageTexts(), QStringList({"选择表格方式输入新员工信息？",
                                                "这个员工编号已经使用,不能增加,采用自动生成的号码:005"}));
    EXPECT_EQ(sink.calls[1].title, "请选择");
    for (const QString& db : {kSummary, kDetail})
        EXPECT_EQ(keys(db, "客房部"), QStringList({"0002", "005"})) << db.toStdString();
    EXPECT_EQ(read(kDetail, "客房部", "005"), Record("005", "新人", "客房部"));
    EXPECT_EQ(read(kDetail, "前台", "0004"), Record("0004", "李某", "前台"));
    EXPECT_EQ(editor->number, "005");
    // Three rows are the heading, 0002 and the new 005. Column 0 holds the running number, column
    // 1 the employee's number.
    EXPECT_EQ(w->YgxxQd->Rows(), 3);
    EXPECT_EQ(w->YgxxQd->TextMatrix(2, 0), "002");
    EXPECT_EQ(w->YgxxQd->TextMatrix(2, 1), "005");
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"新增员工信息", "员工部门:客房部,编号:005"}}));

    // Closed and opened again: the mode stays; No to the proposal writes
    // nothing, says so, and gives the card back as typed.
    window.reset();
    w = &open("客房部");
    w->CmdAdd->click();
    ASSERT_TRUE(editor->isVisible());
    enter("0002", "客房部", Record("0002", "另一人", "客房部"));
    editor->closeWith(true);
    // Two messages from the first add and two from this one: the mode question did not come again.
    EXPECT_EQ(sink.messageTexts().size(), 4);
    EXPECT_EQ(sink.messageTexts().mid(2), QStringList({"这个员工编号已经使用,不能增加,采用自动生成的号码:006",
                                                      "员工编号已经使用，没有保存"}));
    for (const QString& db : {kSummary, kDetail})
        EXPECT_EQ(keys(db, "客房部"), QStringList({"0002", "005"})) << db.toStdString();
    EXPECT_EQ(read(kDetail, "客房部", "0002"), Record("0002", "张三", "客房部"));
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->number, "0002");
    EXPECT_FALSE(w->CmdAdd->isEnabled());
    editor->closeWith(false);
    EXPECT_TRUE(w->CmdAdd->isEnabled());
}

TEST_F(StaffEditingE2E, ANewPhotoIsStoredUnderTheNameAndNumber)
{
    StaffInputMode() = kCardInput;
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    // The dot in the folder name and the capital extension check that ".JPG" is taken from the
    // file name alone and keeps its case.
    ASSERT_TRUE(QDir(pictures.path()).mkdir("a.b"));
    const QString local = QDir(pictures.path()).filePath("a.b/p.JPG");
    QByteArray bytes;
    // Since 7 is odd, i * 7 passes through all 256 byte values, zero and line breaks included, so
    // a transfer that treated the picture as text would show.
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i * 7));
    {
        // The block closes the file, and so flushes it, before the upload reads it.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    FrmYgxx& w = open("客房部");
    w.CmdAdd->click();
    // The record carries the full local path in 照片; once saved, the tag must hold just the stored
    // name, 王五0031.JPG.
    enter("0031", "客房部", Record("0031", "王五", "客房部", "\r\n<照片>" + local + "</照片>"));
    editor->photo = local;
    editor->closeWith(true);
    QFile stored(server.path("Ygzp/王五0031.JPG"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
    for (const QString& db : {kSummary, kDetail})
        EXPECT_EQ(tavo::GetTagValue(read(db, "客房部", "0031"), "照片"), "王五0031.JPG") << db.toStdString();
    EXPECT_TRUE(QFile::exists(local));
}

TEST_F(StaffEditingE2E, AnAddThatLoadedAStoredEmployeeEndsAsItsChange)
{
    StaffInputMode() = kCardInput;
    employee("前台", Record("0031", "赵六", "前台"));
    FrmYgxx& w = open("前台");
    w.CmdAdd->click();
    // The operator typed 0031 and the editor loaded the stored employee.
    editor->SetTag(Record("0031", "赵六", "前台"));
    // The number is the one in the tag and only 职务 is new, so the save must be taken as a change:
    // no proposal although 0031 is in use, no second record, and a 修改 entry in the log.
    enter("0031", "前台", Record("0031", "赵六", "前台", "\r\n<职务>领班</职务>"));
    editor->closeWith(true);
    EXPECT_TRUE(sink.calls.isEmpty());
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_EQ(keys(db, "前台"), QStringList({"0004", "0031"})) << db.toStdString();
        EXPECT_EQ(keys(db, "客房部"), QStringList({"0002"})) << db.toStdString();
    }
    EXPECT_EQ(read(kDetail, "前台", "0031"), Record("0031", "赵六", "前台", "\r\n<职务>领班</职务>"));
    EXPECT_EQ(Column(*w.YgxxQd, 1), QStringList({"0004", "0031"}));
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"修改员工信息", "员工部门:前台,编号:0031"}}));
}

TEST_F(StaffEditingE2E, TheCardListsTheDepartmentsAtEachShowingAndRefusesACodeInUse)
{
    frmManRecord c(client.api);
    const auto items = [](const QComboBox* box) {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    };
    for (QComboBox* box : {c.YgBm, c.JzBm1, c.JzBm2})
        EXPECT_EQ(items(box), QStringList({"前台", "客房部"})) << box->objectName().toStdString();
    // Created in the summary database only, yet expected in all three boxes: the card takes its
    // departments from there, and reads them again when shown.
    ASSERT_EQ(client.api.CreateItem(kSummary, "工程部", QString()), 0);
    c.ShowOwnedBy(nullptr);
    for (QComboBox* box : {c.YgBm, c.JzBm1, c.JzBm2})
        EXPECT_EQ(items(box), QStringList({"前台", "客房部", "工程部"})) << box->objectName().toStdString();
    c.hide();

    employee("客房部", Record("0040", "赵六", "客房部", "\r\n<识别卡号>7788</识别卡号>"));
    // The scripted input is the code 赵六 already holds, so the card must name him and his
    // department and keep its own code empty.
    sink.inputs = {QString("7788")};
    c.CmdKaH_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"部门:客房部 的员工:赵六 已经包含或使用了这一张卡或标志!"}));
    EXPECT_EQ(c.CardCode(), "");
}
