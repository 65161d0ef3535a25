// After an unconfirmed save the clerk is asked, never guessed for: a kept
// write found standing is told in one box wherever it is first seen (a
// window opening, the login) and remembered by the workstation's keeper
// until the end of the day it was told, whichever copy of the program found
// it; a click equal to it asks first, 否 being the default and storing
// nothing. The keeper's file keeps its shape: one written before told
// writes were remembered is read as it stands, one written after passes
// the start check.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("KZXX\\270310120000.RVL");
const QString kItem = QStringLiteral("餐饮娱乐费用");
const WriteScope kFolio{QStringLiteral("folio"), QStringLiteral("270310120000")};
const WriteScope kOtherFolio{QStringLiteral("folio"), QStringLiteral("270310130000")};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

QString Meal(const QString& amount, const QString& remark)
{
    return QStringLiteral("<费用名称>中餐</费用名称><金额>%1</金额><备注>%2</备注>").arg(amount, remark);
}

// The digest a folio owner makes: the folio, the fee and the amount.
QString MealDigest(const QString& folio, const QString& amount)
{
    return EqualDigest(QStringLiteral("folio entry"), {folio, QStringLiteral("中餐"), amount});
}

ToldWrite Told(const WriteScope& scope, const QString& equal, const QString& naming = QStringLiteral("中餐 80.00"))
{
    return ToldWrite{scope, equal, QStringLiteral("张三"), naming, QDate()};
}

class ToldWritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        SetClock(&clock);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        WriteSettleTiming() = saved;
    }
    QString path() const { return QDir(folder.path()).filePath(WriteKeeper::kFileName); }

    QTemporaryDir folder;
    SettleTiming saved;
    FixedClock clock{QDateTime(QDate(2027, 3, 10), QTime(12, 5))};
};

}  // namespace

// A file as the program wrote it before told writes were remembered, and
// one written after: both pass the start check untold, and each is read as
// it stands (the older with no told write).
TEST_F(ToldWritesTest, AKeeperFileOfEitherShapePassesTheStartCheck)
{
    // The shape an earlier program wrote: entries only.
    const QByteArray older = R"({
    "entries": [
        {
            "before": "absent",
            "id": "6b0e5a52-8a55-4e42-9b0a-6c1f2e8f0a11",
            "item": "餐饮娱乐费用",
            "key": "3",
            "database": "KZXX\\270310120000.RVL",
            "operation": "claim",
            "operator": "张三",
            "retry": "0f3c",
            "scope": {"kind": "folio", "record": "270310120000"},
            "sent": "9a1b",
            "subject": "中餐 80.00",
            "time": "2027-03-10T11:58:00.000"
        }
    ],
    "format": "Hostra.Unconfirmed",
    "version": 1
}
)";
    WriteBytes(path(), older);
    RecordingMessageSink sink;
    KeeperFileCheck check = CheckKeeperFileAtStart(path());
    EXPECT_TRUE(check.present);
    EXPECT_TRUE(check.trusted());
    {
        const std::unique_ptr<WriteKeeper> keeper = StartProgramWriteKeeper(path());
        ASSERT_EQ(keeper->entries().size(), 1);
        EXPECT_EQ(keeper->entries().first().subject, QStringLiteral("中餐 80.00"));
        EXPECT_TRUE(keeper->told().isEmpty());
        EXPECT_EQ(FileBytes(path()), older);  // read, not rewritten
        // Told now: the file takes its list of told writes.
        ASSERT_TRUE(keeper->noteTold({Told(kFolio, MealDigest(kFolio.record, QStringLiteral("80.00")))},
                                     {keeper->entries().first().id}));
    }
    const QByteArray newer = FileBytes(path());
    EXPECT_TRUE(newer.contains("\"told\""));
    check = CheckKeeperFileAtStart(path());
    EXPECT_TRUE(check.trusted());
    EXPECT_TRUE(check.movedTo.isEmpty());
    const std::unique_ptr<WriteKeeper> again = StartProgramWriteKeeper(path());
    EXPECT_TRUE(again->entries().isEmpty());
    ASSERT_EQ(again->told().size(), 1);
    EXPECT_EQ(again->told().first().operatorName, QStringLiteral("张三"));
    EXPECT_EQ(again->told().first().naming, QStringLiteral("中餐 80.00"));
    EXPECT_EQ(again->told().first().day, QDate(2027, 3, 10));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QStringLiteral(" / ")).toStdString();

    // A told write that cannot be read makes the file one the start check
    // moves aside, as any damaged entry does.
    QByteArray damaged = newer;
    damaged.replace("\"day\": \"2027-03-10\"", "\"day\": \"the tenth\"");
    ASSERT_NE(damaged, newer);
    WriteBytes(path(), damaged);
    check = CheckKeeperFileAtStart(path());
    EXPECT_EQ(check.fault, KeeperFileFault::Invalid);
    EXPECT_FALSE(check.movedTo.isEmpty());
}

// Remembered until the end of the workstation's day it was told: still
// asked at 23:59, no longer the next day (while the program runs on), and
// forgotten from the file at the next start; a told write of the day stays.
TEST_F(ToldWritesTest, AToldWriteIsRememberedUntilTheEndOfTheDayItWasTold)
{
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    const QString lunch = MealDigest(kFolio.record, QStringLiteral("60.00"));
    {
        WriteKeeper keeper(path());
        ASSERT_TRUE(keeper.noteTold({Told(kFolio, dinner)}));
        clock.set(QDateTime(QDate(2027, 3, 10), QTime(23, 59, 59)));
        EXPECT_TRUE(keeper.toldEqual(kFolio, dinner).has_value());
        clock.set(QDateTime(QDate(2027, 3, 11), QTime(0, 0, 1)));
        EXPECT_FALSE(keeper.toldEqual(kFolio, dinner).has_value());
        EXPECT_TRUE(keeper.told().isEmpty());
        ASSERT_TRUE(keeper.noteTold({Told(kFolio, lunch, QStringLiteral("中餐 60.00"))}));
    }
    ASSERT_TRUE(FileBytes(path()).contains(dinner.toLatin1()));
    {
        // Started the next day: the day before stays in the file for the
        // clock terminal's look back over midnight, never asked about.
        const std::unique_ptr<WriteKeeper> started = StartProgramWriteKeeper(path());
        EXPECT_TRUE(FileBytes(path()).contains(dinner.toLatin1()));
        ASSERT_EQ(started->told().size(), 1);
        EXPECT_EQ(started->told().first().equal, lunch);
        EXPECT_EQ(started->told().first().day, QDate(2027, 3, 11));
        EXPECT_EQ(started->toldOn(QDate(2027, 3, 10)).size(), 1);
    }
    // Two days on, both are forgotten.
    clock.set(QDateTime(QDate(2027, 3, 12), QTime(8, 0)));
    const std::unique_ptr<WriteKeeper> later = StartProgramWriteKeeper(path());
    EXPECT_FALSE(FileBytes(path()).contains(dinner.toLatin1()));
    EXPECT_TRUE(later->toldOn(QDate(2027, 3, 11)).size() == 1);
    EXPECT_TRUE(later->told().isEmpty());
}

// A day's told writes are read whatever today is (the clock terminal's
// repeat interval reaches across midnight); only today's are asked about.
TEST_F(ToldWritesTest, TheToldWritesOfTheDayBeforeAreReadButNotAskedAbout)
{
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    WriteKeeper keeper(path());
    clock.set(QDateTime(QDate(2027, 3, 10), QTime(23, 59, 50)));
    ASSERT_TRUE(keeper.noteTold({Told(kFolio, dinner)}));
    clock.set(QDateTime(QDate(2027, 3, 11), QTime(0, 0, 30)));
    EXPECT_FALSE(keeper.toldEqual(kFolio, dinner).has_value());
    EXPECT_TRUE(keeper.told().isEmpty());
    const QList<ToldWrite> before = keeper.toldOn(QDate(2027, 3, 10));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().equal, dinner);
    EXPECT_TRUE(keeper.toldOn(QDate(2027, 3, 11)).isEmpty());
}

// Two copies of the program on one workstation: what one told is asked by
// the other; the scope and the digest must both match; told again, a
// write is remembered once, as told last.
TEST_F(ToldWritesTest, AToldWriteIsSeenByTheOtherCopyOfTheProgramForItsScopeAndDigestOnly)
{
    WriteKeeper first(path());
    WriteKeeper second(path());
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    ASSERT_TRUE(first.noteTold({Told(kFolio, dinner)}));
    const std::optional<ToldWrite> seen = second.toldEqual(kFolio, dinner);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->operatorName, QStringLiteral("张三"));
    EXPECT_FALSE(second.toldEqual(kOtherFolio, dinner).has_value());
    EXPECT_FALSE(second.toldEqual(kFolio, MealDigest(kFolio.record, QStringLiteral("80.01"))).has_value());
    EXPECT_FALSE(second.toldEqual(kFolio, QString()).has_value());

    ToldWrite again = Told(kFolio, dinner);
    again.operatorName = QStringLiteral("李四");
    ASSERT_TRUE(second.noteTold({again}));
    ASSERT_EQ(first.told().size(), 1);
    EXPECT_EQ(first.toldEqual(kFolio, dinner)->operatorName, QStringLiteral("李四"));

    // A memory-only scope is never remembered.
    ASSERT_TRUE(first.noteTold({Told(WriteScope::InMemory(QStringLiteral("password")), dinner)}));
    EXPECT_EQ(second.told().size(), 1);
}

// The file holds digests and the naming only: the guest's name and
// document number, the remark and the amount never reach it.
TEST_F(ToldWritesTest, TheFileHoldsNoValueOfTheToldRecord)
{
    WriteKeeper keeper(path());
    const QString guest =
        EqualDigest(QStringLiteral("check-in guest"), {QStringLiteral("王五"), QStringLiteral("E2001")});
    ASSERT_TRUE(keeper.noteTold({Told({QStringLiteral("check-ins"), QString()}, guest, QStringLiteral("201"))}));
    const QByteArray bytes = FileBytes(path());
    EXPECT_FALSE(bytes.contains(QStringLiteral("王五").toUtf8()));
    EXPECT_FALSE(bytes.contains("E2001"));
    EXPECT_TRUE(bytes.contains(guest.toLatin1()));
    // Equal digests: the kind, each part and their order count.
    EXPECT_EQ(guest, EqualDigest(QStringLiteral("check-in guest"), {QStringLiteral("王五"), QStringLiteral("E2001")}));
    EXPECT_NE(guest, EqualDigest(QStringLiteral("check-in guest"), {QStringLiteral("E2001"), QStringLiteral("王五")}));
    EXPECT_NE(guest, EqualDigest(QStringLiteral("folio entry"), {QStringLiteral("王五"), QStringLiteral("E2001")}));
    EXPECT_NE(guest, EqualDigest(QStringLiteral("check-in guest"), {QStringLiteral("王五E2001")}));
    EXPECT_EQ(EqualDigest(QStringLiteral("folio entry"), {QString(), QString()}), QString());
}

// The click's question: asked only for a told write of its scope and
// digest, with the text of its kind; 否 (and the default) store nothing
// and say so, 是 goes on without another word.
TEST_F(ToldWritesTest, AClickEqualToAToldWriteIsAskedAndNoStoresNothing)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    ASSERT_TRUE(keeper.noteTold({Told(kFolio, dinner)}));
    RecordingMessageSink sink;
    const auto entry = [](const ToldWrite& told) { return AnotherEntryQuestion(told); };

    EXPECT_EQ(AskBeforeStoringAgain(kOtherFolio, dinner, entry, {}), StoreAgain::NotAsked);
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, MealDigest(kFolio.record, QStringLiteral("60.00")), entry, {}),
              StoreAgain::NotAsked);
    EXPECT_TRUE(sink.calls.isEmpty());

    const QString question = QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：张三）。本次是否另记一笔？");
    struct Case {
        const char* what;
        QList<MsgAnswer> answers;
        StoreAgain result;
        QStringList told;
    } cases[] = {
        {"Enter or Esc: the default", {}, StoreAgain::No, {question, kNotSavedThisTime}},
        {"否", {MsgAnswer::No}, StoreAgain::No, {question, kNotSavedThisTime}},
        {"是", {MsgAnswer::Yes}, StoreAgain::Yes, {question}},
    };
    for (const Case& c : cases) {
        sink.calls.clear();
        sink.noByDefaultAnswers = c.answers;
        EXPECT_EQ(AskBeforeStoringAgain(kFolio, dinner, entry, {}), c.result) << c.what;
        EXPECT_EQ(sink.messageTexts(), c.told) << c.what;
        ASSERT_FALSE(sink.calls.isEmpty());
        EXPECT_TRUE(sink.calls.first().noByDefault) << c.what;
        EXPECT_EQ(sink.calls.first().title, kStoreAgainTitle) << c.what;
        EXPECT_EQ(MayStoreAgain(kFolio, dinner, entry, {}), false) << c.what;  // unscripted: the default
    }

    // The other kinds' questions.
    ToldWrite room = Told({QStringLiteral("check-ins"), QString()}, dinner, QStringLiteral("201"));
    EXPECT_EQ(CheckInAgainQuestion(QStringLiteral("王五"), room),
              QStringLiteral("王五已经入住客房201。本次是否仍然登记入住？"));
    ToldWrite row = Told(kFolio, dinner, QStringLiteral("张三的考勤（03-09 07:55:00）"));
    EXPECT_EQ(ReviseAgainQuestion(row),
              QStringLiteral("上次未确认的张三的考勤（03-09 07:55:00）已经保存（操作员：张三）。本次是否再修改一次？"));
    SetProgramWriteKeeper(nullptr);
}

// Many kept writes of one item, as after a long cut: judged on one read of
// the item, and every one settled leaves the keeper in one change of its
// file; one whose key the item lacks is read by itself and proves not
// written (its later write goes with it); a write whose reads get no answer
// stays kept.
TEST_F(ToldWritesTest, ManyKeptWritesOfAnItemAreSettledOnOneReadAndOneChangeOfTheFile)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    FakeRvlStore store;
    store.setDatabase(kDb);
    constexpr int kKept = 40;
    QList<QPair<QString, QString>> stored;
    UnconfirmedWrites folio(kFolio, &keeper);
    for (int n = 1; n <= kKept; ++n) {
        const QString key = QString::number(n);
        const QString value = Meal(QStringLiteral("80.00"), QStringLiteral("第%1桌").arg(n));
        if (n != 7)
            stored.append({key, value});
        ASSERT_TRUE(folio.keep({kDb, kItem, key, value, QString()}, KeptOperation::Claim));
    }
    ASSERT_TRUE(folio.keepLater({kDb, QStringLiteral("日记账"), QStringLiteral("1"), QStringLiteral("<x/>"), {}}, kDb,
                                kItem, QStringLiteral("7")));
    store.putItem(kDb, kItem, stored);
    // Another folio's write, whose read gets no answer: it stays.
    UnconfirmedWrites other(kOtherFolio, &keeper);
    ASSERT_TRUE(other.keep({QStringLiteral("KZXX\\270310130000.RVL"), kItem, QStringLiteral("1"), Meal(QStringLiteral("9.00"), QStringLiteral("x")),
                            QString()},
                           KeptOperation::Claim));
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.arg(tavo::protocol::arg::kDatabase).contains(QStringLiteral("270310130000")))
            return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        return std::nullopt;
    };

    int fileWrites = 0;
    WriteKeeperBeforeRename() = [&] { ++fileWrites; };
    store.clearRequests();
    const QList<UnconfirmedWrites::Settled> settled = folio.settleMany(store);
    const QList<UnconfirmedWrites::Settled> otherSettled = other.settleMany(store);
    WriteKeeperBeforeRename() = nullptr;

    ASSERT_EQ(settled.size(), kKept);
    EXPECT_TRUE(otherSettled.isEmpty());
    int written = 0;
    for (const UnconfirmedWrites::Settled& s : settled) {
        if (s.entry.key == QStringLiteral("7"))
            EXPECT_EQ(s.settlement.state, WriteState::NotWritten);
        else
            written += s.settlement.written() ? 1 : 0;
    }
    EXPECT_EQ(written, kKept - 1);
    // One read of the item, one of the key it lacks; the other folio's read
    // tried as often as the rule tries it.
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2 + WriteSettleTiming().reads);
    EXPECT_EQ(fileWrites, 1);
    EXPECT_TRUE(folio.entries().isEmpty());
    EXPECT_TRUE(folio.laterWrites(kDb, kItem, QStringLiteral("7")).isEmpty());
    EXPECT_EQ(other.entries().size(), 1);
    SetProgramWriteKeeper(nullptr);
}

// A window opening settles its kept writes and tells them in one box (saved
// and not saved on lines of their own), remembering each one found
// standing as told so that the click after it asks; a write still unknown
// is told "保存未确认".
TEST_F(ToldWritesTest, AWindowOpeningTellsWhatItFoundInOneBoxAndTheClickAfterItAsks)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    FakeRvlStore store;
    store.setDatabase(kDb);
    store.putItem(kDb, kItem, {{QStringLiteral("1"), Meal(QStringLiteral("80.00"), QStringLiteral("午"))}});
    UnconfirmedWrites folio(kFolio, &keeper);
    ASSERT_TRUE(folio.keep({kDb, kItem, QStringLiteral("1"), Meal(QStringLiteral("80.00"), QStringLiteral("午")), {}},
                           KeptOperation::Claim));
    ASSERT_TRUE(folio.keep({kDb, kItem, QStringLiteral("2"), Meal(QStringLiteral("30.00"), QString()), {}},
                           KeptOperation::Claim));
    // The operator the kept entry names is who saved it.
    for (KeptWrite e : keeper.entries()) {
        e.operatorName = QStringLiteral("张三");
        ASSERT_TRUE(keeper.put(e));
    }
    RecordingMessageSink sink;
    const KeptJudge judge = [](const KeptWrite& kept, const WriteSettlement& s) -> std::optional<KeptFound> {
        const QString amount = tavo::TrimBlanks(tavo::GetTagValue(kept.key == QStringLiteral("1") ? s.current : QString(),
                                                                  QStringLiteral("金额")));
        const QString what = QStringLiteral("中餐 ") + (kept.key == QStringLiteral("1") ? amount : QStringLiteral("30.00"));
        if (!s.written())
            return KeptFound{what, false, std::nullopt};
        return KeptFoundOf(kept, what, kFolio, MealDigest(kFolio.record, amount), what);
    };
    const KeptSettling found = SettleKeptWhereSeen(store, folio, judge);
    EXPECT_FALSE(found.unsettled);
    ASSERT_EQ(found.found.size(), 2);
    EXPECT_EQ(sink.messageTexts(),
              QStringList{QStringLiteral("上次未确认的保存已经核对：中餐 80.00 已经保存\n"
                                         "上次未确认的保存已经核对：中餐 30.00 没有保存，请重新操作")});
    EXPECT_TRUE(folio.isEmpty());

    // The clerk who logs in next asks the same: the operator is the one who saved it.
    sink.calls.clear();
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, MealDigest(kFolio.record, QStringLiteral("80.00")), AnotherEntryQuestion, {}),
              StoreAgain::No);
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：张三）。本次是否另记一笔？"),
                           kNotSavedThisTime}));
    // Nothing asked for the one found not saved.
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, MealDigest(kFolio.record, QStringLiteral("30.00")), AnotherEntryQuestion, {}),
              StoreAgain::NotAsked);

    // Still unknown: "保存未确认" after the box.
    sink.calls.clear();
    ASSERT_TRUE(folio.keep({kDb, kItem, QStringLiteral("3"), Meal(QStringLiteral("5.00"), QString()), {}},
                           KeptOperation::Claim));
    store.interceptor = [](const FakeRvlStore::Request&) -> std::optional<QString> {
        return QStringLiteral("<ERROR>命令响应超时</ERROR>");
    };
    const KeptSettling unknown = SettleKeptWhereSeen(store, folio, judge);
    EXPECT_TRUE(unknown.unsettled);
    EXPECT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()});
    EXPECT_EQ(folio.entries().size(), 1);
    SetProgramWriteKeeper(nullptr);
}

// The question rests on what stands at the click: the told record read
// where it was found; deleted (or changed into another record) since, the
// told write is forgotten and the click stores, nothing asked; a read not
// answered stores nothing and says so; a told write of a file written
// before places were kept is asked about as before.
TEST_F(ToldWritesTest, AToldWriteWhoseRecordIsGoneIsForgottenAndNotAskedAbout)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    FakeRvlStore store;
    store.setDatabase(kDb);
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    const auto holds = [](const QString& value, const ToldWrite& told) {
        return MealDigest(kFolio.record, tavo::TrimBlanks(tavo::GetTagValue(value, QStringLiteral("金额")))) ==
               told.equal;
    };
    const auto placed = [&](const QString& key) {
        ToldWrite t = Told(kFolio, dinner);
        t.database = kDb;
        t.item = kItem;
        t.key = key;
        return t;
    };
    RecordingMessageSink sink;
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> item;  // the folio's entries at the click
        bool refused;                         // the read at the click not answered
        StoreAgain result;
        QStringList toldTexts;
        bool stillRemembered;
    } cases[] = {
        {"standing: asked, 否 the default", {{QStringLiteral("1"), Meal(QStringLiteral("80.00"), QString())}}, false,
         StoreAgain::No,
         {QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：张三）。本次是否另记一笔？"), kNotSavedThisTime},
         true},
        {"deleted since", {}, false, StoreAgain::NotAsked, {}, false},
        {"changed into another amount", {{QStringLiteral("1"), Meal(QStringLiteral("60.00"), QString())}}, false,
         StoreAgain::NotAsked, {}, false},
        {"not read", {{QStringLiteral("1"), Meal(QStringLiteral("80.00"), QString())}}, true, StoreAgain::No,
         {kStandingNotReadText}, true},
    };
    for (const Case& c : cases) {
        sink.calls.clear();
        store.interceptor = nullptr;
        store.removeDatabase(kDb);
        store.putItem(kDb, kItem, c.item);
        ASSERT_TRUE(keeper.noteTold({placed(QStringLiteral("1"))}));
        if (c.refused)
            store.interceptor = [](const FakeRvlStore::Request&) -> std::optional<QString> {
                return QStringLiteral("<ERROR>命令响应超时</ERROR>");
            };
        EXPECT_EQ(AskBeforeStoringAgain(kFolio, dinner, AnotherEntryQuestion, RecordAtPlaceHolds(store, holds)),
                  c.result)
            << c.what;
        EXPECT_EQ(sink.messageTexts(), c.toldTexts) << c.what;
        EXPECT_EQ(keeper.toldEqual(kFolio, dinner).has_value(), c.stillRemembered) << c.what;
    }
    // The place goes through the file, with what the record held.
    store.interceptor = nullptr;
    ToldWrite withHeld = placed(QStringLiteral("1"));
    withHeld.held = ValueDigest(Meal(QStringLiteral("80.00"), QString()));
    ASSERT_TRUE(keeper.noteTold({withHeld}));
    const std::optional<ToldWrite> read = WriteKeeper(path()).toldEqual(kFolio, dinner);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->key, QStringLiteral("1"));
    EXPECT_EQ(read->database, kDb);
    EXPECT_EQ(read->held, withHeld.held);
    // Without a place: asked as before.
    store.removeDatabase(kDb);
    store.putItem(kDb, kItem, {});
    ASSERT_TRUE(keeper.noteTold({Told(kFolio, dinner)}));
    sink.calls.clear();
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, dinner, AnotherEntryQuestion, RecordAtPlaceHolds(store, holds)),
              StoreAgain::No);
    // A click that names what it left out itself (a check-in of several
    // guests): not read, nothing is shown and it is handed back; standing,
    // asked as usual.
    store.removeDatabase(kDb);
    store.putItem(kDb, kItem, {{QStringLiteral("1"), Meal(QStringLiteral("80.00"), QString())}});
    ASSERT_TRUE(keeper.noteTold({placed(QStringLiteral("1"))}));
    store.interceptor = [](const FakeRvlStore::Request&) -> std::optional<QString> {
        return QStringLiteral("<ERROR>命令响应超时</ERROR>");
    };
    sink.calls.clear();
    bool unread = false;
    EXPECT_EQ(AskBeforeStoringAgainNamingUnread(kFolio, dinner, AnotherEntryQuestion, RecordAtPlaceHolds(store, holds),
                                                &unread),
              StoreAgain::No);
    EXPECT_TRUE(unread);
    EXPECT_TRUE(sink.calls.isEmpty());
    store.interceptor = nullptr;
    unread = false;
    EXPECT_EQ(AskBeforeStoringAgainNamingUnread(kFolio, dinner, AnotherEntryQuestion, RecordAtPlaceHolds(store, holds),
                                                &unread),
              StoreAgain::No);
    EXPECT_FALSE(unread);
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：张三）。本次是否另记一笔？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(CheckInStandingUnreadText({QStringLiteral("王五"), QStringLiteral("赵六")}),
              QStringLiteral("无法读取王五、赵六上次保存的记录，不能确定是否已经保存：王五、赵六本次没有登记，请稍后再试。"));
    SetProgramWriteKeeper(nullptr);
}

// A revision's question rests on its row still holding what the told
// revision wrote: revised again since (here or at another desk), the told
// write is forgotten; one kept before what the row held was kept is asked
// about as before. A settling found standing keeps what the row held.
TEST_F(ToldWritesTest, ARevisionIsAskedAboutOnlyWhileItsRowHoldsWhatItWrote)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    FakeRvlStore store;
    const QString revised = Meal(QStringLiteral("80.00"), QStringLiteral("改"));
    const QString revision = EqualDigest(QStringLiteral("folio entry change"), {QStringLiteral("1")});
    KeptWrite kept;
    kept.database = kDb;
    kept.item = kItem;
    kept.key = QStringLiteral("1");
    kept.operatorName = QStringLiteral("张三");
    kept.sent = ValueDigest(revised);
    const ToldWrite told = *KeptFoundOf(kept, QStringLiteral("1"), kFolio, revision, QStringLiteral("1的修改")).told;
    ASSERT_EQ(told.held, ValueDigest(revised));
    RecordingMessageSink sink;
    struct Case {
        const char* what;
        QString row;  // the row at the click
        bool heldKept;
        StoreAgain result;
    } cases[] = {
        {"the row holds it", revised, true, StoreAgain::No},
        {"revised again since", Meal(QStringLiteral("60.00"), QStringLiteral("改")), true, StoreAgain::NotAsked},
        {"kept before what the row held was kept", Meal(QStringLiteral("60.00"), QString()), false, StoreAgain::No},
    };
    for (const Case& c : cases) {
        store.removeDatabase(kDb);
        store.putItem(kDb, kItem, {{QStringLiteral("1"), c.row}});
        ToldWrite t = told;
        if (!c.heldKept)
            t.held.clear();
        ASSERT_TRUE(keeper.noteTold({t}));
        sink.calls.clear();
        EXPECT_EQ(AskBeforeStoringAgain(kFolio, revision, ReviseAgainQuestion, RowHoldsRevision(store)), c.result)
            << c.what;
        EXPECT_EQ(keeper.toldEqual(kFolio, revision).has_value(), c.result != StoreAgain::NotAsked) << c.what;
    }
    // 是: the clerk revises the row himself, knowing the told revision
    // stood; a further revision that day is asked again, whatever his own
    // revision left in the row.
    store.removeDatabase(kDb);
    store.putItem(kDb, kItem, {{QStringLiteral("1"), revised}});
    ASSERT_TRUE(keeper.noteTold({told}));
    sink.noByDefaultAnswers = {MsgAnswer::Yes};
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, revision, ReviseAgainQuestion, RowHoldsRevision(store)), StoreAgain::Yes);
    store.removeDatabase(kDb);
    store.putItem(kDb, kItem, {{QStringLiteral("1"), Meal(QStringLiteral("60.00"), QStringLiteral("改"))}});
    sink.noByDefaultAnswers.clear();
    EXPECT_EQ(AskBeforeStoringAgain(kFolio, revision, ReviseAgainQuestion, RowHoldsRevision(store)), StoreAgain::No);
    SetProgramWriteKeeper(nullptr);
}

// A revision kept judged by its columns (a register row's settled columns, a
// clock record's revised one) is told, and its question asked, on those
// columns: another desk's change of another field of the row since leaves
// it standing and asked about; the revised column changed since, it is
// forgotten. The columns go through the file with what the row held.
TEST_F(ToldWritesTest, ARevisionJudgedByItsColumnsIsAskedAboutWhileThoseColumnsHoldIt)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    FakeRvlStore store;
    const QString before = Meal(QStringLiteral("80.00"), QString());
    const QString revised = Meal(QStringLiteral("60.00"), QStringLiteral("改"));
    const QStringList columns = RevisedElements(before, revised);
    ASSERT_EQ(columns, (QStringList{QStringLiteral("金额"), QStringLiteral("备注")}));
    const QString revision = EqualDigest(QStringLiteral("folio entry change"), {QStringLiteral("1")});
    UnconfirmedWrites kept(kFolio, &keeper);
    kept.keep({kDb, kItem, QStringLiteral("1"), revised, before, columns});
    const ToldWrite told =
        *KeptFoundOf(*kept.find(kDb, kItem, QStringLiteral("1")), QStringLiteral("1"), kFolio, revision,
                     QStringLiteral("1的修改"))
             .told;
    EXPECT_EQ(told.elements, columns);
    EXPECT_EQ(told.held, ElementDigest(revised, columns));
    ASSERT_TRUE(keeper.noteTold({told}));
    const std::optional<ToldWrite> read = WriteKeeper(path()).toldEqual(kFolio, revision);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->elements, columns);
    EXPECT_EQ(read->held, told.held);
    RecordingMessageSink sink;
    const struct {
        const char* what;
        QString row;  // the row at the click
        StoreAgain result;
    } cases[] = {
        {"the row holds it", revised, StoreAgain::No},
        {"another field changed since", revised + QStringLiteral("<经手人>李四</经手人>"), StoreAgain::No},
        {"the fee renamed since", QStringLiteral("<费用名称>晚餐</费用名称><金额>60.00</金额><备注>改</备注>"),
         StoreAgain::No},
        {"a revised column changed since", Meal(QStringLiteral("60.00"), QStringLiteral("再改")),
         StoreAgain::NotAsked},
    };
    for (const auto& c : cases) {
        store.removeDatabase(kDb);
        store.putItem(kDb, kItem, {{QStringLiteral("1"), c.row}});
        ASSERT_TRUE(keeper.noteTold({told}));
        sink.calls.clear();
        EXPECT_EQ(AskBeforeStoringAgain(kFolio, revision, ReviseAgainQuestion, RowHoldsRevision(store)), c.result)
            << c.what;
        EXPECT_EQ(keeper.toldEqual(kFolio, revision).has_value(), c.result != StoreAgain::NotAsked) << c.what;
    }
    SetProgramWriteKeeper(nullptr);
}

// A told write dated later than today (told under a clock that was ahead)
// is never asked about, and the program's start forgets it.
TEST_F(ToldWritesTest, AToldWriteDatedLaterThanTodayIsNeverAskedAbout)
{
    const QString dinner = MealDigest(kFolio.record, QStringLiteral("80.00"));
    {
        WriteKeeper keeper(path());
        ToldWrite ahead = Told(kFolio, dinner);
        ahead.day = QDate(2028, 3, 10);
        ASSERT_TRUE(keeper.noteTold({ahead}));
        EXPECT_FALSE(keeper.toldEqual(kFolio, dinner).has_value());
        RecordingMessageSink sink;
        EXPECT_EQ(AskBeforeStoringAgain(kFolio, dinner, AnotherEntryQuestion, {}, nullptr, &keeper),
                  StoreAgain::NotAsked);
        EXPECT_TRUE(sink.calls.isEmpty());
    }
    ASSERT_TRUE(FileBytes(path()).contains(dinner.toLatin1()));
    const std::unique_ptr<WriteKeeper> started = StartProgramWriteKeeper(path());
    EXPECT_FALSE(FileBytes(path()).contains(dinner.toLatin1()));
}

// The login: every owner's settler, whatever each found told in one box,
// however many (a thousand postings of a long cut: one box, not a
// thousand), and each found standing remembered.
TEST_F(ToldWritesTest, TheLoginTellsWhatEveryOwnerFoundInOneBox)
{
    WriteKeeper keeper(path());
    SetProgramWriteKeeper(&keeper);
    MemoryLoginState login;
    FakeRvlStore store;
    RecordingMessageSink sink;
    constexpr int kFolios = 1000;
    SetKeptLoginSettler(QStringLiteral("test folios"), [](ProtocolApi&, LoginState&, ClockService&) {
        QList<KeptFound> found;
        for (int n = 0; n < kFolios; ++n) {
            KeptWrite kept;
            kept.operatorName = QStringLiteral("张三");
            const WriteScope folio{QStringLiteral("folio"), QString::number(270310000000LL + n)};
            found.append(KeptFoundOf(kept, QStringLiteral("结账号%1 中餐 80.00").arg(folio.record), folio,
                                     MealDigest(folio.record, QStringLiteral("80.00")), QStringLiteral("中餐 80.00")));
        }
        return found;
    });
    SetKeptLoginSettler(QStringLiteral("test registers"), [](ProtocolApi&, LoginState&, ClockService&) {
        return QList<KeptFound>{{QStringLiteral("应收款单号270130100000"), false, std::nullopt}};
    });
    int fileWrites = 0;
    WriteKeeperBeforeRename() = [&] { ++fileWrites; };
    const QList<KeptFound> found = SettleKeptWritesAtLogin(store, login, clock);
    WriteKeeperBeforeRename() = nullptr;
    SetKeptLoginSettler(QStringLiteral("test folios"), {});
    SetKeptLoginSettler(QStringLiteral("test registers"), {});

    EXPECT_EQ(found.size(), kFolios + 1);
    ASSERT_EQ(sink.messageTexts().size(), 1);
    const QStringList lines = sink.messageTexts().first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("上次未确认的保存已经核对：结账号270310000000 中餐 80.00、")));
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("结账号270310000999 中餐 80.00 已经保存")));
    EXPECT_EQ(lines.at(1), QStringLiteral("上次未确认的保存已经核对：应收款单号270130100000 没有保存，请重新操作"));
    EXPECT_EQ(fileWrites, 1);
    EXPECT_EQ(keeper.told().size(), kFolios);
    EXPECT_TRUE(keeper.toldEqual({QStringLiteral("folio"), QStringLiteral("270310000500")},
                                 MealDigest(QStringLiteral("270310000500"), QStringLiteral("80.00")))
                    .has_value());
    SetProgramWriteKeeper(nullptr);
}
