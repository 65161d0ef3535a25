// The check-in desk's buffer rules: blocks for free beds only, pruning to the
// chosen rooms, the commit's checks in order and the cleaning of shared rooms.
#include "client/frontdesk/rules/CheckInRules.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/frontdesk/rules/RoomChoice.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/RecordingFolioRegister.h"

#include <gtest/gtest.h>

using namespace hostra;
using tavo::ClientTag::SetTagValue;

namespace {

// Builds a guest block that the rules take as complete: name, document, folio, status and price
// all carry a value. The status defaults to a package room, so tests for shared rooms pass 散客
// themselves.
QString Complete(const char* name, const char* status = "包房")
{
    QString block;
    const QList<QPair<QString, QString>> fields{{"客人姓名", QString::fromUtf8(name)},
                                                {"证件种类", "护照"},
                                                {"证件号码", "E123"},
                                                {"结账号", "241001090000"},
                                                {"房态", QString::fromUtf8(status)},
                                                {"确认房价", "288.00"}};
    // SetTagValue hands back the new text, so each turn must assign it to block or the field is
    // lost.
    for (const auto& f : fields)
        block = SetTagValue(block, f.first, f.second);
    return block;
}

// A prepared but untouched block.
QString Untouched(const char* room, int bed)
{
    // The inner call runs first, so the room stands before the bed. No guest name or document is
    // set, which is why the rules treat such a block as prepared but incomplete.
    return SetTagValue(SetTagValue(QString(), "房间号", QString::fromUtf8(room)), "床位", QString::number(bed));
}

// Joins guest blocks into one room element in list order. The order matters, because several rules
// go by the first block or return blocks in element order.
QString Element(const QList<QPair<QString, QString>>& blocks)
{
    QString element;
    for (const auto& b : blocks)
        element = SetTagValue(element, b.first, b.second);
    return element;
}

QStringList Tags(const QString& text)
{
    QStringList names;
    // Tag positions count from 1 and an empty name means the end was passed. With two tags,
    // positions 1 and 2 give names and position 3 ends the loop, which has no other way out.
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(text, n);
        if (name.isEmpty())
            return names;
        names << name;
    }
}

// Bed 2 of four is occupied by the stay, so blocks appear for beds 1, 3 and 4. The bed field
// follows the real bed, not the position: 客人03 is the second block but carries bed 3.
TEST(CheckInRules, APackageRoomGetsBlocksOnlyForItsFreeBeds)
{
    const ChosenRoom room{"301", "包房", "标准间", 4};
    const QString staying = Complete("住客");
    const QString stay = SetTagValue(QString(), "客人02", staying);
    const QString element = PrepareRoomElement(QString(), room, stay);
    EXPECT_EQ(Tags(element), QStringList({"客人01", "客人03", "客人04"}));
    const QString third = tavo::GetTagValue(element, "客人03");
    EXPECT_EQ(tavo::GetTagValue(third, "房间号"), "301");
    EXPECT_EQ(tavo::GetTagValue(third, "床位"), "3");
    EXPECT_EQ(tavo::GetTagValue(third, "客房类型"), "标准间");
    // A missing tag also reads as an empty text, so this holds whether the package room's block
    // leaves the mark out or sets it blank.
    EXPECT_EQ(tavo::GetTagValue(third, "散住"), "");
}

// Of three beds, bed 1 is occupied and bed 3 is already registered, so only bed 2 gets a new
// block. A bed is skipped for either reason: the earlier registration or the stay.
TEST(CheckInRules, ASharedRoomMarksItsBlocksAndKeepsWhatWasRegistered)
{
    const ChosenRoom room{"302", "散客", "三人间", 3};
    const QString earlier = SetTagValue(QString(), "客人03", Complete("王五", "散客"));
    const QString stay = SetTagValue(QString(), "客人01", Complete("住客", "散客"));
    const QString element = PrepareRoomElement(earlier, room, stay);
    // New blocks follow the ones registered earlier.
    EXPECT_EQ(Tags(element), QStringList({"客人03", "客人02"}));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(element, "客人02"), "散住"), "1");
    // The guest's name must survive, since preparing the element again may not overwrite a filled
    // block with a blank one.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(element, "客人03"), "客人姓名"), "王五");
}

TEST(CheckInRules, PruningKeepsTheChosenRoomsInTheirOrder)
{
    const QString buffer = SetTagValue(SetTagValue(SetTagValue(QString(), "201", "<客人01>a</客人01>"), "202",
                                                   "<客人01>b</客人01>"),
                                       "203", "<客人01>c</客人01>");
    // The result takes its order from the chosen list, not from the buffer: 201, 202, 203 pruned
    // to 203, 201, 999 gives 203, 201. Room 999 has no registration and gets no empty entry.
    const QString pruned = PruneRegistration(buffer, {"203", "201", "999"});
    EXPECT_EQ(RegistrationRooms(pruned), QStringList({"203", "201"}));
    EXPECT_EQ(tavo::GetTagValue(pruned, "201"), "<客人01>a</客人01>");
    // With no room chosen nothing may remain, so an empty list clears the registration instead of
    // meaning "no filter".
    EXPECT_TRUE(PruneRegistration(buffer, {}).isEmpty());
}

TEST(CheckInRules, CompleteBlocksAreTakenInElementOrderSkippingIncompleteOnes)
{
    const QString element = Element({{"客人01", Complete("甲")}, {"客人02", Untouched("8", 2)}, {"客人03", Complete("丙")}});
    const auto blocks = CompleteBlocks(element);
    // An assertion that stops the test, because the at() calls below need both entries to exist.
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(0).first, "客人01");
    // Each entry carries its tag, since a position in the result does not give the bed: index 1 is
    // 客人03 once 客人02 is skipped.
    EXPECT_EQ(blocks.at(1).first, "客人03");
}

// One call of CheckRegistration and its expected outcome. The title is compared only where a
// failure is expected, so passing cases leave it empty.
struct CheckCase {
    const char* name;
    QString buffer;
    QList<ChosenRoom> rooms;
    QString text;  // "" passes
    QString title;
};

TEST(CheckInRules, ChecksInOrderWithTheirMessages)
{
    const ChosenRoom two{"201", "包房", "双人间", 2};
    const ChosenRoom shared{"202", "散客", "双人间", 2};
    auto buffer = [](const QString& room, const QString& element) { return SetTagValue(QString(), room, element); };
    // A package room is judged by its first prepared block: a complete first guest passes with an
    // untouched second, while the reverse fails although the second is complete. A shared room
    // passes with any complete block. Guests of both statuses in one room are refused even when
    // each is complete. The room without any registration gets the same message as one whose first
    // guest is incomplete.
    const CheckCase cases[] = {
        {"empty", QString(), {two}, "还没有登记客人信息，或没有有效的登记信息，无法操作！", "请先登记客人详细信息"},
        {"first guest complete",
         buffer("201", Element({{"客人01", Complete("甲")}, {"客人02", Untouched("201", 2)}})), {two}, "", ""},
        {"first guest incomplete",
         buffer("201", Element({{"客人01", Untouched("201", 1)}, {"客人02", Complete("乙")}})), {two},
         "客房：201 客人信息还没有输入! 不能完成登记!", "请确认"},
        {"room never registered", buffer("201", Element({{"客人01", Complete("甲")}})),
         {two, ChosenRoom{"203", "包房", "单人间", 1}}, "客房：203 客人信息还没有输入! 不能完成登记!", "请确认"},
        {"bed 1 taken: the first prepared block counts",
         buffer("201", Element({{"客人02", Complete("乙")}})), {two}, "", ""},
        {"shared room: any complete block passes",
         buffer("202", Element({{"客人01", Untouched("202", 1) + "<房态>散客</房态>"},
                                {"客人02", Complete("乙", "散客")}})),
         {shared}, "", ""},
        {"both kinds", buffer("201", Element({{"客人01", Complete("甲")}, {"客人02", Complete("乙", "散客")}})),
         {two}, "客房：201 不能同时处于散客合住与包房类状态！不能继续", "请确定房间使用状态"},
    };
    for (const CheckCase& c : cases) {
        const std::optional<CheckFailure> failure = CheckRegistration(c.buffer, c.rooms);
        if (c.text.isEmpty()) {
            // value_or supplies a blank failure for the message, since reading the text of an
            // empty optional is undefined.
            EXPECT_FALSE(failure.has_value()) << c.name << ": " << failure.value_or(CheckFailure{}).text.toStdString();
        } else {
            // Stops the test here, because the next lines dereference the optional; cases after a
            // missing failure do not run.
            ASSERT_TRUE(failure.has_value()) << c.name;
            EXPECT_EQ(failure->text, c.text) << c.name;
            EXPECT_EQ(failure->title, c.title) << c.name;
        }
    }
}

TEST(CheckInRules, EveryFolioOfACompleteGuestIsAskedOnceAndASettledOneRefused)
{
    // Complete already sets a folio, so setting the tag again replaces it and lets guests share or
    // differ in their folio.
    const auto onFolio = [](const char* name, const char* folio) {
        return SetTagValue(Complete(name), "结账号", QString::fromUtf8(folio));
    };
    QString buffer = SetTagValue(QString(), "301",
                                 Element({{"客人01", onFolio("甲", "241001090000")},
                                          {"客人02", SetTagValue(Untouched("301", 2), "结账号", "241001080000")}}));
    buffer = SetTagValue(buffer, "302",
                         Element({{"客人01", onFolio("乙", "241001090000")}, {"客人02", onFolio("丙", "241001100000")}}));
    test::RecordingFolioRegister folios;
    folios.folios = {"241001090000"};  // open; 241001100000 is new

    QStringList open;
    EXPECT_FALSE(CheckFoliosOpen(buffer, folios, &open).has_value());
    // The incomplete guest's folio is not asked, nor one folio twice.
    EXPECT_EQ(folios.asked, QStringList({"241001090000", "241001100000"}));
    // The open folio is the one a check-in claims; the new one is not.
    EXPECT_EQ(open, QStringList{"241001090000"});

    // 241001100000 is now settled and is found only after 241001090000 was accepted. The output
    // list is left out here, as it is optional.
    folios.closed = {"241001100000"};
    const auto settled = CheckFoliosOpen(buffer, folios);
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(settled->text, "结账号241001100000已结清，请重新选择或生成新的结账号");
    EXPECT_EQ(settled->title, "请确认");

    // The settled folio is still in place, but the unreadable one comes first in the buffer, so
    // its message is the one returned. A failed read asks for a retry and is not passed off as
    // open or settled.
    folios.unreadable = {"241001090000"};
    const auto unknown = CheckFoliosOpen(buffer, folios);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->text, "结账号241001090000 数据读取失败，请重试！");
    EXPECT_EQ(unknown->title, "请重试");
    // An empty registration has no folio to ask for, so it passes although the register still
    // holds an unreadable one.
    EXPECT_FALSE(CheckFoliosOpen(QString(), folios).has_value());
}

TEST(CheckInRules, SharedRoomsLoseTheirIncompleteBlocksOnly)
{
    // Untouched leaves the room status out, so it is appended by hand to make this an incomplete
    // block of a shared room.
    const QString shared = Element({{"客人01", Untouched("202", 1) + "<房态>散客</房态>"}, {"客人02", Complete("乙", "散客")}});
    const QString package = Element({{"客人01", Complete("甲")}, {"客人02", Untouched("201", 2)}});
    const QString buffer = SetTagValue(SetTagValue(QString(), "201", package), "202", shared);
    const QString cleaned =
        CleanSharedRooms(buffer, {ChosenRoom{"201", "包房", "", 2}, ChosenRoom{"202", "散客", "", 2}});
    EXPECT_EQ(Tags(tavo::GetTagValue(cleaned, "202")), QStringList({"客人02"}));
    // The package room keeps its untouched second block; the kind given in the chosen room decides
    // whether blocks are removed.
    EXPECT_EQ(Tags(tavo::GetTagValue(cleaned, "201")), QStringList({"客人01", "客人02"}));
}

QStringList Rooms(const QList<RoomRow>& rows)
{
    QStringList rooms;
    for (const RoomRow& row : rows)
        rooms << row.room;
    return rooms;
}

TEST(RoomChoice, MovesKeepRoomOrderAndSelectTheFollowingRoom)
{
    RoomChoice choice;
    choice.reset({{"8", ""}, {"12", ""}, {"100", ""}});
    EXPECT_EQ(choice.choose(1), 1);  // 12 goes, 100 is next
    EXPECT_EQ(choice.choose(1), 0);  // 100 goes, the row falls back to the last one
    EXPECT_EQ(choice.choose(0), -1);
    // The rooms were chosen as 12, 100, 8 and are listed by room order. Plain text order would
    // have put 100 first.
    EXPECT_EQ(Rooms(choice.chosen()), QStringList({"8", "12", "100"}));
    EXPECT_TRUE(choice.vacant().isEmpty());
    // With nothing vacant the call moves no room and again returns -1, the value for no row to
    // select.
    EXPECT_EQ(choice.choose(0), -1);
    // Row 2 of the chosen rooms is 100. Two rooms remain, so the selection falls back to row 1.
    EXPECT_EQ(choice.giveBack(2), 1);
    EXPECT_EQ(Rooms(choice.vacant()), QStringList({"100"}));
    EXPECT_EQ(RoomCount(choice.chosen()), "2");
}

TEST(RoomChoice, AGivenBackRoomLeavesTheRegistrationAtOnce)
{
    RoomChoice choice;
    RegistrationBuffer buffer(RegistrationOwner::CheckIn);
    // A connection to a lambda without a context object runs directly inside the emitting call, so
    // the buffer is already pruned when choose, giveBack or reset returns.
    QObject::connect(&choice, &RoomChoice::chosenChanged,
                     [&] { buffer.setText(PruneRegistration(buffer.text(), choice.chosenRooms())); });
    choice.reset({{"201", ""}, {"202", ""}, {"203", ""}});
    choice.choose(0);
    choice.choose(0);
    // Set after both choices, when 201 and 202 are chosen: choosing row 0 twice takes 201 first
    // and then 202, which has moved up.
    buffer.setText(SetTagValue(SetTagValue(QString(), "201", "<客人01>a</客人01>"), "202", "<客人01>b</客人01>"));
    // Giving back 201 and choosing 203 leaves the count at two.
    choice.giveBack(0);
    // 201 is back among the vacant rooms ahead of 203, so 203 is row 1. It enters the choice
    // without a block, and the registration still lists 202 alone.
    choice.choose(1);
    EXPECT_EQ(choice.chosenRooms(), QStringList({"202", "203"}));
    EXPECT_EQ(RegistrationRooms(buffer.text()), QStringList({"202"}));
    // Resetting empties the chosen list as well, so the connected pruning clears the buffer.
    choice.reset({});
    EXPECT_TRUE(buffer.isEmpty());
}

}  // namespace
