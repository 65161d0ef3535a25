// The shop-unit set-up window over the in-memory store: adding and modifying
// units with their photos, showing a photo, deleting, the list and the unit
// status.
#include "client/common/rules/SettledWrite.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/registers/rules/ShopUnit.h"
#include "client/registers/ui/Register.h"
#include "client/registers/ui/ShopSet.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("pmxx\\Pmjbxx.Rvl");
const QString kItem = QStringLiteral("铺面房基本信息");
const QString kFailed = QStringLiteral("<ERROR>命令响应超时</ERROR>");

QString Unit(const QString& name, const QString& extra = {})
{
    return QStringLiteral("<铺面名>%1</铺面名>\r\n<楼层号>1</楼层号>\r\n<面积>20.0</面积>").arg(name) + extra;
}

class ShopSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(pictures.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        WriteSettleTiming().pauseMs = 0;
    }
    void TearDown() override
    {
        WriteSettleTiming() = timing;
        window.reset();
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    ShopSet& open()
    {
        window = std::make_unique<ShopSet>(store, login);
        return *window;
    }
    // A small JPEG in its own folder of the operator's disk.
    QString picture(const QString& folder, const QString& name, Qt::GlobalColor colour)
    {
        QDir(pictures.path()).mkpath(folder);
        const QString path = QDir(pictures.path()).filePath(folder + QLatin1Char('/') + name);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    void fill(const QString& pm, const QString& lch, const QString& mj, const QString& dhhm = {})
    {
        window->Pm()->setText(pm);
        window->Lch()->setText(lch);
        window->Mj()->setText(mj);
        window->Dhhm()->setText(dhhm);
    }
    // Chooses the file through the photo button's (scripted) dialog.
    void choose(const QString& path)
    {
        sink.files.append(path);
        window->FindPic_Click();
    }
    QString stored(const QString& key, const QString& tag) const
    {
        const std::optional<QString> record = store.record(kDb, kItem, key);
        return record ? tavo::GetTagValue(*record, tag) : QStringLiteral("<none>");
    }
    int writes() const
    {
        return store.requestCount(cmd::kSetRecord) + store.requestCount(cmd::kReplaceRecord) +
               store.requestCount(cmd::kDeleteRecord) + store.requestCount(cmd::kUpload);
    }
    QStringList workFiles() const { return QDir(AppPaths::workDir()).entryList(QDir::Files); }
    // The next write of the unit is stored and its answer lost; then the
    // requests after it are refused, `count` of them, whatever they are (a
    // re-send of the write, or the reads that judge it).
    void loseTheWriteAndRefuseNext(int count)
    {
        store.scriptReplyAfterServing(cmd::kSetRecord, kFailed);
        const int before = store.requestCount(cmd::kSetRecord);
        auto refused = std::make_shared<int>(count);
        store.interceptor = [this, before, refused](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (store.requestCount(cmd::kSetRecord) > before && *refused > 0) {
                --*refused;
                return kFailed;
            }
            return std::nullopt;
        };
    }

    QTemporaryDir root;
    QTemporaryDir pictures;
    SettleTiming timing = WriteSettleTiming();
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    std::unique_ptr<ShopSet> window;
};

}  // namespace

TEST_F(ShopSetTest, TheWindowIsRegisteredAndListsTheUnitsSortedByName)
{
    WindowRegistry registry;
    RegisterRegisters(registry);
    EXPECT_TRUE(registry.has(QStringLiteral("ShopSet")));
    store.putItem(kDb, kItem,
                  {{"B铺", Unit("B铺")}, {"10", Unit("10")}, {"A铺", Unit("A铺")}, {"9", Unit("9", "<照片>9_x.jpg</照片>")}});
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("铺面房基本信息管理"));
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"9", "10", "A铺", "B铺"}));
    EXPECT_EQ(Column(*window->PmxxQd(), 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 7), QStringLiteral("9_x.jpg"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(0, 3), QStringLiteral("面积"));
}

// Units named like the verdict blocks are units: the list is judged by the
// reply's frame, not by the marks its records carry.
TEST_F(ShopSetTest, UnitsNamedErrorAndSuccessAreListed)
{
    store.putItem(kDb, kItem, {{"ERROR", Unit("ERROR")}, {"SUCCESS", Unit("SUCCESS")}, {"A铺", Unit("A铺")}});
    open();
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"A铺", "ERROR", "SUCCESS"}));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(2, 3), QStringLiteral("20.0"));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(ShopSetTest, AnAddStoresTheTrimmedNameAndTheAreaWithOneDecimal)
{
    open();
    fill(QStringLiteral(" 12号铺 "), QStringLiteral("2"), QStringLiteral("35"));
    window->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("铺面名")), QStringLiteral("12号铺"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("楼层号")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("面积")), QStringLiteral("35.0"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("照片")), QString());
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"12号铺"}));
    EXPECT_TRUE(window->CmdAdd()->isEnabled());
}

TEST_F(ShopSetTest, AnAddChecksItsFieldsInOrderAndWritesNothingOnAFault)
{
    struct Case {
        const char* pm;
        const char* lch;
        const char* mj;
        const char* message;
    };
    const Case cases[] = {
        {"   ", "", "", "铺面名错误，必须输入！"},
        {"A 1", "1", "2", "铺面名含有不能使用的字符"},
        {"A<1>", "1", "2", "铺面名含有不能使用的字符"},
        {"A1", "", "", "楼层号错误，必须输入！"},
        {"A1", "1", "", "铺面房面积必须输入！"},
    };
    store.putItem(kDb, kItem, {{"旧铺", Unit("旧铺")}});
    open();
    for (const Case& c : cases) {
        sink.calls.clear();
        fill(QString::fromUtf8(c.pm), QString::fromUtf8(c.lch), QString::fromUtf8(c.mj));
        window->CmdAdd_Click();
        EXPECT_EQ(sink.messageTexts(), QStringList({QString::fromUtf8(c.message)})) << c.pm;
        EXPECT_EQ(sink.calls.last().title, QStringLiteral("错误"));
    }
    sink.calls.clear();
    fill(QStringLiteral("旧铺"), QStringLiteral("3"), QStringLiteral("9"));
    window->CmdAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("铺面房信息已经存在，请使用修改命令")}));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(stored(QStringLiteral("旧铺"), QStringLiteral("楼层号")), QStringLiteral("1"));
}

TEST_F(ShopSetTest, APhotoChosenForAUnitIsStoredUnderItsOwnNameAndNeverReplacesAnothers)
{
    const QString first = picture(QStringLiteral("a"), QStringLiteral("shop.jpg"), Qt::red);
    const QString second = picture(QStringLiteral("b"), QStringLiteral("shop.jpg"), Qt::blue);
    open();
    fill(QStringLiteral("12号铺"), QStringLiteral("2"), QStringLiteral("35"));
    choose(first);
    EXPECT_EQ(window->Zp()->text(), first);
    window->CmdAdd_Click();
    const QString firstName = stored(QStringLiteral("12号铺"), QStringLiteral("照片"));
    EXPECT_EQ(firstName, QStringLiteral("12号铺_shop.jpg"));
    QFile firstFile(first);
    ASSERT_TRUE(firstFile.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = firstFile.readAll();
    EXPECT_EQ(store.file(QStringLiteral("pmxx\\") + firstName), firstBytes);

    fill(QStringLiteral("13号铺"), QStringLiteral("2"), QStringLiteral("40"));
    choose(second);
    window->CmdAdd_Click();
    const QString secondName = stored(QStringLiteral("13号铺"), QStringLiteral("照片"));
    EXPECT_EQ(secondName, QStringLiteral("13号铺_shop.jpg"));
    EXPECT_EQ(store.file(QStringLiteral("pmxx\\") + firstName), firstBytes);
    EXPECT_TRUE(store.file(QStringLiteral("pmxx\\") + secondName).has_value());
    EXPECT_TRUE(sink.messageTexts().isEmpty());
}

TEST_F(ShopSetTest, AModifyChangesOnlyFilledBoxesAndKeepsTheAreaAsTyped)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<电话号码>8888</电话号码><房态>出租</房态>")}});
    open();
    fill(QStringLiteral("12号铺"), QString(), QStringLiteral("35"), QString());
    window->CmdModify_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("面积")), QStringLiteral("35"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("电话号码")), QStringLiteral("8888"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("楼层号")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("房态")), QStringLiteral("出租"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("35"));

    fill(QStringLiteral("没有的铺"), QString(), QStringLiteral("1"));
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("铺面房信息不存在，必须首先增加")}));
    EXPECT_EQ(stored(QStringLiteral("没有的铺"), QStringLiteral("面积")), QStringLiteral("<none>"));
}

// The list filled, another desk changes the unit's telephone; the clerk
// loads the unit from the list and changes its note. The boxes still
// showing the list are no change of his: the other desk's telephone stays,
// and the list shows the unit as stored.
TEST_F(ShopSetTest, AModifyWritesOnlyTheBoxesChangedFromTheListOverAnotherDesksChange)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<电话号码>8888</电话号码><说明>临街</说明>")}});
    open();
    window->resize(1200, 800);
    window->show();
    ASSERT_EQ(store.WriteRecord(kDb, kItem, QStringLiteral("12号铺"),
                                Unit("12号铺", "<电话号码>9999</电话号码><说明>临街</说明>")),
              0);
    DoubleClickCell(*window->PmxxQd(), 1, 2);
    ASSERT_EQ(window->Dhhm()->text(), QStringLiteral("8888"));
    window->Sm()->setText(QStringLiteral("临街，带仓库"));
    window->CmdModify()->click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("电话号码")), QStringLiteral("9999"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("说明")), QStringLiteral("临街，带仓库"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 4), QStringLiteral("9999"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 6), QStringLiteral("临街，带仓库"));
}

// The change stored, its answer lost and the next request refused (the
// read that judges it): the list shows the area the server holds, and no
// failure is told.
TEST_F(ShopSetTest, AChangeWhoseAnswerIsLostAndWhoseCheckIsRefusedIsShownAsStored)
{
    store.putItem(kDb, kItem, {{"A铺", Unit("A铺")}});
    open();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("42"));
    loseTheWriteAndRefuseNext(1);
    window->CmdModify_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("42"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("42"));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);
}

// No read answers within the save: the clerk is told the save could not be
// confirmed, the list keeps what it knew, and the next click reads the kept
// write first: an add found stored is listed once and never written again.
// An add whose answer was lost is found by the clerk's next click: told
// saved and listed; the add itself then meets the unit that stands, which
// an add never replaces, whatever its fields hold.
TEST_F(ShopSetTest, AnAddThatCouldNotBeConfirmedIsFoundStoredAndToldByTheNextClick)
{
    // The retry with the same fields, and one with another area.
    open();
    const QList<std::pair<QString, QString>> retries = {{QStringLiteral("12号铺"), QStringLiteral("35")},
                                                         {QStringLiteral("14号铺"), QStringLiteral("40")}};
    QStringList listed;
    int sets = 0;
    for (const auto& [unit, area] : retries) {
        SCOPED_TRACE(unit.toStdString());
        sink.calls.clear();
        fill(unit, QStringLiteral("2"), QStringLiteral("35"));
        loseTheWriteAndRefuseNext(WriteSettleTiming().reads);
        window->CmdAdd_Click();
        ++sets;
        EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
        EXPECT_EQ(sink.calls.last().title, kSaveUnconfirmedTitle);
        EXPECT_EQ(Column(*window->PmxxQd(), 1), listed);
        EXPECT_EQ(stored(unit, QStringLiteral("面积")), QStringLiteral("35.0"));

        sink.calls.clear();
        fill(unit, QStringLiteral("2"), area);
        window->CmdAdd_Click();
        EXPECT_EQ(sink.messageTexts(), (QStringList{KeptSaveFoundText(QStringLiteral("铺面") + unit),
                                                    QStringLiteral("铺面房信息已经存在，请使用修改命令")}));
        EXPECT_TRUE(sink.noByDefaultTexts().isEmpty());
        listed.append(unit);
        EXPECT_EQ(Column(*window->PmxxQd(), 1), listed);
        EXPECT_EQ(window->PmxxQd()->TextMatrix(int(listed.size()), 3), QStringLiteral("35.0"));
        EXPECT_EQ(stored(unit, QStringLiteral("面积")), QStringLiteral("35.0"));
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), sets);
    }
}

// The window opened again (or the program started again) settles what an
// earlier click left unknown before the clerk can act: the unit is listed
// and told, the deletion of another told made, in one box.
TEST_F(ShopSetTest, AWindowOpenedAgainTellsWhatEarlierClicksLeftUnknownInOneBox)
{
    store.putItem(kDb, kItem, {{"A铺", Unit("A铺")}});
    open();
    fill(QStringLiteral("12号铺"), QStringLiteral("2"), QStringLiteral("35"));
    loseTheWriteAndRefuseNext(WriteSettleTiming().reads);
    window->CmdAdd_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    window.reset();

    RestartTestKeeper();
    sink.calls.clear();
    open();
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("铺面12号铺"))});
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"12号铺", "A铺"}));
    // Told once: the window opened once more says nothing of it.
    window.reset();
    sink.calls.clear();
    open();
    EXPECT_TRUE(sink.messageTexts().isEmpty());
}

// The kept write still unreadable at the next click: told again, and that
// click writes nothing. Answered again, the change found stored is shown
// and told, and the clerk is asked whether to change the unit once more:
// 否 writes nothing and says so, 是 makes the change.
TEST_F(ShopSetTest, AChangeFoundStandingAsksBeforeTheUnitIsChangedOnceMore)
{
    login.setUserName(QStringLiteral("张三"));
    SetCurrentLogin(&login);
    store.putItem(kDb, kItem, {{"A铺", Unit("A铺")}});
    open();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("42"));
    loseTheWriteAndRefuseNext(WriteSettleTiming().reads * 2);
    window->CmdModify_Click();
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("20.0"));

    sink.calls.clear();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("50"));
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);

    const QString question = QStringLiteral("上次未确认的铺面A铺的修改已经保存（操作员：张三）。本次是否再修改一次？");
    sink.calls.clear();
    sink.noByDefaultAnswers = {MsgAnswer::No};
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), (QStringList{KeptSaveFoundText(QStringLiteral("铺面A铺")), question,
                                                QStringLiteral("本次没有保存")}));
    EXPECT_EQ(sink.noByDefaultTexts(), QStringList{question});
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("42"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("42"));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);

    // Asked again, at any later click of the day, even from a window
    // opened anew: 是 changes it.
    window.reset();
    open();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("50"));
    sink.calls.clear();
    sink.noByDefaultAnswers = {MsgAnswer::Yes};
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{question});
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("50"));
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("50"));
    SetCurrentLogin(nullptr);
}

// A change of the unit's area left unconfirmed; before it is settled another
// desk lets the unit (its status set, SetPmft). The change is judged by the
// fields it changed: the window opened again tells it saved, the list shows
// the unit as it stands, and a further change of the unit is asked first
// (否: nothing written, the status kept).
TEST_F(ShopSetTest, AChangeFoundStandingBesideAnotherDesksStatusIsToldSavedAndAskedFirst)
{
    login.setUserName(QStringLiteral("张三"));
    SetCurrentLogin(&login);
    store.putItem(kDb, kItem, {{"A铺", Unit("A铺")}});
    open();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("42"));
    loseTheWriteAndRefuseNext(WriteSettleTiming().reads);
    window->CmdModify_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    store.interceptor = nullptr;
    ASSERT_EQ(SetPmft(store, QStringLiteral("A铺"), QStringLiteral("出租")), 0);
    const int sets = store.requestCount(cmd::kSetRecord);

    window.reset();
    RestartTestKeeper();
    sink.calls.clear();
    open();
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveFoundText(QStringLiteral("铺面A铺"))});
    EXPECT_EQ(window->PmxxQd()->TextMatrix(1, 3), QStringLiteral("42"));

    const QString question = QStringLiteral("上次未确认的铺面A铺的修改已经保存（操作员：张三）。本次是否再修改一次？");
    sink.calls.clear();
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("50"));
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), (QStringList{question, QStringLiteral("本次没有保存")}));
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), sets);
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("42"));
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("房态")), QStringLiteral("出租"));
    SetCurrentLogin(nullptr);
}

// A change whose write never reached the server, settled by a click that
// changes something else of the same unit: told not saved, so that the
// clerk makes it again; a click making the same change makes it in silence.
TEST_F(ShopSetTest, AKeptChangeNotWrittenIsToldUnlessTheClickMakesTheSameChange)
{
    store.putItem(kDb, kItem, {{"A铺", Unit("A铺")}});
    open();
    const auto refuseTheWriteAndReads = [this] {
        store.scriptReply(cmd::kSetRecord, kFailed, 2);
        const int before = store.requestCount(cmd::kSetRecord);
        auto refused = std::make_shared<int>(WriteSettleTiming().reads * 2);
        store.interceptor = [this, before, refused](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (store.requestCount(cmd::kSetRecord) > before && *refused > 0) {
                --*refused;
                return kFailed;
            }
            return std::nullopt;
        };
    };
    fill(QStringLiteral("A铺"), QString(), QStringLiteral("42"));
    refuseTheWriteAndReads();
    window->CmdModify_Click();
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    store.interceptor = nullptr;

    sink.calls.clear();
    fill(QStringLiteral("A铺"), QString(), QString(), QStringLiteral("8888"));
    window->CmdModify_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{KeptSaveNotFoundText(QStringLiteral("铺面A铺"))});
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("20.0"));
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("电话号码")), QStringLiteral("8888"));

    fill(QStringLiteral("A铺"), QString(), QStringLiteral("42"));
    refuseTheWriteAndReads();
    window->CmdModify_Click();
    store.interceptor = nullptr;
    sink.calls.clear();
    window->CmdModify_Click();
    EXPECT_TRUE(sink.messageTexts().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("A铺"), QStringLiteral("面积")), QStringLiteral("42"));
}

TEST_F(ShopSetTest, AFailedUploadStillSavesTheRecordAndSaysSo)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<照片>12号铺_old.jpg</照片>")}});
    open();
    store.scriptReply(cmd::kUpload, kFailed, -1);
    fill(QStringLiteral("12号铺"), QString(), QStringLiteral("35"));
    choose(picture(QStringLiteral("a"), QStringLiteral("new.jpg"), Qt::red));
    window->CmdModify_Click();
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("面积")), QStringLiteral("35"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("照片")), QStringLiteral("12号铺_old.jpg"));
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("照片上传失败")}));
    EXPECT_EQ(sink.calls.last().title, QStringLiteral("提示"));

    sink.calls.clear();
    fill(QStringLiteral("14号铺"), QStringLiteral("1"), QStringLiteral("10"));
    choose(picture(QStringLiteral("b"), QStringLiteral("new.jpg"), Qt::red));
    window->CmdAdd_Click();
    EXPECT_EQ(stored(QStringLiteral("14号铺"), QStringLiteral("面积")), QStringLiteral("10.0"));
    EXPECT_EQ(stored(QStringLiteral("14号铺"), QStringLiteral("照片")), QString());
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("照片上传失败")}));
}

TEST_F(ShopSetTest, ADoubleClickShowsThePhotoLeavesNoFileAndAModifyKeepsIt)
{
    const QString path = picture(QStringLiteral("a"), QStringLiteral("p.jpg"), Qt::green);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    store.putFile(QStringLiteral("pmxx\\12号铺_p.jpg"), file.readAll());
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<照片>12号铺_p.jpg</照片>")}});
    open();
    window->PmxxQd()->SetRow(1);
    window->PmxxQd_DblClick();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(window->ImgZp()->pixmap().isNull());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_EQ(window->Pm()->text(), QStringLiteral("12号铺"));
    EXPECT_EQ(window->Zp()->text(), QStringLiteral("12号铺_p.jpg"));

    // The name copied from the list is no chosen file: nothing is uploaded.
    window->Mj()->setText(QStringLiteral("50"));
    window->CmdModify_Click();
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("照片")), QStringLiteral("12号铺_p.jpg"));
    EXPECT_EQ(stored(QStringLiteral("12号铺"), QStringLiteral("面积")), QStringLiteral("50"));
}

TEST_F(ShopSetTest, AStoredNameThatIsNotBareIsNeverFetched)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<照片>..\\..\\x.jpg</照片>")}});
    open();
    window->PmxxQd()->SetRow(1);
    window->PmxxQd_DblClick();
    EXPECT_EQ(store.requestCount(cmd::kDownload), 0);
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！")}));
    EXPECT_EQ(window->Pm()->text(), QStringLiteral("12号铺"));
}

TEST_F(ShopSetTest, TheDeleteLabelLogsFirstAndCancelDeletesNothing)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺")}});
    open();
    window->PmxxQd()->SetRow(1);
    sink.answers = {MsgAnswer::Cancel};
    window->LbDel_Click();
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>(
                               {{QStringLiteral("铺面房基本参数设定"), QStringLiteral("删除铺面房")}}));
    EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("确认要删除铺面房:12号铺 的所有信息吗？")}));
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"12号铺"}));
}

TEST_F(ShopSetTest, ADeleteRemovesTheRowEvenWhenItFailsAndTheNumbersCloseUp)
{
    store.putItem(kDb, kItem, {{"1", Unit("1")}, {"2", Unit("2")}, {"3", Unit("3")}});
    open();
    window->PmxxQd()->SetRow(1);
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts().last(), QStringLiteral("铺面房信息删除成功！"));
    EXPECT_EQ(stored(QStringLiteral("1"), QStringLiteral("铺面名")), QStringLiteral("<none>"));

    // Refused, and its second try refused too (the unit read back stands).
    store.scriptReply(cmd::kDeleteRecord, kFailed, 2);
    window->PmxxQd()->SetRow(1);
    window->cmdDel_Click();
    EXPECT_EQ(sink.messageTexts().last(), QStringLiteral("信息删除失败！"));
    EXPECT_EQ(stored(QStringLiteral("2"), QStringLiteral("铺面名")), QStringLiteral("2"));
    EXPECT_EQ(Column(*window->PmxxQd(), 1), QStringList({"3"}));
    EXPECT_EQ(Column(*window->PmxxQd(), 0), QStringList({"1"}));
    EXPECT_TRUE(window->cmdDel()->isEnabled());
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(ShopSetTest, TheModifyLabelSaveAndPrintLogTheirRecords)
{
    store.putItem(kDb, kItem, {{"12号铺", Unit("12号铺")}});
    open();
    window->LbModify_Click();
    sink.inputs.append(std::nullopt);
    window->CmdFile_Click();
    EXPECT_EQ(login.log(),
              QList<MemoryLoginState::LogRecord>({{QStringLiteral("铺面房基本参数设定"), QStringLiteral("修改铺面房参数")},
                                                  {QStringLiteral("铺面房基本参数设定"), QStringLiteral("生成清单")}}));
}

TEST_F(ShopSetTest, SetPmftWritesOnlyAUnitThatIsThere)
{
    // The call that creates the item writes nothing: not "saved".
    EXPECT_NE(SetPmft(store, QStringLiteral("没有的铺"), QStringLiteral("出租")), 0);
    EXPECT_NE(SetPmft(store, QStringLiteral("没有的铺"), QStringLiteral("出租")), 0);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);

    FakeRvlStore units;
    units.putItem(kDb, kItem, {{"12号铺", Unit("12号铺", "<说明>临街</说明>")}});
    EXPECT_EQ(SetPmft(units, QStringLiteral("12号铺"), QStringLiteral("出租")), 0);
    const QString record = GetPmjbxx(units, QStringLiteral("12号铺"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("房态")), QStringLiteral("出租"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("说明")), QStringLiteral("临街"));
    EXPECT_EQ(GetPmjbxx(units, QStringLiteral("没有的铺")), QString());
}
