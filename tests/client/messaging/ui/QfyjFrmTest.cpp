// The mass e-mail window against a real SMTP server on loopback (the
// aiosmtpd fixture with STARTTLS and a login) and against the outbox folder.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/messaging/ui/QfyjFrm.h"
#include "client/messaging/ui/SourceList.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/WireCodec.h"
#include "tests/client/messaging/ui/MessagingTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MailText.h"
#include "tests/support/SmtpFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <sys/stat.h>

using namespace hostra;
using namespace hostra::test;
using tavo::test::DecodeMimeWords;
using tavo::test::MailHeaders;
using tavo::test::SmtpFixture;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

// Every text the client hands to Qt's message handler while a test runs.
QStringList* g_logged = nullptr;

// Qt takes a plain function as message handler, so the text reaches the running test through
// g_logged. The null check drops what arrives while no test is collecting. Nothing is passed on to
// the previous handler, so these texts are not printed while a test runs.
void Collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_logged)
        g_logged->append(text);
}

// Gives each test a mail window with a fixed clock, its own configuration and password file, and a
// record of all logged text. The usual order is UseRelay() or WriteConfig(), then Open(), then
// Guests() or Source() with MakeEmail, then Batches() and SendEmail. The click on SendEmail
// returns when the sending is over, so results are checked on the next line.
class QfyjFrmTest : public MessagingTest {
protected:
    QfyjFrmTest()
    {
        // The clock and the log list are members, already constructed when this body runs, so
        // their addresses can be handed out here. The destructor takes both back before the
        // members go.
        SetClock(&clock);
        g_logged = &logged;
        previousHandler = qInstallMessageHandler(Collect);
        QDir(root.path()).mkpath("etc");
        configPath = root.filePath("etc/Hotel.Cfg");
        passwordPath = root.filePath("etc/mail.pw");
        WriteFileBytes(passwordPath, SmtpFixture::kPassword.toUtf8() + "\n");
        // The window refuses a password file that others can read, so the mode is set explicitly
        // and does not depend on the umask.
        chmod(QFile::encodeName(passwordPath).constData(), 0600);
        // Only the path is set here; the file itself appears when a test calls WriteConfig() or
        // UseRelay().
        AppPaths::setConfigFileInUse(configPath);
    }
    ~QfyjFrmTest() override
    {
        // The window goes first, while the clock, the message handler and the configuration path
        // it may still use are in place.
        window.reset();
        qInstallMessageHandler(previousHandler);
        g_logged = nullptr;
        AppPaths::setConfigFileInUse(QString());
        SetClock(nullptr);
    }

    // Hotel.Cfg pointing at the fixture: STARTTLS, the login, the CA file.
    void UseRelay(const SmtpFixture& smtp)
    {
        // The first arg() fills %1 with the port; the second call fills the two markers that are
        // left, %2 with the user and %3 with the certificate. The password file is given by bare
        // name and is found beside Hotel.Cfg in etc.
        WriteConfig(QStringLiteral("<服务器>127.0.0.1</服务器><端口>%1</端口><STARTTLS>1</STARTTLS>"
                                   "<用户>%2</用户><密码文件>mail.pw</密码文件><发件人>front@hotel.test</发件人>"
                                   "<发件人名称>前台</发件人名称><证书>%3</证书>")
                        .arg(smtp.port())
                        .arg(SmtpFixture::kUser, smtp.certFile()));
    }
    void WriteConfig(const QString& mail)
    {
        // The mail settings sit inside one 邮件发送 element, so callers pass only its inner fields.
        WriteFileBytes(configPath, tavo::EncodeWireText("<IP地址>127.0.0.1</IP地址><邮件发送>" + mail +
                                                        "</邮件发送>\r\n"));
    }

    void Open()
    {
        // The templates use 联系人 and 日期, so a source list needs columns with these titles for the
        // placeholders to be filled. Calling this again replaces the window, which lets a test go
        // on with a changed configuration.
        window = std::make_unique<QfyjFrm>();
        window->EmailZt()->setText("会议通知：{联系人}");
        window->EmailZw()->setPlainText("尊敬的{联系人}，请于{日期}到会。");
    }

    // The source list: titles and rows, as a loaded file leaves them.
    void Source(const QStringList& titles, const QList<QStringList>& rows)
    {
        FlexGrid& src = *window->SrcList();
        src.SetCols(int(titles.size()));
        // One more row than the data, for the titles in row 0; rows[0] therefore lands in grid row
        // 1. No selection is made, unlike in the SMS test: Guests(8) gives 8 mails without one.
        src.SetRows(int(rows.size()) + 1);
        for (int c = 0; c < titles.size(); ++c)
            src.SetTextMatrix(0, c, titles[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                src.SetTextMatrix(r + 1, c, rows[r][c]);
    }

    // n guests g01@hotel.test .. with their contact names.
    void Guests(int n, const QStringList& extra = {})
    {
        QList<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.append({QStringLiteral("g%1@hotel.test").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("客人%1").arg(i), "12月20日"});
        for (const QString& address : extra)
            rows.append({address, "特别客人", "12月21日"});
        Source({"邮箱", "联系人", "日期"}, rows);
        // The mail list is built here as well, so the window must be open already and the
        // templates set before the call.
        window->MakeEmail()->click();
    }

    // Sets how many mails go out in one SMTP session; the number counts once the box is ticked.
    // With 3, eight mails need three sessions.
    void Batches(int size)
    {
        window->BatchSend()->setChecked(true);
        window->BatchNum()->setText(QString::number(size));
    }

    // An empty status means the mail has not been tried. Row 0 holds the titles, so mails count
    // from 1; column 2 has the time of sending.
    QString Status(int row) const { return window->EmailList()->TextMatrix(row, 1); }
    QString Address(int row) const { return window->EmailList()->TextMatrix(row, 0); }

    // The recipients the server saw in RCPT, in order.
    static QStringList Recipients(const SmtpFixture& smtp)
    {
        // Taken from the command log and not from messages(), so addresses the server turned down
        // are in the list too.
        QStringList rcpts;
        static const QRegularExpression rcpt(QStringLiteral(R"(RCPT TO:<([^>]*)>)"));
        for (const QString& line : smtp.log())
            if (const auto m = rcpt.match(line); m.hasMatch())
                rcpts.append(m.captured(1));
        return rcpts;
    }

    static QString To(const QByteArray& mail)
    {
        // A mail without a To header gives an empty string. The angle brackets are cut off so that
        // the result can be compared with the address column.
        QString to = MailHeaders(mail, "To").value(0);
        return to.remove('<').remove('>');
    }

    // The time of day is what the list shows for a sent mail, 10:11:12.
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 11, 12))};
    QStringList logged;
    QtMessageHandler previousHandler = nullptr;
    QString configPath;
    QString passwordPath;
    std::unique_ptr<QfyjFrm> window;
};

}  // namespace

TEST_F(QfyjFrmTest, BatchesOfThreeGoInSessionsOverTls)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    Guests(8);
    ASSERT_EQ(window->EmailNum()->text(), "8");
    Batches(3);
    window->SendEmail()->click();

    // Sessions of 3, 3 and 2 messages, in list order.
    QMap<int, int> perSession;
    QStringList order;
    for (const SmtpFixture::Message& m : smtp.messages()) {
        // QMap returns its values in the order of the session numbers, so the sizes can be
        // compared as 3, 3, 2.
        ++perSession[m.session];
        order.append(To(m.bytes));
    }
    EXPECT_EQ(perSession.values(), QList<int>({3, 3, 2}));
    for (int r = 1; r <= 8; ++r) {
        // The first mail received belongs to grid row 1, hence r - 1.
        EXPECT_EQ(order.value(r - 1), Address(r));
        EXPECT_EQ(Status(r), QfyjFrm::kSent) << r;
        EXPECT_EQ(window->EmailList()->TextMatrix(r, 2), "10:11:12") << r;
    }
    // The counter shows what is still to send, so it has gone from 8 to 0.
    EXPECT_EQ(window->EmailNum()->text(), "0");
    EXPECT_TRUE(window->SendEmail()->isEnabled());
    EXPECT_FALSE(window->SendStop()->isEnabled());

    // A login in every session, each only after STARTTLS.
    const QStringList auths = smtp.log().filter(" AUTH ");
    EXPECT_EQ(auths.size(), 3);
    for (const QString& line : auths)
        EXPECT_TRUE(line.endsWith("tls=1")) << line.toStdString();
    // STARTTLS itself is still sent in the clear, so each of the three sessions logs it with
    // tls=0.
    EXPECT_EQ(smtp.log().filter(" STARTTLS tls=0").size(), 3);

    // The password shows nowhere.
    EXPECT_TRUE(sink.calls.isEmpty());
    for (const auto& call : sink.calls)
        EXPECT_FALSE(call.text.contains(SmtpFixture::kPassword));
    for (const QString& text : logged)
        EXPECT_FALSE(text.contains(SmtpFixture::kPassword)) << text.toStdString();
    EXPECT_NE(window->SendEmail()->toolTip().indexOf("127.0.0.1"), -1);
}

TEST_F(QfyjFrmTest, APasswordFileOthersCanReadStopsTheSendUnsent)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    // Group read permission is already too much; the check has to stop the send before any login.
    ASSERT_EQ(chmod(QFile::encodeName(passwordPath).constData(), 0640), 0);
    Open();
    Guests(4);
    Batches(2);
    window->SendEmail()->click();

    // Four mails in batches of two would give two messages if the second batch were still tried.
    // One message shows that the whole send ends at the first error.
    EXPECT_EQ(sink.messageTexts(), QStringList({"邮件密码文件只能由本人读写，请将权限设为600（chmod 600）：" + passwordPath}));
    EXPECT_EQ(sink.of(Kind::Message).value(0).title, "发送错误");
    EXPECT_TRUE(smtp.log().filter(" AUTH ").isEmpty());
    EXPECT_TRUE(smtp.messages().isEmpty());
    // The rows stay empty and are not marked as failed, so all four still count as to send once
    // the mode is put right.
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(Status(r), "") << r;
    EXPECT_EQ(window->EmailNum()->text(), "4");
    EXPECT_TRUE(window->SendEmail()->isEnabled());
}

TEST_F(QfyjFrmTest, SubjectIsOneEncodedHeaderAndAttachmentsArriveWhole)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    // The columns are in the other order here, so they must be found by title. The second contact
    // name holds a line break followed by a Bcc line, which must not become a header when it is
    // put into the subject.
    Source({"联系人", "邮箱"}, {{"王小明", "wang@hotel.test"}, {"x\r\nBcc: y@hotel.test", "evil@hotel.test"}});
    window->MakeEmail()->click();
    QByteArray data;
    // 31 is odd, so i * 31 runs through all 256 byte values before it repeats. The attachment thus
    // contains zero bytes and bare CR and LF, which a text conversion on the way would change.
    for (int i = 0; i < 3000; ++i)
        data += char((i * 31) & 0xff);
    const QString attachment = root.filePath("会议议程.pdf");
    WriteFileBytes(attachment, data);
    window->EmailFj()->setEditText(attachment);
    // The key handler is called directly, so no focus or shown window is needed.
    window->EmailFj_KeyDown(Qt::Key_Return);
    ASSERT_EQ(window->EmailFj()->count(), 1);
    window->SendEmail()->click();

    const QList<SmtpFixture::Message> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 2);
    const QStringList subject = MailHeaders(mails[0].bytes, "Subject");
    ASSERT_EQ(subject.size(), 1);
    EXPECT_TRUE(subject[0].startsWith("=?UTF-8?B?"));
    EXPECT_EQ(DecodeMimeWords(subject[0]), "会议通知：王小明");

    EXPECT_EQ(MailHeaders(mails[1].bytes, "Subject").size(), 1);
    EXPECT_TRUE(MailHeaders(mails[1].bytes, "Bcc").isEmpty());
    // CR and LF each became a blank, hence the two blanks after x. The words stay in the subject,
    // but there is neither a Bcc header nor a third recipient.
    EXPECT_EQ(DecodeMimeWords(MailHeaders(mails[1].bytes, "Subject")[0]), "会议通知：x  Bcc: y@hotel.test");
    EXPECT_EQ(Recipients(smtp), QStringList({"wang@hotel.test", "evil@hotel.test"}));

    for (const SmtpFixture::Message& mail : mails) {
        // The last 18 characters are the 16 of the address and its two brackets; the encoded
        // sender name in front is not compared.
        EXPECT_EQ(MailHeaders(mail.bytes, "From").value(0).right(18), "<front@hotel.test>");
        const QList<tavo::test::MailPart> parts = tavo::test::MailParts(mail.bytes);
        // The body comes first, the attachment second.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_TRUE(QString::fromUtf8(parts[0].content).startsWith("尊敬的"));
        EXPECT_EQ(tavo::test::MailPartFileName(parts[1]), "会议议程.pdf");
        EXPECT_EQ(parts[1].content, data);
    }
}

TEST_F(QfyjFrmTest, ARefusedAddressIsMarkedFailedAndRetriedAlone)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    Source({"邮箱", "联系人"}, {{"g1@hotel.test", "甲"}, {"g2@hotel.test", "乙"}, {"reject@hotel.test", "丙"},
                               {"g4@hotel.test", "丁"}, {"g5@hotel.test", "戊"}});
    window->MakeEmail()->click();
    Batches(5);
    window->SendEmail()->click();

    EXPECT_EQ(Status(3), QfyjFrm::kFailed);
    // No time is entered for a mail that did not go out.
    EXPECT_EQ(window->EmailList()->TextMatrix(3, 2), "");
    for (const int r : {1, 2, 4, 5})
        EXPECT_EQ(Status(r), QfyjFrm::kSent) << r;
    ASSERT_EQ(sink.of(Kind::Message).size(), 1);
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "发送错误");
    EXPECT_TRUE(sink.of(Kind::Message)[0].text.startsWith("550 ")) << sink.of(Kind::Message)[0].text.toStdString();
    EXPECT_EQ(smtp.messages().size(), 4);  // the others in the same session, after RSET
    EXPECT_EQ(smtp.log().filter(" RSET ").size(), 1);
    // A failed mail still counts as to send, unlike one marked invalid.
    EXPECT_EQ(window->EmailNum()->text(), "1");

    // The task file keeps the failed row as still to send.
    window->EmailFile()->setText("retry.emt");
    window->FileSave()->click();
    EXPECT_TRUE(FileBytes(QDir(AppPaths::exportDir()).filePath("retry.emt"))
                    .contains(tavo::EncodeWireText(QStringLiteral("<邮箱>reject@hotel.test\r\n</邮箱>"))));

    sink.calls.clear();
    // The log goes on growing through both sends, so the number of earlier recipients is kept and
    // mid() cuts them off. The four mails already sent must not show up again.
    const int before = int(Recipients(smtp).size());
    window->SendEmail()->click();
    EXPECT_EQ(Recipients(smtp).mid(before), QStringList({"reject@hotel.test"}));
    EXPECT_EQ(sink.of(Kind::Message).size(), 1);
    EXPECT_EQ(Status(3), QfyjFrm::kFailed);
}

TEST_F(QfyjFrmTest, AConnectionDroppedInDataFailsThatMessageOnly)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    Source({"邮箱", "联系人"}, {{"g1@hotel.test", "甲"}, {"drop@hotel.test", "乙"}, {"g3@hotel.test", "丙"}});
    window->MakeEmail()->click();
    Batches(3);
    window->SendEmail()->click();

    EXPECT_EQ(Status(1), QfyjFrm::kSent);
    EXPECT_EQ(Status(2), QfyjFrm::kFailed);
    EXPECT_EQ(Status(3), QfyjFrm::kSent);  // sent in a new session
    ASSERT_EQ(sink.of(Kind::Message).size(), 1);
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "发送错误");
    QStringList to;
    for (const SmtpFixture::Message& m : smtp.messages())
        to.append(To(m.bytes));
    // The first mail was accepted before the break and appears once, so the new session does not
    // repeat it.
    EXPECT_EQ(to, QStringList({"g1@hotel.test", "g3@hotel.test"}));
}

TEST_F(QfyjFrmTest, AnAddressTakesItsOwnRowAndInvalidOnesNeverGoOut)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    Source({"邮箱", "联系人"},
           {{"wangli@hotel.test", "王力"}, {"li@hotel.test", "李雷"}, {"-oX@hotel.test", "坏人"}});
    window->MakeEmail()->click();
    ASSERT_EQ(window->EmailList()->Rows(), 4);
    Batches(5);
    window->SendEmail()->click();

    EXPECT_EQ(Status(1), QfyjFrm::kSent);
    EXPECT_EQ(Status(2), QfyjFrm::kSent);
    EXPECT_EQ(Status(3), QfyjFrm::kInvalid);
    EXPECT_EQ(Recipients(smtp), QStringList({"wangli@hotel.test", "li@hotel.test"}));
    for (const QString& line : smtp.log())
        EXPECT_FALSE(line.contains("-oX")) << line.toStdString();
    const QList<SmtpFixture::Message> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(To(mails[1].bytes), "li@hotel.test");
    EXPECT_EQ(DecodeMimeWords(MailHeaders(mails[1].bytes, "Subject").value(0)), "会议通知：李雷");
    // An invalid address is not counted as still to send, so the counter reaches 0 although one
    // mail did not go.
    EXPECT_EQ(window->EmailNum()->text(), "0");
}

TEST_F(QfyjFrmTest, WithoutARelayEachMailIsAFileInTheOutbox)
{
    // Without a server in the settings the mails are written as files into the 发件箱 folder below
    // the export folder.
    WriteConfig("<发件人>front@hotel.test</发件人>");
    Open();
    Guests(6);
    EXPECT_NE(window->SendEmail()->toolTip().indexOf("发件箱"), -1);
    window->SendEmail()->click();

    const QDir outbox(QDir(AppPaths::exportDir()).filePath("发件箱"));
    const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 6);
    QStringList to;
    for (const QString& name : files) {
        const QByteArray mail = FileBytes(outbox.filePath(name));
        to.append(To(mail));
        // The guest number is read back from the address, g01 giving 1, because the file names
        // need not follow the order of the list. For the same reason the addresses are sorted
        // before they are compared.
        const int n = To(mail).mid(1, 2).toInt();
        EXPECT_EQ(DecodeMimeWords(MailHeaders(mail, "Subject").value(0)), QStringLiteral("会议通知：客人%1").arg(n));
        // No sender name is configured here, so the header is the bare address in brackets.
        EXPECT_EQ(MailHeaders(mail, "From").value(0), "<front@hotel.test>");
        EXPECT_EQ(MailHeaders(mail, "MIME-Version").value(0), "1.0");
        EXPECT_EQ(MailHeaders(mail, "Date").size(), 1);
        EXPECT_EQ(QString::fromUtf8(tavo::test::MailParts(mail).value(0).content),
                  QStringLiteral("尊敬的客人%1，请于12月20日到会。\r\n").arg(n));
    }
    to.sort();
    EXPECT_EQ(to, QStringList({"g01@hotel.test", "g02@hotel.test", "g03@hotel.test", "g04@hotel.test",
                               "g05@hotel.test", "g06@hotel.test"}));
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(Status(r), QfyjFrm::kSent);
    // 发送 says they left the client; the window says where they wait.
    EXPECT_EQ(sink.messageTexts(), QStringList({"邮件已保存到发件箱：" + QDir::toNativeSeparators(outbox.path())}));
}

TEST_F(QfyjFrmTest, StopInTheSecondBatchLeavesTheRestForTheTaskFile)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start(0.15)) << smtp.error().toStdString();
    UseRelay(smtp);
    Open();
    window->Source()->TxtFile()->setText("客户名单.txt");
    // The body is one line without placeholders, so its text in the task file is easy to spell
    // out.
    window->EmailZw()->setPlainText("请准时到会。");
    Guests(20);
    Batches(5);

    // The operator presses the stop button once the second batch is under way.
    QTimer poll;
    poll.setInterval(5);
    // The timer can fire because the window handles events while it sends. Row 6 is the first of
    // the second batch, so the stop arrives in the middle of rows 6 to 10.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Status(6) == QfyjFrm::kSent && window->SendStop()->isEnabled())
            window->SendStop()->click();
    });
    poll.start();
    window->SendEmail()->click();
    poll.stop();

    // The batch under way is finished and the third is not begun: 10 sent, 10 left.
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(Status(r), QfyjFrm::kSent) << r;
    for (int r = 11; r <= 20; ++r)
        EXPECT_EQ(Status(r), "") << r;
    EXPECT_EQ(smtp.messages().size(), 10);
    EXPECT_EQ(window->EmailNum()->text(), "10");

    // The blanks around the name are cut off, and a name without a folder goes into the export
    // folder.
    window->EmailFile()->setText("  stop.emt ");
    window->FileSave()->click();
    // The subject is saved as the template with its placeholder, not as expanded for one guest.
    // Just the addresses of the unsent rows 11 to 20 follow, one on each line.
    QString expected = "<原信息文件>客户名单.txt</原信息文件>\r\n<主题>会议通知：{联系人}</主题>\r\n"
                       "<正文>请准时到会。</正文>\r\n<邮箱>";
    for (int r = 11; r <= 20; ++r)
        expected += Address(r) + "\r\n";
    expected += "</邮箱>\r\n";
    EXPECT_EQ(FileBytes(QDir(AppPaths::exportDir()).filePath("stop.emt")), tavo::EncodeWireText(expected));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(QfyjFrmTest, TaskFileNamesAndWritesThatFail)
{
    WriteConfig("<发件人>front@hotel.test</发件人>");
    Open();
    Guests(2);
    window->EmailFile()->setText("task.txt");
    window->FileSave()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"邮件任务文件名，必须以EMT作为扩展名！"}));
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "注意");
    EXPECT_FALSE(QFile::exists(QDir(AppPaths::exportDir()).filePath("task.txt")));

    sink.calls.clear();
    // The three letters alone bring up no message, neither on saving nor on Enter.
    window->EmailFile()->setText("EMT");
    window->FileSave()->click();
    window->EmailFile_KeyDown(Qt::Key_Return);
    EXPECT_TRUE(sink.calls.isEmpty());

    window->EmailFile()->setText("task.txt");
    // Enter checks the name in the same way as saving does; Escape empties the field.
    window->EmailFile_KeyDown(Qt::Key_Return);
    EXPECT_EQ(sink.messageTexts(), QStringList({"邮件任务文件名，必须以EMT作为扩展名！"}));
    window->EmailFile_KeyDown(Qt::Key_Escape);
    EXPECT_EQ(window->EmailFile()->text(), "");

    // A folder that takes no writes: the old file stays as it was.
    sink.calls.clear();
    // A name with its full path is used as it is and not placed in the export folder.
    const QString path = root.filePath("keep.emt");
    WriteFileBytes(path, "<邮箱>old@hotel.test\r\n</邮箱>\r\n");
    window->EmailFile()->setText(path);
    {
        const tavo::test::FileSizeLimit full(1);
        // If the limit did not take hold, the save would replace the file and the test would not
        // cover the failure.
        ASSERT_TRUE(full.active());
        window->FileSave()->click();
    }
    EXPECT_EQ(sink.messageTexts(), QStringList({"不能生成文件:" + path}));
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "结果没有产生");
    EXPECT_EQ(FileBytes(path), QByteArray("<邮箱>old@hotel.test\r\n</邮箱>\r\n"));

    sink.calls.clear();
    const QString missing = root.filePath("no/such/folder/task.emt");
    window->EmailFile()->setText(missing);
    window->FileSave()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"不能生成文件:" + missing}));
}

TEST_F(QfyjFrmTest, ClearRemovesExactlyTheSelectedRows)
{
    WriteConfig("<发件人>front@hotel.test</发件人>");
    Open();
    Guests(5);
    FlexGrid& list = *window->EmailList();
    // The last row by itself is the edge of the list; the four rows before it must stay.
    list.SetRow(5);
    list.SetRowSel(5);
    window->Clear_cmd()->click();
    ASSERT_EQ(list.Rows(), 5);
    EXPECT_EQ(Address(4), "g04@hotel.test");
    EXPECT_EQ(window->EmailNum()->text(), "4");

    // Selected upwards from 3 to 2. Of g01 to g04 the middle two go, and the last one moves up to
    // row 2.
    list.SetRow(3);
    list.SetRowSel(2);
    window->Clear_cmd()->click();
    ASSERT_EQ(list.Rows(), 3);
    EXPECT_EQ(Address(1), "g01@hotel.test");
    EXPECT_EQ(Address(2), "g04@hotel.test");
}

TEST_F(QfyjFrmTest, BuildingTheListAndTheWindowsControls)
{
    WriteConfig("<发件人>front@hotel.test</发件人>");
    Open();
    EXPECT_EQ(window->windowTitle(), "群发电子邮件");
    EXPECT_FALSE(window->AutoReceive()->isEnabled());
    EXPECT_EQ(window->AutoReceive()->toolTip(), "当前发信方式不收取回信");

    Source({"联系人"}, {{"甲"}});
    window->MakeEmail()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"群发邮件,必须在原始文件中含有'邮箱'字段!"}));
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "请重新操作");
    window->SendEmail()->click();  // no list built: nothing happens
    // The one call is the message from MakeEmail before.
    EXPECT_EQ(sink.calls.size(), 1);

    Source({"邮箱", "联系人"}, {{"a@b.cn；wang@hotel.cn,li@hotel.cn", "甲"}, {"nobody", "乙"}});
    window->MakeEmail()->click();
    EXPECT_EQ(window->EmailNum()->text(), "2");
    EXPECT_EQ(Address(1), "wang@hotel.cn");
    EXPECT_EQ(Address(2), "li@hotel.cn");

    // An open placeholder in the subject disables the build.
    window->EmailZt()->setText("您好{联系人");
    EXPECT_FALSE(window->MakeEmail()->isEnabled());
    window->EmailZt()->setText("您好{联系人}");
    EXPECT_TRUE(window->MakeEmail()->isEnabled());

    // Attachments: Enter adds an existing file once, Esc removes it.
    const QString file = root.filePath("a.txt");
    WriteFileBytes(file, "x");
    QComboBox& fj = *window->EmailFj();
    // A path to no existing file is not added to the attachments.
    fj.setEditText(root.filePath("missing.txt"));
    window->EmailFj_KeyDown(Qt::Key_Return);
    EXPECT_EQ(fj.count(), 0);
    fj.setEditText(file);
    window->EmailFj_KeyDown(Qt::Key_Return);
    fj.setEditText(file);
    window->EmailFj_KeyDown(Qt::Key_Return);
    EXPECT_EQ(fj.count(), 1);
    EXPECT_EQ(fj.currentText(), file);  // already listed: the text stays
    window->EmailFj_KeyDown(Qt::Key_Escape);
    EXPECT_EQ(fj.count(), 0);
    EXPECT_EQ(fj.currentText(), "");
}

TEST_F(QfyjFrmTest, NoLoginWithoutTlsAndNoTlsWithAnUntrustedCertificate)
{
    SmtpFixture smtp;
    ASSERT_TRUE(smtp.start()) << smtp.error().toStdString();
    // Both cases set a user and a password file, so the client has to log in, and in both it must
    // give up before that. The expected message is a pattern because the first case depends on the
    // TLS library's error text.
    const struct {
        const char* name;
        QString mail;
        QRegularExpression message;
    } cases[] = {
        // The fixture's certificate is in no system store.
        {"system store",
         QStringLiteral("<服务器>127.0.0.1</服务器><端口>%1</端口><STARTTLS>1</STARTTLS><用户>mailer</用户>"
                        "<密码文件>mail.pw</密码文件><发件人>front@hotel.test</发件人>")
             .arg(smtp.port()),
         QRegularExpression("^\\d+\\D")},
        // Without STARTTLS the fixture offers no login.
        {"plain connection",
         QStringLiteral("<服务器>127.0.0.1</服务器><端口>%1</端口><STARTTLS>0</STARTTLS><用户>mailer</用户>"
                        "<密码文件>mail.pw</密码文件><发件人>front@hotel.test</发件人>")
             .arg(smtp.port()),
         QRegularExpression("^邮件服务器不提供PLAIN或LOGIN登录方式$")},
    };
    // One server serves both cases, so its log is checked once after the loop and covers the two
    // together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one message, so the one from the case before must go.
        sink.calls.clear();
        WriteConfig(c.mail);
        // A new window is opened after the settings have changed, and the guest list is then built
        // again in it.
        Open();
        Guests(3);
        Batches(2);
        window->SendEmail()->click();
        ASSERT_EQ(sink.of(Kind::Message).size(), 1);
        EXPECT_EQ(sink.of(Kind::Message)[0].title, "发送错误");
        EXPECT_TRUE(c.message.match(sink.of(Kind::Message)[0].text).hasMatch())
            << sink.of(Kind::Message)[0].text.toStdString();
        EXPECT_FALSE(sink.of(Kind::Message)[0].text.contains(SmtpFixture::kPassword));
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(Status(r), "") << r;
    }
    EXPECT_TRUE(smtp.log().filter(" AUTH ").isEmpty());
    // Without MAIL no envelope was even begun, so the client did not fall back to sending without
    // a login.
    EXPECT_TRUE(smtp.log().filter(" MAIL ").isEmpty());
    EXPECT_TRUE(smtp.messages().isEmpty());
}
