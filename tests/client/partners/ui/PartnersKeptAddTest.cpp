// Adds left unknown on the real server, made through the main windows as a
// clerk makes them: a customer, a supplier or a supply information whose
// claim (for a supplier also: whose record after the claim) got no answer
// and could not be read back is told "保存未确认". The clerk then saves it
// again from the same card, from the card of the window opened again, or
// from the program started again; or first adds another record on the same
// window, whose card the window reuses. Every record is stored once under
// one number (a supplier's index entry, record and funds under the same
// number), a record the clerk is told saved is stored, and one found not
// written is told so and made again.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/partners/ui/Gyxxmain.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/khxxmain.h"
#include "client/partners/ui/khxxxx.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/partners/ui/PartnersTestSupport.h"
#include "tests/support/FaultPlan.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;

enum class Next { SameCard, Reopened, Restarted, OtherRecordFirst };

const char* NextName(Next next)
{
    switch (next) {
    case Next::SameCard: return "the same card saved again";
    case Next::Reopened: return "the window closed and opened again";
    case Next::Restarted: return "the program started again";
    case Next::OtherRecordFirst: return "another record added first";
    }
    return "?";
}

// One kind of record and its main window.
class Kind {
public:
    virtual ~Kind()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The databases the kind's records go into, made through the server:
    // a hotel that has records of the kind already.
    virtual QStringList databases() const = 0;
    virtual QString item() const = 0;
    virtual QString label() const = 0;
    virtual QString first() const = 0;
    virtual QString other() const = 0;
    // The main window opened, and closed (discarded with its card).
    virtual void open() = 0;
    virtual void close() = 0;
    // Its add button: the card comes up modal.
    virtual void clickAdd() = 0;
    // The modal window, when it is this kind's card.
    virtual QDialog* card(QWidget* modal) const = 0;
    // The clerk fills the card in for the record of that name.
    virtual void fill(QDialog* card, const QString& name) = 0;
    // The records stored, one line each in the order of their numbers:
    // "number name" (a supplier's: its index entry's, record's and funds'
    // names).
    virtual QStringList stored(PlanRun& run) const = 0;
    // The n-th number the kind hands out.
    virtual QString number(int n) const = 0;
    // The line stored() shows for the record of that name under the n-th
    // number.
    virtual QString line(int n, const QString& name) const { return number(n) + QLatin1Char(' ') + name; }
    // How a claim of that record under the n-th number is named when it was
    // found not written.
    virtual QString notWrittenName(int n, const QString& name) const
    {
        (void)name;
        return label() + QLatin1Char(' ') + number(n);
    }
};

// "database|item|key" → value of the item's records.
QMap<QString, QString> Records(const StoreSnapshot& state, const QString& item)
{
    QMap<QString, QString> records;
    for (auto it = state.begin(); it != state.end(); ++it)
        if (it.key().section(QLatin1Char('|'), 1, 1) == item)
            records.insert(it.key(), it.value());
    return records;
}

class Customers final : public Kind {
public:
    QStringList databases() const override { return {partners::CustomerDatabase()}; }
    QString item() const override { return partners::kCustomerItem; }
    QString label() const override { return QStringLiteral("客户"); }
    QString first() const override { return QStringLiteral("甘肃饭店"); }
    QString other() const override { return QStringLiteral("青海宾馆"); }
    void open() override { m_window = std::make_unique<khxxmain>(); }
    void close() override { m_window.reset(); }
    void clickAdd() override { m_window->zj_cmd_Click(); }
    QDialog* card(QWidget* modal) const override { return qobject_cast<khxxxx*>(modal); }
    void fill(QDialog* card, const QString& name) override { static_cast<khxxxx*>(card)->khmc()->setText(name); }
    QStringList stored(PlanRun& run) const override
    {
        QStringList lines;
        const auto records = Records(run.snapshot(), partners::kCustomerItem);
        for (auto it = records.begin(); it != records.end(); ++it)
            lines.append(it.key().section(QLatin1Char('|'), 2) + QLatin1Char(' ') +
                         tavo::GetTagValue(it.value(), QStringLiteral("单位名称")));
        return lines;
    }
    QString number(int n) const override { return QStringLiteral("931%1").arg(n, 5, 10, QLatin1Char('0')); }

private:
    std::unique_ptr<khxxmain> m_window;
};

class Suppliers final : public Kind {
public:
    QStringList databases() const override
    {
        return {partners::SupplierIndexDatabase(), partners::SupplierDatabase(QStringLiteral("000001")),
                partners::SupplierFundsDatabase()};
    }
    QString item() const override { return partners::kSupplierItem; }
    QString label() const override { return QStringLiteral("供应商"); }
    QString first() const override { return QStringLiteral("甘肃贸易公司"); }
    QString other() const override { return QStringLiteral("青海建材公司"); }
    void open() override { m_window = std::make_unique<Gysmain>(); }
    void close() override { m_window.reset(); }
    void clickAdd() override { m_window->zj_cmd_Click(); }
    QDialog* card(QWidget* modal) const override { return qobject_cast<Gysxx*>(modal); }
    void fill(QDialog* card, const QString& name) override
    {
        auto* gysxx = static_cast<Gysxx*>(card);
        gysxx->khmc()->setText(name);
        gysxx->khjm()->setText(shortCode);
        gysxx->SetCreditTag(QStringLiteral("<信用等级>A</信用等级>"));
        gysxx->SetProductTag(QStringLiteral("<产品信息>") + name + QStringLiteral("的产品</产品信息>"));
    }
    // The short code the clerk types with the name.
    QString shortCode = QStringLiteral("GSMY");
    QStringList stored(PlanRun& run) const override
    {
        // Each number: the names its index entry, record and funds hold.
        QMap<QString, QStringList> byKey;
        const StoreSnapshot state = run.snapshot();
        for (auto it = state.begin(); it != state.end(); ++it) {
            const QString database = it.key().section(QLatin1Char('|'), 0, 0);
            const QString item = it.key().section(QLatin1Char('|'), 1, 1);
            int slot = -1;
            if (item == partners::kSupplierFundsItem)
                slot = 2;
            else if (item == partners::kSupplierItem)
                slot = database == QStringLiteral("GYS\\GYS.RVL") ? 0 : 1;
            if (slot < 0)
                continue;
            QStringList& names = byKey[it.key().section(QLatin1Char('|'), 2)];
            while (names.size() < 3)
                names.append(QStringLiteral("-"));
            names[slot] = tavo::GetTagValue(it.value(), partners::kSupplierNameTag);
        }
        QStringList lines;
        for (auto it = byKey.begin(); it != byKey.end(); ++it)
            lines.append(it.key() + QLatin1Char(' ') + it.value().join(QLatin1Char('/')));
        return lines;
    }
    QString line(int n, const QString& name) const override
    {
        return number(n) + QLatin1Char(' ') + name + QLatin1Char('/') + name + QLatin1Char('/') + name;
    }
    // A supplier's claim found not written is named from its records the
    // keeper held.
    QString notWrittenName(int n, const QString& name) const override
    {
        return label() + QLatin1Char(' ') + number(n) + QLatin1Char(' ') + name;
    }
    QString number(int n) const override { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

private:
    std::unique_ptr<Gysmain> m_window;
};

class SupplyInformation final : public Kind {
public:
    QStringList databases() const override { return {partners::GetSupplyInfoDbName(QDate(2027, 9, 14))}; }
    QString item() const override { return partners::kSupplyInfoItem; }
    QString label() const override { return QStringLiteral("供应信息"); }
    QString first() const override { return QStringLiteral("甘肃果品"); }
    QString other() const override { return QStringLiteral("青海蔬菜"); }
    void open() override { m_window = std::make_unique<Gyxxmain>(); }
    void close() override { m_window.reset(); }
    void clickAdd() override { m_window->zj_cmd_Click(); }
    QDialog* card(QWidget* modal) const override { return qobject_cast<Gyxxxx*>(modal); }
    void fill(QDialog* card, const QString& name) override { static_cast<Gyxxxx*>(card)->khmc()->setText(name); }
    QStringList stored(PlanRun& run) const override
    {
        QStringList lines;
        const auto records = Records(run.snapshot(), partners::kSupplyInfoItem);
        for (auto it = records.begin(); it != records.end(); ++it)
            lines.append(it.key().section(QLatin1Char('|'), 2) + QLatin1Char(' ') +
                         tavo::GetTagValue(it.value(), QStringLiteral("名称")));
        return lines;
    }
    // The minute of the clock and the ones after it.
    QString number(int n) const override { return QStringLiteral("27091410%1").arg(5 + n, 2, 10, QLatin1Char('0')); }

private:
    std::unique_ptr<Gyxxmain> m_window;
};

// The clerk's add on the main window: the card the add button brings up is
// filled in and saved (twice when the clerk saves again from the same card
// after a told failure), and closed when it stays open. `arm` runs just
// before the first save.
void Add(Kind& kind, const QString& name, const std::function<void()>& arm = {}, bool saveTwice = false)
{
    bool acted = false;
    ModalWatcher watcher([&](QWidget* modal) {
        QDialog* card = kind.card(modal);
        if (!card || acted)
            return;
        acted = true;
        kind.fill(card, name);
        if (arm)
            arm();
        auto* save = card->findChild<QPushButton*>(QStringLiteral("bc_cmd"));
        ASSERT_NE(save, nullptr);
        save->click();
        if (saveTwice && card->isVisible())
            save->click();
        if (card->isVisible())
            card->hide();
    });
    kind.clickAdd();
    EXPECT_TRUE(acted);
}

struct KindRow {
    const char* name;
    std::function<std::unique_ptr<Kind>()> make;
    // The write left unknown: the claim (替换记录), or a supplier's record
    // after its index claim (修改记录).
    QString word;
};

const KindRow kKinds[] = {
    {"customer", [] { return std::make_unique<Customers>(); }, cmd::kReplaceRecord},
    {"supplier", [] { return std::make_unique<Suppliers>(); }, cmd::kReplaceRecord},
    {"supplier's record after its claim", [] { return std::make_unique<Suppliers>(); }, cmd::kSetRecord},
    {"supply information", [] { return std::make_unique<SupplyInformation>(); }, cmd::kReplaceRecord},
};

class PartnersKeptAddTest : public ::testing::Test {
protected:
    // A run on a server of its own: the clock at 2027-09-14 10:06:02; the
    // kind's main window opened.
    void begin(PlanRun& run, Kind& kind)
    {
        ASSERT_TRUE(run.ready());
        run.clock().set(QDateTime(QDate(2027, 9, 14), QTime(10, 6, 2)));
        run.login().setUserName(QStringLiteral("张三"));
        for (const QString& database : kind.databases()) {
            ASSERT_EQ(run.inspector().CreateDatabase(database), 0);
            const QString item = database == partners::SupplierFundsDatabase() ? partners::kSupplierFundsItem : kind.item();
            ASSERT_EQ(run.inspector().CreateItem(database, item, QString()), 0);
        }
        kind.open();
    }
    // The first record added with its write left unknown (the reply lost, or
    // the request refused, and the settling reads refused): told so.
    void addLeftUnknown(PlanRun& run, Kind& kind, const QString& word, Fault fault, bool saveTwice = false)
    {
        const int mark = run.mark();
        Add(
            kind, kind.first(),
            [&] { run.channel().leaveUnknown(word, WriteSettleTiming().reads, fault); }, saveTwice);
        EXPECT_TRUE(run.channel().leftUnknown());
        EXPECT_TRUE(run.messagesSince(mark).contains(kSaveUnconfirmedNoted))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    }
    // Each kind whose claim is its add's first write, on a server of its
    // own: the first record added with its claim left unknown, then the
    // clerk's `next` step; the kind's window closed after it.
    void EachKindLeftUnknown(Fault fault, const std::function<void(PlanRun&, Kind&)>& next)
    {
        for (const KindRow& row : kKinds) {
            if (row.word != cmd::kReplaceRecord)
                continue;
            SCOPED_TRACE(row.name);
            PlanRun run;
            const std::unique_ptr<Kind> kind = row.make();
            begin(run, *kind);
            addLeftUnknown(run, *kind, row.word, fault);
            next(run, *kind);
            kind->close();
        }
    }
};

}  // namespace

// The steps: the add left unknown, then the clerk's next step. The
// record is stored once under its number, whatever the step. Found standing
// where the clerk first sees the card again (the card opened anew, or the
// same card saved again), it is told, and the same record saved again asks
// first: the clerk's 否 stores nothing more. Another record added first on
// the same card is stored under a number of its own, unasked, and the clerk
// is told the first one stands (customer 青海宾馆, supply information
// 青海蔬菜; supplier 青海建材公司 never written under 甘肃贸易公司's index
// entry). A supplier whose index claim stood and whose record got no answer
// is the card's own save, finished under its number by the same card.
TEST_F(PartnersKeptAddTest, AnAddLeftUnknownIsStoredOnceWhateverTheClerkDoesNext)
{
    for (const KindRow& row : kKinds) {
        for (const Next next : {Next::SameCard, Next::Reopened, Next::Restarted, Next::OtherRecordFirst}) {
            SCOPED_TRACE(std::string(row.name) + ", " + NextName(next));
            PlanRun run;
            const std::unique_ptr<Kind> kind = row.make();
            begin(run, *kind);
            addLeftUnknown(run, *kind, row.word, Fault::Lost, next == Next::SameCard);
            const int mark = run.mark();
            const int asked = int(run.sink().noByDefaultTexts().size());
            QStringList expected{kind->line(1, kind->first())};
            switch (next) {
            case Next::SameCard: break;
            case Next::Reopened:
                kind->close();
                kind->open();
                Add(*kind, kind->first());
                break;
            case Next::Restarted:
                kind->close();
                run.restartKeeper();
                kind->open();
                Add(*kind, kind->first());
                break;
            case Next::OtherRecordFirst:
                Add(*kind, kind->other());
                expected.append(kind->line(2, kind->other()));
                break;
            }
            EXPECT_EQ(kind->stored(run), expected);
            const QString found =
                KeptSaveFoundText(kind->label() + QLatin1Char(' ') + kind->number(1) + QLatin1Char(' ') + kind->first());
            const QString question = QStringLiteral("上次未确认的%1 %2已经保存（操作员：张三）。本次是否另记一笔？")
                                         .arg(kind->label(), kind->number(1));
            QStringList told = run.messagesSince(mark);
            if (next == Next::SameCard)
                told = run.messagesSince(0);
            const bool ownSave = next == Next::SameCard && row.word == cmd::kSetRecord;
            const QStringList questions = run.sink().noByDefaultTexts().mid(next == Next::SameCard ? 0 : asked);
            if (ownSave) {
                EXPECT_TRUE(told.contains(QStringLiteral("记录保存成功！"))) << told.join(QStringLiteral(" / ")).toStdString();
                EXPECT_TRUE(questions.isEmpty());
            } else {
                EXPECT_TRUE(told.contains(found)) << told.join(QStringLiteral(" / ")).toStdString();
                if (next == Next::OtherRecordFirst) {
                    EXPECT_TRUE(questions.isEmpty());
                } else {
                    EXPECT_EQ(questions, QStringList{question});
                    EXPECT_TRUE(told.contains(kNotSavedThisTime));
                }
            }
            for (const QString& text : run.messagesSince(mark))
                EXPECT_FALSE(text == kSaveUnconfirmedNoted || text == QStringLiteral("记录保存失败！")) << text.toStdString();
            EXPECT_TRUE(run.keeper().entries().isEmpty());
            kind->close();
        }
    }
}

// Another record of the same fields meant (another branch of a chain hotel
// filed under the same name): the clerk answers 是 and it is stored under a
// number of its own.
TEST_F(PartnersKeptAddTest, AnEqualRecordIsStoredWhenTheClerkSaysSo)
{
    EachKindLeftUnknown(Fault::Lost, [](PlanRun& run, Kind& kind) {
        kind.close();
        run.restartKeeper();
        kind.open();
        run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
        Add(kind, kind.first());
        EXPECT_EQ(kind.stored(run), (QStringList{kind.line(1, kind.first()), kind.line(2, kind.first())}));
        EXPECT_EQ(run.sink().noByDefaultTexts().size(), 1);
        EXPECT_TRUE(run.keeper().entries().isEmpty());
    });
}

// The add's write had not landed (its request refused, the settling reads
// too): another record added first on the same card takes the number and
// the clerk is told the first one was not saved; added again, it is stored
// once under the next number.
TEST_F(PartnersKeptAddTest, AnAddFoundNotWrittenByAnotherRecordIsToldAndMadeAgain)
{
    EachKindLeftUnknown(Fault::Refused, [](PlanRun& run, Kind& kind) {
        int mark = run.mark();
        Add(kind, kind.other());
        EXPECT_TRUE(run.messagesSince(mark).contains(KeptSaveNotFoundText(kind.notWrittenName(1, kind.first()))))
            << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(kind.stored(run), QStringList{kind.line(1, kind.other())});
        mark = run.mark();
        Add(kind, kind.first());
        for (const QString& text : run.messagesSince(mark))
            EXPECT_FALSE(text.startsWith(kKeptSettledPrefix)) << text.toStdString();
        EXPECT_EQ(kind.stored(run), (QStringList{kind.line(1, kind.other()), kind.line(2, kind.first())}));
        EXPECT_TRUE(run.keeper().entries().isEmpty());
    });
}

// The told record deleted since at another desk: no record equal to it
// stands, so the same record added again is stored without a question,
// under the number it frees, and the told write is forgotten.
TEST_F(PartnersKeptAddTest, AToldRecordDeletedSinceIsAddedAgainWithoutAQuestion)
{
    EachKindLeftUnknown(Fault::Lost, [](PlanRun& run, Kind& kind) {
        kind.close();
        kind.open();
        const int mark = run.mark();
        Add(kind, kind.first(), [&] {
            // Told as the card comes up; then deleted elsewhere.
            const StoreSnapshot state = run.snapshot();
            for (auto it = state.begin(); it != state.end(); ++it) {
                const QStringList place = it.key().split(QLatin1Char('|'));
                if (place.value(1) == kind.item() || place.value(1) == partners::kSupplierFundsItem)
                    ASSERT_EQ(run.inspector().DeleteRecord(place.value(0), place.value(1), place.value(2)), 0);
            }
        });
        const QStringList told = run.messagesSince(mark);
        EXPECT_TRUE(told.contains(KeptSaveFoundText(kind.label() + QLatin1Char(' ') + kind.number(1) +
                                                    QLatin1Char(' ') + kind.first())))
            << told.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
        EXPECT_EQ(kind.stored(run), QStringList{kind.line(1, kind.first())});
        EXPECT_TRUE(run.keeper().told().isEmpty());
        EXPECT_TRUE(run.keeper().entries().isEmpty());
    });
}

// A customer's change found standing, and its row changed at another desk
// since: it no longer holds what the told change wrote, so the clerk's
// change is made without a question. While it still holds it, the change
// is asked for.
TEST_F(PartnersKeptAddTest, AChangeWhoseRowChangedSinceIsMadeWithoutAQuestion)
{
    PlanRun run;
    Customers customers;
    begin(run, customers);
    const QString key = customers.number(1);
    const QString database = partners::CustomerDatabase();
    ASSERT_EQ(run.inspector().WriteRecord(database, partners::kCustomerItem, key,
                                          CustomerRecord(key, customers.first())),
              0);
    khxxxx card;
    const auto save = [&](const QString& contact) {
        card.SetKhByRec(run.inspector().ReadRecord(database, partners::kCustomerItem, key));
        card.Field(QStringLiteral("联系人"))->setText(contact);
        card.SetBcTag(khxxxx::kModeModify);
        card.show();
        const int mark = run.mark();
        card.findChild<QPushButton*>(QStringLiteral("bc_cmd"))->click();
        return run.messagesSince(mark);
    };
    const auto contact = [&] {
        return tavo::GetTagValue(run.inspector().ReadRecord(database, partners::kCustomerItem, key),
                                 QStringLiteral("联系人"));
    };
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    ASSERT_EQ(save(QStringLiteral("李四")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_EQ(contact(), QStringLiteral("李四"));

    // Saved again: the change is found standing and told, and asked for.
    const QString question = QStringLiteral("上次未确认的客户 %1的修改已经保存（操作员：张三）。本次是否再修改一次？").arg(key);
    const QStringList told = save(QStringLiteral("王五"));
    EXPECT_EQ(told.mid(told.size() - 2), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(contact(), QStringLiteral("李四"));

    // Another desk changes the customer: asked no more, the change is made.
    const QString now = run.inspector().ReadRecord(database, partners::kCustomerItem, key);
    ASSERT_EQ(run.inspector().WriteRecord(database, partners::kCustomerItem, key,
                                          tavo::ClientTag::SetTagValue(now, QStringLiteral("传真"),
                                                                       QStringLiteral("0931-1"))),
              0);
    const int asked = int(run.sink().noByDefaultTexts().size());
    save(QStringLiteral("王五"));
    EXPECT_EQ(run.sink().noByDefaultTexts().size(), asked);
    EXPECT_EQ(contact(), QStringLiteral("王五"));
    EXPECT_TRUE(run.keeper().told().isEmpty());
}

// A supplier differing from a told one only in its short code (the card
// proposes it from the name; the clerk may type another) is the same
// supplier: asked for, and 否 stores nothing.
TEST_F(PartnersKeptAddTest, ASupplierDifferingOnlyInItsShortCodeIsAskedFor)
{
    PlanRun run;
    Suppliers suppliers;
    begin(run, suppliers);
    addLeftUnknown(run, suppliers, cmd::kReplaceRecord, Fault::Lost);
    suppliers.close();
    suppliers.open();
    suppliers.shortCode = QStringLiteral("GS");
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    Add(suppliers, suppliers.first());
    EXPECT_EQ(run.sink().noByDefaultTexts(),
              QStringList{QStringLiteral("上次未确认的供应商 000001已经保存（操作员：张三）。本次是否另记一笔？")});
    EXPECT_EQ(suppliers.stored(run), QStringList{suppliers.line(1, suppliers.first())});
}

// Supply information stored again after 是, in the same minute: the
// minute's number holds the told entry, equal to this one, and this one's
// claim is refused once. It is stored under a number of its own (the next
// minute), never taken for the told entry's, and told so.
TEST_F(PartnersKeptAddTest, SupplyInformationStoredAgainAfterYesWithItsClaimRefusedIsStoredUnderANumberOfItsOwn)
{
    PlanRun run;
    SupplyInformation info;
    begin(run, info);
    addLeftUnknown(run, info, cmd::kReplaceRecord, Fault::Lost);
    info.close();
    info.open();
    run.sink().noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    const int mark = run.mark();
    Add(info, info.first(), [&] { run.channel().leaveUnknown(cmd::kReplaceRecord, 0, Fault::Refused); });
    EXPECT_TRUE(run.channel().leftUnknown());
    EXPECT_EQ(run.sink().noByDefaultTexts().size(), 1);
    const QStringList told = run.messagesSince(mark);
    EXPECT_TRUE(told.contains(QStringLiteral("供应信息编号已经调整为：") + info.number(2)))
        << told.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("记录保存成功！")));
    EXPECT_EQ(info.stored(run), (QStringList{info.line(1, info.first()), info.line(2, info.first())}));
    EXPECT_TRUE(run.keeper().entries().isEmpty());
}

}  // namespace hostra::test::faults
