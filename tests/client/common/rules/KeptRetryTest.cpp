// The one rule for a kept write and a later click: only the clerk's retry
// of the same record (number and moment aside; a swipe of the same
// employee and direction within the repeat interval) is taken for it, and
// an entry that does not carry the digest (an older file) is no retry.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hostra;

namespace {

const QString kPosting = QStringLiteral(
    "<序号>3</序号>\r\n<日期>2027-03-10</日期>\r\n<时间>12:01:07</时间>\r\n<费用名称>中餐</费用名称>\r\n<金额>80.00</金额>");

QString With(const QString& record, const QString& tag, const QString& value)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype a = record.indexOf(open);
    const qsizetype c = record.indexOf(close, a);
    return record.left(a + open.size()) + value + record.mid(c);
}

QStringList PostingTags() { return NumberAndMomentTags(QStringLiteral("序号")); }

}  // namespace

TEST(KeptRetryTest, TheRetryDigestIgnoresOnlyTheBlankedTags)
{
    const QString digest = RetryDigest(kPosting, PostingTags());
    ASSERT_FALSE(digest.isEmpty());
    struct Case {
        const char* what;
        QString record;
        bool same;
    };
    const Case cases[] = {
        {"another number", With(kPosting, QStringLiteral("序号"), QStringLiteral("4")), true},
        {"another day", With(kPosting, QStringLiteral("日期"), QStringLiteral("2027-03-11")), true},
        {"another moment", With(kPosting, QStringLiteral("时间"), QStringLiteral("18:00:00")), true},
        {"blanks at either end", QStringLiteral("  ") + kPosting + QStringLiteral("\r\n"), true},
        {"another amount", With(kPosting, QStringLiteral("金额"), QStringLiteral("30.00")), false},
        {"another charge", With(kPosting, QStringLiteral("费用名称"), QStringLiteral("酒水")), false},
        {"an element more", kPosting + QStringLiteral("\r\n<备注>加床</备注>"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryDigest(c.record, PostingTags()) == digest, c.same) << c.what;
    // Nothing blanked: the number tells the records apart.
    EXPECT_NE(RetryDigest(kPosting, {}), RetryDigest(With(kPosting, QStringLiteral("序号"), QStringLiteral("4")), {}));
    // Not the value's own digest: the file cannot be used to tell the value.
    EXPECT_NE(digest, ValueDigest(kPosting));
    // An empty record (a deletion) and a record of blanked tags only match
    // nothing.
    EXPECT_TRUE(RetryDigest(QString(), PostingTags()).isEmpty());
    EXPECT_TRUE(RetryDigest(QStringLiteral("<序号>1</序号><日期>2027-03-10</日期>"), PostingTags()).isEmpty());
}

// A tag named with its outer element is blanked at that depth only.
TEST(KeptRetryTest, ANestedTagIsBlankedWhereItsPathPoints)
{
    const QString record = QStringLiteral("<日期>2027-03-10</日期><信用><日期>2027-04-01</日期><额度>500</额度></信用>");
    const QStringList inner{QStringLiteral("信用/日期")};
    const QString digest = RetryDigest(record, inner);
    // The inner date is no part of the record's identity...
    EXPECT_EQ(RetryDigest(QStringLiteral("<日期>2027-03-10</日期><信用><日期>2028-01-01</日期><额度>500</额度></信用>"), inner),
              digest);
    // ...the outer one still is, and so is the rest of the inner block.
    EXPECT_NE(RetryDigest(QStringLiteral("<日期>2027-03-11</日期><信用><日期>2027-04-01</日期><额度>500</额度></信用>"), inner),
              digest);
    EXPECT_NE(RetryDigest(QStringLiteral("<日期>2027-03-10</日期><信用><日期>2027-04-01</日期><额度>600</额度></信用>"), inner),
              digest);
    // A path whose outer element is missing changes nothing.
    EXPECT_EQ(RetryDigest(record, {QStringLiteral("担保/日期")}), RetryDigest(record, {}));
}

TEST(KeptRetryTest, OnlyAnEntryWithTheSameDigestIsARetry)
{
    const QString digest = RetryDigest(kPosting, PostingTags());
    KeptWrite kept;
    kept.retryDigest = digest;
    EXPECT_TRUE(IsRetryOf(kept, digest));
    EXPECT_FALSE(IsRetryOf(kept, RetryDigest(With(kPosting, QStringLiteral("金额"), QStringLiteral("30.00")), PostingTags())));
    EXPECT_FALSE(IsRetryOf(kept, QString()));
    // An owner that sets none, or an entry of an older file: no click's retry.
    KeptWrite unset;
    EXPECT_FALSE(IsRetryOf(unset, digest));
    EXPECT_FALSE(IsRetryOf(unset, QString()));
}

TEST(KeptRetryTest, ASwipeIsARetryOnlyOfTheSameEmployeeAndDirectionWithinTheInterval)
{
    const QDateTime event(QDate(2027, 3, 10), QTime(8, 0, 3));
    KeptWrite kept;
    kept.subject = QStringLiteral("0001:in");
    struct Case {
        const char* what;
        QString subject;
        QDateTime at;
        bool retry;
    };
    const Case cases[] = {
        {"at once", kept.subject, event.addSecs(5), true},
        {"at the end of the interval", kept.subject, event.addSecs(kSwipeRetrySeconds), true},
        {"a clock set back a little", kept.subject, event.addSecs(-20), true},
        {"past the interval", kept.subject, event.addSecs(kSwipeRetrySeconds + 1), false},
        {"at noon", kept.subject, QDateTime(QDate(2027, 3, 10), QTime(12, 5, 0)), false},
        {"the next day", kept.subject, event.addDays(1), false},
        {"another direction", QStringLiteral("0001:out"), event.addSecs(5), false},
        {"another employee", QStringLiteral("0002:in"), event.addSecs(5), false},
        {"no time", kept.subject, QDateTime(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSwipeRetryOf(kept, c.subject, event, c.at), c.retry) << c.what;
    EXPECT_EQ(kSwipeRetrySeconds, 300);
    EXPECT_FALSE(IsSwipeRetryOf(kept, kept.subject, QDateTime(), event));
    KeptWrite unnamed;
    EXPECT_FALSE(IsSwipeRetryOf(unnamed, QString(), event, event));
}

TEST(KeptRetryTest, ARetryTakenIsToldAsNotStoredAgain)
{
    EXPECT_EQ(KeptRetryFoundText(QStringLiteral("中餐 80.00")),
              QStringLiteral("上次未确认的保存已经核对：中餐 80.00 已经保存，本次没有重复保存"));
}

// The digest outlives the program; an entry kept by an older program,
// without it, is read and matches no retry.
TEST(KeptRetryTest, TheDigestIsKeptInTheFileAndAnOlderEntryMatchesNoRetry)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(WriteKeeper::kFileName);
    const QString digest = RetryDigest(kPosting, PostingTags());
    {
        WriteKeeper keeper(path);
        UnconfirmedWrites folio({QStringLiteral("folio"), QStringLiteral("270310120000")}, &keeper);
        ASSERT_TRUE(folio.keep({QStringLiteral("ZW\\270310120000.RVL"), QStringLiteral("餐费"), QStringLiteral("3"),
                                kPosting, QString()},
                               KeptOperation::Claim, QString(), digest));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    EXPECT_FALSE(bytes.contains(QStringLiteral("中餐").toUtf8()));
    ASSERT_EQ(WriteKeeper(path).entries().size(), 1);
    EXPECT_TRUE(IsRetryOf(WriteKeeper(path).entries().first(), digest));

    // The same file as an older program wrote it.
    const QByteArray key = QByteArrayLiteral("\"retry\": \"") + digest.toLatin1() + QByteArrayLiteral("\",");
    ASSERT_TRUE(bytes.contains(key));
    bytes.replace(key, QByteArray());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const QList<KeptWrite> older = WriteKeeper(path).entries();
    ASSERT_EQ(older.size(), 1);
    EXPECT_FALSE(IsRetryOf(older.first(), digest));
}
