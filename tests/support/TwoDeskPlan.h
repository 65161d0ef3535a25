// The two-desk plan: desk A's save run against the in-process server with
// desk B's whole operation made just before each of A's requests, and once
// after A's last, each time on a fresh copy of the same data; the pair's
// invariants are checked at the end of every run.
//
// How a pair is proved: RunTwoDeskPlan builds the starting data once
// (setUp, as the fault plan does, FaultPlan.h), runs A alone and B alone on
// copies (A's N requests counted; both must keep the invariants), then for
// every point i in 1..N+1 runs both desks on a fresh copy: both prepare
// first (their windows filled, as two operators leave their forms open),
// then A acts through the run's counted channel and B acts, whole, through a
// connection of its own just before A's i-th request (after A's act for
// i = N+1). Either desk may tell a failure (a bed taken meanwhile, a folio
// settled meanwhile); what counts is what the server holds at the end: no
// guest, charge or record lost, nothing left where it must not be.
//
// To add a pair: derive a DeskOperation for each desk (prepare, act), and
// add a row {name, setUp, a, b, invariants} to a table that a parameterised
// test hands to RunTwoDeskPlan. Keep the data tiny: every request of A costs
// a run.
#pragma once

#include "tests/support/FaultPlan.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace hostra::test::faults {

// One desk as its operation sees it: its protocol procedures, its login state
// and message sink (also bound as the program's while it prepares and acts),
// and the run (its clock, parameters and inspector are shared by both desks).
struct Desk {
    ProtocolApi& api;
    MemoryLoginState& login;
    tavo::ui::RecordingMessageSink& sink;
    PlanRun& run;
};

class DeskOperation {
public:
    virtual ~DeskOperation() = default;
    // Before either desk acts, not counted: the window opened and filled.
    virtual void prepare(Desk& desk) { (void)desk; }
    // The operation: a save and what the window does around it.
    virtual Reported act(Desk& desk) = 0;
};

struct PairRow {
    const char* name;
    std::function<void(PlanRun&)> setUp;
    std::function<std::unique_ptr<DeskOperation>()> a;
    std::function<std::unique_ptr<DeskOperation>()> b;
    // What does not hold in the server's records, one text each.
    std::function<QStringList(PlanRun&)> invariants;
};

void PrintTo(const PairRow& row, std::ostream* os);
std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info);

// The whole plan for one pair; failures are added to the running test.
// Returns A's N (also printed, and kept as the test's property "requests").
int RunTwoDeskPlan(const PairRow& row);

}  // namespace hostra::test::faults
