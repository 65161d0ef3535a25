// The safe claim of a record number against the in-memory store.
#include "client/common/rules/RecordNumbering.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(ClaimNextRecordNo, SkipsANumberTakenMeanwhileAndRestoresIt)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1001.RVL");
    store.putItem(db, QStringLiteral("账目"),
                  {{QStringLiteral("4"), QStringLiteral("<金额>40</金额>")},
                   {QStringLiteral("3"), QStringLiteral("<金额>30</金额>")}});
    // The search still answers 3, as on a terminal that looked before 4 was written.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n3\r\n</记录清单>\r\n"), -1);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>50</金额>")),
              QStringLiteral("5"));
    auto stored = [&](const char* key) {
        return tavo::TrimBlanks(store.record(db, QStringLiteral("账目"), QString::fromUtf8(key)).value_or(QString()));
    };
    EXPECT_EQ(stored("4"), QStringLiteral("<金额>40</金额>"));
    EXPECT_EQ(stored("5"), QStringLiteral("<金额>50</金额>"));
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST(ClaimNextRecordNo, AnUnrestorableEntryIsReportedAndLogged)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    const QString db = QStringLiteral("ZH\\1002.RVL");
    store.putItem(db, QStringLiteral("账目"), {{QStringLiteral("1"), QStringLiteral("<金额>10</金额>")}});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\n0\r\n</记录清单>\r\n"), -1);
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);

    EXPECT_EQ(ClaimNextRecordNo(store, login, db, QStringLiteral("账目"), QStringLiteral("<金额>20</金额>")),
              QStringLiteral("1"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    ASSERT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Message).size(), 1);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_TRUE(login.log().at(0).remark.contains(QStringLiteral("<金额>10</金额>")));
}
