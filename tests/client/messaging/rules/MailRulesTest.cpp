// Mass e-mail rules without a server: address pieces and checks, the message
// builder, the password file and the mail task file.
#include "client/core/AppPaths.h"
#include "client/messaging/rules/MailAddress.h"
#include "client/messaging/rules/MailPasswordFile.h"
#include "client/messaging/rules/MailTaskFile.h"
#include "client/messaging/rules/MailTransport.h"
#include "client/messaging/rules/MimeBuilder.h"
#include "client/messaging/rules/SmtpTransport.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MailText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hostra;
using tavo::test::DecodeMimeWords;
using tavo::test::MailHeaderLines;

namespace {

// A failed ASSERT here leaves only this helper; the calling test is marked failed but runs on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so the result alone doesn't tell a missing file from
// an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(MailAddress, CellsAreCutIntoAddresses)
{
    const struct {
        const char* cell;
        QStringList addresses;
    } cases[] = {
        {"wang@hotel.cn；li@hotel.cn", {"wang@hotel.cn", "li@hotel.cn"}},
        {" ab@b.cnx , ab@c.cn:x@y.com，q@w.org.cn", {"ab@b.cnx", "q@w.org.cn"}},  // 7 characters drop
        {"no-at-sign-here.cn;  ", {}},
        {"dup@hotel.cn dup@hotel.cn", {"dup@hotel.cn", "dup@hotel.cn"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmailCellAddresses(QString::fromUtf8(c.cell)), c.addresses) << c.cell;
}

TEST(MailAddress, ASourceRowMatchesAWholePieceOnly)
{
    const QStringList cells = {"wangli@hotel.test", "li@hotel.test；zhao@hotel.test", "Li@hotel.test"};
    EXPECT_EQ(FindEmailSource(cells, "wangli@hotel.test"), 0);
    EXPECT_EQ(FindEmailSource(cells, "li@hotel.test"), 1);  // not the earlier, longer address
    EXPECT_EQ(FindEmailSource(cells, "zhao@hotel.test"), 1);
    EXPECT_EQ(FindEmailSource(cells, "Li@hotel.test"), 2);  // case-sensitive
    EXPECT_EQ(FindEmailSource(cells, "i@hotel.test"), -1);
    EXPECT_EQ(FindEmailSource(cells, ""), -1);
}

// An address goes into SMTP command lines and headers between angle brackets, so a line break, a
// bracket or a quote could end it early. The length limit is 254: "a@" plus 252 letters passes,
// and one letter more fails.
TEST(MailAddress, OnlyPlainAddressesReachTheEnvelope)
{
    const struct {
        QString address;
        bool plain;
    } cases[] = {
        {"guest@hotel.test", true},
        {"a.b+c_d@mail.hotel.test", true},
        {"-oX@hotel.test", false},
        {"two@@hotel.test", false},
        {"a@b@hotel.test", false},
        {"nohotel.test", false},
        {"@hotel.test", false},
        {"guest@", false},
        {"gu est@hotel.test", false},
        {"guest@hotel.test\r\nRCPT TO:<x@y.z>", false},
        {"gu<est@hotel.test", false},
        {"gu\"est@hotel.test", false},
        {"guest@hotel.test;", false},
        {"gu\\est@hotel.test", false},
        {"王@hotel.test", false},
        {"a@" + QString(253, QLatin1Char('h')), false},  // 255 characters
        {"a@" + QString(252, QLatin1Char('h')), true},   // 254 characters
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainAddress(c.address), c.plain) << c.address.toStdString();
}

TEST(MimeBuilder, SubjectIsEncodedAndCannotAddHeaders)
{
    EXPECT_EQ(MimeBuilder::EncodeSubject("Room 101"), "Room 101");
    // CR, LF and tab each become one blank, so the CR LF leaves two blanks before "Bcc:", which
    // stays part of the subject text.
    EXPECT_EQ(MimeBuilder::EncodeSubject("a\r\nBcc: y@hotel.test\tz"), "a  Bcc: y@hotel.test z");

    MailMessage message;
    message.from = "front@hotel.test";
    message.fromName = "前台";
    message.to = "guest@hotel.test";
    // The thirty added characters take 90 bytes in UTF-8 and 120 in base64, too long for one
    // encoded word, so the builder has to split the subject. The pieces must still decode to the
    // whole text.
    message.subject = QString("会议通知：x\r\nBcc: y@hotel.test") + QString(30, QChar(u'长'));
    message.body = "第一行\n.第二行\n";
    // A fixed time with a fixed offset makes the Date header and the start of the Message-ID
    // predictable.
    const QByteArray mail = MimeBuilder(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::OffsetFromUTC, 8 * 3600))
                                .build(message);
    const QStringList headers = MailHeaderLines(mail);
    const QStringList subjects = headers.filter(QRegularExpression("^Subject:"));
    ASSERT_EQ(subjects.size(), 1);
    // mid(9) skips "Subject: "; for the sender below, mid(6) skips "From: ".
    EXPECT_EQ(DecodeMimeWords(subjects[0].mid(9)), "会议通知：x  Bcc: y@hotel.test" + QString(30, QChar(u'长')));
    EXPECT_TRUE(headers.filter(QRegularExpression("^Bcc:", QRegularExpression::CaseInsensitiveOption)).isEmpty());
    // Splitting at LF leaves the CR on each line, so 79 here means at most 78 characters of text,
    // the line length recommended for mail.
    for (const QByteArray& line : mail.split('\n'))
        EXPECT_LE(line.size(), 79) << line.constData();
    EXPECT_TRUE(headers.contains("Date: Wed, 04 Mar 2026 05:06:07 +0800"));
    EXPECT_TRUE(headers.contains("To: <guest@hotel.test>"));
    // The time stamp and the sender's domain are fixed; the part between them is matched loosely
    // because it may differ from run to run.
    EXPECT_EQ(headers.filter(QRegularExpression("^Message-ID: <20260304050607\\..+@hotel\\.test>$")).size(), 1);
    EXPECT_TRUE(headers.contains("MIME-Version: 1.0"));
    const QStringList from = headers.filter(QRegularExpression("^From:"));
    ASSERT_EQ(from.size(), 1);
    EXPECT_EQ(DecodeMimeWords(from[0].mid(6)), "前台");
    EXPECT_TRUE(from[0].endsWith("<front@hotel.test>"));
    // The body: UTF-8 in base64, its lines ended by CR LF.
    const QByteArray body = mail.mid(mail.indexOf("\r\n\r\n") + 4);
    // The first blank line ends the headers, and all after it is the body. The message was given
    // bare LF line ends, so the CR LF found here comes from the builder.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body)), "第一行\r\n.第二行\r\n");
    EXPECT_FALSE(mail.contains("multipart"));
}

TEST(MimeBuilder, AttachmentsAreBase64WithTheirNames)
{
    QTemporaryDir dir;
    QByteArray data;
    // 7 and 256 share no factor, so the first 256 steps already produce every byte value,
    // including NUL, CR and LF. Any conversion of the attachment as text would show.
    for (int i = 0; i < 1000; ++i)
        data += char(i * 7);
    const QString path = dir.filePath("价目表.bin");
    WriteBytes(path, data);
    MailMessage message{"front@hotel.test", "", "guest@hotel.test", "Hi", "body", {path}};
    MimeBuilder builder(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const QByteArray mail = builder.build(message);
    ASSERT_TRUE(builder.error().isEmpty());
    EXPECT_TRUE(mail.contains("Content-Type: multipart/mixed; boundary="));
    const QByteArray disposition = "Content-Disposition: attachment; filename*=UTF-8''";
    const qsizetype at = mail.indexOf(disposition);
    ASSERT_GE(at, 0);
    const qsizetype nameEnd = mail.indexOf("\r\n", at);
    // The name is percent-encoded UTF-8 and runs from the end of the fixed header text to the end
    // of that line.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(mail.mid(at + disposition.size(),
                                                                          nameEnd - at - disposition.size()))),
              "价目表.bin");
    const qsizetype start = mail.indexOf("\r\n\r\n", at) + 4;
    // Base64 has no hyphen in its alphabet, so the first "--" after the content begins the closing
    // boundary. The line breaks left in the slice are skipped by fromBase64.
    const qsizetype end = mail.indexOf("--", start);
    EXPECT_EQ(QByteArray::fromBase64(mail.mid(start, end - start)), data);

    message.attachments = {dir.filePath("missing.bin")};
    // An unreadable attachment fails the whole message: the result is empty and error() names the
    // path, rather than a mail going out without the file.
    EXPECT_TRUE(builder.build(message).isEmpty());
    EXPECT_EQ(builder.error(), "不能读取附件:" + dir.filePath("missing.bin"));
}

// In SMTP a line holding only a dot ends the message data, so each line that starts with a dot
// gets one more. Text without a final line end is given one. CanonicalLines turns a lone LF or a
// lone CR into CR LF.
TEST(SmtpTransport, DotStuffingKeepsTheDataOpen)
{
    EXPECT_EQ(SmtpTransport::DotStuff(".a\r\nb\r\n.\r\n..c"), "..a\r\nb\r\n..\r\n...c\r\n");
    EXPECT_EQ(MimeBuilder::CanonicalLines("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd\r\n");
}

// The mode is set explicitly because the one a new file gets depends on the umask. Any read or
// write right for group or others makes the file unusable, while 0400 is enough since the client
// only reads it. The line end after the password is not part of it.
TEST(MailPasswordFile, OnlyAPrivateRegularFileIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mail.pw");
    WriteBytes(path, "s3cret\n");
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(ReadMailPassword(path), QString("s3cret"));

    const QString openToOthers = "邮件密码文件只能由本人读写，请将权限设为600（chmod 600）：" + path;
    // Others who may change the file may put in a password of their own.
    for (const mode_t mode : {0640, 0604, 0644, 0620, 0602, 0622}) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_FALSE(ReadMailPassword(path)) << std::oct << mode;
        EXPECT_EQ(MailPasswordFileError(path), openToOthers) << std::oct << mode;
    }
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0400), 0);
    EXPECT_EQ(ReadMailPassword(path), QString("s3cret"));
    const QString missing = dir.filePath("missing.pw");
    EXPECT_FALSE(ReadMailPassword(missing));
    EXPECT_EQ(MailPasswordFileError(missing), "邮件密码文件不存在或无法使用：" + missing);
    EXPECT_FALSE(ReadMailPassword(dir.path()));  // a folder
    EXPECT_FALSE(ReadMailPassword(QString()));

    // A private file of another user: only a client run as root could read
    // it at all.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // Mode 0600 was accepted above, so the changed owner is the only reason left to refuse the
        // file. Root can open it whatever its mode, hence the check on the owner itself.
        EXPECT_FALSE(ReadMailPassword(path));
        EXPECT_EQ(MailPasswordFileError(path), "邮件密码文件必须属于运行本程序的用户，权限设为600（chmod 600）：" + path);
    }
}

TEST(MailTransport, RelativeNamesAndTheDefaultOutbox)
{
    QTemporaryDir dir;
    // The root and the configuration file are static state shared by the whole test program. The
    // last two lines of this test reset them; without that, later tests would work with a deleted
    // folder.
    AppPaths::setRootForTests(dir.path());
    AppPaths::setConfigFileInUse(dir.filePath("etc/Hotel.Cfg"));
    MailSettings settings;
    settings.passwordFile = "mail.pw";
    // A relative password file is looked up beside the configuration file in use, not in the
    // working folder. Only the path is worked out, so neither file has to exist.
    EXPECT_EQ(PasswordFilePath(settings), QDir(dir.filePath("etc")).filePath("mail.pw"));
    settings.passwordFile = "/abs/mail.pw";
    EXPECT_EQ(PasswordFilePath(settings), "/abs/mail.pw");
    EXPECT_EQ(OutboxFolder(settings), QDir(AppPaths::exportDir()).filePath("发件箱"));
    settings.outbox = "/srv/out";
    EXPECT_EQ(OutboxFolder(settings), "/srv/out");
    EXPECT_NE(MakeMailTransport(settings)->description().indexOf("/srv/out"), -1);
    // The server name decides the transport: without one mail goes to the outbox folder, and with
    // one SMTP is used even though the outbox is still set.
    settings.server = "smtp.hotel.test";
    EXPECT_NE(MakeMailTransport(settings)->description().indexOf("smtp.hotel.test"), -1);
    AppPaths::setConfigFileInUse(QString());
    AppPaths::setRootForTests(QString());
}

// Blanks around the name are trimmed before its length is checked, so "  EMT  " counts as three
// characters and is too short. Only the last three letters are compared, in any case and without
// asking for a dot, which is why "xemt" is valid.
TEST(MailTaskFile, NamesMustEndInEmt)
{
    const struct {
        const char* name;
        MailTaskName result;
    } cases[] = {
        {"task.emt", MailTaskName::Valid},   {"TASK.EMT", MailTaskName::Valid},
        {" a.Emt ", MailTaskName::Valid},    {"task.txt", MailTaskName::WrongExtension},
        {"emt", MailTaskName::TooShort},     {"  EMT  ", MailTaskName::TooShort},
        {"", MailTaskName::TooShort},        {"xemt", MailTaskName::Valid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckMailTaskName(c.name), c.result) << c.name;
}

// Elements are joined by CR LF with none after the last. Inside the attachment and address
// elements every entry ends with its own CR LF, so the closing tag starts a new line. An element
// without content is left out together with its tags.
TEST(MailTaskFile, ElementsInOrderAndEmptyOnesLeftOut)
{
    MailTask task{"D:\\list.txt", "您好{联系人}", "第一行\r\n第二行", {"/a/b.doc"}, {"a@hotel.test", "b@hotel.test"}};
    EXPECT_EQ(MailTaskText(task), "<原信息文件>D:\\list.txt</原信息文件>\r\n<主题>您好{联系人}</主题>\r\n"
                                  "<正文>第一行\r\n第二行</正文>\r\n<附件>/a/b.doc\r\n</附件>\r\n"
                                  "<邮箱>a@hotel.test\r\nb@hotel.test\r\n</邮箱>");
    MailTask sparse{"list.txt", "", "正文", {}, {}};
    EXPECT_EQ(MailTaskText(sparse), "<原信息文件>list.txt</原信息文件>\r\n<正文>正文</正文>");

    QTemporaryDir dir;
    const QString path = dir.filePath("task.emt");
    ASSERT_TRUE(SaveMailTaskFile(path, task));
    // The saved file has one CR LF more than MailTaskText returns and is in the wire encoding, not
    // UTF-8.
    EXPECT_EQ(ReadBytes(path), tavo::EncodeWireText(MailTaskText(task) + "\r\n"));

    // A write that fails leaves the earlier file as it was.
    const QByteArray before = ReadBytes(path);
    {
        const tavo::test::FileSizeLimit full(1);
        // Without the limit in force the save could succeed and the check below would say nothing
        // about a failed write. The inner block confines the limit to this one save.
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(SaveMailTaskFile(path, sparse));
    }
    EXPECT_EQ(ReadBytes(path), before);
}
