// Secrets never show in traces and logs.
#include "shared/protocol/SecretMask.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

// One input with the exact output expected for it; the name is printed when the two differ.
struct MaskCase {
    const char* name;
    QString text;
    QString masked;
};

TEST(MaskSecrets, HidesEveryPasswordValue)
{
    // The mask replaces the content and keeps both tags, so 0123ABCD and an empty password come
    // out as the same three stars. Without a closing tag the end of the secret is unknown, so the
    // rest of the text goes too: "secret and more" becomes ***. The bare word 密码 inside another
    // element and an unfinished tag at the end of the text stay as they are.
    const MaskCase cases[] = {
        {"login digest", QStringLiteral("<用户名>ZHANG</用户名>\r\n<密码>0123ABCD</密码>\r\n<MAC地址>1</MAC地址>"),
         QStringLiteral("<用户名>ZHANG</用户名>\r\n<密码>***</密码>\r\n<MAC地址>1</MAC地址>")},
        {"two records", QStringLiteral("<A><密码>x</密码></A><B><密码>yy</密码></B>"),
         QStringLiteral("<A><密码>***</密码></A><B><密码>***</密码></B>")},
        {"empty password still shows the mask", QStringLiteral("<密码></密码>"), QStringLiteral("<密码>***</密码>")},
        {"never closed: masked to the end", QStringLiteral("a<密码>secret and more"), QStringLiteral("a<密码>***")},
        {"no element", QStringLiteral("ZHANG:记录设定客房.rvl"), QStringLiteral("ZHANG:记录设定客房.rvl")},
        {"the field name as a value is no element", QStringLiteral("<对象>密码</对象><密码"),
         QStringLiteral("<对象>密码</对象><密码")},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.name;
}

TEST(SecretMasker, APasswordCutAnywhereAcrossPiecesNeverShows)
{
    const QString text = QStringLiteral("<命令>登录</命令>\r\n<用户名>ZHANG</用户名>\r\n<密码>9F86D081884C</密码>\r\n<x>1</x>");
    const QString expected = MaskSecrets(text);
    // The expected text comes from MaskSecrets itself. If that let the digest through, the
    // comparisons below would accept two equal leaks, so the test stops here first.
    ASSERT_FALSE(expected.contains(QStringLiteral("9F86")));
    // Every cut into two pieces and into single characters.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        SecretMasker masker;
        QString shown = masker.feed(text.left(cut));
        // The 9 occurs once in the text, as the first character of the digest. Finding it in the
        // first piece means that part of the password was shown before the second piece arrived.
        EXPECT_FALSE(shown.contains(QLatin1Char('9')) && cut > text.indexOf(QStringLiteral("9F86"))) << cut;
        shown += masker.feed(text.mid(cut));
        shown += masker.flush();
        EXPECT_EQ(shown, expected) << "cut at " << cut;
    }
    SecretMasker masker;
    QString shown;
    for (QChar c : text) {
        // No piece holds a whole tag here, so the masker has to remember between calls both a
        // partly read tag and that it is inside the element. F occurs in the digest alone, so one
        // F in any piece is a leak.
        const QString piece = masker.feed(QString(c));
        EXPECT_FALSE(piece.contains(QLatin1Char('F'))) << "a digest character leaked";
        shown += piece;
    }
    EXPECT_EQ(shown + masker.flush(), expected);
}

TEST(SecretMasker, MasksEachElementItIsGivenWhereverThePiecesAreCut)
{
    const QString text = QStringLiteral("<命令>登录</命令>\r\n<用户名>Sw0rdfish</用户名>\r\n<密码>9F86</密码>\r\n"
                                        "<MAC地址>1</MAC地址><用户名></用户名>");
    const QString expected = QStringLiteral("<命令>登录</命令>\r\n<用户名>***</用户名>\r\n<密码>***</密码>\r\n"
                                            "<MAC地址>1</MAC地址><用户名>***</用户名>");
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        SecretMasker masker({QStringLiteral("密码"), QStringLiteral("用户名")});
        QString shown = masker.feed(text.left(cut));
        shown += masker.feed(text.mid(cut));
        EXPECT_EQ(shown + masker.flush(), expected) << "cut at " << cut;
    }
    // The default masks only passwords.
    SecretMasker passwords;
    EXPECT_EQ(passwords.feed(text) + passwords.flush(), MaskSecrets(text));
    EXPECT_TRUE(MaskSecrets(text).contains(QStringLiteral("Sw0rdfish")));
}

TEST(SecretMasker, HoldsBackOnlyWhatMayStartATag)
{
    SecretMasker masker;
    EXPECT_EQ(masker.feed(QStringLiteral("<CmdID:001>")), QStringLiteral("<CmdID:001>"));
    // The end of this piece may be the start of a 密码 tag, so it is kept until the x of the next
    // piece rules that out and both come back together. A lone opening bracket at the end of the
    // input comes out through flush, without which it would be lost.
    EXPECT_EQ(masker.feed(QStringLiteral("abc<密")), QStringLiteral("abc"));
    EXPECT_EQ(masker.feed(QStringLiteral("x>")), QStringLiteral("<密x>"));
    EXPECT_EQ(masker.feed(QStringLiteral("<")), QString());
    EXPECT_EQ(masker.flush(), QStringLiteral("<"));
}

}  // namespace
}  // namespace tavo
