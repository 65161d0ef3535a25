// The request builder's guard and the masking of secrets in traces.
#include "client/core/RequestBuilder.h"
#include "shared/protocol/SecretMask.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace hostra;
using tavo::MaskSecrets;
using tavo::SecretMasker;

TEST(RequestBuilder, WritesTheCommandAndEachArgumentOnItsOwnLine)
{
    RequestBuilder r(QStringLiteral("修改记录"));
    r.arg(QStringLiteral("库文件名"), QStringLiteral("a.rvl")).arg(QStringLiteral("记录值"), QStringLiteral("<姓名>张</姓名>"));
    EXPECT_FALSE(r.refused());
    // The value goes in as it stands, inner tags included and nothing escaped. That is why a value
    // with protocol markers has to be refused.
    EXPECT_EQ(r.text(), QStringLiteral("<命令>修改记录</命令>\r\n<库文件名>a.rvl</库文件名>\r\n<记录值><姓名>张</姓名></记录值>\r\n"));
}

TEST(RequestBuilder, RefusesProtocolMarkersAndTheArgumentsOwnClosingTag)
{
    const QString refused[] = {
        QStringLiteral("x<命令>y"),      QStringLiteral("</命令>"),      QStringLiteral("a<命令流水号>"),
        QStringLiteral("</命令流水号>b"), QStringLiteral("<CmdID:001>"), QStringLiteral("x</CmdID:001>"),
        QStringLiteral("v</记录值>"),
    };
    for (const QString& value : refused) {
        // A new builder for each value, so a refusal can only come from the value at hand.
        RequestBuilder r(QStringLiteral("修改记录"));
        r.arg(QStringLiteral("记录值"), value);
        EXPECT_TRUE(r.refused()) << value.toStdString();
    }
    // Tags of other elements, and near misses, are ordinary record text.
    const QString accepted[] = {QStringLiteral("<记录>k</记录>"), QStringLiteral("<命令x>"), QStringLiteral("CmdID:1"),
                                QStringLiteral("<记录值>")};
    // An opening 记录值 tag can't end the value early, so it passes where the closing one is refused.
    // <命令x> only begins like a marker, and CmdID:1 lacks the bracket.
    for (const QString& value : accepted) {
        RequestBuilder r(QStringLiteral("修改记录"));
        r.arg(QStringLiteral("记录值"), value);
        EXPECT_FALSE(r.refused()) << value.toStdString();
    }
    RequestBuilder raw(QStringLiteral("字段查找"));
    // Text added through raw is checked as well. The marker here has no closing bracket, so its
    // beginning is enough for a refusal.
    raw.raw(QStringLiteral("<记录查询条件><00>x</00></记录查询条件><CmdID:1"));
    EXPECT_TRUE(raw.refused());
}

TEST(TraceMask, EveryPasswordValueBecomesStars)
{
    EXPECT_EQ(MaskSecrets(QStringLiteral("<用户名>A</用户名>\r\n<密码>0123ABCD</密码>\r\n<MAC地址>1</MAC地址>")),
              QStringLiteral("<用户名>A</用户名>\r\n<密码>***</密码>\r\n<MAC地址>1</MAC地址>"));
    // An empty password gets the same three stars, so a trace shows neither the length of a
    // password nor whether there is one.
    EXPECT_EQ(MaskSecrets(QStringLiteral("<A><密码>x</密码></A><B><密码></密码></B>")),
              QStringLiteral("<A><密码>***</密码></A><B><密码>***</密码></B>"));
    EXPECT_EQ(MaskSecrets(QStringLiteral("no secret <密")), QStringLiteral("no secret <密"));
    // With no closing tag, everything after the opening one is masked, as the rest may still be
    // part of the password.
    EXPECT_EQ(MaskSecrets(QStringLiteral("<密码>cut off")), QStringLiteral("<密码>***"));
}

TEST(TraceMask, ASecretDividedBetweenArrivalsNeverShows)
{
    const QString text = QStringLiteral("<CmdID:001><ADMIN><姓名>张</姓名><密码>s3cr3t</密码></ADMIN></CmdID:001>");
    const QString expected = MaskSecrets(text);
    // i and j are two cuts that divide the text into three arrivals. The loops try each pair,
    // including equal cuts and cuts at the ends, which feed empty pieces.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        for (qsizetype j = i; j <= text.size(); ++j) {
            SecretMasker m;
            // The masker carries state from one piece to the next. A braced list is evaluated from
            // left to right, so the feeds run in order and flush comes last with whatever was held
            // back.
            const QStringList pieces = {m.feed(text.left(i)), m.feed(text.mid(i, j - i)), m.feed(text.mid(j)), m.flush()};
            EXPECT_EQ(pieces.join(QString()), expected) << i << "," << j;
            // Each piece is also checked alone, because it may be written to a trace before the
            // next one arrives. The two-letter parts catch a fragment of s3cr3t, not just the
            // whole word.
            for (const QString& piece : pieces)
                EXPECT_FALSE(piece.contains(QStringLiteral("s3")) || piece.contains(QStringLiteral("cr")) ||
                             piece.contains(QStringLiteral("3t")))
                    << i << "," << j;
        }
    }
}
