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
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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
    // A row whose runs are many is run as several short test cases: part
    // `part` of `parts` takes every `parts`-th of the other desks' points
    // (RunTwoDeskPlan) or of A's lost writes (RunTwoDeskLostWrites), from
    // the `part`-th; the desks alone run in the first part.
    int part = 0;
    int parts = 1;
    // Desk A's workstation once a stopped A's successors are done (and A,
    // stalled, resumed): its program started again, its keeper read from
    // its file, and this operation made (its login writing the journal
    // backlog); the invariants are checked after it. None when empty.
    DeskFactory aLater = {};
};

void PrintTo(const PairRow& row, std::ostream* os);
// The row's name, with "Part<i>Of<n>" when it is split.
std::string PairTestName(const ::testing::TestParamInfo<PairRow>& info);
// The rows, each one `parts` names split into that many parts (a name that
// matches no row stops the program: its sweep would stay whole in silence).
std::vector<PairRow> SplitPairRows(const std::vector<PairRow>& rows, const std::map<std::string, int>& parts);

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
//    going on. The invariants are checked after B and after A, and A's
//    clerk is told no failed save once it resumed (a write refused because
//    B took the work over is told as that).
// A's steady clock and B's are one (a tenth of the lease per request of A's
// channel, plus the waits; a desk's own wait on that clock, as the night
// audit's, passes time only while A is stopped). A lease the test set
// (FolioClaimTiming) holds for every run. A shard (`shard` of `shards`)
// takes every `shards`-th request from its own, so that the sweep splits
// into test cases short enough for a loaded machine. Returns A's N.
int RunKillAndStall(const PairRow& row, int shard = 0, int shards = 1);

// Who goes on with desk A's work once A stopped.
enum class Successor {
    // Desk B, its window filled before A acted: it acts on what it listed
    // then (RunKillAndStall's).
    OtherDesk,
    // Desk B opening its window only once A stopped: it lists what A left.
    OtherDeskOpenedAfter,
    // A killed, its clerk closes the window and opens it again: the same
    // program, its keeper as A's failed requests left it, on its
    // connection again; a new operation of row.a prepared and acting.
    WindowReopened,
    // A's program killed and started again: a new keeper read from the file
    // as it stood when A was killed, a new operation of row.a.
    ProgramRestarted,
};
const char* SuccessorName(Successor successor);

// The stop modes of a sweep: A killed and/or stalled before its request k,
// each successor going on in turn (the same desk's only after a kill: a
// frozen desk opens no window). The successor acts, is told the folio is
// busy when A's claim stands, and tries again once the lease has passed.
// The whole matrix (WholeTwoDeskMatrix) stops A before every request; a
// sample (`make test`) before every `stride`-th of A's requests that write
// (IsWriteWord): a kill before a read leaves the server as a kill before
// the write after it does. A shard (`shard` of `shards`) takes every
// `shards`-th of those stops from its own, so that one sweep splits into
// test cases short enough for a loaded machine. Returns A's N.
struct StopModes {
    bool killed = true;
    bool stalled = true;
    QList<Successor> successors{Successor::OtherDesk};
    int stride = 1;
    int shard = 0;
    int shards = 1;
};
int RunStopModes(const PairRow& row, const StopModes& modes);

// The late request: A stalls past the lease before its request k (one that
// writes a record), B takes the folio over, and A's request k (the one it
// sends once it wakes, after its claim's check) reaches the server just
// before request j of B's work (B's every try, counted from its first),
// for each j; A is frozen again until B is done, then goes on (its next
// claim check finds the claim lost). The invariants are checked after A.
// The whole matrix takes every k and j; a sample every `writeStride`-th of
// A's record writes and every `takeoverStride`-th request of B's. A shard
// (`shard` of `shards`) takes every `shards`-th of A's requests sampled
// from its own. Returns the number of runs.
struct LateRequests {
    int writeStride = 1;
    // When set, A's requests it picks by command word and database, each of
    // them, in place of the stride's sample of A's record writes.
    std::function<bool(const QString& word, const QString& database)> picked;
    int takeoverStride = 1;
    Successor successor = Successor::OtherDesk;
    int shard = 0;
    int shards = 1;
};
int RunLateRequests(const PairRow& row, const LateRequests& sample);

// The number of the pair's run under way (from 1, counted over the test
// program): an operation that keeps what one run saw across the desk's
// windows (a watch) starts afresh when it changes.
int PairRunNumber();

// The whole matrix is asked for (the environment's TAVO_TWO_DESK_MATRIX is
// "whole", as the target `make test-two-desks` sets it); `make test` runs
// the samples.
bool WholeTwoDeskMatrix();

// The command words that write a record.
bool IsRecordWrite(const QString& word);

}  // namespace hostra::test::faults
