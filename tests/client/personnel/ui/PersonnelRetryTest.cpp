// Saves of the staff list and the department window left unconfirmed (a
// reply lost, the reads that would settle it refused: the clerk told
// "保存未确认"), against the real server: settled and told where the clerk
// sees them again (the list or window opened again, the program started
// again, the card's next save), an equal employee or a change of the same
// employee asked about before it is stored, and a move into history that
// finished told so, never as a deletion that failed.
#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ParameterSet.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/core/LoginSession.h"
#include "client/common/rules/KeptRetry.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TaggedText.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmBm.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "tests/support/ScriptedEmployeeEditor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <tuple>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

namespace cmd = tavo::protocol::cmd;
using tavo::ui::MsgAnswer;

const QString kDepartment = QStringLiteral("客房部");

QString Record(const QString& number, const QString& name)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<职务>服务员</职务>")
        .arg(number, name, kDepartment);
}

class PersonnelRetry : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        ProtocolApi& api = run.inspector();
        for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
            ASSERT_EQ(api.CreateDatabase(db), 0);
            ASSERT_EQ(api.CreateItem(db, kDepartment, QString()), 0);
            ASSERT_EQ(api.WriteRecord(db, kDepartment, QStringLiteral("0002"), Record(QStringLiteral("0002"), "张三")),
                      0);
        }
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, [this] { return editor.data(); });
        StaffInputMode() = kCardInput;
        session.loginName = QStringLiteral("ADMIN");
        session.rights = QStringLiteral("人事管理\r\n员工信息\r\n");
        run.login().setUserName(QStringLiteral("管理员"));
        open();
    }
    void TearDown() override
    {
        window.reset();
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, {});
        StaffInputMode().clear();
        delete editor.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The staff list opened on 客房部, with a card of its own.
    void open()
    {
        delete editor.data();
        editor = new ScriptedEmployeeEditor;
        window = std::make_unique<FrmYgxx>(run.api(), run.login(), session);
        window->show();
    }
    // The program ends and starts again: its windows go, its keeper is read
    // anew from the workstation's file.
    void restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        open();
    }
    // The clerk adds the employee through the card; the texts told since.
    QStringList add(const QString& number, const QString& name)
    {
        const int mark = run.mark();
        run.sink().answers = {MsgAnswer::Yes};
        window->CmdAdd->click();
        EXPECT_TRUE(editor->isVisible());
        editor->number = number;
        editor->department = kDepartment;
        editor->record = Record(number, name);
        editor->closeWith(true);
        return run.messagesSince(mark);
    }
    // The first save of 王五 under 0031: its detail record's reply lost,
    // the reads that would settle it refused.
    void unconfirmedAdd()
    {
        run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
        EXPECT_EQ(add(QStringLiteral("0031"), QStringLiteral("王五")), QStringList{kSaveUnconfirmedNoted});
        ASSERT_TRUE(run.channel().leftUnknown());
        // The card stays open with the entry.
        ASSERT_TRUE(editor->isVisible());
    }
    // The clerk closes the card without saving.
    void closeCard()
    {
        run.sink().answers = {MsgAnswer::Yes};
        editor->closeWith(false);
        ASSERT_FALSE(editor->isVisible());
    }

    // Where each name stands: "database item key" of every staff record
    // holding it.
    QStringList placesOf(const QString& name)
    {
        QStringList places;
        const StoreSnapshot state = run.snapshot();
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            if (it.value().contains(QStringLiteral("<姓名>") + name + QStringLiteral("</姓名>")))
                places.append(it.key());
        }
        return places;
    }
    QStringList bothRecordsAt(const QString& number)
    {
        return {SnapshotKey(StaffDatabases::Detail().toUpper(), kDepartment, number),
                SnapshotKey(StaffDatabases::Summary().toUpper(), kDepartment, number)};
    }

    PlanRun run;
    LoginSession session;
    RecordingPopupNotifier notifier;
    QPointer<ScriptedEmployeeEditor> editor;
    std::unique_ptr<FrmYgxx> window;
};

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// The employee added (王五 under 0031) left unconfirmed, his detail standing
// alone; the clerk comes back to him however he does: where he first sees
// him again (the list opened again, the program started again: as the list
// opens; the same list with its card closed: at his next save) he is told
// the employee was saved, his summary written from his detail. Adding him
// once more, as told, asks first; 否 (the default) stores nothing: one
// employee under the first number, his add logged once, nothing kept.
TEST_F(PersonnelRetry, AnUnconfirmedEmployeeIsToldWhereverTheRetryComesFromAndAddingHimAgainAsks)
{
    struct Case {
        const char* what;
        std::function<void(PersonnelRetry&)> between;
        bool toldAtOpening;
        const char* retryNumber;
    };
    const QList<Case> cases{
        {"the card closed and opened again", [](PersonnelRetry& t) { t.closeCard(); }, false, "0031"},
        {"the staff list closed and opened again",
         [](PersonnelRetry& t) {
             t.closeCard();
             t.open();
         },
         true, "0031"},
        {"the program started again", [](PersonnelRetry& t) { t.restart(); }, true, "0031"},
        {"the program started again, the number left to the proposal", [](PersonnelRetry& t) { t.restart(); }, true,
         ""},
    };
    const QString found = KeptSaveFoundText(QStringLiteral("员工0031 王五"));
    const QString question = QStringLiteral("上次未确认的员工0031 王五已经保存（操作员：管理员）。本次是否另记一笔？");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.inspector().DeleteRecord(StaffDatabases::Detail(), kDepartment, QStringLiteral("0031"));
        run.inspector().DeleteRecord(StaffDatabases::Summary(), kDepartment, QStringLiteral("0031"));
        run.login().clearLog();
        run.keeper().forgetToldBefore(run.clock().today().addDays(1));
        if (!editor->isVisible())
            open();
        unconfirmedAdd();
        // The detail record stands alone under 0031: the number is held.
        EXPECT_EQ(placesOf(QStringLiteral("王五")), QStringList{bothRecordsAt(QStringLiteral("0031")).first()});

        const int mark = run.mark();
        c.between(*this);
        EXPECT_EQ(run.messagesSince(mark), c.toldAtOpening ? QStringList{found} : QStringList{});
        EXPECT_EQ(Sorted(placesOf(QStringLiteral("王五"))),
                  c.toldAtOpening ? Sorted(bothRecordsAt(QStringLiteral("0031")))
                                  : QStringList{bothRecordsAt(QStringLiteral("0031")).first()});
        const QStringList told = add(QString::fromLatin1(c.retryNumber), QStringLiteral("王五"));
        EXPECT_EQ(told, c.toldAtOpening ? (QStringList{question, kNotSavedThisTime})
                                        : (QStringList{found, question, kNotSavedThisTime}));
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Sorted(placesOf(QStringLiteral("王五"))), Sorted(bothRecordsAt(QStringLiteral("0031"))));
        EXPECT_FALSE(StaffSavesKept());
        QStringList added;
        for (const auto& record : run.login().log())
            if (record.content == QStringLiteral("新增员工信息"))
                added.append(record.remark);
        EXPECT_EQ(added, QStringList{QStringLiteral("员工部门:客房部,编号:0031")});
    }
}

// 是 to adding him again: an employee of his own, under the number proposed
// (his namesake holds the one typed).
TEST_F(PersonnelRetry, AnEmployeeAddedAgainWithYesIsAnEmployeeOfHisOwn)
{
    unconfirmedAdd();
    restart();
    const int mark = run.mark();
    window->CmdAdd->click();
    editor->number = QStringLiteral("0031");
    editor->department = kDepartment;
    editor->record = Record(QStringLiteral("0031"), QStringLiteral("王五"));
    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    run.sink().answers = {MsgAnswer::Yes};
    editor->closeWith(true);
    const QStringList told = run.messagesSince(mark);
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_EQ(told.at(0), QStringLiteral("上次未确认的员工0031 王五已经保存（操作员：管理员）。本次是否另记一笔？"));
    EXPECT_TRUE(told.at(1).startsWith(StaffRegister::kProposalQuestion)) << told.at(1).toStdString();
    EXPECT_EQ(placesOf(QStringLiteral("王五")).size(), 4);
    EXPECT_EQ(editor->number, QStringLiteral("032"));
}

// Another employee saved after a restart: the first one was told as the
// list opened (his summary written from his detail) and is logged as
// added; the other employee gets his own number, and nothing is asked.
TEST_F(PersonnelRetry, AnotherEmployeeSavedAfterARestartFindsTheFirstToldAtTheOpening)
{
    unconfirmedAdd();
    closeCard();
    const int opening = run.mark();
    restart();
    EXPECT_EQ(run.messagesSince(opening), QStringList{KeptSaveFoundText(QStringLiteral("员工0031 王五"))});
    const QStringList told = add(QStringLiteral("0032"), QStringLiteral("赵六"));
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("王五"))), Sorted(bothRecordsAt(QStringLiteral("0031"))));
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("赵六"))), Sorted(bothRecordsAt(QStringLiteral("0032"))));
    EXPECT_FALSE(StaffSavesKept());
    // Both adds logged, the first one once it was found stored.
    QStringList added;
    for (const auto& record : run.login().log())
        if (record.content == QStringLiteral("新增员工信息"))
            added.append(record.remark);
    EXPECT_EQ(Sorted(added), (QStringList{QStringLiteral("员工部门:客房部,编号:0031"),
                                          QStringLiteral("员工部门:客房部,编号:0032")}));
}

// A different employee typed under the same number after a restart: no
// equal of the first, nothing asked of him; the number is the first one's
// (the proposal offered, declined), never written over.
TEST_F(PersonnelRetry, ADifferentEmployeeUnderTheKeptNumberNeverWritesOverTheFirst)
{
    unconfirmedAdd();
    restart();
    const int mark = run.mark();
    window->CmdAdd->click();
    editor->number = QStringLiteral("0031");
    editor->department = kDepartment;
    editor->record = Record(QStringLiteral("0031"), QStringLiteral("孙七"));
    run.sink().answers = {MsgAnswer::No};
    editor->closeWith(true);
    // The proposal declined: told why nothing was stored, the card back as
    // typed.
    const QStringList told = run.messagesSince(mark);
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told.first().startsWith(StaffRegister::kProposalQuestion));
    EXPECT_EQ(told.last(), QStringLiteral("员工编号已经使用，没有保存"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("王五"))), Sorted(bothRecordsAt(QStringLiteral("0031"))));
    EXPECT_TRUE(placesOf(QStringLiteral("孙七")).isEmpty());
}

// The first save never reached the server: after a restart the list tells
// it not saved as it opens; adding the employee again stores him, nothing
// asked.
TEST_F(PersonnelRetry, AnUnconfirmedSaveThatNeverLandedIsToldAndMadeByItsRetry)
{
    // The detail write refused outright and the reads after it too: nothing
    // stands, and whether it does cannot be told.
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads, Fault::Refused);
    EXPECT_EQ(add(QStringLiteral("0031"), QStringLiteral("王五")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(StaffSavesKept());
    closeCard();
    const int opening = run.mark();
    restart();
    EXPECT_EQ(run.messagesSince(opening), QStringList{KeptSaveNotFoundText(QStringLiteral("员工0031"))});
    EXPECT_FALSE(StaffSavesKept());
    EXPECT_EQ(add(QStringLiteral("0031"), QStringLiteral("王五")), QStringList{});
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("王五"))), Sorted(bothRecordsAt(QStringLiteral("0031"))));
}

// A change of 0002 (his job title) whose reply was lost: the list opened
// again tells it saved as it opens; changing him again asks first (否: his
// record stays as the first change left it), changing another employee
// does not.
TEST_F(PersonnelRetry, AnEmployeeChangedAgainAfterAnUnconfirmedChangeIsAskedFirst)
{
    const auto change = [&](const QString& number, const QString& title) {
        window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
        window->ComBm_Click();
        const int row = int(Column(*window->YgxxQd, 1).indexOf(number)) + 1;
        ASSERT_GT(row, 0);
        ClickCell(*window->YgxxQd, row, 1);
        window->CmdModify->click();
        ASSERT_TRUE(editor->isVisible());
        editor->record = tavo::ClientTag::SetTagValue(editor->loaded, QStringLiteral("职务"), title);
        editor->closeWith(true);
    };
    const auto title = [&](const QString& number) {
        return TopLevelValue(run.inspector().ReadRecord(StaffDatabases::Detail(), kDepartment, number),
                             QStringLiteral("职务"));
    };
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    change(QStringLiteral("0002"), QStringLiteral("领班"));
    ASSERT_TRUE(run.channel().leftUnknown());
    EXPECT_EQ(title(QStringLiteral("0002")), QStringLiteral("领班"));
    closeCard();

    int mark = run.mark();
    window.reset();
    open();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("员工0002 张三"))});
    mark = run.mark();
    change(QStringLiteral("0002"), QStringLiteral("主管"));
    EXPECT_EQ(run.messagesSince(mark),
              (QStringList{QStringLiteral("上次未确认的员工0002 张三已经保存（操作员：管理员）。本次是否再修改一次？"),
                           kNotSavedThisTime}));
    EXPECT_EQ(title(QStringLiteral("0002")), QStringLiteral("领班"));
    EXPECT_FALSE(editor->isVisible());
    // The change found stored is logged once, as its click would have.
    QStringList changed;
    for (const auto& record : run.login().log())
        if (record.content == QStringLiteral("修改员工信息"))
            changed.append(record.remark);
    EXPECT_EQ(changed, QStringList{QStringLiteral("员工部门:客房部,编号:0002")});

    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, QStringLiteral("0003"),
                                              Record(QStringLiteral("0003"), QStringLiteral("李四"))),
                  0);
    mark = run.mark();
    change(QStringLiteral("0003"), QStringLiteral("主管"));
    EXPECT_EQ(run.sink().noByDefaultTexts().size(), 1);
    EXPECT_EQ(title(QStringLiteral("0003")), QStringLiteral("主管"));
}

// ---- a move to another department or number ----

// The records holding the name, in the staff databases (not history).
QStringList StaffPlaces(const QStringList& places)
{
    QStringList staff;
    const QString summary = StaffDatabases::Summary().toUpper() + QLatin1Char('|');
    const QString detail = StaffDatabases::Detail().toUpper() + QLatin1Char('|');
    for (const QString& place : places)
        if (place.startsWith(summary) || place.startsWith(detail))
            staff.append(place);
    staff.sort();
    return staff;
}

// An employee moved in the card (to 工程部 under his number, or to a new
// number in 客房部 with his old one into history, 是), the new place's
// detail write left unknown: "保存未确认", the employee still complete in
// 客房部. However the clerk comes back (the card saved again, the list
// opened again, the program started again, another employee changed in
// the same list) he is told the move finished, never asked: the employee
// stands in the new place only, the list of 客房部 no longer shows him, the
// change is logged once (the old number's move into history too), nothing
// stays kept. Deleting him afterwards is a plain deletion from his new place.
TEST_F(PersonnelRetry, AMoveLeftUnconfirmedIsFinishedWhereverTheClerkComesBackAndNeverAsked)
{
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(run.inspector().CreateItem(db, QStringLiteral("工程部"), QString()), 0);
    // The list offers 工程部 once opened after it was made.
    window.reset();
    open();
    const auto list = [this](const QString& department) {
        window->ComBm->setCurrentIndex(window->ComBm->findText(department));
        window->ComBm_Click();
        return Column(*window->YgxxQd, 1);
    };
    const auto openCard = [&](const QString& number) {
        const int row = int(Column(*window->YgxxQd, 1).indexOf(number)) + 1;
        EXPECT_GT(row, 0) << number.toStdString();
        ClickCell(*window->YgxxQd, row, 1);
        window->CmdModify->click();
        EXPECT_TRUE(editor->isVisible());
    };
    struct Comeback {
        const char* what;
        std::function<void(PersonnelRetry&)> how;
    };
    const QList<Comeback> comebacks{
        {"the card saved again", [](PersonnelRetry& t) { t.editor->closeWith(true); }},
        {"the list opened again",
         [](PersonnelRetry& t) {
             t.closeCard();
             t.window.reset();
             t.open();
         }},
        {"the program started again", [](PersonnelRetry& t) { t.restart(); }},
        {"another employee changed in the same list",
         [&](PersonnelRetry& t) {
             t.closeCard();
             openCard(QStringLiteral("0002"));
             t.editor->record =
                 tavo::ClientTag::SetTagValue(t.editor->loaded, QStringLiteral("职务"), QStringLiteral("领班"));
             t.editor->closeWith(true);
         }},
    };
    const QStringList names{QStringLiteral("甲一"), QStringLiteral("乙二"), QStringLiteral("丙三"),
                            QStringLiteral("丁四"), QStringLiteral("戊五"), QStringLiteral("己六"),
                            QStringLiteral("庚七"), QStringLiteral("辛八")};
    int n = 0;
    for (const bool renumber : {false, true}) {
        for (const Comeback& comeback : comebacks) {
            const QString name = names.at(n);
            const QString number = QStringLiteral("00%1").arg(21 + n++);
            const QString newNumber = renumber ? QStringLiteral("00%1").arg(60 + n) : number;
            const QString newDepartment = renumber ? kDepartment : QStringLiteral("工程部");
            SCOPED_TRACE(std::string(renumber ? "a number change, " : "a transfer, ") + comeback.what);
            for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
                ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, number, Record(number, name)), 0);
            if (!window)
                open();
            run.login().clearLog();
            ASSERT_TRUE(list(kDepartment).contains(number));
            openCard(number);
            QString record = editor->loaded;
            if (renumber) {
                record = tavo::ClientTag::SetTagValue(record, QStringLiteral("编号"), newNumber);
                editor->number = newNumber;
            } else {
                record = tavo::ClientTag::SetTagValue(record, QStringLiteral("所在部门"), newDepartment);
                editor->department = newDepartment;
            }
            editor->record = record;
            run.sink().answers = {MsgAnswer::Yes};  // the old number into history
            run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
            int mark = run.mark();
            editor->closeWith(true);
            ASSERT_TRUE(run.channel().leftUnknown());
            EXPECT_TRUE(run.messagesSince(mark).contains(kSaveUnconfirmedNoted));
            EXPECT_EQ(StaffPlaces(placesOf(name)),
                      Sorted(bothRecordsAt(number) +
                             QStringList{SnapshotKey(StaffDatabases::Detail().toUpper(), newDepartment, newNumber)}));

            mark = run.mark();
            comeback.how(*this);
            const QString moved = renumber ? QStringLiteral("员工%1 %2 的编号已经改为%3").arg(number, name, newNumber)
                                           : QStringLiteral("员工%1 %2 已经调到工程部").arg(number, name);
            EXPECT_EQ(run.messagesSince(mark), QStringList{kKeptSettledPrefix + moved});
            EXPECT_TRUE(QuestionsSince(run, mark).isEmpty());
            EXPECT_FALSE(editor && editor->isVisible());
            EXPECT_EQ(StaffPlaces(placesOf(name)),
                      Sorted({SnapshotKey(StaffDatabases::Detail().toUpper(), newDepartment, newNumber),
                              SnapshotKey(StaffDatabases::Summary().toUpper(), newDepartment, newNumber)}));
            EXPECT_EQ(placesOf(name).filter(StaffDatabases::SummaryHistory().toUpper() + QLatin1Char('|')).size(),
                      renumber ? 1 : 0);
            EXPECT_FALSE(StaffSavesKept());
            // The list shown drops him from where he was.
            if (window->ComBm->currentText() == kDepartment)
                EXPECT_FALSE(Column(*window->YgxxQd, 1).contains(number));
            QStringList logged;
            for (const auto& entry : run.login().log())
                if (entry.remark.endsWith(QLatin1Char(':') + number) || entry.remark.endsWith(QLatin1Char(':') + newNumber))
                    logged.append(entry.content + QLatin1Char('|') + entry.remark);
            QStringList expected{QStringLiteral("修改员工信息|员工部门:%1,编号:%2").arg(newDepartment, newNumber)};
            if (renumber)
                expected.append(QStringLiteral("删除员工信息|员工部门:客房部,编号:%1").arg(number));
            EXPECT_EQ(Sorted(logged), Sorted(expected));
            EXPECT_FALSE(list(kDepartment).contains(number));

            if (renumber)
                continue;
            // Deleted from his new place: a deletion as any other.
            ASSERT_TRUE(list(newDepartment).contains(number));
            ClickCell(*window->YgxxQd, int(Column(*window->YgxxQd, 1).indexOf(number)) + 1, 1);
            run.sink().answers = {MsgAnswer::Ok};
            mark = run.mark();
            window->cmdDel->click();
            EXPECT_EQ(run.messagesSince(mark), QStringList{QStringLiteral("确认要删除员工:%1 的所有信息吗？").arg(name)});
            EXPECT_TRUE(StaffPlaces(placesOf(name)).isEmpty());
            EXPECT_EQ(placesOf(name).filter(StaffDatabases::SummaryHistory().toUpper() + QLatin1Char('|')).size(), 1);
            EXPECT_FALSE(list(newDepartment).contains(number));
        }
    }
}

// A number change answered 否 (both numbers kept, as the clerk chose) left
// unconfirmed: the list opened again tells the new number saved, both
// numbers stand, nothing goes into history; the same change made again is
// asked about as a change.
TEST_F(PersonnelRetry, ANumberChangeThatKeepsTheOldNumberIsToldSavedWithBothNumbersStanding)
{
    window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
    window->ComBm_Click();
    const auto change = [&] {
        ClickCell(*window->YgxxQd, int(Column(*window->YgxxQd, 1).indexOf(QStringLiteral("0002"))) + 1, 1);
        window->CmdModify->click();
        ASSERT_TRUE(editor->isVisible());
        editor->record = tavo::ClientTag::SetTagValue(editor->loaded, QStringLiteral("编号"), QStringLiteral("0012"));
        editor->number = QStringLiteral("0012");
        run.sink().answers = {MsgAnswer::No};
        editor->closeWith(true);
    };
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    change();
    ASSERT_TRUE(run.channel().leftUnknown());
    closeCard();
    int mark = run.mark();
    window.reset();
    open();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("员工0012 张三"))});
    const QStringList both = Sorted(bothRecordsAt(QStringLiteral("0002")) + bothRecordsAt(QStringLiteral("0012")));
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("张三"))), both);

    window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
    window->ComBm_Click();
    mark = run.mark();
    change();
    EXPECT_EQ(QuestionsSince(run, mark),
              QStringList{QStringLiteral("上次未确认的员工0012 张三已经保存（操作员：管理员）。本次是否再修改一次？")});
    EXPECT_EQ(Sorted(placesOf(QStringLiteral("张三"))), both);
}

// ---- the department window ----

// Whether both staff databases list the department.
bool Listed(PlanRun& run, const QString& department)
{
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        bool held = false;
        for (int n = 1; !held; ++n) {
            const QString name = run.inspector().GetItemName(db, n);
            if (name.isEmpty())
                break;
            held = name == department;
        }
        if (!held)
            return false;
    }
    return true;
}

// A department whose first item was made with its answer lost and the lists
// unreadable: the window told "保存未确认", the department in the detail
// database only. The window opened again, or after a restart, settles it as
// it opens: the department made whole and told saved; another department
// added then tells nothing of it.
TEST_F(PersonnelRetry, ADepartmentLeftUnconfirmedIsMadeWholeAndToldAsTheWindowOpensAgain)
{
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "the window opened again");
        const QString kept = restarted ? QStringLiteral("餐饮部") : QStringLiteral("保安部");
        auto departments = std::make_unique<frmBm>(run.api(), run.login());
        departments->show();
        departments->Bmmc->setText(kept);
        run.channel().leaveUnknown(cmd::kCreateItem, WriteSettleTiming().reads, Fault::Lost);
        int mark = run.mark();
        departments->CmdAddBm_Click();
        ASSERT_TRUE(run.channel().leftUnknown());
        EXPECT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
        EXPECT_FALSE(Listed(run, kept));

        departments.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restarted)
            run.restartKeeper();
        mark = run.mark();
        departments = std::make_unique<frmBm>(run.api(), run.login());
        departments->show();
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("部门") + kept)});
        EXPECT_TRUE(Listed(run, kept));
        EXPECT_TRUE(Column(*departments->Bmqd, 1).contains(kept));

        const QString added = restarted ? QStringLiteral("工程部") : QStringLiteral("财务部");
        departments->Bmmc->setText(added);
        mark = run.mark();
        departments->CmdAddBm_Click();
        EXPECT_EQ(run.messagesSince(mark), QStringList{});
        EXPECT_TRUE(Listed(run, added));
        departments.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The adds of a department logged ("修改创建部门成功").
QStringList DepartmentAddsLogged(PlanRun& run)
{
    QStringList added;
    for (const auto& entry : run.login().log())
        if (entry.content == QStringLiteral("修改创建部门成功"))
            added.append(entry.remark);
    return added;
}

// A department whose summary item was made with its answer lost and the
// lists unreadable ("保存未确认"): added once more in the same window, as
// the clerk was told, it is told saved and finished without an error, and
// its add logged once. One whose detail item was left so is made whole as
// the window opens again, told, and logged there once.
TEST_F(PersonnelRetry, ADepartmentAddFoundStandingIsFinishedWithoutAnErrorAndLoggedOnce)
{
    auto departments = std::make_unique<frmBm>(run.api(), run.login());
    departments->show();
    departments->Bmmc->setText(QStringLiteral("餐饮部"));
    int creations = 0;
    run.channel().beforeRequest = [&](int) {
        if (run.channel().words().constLast() == cmd::kCreateItem && ++creations == 2)
            run.channel().leaveUnknown(cmd::kCreateItem, WriteSettleTiming().reads);
    };
    int mark = run.mark();
    departments->CmdAddBm_Click();
    run.channel().beforeRequest = nullptr;
    ASSERT_TRUE(run.channel().leftUnknown());
    EXPECT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    EXPECT_TRUE(DepartmentAddsLogged(run).isEmpty());

    departments->Bmmc->setText(QStringLiteral("餐饮部"));
    mark = run.mark();
    departments->CmdAddBm_Click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("部门餐饮部"))});
    EXPECT_TRUE(Listed(run, QStringLiteral("餐饮部")));
    EXPECT_TRUE(Column(*departments->Bmqd, 1).contains(QStringLiteral("餐饮部")));
    EXPECT_EQ(DepartmentAddsLogged(run), QStringList{QStringLiteral("操作部门：餐饮部")});

    // The detail item left unknown; the window opened again.
    departments->Bmmc->setText(QStringLiteral("保安部"));
    run.channel().leaveUnknown(cmd::kCreateItem, WriteSettleTiming().reads);
    departments->CmdAddBm_Click();
    ASSERT_TRUE(run.channel().leftUnknown());
    departments.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mark = run.mark();
    departments = std::make_unique<frmBm>(run.api(), run.login());
    departments->show();
    EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("部门保安部"))});
    EXPECT_TRUE(Listed(run, QStringLiteral("保安部")));
    EXPECT_EQ(DepartmentAddsLogged(run),
              (QStringList{QStringLiteral("操作部门：餐饮部"), QStringLiteral("操作部门：保安部")}));
    departments.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A move into history whose summary deletion went unconfirmed: after a
// restart the list still shows the employee (his detail stands), and
// deleting him again finishes the move, his history copy written once.
TEST_F(PersonnelRetry, AMoveIntoHistoryLeftUnconfirmedIsFinishedFromTheReopenedList)
{
    const auto list = [this] {
        window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
        window->ComBm_Click();
        return Column(*window->YgxxQd, 1);
    };
    const auto remove = [this] {
        const int row = int(Column(*window->YgxxQd, 1).indexOf(QStringLiteral("0002"))) + 1;
        ClickCell(*window->YgxxQd, row, 1);
        run.sink().answers = {MsgAnswer::Ok};
        window->cmdDel->click();
    };
    ASSERT_TRUE(list().contains(QStringLiteral("0002")));
    const int alerts = int(notifier.alerts.size());
    run.channel().leaveUnknown(cmd::kDeleteRecord, WriteSettleTiming().reads);
    remove();
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(notifier.alerts.size(), alerts + 1);
    EXPECT_TRUE(notifier.alerts.last().text.contains(SaveUnconfirmedText()));
    // The summary went, the detail stands.
    EXPECT_EQ(placesOf(QStringLiteral("张三")).filter(StaffDatabases::Summary().toUpper() + QLatin1Char('|')),
              QStringList{});

    restart();
    ASSERT_TRUE(list().contains(QStringLiteral("0002")));
    remove();
    const QStringList places = placesOf(QStringLiteral("张三"));
    EXPECT_EQ(places.filter(StaffDatabases::Detail().toUpper() + QLatin1Char('|')), QStringList{});
    EXPECT_EQ(places.filter(StaffDatabases::SummaryHistory().toUpper() + QLatin1Char('|')).size(), 1);
    EXPECT_EQ(places.filter(StaffDatabases::DetailHistory().toUpper() + QLatin1Char('|')).size(), 1);
    EXPECT_FALSE(list().contains(QStringLiteral("0002")));
}

// An employee deleted into history: the claim of his detail's history copy
// loses its reply and the reads that would settle it are refused ("保存未确认").
// Deleting him again settles the claim (the copy stands) and then gets no
// answer to its read of his summary (told a failure). Deleting him once
// more, from the same list or after a restart, finishes the move with the
// copy that stands: the detail history holds him once.
TEST_F(PersonnelRetry, AMoveWhoseCopyWasFoundBeforeAFailedReadWritesNoSecondCopy)
{
    for (const auto& [number, name, restarted] : {std::tuple{"0002", "张三", false}, std::tuple{"0003", "李四", true}}) {
        SCOPED_TRACE(restarted ? "the last deletion after a restart" : "the same list");
        const QString employee = QString::fromLatin1(number);
        if (restarted) {
            for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
                ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, employee, Record(employee, QString::fromUtf8(name))),
                          0);
        }
        const auto list = [this] {
            window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
            window->ComBm_Click();
            return Column(*window->YgxxQd, 1);
        };
        const auto remove = [&] {
            const int row = int(Column(*window->YgxxQd, 1).indexOf(employee)) + 1;
            ClickCell(*window->YgxxQd, row, 1);
            run.sink().answers = {MsgAnswer::Ok};
            const int alerts = int(notifier.alerts.size());
            window->cmdDel->click();
            return notifier.alerts.mid(alerts);
        };
        ASSERT_TRUE(list().contains(employee));
        run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
        const auto first = remove();
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_EQ(first.size(), 1);
        EXPECT_TRUE(first.first().text.contains(SaveUnconfirmedText()));

        // The list's read of the summary, the claim's settling read, then
        // the move's own read of the summary: refused.
        ASSERT_TRUE(list().contains(employee));
        run.channel().arm(3, Fault::Refused);
        const auto second = remove();
        run.channel().disarm();
        ASSERT_EQ(second.size(), 1);
        EXPECT_TRUE(second.first().text.contains(QStringLiteral("员工信息读取失败，请稍后再试")))
            << second.first().text.toStdString();

        if (restarted)
            restart();
        ASSERT_TRUE(list().contains(employee));
        remove();
        const QStringList places = placesOf(QString::fromUtf8(name));
        EXPECT_EQ(places.filter(StaffDatabases::DetailHistory().toUpper() + QLatin1Char('|')).size(), 1)
            << places.join('\n').toStdString();
        EXPECT_EQ(places.filter(StaffDatabases::SummaryHistory().toUpper() + QLatin1Char('|')).size(), 1);
        EXPECT_EQ(places.filter(StaffDatabases::Detail().toUpper() + QLatin1Char('|')), QStringList{});
        EXPECT_FALSE(list().contains(employee));
        EXPECT_TRUE(run.keeper().entries(StaffMoveScope(kDepartment, employee)).isEmpty());
    }
}

// A move whose last write, the deletion of the detail record, lost its
// reply with the reads after it refused: the employee is gone from the
// list, so no click can finish the move. The list opened again (or after a
// restart) finds it finished: it is told, logged as the click would have
// logged it, and leaves the keeper.
TEST_F(PersonnelRetry, AMoveWhoseLastWriteWasLeftUnknownIsToldAndLoggedWhenFoundFinished)
{
    for (const auto& [number, name, restarted] : {std::tuple{"0002", "张三", false}, std::tuple{"0003", "李四", true}}) {
        SCOPED_TRACE(restarted ? "after a restart" : "the list opened again");
        const QString employee = QString::fromLatin1(number);
        const QString remark = QStringLiteral("员工部门:客房部,编号:") + employee;
        if (restarted) {
            for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
                ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, employee, Record(employee, QString::fromUtf8(name))),
                          0);
        }
        const auto list = [this] {
            window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
            window->ComBm_Click();
            return Column(*window->YgxxQd, 1);
        };
        const auto logged = [&] {
            QStringList lines;
            for (const auto& record : run.login().log())
                if (record.content == QStringLiteral("删除员工信息") && record.remark == remark)
                    lines.append(record.remark);
            return lines;
        };
        ASSERT_TRUE(list().contains(employee));
        const int row = int(Column(*window->YgxxQd, 1).indexOf(employee)) + 1;
        ClickCell(*window->YgxxQd, row, 1);
        run.sink().answers = {MsgAnswer::Ok};
        // The summary's deletion goes through; the detail's, the move's last
        // write, has its reply lost.
        int deletions = 0;
        run.channel().beforeRequest = [&](int) {
            if (run.channel().words().constLast() == cmd::kDeleteRecord && ++deletions == 2)
                run.channel().leaveUnknown(cmd::kDeleteRecord, WriteSettleTiming().reads);
        };
        window->cmdDel->click();
        run.channel().beforeRequest = nullptr;
        ASSERT_TRUE(run.channel().leftUnknown());
        const QStringList places = placesOf(QString::fromUtf8(name));
        EXPECT_TRUE(places.filter(StaffDatabases::Detail().toUpper() + QLatin1Char('|')).isEmpty());
        EXPECT_FALSE(run.keeper().entries(StaffMoveScope(kDepartment, employee)).isEmpty());
        EXPECT_EQ(logged(), QStringList{});

        // Told as the list opens, before any department is listed.
        const int mark = run.mark();
        if (restarted) {
            restart();
        } else {
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            open();
        }
        EXPECT_EQ(run.messagesSince(mark),
                  QStringList{KeptSaveFoundText(QStringLiteral("删除员工%1 %2").arg(employee, QString::fromUtf8(name)))});
        EXPECT_FALSE(list().contains(employee));
        EXPECT_EQ(logged(), QStringList{remark});
        EXPECT_TRUE(run.keeper().entries(StaffMoveScope(kDepartment, employee)).isEmpty());
        // Told once: the list read again says nothing more.
        const int again = run.mark();
        list();
        EXPECT_EQ(run.messagesSince(again), QStringList{});
        EXPECT_EQ(logged().size(), 1);
    }
}

// The move of an employee into history whose last write, the deletion of
// his detail record, lost its reply with the reads after it refused
// ("保存未确认"): the move stands, the list still shows him. The clerk deletes
// him again and a read of that click gets no answer (his summary's, his
// history copy's, his detail's): told "保存未确认" again, never that the
// deletion failed, and the row stays. With the reads answered, deleting him
// again tells that his deletion was saved: the list drops him, and the
// deletion is logged once.
TEST_F(PersonnelRetry, AMoveThatFinishedUnconfirmedIsNeverToldFailed)
{
    const QList<std::pair<QString, QString>> staff{{QStringLiteral("0003"), QStringLiteral("李四")},
                                                   {QStringLiteral("0005"), QStringLiteral("王五")},
                                                   {QStringLiteral("0006"), QStringLiteral("赵六")}};
    for (const auto& [number, name] : staff)
        for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
            ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, number, Record(number, name)), 0);
    window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
    window->ComBm_Click();
    const auto remove = [&](const QString& number) {
        const int row = int(Column(*window->YgxxQd, 1).indexOf(number)) + 1;
        EXPECT_GT(row, 0) << number.toStdString();
        ClickCell(*window->YgxxQd, row, 1);
        run.sink().answers = {MsgAnswer::Ok};
        const int alerts = int(notifier.alerts.size());
        window->cmdDel->click();
        QStringList told;
        for (int i = alerts; i < notifier.alerts.size(); ++i)
            told.append(notifier.alerts.at(i).text);
        return told;
    };
    for (int refused = 1; refused <= 3; ++refused) {
        const auto& [number, name] = staff.at(refused - 1);
        SCOPED_TRACE(refused == 1 ? "his summary's read refused"
                                  : refused == 2 ? "his history copy's read refused" : "his detail's read refused");
        const QString remark = QStringLiteral("员工部门:客房部,编号:") + number;
        int deletions = 0;
        run.channel().beforeRequest = [&](int) {
            if (run.channel().words().constLast() == cmd::kDeleteRecord && ++deletions == 2)
                run.channel().leaveUnknown(cmd::kDeleteRecord, WriteSettleTiming().reads);
        };
        QStringList told = remove(number);
        run.channel().beforeRequest = nullptr;
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(SaveUnconfirmedText()));
        EXPECT_TRUE(placesOf(name).filter(StaffDatabases::Detail().toUpper() + QLatin1Char('|')).isEmpty());
        ASSERT_TRUE(Column(*window->YgxxQd, 1).contains(number));

        run.channel().arm(refused, Fault::Refused);
        int mark = run.mark();
        told = remove(number);
        run.channel().disarm();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(SaveUnconfirmedText())) << told.first().toStdString();
        EXPECT_TRUE(run.messagesSince(mark).isEmpty());
        EXPECT_TRUE(Column(*window->YgxxQd, 1).contains(number));

        mark = run.mark();
        told = remove(number);
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        EXPECT_EQ(run.messagesSince(mark), QStringList{KeptSaveFoundText(QStringLiteral("删除员工%1 %2").arg(number, name))});
        EXPECT_FALSE(Column(*window->YgxxQd, 1).contains(number));
        EXPECT_TRUE(run.keeper().entries(StaffMoveScope(kDepartment, number)).isEmpty());
        QStringList logged;
        for (const auto& record : run.login().log())
            if (record.content == QStringLiteral("删除员工信息") && record.remark == remark)
                logged.append(record.remark);
        EXPECT_EQ(logged, QStringList{remark});
    }
}

// Nothing kept of him: a deletion whose read is refused tells the clerk to
// try again later, the row staying; an employee another desk moved into
// history meanwhile is told moved already, the list drops him, and nothing
// is logged.
TEST_F(PersonnelRetry, ADeletionFindsAReadRefusedOrTheEmployeeMovedAlready)
{
    window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
    window->ComBm_Click();
    ASSERT_TRUE(Column(*window->YgxxQd, 1).contains(QStringLiteral("0002")));
    ClickCell(*window->YgxxQd, int(Column(*window->YgxxQd, 1).indexOf(QStringLiteral("0002"))) + 1, 1);
    run.channel().arm(1, Fault::Refused);
    window->cmdDel->click();
    run.channel().disarm();
    ASSERT_FALSE(notifier.alerts.isEmpty());
    EXPECT_TRUE(notifier.alerts.last().text.endsWith(QStringLiteral("员工信息读取失败，请稍后再试")))
        << notifier.alerts.last().text.toStdString();
    EXPECT_TRUE(Column(*window->YgxxQd, 1).contains(QStringLiteral("0002")));

    // Another desk's move: his history copy written, both records deleted.
    ProtocolApi& other = run.inspector();
    ASSERT_EQ(other.CreateDatabase(StaffDatabases::SummaryHistory()), 0);
    ASSERT_EQ(other.CreateItem(StaffDatabases::SummaryHistory(), kStaffHistoryItem, QString()), 0);
    ASSERT_EQ(other.WriteRecord(StaffDatabases::SummaryHistory(), kStaffHistoryItem, QStringLiteral("0002"),
                                Record(QStringLiteral("0002"), QStringLiteral("张三"))),
              0);
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(other.DeleteRecord(db, kDepartment, QStringLiteral("0002")), 0);
    const int alerts = int(notifier.alerts.size());
    ClickCell(*window->YgxxQd, int(Column(*window->YgxxQd, 1).indexOf(QStringLiteral("0002"))) + 1, 1);
    window->cmdDel->click();
    ASSERT_EQ(notifier.alerts.size(), alerts + 1);
    EXPECT_TRUE(notifier.alerts.last().text.endsWith(QStringLiteral("员工0002 张三已经删除，信息已存入历史纪录库！")))
        << notifier.alerts.last().text.toStdString();
    EXPECT_FALSE(Column(*window->YgxxQd, 1).contains(QStringLiteral("0002")));
    EXPECT_TRUE(run.login().log().isEmpty());
}


// A keeper's file written by another account on a workstation clerks share:
// beside a genuine transfer left unconfirmed (张三 to 工程部, the new place's
// detail write's reply lost), removals planted under his save and under his
// move into history name a folio's charge entry, a receivable, a lost item
// and a category, and two staff records that are not his (李四's, one under
// no department). The staff list opened after a restart deletes none of
// them: each is dropped alone and logged with where it would have acted,
// and the transfer in the same file is still finished and told.
TEST_F(PersonnelRetry, KeptRemovalsOutsideTheEmployeesStaffRecordsAreDroppedAndLoggedWhileHisTransferFinishes)
{
    const QString engineering = QStringLiteral("工程部");
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()}) {
        ASSERT_EQ(run.inspector().CreateItem(db, engineering, QString()), 0);
        ASSERT_EQ(run.inspector().WriteRecord(db, kDepartment, QStringLiteral("0003"),
                                              Record(QStringLiteral("0003"), QStringLiteral("李四"))),
                  0);
    }
    struct Planted {
        const char* what;
        QString database, item, key, value;
        WriteScope scope;
        QString subject;
    };
    const WriteScope save = StaffScope(kDepartment, QStringLiteral("0002"));
    const WriteScope move = StaffMoveScope(kDepartment, QStringLiteral("0002"));
    // What a transfer keeps for its old place, as the program names it.
    const QString transfer = QStringLiteral("transfer|工程部|0002");
    const auto para = [](const char* folder, const char* file) {
        return ParaTexts().Text(QString::fromLatin1(folder)) + ParaTexts().Text(QString::fromLatin1(file));
    };
    const QList<Planted> planted{
        {"a folio's charge entry", folios::FolioChargeDb(QStringLiteral("270308150000")),
         folios::ChargeItemName(folios::ChargeKind::Catering), QStringLiteral("1"),
         QStringLiteral("<费用名称>酒水</费用名称>\r\n<金额>10.00</金额>"), save, transfer},
        {"a receivable", para("YskDbLj", "YskDB"), QStringLiteral("应收款信息"), QStringLiteral("YS0001"),
         QStringLiteral("<应收款单号>YS0001</应收款单号>\r\n<金额>500.00</金额>"), save, QString()},
        {"a lost item", para("SwDBLj", "SwDB"), QStringLiteral("失物信息"), QStringLiteral("SW0001"),
         QStringLiteral("<失物编号>SW0001</失物编号>\r\n<失物描述>钱包</失物描述>"), move, QString()},
        {"a category", CategoryDatabase(), QStringLiteral("客房类型"), CategoryEntryName(1),
         QStringLiteral("<名称>标准间</名称>"), save, transfer},
        {"another employee's summary", StaffDatabases::Summary(), kDepartment, QStringLiteral("0003"), QString(), save,
         transfer},
        {"a detail under no department", StaffDatabases::Detail(), QString(), QStringLiteral("0003"), QString(), save,
         QString()},
    };
    for (const Planted& p : planted) {
        if (p.value.isEmpty())
            continue;
        ASSERT_EQ(run.inspector().CreateDatabase(p.database), 0) << p.what;
        ASSERT_EQ(run.inspector().CreateItem(p.database, p.item, QString()), 0) << p.what;
        ASSERT_EQ(run.inspector().WriteRecord(p.database, p.item, p.key, p.value), 0) << p.what;
    }
    window.reset();
    open();
    window->ComBm->setCurrentIndex(window->ComBm->findText(kDepartment));
    window->ComBm_Click();
    ClickCell(*window->YgxxQd, int(Column(*window->YgxxQd, 1).indexOf(QStringLiteral("0002"))) + 1, 1);
    window->CmdModify->click();
    ASSERT_TRUE(editor->isVisible());
    editor->record = tavo::ClientTag::SetTagValue(editor->loaded, QStringLiteral("所在部门"), engineering);
    editor->department = engineering;
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    int mark = run.mark();
    editor->closeWith(true);
    ASSERT_TRUE(run.channel().leftUnknown());
    EXPECT_TRUE(run.messagesSince(mark).contains(kSaveUnconfirmedNoted));
    ASSERT_FALSE(UnconfirmedWrites(save).isEmpty());

    for (const Planted& p : planted)
        UnconfirmedWrites(p.scope).keep({p.database, p.item, p.key, QString(), std::nullopt}, KeptOperation::Delete,
                                        p.subject);
    const StoreSnapshot before = run.snapshot();
    run.login().clearLog();
    mark = run.mark();
    restart();

    EXPECT_EQ(run.messagesSince(mark), QStringList{kKeptSettledPrefix + QStringLiteral("员工0002 张三 已经调到工程部")});
    EXPECT_TRUE(QuestionsSince(run, mark).isEmpty());
    // Only the transfer acted: 张三 stands in 工程部 alone, everything else
    // as it stood.
    const StoreSnapshot after = run.snapshot();
    EXPECT_EQ(StaffPlaces(placesOf(QStringLiteral("张三"))),
              Sorted({SnapshotKey(StaffDatabases::Detail().toUpper(), engineering, QStringLiteral("0002")),
                      SnapshotKey(StaffDatabases::Summary().toUpper(), engineering, QStringLiteral("0002"))}));
    StoreSnapshot expected = before;
    for (const QString& key : bothRecordsAt(QStringLiteral("0002")))
        expected.remove(key);
    const QString newSummary = SnapshotKey(StaffDatabases::Summary().toUpper(), engineering, QStringLiteral("0002"));
    expected.insert(newSummary, after.value(newSummary));
    EXPECT_EQ(SnapshotDifferences(expected, after), QStringList{});
    for (const Planted& p : planted) {
        if (!p.value.isEmpty())
            EXPECT_TRUE(ReadChecked(run.inspector(), p.database, p.item, p.key).found()) << p.what;
    }
    EXPECT_EQ(StaffPlaces(placesOf(QStringLiteral("李四"))), Sorted(bothRecordsAt(QStringLiteral("0003"))));

    // Each planted entry dropped alone, and logged with where it would have
    // acted; the transfer logged as its click would have.
    QStringList dropped;
    QStringList others;
    for (const MemoryLoginState::LogRecord& record : run.login().log())
        (record.content == kDroppedStaffEntryLog ? dropped : others).append(record.remark);
    ASSERT_EQ(dropped.size(), planted.size()) << dropped.join(QLatin1Char('\n')).toStdString();
    for (const Planted& p : planted) {
        const QString where = QStringList{p.database, p.item, p.key}.join(QLatin1Char(','));
        EXPECT_EQ(dropped.filter(where).size(), 1) << p.what << ": " << dropped.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(others.filter(QStringLiteral("0002")), QStringList{QStringLiteral("员工部门:工程部,编号:0002")});
    EXPECT_TRUE(run.keeper().entries().isEmpty());
}

}  // namespace

}  // namespace hostra::test::faults
