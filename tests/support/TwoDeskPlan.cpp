#include "tests/support/TwoDeskPlan.h"

#include <QDir>
#include <QTemporaryDir>

#include <iostream>

namespace hostra::test::faults {

namespace {

// One run of the pair on a fresh copy: B acts just before A's request
// `point` (none: B does not act; past A's last: after A).
QStringList RunPair(const PairRow& row, const QString& templateDir, int point, bool withB, int* requests,
                    QStringList* words)
{
    PlanRun run(templateDir);
    if (!run.ready())
        return {QStringLiteral("the server did not start")};
    std::unique_ptr<DeskConnection> other = run.connectDesk();
    if (!other)
        return {QStringLiteral("the second desk could not log in")};
    const std::unique_ptr<DeskOperation> a = row.a();
    const std::unique_ptr<DeskOperation> b = withB ? row.b() : nullptr;
    Desk deskA{run.api(), run.login(), run.sink(), run};
    Desk deskB{other->api(), other->login(), other->sink(), run};
    a->prepare(deskA);
    if (b)
        other->act([&] { b->prepare(deskB); });

    bool acted = false;
    const auto actB = [&] {
        acted = true;
        other->act([&] { b->act(deskB); });
    };
    if (b)
        run.channel().beforeRequest = [&](int index) {
            if (index == point && !acted)
                actB();
        };
    run.channel().resetCount();
    a->act(deskA);
    run.channel().beforeRequest = nullptr;
    if (requests)
        *requests = run.channel().count();
    if (words)
        *words = run.channel().words();
    if (b && !acted)
        actB();
    return row.invariants(run);
}

void Report(const std::string& where, const QStringList& faults)
{
    if (!faults.isEmpty())
        ADD_FAILURE() << where << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace

void PrintTo(const PairRow& row, std::ostream* os) { *os << row.name; }

std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info)
{
    return CamelCaseName(info.param.name);
}

int RunTwoDeskPlan(const PairRow& row)
{
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    if (!BuildStartingData(row.name, row.setUp, templateDir))
        return 0;

    // Each desk alone keeps the invariants; A's requests are counted.
    int n = 0;
    QStringList words;
    Report(std::string(row.name) + ", desk A alone", RunPair(row, templateDir, 0, false, &n, &words));
    Report(std::string(row.name) + ", desk B alone", [&] {
        PairRow bAlone = row;
        bAlone.a = row.b;
        return RunPair(bAlone, templateDir, 0, false, nullptr, nullptr);
    }());
    if (n == 0) {
        ADD_FAILURE() << row.name << ": desk A sent no request";
        return 0;
    }
    std::cout << row.name << ": N = " << n << std::endl;
    ::testing::Test::RecordProperty("requests", n);
    for (int point = 1; point <= n + 1; ++point) {
        const std::string where =
            point <= n ? QStringLiteral("%1, desk B before request %2 (%3) of desk A")
                             .arg(QString::fromUtf8(row.name))
                             .arg(point)
                             .arg(words.value(point - 1))
                             .toStdString()
                       : std::string(row.name) + ", desk B after desk A";
        Report(where, RunPair(row, templateDir, point, true, nullptr, nullptr));
    }
    return n;
}

}  // namespace hostra::test::faults
