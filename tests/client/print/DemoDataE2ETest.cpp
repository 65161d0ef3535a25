// The demo folder's category and print-format databases, written by
// tavo_make_demo, served by the real server and read through the client's own
// procedures: the category lists, the format list, a print to PDF and the
// print-format editor.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/client/print/PrtTestSupport.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/print/PrtForm.h"
#include "client/print/PrtFormat.h"
#include "shared/text/TaggedText.h"
#include "shared/tree/DatabaseTree.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace hostra::test {
namespace {

// A file that cannot be opened and an empty file both come back as an empty array, so a caller
// that later compares two reads must first check that the first one held something.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program to its end and returns what it wrote, with standard error merged into standard
// output so that a failed check can show the program's complaints. A program that cannot be
// started is recorded as a test failure, returns an empty string and leaves exitCode untouched;
// callers that look at the code therefore preset it.
QString RunProgram(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run";
        return QString();
    }
    p.waitForFinished(60000);
    // A crash has no meaningful exit code; it is passed on as -1 so that a check for 0 cannot take
    // it for success.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

const QString kTool = QStringLiteral(TAVO_BINARY_DIR "/server/tavo_make_demo");

// Gives each test a home folder of its own, filled by the tool before the test body runs. The
// server is not started here: tests that only look at the files do without it, the others call
// StartAndLogIn first.
class DemoDataE2E : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        // Stays at -1 if the tool cannot be started, so the check for 0 below stops the set-up
        // then as well.
        int code = -1;
        const QString output = RunProgram(kTool, {m_home.path()}, &code);
        ASSERT_EQ(code, 0) << output.toStdString();
        SetParaTexts(&m_paras);  // the parameter window's defaults
    }
    // Undoes the set-up from the outside in. The globally registered protocol and parameter texts
    // point into this fixture, so they are withdrawn before the objects go; then the client is
    // dropped while its server still exists, and the base class cleans up last.
    void TearDown() override
    {
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        // PrtPrinter() is shared by all tests of the process; a PDF name left on it would send a
        // later print into a file of this test.
        PrtPrinter().setOutputFileName(QString());
        m_client.reset();
        m_runtime.reset();
        PrtTest::TearDown();
    }

    QString serverPath(const QString& name) const { return QDir(m_home.path()).filePath("server/" + name); }

    // Brings up the server on the generated folder, connects a client over the loopback address
    // and registers its api as the global protocol, which load_ParaList and the form use without
    // being handed one.
    void StartAndLogIn()
    {
        m_runtime = std::make_unique<tavo::ServerRuntime>(QDir(m_home.path()).filePath("server"));
        m_runtime->start();
        // Port 0 lets the system choose a free port, so parallel runs do not collide. It must be
        // set after start() and before startListening(); serverPort() then tells the port really
        // taken.
        m_runtime->config().localport = QStringLiteral("0");
        ASSERT_TRUE(m_runtime->startListening()) << m_runtime->errorString().toStdString();
        m_client = std::make_unique<TestClient>();
        ASSERT_EQ(m_client->exchange.ConnectServer(QStringLiteral("127.0.0.1"), m_runtime->serverPort()), 0);
        ASSERT_EQ(Login(m_client->exchange, QStringLiteral("USER"), QString()), 0);
        SetProtocol(&m_client->api);
    }

    // Declared first and so destroyed last: the folder outlives the server and the client that
    // work on it.
    QTemporaryDir m_home;
    ParameterTextMap m_paras;
    std::unique_ptr<tavo::ServerRuntime> m_runtime;
    std::unique_ptr<TestClient> m_client;
};

// SetUp has already run the tool once; this test runs it again on the same folder and compares the
// bytes before and after.
TEST_F(DemoDataE2E, ASecondRunKeepsTheDatabasesByteForByte)
{
    const QString categories = serverPath("Tavo/Flmcxx.Rvl");
    const QString formats = serverPath("dygs/bkyjpz.Rvl");
    const QByteArray firstCategories = ReadBytes(categories);
    const QByteArray firstFormats = ReadBytes(formats);
    // Without these two checks a missing file would read as empty both times and the comparisons
    // at the end would pass on nothing.
    ASSERT_FALSE(firstCategories.isEmpty());
    ASSERT_FALSE(firstFormats.isEmpty());
    // A doubled line-end character, as in CR CR LF, is the trace of a line end translated twice. A
    // blank line written as CR LF CR LF contains neither pattern and is accepted.
    EXPECT_FALSE(firstCategories.contains("\n\n") || firstCategories.contains("\r\r"));
    // Each CR LF holds exactly one LF, so equal counts mean that no LF stands without its CR.
    EXPECT_EQ(firstCategories.count('\n'), firstCategories.count("\r\n"));  // CR LF only

    int code = -1;
    const QString output = RunProgram(kTool, {m_home.path()}, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("kept " + categories)) << output.toStdString();
    EXPECT_EQ(ReadBytes(categories), firstCategories);
    EXPECT_EQ(ReadBytes(formats), firstFormats);
}

// Uses a second home, since the one from SetUp is already filled. Its category database exists
// beforehand in capitals only, and the tool must take it for the existing one instead of adding a
// folder or file beside it.
TEST_F(DemoDataE2E, AFolderOfAnotherLetterCaseIsKept)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath("server/TAVO"));
    // The content is a bare 库说明 with no categories, quite unlike what the tool writes, so an
    // overwrite would show in the byte comparison below.
    WriteGbkFile(QDir(home.path()).filePath("server/TAVO/FLMCXX.RVL"), "<库说明>\r\n</库说明>\r\n");
    int code = -1;
    RunProgram(kTool, {home.path()}, &code);
    EXPECT_EQ(code, 0);
    // QDir matches name filters without regard to case unless told otherwise, so the filter "tavo"
    // would also list a newly made Tavo next to TAVO. The list must hold the one original name.
    EXPECT_EQ(QDir(home.filePath("server")).entryList({"tavo"}, QDir::Dirs), QStringList{"TAVO"});
    EXPECT_EQ(QDir(home.filePath("server/TAVO")).entryList(QDir::Files), QStringList{"FLMCXX.RVL"});
    EXPECT_EQ(ReadBytes(home.filePath("server/TAVO/FLMCXX.RVL")), tavo::EncodeWireText(u"<库说明>\r\n</库说明>\r\n"));
}

TEST_F(DemoDataE2E, TheExtensionRegisterNamesTheOwners)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString station = QStringLiteral("Bill\\STATION.RVL");
    // Record numbers count from 1, so this is the first extension in the register.
    EXPECT_EQ(api.GetRecordName(station, "分机信息", 1), "8001");
    EXPECT_EQ(tavo::GetTagValue(api.ReadRecord(station, "分机信息", "8002"), "所有者"), "客房部");
    EXPECT_EQ(tavo::GetTagValue(api.ReadRecord(station, "分机信息", "8003"), "使用者"), "王五");
}

// Follows one database through the ways the client reads it: item names by number, pick lists, a
// filled combo box and the editor's parsed table. The later steps rely on the names collected at
// the start.
TEST_F(DemoDataE2E, CategoriesAreListedAndReadByTheClientsProcedures)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString db = CategoryDatabase();
    ASSERT_EQ(db, QStringLiteral("Tavo\\Flmcxx.Rvl"));

    // What the category editor lists: every item but 库说明.
    QStringList names;
    // Items are numbered from 1 and an empty name marks the end of the list; the bound of 100
    // keeps the loop finite if that end never comes.
    for (int n = 1; n <= 100; ++n) {
        const QString name = api.GetItemName(db, n);
        if (name.isEmpty())
            break;
        names << name;
    }
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("库说明"));
    for (const char16_t* needed : {u"经办单位", u"部门名称", u"岗位定义", u"支付方式", u"定时任务种类", u"定时任务内容",
                                   u"定时任务结果", u"结算房态"})
        EXPECT_TRUE(names.contains(QString::fromUtf16(needed))) << QString::fromUtf16(needed).toStdString();
    // The lists the guest registration and the deposits pick from: a few
    // entries each, so that a clerk picks instead of typing.
    for (const char16_t* picked : {u"证件名称", u"信用保证种类", u"职务职称", u"停留事由", u"注释选择"}) {
        const QString name = QString::fromUtf16(picked);
        const int entries = int(ParaListEntries(api, db, name).size());
        // The bounds are inclusive: 3 and 6 entries both pass, 2 or 7 fail.
        EXPECT_TRUE(entries >= 3 && entries <= 6) << name.toStdString() << " " << entries;
    }
    // value(0) gives an empty string for an empty list, so a missing list fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(ParaListEntries(api, db, QStringLiteral("证件名称")).value(0), QStringLiteral("身份证"));

    // The account editor's department list.
    QComboBox departments;
    load_ParaList(&departments, db, QStringLiteral("经办单位"));
    ASSERT_EQ(departments.count(), 4);
    EXPECT_EQ(departments.itemText(0), QStringLiteral("总经理室"));

    // Every category opens in the editor with the standard columns and
    // entries numbered from 01.
    for (const QString& name : names.mid(1)) {
        const QString content = api.ReadRecord(db, QString(), name);
        const CategoryTable table = ParseCategory(content);
        // Room types carry their prices as fields of their own, room statuses
        // their board colours.
        QStringList fields = {"内容", "快捷键"};
        // 客房类型 ends up with five expected columns and 房态 with three, every other category with
        // two. The comparison is of whole lists, so the order of the columns counts too.
        if (name == QStringLiteral("客房类型"))
            fields << "房价" << "前台议价" << "钟点价";
        else if (name == QStringLiteral("房态"))
            fields << "颜色";
        EXPECT_EQ(table.fields, fields) << name.toStdString();
        EXPECT_GE(table.rows.size(), 3) << name.toStdString();
        EXPECT_FALSE(table.tooLarge);
        // The pick list and the parsed table read the same record by separate procedures; a row
        // that only one of them recognises would make the counts differ.
        EXPECT_EQ(ParaListEntries(api, db, name).size(), table.rows.size()) << name.toStdString();
        // The first two columns are 内容 and 快捷键. A row too short to have them yields an empty
        // string from value() and fails as well.
        for (const QStringList& row : table.rows)
            EXPECT_FALSE(row.value(0).isEmpty() || row.value(1).isEmpty()) << name.toStdString();
    }
}

// Prints through the same calls as a real form: PrtSequence hands the format text to the callback,
// which lays out title, head and cells, and the result is judged by reading the PDF with outside
// programs.
TEST_F(DemoDataE2E, TheFormatIsListedAndPrintsToPdf)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString db = PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Bkyjpz"));
    const QStringList formats = GetPrtFormatNames(api, db);
    ASSERT_EQ(formats, QStringList{QStringLiteral("宾客押金凭证")});

    const QString pdf = m_root.filePath("receipt.pdf");
    // With an output file name set, Qt writes a PDF there instead of using a printer; TearDown
    // takes the name away again.
    PrtPrinter().setOutputFileName(pdf);
    ASSERT_TRUE(PrtSequence(
        api, db, formats.first(), 1,
        [](const QString& formatText, int) {
            float y = 0;
            PrintPrtSection(formatText, y, QStringLiteral("标题"));
            PrintPrtSection(formatText, y, QStringLiteral("表头"));
            float height = 0;
            PrintPrtCell(0, QStringLiteral("张三"), formatText, y, height, QStringLiteral("表芯"));
            PrintPrtCell(1, QStringLiteral("8208"), formatText, y, height, QStringLiteral("表芯"));
            PrintPrtCell(2, QStringLiteral("500.00"), formatText, y, height, QStringLiteral("表芯"));
        },
        PrtOutput::Direct));
    // The messages of the print run are recorded instead of shown, so an empty list means that
    // nothing was reported to the user.
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
    // pdfinfo gives the page size in points; the two groups catch width and height as decimal
    // numbers.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // Centimetres become points by way of inches: 21 / 2.54 * 72 is about 595.28 and 14.8 / 2.54 *
    // 72 about 419.53. One point of slack absorbs rounding on the way to the printer.
    EXPECT_NEAR(size.captured(1).toDouble(), 21 / 2.54 * 72, 1.0);  // the format's paper, 21 x 14.8 cm
    EXPECT_NEAR(size.captured(2).toDouble(), 14.8 / 2.54 * 72, 1.0);
    // The closing "-" sends the text to standard output, where RunProgram collects it, instead of
    // into a file beside the PDF.
    const QString text = RunProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    // 经手人 is not among the texts the callback passes, so finding it shows that the format's own
    // wording is printed along with the values.
    for (const char16_t* shown : {u"宾客押金凭证", u"张三", u"8208", u"500.00", u"经手人"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(shown))) << text.toStdString();
}

// This format has two bodies, 表芯 for the room and 表芯1 for the guest line. Cell numbers count
// within a section: number 1 is the room 8518 in the first and the name 王芳 in the second.
TEST_F(DemoDataE2E, TheRoomChangeNoticeFormatIsListedAndPrintsTheRoomAndAGuestLine)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString db = PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Krhftzd"));
    ASSERT_EQ(GetPrtFormatNames(api, db), QStringList{QStringLiteral("客人换房通知单")});

    const QString pdf = m_root.filePath("notice.pdf");
    PrtPrinter().setOutputFileName(pdf);
    ASSERT_TRUE(PrtSequence(
        api, db, QStringLiteral("客人换房通知单"), 1,
        [](const QString& formatText, int) {
            float y = 0;
            PrintPrtSection(formatText, y, QStringLiteral("标题"));
            float height = 0;
            PrintPrtCell(1, QStringLiteral("8518"), formatText, 0.5f, height, QStringLiteral("表芯"));
            PrintPrtCell(1, QStringLiteral("王芳"), formatText, 0.5f, height, QStringLiteral("表芯1"));
            PrintPrtCell(7, QStringLiteral("G1234567"), formatText, 0.5f, height, QStringLiteral("表芯1"));
        },
        PrtOutput::Direct));
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
    const QString text = RunProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const char16_t* shown : {u"客人换房通知单", u"8518", u"王芳", u"G1234567"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(shown))) << text.toStdString();
}

// The headings 供应信息 and 商户名称 have to come from the format, the merchant's values from the
// callback, and the firm's name from the last argument of PrtSequence.
TEST_F(DemoDataE2E, TheSupplyInfoFormatPrintsTheMerchantWithTheFirmNameAsItsFoot)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString db = QStringLiteral("format\\Gyxxdy.rvl");
    ASSERT_EQ(GetPrtFormatNames(api, db), QStringList{QStringLiteral("供应信息打印")});

    const QString pdf = m_root.filePath("supply.pdf");
    PrtPrinter().setOutputFileName(pdf);
    ASSERT_TRUE(PrtSequence(
        api, db, QStringLiteral("供应信息打印"), 1,
        [](const QString& formatText, int) {
            float y = 0;
            PrintPrtSection(formatText, y, QStringLiteral("标题"));
            PrintPrtSection(formatText, y, QStringLiteral("表头"));
            float height = 0;
            PrintPrtCell(1, QStringLiteral("东方粮行"), formatText, y, height, QStringLiteral("表芯"));
            PrintPrtCell(15, QStringLiteral("grain@example.com"), formatText, y, height, QStringLiteral("表芯"));
        },
        PrtOutput::Direct, QStringLiteral(" "), QStringLiteral("示例宾馆")));
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
    const QString text = RunProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const char16_t* shown : {u"供应信息", u"商户名称", u"东方粮行", u"grain@example.com", u"示例宾馆"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(shown))) << text.toStdString();
}

TEST_F(DemoDataE2E, TheEnvelopeFormatPrintsTheAddresseeAndTheClosingLines)
{
    StartAndLogIn();
    ProtocolApi& api = m_client->api;
    const QString db = QStringLiteral("format\\信封标签打印格式.rvl");  // the label window's default
    ASSERT_EQ(GetPrtFormatNames(api, db), QStringList{QStringLiteral("标准信封")});

    const QString pdf = m_root.filePath("envelope.pdf");
    PrtPrinter().setOutputFileName(pdf);
    // The position in the list is the cell number: 100000 goes into cell 0, 北京西路1号 into cell 1,
    // and so on to 示例宾馆 in cell 8. Inserting a text would shift all that follow it.
    const QStringList texts = {"100000", "北京西路1号", "甲公司", "张经理", "先生", "0002", "此致", "敬礼", "示例宾馆"};
    ASSERT_TRUE(PrtSequence(
        api, db, QStringLiteral("标准信封"), 1,
        [&](const QString& formatText, int) {
            float y = 0;
            PrintPrtSection(formatText, y, QStringLiteral("标题"));
            PrintPrtSection(formatText, y, QStringLiteral("表头"));
            float height = 0;
            for (int n = 0; n < texts.size(); ++n)
                PrintPrtCell(n, texts.at(n), formatText, y, height, QStringLiteral("表芯"));
        },
        PrtOutput::Direct));
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // 22 cm come to about 623.62 points and 11 cm to about 311.81; a fallback to a standard paper
    // size would miss both by far.
    EXPECT_NEAR(size.captured(1).toDouble(), 22 / 2.54 * 72, 1.0);  // an envelope of 22 x 11 cm
    EXPECT_NEAR(size.captured(2).toDouble(), 11 / 2.54 * 72, 1.0);
    const QString text = RunProgram(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    for (const QString& shown : texts)
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
}

// sendEvent delivers straight to the widget and returns after its handler has run, so the effect
// can be checked on the next line and the window needs no keyboard focus.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Takes values through the editor's boxes and back without altering them, then saves. The file
// must come out with the very bytes it had, which guards against the editor adding line breaks or
// reordering fields.
TEST_F(DemoDataE2E, TheFormatEditorShowsPlainValuesAsStoredAndAnUnchangedSaveKeepsTheFile)
{
    StartAndLogIn();
    const QString file = serverPath("dygs/bkyjpz.Rvl");
    const QByteArray before = ReadBytes(file);
    ProtocolTreeStore treeStore(m_client->api);
    {
        PrtForm form(treeStore);
        form.show();
        // The deposit receipt's, the room-change notice's, the registration
        // sheet's and the night-audit log's databases.
        QStringList files;
        // Lower case and sorting make the comparison independent of how the file names are spelled
        // and in which order the server lists them.
        for (int i = 0; i < form.FmtFile()->count(); ++i)
            files << form.FmtFile()->itemText(i).toLower();
        files.sort();
        ASSERT_EQ(files, QStringList({"bkyjpz.rvl", "krhftzd.rvl", "lkzsdjb.rvl", "ysjlqd.rvl"}));
        // Qt::MatchFixedString ignores case, so the entry is found however its name is spelled;
        // findText gives -1 if there is none, which the next check stops.
        const int deposit = form.FmtFile()->findText(QStringLiteral("bkyjpz.rvl"), Qt::MatchFixedString);
        ASSERT_GE(deposit, 0);
        form.FmtFile()->setCurrentIndex(deposit);
        form.FmtFile_Click();
        tavo::DatabaseTree* tree = form.RVLTrVw();

        // A paper value is a plain record, a cell value a field: both as stored.
        for (const auto& [key, shown] : {std::pair{"纸张 纸宽", "21"}, std::pair{"宾客押金凭证 表芯 01 单元宽", "4"}}) {
            tree->setCurrentItem(tree->node(QString::fromUtf8(key)));
            Key(tree, Qt::Key_Return);
            EXPECT_EQ(form.FldValue()->text(), QString::fromUtf8(shown)) << key;
            // Taking over an unchanged value still enables the save button, so the save below
            // really runs instead of being skipped.
            form.Modify_field_Click();  // put back as it is
        }
        ASSERT_TRUE(form.Save_cmd()->isEnabled());
        form.Save_cmd_Click();
        EXPECT_FALSE(form.Save_cmd()->isEnabled());
    }
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
    EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
}  // namespace hostra::test
