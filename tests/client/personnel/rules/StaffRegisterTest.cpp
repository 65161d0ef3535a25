// Writing employees over the in-memory store: when a new number gets the
// proposal, what a refused step of a move into history leaves where, the
// history keys of deletions within one second, the old records after a
// change, and the photo's name or its previous one.
#include "client/common/rules/KeptRetry.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginState.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <QFile>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");
const QString kSummaryHistory = QStringLiteral("Ygxx\\YgJmxxLs.RVL");
const QString kDetailHistory = QStringLiteral("Ygxx\\YgxxLs.RVL");
const QString kRefused = tavo::ErrorBlock(QStringLiteral("记录保存错误！"));

QString Record(const QString& number, const QString& name, const QString& department, const QString& more = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(number, name, department) +
           more;
}

class StaffRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        SetParaTexts(&paras);
        SetClock(&clock);
        SetCurrentLogin(&login);
        login.setUserName(QStringLiteral("张管理"));
        store.setDatabase(kSummary);
        store.setDatabase(kDetail);
        employee("前台", "0004", "李某");
        employee("前台", "0007", "周八");
        employee("客房部", "0002", "王五");
    }
    void TearDown() override
    {
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        WriteSettleTiming() = savedTiming;
    }

    void employee(const QString& department, const QString& number, const QString& name)
    {
        const QString record = Record(number, name, department);
        for (const QString& db : {kSummary, kDetail})
            ASSERT_EQ(store.WriteRecord(db, department, number, record), 0);
    }
    // The record as stored, without the line breaks around it.
    QString stored(const QString& db, const QString& item, const QString& key) const
    {
        const std::optional<QString> value = store.record(db, item, key);
        return value ? tavo::PrepareRecordValue(*value) : QStringLiteral("(none)");
    }
    bool stands(const QString& db, const QString& department, const QString& number) const
    {
        return store.record(db, department, number).has_value();
    }
    // The records of the database that carry the element (a name, a number).
    int holding(const QString& db, const QString& tag, const QString& value) const
    {
        return int(store.databaseText(db).count(QStringLiteral("<%1>%2</%1>").arg(tag, value)));
    }
    // The first request of that command word is served and its answer lost;
    // the next `reads` record reads after it (the reads that settle it) are
    // refused.
    void loseThenRefuseReads(const QString& command, int reads)
    {
        store.scriptReplyAfterServing(command, kTimeoutReply);
        auto left = std::make_shared<int>(reads);
        const int sent = store.requestCount(command);
        store.interceptor = [this, command, left, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && store.requestCount(command) > sent && *left > 0) {
                --*left;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    RecordingMessageSink sink;
    FixedClock clock{QDateTime(QDate(2031, 7, 1), QTime(9, 0, 0))};
    SettleTiming savedTiming;
    StaffRegister reg{store, login};
};

}  // namespace

TEST_F(StaffRegisterTest, ANumberHeldAnywhereEmptyOrNotDigitsGetsTheProposal)
{
    struct Case {
        QString number;
        bool asked;
    };
    const QList<Case> cases{{"0004", true}, {"0002", true}, {"", true}, {"12a", true}, {"0009", false}};
    for (const Case& c : cases) {
        sink.calls.clear();
        sink.answers = {MsgAnswer::No};
        const StaffWrite w = reg.add(Record(c.number, "新人", "客房部"), "客房部", c.number, {});
        if (c.asked) {
            ASSERT_EQ(sink.calls.size(), 1) << c.number.toStdString();
            EXPECT_EQ(sink.calls[0].text, "这个员工编号已经使用,不能增加,采用自动生成的号码:008");
            EXPECT_EQ(sink.calls[0].title, "请选择");
            EXPECT_EQ(w.status, StaffWriteStatus::Declined);
        } else {
            EXPECT_TRUE(sink.calls.isEmpty());
            EXPECT_EQ(w.status, StaffWriteStatus::Written);
            EXPECT_TRUE(stands(kSummary, "客房部", "0009"));
        }
    }
    // The question closed unanswered: nothing written, the entry kept as typed.
    sink.calls.clear();
    sink.answers = {MsgAnswer::Closed};
    const StaffWrite back = reg.add(Record("0004", "新人", "客房部"), "客房部", "0004", {});
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(sink.calls[0].tellsClosed);
    EXPECT_EQ(back.status, StaffWriteStatus::Unanswered);
    EXPECT_EQ(back.number, "0004");
    EXPECT_FALSE(back.renumbered);
    EXPECT_FALSE(stands(kDetail, "客房部", "0004"));
    EXPECT_FALSE(stands(kSummary, "客房部", "0004"));
    // A detail record alone holds its number too.
    ASSERT_EQ(store.WriteRecord(kDetail, "客房部", "0030", Record("0030", "旧档", "客房部")), 0);
    sink.answers = {MsgAnswer::Yes};
    const StaffWrite w = reg.add(Record("0030", "新人", "客房部"), "客房部", "0030", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_TRUE(w.renumbered);
    // The proposal has the maximum's width ("#000"), not the typed one's.
    EXPECT_EQ(w.number, "010");
    EXPECT_EQ(stored(kDetail, "客房部", "010"), Record("010", "新人", "客房部"));
    EXPECT_EQ(stored(kDetail, "客房部", "0030"), Record("0030", "旧档", "客房部"));
}

TEST_F(StaffRegisterTest, ARefusedSummaryIsRetriedWhileTheOperatorSaysYes)
{
    int writes = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kSetRecord && r.arg(tavo::protocol::arg::kDatabase) == kSummary && ++writes <= 4)
            return kRefused;
        return std::nullopt;
    };
    sink.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    StaffWrite w = reg.add(Record("0020", "新人", "客房部"), "客房部", "0020", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(sink.messageTexts(),
              QStringList({"员工简明信息保存失败，是否重试？", "员工简明信息保存失败，是否重试？"}));
    EXPECT_TRUE(stands(kSummary, "客房部", "0020"));

    writes = 0;
    sink.calls.clear();
    sink.answers = {MsgAnswer::No};
    w = reg.add(Record("0021", "新人", "客房部"), "客房部", "0021", {});
    EXPECT_EQ(w.status, StaffWriteStatus::SummaryFailed);
    EXPECT_TRUE(stands(kDetail, "客房部", "0021"));
    EXPECT_FALSE(stands(kSummary, "客房部", "0021"));
}

TEST_F(StaffRegisterTest, EachRefusedStepOfAMoveLeavesTheStaffRecordsFindable)
{
    using Status = HistoryMove::Status;
    struct Case {
        const char* name;
        std::function<void()> refuse;
        Status status;
        bool summaryStays, detailStays;
    };
    const auto refuseNth = [this](const QString& command, const QString& database, int from, int count) {
        auto seen = std::make_shared<int>(0);
        store.interceptor = [=](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command != command || r.arg(tavo::protocol::arg::kDatabase) != database)
                return std::nullopt;
            ++*seen;
            return *seen >= from && *seen < from + count ? std::optional<QString>(kRefused) : std::nullopt;
        };
    };
    const QList<Case> cases{
        {"summary unreadable", [&] { refuseNth(cmd::kReadRecord, kSummary, 1, 1); }, Status::ReadFailed, true, true},
        {"detail unreadable", [&] { refuseNth(cmd::kReadRecord, kDetail, 1, 1); }, Status::ReadFailed, true, true},
        {"summary history refused", [&] { refuseNth(cmd::kSetRecord, kSummaryHistory, 1, 2); },
         Status::SummaryHistoryFailed, true, true},
        {"detail history refused", [&] { refuseNth(cmd::kReplaceRecord, kDetailHistory, 1, 2); },
         Status::DetailHistoryFailed, true, true},
        {"summary delete refused", [&] { refuseNth(cmd::kDeleteRecord, kSummary, 1, 2); },
         Status::SummaryDeleteFailed, true, true},
        {"detail delete refused", [&] { refuseNth(cmd::kDeleteRecord, kDetail, 1, 2); }, Status::DetailDeleteFailed,
         false, true},
        {"first delete refused once", [&] { refuseNth(cmd::kDeleteRecord, kSummary, 1, 1); }, Status::Moved, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        employee("前台", "0004", "李某");
        c.refuse();
        const HistoryMove m = reg.moveToHistory("前台", "0004");
        store.interceptor = nullptr;
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(stands(kSummary, "前台", "0004"), c.summaryStays);
        EXPECT_EQ(stands(kDetail, "前台", "0004"), c.detailStays);
        // No staff record leaves before both history records stand.
        if (!c.summaryStays) {
            EXPECT_TRUE(stands(kSummaryHistory, "删除资料", "0004"));
            EXPECT_TRUE(stands(kDetailHistory, "删除资料", m.detailKey));
        }
    }
    EXPECT_EQ(reg.moveToHistory("前台", "0099").status, Status::SummaryMissing);
}

TEST_F(StaffRegisterTest, DeletionsWithinOneSecondKeepBothDetailHistoryRecords)
{
    const HistoryMove first = reg.moveToHistory("前台", "0004");
    const HistoryMove second = reg.moveToHistory("前台", "0007");
    EXPECT_EQ(first.status, HistoryMove::Status::Moved);
    EXPECT_EQ(second.status, HistoryMove::Status::Moved);
    EXPECT_EQ(first.detailKey, "310701090000");
    EXPECT_EQ(second.detailKey, "310701090001");
    const QString stamp = QStringLiteral("\r\n<处理日期>2031-07-01</处理日期>\r\n<操作人>张管理</操作人>");
    EXPECT_EQ(stored(kDetailHistory, "删除资料", "310701090000"), Record("0004", "李某", "前台") + stamp);
    EXPECT_EQ(stored(kDetailHistory, "删除资料", "310701090001"), Record("0007", "周八", "前台") + stamp);
    EXPECT_EQ(stored(kSummaryHistory, "删除资料", "0004"), Record("0004", "李某", "前台") + stamp);
    EXPECT_EQ(stored(kSummaryHistory, "删除资料", "0007"), Record("0007", "周八", "前台") + stamp);

    // A summary without a detail record moves alone.
    ASSERT_EQ(store.WriteRecord(kSummary, "前台", "0008", Record("0008", "吴九", "前台")), 0);
    const HistoryMove alone = reg.moveToHistory("前台", "0008");
    EXPECT_EQ(alone.status, HistoryMove::Status::Moved);
    EXPECT_FALSE(alone.detailMoved);
    EXPECT_FALSE(stands(kSummary, "前台", "0008"));
    EXPECT_FALSE(stands(kDetailHistory, "删除资料", "310701090002"));
}

TEST_F(StaffRegisterTest, OldRecordsGoOnlyAfterTheNewOnesStand)
{
    // A new department under the same number: the old ones are deleted.
    StaffChange c = reg.change("前台", "0007", Record("0007", "周八", "前台"), Record("0007", "周八", "客房部"), {});
    EXPECT_EQ(c.write.status, StaffWriteStatus::Written);
    EXPECT_TRUE(c.oldDeleted && c.oldSummaryDeleted && c.oldDetailDeleted);
    EXPECT_FALSE(stands(kSummary, "前台", "0007"));
    EXPECT_TRUE(stands(kDetail, "客房部", "0007"));
    EXPECT_TRUE(sink.calls.isEmpty());

    // A new number, the old one kept (No): both stand.
    sink.answers = {MsgAnswer::No};
    c = reg.change("客房部", "0002", Record("0002", "王五", "客房部"), Record("0012", "王五", "客房部"), {});
    EXPECT_EQ(sink.messageTexts(), QStringList({"这个员工编号已经改变，是否删除原有的员工信息:0002:客房部"}));
    EXPECT_FALSE(c.moved);
    EXPECT_TRUE(stands(kSummary, "客房部", "0002"));
    EXPECT_TRUE(stands(kSummary, "客房部", "0012"));

    // Yes, but the new summary is refused and not retried: the old stays.
    sink.answers = {MsgAnswer::Yes, MsgAnswer::No};
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kSetRecord && r.arg(tavo::protocol::arg::kDatabase) == kSummary)
            return kRefused;
        return std::nullopt;
    };
    c = reg.change("客房部", "0012", Record("0012", "王五", "客房部"), Record("0013", "王五", "客房部"), {});
    store.interceptor = nullptr;
    EXPECT_EQ(c.write.status, StaffWriteStatus::SummaryFailed);
    EXPECT_TRUE(c.dropOldNumber);
    EXPECT_FALSE(c.moved);
    EXPECT_TRUE(stands(kSummary, "客房部", "0012"));

    // A number that another employee holds: nothing is asked or written.
    sink.calls.clear();
    c = reg.change("客房部", "0012", Record("0012", "王五", "客房部"), Record("0007", "王五", "客房部"), {});
    EXPECT_EQ(c.write.status, StaffWriteStatus::NumberTaken);
    EXPECT_EQ(c.write.holder, "周八");
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(kDetail, "客房部", "0007"), Record("0007", "周八", "客房部"));
}

TEST_F(StaffRegisterTest, APhotoThatCannotBeUploadedLeavesThePreviousName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jpg = dir.filePath("new.jpg");
    const QString png = dir.filePath("new.png");
    for (const QString& path : {jpg, png}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    struct Case {
        const char* name;
        QString photo;
        bool refuse;
        PhotoUpload outcome;
        QString stored;
    };
    const QList<Case> cases{
        {"refused twice", jpg, true, PhotoUpload::Failed, "旧.JPG"},
        {"uploaded", jpg, false, PhotoUpload::Uploaded, "王五0002.jpg"},
        // The server holds the same bytes under the name: it stands.
        {"refused twice, the same file there", jpg, true, PhotoUpload::Uploaded, "王五0002.jpg"},
        {"not a picture name", png, false, PhotoUpload::Failed, "旧.JPG"},
        {"gone", dir.filePath("gone.jpg"), false, PhotoUpload::Failed, "旧.JPG"},
        {"none", "", false, PhotoUpload::None, "旧.JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuse)
            store.scriptReply(cmd::kUpload, kRefused, 2);
        QString record = Record("0002", "王五", "客房部", "\r\n<照片>旧.JPG</照片>");
        EXPECT_EQ(reg.uploadPhoto(record, "0002", c.photo, "旧.JPG"), c.outcome);
        EXPECT_EQ(TopLevelValue(record, "照片"), c.stored);
    }
    QString record = Record("0002", "王五", "客房部", "\r\n<照片>Nul</照片>");
    EXPECT_EQ(reg.uploadPhoto(record, "0002", "Nul", {}), PhotoUpload::None);
    EXPECT_EQ(tavo::PrepareRecordValue(record), Record("0002", "王五", "客房部"));
    EXPECT_EQ(store.file("Ygzp\\王五0002.jpg"), QByteArray("picture"));
}

// A number lookup that could not read the departments or an item decides
// nothing: taken for free it would be held twice, a maximum read short would
// propose a number in use. Nothing is written and the save tells it failed.
TEST_F(StaffRegisterTest, ANumberLookupThatCouldNotReadWritesNothing)
{
    const QString timeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    // The n-th request of the command word times out (counted from the add).
    struct Case {
        const char* what;
        QString command;
        int nth;
        bool asked = false;  // the proposal was offered before the failure
    };
    const QList<Case> cases{
        {"the departments, for the lookup", cmd::kListItems, 1},
        {"a department's records, for the lookup", cmd::kReadRecord, 1},
        {"the departments, for the maximum", cmd::kListItems, 2},
        {"a department's records, for the maximum", cmd::kReadRecord, 4},
        // The check once Yes was answered: the entry keeps its own number,
        // so that the retry asks again rather than write it under another.
        {"the departments, for the check once accepted", cmd::kListItems, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.calls.clear();
        sink.answers = {MsgAnswer::Yes};
        int seen = 0;
        store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
            if (request.command == c.command && ++seen == c.nth)
                return timeout;
            return std::nullopt;
        };
        const StaffWrite w = reg.add(Record("0004", "新人", "客房部"), "客房部", "0004", {});
        store.interceptor = {};
        EXPECT_EQ(seen >= c.nth, true);
        EXPECT_EQ(w.status, StaffWriteStatus::DetailFailed);
        EXPECT_EQ(sink.calls.size(), c.asked ? 1 : 0);
        EXPECT_FALSE(w.renumbered);
        EXPECT_EQ(w.number, "0004");
        EXPECT_FALSE(stands(kDetail, "客房部", "0004"));
        EXPECT_EQ(stored(kDetail, "前台", "0004"), Record("0004", "李某", "前台"));
    }
    // Read again, the same add gets the proposal from the real maximum.
    sink.answers = {MsgAnswer::Yes};
    const StaffWrite w = reg.add(Record("0004", "新人", "客房部"), "客房部", "0004", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.number, "008");
}

// The summary history database whose creation was refused is created again
// before the second write: the move completes.
TEST_F(StaffRegisterTest, ARefusedCreationOfTheHistoryDatabaseIsMadeGoodByTheSecondTry)
{
    store.scriptReply(cmd::kCreateDatabase, QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
    const HistoryMove m = reg.moveToHistory("客房部", "0002");
    EXPECT_EQ(m.status, HistoryMove::Status::Moved);
    EXPECT_EQ(tavo::GetTagValue(stored(kSummaryHistory, kStaffHistoryItem, "0002"), "编号"), "0002");
    EXPECT_FALSE(stands(kSummary, "客房部", "0002"));
    EXPECT_FALSE(stands(kDetail, "客房部", "0002"));
}

// Numbers of sixteen digits and more are compared on their digits: 2^53 and
// 2^53 + 1 are two numbers, so the proposal after them is free and Yes never
// writes over an employee.
TEST_F(StaffRegisterTest, TheProposalFollowsLongNumbersByTheirDigitsAndIsFree)
{
    employee("工程部", "9007199254740992", "甲");
    employee("工程部", "9007199254740993", "乙");
    sink.answers = {MsgAnswer::Yes};
    const StaffWrite w = reg.add(Record("0004", "新人", "工程部"), "工程部", "0004", {});
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "这个员工编号已经使用,不能增加,采用自动生成的号码:9007199254740994");
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.number, "9007199254740994");
    EXPECT_EQ(stored(kDetail, "工程部", "9007199254740993"), Record("9007199254740993", "乙", "工程部"));
    EXPECT_EQ(stored(kSummary, "工程部", "9007199254740993"), Record("9007199254740993", "乙", "工程部"));
}

namespace {

// An operator who answers Yes after another desk stored the proposed number.
class TakenWhileAsked final : public RecordingMessageSink {
public:
    std::function<void()> meanwhile;
    MsgAnswer showMessage(const QString& text, const QString& title, tavo::ui::MsgButtons buttons,
                          tavo::ui::MsgIcon icon, QObject* parent) override
    {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return RecordingMessageSink::showMessage(text, title, buttons, icon, parent);
    }
    MsgAnswer askYesNoOrClose(const QString& text, const QString& title, tavo::ui::MsgIcon icon,
                              QObject* parent) override
    {
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return RecordingMessageSink::askYesNoOrClose(text, title, icon, parent);
    }
};

}  // namespace

TEST_F(StaffRegisterTest, AProposalTakenWhileTheQuestionWasOpenIsNotWrittenOver)
{
    TakenWhileAsked asked;
    asked.meanwhile = [this] { employee("前台", "008", "别台新人"); };
    asked.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    const StaffWrite w = reg.add(Record("0004", "新人", "前台"), "前台", "0004", {});
    ASSERT_EQ(asked.calls.size(), 2);
    EXPECT_EQ(asked.calls[0].text, "这个员工编号已经使用,不能增加,采用自动生成的号码:008");
    EXPECT_EQ(asked.calls[1].text, "这个员工编号已经使用,不能增加,采用自动生成的号码:009");
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.number, "009");
    EXPECT_EQ(stored(kDetail, "前台", "008"), Record("008", "别台新人", "前台"));
    EXPECT_EQ(stored(kDetail, "前台", "009"), Record("009", "新人", "前台"));
}

// The detail write's answer lost and the read that settles it refused: the
// employee is written once, under the number typed. When the record cannot
// be read at all, the save is kept unconfirmed and writes nothing more; the
// clerk's retry finds the detail record standing, writes its summary from
// it and tells it saved, then asks before storing the same employee again:
// 否 (the default) stores nothing more, and no other number is proposed.
TEST_F(StaffRegisterTest, ADetailWriteWhoseAnswerWasLostIsOneEmployee)
{
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        QString number, name;
        int readsRefused;
    };
    const QList<Case> cases{{"the settling read refused once", "0031", "新人一", 1},
                            {"the record not readable at all", "0032", "新人二", reads}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.calls.clear();
        loseThenRefuseReads(cmd::kSetRecord, c.readsRefused);
        StaffWrite w = reg.add(Record(c.number, c.name, "客房部"), "客房部", c.number, {});
        store.interceptor = nullptr;
        if (c.readsRefused >= reads) {
            EXPECT_EQ(w.status, StaffWriteStatus::Unconfirmed);
            EXPECT_TRUE(stands(kDetail, "客房部", c.number));
            EXPECT_FALSE(stands(kSummary, "客房部", c.number));
            EXPECT_EQ(holding(kDetail, "姓名", c.name), 1);
            w = reg.add(Record(c.number, c.name, "客房部"), "客房部", c.number, {});
            EXPECT_EQ(w.status, StaffWriteStatus::NotStoredAgain);
            EXPECT_EQ(sink.messageTexts(),
                      (QStringList{KeptSaveFoundText(QStringLiteral("员工%1 %2").arg(c.number, c.name)),
                                   QStringLiteral("上次未确认的员工%1 %2已经保存（操作员：张管理）。本次是否另记一笔？")
                                       .arg(c.number, c.name),
                                   kNotSavedThisTime}));
            EXPECT_TRUE(w.earlierSaved.isEmpty());  // told already, before the question
            EXPECT_EQ(w.earlierAdded, (QList<std::pair<QString, QString>>{{"客房部", c.number}}));
        } else {
            EXPECT_EQ(w.status, StaffWriteStatus::Written);
            EXPECT_TRUE(sink.calls.isEmpty());  // no other number proposed
        }
        EXPECT_EQ(w.number, c.number);
        EXPECT_FALSE(w.renumbered);
        EXPECT_EQ(stored(kDetail, "客房部", c.number), Record(c.number, c.name, "客房部"));
        EXPECT_EQ(stored(kSummary, "客房部", c.number), Record(c.number, c.name, "客房部"));
        for (const QString& db : {kSummary, kDetail})
            EXPECT_EQ(holding(db, "姓名", c.name), 1) << db.toStdString();
    }
}

// A department's name may hold a bar ("|"): an add there left unconfirmed
// is found as the add it was (logged as an add, and an equal employee asked
// about as another entry), never as a change.
TEST_F(StaffRegisterTest, AnAddInADepartmentNamedWithABarIsFoundAsAnAdd)
{
    const QString department = QStringLiteral("前台|二");
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.add(Record("0051", "新人", department), department, "0051", {}).status,
              StaffWriteStatus::Unconfirmed);
    store.interceptor = nullptr;
    StaffWrite w;
    StaffRegister(store, login).settleEarlier(w);
    using Places = QList<std::pair<QString, QString>>;
    EXPECT_EQ(w.earlierAdded, (Places{{department, "0051"}}));
    EXPECT_TRUE(w.earlierChanged.isEmpty());
    EXPECT_TRUE(ProgramWriteKeeper()
                    .toldEqual(StaffToldScope(), EmployeeEqual(Record("0051", "新人", department)))
                    .has_value());
}

// The same employee added again after his add was found standing: 是 adds
// him as an employee of his own, under a number of his own (the one typed
// is his namesake's now). An employee who differs in a field is no equal
// of him: nothing is asked. His remark (其他情况) does not tell him apart.
TEST_F(StaffRegisterTest, AnEmployeeEqualToOneFoundStandingIsAskedAbout)
{
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.add(Record("0031", "新人", "客房部"), "客房部", "0031", {}).status, StaffWriteStatus::Unconfirmed);
    store.interceptor = nullptr;

    // Another employee: the earlier one told, nothing asked.
    sink.calls.clear();
    StaffWrite w = reg.add(Record("0032", "别人", "客房部"), "客房部", "0032", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.earlierSaved, QStringList{"员工0031 新人"});
    EXPECT_TRUE(sink.noByDefaultTexts().isEmpty());

    // The same, his remark changed, 是: a number of his own.
    sink.calls.clear();
    sink.noByDefaultAnswers = {MsgAnswer::Yes};
    sink.answers = {MsgAnswer::Yes};
    const QString again = Record("0031", "新人", "客房部", "\r\n<其他情况>补录</其他情况>");
    w = reg.add(again, "客房部", "0031", {});
    EXPECT_EQ(sink.noByDefaultTexts(),
              QStringList{"上次未确认的员工0031 新人已经保存（操作员：张管理）。本次是否另记一笔？"});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_TRUE(w.renumbered);
    EXPECT_EQ(w.number, "033");
    EXPECT_EQ(holding(kDetail, "姓名", "新人"), 2);
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), Record("0031", "新人", "客房部"));
}

// A move whose new place's detail write lost its answer and could not be
// read: "保存未确认", the employee complete in his old place, his detail
// alone in the new one. The clerk's retry of the same move finds the new
// place standing, writes its summary, finishes the old place (deleted, or
// moved into history) and hands the move on to be told, never asked about:
// the employee stands in the new place only, nothing is kept, and a change
// of him there afterwards is one of its own.
TEST_F(StaffRegisterTest, AMoveWhoseNewPlaceWasLeftUnknownIsFinishedByItsRetryAndNeverAsked)
{
    const QString loaded = Record("0002", "王五", "客房部");
    struct Case {
        const char* what;
        QString edited, department, number, told;
        bool intoHistory;
    };
    const QList<Case> cases{
        {"a transfer", Record("0002", "王五", "前台"), "前台", "0002", "员工0002 王五 已经调到前台", false},
        {"a number change, the old number into history", Record("0031", "王五", "客房部"), "客房部", "0031",
         "员工0002 王五 的编号已经改为0031", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        employee("客房部", "0002", "王五");
        sink.calls.clear();
        sink.answers = {MsgAnswer::Yes};  // the old number into history
        loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
        StaffChange ch = reg.change("客房部", "0002", loaded, c.edited, {});
        store.interceptor = nullptr;
        ASSERT_EQ(ch.write.status, StaffWriteStatus::Unconfirmed);
        for (const QString& db : {kSummary, kDetail})
            EXPECT_EQ(stored(db, "客房部", "0002"), loaded) << db.toStdString();
        EXPECT_TRUE(stands(kDetail, c.department, c.number));
        EXPECT_FALSE(stands(kSummary, c.department, c.number));
        ASSERT_TRUE(StaffSavesKept());

        sink.calls.clear();
        ch = reg.change("客房部", "0002", loaded, c.edited, {});
        EXPECT_EQ(ch.write.status, StaffWriteStatus::MovedAlready);
        EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join('|').toStdString();
        EXPECT_EQ(ch.write.earlierMoved, QStringList{c.told});
        EXPECT_TRUE(ch.write.earlierSaved.isEmpty());
        using Places = QList<std::pair<QString, QString>>;
        EXPECT_EQ(ch.write.earlierLeft, (Places{{"客房部", "0002"}}));
        EXPECT_EQ(ch.write.earlierChanged, (Places{{c.department, c.number}}));
        EXPECT_EQ(ch.write.earlierIntoHistory, (c.intoHistory ? Places{{"客房部", "0002"}} : Places{}));
        for (const QString& db : {kSummary, kDetail}) {
            EXPECT_FALSE(stands(db, "客房部", "0002")) << db.toStdString();
            EXPECT_EQ(stored(db, c.department, c.number), c.edited) << db.toStdString();
            EXPECT_EQ(holding(db, "姓名", "王五"), 1) << db.toStdString();
        }
        EXPECT_EQ(stands(kSummaryHistory, "删除资料", "0002"), c.intoHistory);
        EXPECT_FALSE(StaffSavesKept());

        const QString again = tavo::ClientTag::SetTagValue(c.edited, "职务", "领班");
        ch = reg.change(c.department, c.number, c.edited, again, {});
        EXPECT_EQ(ch.write.status, StaffWriteStatus::Written);
        EXPECT_TRUE(sink.noByDefaultTexts().isEmpty());
        EXPECT_EQ(stored(kDetail, c.department, c.number), again);
        for (const QString& db : {kSummary, kDetail})
            store.DeleteRecord(db, c.department, c.number);
    }
}

// A move whose old place's removal went unknown after the new place stood:
// the next save of any employee, in another window, finishes it and hands
// it on as the move, not as a removal.
TEST_F(StaffRegisterTest, AMoveWhoseOldPlaceWentUnknownIsFinishedByAnotherSave)
{
    const QString loaded = Record("0002", "王五", "客房部");
    loseThenRefuseReads(cmd::kDeleteRecord, WriteSettleTiming().reads);
    StaffChange ch = reg.change("客房部", "0002", loaded, Record("0002", "王五", "前台"), {});
    store.interceptor = nullptr;
    EXPECT_EQ(ch.write.status, StaffWriteStatus::Written);
    EXPECT_TRUE(ch.oldUnconfirmed);
    EXPECT_TRUE(StaffSavesKept());

    StaffRegister other(store, login);
    StaffWrite w = other.add(Record("0032", "别人", "前台"), "前台", "0032", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.earlierMoved, QStringList{"员工0002 王五 已经调到前台"});
    EXPECT_TRUE(w.earlierSaved.isEmpty());
    EXPECT_TRUE(w.earlierChanged.isEmpty());  // logged by its own click
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_FALSE(stands(db, "客房部", "0002")) << db.toStdString();
        EXPECT_TRUE(stands(db, "前台", "0002")) << db.toStdString();
    }
    EXPECT_FALSE(StaffSavesKept());
}

// A transfer found standing whose old records the server refuses to delete:
// the new place is told saved and the old place's removal not, and nothing
// of the move is kept or remembered to ask about.
TEST_F(StaffRegisterTest, AMoveWhoseOldPlaceIsRefusedIsToldSavedWithItsRemovalNot)
{
    ProgramWriteKeeper().forgetToldBefore(clock.today().addDays(1));
    const QString loaded = Record("0002", "王五", "客房部");
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.change("客房部", "0002", loaded, Record("0002", "王五", "前台"), {}).write.status,
              StaffWriteStatus::Unconfirmed);
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kDeleteRecord)
            return kRefused;
        return std::nullopt;
    };
    StaffWrite w;
    StaffRegister(store, login).settleEarlier(w);
    store.interceptor = nullptr;
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_EQ(w.earlierSaved, QStringList{"员工0002 王五"});
    EXPECT_EQ(w.earlierNotSaved, QStringList{"员工0002原有信息的删除"});
    EXPECT_TRUE(w.earlierMoved.isEmpty());
    EXPECT_TRUE(w.earlierLeft.isEmpty());
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_TRUE(stands(db, "客房部", "0002")) << db.toStdString();
        EXPECT_TRUE(stands(db, "前台", "0002")) << db.toStdString();
    }
    EXPECT_FALSE(StaffSavesKept());
    EXPECT_TRUE(ProgramWriteKeeper().told().isEmpty());
}

// A move whose new place is refused for sure, or whose new place a later
// settling finds absent: what was kept of the old place goes with it, and
// the employee stays complete in his old place only.
TEST_F(StaffRegisterTest, AMoveWhoseNewPlaceDoesNotStandLeavesTheEmployeeInHisOldPlaceOnly)
{
    const QString loaded = Record("0002", "王五", "客房部");
    const auto refuseDetailWrites = [this] {
        store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kSetRecord && r.arg(tavo::protocol::arg::kDatabase) == kDetail)
                return kRefused;
            return std::nullopt;
        };
    };
    // The detail write never reaches the server, nor the reads after it.
    const auto neverSent = [this] {
        auto left = std::make_shared<int>(1 + WriteSettleTiming().reads);
        store.interceptor = [left](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if ((r.command == cmd::kSetRecord || r.command == cmd::kReadRecord) && *left > 0 &&
                (r.command == cmd::kSetRecord || *left <= WriteSettleTiming().reads)) {
                --*left;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
    };
    struct Case {
        const char* what;
        QString edited;
        std::function<void()> disturb;
        StaffWriteStatus status;
    };
    const QList<Case> cases{
        {"a transfer refused", Record("0002", "王五", "前台"), refuseDetailWrites, StaffWriteStatus::DetailFailed},
        {"a number change refused", Record("0031", "王五", "客房部"), refuseDetailWrites,
         StaffWriteStatus::DetailFailed},
        {"a transfer found absent", Record("0002", "王五", "前台"), neverSent, StaffWriteStatus::Unconfirmed},
        {"a number change found absent", Record("0031", "王五", "客房部"), neverSent, StaffWriteStatus::Unconfirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.calls.clear();
        sink.answers = {MsgAnswer::Yes};
        c.disturb();
        StaffRegister window(store, login);
        const StaffChange ch = window.change("客房部", "0002", loaded, c.edited, {});
        store.interceptor = nullptr;
        EXPECT_EQ(ch.write.status, c.status);
        if (c.status == StaffWriteStatus::Unconfirmed) {
            // Another window's save settles it.
            StaffWrite w;
            StaffRegister(store, login).settleEarlier(w);
            EXPECT_EQ(w.status, StaffWriteStatus::Written);
            EXPECT_EQ(w.earlierNotSaved.size(), 1);
            EXPECT_TRUE(w.earlierMoved.isEmpty());
            EXPECT_TRUE(w.earlierLeft.isEmpty());
        }
        for (const QString& db : {kSummary, kDetail}) {
            EXPECT_EQ(stored(db, "客房部", "0002"), loaded) << db.toStdString();
            EXPECT_EQ(holding(db, "姓名", "王五"), 1) << db.toStdString();
        }
        EXPECT_FALSE(stands(kSummaryHistory, "删除资料", "0002"));
        EXPECT_FALSE(StaffSavesKept());
    }
}

// A number change answered 否 (the old number kept) whose new place lost
// its answer: found standing, it is told saved and both numbers stand. The
// same change made again asks first, while the employee stands at the new
// number: 否 stores nothing; 是 makes the change over his records there,
// never refused as another's; once they are gone (moved into history) the
// change is made again without a question.
TEST_F(StaffRegisterTest, AChangeMadeAgainAsksWhileTheEmployeeStandsWhereHeWasTold)
{
    const QString loaded = Record("0002", "王五", "客房部");
    const QString edited = Record("0031", "王五", "客房部");
    sink.answers = {MsgAnswer::No};  // the old number kept
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.change("客房部", "0002", loaded, edited, {}).write.status, StaffWriteStatus::Unconfirmed);
    store.interceptor = nullptr;
    StaffWrite found;
    StaffRegister(store, login).settleEarlier(found);
    EXPECT_EQ(found.earlierSaved, QStringList{"员工0031 王五"});
    EXPECT_TRUE(found.earlierMoved.isEmpty());
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_EQ(stored(db, "客房部", "0002"), loaded) << db.toStdString();
        EXPECT_EQ(stored(db, "客房部", "0031"), edited) << db.toStdString();
    }

    const QString question = QStringLiteral("上次未确认的员工0031 王五已经保存（操作员：张管理）。本次是否再修改一次？");
    sink.calls.clear();
    StaffChange ch = StaffRegister(store, login).change("客房部", "0002", loaded, edited, {});
    EXPECT_EQ(ch.write.status, StaffWriteStatus::NotStoredAgain);
    EXPECT_EQ(sink.messageTexts(), (QStringList{question, kNotSavedThisTime}));

    const QString revised = tavo::ClientTag::SetTagValue(edited, "职务", "领班");
    sink.calls.clear();
    sink.noByDefaultAnswers = {MsgAnswer::Yes};
    sink.answers = {MsgAnswer::No};
    ch = StaffRegister(store, login).change("客房部", "0002", loaded, revised, {});
    EXPECT_EQ(ch.write.status, StaffWriteStatus::Written);
    EXPECT_EQ(sink.messageTexts(), (QStringList{question, "这个员工编号已经改变，是否删除原有的员工信息:0002:客房部"}));
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_EQ(stored(db, "客房部", "0002"), loaded) << db.toStdString();
        EXPECT_EQ(holding(db, "编号", "0031"), 1) << db.toStdString();
    }
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), revised);

    ASSERT_EQ(reg.moveToHistory("客房部", "0031").status, HistoryMove::Status::Moved);
    sink.calls.clear();
    sink.answers = {MsgAnswer::No};
    ch = StaffRegister(store, login).change("客房部", "0002", loaded, edited, {});
    EXPECT_EQ(ch.write.status, StaffWriteStatus::Written);
    EXPECT_TRUE(sink.noByDefaultTexts().isEmpty());
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), edited);
}

// An employee found saved, then moved into history: added again he is
// stored without a question, his record gone from where it was told. One
// whose record cannot be read at the click is not stored, and the clerk is
// told why.
TEST_F(StaffRegisterTest, AToldEmployeeIsAskedAboutOnlyWhileHeStands)
{
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.add(Record("0031", "新人", "客房部"), "客房部", "0031", {}).status, StaffWriteStatus::Unconfirmed);
    store.interceptor = nullptr;
    StaffWrite w = reg.add(Record("0032", "别人", "客房部"), "客房部", "0032", {});
    ASSERT_EQ(w.earlierSaved, QStringList{"员工0031 新人"});
    ASSERT_EQ(reg.moveToHistory("客房部", "0031").status, HistoryMove::Status::Moved);

    sink.calls.clear();
    w = reg.add(Record("0031", "新人", "客房部"), "客房部", "0031", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join('|').toStdString();
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), Record("0031", "新人", "客房部"));

    // Told again, then his record unreadable at the click.
    ASSERT_EQ(reg.moveToHistory("客房部", "0031").status, HistoryMove::Status::Moved);
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(reg.add(Record("0041", "甲", "客房部"), "客房部", "0041", {}).status, StaffWriteStatus::Unconfirmed);
    store.interceptor = nullptr;
    ASSERT_EQ(reg.add(Record("0042", "乙", "客房部"), "客房部", "0042", {}).earlierSaved, QStringList{"员工0041 甲"});
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == kDetail &&
            r.arg(tavo::protocol::arg::kKey) == "0041")
            return kNoConnectionReply;
        return std::nullopt;
    };
    sink.calls.clear();
    w = reg.add(Record("0041", "甲", "客房部"), "客房部", "0041", {});
    store.interceptor = nullptr;
    EXPECT_EQ(w.status, StaffWriteStatus::NotStoredAgain);
    EXPECT_EQ(sink.messageTexts(), QStringList{kStandingNotReadText});
    EXPECT_EQ(holding(kDetail, "姓名", "甲"), 1);
}

// An entry given another department after a click that could not be
// settled: the employee that click stored is found standing and told; the
// entry, no equal of him (another department), is an employee of his own
// under a number of his own.
TEST_F(StaffRegisterTest, AnUnconfirmedEntryGivenAnotherPlaceIsAnEmployeeOfItsOwn)
{
    loseThenRefuseReads(cmd::kSetRecord, WriteSettleTiming().reads);
    StaffWrite w = reg.add(Record("0031", "新人", "客房部"), "客房部", "0031", {});
    store.interceptor = nullptr;
    ASSERT_EQ(w.status, StaffWriteStatus::Unconfirmed);
    sink.calls.clear();
    sink.answers = {MsgAnswer::Yes};
    w = reg.add(Record("0031", "新人", "前台"), "前台", "0031", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    EXPECT_TRUE(sink.noByDefaultTexts().isEmpty());
    EXPECT_EQ(sink.messageTexts().value(0), KeptSaveFoundText(QStringLiteral("员工0031 新人")));
    EXPECT_EQ(w.number, "032");
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_TRUE(stands(db, "前台", "032")) << db.toStdString();
        EXPECT_TRUE(stands(db, "客房部", "0031")) << db.toStdString();
    }
}

// The summary's deletion answer lost and its settling read refused: the
// move goes on. When the summary cannot be read at all the move is kept
// unconfirmed; the retry (by the same window, or afresh) finds the summary
// gone with its history copy standing and finishes: the detail record goes,
// its history copy written once. So does a retry after the detail's
// deletion was refused.
TEST_F(StaffRegisterTest, ADeletionLeftHalfDoneIsFinishedByItsRetry)
{
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* what;
        QString number;
        std::function<void()> disturb;
        HistoryMove::Status first;
        bool sameWindow;
    };
    const QList<Case> cases{
        {"the settling read refused once", "0041", [&] { loseThenRefuseReads(cmd::kDeleteRecord, 1); },
         HistoryMove::Status::Moved, true},
        {"unreadable, retried by the same window", "0042", [&] { loseThenRefuseReads(cmd::kDeleteRecord, reads); },
         HistoryMove::Status::Unconfirmed, true},
        {"unreadable, retried afresh", "0043", [&] { loseThenRefuseReads(cmd::kDeleteRecord, reads); },
         HistoryMove::Status::Unconfirmed, false},
        {"the detail's deletion refused twice", "0044",
         [&] {
             store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 if (r.command == cmd::kDeleteRecord && r.arg(tavo::protocol::arg::kDatabase) == kDetail)
                     return kRefused;
                 return std::nullopt;
             };
         },
         HistoryMove::Status::DetailDeleteFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        employee("前台", c.number, QStringLiteral("员工") + c.number);
        c.disturb();
        HistoryMove m = reg.moveToHistory("前台", c.number);
        store.interceptor = nullptr;
        EXPECT_EQ(m.status, c.first);
        if (m.status != HistoryMove::Status::Moved) {
            // Half-done: the summary is gone, the detail record stands.
            EXPECT_FALSE(stands(kSummary, "前台", c.number));
            EXPECT_TRUE(stands(kDetail, "前台", c.number));
            StaffRegister fresh(store, login);
            StaffRegister& retry = c.sameWindow ? reg : fresh;
            bool ok = false;
            EXPECT_EQ(retry.unfinishedMove("前台", c.number, ok), QStringLiteral("员工") + c.number);
            EXPECT_TRUE(ok);
            m = retry.moveToHistory("前台", c.number);
            EXPECT_EQ(m.status, HistoryMove::Status::Moved);
        }
        for (const QString& db : {kSummary, kDetail})
            EXPECT_FALSE(stands(db, "前台", c.number)) << db.toStdString();
        EXPECT_TRUE(stands(kSummaryHistory, "删除资料", c.number));
        EXPECT_EQ(holding(kDetailHistory, "编号", c.number), 1);
    }
    // Nothing half-done: the number names no unfinished move.
    bool ok = false;
    EXPECT_EQ(reg.unfinishedMove("前台", "0099", ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(reg.moveToHistory("前台", "0099").status, HistoryMove::Status::SummaryMissing);
}

// The detail history copy claimed with its answer lost and the key not
// readable: nothing more is deleted, and the retry finds that copy its own
// instead of writing a second one under the next second.
TEST_F(StaffRegisterTest, AHistoryCopyThatCouldNotBeSettledIsNeverWrittenTwice)
{
    loseThenRefuseReads(cmd::kReplaceRecord, WriteSettleTiming().reads);
    HistoryMove m = reg.moveToHistory("前台", "0004");
    store.interceptor = nullptr;
    EXPECT_EQ(m.status, HistoryMove::Status::Unconfirmed);
    EXPECT_TRUE(stands(kSummary, "前台", "0004"));
    EXPECT_TRUE(stands(kDetail, "前台", "0004"));
    clock.set(clock.now().addSecs(5));
    m = reg.moveToHistory("前台", "0004");
    EXPECT_EQ(m.status, HistoryMove::Status::Moved);
    EXPECT_EQ(m.detailKey, "310701090000");
    EXPECT_EQ(holding(kDetailHistory, "编号", "0004"), 1);
    EXPECT_FALSE(stands(kDetail, "前台", "0004"));
}

// An entry given up after a click that could not be settled: its records are
// no longer the save's own, so the next employee's save neither takes their
// place for free nor removes them.
TEST_F(StaffRegisterTest, AGivenUpEntryLeavesItsRecordsToNobody)
{
    StaffPending pending;
    StaffRegister window(store, login, &pending);
    // Both answers lost (both land); the detail is read back, the summary
    // cannot be.
    const int sent = store.requestCount(cmd::kSetRecord);
    store.scriptReplyAfterServing(cmd::kSetRecord, kTimeoutReply, 2);
    store.interceptor = [&, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && store.requestCount(cmd::kSetRecord) >= sent + 2)
            return kNoConnectionReply;
        return std::nullopt;
    };
    StaffWrite w = window.add(Record("0031", "甲", "客房部"), "客房部", "0031", {});
    store.interceptor = nullptr;
    ASSERT_EQ(w.status, StaffWriteStatus::Unconfirmed);
    pending.endSave();

    sink.answers = {MsgAnswer::No};
    w = window.add(Record("0031", "乙", "前台"), "前台", "0031", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Declined);  // held by 甲: the proposal, declined
    w = window.add(Record("0032", "乙", "前台"), "前台", "0032", {});
    EXPECT_EQ(w.status, StaffWriteStatus::Written);
    for (const QString& db : {kSummary, kDetail})
        EXPECT_EQ(stored(db, "客房部", "0031"), Record("0031", "甲", "客房部")) << db.toStdString();
}

// What the keeper's file holds under a staff save or a move into history is
// acted on only where those write: a save's records in the staff summary and
// detail databases under a department (its removals only of its employee's
// number), a move's copies in the history databases' item and its removals
// of its employee's own records. Anything else is dropped alone, logged with
// where it would have acted, and never read; what lies inside stays.
TEST_F(StaffRegisterTest, KeptEntriesAreActedOnOnlyWhereStaffSavesAndMovesWrite)
{
    const WriteScope save = StaffScope("客房部", "0002");
    const WriteScope move = StaffMoveScope("客房部", "0002");
    struct Case {
        const char* what;
        WriteScope scope;
        QString database, item, key;
        bool removal;
        bool kept;
        QString subject = {};
    };
    const QList<Case> cases{
        {"a transfer's new place", save, kSummary, "工程部", "0002", false, true},
        {"a number change's new number", save, kDetail, "客房部", "0012", false, true},
        {"a number change's old number into history", save, kSummary, "客房部", "0002", true, true,
         "into history|客房部|0012"},
        {"a database named in other letter case", save, "ygxx\\ygjmxx.rvl", "客房部", "0002", true, true},
        {"another employee's removal", save, kDetail, "前台", "0007", true, false, "transfer|工程部|0002"},
        {"a removal under no department", save, kSummary, "", "0002", true, false},
        {"a write under no department", save, kDetail, "", "0002", false, false},
        {"a room record", save, "Tavo\\Kfjbxx.Rvl", "客房部", "0002", true, false},
        {"a save that names no place", {"employee", "0002"}, kSummary, "客房部", "0002", true, false},
        {"a move's summary copy", move, kSummaryHistory, kStaffHistoryItem, "0002", false, true},
        {"a move's detail copy", move, kDetailHistory, kStaffHistoryItem, "310701090000", false, true},
        {"a move's removal of his summary", move, kSummary, "客房部", "0002", true, true},
        {"a move's copy outside the history item", move, kSummaryHistory, "前台", "0004", false, false},
        {"a removal in history", move, kDetailHistory, kStaffHistoryItem, "310701090001", true, false},
        {"a move's removal of another employee", move, kSummary, "前台", "0004", true, false},
        {"a move into a folio", move, "kzxx\\27\\03\\08\\270308150000.rvl", kStaffHistoryItem, "1", false, false},
    };
    int dropped = 0;
    for (const Case& c : cases) {
        UnconfirmedWrites(c.scope).keep({c.database, c.item, c.key, c.removal ? QString() : QStringLiteral("<编号>x</编号>"),
                                         std::nullopt},
                                        std::nullopt, c.subject);
        dropped += c.kept ? 0 : 1;
    }
    ASSERT_EQ(ProgramWriteKeeper().entries().size(), cases.size());
    store.clearRequests();
    reg.settleFinishedMoves();

    const QList<KeptWrite> left = ProgramWriteKeeper().entries();
    for (const Case& c : cases) {
        const bool stays = std::any_of(left.cbegin(), left.cend(), [&](const KeptWrite& e) {
            return e.scope == c.scope && e.database == c.database && e.item == c.item && e.key == c.key;
        });
        EXPECT_EQ(stays, c.kept) << c.what;
    }
    ASSERT_EQ(login.log().size(), dropped);
    for (const MemoryLoginState::LogRecord& record : login.log())
        EXPECT_EQ(record.content, kDroppedStaffEntryLog);
    EXPECT_TRUE(login.log().first().remark.contains("前台,0007")) << login.log().first().remark.toStdString();
    // Nothing of a dropped entry was read or written.
    for (const FakeRvlStore::Request& r : store.requests()) {
        const QString db = r.arg(tavo::protocol::arg::kDatabase);
        EXPECT_FALSE(db.contains("Kfjbxx") || db.contains("kzxx")) << r.text.toStdString();
    }
    EXPECT_TRUE(sink.calls.isEmpty());
}
