#include "tests/support/TwoDeskPlan.h"

#include "client/common/rules/FolioClaims.h"
#include "shared/protocol/ProtocolWords.h"

#include <QDir>
#include <QTemporaryDir>

#include <iostream>

namespace hostra::test::faults {

namespace {

// How one run of a pair goes.
struct RunSpec {
    // The other desks act just before A's request `point` (after A when A
    // sends fewer); 0 with others false: A alone.
    int point = 0;
    bool others = true;
    // A's request whose reply is lost (0: none); A then retries a told
    // failure once.
    int lostWrite = 0;
    // A stopped before this request (0: not stopped): killed, or stalled
    // past the lease and then resumed. B then acts after the lease.
    int stopAt = 0;
    bool killed = false;
};

// The claims' steady clock advances this share of the lease per request of
// desk A's channel.
constexpr qint64 kStepsPerLease = 10;

// One run of the pair on a fresh copy.
QStringList RunPair(const PairRow& row, const QString& templateDir, const RunSpec& spec, int* requests,
                    QStringList* words)
{
    PlanRun run(templateDir);
    if (!run.ready())
        return {QStringLiteral("the server did not start")};
    const bool withC = spec.others && row.c;
    std::unique_ptr<DeskConnection> connectionB = run.connectDesk();
    std::unique_ptr<DeskConnection> connectionC = withC ? run.connectDesk() : nullptr;
    if (!connectionB || (withC && !connectionC))
        return {QStringLiteral("another desk could not log in")};
    // The waits of a stopped desk move the steady clock on as well. The
    // lease a test set (a short one) holds for every run.
    const qint64 lease = FolioClaimTiming().leaseMs;
    qint64 waited = 0;
    FolioClaimTiming().steadyMs = [&run, &waited] {
        return qint64(run.channel().count()) * (FolioClaimTiming().leaseMs / kStepsPerLease) + waited;
    };
    // A desk waiting on that clock (the night audit judging a claim's age)
    // lets the time pass only while desk A is stopped; otherwise the other
    // desks act in an instant between two requests of A's, which is alive.
    FolioClaimTiming().wait = [&waited, &spec](qint64 ms) {
        if (spec.stopAt > 0)
            waited += ms;
    };
    const std::unique_ptr<DeskOperation> a = row.a();
    const std::unique_ptr<DeskOperation> b = spec.others ? row.b() : nullptr;
    const std::unique_ptr<DeskOperation> c = withC ? row.c() : nullptr;
    Desk deskA{run.api(), run.login(), run.sink(), run};
    Desk deskB{connectionB->api(), connectionB->login(), connectionB->sink(), run};
    std::unique_ptr<Desk> deskC =
        withC ? std::make_unique<Desk>(Desk{connectionC->api(), connectionC->login(), connectionC->sink(), run})
              : nullptr;
    a->prepare(deskA);
    if (b)
        connectionB->act([&] { b->prepare(deskB); });
    if (c)
        connectionC->act([&] { c->prepare(*deskC); });

    bool acted = false;
    QStringList faultsAfterB;
    const auto actOthers = [&] {
        acted = true;
        if (spec.stopAt > 0) {
            // A has stopped holding its claim: B finds it busy, sees it
            // unchanged for the lease and its operator tries again.
            connectionB->act([&] {
                if (b->act(deskB) == Reported::Told) {
                    waited += FolioClaimTiming().leaseMs + 1;
                    b->retry(deskB);
                }
            });
            faultsAfterB = row.invariants(run);
            return;
        }
        connectionB->act([&] { b->act(deskB); });
        if (c)
            connectionC->act([&] { c->act(*deskC); });
    };
    if (b)
        run.channel().beforeRequest = [&](int index) {
            const int point = spec.stopAt > 0 ? spec.stopAt : spec.point;
            if (index == point && !acted && !(spec.stopAt > 0 && spec.killed))
                actOthers();
        };
    if (spec.lostWrite > 0)
        run.channel().arm(spec.lostWrite, Fault::Lost);
    else if (spec.stopAt > 0 && spec.killed)
        run.channel().cutFrom(spec.stopAt);
    else
        run.channel().resetCount();
    const Reported reported = a->act(deskA);
    run.channel().beforeRequest = nullptr;
    const bool fired = run.channel().fired();
    run.channel().disarm();
    if (requests)
        *requests = run.channel().count();
    if (words)
        *words = run.channel().words();
    if (b && !acted)
        actOthers();
    if (spec.lostWrite > 0 && reported == Reported::Told)
        a->retry(deskA);
    QStringList faults;
    for (const QString& fault : faultsAfterB)
        faults.append(QStringLiteral("after desk B: ") + fault);
    faults += row.invariants(run);
    if (spec.lostWrite > 0 && !fired)
        faults.prepend(QStringLiteral("desk A never sent the write whose reply was to be lost"));
    FolioClaimTiming() = ClaimTiming();
    FolioClaimTiming().leaseMs = lease;
    return faults;
}

void Report(const std::string& where, const QStringList& faults)
{
    if (!faults.isEmpty())
        ADD_FAILURE() << where << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

// The starting data, and desk A's requests alone.
struct Plan {
    QTemporaryDir holder;
    QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    int n = 0;
    QStringList words;
};

// False (failures added) when the data cannot be made or A sent nothing.
bool Prepare(const PairRow& row, Plan& plan)
{
    if (!BuildStartingData(row.name, row.setUp, plan.templateDir))
        return false;
    Report(std::string(row.name) + ", desk A alone",
           RunPair(row, plan.templateDir, {0, false, 0}, &plan.n, &plan.words));
    if (plan.n == 0) {
        ADD_FAILURE() << row.name << ": desk A sent no request";
        return false;
    }
    return true;
}

QString Others(const PairRow& row)
{
    return row.c ? QStringLiteral("desks B and C") : QStringLiteral("desk B");
}

}  // namespace

bool IsRecordWrite(const QString& word)
{
    namespace cmd = tavo::protocol::cmd;
    return word == cmd::kSetRecord || word == cmd::kCreateRecord || word == cmd::kReplaceRecord ||
           word == cmd::kDeleteRecord;
}

void PrintTo(const PairRow& row, std::ostream* os) { *os << row.name; }

std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info)
{
    return CamelCaseName(info.param.name);
}

int RunTwoDeskPlan(const PairRow& row)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    // Each other desk alone keeps the invariants too.
    for (const auto& [name, factory] : {std::pair{"B", row.b}, std::pair{"C", row.c}}) {
        if (!factory)
            continue;
        PairRow alone = row;
        alone.a = factory;
        Report(std::string(row.name) + ", desk " + name + " alone",
               RunPair(alone, plan.templateDir, {0, false, 0}, nullptr, nullptr));
    }
    std::cout << row.name << ": N = " << plan.n << std::endl;
    ::testing::Test::RecordProperty("requests", plan.n);
    for (int point = 1; point <= plan.n + 1; ++point) {
        const QString name = QString::fromUtf8(row.name);
        const std::string where = point <= plan.n ? QStringLiteral("%1, %2 before request %3 (%4) of desk A")
                                                        .arg(name, Others(row))
                                                        .arg(point)
                                                        .arg(plan.words.value(point - 1))
                                                        .toStdString()
                                                  : QStringLiteral("%1, %2 after desk A").arg(name, Others(row)).toStdString();
        Report(where, RunPair(row, plan.templateDir, {point, true, 0}, nullptr, nullptr));
    }
    return plan.n;
}

int RunTwoDeskLostWrites(const PairRow& row)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    int writes = 0;
    for (int w = 1; w <= plan.n; ++w) {
        if (!IsRecordWrite(plan.words.value(w - 1)))
            continue;
        ++writes;
        for (const int point : {w, w + 1}) {
            const std::string where = QStringLiteral("%1, reply to write %2 (%3) of desk A lost, %4 before request %5")
                                          .arg(QString::fromUtf8(row.name))
                                          .arg(w)
                                          .arg(plan.words.value(w - 1), Others(row))
                                          .arg(point)
                                          .toStdString();
            Report(where, RunPair(row, plan.templateDir, {point, true, w}, nullptr, nullptr));
        }
    }
    std::cout << row.name << ": N = " << plan.n << ", writes = " << writes << std::endl;
    ::testing::Test::RecordProperty("writes", writes);
    return writes;
}

int RunKillAndStall(const PairRow& row)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    std::cout << row.name << ": N = " << plan.n << std::endl;
    ::testing::Test::RecordProperty("requests", plan.n);
    for (int k = 1; k <= plan.n; ++k) {
        for (const bool killed : {true, false}) {
            RunSpec spec;
            spec.stopAt = k;
            spec.killed = killed;
            const std::string where = QStringLiteral("%1, desk A %2 before request %3 (%4), desk B taking over")
                                          .arg(QString::fromUtf8(row.name),
                                               killed ? QStringLiteral("killed") : QStringLiteral("stalled past the lease"))
                                          .arg(k)
                                          .arg(plan.words.value(k - 1))
                                          .toStdString();
            Report(where, RunPair(row, plan.templateDir, spec, nullptr, nullptr));
        }
    }
    return plan.n;
}

}  // namespace hostra::test::faults
