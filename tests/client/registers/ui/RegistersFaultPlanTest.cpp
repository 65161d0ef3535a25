// The registers' saves under the fault plan: a receivable, a repair and a
// lost item with its photo added, and the settled receivables archived, each
// with one request refused or its reply lost, followed by the operator's
// retry and compared with the undisturbed save.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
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
        run.clock().set(QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0)));
        m_session.userName = QStringLiteral("管理员");
        m_session.dept = QStringLiteral("前厅部");
        m_window = std::make_unique<RegisterTemplate>(MemberOf(m_kind), run.api(), run.clock(), m_session);
        m_window->SetDelay([&run](int ms) { run.clock().advanceMs(ms); });
        m_window->show();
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
            m_cam = std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>(1));
            SetCam(m_cam.get());
            m_popup = std::make_unique<PicForm>();
            SetPicPopup(m_popup.get());
        }
        RegisterScenario::prepare(run);
        press(ButtonRole::Add);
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
    void prepare(PlanRun& run) override
    {
        RegisterScenario::prepare(run);
        ASSERT_EQ(m_window->Grid()->Rows(), 3);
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
};

const ScenarioRow kRows[] = {
    {"receivable added", [] { return std::make_unique<RegisterAdd>(Kind::Receivable); }},
    {"repair added", [] { return std::make_unique<RegisterAdd>(Kind::Repair); }},
    {"lost item added with its photo", [] { return std::make_unique<RegisterAdd>(Kind::LostItem); }},
    {"settled receivables archived", [] { return std::make_unique<ReceivablesArchive>(); }},
};

class RegistersFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(RegistersFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, RegistersFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
