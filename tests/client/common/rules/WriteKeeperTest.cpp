// The keeper of unconfirmed writes: what it holds survives the program
// (its file, written whole and synced, readable by its user only), two
// running copies never lose each other's entries, a file that cannot be
// written leaves the entry in memory and the clerk told so, the digests
// settle a write as the store compares values, an operator's record never
// reaches the file, and no value is there but the ones a later write is
// made from.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/core/CommandExchange.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("KZXX\\JZXX.RVL");
const QString kItem = QStringLiteral("客人信息");
const WriteScope kFolio{QStringLiteral("folio"), QStringLiteral("270309123000")};
const WriteScope kOtherFolio{QStringLiteral("folio"), QStringLiteral("270309124000")};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WriteKeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override { WriteSettleTiming() = saved; }
    QString path() const { return QDir(folder.path()).filePath(WriteKeeper::kFileName); }

    QTemporaryDir folder;
    SettleTiming saved;
};

// Every field of an entry, one text, to compare entries across the file.
QString Described(const KeptWrite& e)
{
    QStringList parts{e.scope.kind, e.scope.record, e.database, e.item, e.key, QString::number(int(e.operation)),
                      e.subject, e.retryDigest, e.operatorName, e.at.toString(Qt::ISODateWithMs), e.sent, e.before,
                      e.value.value_or(QStringLiteral("<no value>")), QString::number(e.waitsForEntry),
                      e.files.join(QLatin1Char(','))};
    if (e.follows)
        parts << e.follows->database << e.follows->item << e.follows->key << e.follows->digest;
    return parts.join(QLatin1Char('|'));
}

}  // namespace

TEST_F(WriteKeeperTest, WhatItKeepsIsReadBackFromItsFileByTheNextProgram)
{
    QStringList kept;
    {
        WriteKeeper keeper(path());
        UnconfirmedWrites folio(kFolio, &keeper);
        EXPECT_TRUE(folio.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<金额>80.00</金额>"), QString()},
                               KeptOperation::Claim, QStringLiteral("subject"), QStringLiteral("retry digest")));
        EXPECT_TRUE(folio.keep({kDb, kItem, QStringLiteral("2"), QString(), QStringLiteral("<金额>30.00</金额>")}));
        EXPECT_TRUE(folio.keepLater({QStringLiteral("GYS\\000002.RVL"), kItem, QStringLiteral("000002"),
                                     QStringLiteral("<名称>青海建材公司</名称>"), std::nullopt},
                                    kDb, kItem, QStringLiteral("1")));
        KeptWrite copy;
        copy.scope = {QStringLiteral("journal backlog"), QString()};
        copy.database = QStringLiteral("RZ\\270309.RVL");
        copy.item = kItem;
        copy.operation = KeptOperation::JournalCopy;
        copy.sent = ValueDigest(QStringLiteral("<金额>180.00</金额>"));
        copy.before = kDigestAbsent;
        copy.value = QStringLiteral("<金额>180.00</金额>");
        copy.follows = KeptWrite::Follows{kDb, kItem, QStringLiteral("3"), ValueDigest(QStringLiteral("<x/>"))};
        copy.waitsForEntry = true;
        copy.files = {QStringLiteral("270309093000.JPG"), QStringLiteral("270309093001.JPG")};
        EXPECT_TRUE(keeper.put(copy));
        EXPECT_TRUE(keeper.allInFile());
        for (const KeptWrite& e : keeper.entries())
            kept << Described(e);
        ASSERT_EQ(kept.size(), 4);
    }
    // The next program reads the same entries, in the same order.
    WriteKeeper again(path());
    QStringList read;
    for (const KeptWrite& e : again.entries())
        read << Described(e);
    EXPECT_EQ(read, kept);
    // A deletion kept says so; a claim's before is the absent record.
    UnconfirmedWrites folio(kFolio, &again);
    ASSERT_EQ(folio.entries().size(), 2);
    EXPECT_EQ(folio.entries().at(0).before, kDigestAbsent);
    EXPECT_EQ(folio.entries().at(1).operation, KeptOperation::Delete);
    EXPECT_EQ(folio.entries().at(1).sent, kDigestAbsent);
    EXPECT_EQ(folio.laterWrites(kDb, kItem, QStringLiteral("1")).size(), 1);

    // Dropped, it is gone for the program after that too.
    folio.drop(kDb, kItem, QStringLiteral("2"));
    EXPECT_EQ(WriteKeeper(path()).entries().size(), 3);
}

TEST_F(WriteKeeperTest, ItsFileIsReadableByItsUserOnly)
{
    WriteKeeper keeper(path());
    UnconfirmedWrites folio(kFolio, &keeper);
    for (const QString& key : {QStringLiteral("1"), QStringLiteral("2")}) {
        ASSERT_TRUE(folio.keep({kDb, kItem, key, QStringLiteral("<a/>"), QString()}));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// The program killed between writing the new file and putting it in place:
// the old file stands whole, and the next change writes over the leftover.
TEST_F(WriteKeeperTest, AWriteCutShortLeavesTheOldFile)
{
    {
        WriteKeeper keeper(path());
        ASSERT_TRUE(UnconfirmedWrites(kFolio, &keeper).keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"),
                                                             QString()}));
    }
    const QByteArray before = FileBytes(path());
    ASSERT_FALSE(before.isEmpty());
    WriteKeeper doomed(path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteKeeperBeforeRename() = [] { ::_exit(0); };
        UnconfirmedWrites(kFolio, &doomed).keep({kDb, kItem, QStringLiteral("2"), QStringLiteral("<b/>"), QString()});
        ::_exit(1);  // never reached: the write was cut short
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(path()), before);
    WriteKeeper after(path());
    ASSERT_EQ(after.entries().size(), 1);
    EXPECT_EQ(after.entries().first().key, QStringLiteral("1"));
    // The dead program's lock and half-written file stop nothing.
    EXPECT_TRUE(UnconfirmedWrites(kFolio, &after).keep({kDb, kItem, QStringLiteral("3"), QStringLiteral("<c/>"),
                                                        QString()}));
    EXPECT_EQ(WriteKeeper(path()).entries().size(), 2);
}

// Two copies of the program on one workstation: each change is made on the
// file as it stands, so neither loses the other's entries, and each sees
// what the other kept.
TEST_F(WriteKeeperTest, TwoRunningCopiesNeverLoseEachOthersEntries)
{
    WriteKeeper first(path());
    WriteKeeper second(path());
    UnconfirmedWrites a(kFolio, &first);
    UnconfirmedWrites b(kOtherFolio, &second);
    ASSERT_TRUE(a.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"), QString()}));
    ASSERT_TRUE(b.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<b/>"), QString()}));
    ASSERT_TRUE(a.keep({kDb, kItem, QStringLiteral("2"), QStringLiteral("<a2/>"), QString()}));
    EXPECT_EQ(first.entries().size(), 3);
    EXPECT_EQ(second.entries().size(), 3);
    // The first copy's view of the second's scope shows its entry.
    EXPECT_TRUE(UnconfirmedWrites(kOtherFolio, &first).find(kDb, kItem, QStringLiteral("1")).has_value());

    // A drop in one leaves the other's entries.
    b.drop(kDb, kItem, QStringLiteral("1"));
    a.drop(kDb, kItem, QStringLiteral("1"));
    const QList<KeptWrite> left = WriteKeeper(path()).entries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().scope, kFolio);
    EXPECT_EQ(left.first().key, QStringLiteral("2"));
    EXPECT_TRUE(UnconfirmedWrites(kOtherFolio, &second).isEmpty());
}

// A file that cannot be written (here its new file's name is taken by a
// folder, which stops root too): the entry is held in memory for the run,
// the clerk is told it could not be noted, and the next change that can
// write takes it into the file.
TEST_F(WriteKeeperTest, AFileThatCannotBeWrittenFallsBackToMemoryAndSaysSo)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    UnconfirmedWrites folio(kFolio);
    ASSERT_TRUE(folio.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"), QString()}));
    EXPECT_EQ(SaveUnconfirmedText(), kSaveUnconfirmedNoted);

    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".new")));
    EXPECT_FALSE(folio.keep({kDb, kItem, QStringLiteral("2"), QStringLiteral("<b/>"), QString()}));
    EXPECT_FALSE(keeper.allInFile());
    EXPECT_FALSE(keeper.problem().isEmpty());
    EXPECT_EQ(SaveUnconfirmedText(), kSaveUnconfirmedUnnoted);
    // This run still finds it; the file does not hold it.
    EXPECT_TRUE(folio.find(kDb, kItem, QStringLiteral("2")).has_value());
    EXPECT_EQ(WriteKeeper(path()).entries().size(), 1);

    ASSERT_TRUE(QDir(path() + QStringLiteral(".new")).removeRecursively());
    EXPECT_TRUE(folio.keep({kDb, kItem, QStringLiteral("3"), QStringLiteral("<c/>"), QString()}));
    EXPECT_TRUE(keeper.allInFile());
    EXPECT_EQ(SaveUnconfirmedText(), kSaveUnconfirmedNoted);
    EXPECT_EQ(WriteKeeper(path()).entries().size(), 3);
    SetProgramWriteKeeper(&test::TestKeeper());

    // A program that made no keeper notes nothing, and says so.
    WriteKeeper none{QString()};
    EXPECT_FALSE(UnconfirmedWrites(kFolio, &none).keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"), QString()}));
    EXPECT_FALSE(none.allInFile());
    EXPECT_EQ(UnconfirmedWrites(kFolio, &none).entries().size(), 1);
}

// A file that is not the keeper's (or damaged) is never written over: what
// it holds may be someone's unsettled writes.
TEST_F(WriteKeeperTest, AFileItCannotReadIsNeverWrittenOver)
{
    const QByteArray foreign = "{\"entries\": [ not json";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    WriteKeeper keeper(path());
    EXPECT_TRUE(keeper.entries().isEmpty());
    EXPECT_FALSE(UnconfirmedWrites(kFolio, &keeper).keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"),
                                                          QString()}));
    EXPECT_EQ(FileBytes(path()), foreign);
    EXPECT_EQ(UnconfirmedWrites(kFolio, &keeper).entries().size(), 1);
}

// The settling read's value against the kept digests, after a restart: the
// write's own value (blanks and line breaks at either end aside) is
// written, what stood before is not written, anything else another desk's.
TEST_F(WriteKeeperTest, TheDigestsDecideWrittenNotWrittenOrAnotherDesks)
{
    const QString mine = QStringLiteral("<姓名>张三</姓名><金额>80.00</金额>");
    const QString before = QStringLiteral("<姓名>张三</姓名><金额>50.00</金额>");
    struct Case {
        const char* what;
        std::optional<QString> stands;  // std::nullopt: no record
        std::optional<QString> before;  // as the writer read it
        WriteState state;
    };
    const QList<Case> cases = {
        {"its own value", mine, before, WriteState::Written},
        {"its own value, blanks and line breaks around", QStringLiteral("\r\n  ") + mine + QStringLiteral(" \r\n"),
         before, WriteState::Written},
        {"what stood before", before, before, WriteState::NotWritten},
        {"another desk's value", QStringLiteral("<姓名>李四</姓名>"), before, WriteState::Conflict},
        {"nothing, over an absent record", std::nullopt, QString(), WriteState::NotWritten},
        {"another value, before not read", QStringLiteral("<姓名>李四</姓名>"), std::nullopt,
         WriteState::NotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        {
            WriteKeeper keeper(path());
            ASSERT_TRUE(UnconfirmedWrites(kFolio, &keeper).keep({kDb, kItem, QStringLiteral("1"), mine, c.before}));
        }
        FakeRvlStore store;
        store.setDatabase(kDb);
        if (c.stands)
            store.putItem(kDb, kItem, {{QStringLiteral("1"), *c.stands}});
        else
            store.putItem(kDb, kItem, {});
        WriteKeeper restarted(path());
        UnconfirmedWrites folio(kFolio, &restarted);
        const std::optional<WriteSettlement> settled = folio.settle(store, kDb, kItem, QStringLiteral("1"));
        ASSERT_TRUE(settled.has_value());
        EXPECT_EQ(int(settled->state), int(c.state));
        // What the owner takes is the record as it stands.
        EXPECT_TRUE(tavo::SameRecordValue(settled->current, c.stands.value_or(QString())));
        EXPECT_TRUE(folio.isEmpty());
        EXPECT_TRUE(WriteKeeper(path()).entries().isEmpty());
    }
    // Still unreadable: it stays, in the file too.
    {
        WriteKeeper keeper(path());
        ASSERT_TRUE(UnconfirmedWrites(kFolio, &keeper).keep({kDb, kItem, QStringLiteral("1"), mine, before}));
    }
    FakeRvlStore store;
    store.scriptReply(cmd::kReadRecord, kTimeoutReply, WriteSettleTiming().reads);
    WriteKeeper restarted(path());
    EXPECT_EQ(UnconfirmedWrites(kFolio, &restarted).settle(store, kDb, kItem, QStringLiteral("1"))->state,
              WriteState::Unknown);
    EXPECT_EQ(WriteKeeper(path()).entries().size(), 1);
}

// Scopes keep owners apart; a write kept again replaces the one of its key;
// a claim found not written takes the writes that were to follow it along.
TEST_F(WriteKeeperTest, AScopeSeesOnlyItsOwnWrites)
{
    WriteKeeper keeper(path());
    UnconfirmedWrites folio(kFolio, &keeper);
    UnconfirmedWrites other(kOtherFolio, &keeper);
    folio.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<a/>"), QString()}, KeptOperation::Claim);
    folio.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<b/>"), QString()}, KeptOperation::Claim);
    folio.keepLater({QStringLiteral("GYS.RVL"), kItem, QStringLiteral("1"), QStringLiteral("<later/>"), QString()}, kDb,
                    kItem, QStringLiteral("1"));
    other.keep({kDb, kItem, QStringLiteral("1"), QStringLiteral("<c/>"), QString()});
    ASSERT_EQ(folio.entries().size(), 1);
    EXPECT_TRUE(folio.entries().first().sentIs(QStringLiteral("<b/>")));
    EXPECT_EQ(other.entries().size(), 1);

    FakeRvlStore store;
    store.putItem(kDb, kItem, {});
    EXPECT_EQ(folio.settle(store, kDb, kItem, QStringLiteral("1"))->state, WriteState::NotWritten);
    EXPECT_TRUE(folio.laterWrites(kDb, kItem, QStringLiteral("1")).isEmpty());
    EXPECT_EQ(keeper.entries().size(), 1);
    EXPECT_EQ(keeper.entries().first().scope, kOtherFolio);
}

// The password change's write stays in its window's memory: the file never
// holds it, and the keeper refuses such a scope outright.
TEST_F(WriteKeeperTest, AnOperatorsRecordNeverReachesTheFile)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    const WriteScope password = WriteScope::InMemory(QStringLiteral("operator password"));
    UnconfirmedWrites change(password);
    EXPECT_TRUE(change.keep({QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"), QStringLiteral("ADMIN"),
                             QStringLiteral("<密码>secret-9</密码>"), QStringLiteral("<密码>old-1</密码>")}));
    EXPECT_EQ(change.entries().size(), 1);
    EXPECT_FALSE(QFile::exists(path()));
    KeptWrite direct;
    direct.scope = password;
    direct.sent = ValueDigest(QStringLiteral("<密码>secret-9</密码>"));
    direct.before = kDigestNotRead;
    EXPECT_FALSE(keeper.put(direct));
    EXPECT_TRUE(keeper.entries().isEmpty());
    // Another view of the same scope shares nothing: it is the window's own.
    EXPECT_TRUE(UnconfirmedWrites(password).isEmpty());
    SetProgramWriteKeeper(&test::TestKeeper());
}

// Only the journal's copies and an add's later writes are held in full; of
// every other write the file has digests, never a guest's name or ID.
TEST_F(WriteKeeperTest, NothingOfAValueIsInTheFileButWhatALaterWriteIsMadeFrom)
{
    const QString guest = QStringLiteral("<客人姓名>欧阳震华</客人姓名><证件号码>110101199003077777</证件号码>");
    WriteKeeper keeper(path());
    UnconfirmedWrites folio(kFolio, &keeper);
    folio.keep({kDb, kItem, QStringLiteral("1"), guest, QStringLiteral("<客人姓名>司徒浩南</客人姓名>")});
    folio.keep({kDb, kItem, QStringLiteral("2"), guest, QString()}, KeptOperation::Claim,
               SubjectDigest({QStringLiteral("欧阳震华"), QStringLiteral("110101199003077777")}),
               RetryDigest(guest, {QStringLiteral("序号")}));
    QByteArray bytes = FileBytes(path());
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString& piece : {QStringLiteral("欧阳震华"), QStringLiteral("110101199003077777"),
                                 QStringLiteral("司徒浩南")})
        EXPECT_FALSE(bytes.contains(piece.toUtf8())) << piece.toStdString();

    folio.keepLater({QStringLiteral("GYS.RVL"), kItem, QStringLiteral("1"), QStringLiteral("<名称>青海建材公司</名称>"),
                     QString()},
                    kDb, kItem, QStringLiteral("2"));
    bytes = FileBytes(path());
    EXPECT_TRUE(bytes.contains(QStringLiteral("青海建材公司").toUtf8()));
    EXPECT_FALSE(bytes.contains(QStringLiteral("欧阳震华").toUtf8()));
}
