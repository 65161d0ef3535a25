// Phrase lists in editable combo boxes over the in-memory store: Enter adds
// a trimmed phrase once, saves the list and moves the focus on; Esc removes
// a listed phrase and empties the box; a list emptied by Esc is not written;
// a long list comes back whole; a save that fails is told and undone.
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/PhraseComboController.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

const QString kDb = QStringLiteral("张三\\工作计划惯用语.rvl");
const QString kList = QStringLiteral("进度说明");

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

class PhraseComboControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        box = new QComboBox;
        box->setEditable(true);
        next = new QLineEdit;
        layout->addWidget(box);
        layout->addWidget(next);
        phrases = new PhraseComboController(box, store, kList, kDb);
        window.show();
        QApplication::setActiveWindow(&window);
        box->setFocus();
    }
    // The stored list: 内容 of 记录01, 记录02, …; nullopt when the item is missing.
    std::optional<QStringList> stored(const QString& list = kList) const
    {
        const std::optional<QString> item = store.record(kDb, QString(), list);
        if (!item)
            return std::nullopt;
        QStringList out;
        for (int n = 1;; ++n) {
            const QString entry = tavo::GetTagValue(*item, QStringLiteral("记录%1").arg(n, 2, 10, QLatin1Char('0')));
            if (entry.isEmpty())
                break;
            out << tavo::GetTagValue(entry, QStringLiteral("内容"));
        }
        return out;
    }

    FakeRvlStore store;
    QWidget window;
    QComboBox* box = nullptr;
    QLineEdit* next = nullptr;
    PhraseComboController* phrases = nullptr;
};

}  // namespace

TEST_F(PhraseComboControllerTest, EnterAddsATrimmedPhraseOnceSavesItAndMovesOn)
{
    box->setEditText("  已联系 ");
    Key(box, Qt::Key_Return, "\r");
    EXPECT_EQ(Items(*box), QStringList({"已联系"}));
    EXPECT_EQ(stored(), QStringList({"已联系"}));
    EXPECT_EQ(window.focusWidget(), next);

    // The same text again adds nothing, writes nothing and keeps the focus.
    box->setFocus();
    box->setEditText("已联系");
    store.clearRequests();
    Key(box, Qt::Key_Enter, "\r");
    EXPECT_EQ(Items(*box), QStringList({"已联系"}));
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(window.focusWidget(), box);
    // Nor does an empty text.
    box->setEditText("   ");
    EXPECT_FALSE(phrases->EnterPhrase());
    EXPECT_TRUE(store.requests().isEmpty());

    box->setEditText("待回复");
    Key(box, Qt::Key_Return, "\r");
    EXPECT_EQ(stored(), QStringList({"已联系", "待回复"}));
    // Other keys are typing.
    box->setFocus();
    box->setEditText(QString());
    Key(box, Qt::Key_A, "a");
    EXPECT_EQ(box->currentText(), "a");
}

TEST_F(PhraseComboControllerTest, EscRemovesAListedPhraseAndAlwaysEmptiesTheBox)
{
    store.putItem(kDb, kList, {{"记录01", "<内容>甲</内容>"}, {"记录02", "<内容>乙</内容>"}});
    phrases->Load();
    ASSERT_EQ(Items(*box), QStringList({"甲", "乙"}));
    EXPECT_EQ(box->currentText(), "");

    // Not listed: only the box is emptied.
    box->setEditText("丙");
    store.clearRequests();
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(box->currentText(), "");
    EXPECT_EQ(Items(*box), QStringList({"甲", "乙"}));
    EXPECT_TRUE(store.requests().isEmpty());

    box->setCurrentIndex(0);
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(Items(*box), QStringList({"乙"}));
    EXPECT_EQ(box->currentText(), "");
    EXPECT_EQ(stored(), QStringList({"乙"}));

    // The last phrase leaves the box but stays stored, so it comes back.
    box->setEditText(" 乙 ");
    store.clearRequests();
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentText(), "");
    EXPECT_TRUE(store.requests().isEmpty());
    phrases->Load();
    EXPECT_EQ(Items(*box), QStringList({"乙"}));
}

TEST_F(PhraseComboControllerTest, ALongListComesBackWholeAndLoadLeavesAFilledBox)
{
    QStringList many;
    for (int i = 1; i <= 120; ++i) {
        many << QStringLiteral("短语%1").arg(i);
        box->setEditText(many.last());
        phrases->EnterPhrase();
    }
    ASSERT_EQ(stored(), many);
    EXPECT_TRUE(store.record(kDb, QString(), kList)->contains("<记录120>"));

    QComboBox other;
    other.setEditable(true);
    PhraseComboController reread(&other, store, kList, kDb);
    reread.Load();
    EXPECT_EQ(Items(other), many);
    // A box that holds entries is not loaded again.
    store.clearRequests();
    reread.Load();
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(other.count(), 120);
}

TEST_F(PhraseComboControllerTest, ListsOfDifferentNamesAndDatabasesStayApart)
{
    QComboBox second;
    second.setEditable(true);
    PhraseComboController other(&second, store, "任务内容", "李四\\工作计划惯用语.rvl");
    box->setEditText("甲");
    phrases->EnterPhrase();
    second.setEditText("乙");
    other.EnterPhrase();
    EXPECT_EQ(stored(), QStringList({"甲"}));
    EXPECT_FALSE(store.record(kDb, QString(), "任务内容").has_value());
    EXPECT_TRUE(store.record("李四\\工作计划惯用语.rvl", QString(), "任务内容")->contains("乙"));
}

// A list that cannot be stored is told, and the key is undone so that the
// same key stores it: the box never lists a phrase the server lacks.
TEST_F(PhraseComboControllerTest, AFailedSaveIsToldAndUndoneSoThatTheSameKeyStoresIt)
{
    tavo::ui::RecordingMessageSink sink;
    store.putItem(kDb, kList, {{"记录01", "<内容>甲</内容>"}});
    phrases->Load();
    // Both the write and the write after creating the list again fail.
    store.scriptReply(tavo::protocol::cmd::kSetRecord, tavo::ErrorBlock("写入失败"), 2);
    box->setEditText("乙");
    Key(box, Qt::Key_Return, "\r");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, PhraseComboController::kSaveFailedText);
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    EXPECT_EQ(Items(*box), QStringList({"甲"}));
    EXPECT_EQ(box->currentText(), "乙");
    EXPECT_EQ(window.focusWidget(), box);
    EXPECT_EQ(stored(), QStringList({"甲"}));
    Key(box, Qt::Key_Return, "\r");
    EXPECT_EQ(Items(*box), QStringList({"甲", "乙"}));
    EXPECT_EQ(stored(), QStringList({"甲", "乙"}));

    // An Esc whose save fails keeps the phrase listed and shown.
    box->setFocus();
    store.scriptReply(tavo::protocol::cmd::kSetRecord, tavo::ErrorBlock("写入失败"), 2);
    box->setEditText("甲");
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(Items(*box), QStringList({"甲", "乙"}));
    EXPECT_EQ(box->currentText(), "甲");
    EXPECT_EQ(stored(), QStringList({"甲", "乙"}));

    // A single refused write is made good by the second one.
    store.scriptReply(tavo::protocol::cmd::kSetRecord, tavo::ErrorBlock("写入失败"), 1);
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(stored(), QStringList({"乙"}));
}

// The list stored without an answer, and no read answers to judge it: told
// unconfirmed and undone; the next Enter reads the stored list first, finds
// the phrase there and stores nothing again.
TEST_F(PhraseComboControllerTest, ASaveThatCouldNotBeConfirmedIsReadBackBeforeTheNextKey)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    tavo::ui::RecordingMessageSink sink;
    store.putItem(kDb, kList, {{"记录01", "<内容>甲</内容>"}});
    phrases->Load();
    const QString timeout = tavo::ErrorBlock("命令响应超时");
    store.scriptReplyAfterServing(tavo::protocol::cmd::kSetRecord, timeout);
    int refused = WriteSettleTiming().reads;
    store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
        if (store.requestCount(tavo::protocol::cmd::kSetRecord) > 0 && refused > 0) {
            --refused;
            return timeout;
        }
        return std::nullopt;
    };
    box->setEditText("乙");
    Key(box, Qt::Key_Return, "\r");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, kSaveUnconfirmedNoted);
    EXPECT_EQ(sink.calls[0].title, kSaveUnconfirmedTitle);
    EXPECT_EQ(Items(*box), QStringList({"甲"}));
    EXPECT_EQ(stored(), QStringList({"甲", "乙"}));

    Key(box, Qt::Key_Return, "\r");
    EXPECT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(Items(*box), QStringList({"甲", "乙"}));
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kSetRecord), 1);
    WriteSettleTiming() = timing;
}
