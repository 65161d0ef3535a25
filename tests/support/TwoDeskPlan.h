// The two-desk plan: desk A's save run against the in-process server with
// desk B's whole operation made just before each of A's requests, and once
// after A's last, each time on a fresh copy of the same data; the pair's
// invariants are checked at the end of every run. A row may name a third
// desk, C, whose whole operation follows B's at once.
//
// How a pair is proved: RunTwoDeskPlan builds the starting data once
// (setUp, as the fault plan does, FaultPlan.h), runs each desk alone on
// copies (A's N requests counted; each must keep the invariants), then for
// every point i in 1..N+1 runs the desks on a fresh copy: all prepare first
// (their windows filled, as operators leave their forms open), then A acts
// through the run's counted channel and B (then C) acts, whole, through a
// connection of its own just before A's i-th request (after A's act for
// i = N+1). Any desk may tell a failure (a bed taken meanwhile, a folio
// settled meanwhile, a folio busy at another desk); what counts is what the
// server holds at the end: no guest, charge or record lost, nothing left
// where it must not be.
//
// RunTwoDeskLostWrites goes on from there: each record write of A's
// (修改记录, 创建记录, 替换记录, 删除记录: the folio claims' taking, renewal
// and give-back among them) has its reply lost in turn, once with B (and C)
// acting just before that write and once just before A's request after it.
// A's requests up to the lost write are those of A alone, so the write hit
// is the same in every such run. A desk that told a failure then retries
// once (the operator's same button again), and the invariants are checked
// after that.
//
// Renewals: the claims' steady clock (FolioClaimTiming) runs on A's request
// count during a run, a tenth of the lease per request, so that a claim held
// across a few of A's writes is renewed among them, the same in every run.
//
// To add a pair: derive a DeskOperation for each desk (prepare, act, and
// retry when the operator's retry differs from acting again), and add a row
// {name, setUp, a, b, invariants[, c]} to a table that parameterised tests
// hand to RunTwoDeskPlan and RunTwoDeskLostWrites. Keep the data tiny:
// every request of A costs a run, and every write two more.
#pragma once

#include "tests/support/FaultPlan.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace hostra::test::faults {

// One desk as its operation sees it: its protocol procedures, its login state
// and message sink (also bound as the program's while it prepares and acts),
// and the run (its clock, parameters and inspector are shared by the desks).
struct Desk {
    ProtocolApi& api;
    MemoryLoginState& login;
    tavo::ui::RecordingMessageSink& sink;
    PlanRun& run;
};

class DeskOperation {
public:
    virtual ~DeskOperation() = default;
    // Before any desk acts, not counted: the window opened and filled.
    virtual void prepare(Desk& desk) { (void)desk; }
    // The operation: a save and what the window does around it.
    virtual Reported act(Desk& desk) = 0;
    // The operator's answer to a told failure: the same button again.
    virtual Reported retry(Desk& desk) { return act(desk); }
};

using DeskFactory = std::function<std::unique_ptr<DeskOperation>()>;

struct PairRow {
    const char* name;
    std::function<void(PlanRun&)> setUp;
    DeskFactory a;
    DeskFactory b;
    // What does not hold in the server's records, one text each.
    std::function<QStringList(PlanRun&)> invariants;
    // A third desk, acting right after B (none when empty).
    DeskFactory c = {};
};

void PrintTo(const PairRow& row, std::ostream* os);
std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info);

// The whole plan for one pair; failures are added to the running test.
// Returns A's N (also printed, and kept as the test's property "requests").
int RunTwoDeskPlan(const PairRow& row);
// Each of A's record writes with its reply lost, the other desks just
// before it and just before the request after it. Returns the number of
// writes (also printed, and kept as the test's property "writes").
int RunTwoDeskLostWrites(const PairRow& row);

// Desk A stopped before each of its requests k in turn, desk B taking the
// folio over once A's claim has stood unchanged for the lease:
//  - killed: A's request k and every later one never reach the server (its
//    process is gone); B acts, is told the folio is busy, the lease passes
//    on the desks' steady clock and B's operator tries again. The
//    invariants are checked after B.
//  - stalled: A is frozen before request k for longer than the lease while
//    B acts and tries again as above; then A resumes, sending request k as
//    it was about to (it passed the claim's check before it froze) and
//    going on. The invariants are checked after B and after A.
// A's steady clock and B's are one (a tenth of the lease per request of A's
// channel, plus the waits; a desk's own wait on that clock, as the night
// audit's, passes time only while A is stopped). A lease the test set
// (FolioClaimTiming) holds for every run. Returns A's N.
int RunKillAndStall(const PairRow& row);

// The command words that write a record.
bool IsRecordWrite(const QString& word);

}  // namespace hostra::test::faults
