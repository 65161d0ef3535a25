// Who a guest block names, as a clerk compares two registrations: the same
// guest typed with other letter case, full-width letters or other blanks is
// one person to every comparison the check-in makes (registered again in his
// room, found standing in another, listed by his folio, his told digest).
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/GuestIdentity.h"
#include "shared/text/TaggedText.h"
#include "tests/support/SourceScan.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

QString Block(const QString& name, const QString& kind, const QString& number)
{
    QString block = tavo::ClientTag::SetTagValue(QString(), QStringLiteral("客人姓名"), name);
    block = tavo::ClientTag::SetTagValue(block, QStringLiteral("证件种类"), kind);
    return tavo::ClientTag::SetTagValue(block, QStringLiteral("证件号码"), number);
}

}  // namespace

TEST(GuestIdentity, OneGuestTypedAnotherWayIsOnePersonToEveryComparison)
{
    const QString passport = QStringLiteral("外国护照");
    const struct {
        const char* name;
        QString a, b;  // name and number of each
        QString aNumber, bNumber;
        bool same;
    } cases[] = {
        {"the same", QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral("E2002"), QStringLiteral("E2002"), true},
        {"the number's letter case", QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral("e2002"),
         QStringLiteral("E2002"), true},
        {"a full-width number", QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral("Ｅ２００２"),
         QStringLiteral("E2002"), true},
        {"blanks inside the number", QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral(" E 20 02"),
         QStringLiteral("E2002"), true},
        {"the name's letter case", QStringLiteral("Zhao Liu"), QStringLiteral("ZHAO LIU"), QStringLiteral("E2002"),
         QStringLiteral("E2002"), true},
        {"a run of blanks between Latin words", QStringLiteral("Zhao   Liu "), QStringLiteral(" zhao liu"),
         QStringLiteral("E2002"), QStringLiteral("E2002"), true},
        {"a full-width Latin name and its ideographic blank", QStringLiteral("Ｚｈａｏ　Ｌｉｕ"),
         QStringLiteral("Zhao Liu"), QStringLiteral("E2002"), QStringLiteral("E2002"), true},
        {"blanks beside Chinese characters", QStringLiteral("赵 六"), QStringLiteral("赵六"), QStringLiteral("E2002"),
         QStringLiteral("E2002"), true},
        {"a Chinese name beside a Latin one", QStringLiteral("Anna 赵"), QStringLiteral("anna赵"),
         QStringLiteral("E2002"), QStringLiteral("E2002"), true},
        {"Latin words run together", QStringLiteral("ZhaoLiu"), QStringLiteral("Zhao Liu"), QStringLiteral("E2002"),
         QStringLiteral("E2002"), false},
        {"another number", QStringLiteral("赵六"), QStringLiteral("赵六"), QStringLiteral("E2002"),
         QStringLiteral("E2003"), false},
        {"another name", QStringLiteral("赵六"), QStringLiteral("赵七"), QStringLiteral("E2002"),
         QStringLiteral("E2002"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = Block(c.a, passport, c.aNumber);
        const QString b = Block(c.b, passport, c.bNumber);
        EXPECT_EQ(SamePerson(a, b), c.same);
        EXPECT_EQ(SamePerson(b, a), c.same);
        EXPECT_EQ(CheckInGuestDigest(a) == CheckInGuestDigest(b), c.same);
        const bool sameName = NormalGuestName(c.a) == NormalGuestName(c.b);
        EXPECT_EQ(SameGuestName(a, b), sameName);
        EXPECT_EQ(ListsGuestName({QStringLiteral("钱八"), c.b}, c.a), sameName);
    }
    // Another kind of document is another person's; a block without a name
    // is nobody.
    EXPECT_FALSE(SamePerson(Block(QStringLiteral("赵六"), passport, QStringLiteral("E2002")),
                            Block(QStringLiteral("赵六"), QStringLiteral("身份证"), QStringLiteral("E2002"))));
    EXPECT_FALSE(SamePerson(Block(QString(), passport, QStringLiteral("E2002")),
                            Block(QString(), passport, QStringLiteral("E2002"))));
    EXPECT_FALSE(SameGuestName(Block(QStringLiteral(" "), passport, QString()), Block(QString(), passport, QString())));
    EXPECT_TRUE(CheckInGuestDigest(Block(QString(), passport, QString())).isEmpty());
}

// Every place the check-in reads a guest's name or document out of a block
// is listed with what it does with it: a comparison of two guests goes
// through GuestIdentity.h (SamePerson, SameGuestName, ListsGuestName,
// CheckInGuestDigest); the others only show or pass the name on. A read
// not listed (or a listed one changed) fails until it is judged here.
TEST(GuestIdentity, EveryReadOfAGuestsIdentityInTheCheckInIsKnown)
{
    const QMap<QString, QString> known{
        {QStringLiteral("names.append(tavo::TrimBlanks(tavo::GetTagValue(guest.second, QStringLiteral(\"客人姓名\"))));"),
         QStringLiteral("NamesOf: the names the clerk is told")},
        {QStringLiteral("const QString guest = tavo::GetTagValue(block, QStringLiteral(\"客人姓名\"));"),
         QStringLiteral("a guest whose photo could not be sent, named")},
        {QStringLiteral("const QString guest = tavo::TrimBlanks(tavo::GetTagValue(block, QStringLiteral(\"客人姓名\")));"),
         QStringLiteral("askAgain: the name in the question, and passed to guestStanding (ListsGuestName)")},
        {QStringLiteral("const QString name = tavo::GetTagValue(block, QStringLiteral(\"客人姓名\"));"),
         QStringLiteral("listedElsewhere: passed to ListsGuestName")},
    };
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    QStringList unknown;
    int found = 0;
    for (const QString& file : {QStringLiteral("client/frontdesk/rules/CheckInCommit.cpp"),
                                QStringLiteral("client/frontdesk/rules/CheckInKept.cpp")}) {
        ASSERT_TRUE(sources.contains(file)) << file.toStdString();
        for (const QString& line : sources.value(file).split(QLatin1Char('\n'))) {
            const QString code = line.trimmed();
            if (code.startsWith(QLatin1String("//")))
                continue;
            if (!code.contains(QStringLiteral("客人姓名")) && !code.contains(QStringLiteral("证件号码")) &&
                !code.contains(QStringLiteral("证件种类")))
                continue;
            ++found;
            if (!known.contains(code))
                unknown.append(file + QLatin1String(": ") + code);
        }
    }
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(found, known.size());
}
