// Whose folio a number is: from a register record, from the register over
// the in-memory store (found, not there, unreadable), and among the guests
// of a registration.
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/FolioOwner.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// Wraps fields in tags in the order given. Calls nest to form a folio record: the outermost tags
// are rooms, with beds inside them and guest fields inside those.
QString Set(const QList<QPair<QString, QString>>& fields)
{
    QString text;
    for (const auto& f : fields)
        text = tavo::ClientTag::SetTagValue(text, f.first, f.second);
    return text;
}

// The document number defaults to E1, so two beds with the same name count as one person unless a
// test passes another number.
QString Bed(const QString& name, bool paying, const QString& id = QStringLiteral("E1"))
{
    return Set({{"客人姓名", name}, {"散住", "0"}, {"付费客人", paying ? "1" : "0"}, {"证件号码", id}});
}

const QString kRegister = QStringLiteral("kzxx\\Jzh.Rvl");
const QString kFolio = QStringLiteral("241001090001");

}  // namespace

TEST(FolioOwner, TheRecordNamesThePayingGuestAndTheRoomThatGuestStaysIn)
{
    // 基本信息 names the payer, and the room is the one holding a bed with that name and document: a
    // paying namesake with E9 in 203 is passed over for E1 in 201. Without 基本信息 the first paying
    // bed decides. When the payer has no bed left, the rooms that still hold guests are joined, so
    // the empty 201 drops out and "202、203" remains. A folio nobody pays for is still found, with
    // a blank guest.
    const struct {
        const char* name;
        QString record;
        QString guest;
        QString room;
    } cases[] = {
        {"one room, its payer", Set({{"201", Set({{"床位01", Bed("李四", true)}})}, {"基本信息", Bed("李四", true)}}),
         "李四", "201"},
        {"the payer's room of several, not the first",
         Set({{"202", Set({{"床位01", Bed("王五", false, "E2")}})},
              {"201", Set({{"床位01", Bed("张三", false, "E3")}, {"床位02", Bed("李四", true)}})},
              {"基本信息", Bed("李四", true)}}),
         "李四", "201"},
        {"a paying namesake of another document is not the payer",
         Set({{"203", Set({{"床位01", Bed("李四", true, "E9")}})},
              {"201", Set({{"床位01", Bed("李四", true)}})},
              {"基本信息", Bed("李四", true)}}),
         "李四", "201"},
        {"no 基本信息: the first paying guest",
         Set({{"301", Set({{"床位01", Bed("赵六", false)}})}, {"302", Set({{"床位02", Bed("钱七", true)}})}}),
         "钱七", "302"},
        {"the payer gone: the folio's rooms",
         Set({{"基本信息", Bed("李四", true)}, {"201", ""}, {"202", Set({{"床位01", Bed("王五", false)}})},
              {"203", Set({{"床位01", Bed("孙八", false)}})}}),
         "李四", "202、203"},
        {"nobody pays", Set({{"401", Set({{"床位01", Bed("周九", false)}})}}), "", "401"},
    };
    for (const auto& c : cases) {
        const FolioOwner owner = FolioOwnerOf(c.record);
        EXPECT_EQ(owner.outcome, FolioOwner::Outcome::Found) << c.name;
        EXPECT_EQ(owner.guest, c.guest) << c.name;
        EXPECT_EQ(owner.room, c.room) << c.name;
    }
}

TEST(FolioOwner, TheRegisterIsReadOnceAndAFailedReadIsNoEmptyFolio)
{
    ParameterTextMap paras;
    // Installs a pointer to a local map, so it must be set back to null before this test returns.
    SetParaTexts(&paras);
    FakeRvlStore store;
    store.setDatabase(kRegister);
    store.putItem(kRegister, QStringLiteral("结账号信息"),
                  {{kFolio, Set({{"201", Set({{"床位01", Bed("李四", true)}})}, {"基本信息", Bed("李四", true)}})}});

    // Drops the requests made while filling the store, so the count below belongs to the one read.
    store.clearRequests();
    FolioOwner owner = ReadFolioOwner(store, kFolio);
    EXPECT_EQ(owner.outcome, FolioOwner::Outcome::Found);
    EXPECT_EQ(owner.guest, "李四");
    EXPECT_EQ(owner.room, "201");
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 1);

    EXPECT_EQ(ReadFolioOwner(store, QStringLiteral("241001090002")).outcome, FolioOwner::Outcome::NotFound);
    // A number that is no folio number is not asked for.
    store.clearRequests();
    // Eight digits are too few, and the next number has twelve characters but ends in a letter.
    // Both are turned down before any request is sent, which the count of zero confirms.
    EXPECT_EQ(ReadFolioOwner(store, QStringLiteral("24100109")).outcome, FolioOwner::Outcome::NotFound);
    EXPECT_EQ(ReadFolioOwner(store, QStringLiteral("24100109000A")).outcome, FolioOwner::Outcome::NotFound);
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 0);

    // The scripted error takes the place of the store's reply, although the folio exists. The
    // outcome must be Failed, because NotFound would present an occupied folio as a free one.
    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("命令响应超时")));
    owner = ReadFolioOwner(store, kFolio);
    EXPECT_EQ(owner.outcome, FolioOwner::Outcome::Failed);
    EXPECT_TRUE(owner.guest.isEmpty());
    SetParaTexts(nullptr);
}

TEST(FolioOwner, AmongARegistrationThePayerOfTheFolioOtherThanTheGuestAsked)
{
    const QString payer = Set({{"客人姓名", "张三"}, {"结账号", kFolio}, {"付费客人", "1"}});
    const QString guest = Set({{"客人姓名", "王五"}, {"结账号", kFolio}, {"付费客人", "0"}});
    QString buffer = tavo::ClientTag::SetTagValue(QString(), "101", Set({{"客人01", payer}}));
    buffer = tavo::ClientTag::SetTagValue(buffer, "102", Set({{"客人01", guest}}));
    const RegistrationBuffer registration(RegistrationOwner::CheckIn, buffer);

    // The position is room, then guest, both counted from 1: {2, 1} is the first guest of 102.
    // That guest does not pay, so the search among guests on the same folio leads to the payer in
    // 101.
    FolioOwner owner = RegistrationFolioOwner(registration, kFolio, {2, 1});
    EXPECT_EQ(owner.outcome, FolioOwner::Outcome::Found);
    EXPECT_EQ(owner.guest, "张三");
    EXPECT_EQ(owner.room, "101");
    // The payer asked about himself: a folio of his own, no other owner.
    EXPECT_EQ(RegistrationFolioOwner(registration, kFolio, {1, 1}).outcome, FolioOwner::Outcome::NotFound);
    // No guest carries this folio, so there is no owner to name even though the registration has a
    // paying guest.
    EXPECT_EQ(RegistrationFolioOwner(registration, QStringLiteral("241001090009"), {2, 1}).outcome,
              FolioOwner::Outcome::NotFound);
}
