#include "tests/support/TwoDeskPlan.h"

#include "client/common/rules/FolioClaims.h"
#include "shared/protocol/ProtocolWords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <optional>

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
    // past the lease and then resumed. The successor then goes on.
    int stopAt = 0;
    bool killed = false;
    Successor successor = Successor::OtherDesk;
    // A stalled: its request stopAt reaches the server just before this
    // request of B's (counted from B's first try; 0: once A resumes).
    int lateAt = 0;
};

// What a run tells beside its faults.
struct RunOutput {
    int requests = 0;       // A's
    QStringList words;      // A's
    QStringList databases;  // A's, the database each request names
    int takeover = 0;       // B's, when B went on after A stopped
    bool lateSent = false;  // A's late request went out among B's
};

// The claims' steady clock advances this share of the lease per request of
// desk A's channel.
constexpr qint64 kStepsPerLease = 10;

// The keeper file as it stands (std::nullopt: there is none).
std::optional<QByteArray> KeeperFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The keeper file put back as it stood.
void RestoreKeeperFile(const QString& path, const std::optional<QByteArray>& content)
{
    QFile::remove(path);
    if (!content)
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(*content);
}

bool SameDesk(Successor successor)
{
    return successor == Successor::WindowReopened || successor == Successor::ProgramRestarted;
}

int g_runNumber = 0;

// The boxes since `mark` that tell a save failed (or bid the clerk log out).
QStringList FailuresToldSince(const tavo::ui::RecordingMessageSink& sink, int mark)
{
    QStringList failures;
    for (int i = mark; i < sink.calls.size(); ++i) {
        const auto& call = sink.calls.at(i);
        if (call.kind == tavo::ui::RecordingMessageSink::Kind::Message &&
            (call.text.contains(QStringLiteral("失败")) || call.text.contains(QStringLiteral("退出系统"))))
            failures.append(call.text);
    }
    return failures;
}

// One run of the pair on a fresh copy.
QStringList RunPair(const PairRow& row, const QString& templateDir, const RunSpec& spec, RunOutput* out = nullptr)
{
    ++g_runNumber;
    PlanRun run(templateDir);
    if (!run.ready())
        return {QStringLiteral("the server did not start")};
    const bool sameDesk = spec.stopAt > 0 && SameDesk(spec.successor);
    const bool withB = spec.others && !sameDesk;
    const bool withC = withB && spec.stopAt == 0 && row.c;
    std::unique_ptr<DeskConnection> connectionB = withB ? run.connectDesk() : nullptr;
    std::unique_ptr<DeskConnection> connectionC = withC ? run.connectDesk() : nullptr;
    if ((withB && !connectionB) || (withC && !connectionC))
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
    const std::unique_ptr<DeskOperation> b = withB ? row.b() : nullptr;
    const std::unique_ptr<DeskOperation> c = withC ? row.c() : nullptr;
    Desk deskA{run.api(), run.login(), run.sink(), run};
    std::unique_ptr<Desk> deskB =
        withB ? std::make_unique<Desk>(Desk{connectionB->api(), connectionB->login(), connectionB->sink(), run})
              : nullptr;
    std::unique_ptr<Desk> deskC =
        withC ? std::make_unique<Desk>(Desk{connectionC->api(), connectionC->login(), connectionC->sink(), run})
              : nullptr;
    a->prepare(deskA);
    const bool bListsAfter = spec.stopAt > 0 && spec.successor == Successor::OtherDeskOpenedAfter;
    if (b && !bListsAfter)
        connectionB->act([&] { b->prepare(*deskB); });
    if (c)
        connectionC->act([&] { c->prepare(*deskC); });

    bool acted = false;
    bool lateSent = false;
    QStringList faultsAfterB;
    // Desk A's boxes from the moment it stalled: resumed after another desk
    // took its work over, it is told that, never a failed save.
    std::optional<int> stalledAt;
    // The operator's try, told the folio is busy while A's claim stands,
    // and again once the lease has passed.
    const auto tryTwice = [&](DeskOperation& op, Desk& desk) {
        if (op.act(desk) == Reported::Told) {
            waited += FolioClaimTiming().leaseMs + 1;
            op.retry(desk);
        }
    };
    const auto actOthers = [&] {
        acted = true;
        if (spec.stopAt > 0 && !spec.killed && spec.lateAt == 0)
            stalledAt = int(run.sink().calls.size());
        if (spec.stopAt > 0) {
            // A has stopped holding its claim: B finds it busy, sees it
            // unchanged for the lease and its operator tries again.
            FaultChannel& channelB = connectionB->channel();
            channelB.resetCount();
            if (spec.lateAt > 0)
                channelB.beforeRequest = [&](int index) {
                    if (index == spec.lateAt && !lateSent) {
                        lateSent = true;
                        run.channel().sendNow();
                    }
                };
            connectionB->act([&] {
                if (bListsAfter)
                    b->prepare(*deskB);
                tryTwice(*b, *deskB);
            });
            channelB.beforeRequest = nullptr;
            if (out)
                out->takeover = channelB.count();
            // A late request that met B's work is A's to take back once it
            // goes on: the invariants hold after A.
            if (spec.lateAt == 0)
                faultsAfterB = row.invariants(run);
            return;
        }
        connectionB->act([&] { b->act(*deskB); });
        if (c)
            connectionC->act([&] { c->act(*deskC); });
    };
    // The keeper's file as A's program left it when it was killed.
    std::optional<QByteArray> keeperAtKill;
    if (b)
        run.channel().beforeRequest = [&](int index) {
            const int point = spec.stopAt > 0 ? spec.stopAt : spec.point;
            if (index == point && !acted && !(spec.stopAt > 0 && spec.killed))
                actOthers();
        };
    else if (sameDesk)
        run.channel().beforeRequest = [&](int index) {
            if (index == spec.stopAt)
                keeperAtKill = KeeperFile(run.keeperPath());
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
    if (out) {
        out->requests = run.channel().count();
        out->words = run.channel().words();
        out->databases = run.channel().databases();
        out->lateSent = lateSent;
    }
    if (b && !acted)
        actOthers();
    if (sameDesk && run.channel().count() >= spec.stopAt) {
        // The window (or the program) is gone with whatever it held; the
        // clerk opens it anew on the same workstation.
        if (spec.successor == Successor::ProgramRestarted) {
            RestoreKeeperFile(run.keeperPath(), keeperAtKill);
            run.restartKeeper();
        }
        const std::unique_ptr<DeskOperation> again = row.a();
        again->prepare(deskA);
        tryTwice(*again, deskA);
    }
    if (spec.lostWrite > 0 && reported == Reported::Told)
        a->retry(deskA);
    if (row.aLater && spec.stopAt > 0 && !sameDesk) {
        run.restartKeeper();
        const std::unique_ptr<DeskOperation> later = row.aLater();
        later->prepare(deskA);
        later->act(deskA);
    }
    QStringList faults;
    for (const QString& fault : faultsAfterB)
        faults.append(QStringLiteral("after desk B: ") + fault);
    if (stalledAt)
        for (const QString& told : FailuresToldSince(run.sink(), *stalledAt))
            faults.append(QStringLiteral("desk A, resumed after desk B took its work over, was told: ") + told);
    faults += row.invariants(run);
    if (spec.lostWrite > 0 && !fired)
        faults.prepend(QStringLiteral("desk A never sent the write whose reply was to be lost"));
    if (spec.lateAt > 0 && !lateSent)
        faults.prepend(QStringLiteral("desk A's late request found no request %1 of desk B's").arg(spec.lateAt));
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
    QStringList databases;
};

// False (failures added) when the data cannot be made or A sent nothing.
bool Prepare(const PairRow& row, Plan& plan)
{
    if (!BuildStartingData(row.name, row.setUp, plan.templateDir))
        return false;
    RunOutput alone;
    Report(std::string(row.name) + ", desk A alone", RunPair(row, plan.templateDir, {0, false, 0}, &alone));
    plan.n = alone.requests;
    plan.words = alone.words;
    plan.databases = alone.databases;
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

// The requests A is stopped before: every one (stride 0), or every
// `stride`-th of those that write.
QList<int> StopPoints(const QStringList& words, int stride)
{
    QList<int> points;
    int writes = 0;
    for (int k = 1; k <= words.size(); ++k) {
        if (stride == 0)
            points.append(k);
        else if (IsWriteWord(words.at(k - 1)) && writes++ % stride == 0)
            points.append(k);
    }
    return points;
}

// The shard's own of the points: every `shards`-th, from the `shard`-th.
QList<int> Shard(const QList<int>& points, int shard, int shards)
{
    if (shards <= 1)
        return points;
    QList<int> own;
    for (qsizetype i = shard; i < points.size(); i += shards)
        own.append(points.at(i));
    return own;
}

// A stopped before request k, the successor going on.
void StopRun(const PairRow& row, const Plan& plan, int k, bool killed, Successor successor)
{
    RunSpec spec;
    spec.stopAt = k;
    spec.killed = killed;
    spec.successor = successor;
    const std::string where =
        QStringLiteral("%1, desk A %2 before request %3 (%4), %5")
            .arg(QString::fromUtf8(row.name), killed ? QStringLiteral("killed") : QStringLiteral("stalled past the lease"))
            .arg(k)
            .arg(plan.words.value(k - 1), QString::fromUtf8(SuccessorName(successor)))
            .toStdString();
    Report(where, RunPair(row, plan.templateDir, spec));
}

}  // namespace

bool IsRecordWrite(const QString& word)
{
    namespace cmd = tavo::protocol::cmd;
    return word == cmd::kSetRecord || word == cmd::kCreateRecord || word == cmd::kReplaceRecord ||
           word == cmd::kDeleteRecord;
}

void PrintTo(const PairRow& row, std::ostream* os)
{
    *os << row.name;
    if (row.parts > 1)
        *os << ", part " << row.part + 1 << " of " << row.parts;
}

std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info)
{
    const PairRow& row = info.param;
    return CamelCaseName(row.name) +
           (row.parts > 1 ? "Part" + std::to_string(row.part + 1) + "Of" + std::to_string(row.parts) : std::string());
}

std::vector<PairRow> SplitPairRows(const std::vector<PairRow>& rows, const std::map<std::string, int>& parts)
{
    return SplitNamedRows(rows, parts);
}

int RunTwoDeskPlan(const PairRow& row)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    // Each other desk alone keeps the invariants too (once, in the first part).
    for (const auto& [name, factory] : {std::pair{"B", row.b}, std::pair{"C", row.c}}) {
        if (!factory || row.part != 0)
            continue;
        PairRow alone = row;
        alone.a = factory;
        Report(std::string(row.name) + ", desk " + name + " alone",
               RunPair(alone, plan.templateDir, {0, false, 0}));
    }
    std::cout << row.name << ": N = " << plan.n << std::endl;
    ::testing::Test::RecordProperty("requests", plan.n);
    QList<int> points;
    for (int point = 1; point <= plan.n + 1; ++point)
        points.append(point);
    for (const int point : Shard(points, row.part, row.parts)) {
        const QString name = QString::fromUtf8(row.name);
        const std::string where = point <= plan.n ? QStringLiteral("%1, %2 before request %3 (%4) of desk A")
                                                        .arg(name, Others(row))
                                                        .arg(point)
                                                        .arg(plan.words.value(point - 1))
                                                        .toStdString()
                                                  : QStringLiteral("%1, %2 after desk A").arg(name, Others(row)).toStdString();
        Report(where, RunPair(row, plan.templateDir, {point, true, 0}));
    }
    return plan.n;
}

int RunTwoDeskLostWrites(const PairRow& row)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    QList<int> written;
    for (int w = 1; w <= plan.n; ++w)
        if (IsRecordWrite(plan.words.value(w - 1)))
            written.append(w);
    const int writes = int(written.size());
    for (const int w : Shard(written, row.part, row.parts)) {
        for (const int point : {w, w + 1}) {
            const std::string where = QStringLiteral("%1, reply to write %2 (%3) of desk A lost, %4 before request %5")
                                          .arg(QString::fromUtf8(row.name))
                                          .arg(w)
                                          .arg(plan.words.value(w - 1), Others(row))
                                          .arg(point)
                                          .toStdString();
            Report(where, RunPair(row, plan.templateDir, {point, true, w}));
        }
    }
    std::cout << row.name << ": N = " << plan.n << ", writes = " << writes << std::endl;
    ::testing::Test::RecordProperty("writes", writes);
    return writes;
}

int RunKillAndStall(const PairRow& row, int shard, int shards)
{
    // Every request, whatever the matrix asked for: the sweep it always was.
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    std::cout << row.name << ": N = " << plan.n << std::endl;
    ::testing::Test::RecordProperty("requests", plan.n);
    QList<int> points;
    for (int k = 1; k <= plan.n; ++k)
        points.append(k);
    for (const int k : Shard(points, shard, shards))
        for (const bool killed : {true, false})
            StopRun(row, plan, k, killed, Successor::OtherDesk);
    return plan.n;
}

const char* SuccessorName(Successor successor)
{
    switch (successor) {
    case Successor::OtherDesk: return "desk B taking over";
    case Successor::OtherDeskOpenedAfter: return "desk B, its window opened then, taking over";
    case Successor::WindowReopened: return "its window opened again";
    case Successor::ProgramRestarted: return "its program started again";
    }
    return "";
}

int PairRunNumber() { return g_runNumber; }

bool WholeTwoDeskMatrix() { return qEnvironmentVariable("TAVO_TWO_DESK_MATRIX") == QStringLiteral("whole"); }

int RunStopModes(const PairRow& row, const StopModes& modes)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    const QList<int> points = Shard(StopPoints(plan.words, WholeTwoDeskMatrix() ? 0 : std::max(modes.stride, 1)),
                                    modes.shard, modes.shards);
    std::cout << row.name << ": N = " << plan.n << ", stops = " << points.size() << std::endl;
    ::testing::Test::RecordProperty("requests", plan.n);
    for (const int k : points) {
        for (const Successor successor : modes.successors) {
            if (modes.killed)
                StopRun(row, plan, k, true, successor);
            if (modes.stalled && !SameDesk(successor))
                StopRun(row, plan, k, false, successor);
        }
    }
    return plan.n;
}

int RunLateRequests(const PairRow& row, const LateRequests& sample)
{
    Plan plan;
    if (!Prepare(row, plan))
        return 0;
    const bool whole = WholeTwoDeskMatrix();
    const int writeStride = whole ? 1 : std::max(sample.writeStride, 1);
    const int takeoverStride = whole ? 1 : std::max(sample.takeoverStride, 1);
    QList<int> points;
    int writes = 0;
    for (int k = 1; k <= plan.n; ++k) {
        const QString word = plan.words.value(k - 1);
        if (sample.picked ? sample.picked(word, plan.databases.value(k - 1))
                          : IsRecordWrite(word) && writes++ % writeStride == 0)
            points.append(k);
    }
    int runs = 0;
    for (const int k : Shard(points, sample.shard, sample.shards)) {
        // B's work with A's request k landing after it: its requests counted.
        RunSpec spec;
        spec.stopAt = k;
        spec.successor = sample.successor;
        RunOutput counted;
        const QString name = QString::fromUtf8(row.name);
        Report(QStringLiteral("%1, desk A stalled past the lease before request %2 (%3), %4")
                   .arg(name)
                   .arg(k)
                   .arg(plan.words.value(k - 1), QString::fromUtf8(SuccessorName(sample.successor)))
                   .toStdString(),
               RunPair(row, plan.templateDir, spec, &counted));
        ++runs;
        // The first request of B's is sampled too, so that a sample never
        // leaves out the request before B's reading.
        for (int j = 1; j <= counted.takeover; j += takeoverStride) {
            spec.lateAt = j;
            const std::string where =
                QStringLiteral("%1, desk A stalled past the lease before request %2 (%3), that request landing "
                               "just before request %4 of %5")
                    .arg(name)
                    .arg(k)
                    .arg(plan.words.value(k - 1))
                    .arg(j)
                    .arg(QString::fromUtf8(SuccessorName(sample.successor)))
                    .toStdString();
            Report(where, RunPair(row, plan.templateDir, spec));
            ++runs;
        }
    }
    std::cout << row.name << ": N = " << plan.n << ", late-request runs = " << runs << std::endl;
    ::testing::Test::RecordProperty("runs", runs);
    return runs;
}

}  // namespace hostra::test::faults
