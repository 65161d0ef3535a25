// The fault plan: one save run against the in-process server with one request
// disturbed, at every request index, and the operator's retry ending where the
// undisturbed save ends.
//
// How a save is proved: a FaultScenario builds its starting data once
// (setUp), and RunFaultPlan runs it undisturbed on a fresh copy of that data,
// counting the N requests its act sends. Then, for every i in 1..N and both
// faults, it runs the scenario again on a fresh copy with request i
//   - refused: answered "<ERROR>无法连接服务器</ERROR>" without reaching the
//     server (a write then reads code 1, a read the error text, a list as
//     empty): never a not-found or exists answer, which only the server gives;
//   - lost: served by the server, then answered "<ERROR>命令响应超时</ERROR>".
// After the disturbed act it checks the invariants (below and the
// scenario's), then runs the operator's retry (retry() after a told failure,
// the same button again) and the next ordinary action (next(), run after the
// undisturbed save too), and compares the server's records, the scenario's
// totals and the operation log with the undisturbed run's.
//
// Faults are put in where a request leaves the client, under the real
// ServApi: list positions ServApi serves from the list it holds send no
// request and are not counted.
//
// A scenario whose window loads (load: opened and filled in) has its
// loading run under the plan too: every request of the loading refused and
// its reply lost in turn. A loading that tells nothing must show what the
// undisturbed one shows (shown), or the act on it must tell a failure or end
// as the undisturbed act: a read that got no answer is never taken as an
// empty list. After a told failure the window is opened again and the act
// done, which must end where the undisturbed save ends.
//
// Two faults in one run (RunTwoFaultPlan): the reply of each write of the
// act lost, then the next request (the write's re-send or the read that
// judges it) refused; the same checks follow.
//
// To add a scenario: derive from FaultScenario, put the starting data in
// setUp, make the rules objects in prepare, open the window in load,
// perform the one save in act and say whether a failure was told, and add a
// row {name, factory} to a table that a parameterised test hands to
// RunFaultPlan. Keep the data tiny: every request of act costs two runs.
#pragma once

#include "client/common/rules/WriteKeeper.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ServApi.h"
#include "client/core/Transport.h"
#include "server/net/ServerRuntime.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace hostra::test::faults {

enum class Fault { None, Refused, Lost };
const char* FaultName(Fault fault);

// A command channel that can disturb one of the requests passing through it.
class FaultChannel final : public CommandChannel {
public:
    explicit FaultChannel(CommandChannel& inner) : m_inner(inner) {}

    // Disturbs the index-th request (from 1) counted from now.
    void arm(int index, Fault fault);
    // Disturbs the index-th request as well (after arm); may be called for
    // several requests.
    void armAlso(int index, Fault fault);
    void disarm()
    {
        m_fault = Fault::None;
        m_also.clear();
        m_cutFrom = 0;
    }
    // Refuses the index-th request (counted from now on, as arm counts) and
    // every later one: the desk's process is gone, nothing of it reaches the
    // server any more.
    void cutFrom(int index)
    {
        resetCount();
        m_fault = Fault::None;
        m_also.clear();
        m_cutFrom = index;
    }
    // Starts counting afresh.
    void resetCount();
    int count() const { return m_count; }
    bool fired() const { return m_fired; }
    // Every further fault (armAlso) fired too.
    bool firedAlso() const { return m_alsoFired == m_also.size() && !m_also.isEmpty(); }
    // The fault that fired (None before it did).
    Fault firedFault() const { return m_fired ? m_firedFault : Fault::None; }
    // The command word of the request the fault hit ("" before it did).
    QString firedWord() const { return m_fired ? m_words.value(m_target - 1) : QString(); }
    // The command word of every request counted, in order.
    const QStringList& words() const { return m_words; }
    // Runs before each request is sent (or refused): another desk's turn.
    std::function<void(int index)> beforeRequest;
    // While beforeRequest runs: sends the request about to go out at once,
    // so that it reaches the server in the middle of another desk's work (a
    // stalled desk's late request); the desk gets that answer once
    // beforeRequest returns, and the request is not sent again.
    void sendNow();

    QString SendCommand(const QString& request) override;

private:
    CommandChannel& m_inner;
    Fault m_fault = Fault::None;
    int m_target = 0;
    int m_count = 0;
    bool m_fired = false;
    Fault m_firedFault = Fault::None;
    QMap<int, Fault> m_also;  // request index -> fault
    int m_cutFrom = 0;        // 0: no cut
    int m_alsoFired = 0;
    QStringList m_words;
    // The request beforeRequest runs for, and its answer once sendNow sent it.
    QString m_request;
    std::optional<QString> m_sentNow;
};

// The server's records as stored: "database|item|key" → the value, blanks
// at both ends removed. Database names are relative to the working folder,
// "\" between folders, upper case; the user database and 库说明 are left out.
using StoreSnapshot = QMap<QString, QString>;
StoreSnapshot ReadStoreSnapshot(const QString& workDir);
QString SnapshotKey(const QString& database, const QString& item, const QString& key);

// What an act reports to the operator.
enum class Reported { Done, Told };

// Another desk at the run's server: its own connection, logged in as the
// plan's operator, its own operation log, message sink and keeper of
// unconfirmed writes (a program of its own on a workstation of its own).
// While it acts (act), the program's seams (protocol, login state, message
// sink, keeper) are its own; the run's come back afterwards.
class DeskConnection {
public:
    DeskConnection(quint16 port);
    ~DeskConnection();
    DeskConnection(const DeskConnection&) = delete;
    DeskConnection& operator=(const DeskConnection&) = delete;

    bool ready() const { return m_ready; }
    ServApi& api() { return m_api; }
    // The channel the desk's requests pass: counted, never disturbed unless
    // armed.
    FaultChannel& channel() { return m_channel; }
    MemoryLoginState& login() { return m_login; }
    tavo::ui::RecordingMessageSink& sink() { return m_sink; }
    // Runs the desk's work with the program's seams bound to this desk.
    void act(const std::function<void()>& work);

private:
    Transport m_transport;
    CommandExchange m_exchange;
    FaultChannel m_channel{m_exchange};
    ServApi m_api;
    MemoryLoginState m_login;
    // The sink installed before the desk's own installs itself.
    tavo::ui::MessageSink* m_runSink = tavo::ui::InstalledMessages();
    tavo::ui::RecordingMessageSink m_sink;
    QTemporaryDir m_keeperDir;
    WriteKeeper m_keeper{QDir(m_keeperDir.path()).filePath(WriteKeeper::kFileName)};
    bool m_ready = false;
};

// One run of a scenario: a fresh copy of the starting data served by the
// in-process server, a client logged in whose requests pass the fault
// channel, and the program's seams bound for the run (protocol, login state,
// operator, clock, parameters, message sink, and a keeper of unconfirmed
// writes over a file of the run's client folder).
class PlanRun {
public:
    // Serves a copy of the folder (empty: a new folder with the operator only).
    explicit PlanRun(const QString& templateDir = {});
    ~PlanRun();
    PlanRun(const PlanRun&) = delete;
    PlanRun& operator=(const PlanRun&) = delete;

    bool ready() const { return m_ready; }
    // The procedures the save uses (counted and disturbed).
    ServApi& api() { return m_api; }
    // Procedures for set-up and checks: neither counted nor disturbed.
    ServApi& inspector() { return m_inspector; }
    FaultChannel& channel() { return m_channel; }
    MemoryLoginState& login() { return m_login; }
    FixedClock& clock() { return m_clock; }
    ParameterTextMap& paras() { return m_paras; }
    tavo::ui::RecordingMessageSink& sink() { return m_sink; }
    const QString& workDir() const { return m_workDir; }
    StoreSnapshot snapshot() const { return ReadStoreSnapshot(m_workDir); }

    // Message boxes shown since the mark (a count of sink calls).
    int mark() const { return int(m_sink.calls.size()); }
    QStringList messagesSince(int mark) const;

    // Another desk at this run's server (nullptr when it cannot log in).
    std::unique_ptr<DeskConnection> connectDesk();

    // The program's keeper of unconfirmed writes in this run, and its file.
    WriteKeeper& keeper() { return *m_keeper; }
    QString keeperPath() const;
    // The program started again: a new keeper read from the same file takes
    // the old one's place (the caller discards the windows and rules
    // objects that the old program held).
    WriteKeeper& restartKeeper();

private:
    QTemporaryDir m_dir;
    QString m_workDir;
    std::unique_ptr<tavo::ServerRuntime> m_server;
    Transport m_transport;
    CommandExchange m_exchange;
    FaultChannel m_channel;
    ServApi m_api;
    ServApi m_inspector;
    MemoryLoginState m_login;
    FixedClock m_clock;
    ParameterTextMap m_paras;
    tavo::ui::RecordingMessageSink m_sink;
    std::unique_ptr<WriteKeeper> m_keeper;
    WriteKeeper* m_outerKeeper = nullptr;
    bool m_ready = false;
};

class FaultScenario {
public:
    virtual ~FaultScenario() = default;

    // The starting data, written through run.inspector(); run once.
    virtual void setUp(PlanRun& run) = 0;
    // Per run, before the save and not counted: the clock, the operator,
    // the rules objects.
    virtual void prepare(PlanRun& run) { (void)run; }
    // The window opened and filled in, up to the act. Its requests are
    // disturbed in the loading runs; Told when the window told a failure.
    virtual Reported load(PlanRun& run)
    {
        (void)run;
        return Reported::Done;
    }
    // What the loaded window shows the operator: its lists and boxes, one
    // text each.
    virtual QStringList shown(PlanRun& run)
    {
        (void)run;
        return {};
    }
    // The one save: every request it sends is counted and may be disturbed.
    virtual Reported act(PlanRun& run) = 0;
    // The operator's answer to a told failure: the same button again.
    virtual void retry(PlanRun& run) { act(run); }
    // The next ordinary action of the scenario (for a posting: a second
    // posting); run after the undisturbed save as well.
    virtual void next(PlanRun& run) { (void)run; }
    // Checked right after the disturbed act: what does not hold, one text
    // each. The window must show nothing saved that the server lacks.
    virtual QStringList invariants(PlanRun& run) { (void)run; return {}; }
    // Compared with the undisturbed run at the end: folio totals and the like.
    virtual QStringList totals(PlanRun& run) { (void)run; return {}; }
    // Numbers the clock or the numbering may legitimately shift, blanked.
    virtual void mask(StoreSnapshot& state) { (void)state; }
    // The operation log as compared: "content|remark" per record. A save
    // that logs each click's part may merge the parts here.
    virtual QStringList log(PlanRun& run);
    // Operation-log contents that a failed attempt writes too (as a Part
    // asks), so that a told failure may leave one more of them.
    virtual QStringList attemptLogged() const { return {}; }
};

struct ScenarioRow {
    const char* name;
    std::function<std::unique_ptr<FaultScenario>()> make;
};

// The row's name, in the messages of a parameterised test.
void PrintTo(const ScenarioRow& row, std::ostream* os);

// The starting data made once by setUp on a server of its own, copied into
// the folder `into` (a run serves a copy of it). False, with a failure
// added to the running test, when it cannot be made.
bool BuildStartingData(const char* name, const std::function<void(PlanRun&)>& setUp, const QString& into);

// The whole plan for one scenario, its loading included; failures are added
// to the running test. Returns the N counted (also printed, and kept as the
// test's property "requests").
int RunFaultPlan(const ScenarioRow& row);
// The two-fault runs of a scenario: for each write k of the act, its reply
// lost and each request of its recovery refused in turn: k+1 (the read that
// settles it), then on up to and including the first request after the
// settling read (the sweep goes on while the request refused was a read,
// at most four requests). Returns the number of runs.
int RunTwoFaultPlan(const ScenarioRow& row);
// The three-fault runs over a sample of the act's writes: for each write k
// the sample names (its index among the act's writes, from 1; every write
// when empty), its reply lost, the next request refused, and the one after
// that with its reply lost. Returns the number of runs.
int RunThreeFaultPlan(const ScenarioRow& row, const QList<int>& writeSample = {});
// The command words that write (a write's reply lost is the first fault of
// a two-fault run).
bool IsWriteWord(const QString& word);
// A row's test name: the ASCII letters and digits of its name, CamelCase.
std::string ScenarioTestName(const ::testing::TestParamInfo<ScenarioRow>& info);
std::string CamelCaseName(const char* name);

// Generic checks the plan makes, exposed for scenarios that look closer.
// Records of numbered items (every key a number) that a run holds twice or
// more, and more often than both the start and the undisturbed end did:
// stored twice. The 序号 a record carries is not compared.
QStringList StoredTwice(const StoreSnapshot& run, const StoreSnapshot& start, const StoreSnapshot& done);
// A mask for saves that may legitimately write numbered records in another
// order on a retry (an audit that bills the guest it missed at the end): the
// records of every numbered item whose name is one of the items are keyed
// 1, 2, … in the order of their values, and lose the 序号 they carry.
void RenumberByContent(StoreSnapshot& state, const QStringList& items);
// Differences between two snapshots, one line each.
QStringList SnapshotDifferences(const StoreSnapshot& expected, const StoreSnapshot& actual);

}  // namespace hostra::test::faults
