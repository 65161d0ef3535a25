// The registers' saves under the fault plan: a receivable, a repair and a
// lost item with its photo added, and the settled receivables archived, each
// with one request refused or its reply lost, followed by the operator's
// retry and compared with the undisturbed save.
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/registers/ui/ShopSet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

enum class Kind { Receivable, Repair, LostItem };

const RegisterMember& MemberOf(Kind kind)
{
    switch (kind) {
    case Kind::Receivable: return ReceivablesMember();
    case Kind::Repair: return RepairsMember();
    case Kind::LostItem: return LostFoundMember();
    }
    return ReceivablesMember();
}

QString DatabaseOf(Kind kind)
{
    switch (kind) {
    case Kind::Receivable: return QStringLiteral("yskzl\\ysk.RVL");
    case Kind::Repair: return QStringLiteral("wxzl\\wxzl.RVL");
    case Kind::LostItem: return QStringLiteral("swzl\\swzl.RVL");
    }
    return {};
}

class RegisterScenario : public FaultScenario {
public:
    explicit RegisterScenario(Kind kind) : m_kind(kind) {}
    ~RegisterScenario() override
    {
        m_window.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        SetCam(nullptr);
        SetPicPopup(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override { (void)run; }
    void prepare(PlanRun& run) override
    {
        settings(run);
        open(run);
    }
    // Every row listed stands in the register as listed.
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        FlexGrid& grid = *m_window->Grid();
        const QStringList captions = MemberOf(m_kind).captions();
        for (int r = 1; r < grid.Rows(); ++r) {
            const QString key = grid.TextMatrix(r, 0);
            if (key.isEmpty())
                continue;
            const QString stored = run.inspector().ReadRecord(DatabaseOf(m_kind), MemberOf(m_kind).item, key);
            if (stored.contains(QStringLiteral("<ERROR>"))) {
                faults.append(QStringLiteral("the list shows %1, which the register lacks").arg(key));
                continue;
            }
            for (int c = 1; c < captions.size(); ++c)
                if (tavo::GetTagValue(stored, captions.at(c)) != grid.TextMatrix(r, c))
                    faults.append(QStringLiteral("%1 shows %2 %3, the register holds %4")
                                      .arg(key, captions.at(c), grid.TextMatrix(r, c),
                                           tavo::GetTagValue(stored, captions.at(c))));
        }
        return faults;
    }

protected:
    void settings(PlanRun& run)
    {
        run.clock().set(QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0)));
        m_session.userName = QStringLiteral("管理员");
        m_session.dept = QStringLiteral("前厅部");
    }
    void open(PlanRun& run)
    {
        m_window = std::make_unique<RegisterTemplate>(MemberOf(m_kind), run.api(), run.clock(), m_session);
        m_window->SetDelay([&run](int ms) { run.clock().advanceMs(ms); });
        m_window->show();
    }
    template <typename T>
    T* control(const char* name) const
    {
        return qobject_cast<T*>(m_window->Control(QString::fromLatin1(name)));
    }
    void press(ButtonRole role) const { m_window->Button(role)->click(); }
    Reported told(PlanRun& run, int mark) const
    {
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }

    Kind m_kind;
    LoginSession m_session;
    std::unique_ptr<RegisterTemplate> m_window;
};

// A new entry typed in and added; the retry is the add button again (the
// number box keeps the key after a failure).
class RegisterAdd final : public RegisterScenario {
public:
    using RegisterScenario::RegisterScenario;

    void prepare(PlanRun& run) override
    {
        if (m_kind == Kind::LostItem) {
            auto cam = std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>(1));
            SetCam(cam.get());
            m_cam = std::move(cam);
            m_popup = std::make_unique<PicForm>();
            SetPicPopup(m_popup.get());
        }
        RegisterScenario::prepare(run);
        fillEntry();
    }
    // The add prepared and the entry typed in.
    void fillEntry()
    {
        press(ButtonRole::Add);
        typeEntry();
    }
    void typeEntry()
    {
        switch (m_kind) {
        case Kind::Receivable:
            control<QLineEdit>("Je")->setText(QStringLiteral("250.5"));
            control<QComboBox>("Yskyy")->setEditText(QStringLiteral("房费"));
            control<QComboBox>("Mqzt")->setEditText(QStringLiteral("未收"));
            break;
        case Kind::Repair:
            control<QLineEdit>("Fh")->setText(QStringLiteral("101"));
            control<QComboBox>("Mqzt")->setEditText(QStringLiteral("空房"));
            control<QComboBox>("Wxyy")->setEditText(QStringLiteral("空调"));
            break;
        case Kind::LostItem:
            control<QLineEdit>("Swms")->setText(QStringLiteral("黑色钱包"));
            control<QComboBox>("Sddd")->setEditText(QStringLiteral("大堂"));
            press(ButtonRole::ItemPhoto);
            ASSERT_FALSE(control<QLineEdit>("Swzp")->text().isEmpty());
            break;
        }
    }
    ~RegisterAdd() override
    {
        m_window.reset();
        SetCam(nullptr);
        SetPicPopup(nullptr);
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        press(ButtonRole::Add);
        return told(run, mark);
    }
    // An entry equal to one found standing asks before it is stored.
    bool asksBeforeStoringAgain() const override { return true; }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a register entry has no remark: every field it holds tells one entry from another");
        return {};
    }
    // The number of an entry is the moment it was prepared, which the retry
    // modes shift (and with it a lost item's time and photo): entries are
    // compared by what they hold.
    void mask(StoreSnapshot& state) override
    {
        const QString prefix = SnapshotKey(DatabaseOf(m_kind).toUpper(), MemberOf(m_kind).item, QString());
        for (auto it = state.begin(); it != state.end(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            for (const QString& tag : {QStringLiteral("拾到时间"), QStringLiteral("失物照片")})
                if (it.value().contains(tavo::OpenTag(tag)))
                    it.value() = tavo::ClientTag::SetTagValue(it.value(), tag, QString());
        }
        RenumberByContent(state, {MemberOf(m_kind).item});
    }
    // The retry modes: the window closed and opened again, the entry typed
    // in anew (a restart reads the keeper anew in between; a lost item's
    // photo taken again).
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    // Another entry added first through the same window, a minute later.
    bool otherRecord(PlanRun& run) override
    {
        newEntry(run);
        switch (m_kind) {
        case Kind::Receivable:
            control<QLineEdit>("Je")->setText(QStringLiteral("80"));
            control<QComboBox>("Yskyy")->setEditText(QStringLiteral("餐费"));
            control<QComboBox>("Mqzt")->setEditText(QStringLiteral("未收"));
            break;
        case Kind::Repair:
            control<QLineEdit>("Fh")->setText(QStringLiteral("102"));
            control<QComboBox>("Mqzt")->setEditText(QStringLiteral("空房"));
            control<QComboBox>("Wxyy")->setEditText(QStringLiteral("水管"));
            break;
        case Kind::LostItem:
            control<QLineEdit>("Swms")->setText(QStringLiteral("雨伞"));
            control<QComboBox>("Sddd")->setEditText(QStringLiteral("餐厅"));
            break;
        }
        return addedThenTypedAgain(run);
    }
    // Another entry with the same fields (another laundry charge, another
    // wallet) added first, a minute later: asked for, and 是 stores it.
    bool equalRecord(PlanRun& run) override
    {
        newEntry(run);
        typeEntry();
        return addedThenTypedAgain(run);
    }
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults = RegisterScenario::invariants(run);
        if (m_kind == Kind::LostItem) {
            // A listed photo stands in the server's photo folder unless a
            // failure was told.
            const QString name = control<QLineEdit>("Swzp")->text();
            const bool arrived = QFile::exists(QDir(run.workDir()).filePath(QStringLiteral("swzp/") + name));
            const bool listed = Column(*m_window->Grid(), 5).contains(name);
            if (listed && !arrived && run.messagesSince(0).isEmpty())
                faults.append(QStringLiteral("the photo %1 is listed, not stored, and nothing told").arg(name));
        }
        return faults;
    }

private:
    bool reopenWindow(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        open(run);
        newEntry(run);
        typeEntry();
        return true;
    }
    // A minute later the clerk empties the number box and prepares a new
    // entry (a new number and time of day).
    void newEntry(PlanRun& run)
    {
        run.clock().advanceMs(60000);
        m_window->NumberBox()->clear();
        press(ButtonRole::Add);
    }
    // The entry typed is added, then the save's entry prepared and typed in
    // again for its retry.
    bool addedThenTypedAgain(PlanRun& run)
    {
        const QString number = m_window->NumberBox()->text();
        press(ButtonRole::Add);
        const bool stored = Column(*m_window->Grid(), 0).contains(number) ||
                            Column(*m_window->Grid(), 0).contains(m_window->NumberBox()->text());
        EXPECT_TRUE(stored) << "the other entry was not stored";
        newEntry(run);
        typeEntry();
        return true;
    }

    std::unique_ptr<AutoCam> m_cam;
    std::unique_ptr<PicForm> m_popup;
};

// Two receivables, one settled: the archive moves the settled one into its
// month's database.
class ReceivablesArchive final : public RegisterScenario {
public:
    ReceivablesArchive() : RegisterScenario(Kind::Receivable) {}

    void setUp(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        const QString db = DatabaseOf(m_kind);
        const QString item = MemberOf(m_kind).item;
        ASSERT_EQ(api.CreateDatabase(db), 0);
        ASSERT_EQ(api.CreateItem(db, item, QString()), 0);
        ASSERT_EQ(api.WriteRecord(db, item, QStringLiteral("270129100000"),
                                  QStringLiteral("<金额>80.00</金额><目前状态>未收</目前状态><收款原因>房费</收款原因>"
                                                 "<收款结果>已收</收款结果><收款日期>2027-01-30</收款日期>")),
                  0);
        ASSERT_EQ(api.WriteRecord(db, item, QStringLiteral("270129110000"),
                                  QStringLiteral("<金额>12.00</金额><目前状态>未收</目前状态><收款原因>房费</收款原因>")),
                  0);
    }
    void prepare(PlanRun& run) override { settings(run); }
    // The archive goes by the list: one that could not be read is told,
    // never shown as a register without entries.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        open(run);
        return told(run, mark);
    }
    // The category boxes only offer what may be typed.
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList rows;
        const FlexGrid& grid = *m_window->Grid();
        for (int r = 0; r < grid.Rows(); ++r)
            rows.append(grid.Matrix().RowTexts(r).join(QLatin1Char('|')));
        return rows;
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        press(ButtonRole::Range);
        return told(run, mark);
    }
    void retry(PlanRun& run) override { act(run); }
    QStringList invariants(PlanRun& run) override
    {
        // Not listed means archived, and nothing both archived and still in
        // the register.
        QStringList faults;
        const QString key = QStringLiteral("270129100000");
        const bool inRegister =
            !run.inspector().ReadRecord(DatabaseOf(m_kind), MemberOf(m_kind).item, key).contains(QStringLiteral("<ERROR>"));
        const bool archived = !run.inspector()
                                   .ReadRecord(QStringLiteral("yskzl\\27\\2701.RVL"), MemberOf(m_kind).item, key)
                                   .contains(QStringLiteral("<ERROR>"));
        const bool listed = Column(*m_window->Grid(), 0).contains(key);
        if (!listed && inRegister)
            faults.append(QStringLiteral("the settled receivable left the list, the register still holds it"));
        if (inRegister && archived && !listed)
            faults.append(QStringLiteral("the settled receivable is archived and still in the register"));
        return faults;
    }
    QStringList totals(PlanRun& run) override
    {
        // The operator's list after a reopening: what the register holds.
        (void)run;
        return Column(*m_window->Grid(), 0);
    }
    // The retry modes: the window opened again lists what the archive left
    // (a restart reads the keeper anew in between), and the clerk archives
    // again; or he adds a receivable first.
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        m_window->NumberBox()->clear();
        press(ButtonRole::Add);
        control<QLineEdit>("Je")->setText(QStringLiteral("30"));
        control<QComboBox>("Yskyy")->setEditText(QStringLiteral("餐费"));
        control<QComboBox>("Mqzt")->setEditText(QStringLiteral("未收"));
        press(ButtonRole::Add);
        EXPECT_TRUE(Column(*m_window->Grid(), 0).contains(m_window->NumberBox()->text()));
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged)
            return QStringLiteral("the archive moves the settled entries that stand: no other record equals a move, "
                                  "and a move has no remark");
        return {};
    }

private:
    bool reopenWindow(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        open(run);
        return true;
    }
};

// ---- the shop units ----

const QString kShopDb = QStringLiteral("pmxx\\Pmjbxx.Rvl");
const QString kShopItem = QStringLiteral("铺面房基本信息");

// Reported done only for a success notice or no message at all.
Reported ToldUnlessSuccess(PlanRun& run, int mark)
{
    // "保存未确认" says "是否成功": told all the same. An earlier save told
    // found stored is no failure of this one.
    for (const QString& text : WithoutKeptSavesFound(run.messagesSince(mark)))
        if (text == SaveUnconfirmedText() ||
            (!text.contains(QStringLiteral("成功")) && !text.startsWith(QStringLiteral("确认要删除"))))
            return Reported::Told;
    return Reported::Done;
}

class ShopUnitScenario : public FaultScenario {
public:
    enum class Step { Add, Modify, Delete };
    explicit ShopUnitScenario(Step step) : m_step(step) {}
    ~ShopUnitScenario() override
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        ASSERT_EQ(run.inspector().CreateDatabase(kShopDb), 0);
        ASSERT_EQ(run.inspector().CreateItem(kShopDb, kShopItem, QString()), 0);
        for (const QString unit : {QStringLiteral("A铺"), QStringLiteral("B铺")})
            ASSERT_EQ(run.inspector().WriteRecord(
                          kShopDb, kShopItem, unit,
                          QStringLiteral("<铺面名>%1</铺面名>\r\n<楼层号>1</楼层号>\r\n<面积>20.0</面积>").arg(unit)),
                      0);
    }
    // The units listed as they load: a list that could not be read is told,
    // never shown as a hotel without units.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        m_window = std::make_unique<ShopSet>(run.api(), run.login());
        m_window->show();
        // What the window found of an earlier click as it opened is no
        // failure of its loading.
        QStringList told = run.messagesSince(mark);
        told.removeIf([](const QString& text) { return text.startsWith(kKeptSettledPrefix); });
        if (!told.isEmpty())
            return Reported::Told;
        fill(run);
        return Reported::Done;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList rows;
        const FlexGrid& grid = *m_window->PmxxQd();
        for (int r = 0; r < grid.Rows(); ++r)
            rows.append(grid.Matrix().RowTexts(r).join(QLatin1Char('|')));
        return rows;
    }
    void fill(PlanRun& run)
    {
        ASSERT_TRUE(m_pictures.isValid());
        switch (m_step) {
        case Step::Add: {
            m_window->Pm()->setText(QStringLiteral("12号铺"));
            m_window->Lch()->setText(QStringLiteral("2"));
            m_window->Mj()->setText(QStringLiteral("35"));
            const QString path = QDir(m_pictures.path()).filePath(QStringLiteral("p.jpg"));
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::red);
            ASSERT_TRUE(image.save(path, "JPG"));
            run.sink().files.append(path);
            m_window->FindPic()->click();
            ASSERT_FALSE(m_window->Zp()->text().isEmpty());
            break;
        }
        case Step::Modify:
        case Step::Delete:
            // A unit whose deletion was found made is no longer listed:
            // nothing to pick (the clerk was told it is gone).
            if (m_step == Step::Delete && !Column(*m_window->PmxxQd(), 1).contains(QStringLiteral("A铺")))
                break;
            select();
            if (m_step == Step::Modify)
                m_window->Mj()->setText(QStringLiteral("42"));
            break;
        }
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        switch (m_step) {
        case Step::Add: m_window->CmdAdd()->click(); break;
        case Step::Modify: m_window->CmdModify()->click(); break;
        case Step::Delete:
            run.sink().answers = {tavo::ui::MsgAnswer::Ok};
            m_window->cmdDel()->click();
            break;
        }
        m_told = ToldUnlessSuccess(run, mark) == Reported::Told;
        return m_told ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        // The unit's row may be gone after a failed delete (kept as the
        // window does): the operator picks the unit again from a reopened
        // list.
        if (m_step == Step::Delete && !Column(*m_window->PmxxQd(), 1).contains(QStringLiteral("A铺"))) {
            m_window.reset();
            m_window = std::make_unique<ShopSet>(run.api(), run.login());
            m_window->show();
            if (!Column(*m_window->PmxxQd(), 1).contains(QStringLiteral("A铺")))
                return;
            select();
        } else if (m_step == Step::Modify) {
            select();
            m_window->Mj()->setText(QStringLiteral("42"));
        } else if (m_step == Step::Add && Column(*m_window->PmxxQd(), 1).contains(QStringLiteral("12号铺"))) {
            // Stored without its photo ("照片上传失败"): the operator stores
            // the photo still chosen with a modify, the area box emptied so
            // that the stored area stays (a modify stores it as typed).
            m_window->Mj()->clear();
            m_window->CmdModify()->click();
            return;
        }
        act(run);
    }
    // A change of the unit found standing asks before the unit is changed
    // once more; an add of a unit that stands is refused, never asked.
    bool asksBeforeStoringAgain() const override { return m_step == Step::Modify; }
    QString cannotMeet(RetryMode mode) const override
    {
        if (m_step == Step::Add && mode == RetryMode::EqualRecord)
            return QStringLiteral("a unit is known by its name: a unit equal to the kept one is that unit, and an add "
                                  "of a unit that stands is refused as one that exists");
        if (m_step == Step::Delete && (mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged))
            return QStringLiteral("a deletion has no equal record and no remark");
        return {};
    }
    // The retry modes: the window closed and opened again, the unit typed
    // in or picked anew (a restart reads the keeper anew in between).
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    // Another unit saved first through the same window: a unit added, or
    // B铺 changed; then the save's unit typed in or picked again.
    bool otherRecord(PlanRun& run) override
    {
        if (m_step == Step::Add) {
            m_window->Pm()->setText(QStringLiteral("13号铺"));
            m_window->Lch()->setText(QStringLiteral("1"));
            m_window->Mj()->setText(QStringLiteral("10"));
            m_window->Zp()->clear();
            m_window->CmdAdd()->click();
            EXPECT_TRUE(Column(*m_window->PmxxQd(), 1).contains(QStringLiteral("13号铺")));
        } else {
            pick(QStringLiteral("B铺"));
            m_window->Mj()->setText(QStringLiteral("30"));
            m_window->CmdModify()->click();
        }
        fill(run);
        return true;
    }
    // Another change of the same unit (its telephone number only) made
    // first: asked for, and 是 makes it.
    bool equalRecord(PlanRun& run) override
    {
        if (m_step != Step::Modify)
            return false;
        pick(QStringLiteral("A铺"));
        for (QLineEdit* box : {m_window->Lch(), m_window->Mj(), m_window->Wldk(), m_window->Sm(), m_window->Zp()})
            box->clear();
        m_window->Dhhm()->setText(QStringLiteral("8888"));
        m_window->CmdModify()->click();
        fill(run);
        return true;
    }
    // The same unit with its remark (说明) changed: for the add, typed in a
    // window opened again; for the change, in the same window.
    bool remarkChanged(PlanRun& run) override
    {
        if (m_step == Step::Add && !reopenWindow(run, false))
            return false;
        if (m_step == Step::Modify)
            fill(run);
        m_window->Sm()->setText(QStringLiteral("临街"));
        return true;
    }
    // Every unit listed stands in the store; as listed, unless a failure was
    // told (a change left unknown shows the area it had).
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults;
        FlexGrid& grid = *m_window->PmxxQd();
        for (int r = 1; r < grid.Rows(); ++r) {
            const QString unit = grid.TextMatrix(r, 1);
            if (unit.isEmpty())
                continue;
            const QString stored = run.inspector().ReadRecord(kShopDb, kShopItem, unit);
            if (stored.contains(QStringLiteral("<ERROR>")))
                faults.append(QStringLiteral("the list shows %1, which the store lacks").arg(unit));
            else if (!m_told && tavo::GetTagValue(stored, QStringLiteral("面积")) != grid.TextMatrix(r, 3))
                faults.append(QStringLiteral("%1 shows the area %2, the store holds %3")
                                  .arg(unit, grid.TextMatrix(r, 3), tavo::GetTagValue(stored, QStringLiteral("面积"))));
        }
        return faults;
    }

private:
    bool reopenWindow(PlanRun& run, bool restart)
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        load(run);
        return true;
    }
    void select() { pick(QStringLiteral("A铺")); }
    void pick(const QString& unit)
    {
        const int row = int(Column(*m_window->PmxxQd(), 1).indexOf(unit)) + 1;
        ASSERT_GT(row, 0);
        // A click selects the row, a double click loads it into the boxes.
        ClickCell(*m_window->PmxxQd(), row, 1);
        DoubleClickCell(*m_window->PmxxQd(), row, 1);
        ASSERT_EQ(m_window->Pm()->text(), unit);
    }

    Step m_step;
    bool m_told = false;
    QTemporaryDir m_pictures;
    std::unique_ptr<ShopSet> m_window;
};

const ScenarioRow kRows[] = {
    {"receivable added", [] { return std::make_unique<RegisterAdd>(Kind::Receivable); }},
    {"repair added", [] { return std::make_unique<RegisterAdd>(Kind::Repair); }},
    {"lost item added with its photo", [] { return std::make_unique<RegisterAdd>(Kind::LostItem); }},
    {"settled receivables archived", [] { return std::make_unique<ReceivablesArchive>(); }},
    {"shop unit added with its photo", [] { return std::make_unique<ShopUnitScenario>(ShopUnitScenario::Step::Add); }},
    {"shop unit changed", [] { return std::make_unique<ShopUnitScenario>(ShopUnitScenario::Step::Modify); }},
    {"shop unit deleted", [] { return std::make_unique<ShopUnitScenario>(ShopUnitScenario::Step::Delete); }},
};

class RegistersFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(RegistersFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, RegistersFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class RegistersTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(RegistersTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, RegistersTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class RegistersRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(RegistersRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, RegistersRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes in every run: a receivable added,
// each write left unknown, retried from the window opened again, after a
// restart and after another entry.
TEST(RegistersRetryModes, AReceivableLeftUnknownIsStoredOnceInEveryRetryMode)
{
    EXPECT_EQ(RunRetryModes(kRows[0]), QStringList{});
}

}  // namespace

}  // namespace hostra::test::faults
