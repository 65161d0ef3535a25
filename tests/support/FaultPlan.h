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
// The retry modes (RunRetryModes): each record write of the act left
// unknown (its reply lost and the settling reads after it refused, so the
// clerk is told "保存未确认"), then the clerk's retry made as a clerk makes
// it later: from the window closed and opened again (reopen), from the
// program started again (restart: the windows and the keeper made anew,
// the keeper from its file), or after another record saved first
// (otherRecord). After an unconfirmed save the program asks before it
// stores a record equal to one found standing (KeptRetry.h): a scenario
// whose save asks (asksBeforeStoringAgain) is retried however the clerk was
// told meanwhile and the plan answers 否 to the question; for a scenario
// whose save does not ask yet, a record told saved by a later settling
// ("上次未确认的保存已经核对：… 已经保存") is not saved again. Two more modes meet the
// question head on: a different record equal to the kept one saved first
// (equalRecord: the plan answers 是, and the end holds both), and the same
// record with a remark or receipt number changed as the retry
// (remarkChanged: the plan answers 否, and the end is the undisturbed one);
// a record equal to one told found standing must have been asked about.
// Every question asked is checked against the three texts it may have. The
// end must be the undisturbed one (for otherRecord and equalRecord, the
// undisturbed save followed by the other record's): nothing stored twice,
// nothing told saved that is not stored. A scenario offers a mode by its
// hook, or declares why it cannot meet it (cannotMeet); the whole matrix
// (every scenario, every mode, every write left unknown; make
// test-keeper-matrix) lists the scenarios that lack a mode they did not
// declare, and the declared ones with their reasons.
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

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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
    // Loses the reply of the next request whose command word is `word` (or
    // refuses it: Fault::Refused) and refuses the `refused` requests after
    // it: a write left unknown (its settling reads refused), wherever it
    // falls in a save. Apart from arm.
    void leaveUnknown(const QString& word, int refused, Fault fault = Fault::Lost)
    {
        m_unknownFault = fault;
        m_unknownWord = word;
        m_unknownRefused = refused;
        m_refuseLeft = 0;
        m_leftUnknown = false;
    }
    // The request leaveUnknown named was sent (its reply lost).
    bool leftUnknown() const { return m_leftUnknown; }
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
    // The database each request counted names ("" for none), in order.
    const QStringList& databases() const { return m_databases; }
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
    QString m_unknownWord;
    Fault m_unknownFault = Fault::Lost;
    int m_unknownRefused = 0;
    int m_refuseLeft = 0;
    bool m_leftUnknown = false;
    QStringList m_words;
    QStringList m_databases;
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
    // the old one's place, through the program's start check
    // (StartProgramWriteKeeper: a file it cannot trust is moved aside and
    // told); the caller discards the windows and rules objects that the old
    // program held.
    WriteKeeper& restartKeeper();
    // How often restartKeeper was called.
    int keeperRestarts() const { return m_keeperRestarts; }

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
    int m_keeperRestarts = 0;
    bool m_ready = false;
};

// The retry modes after a write left unknown (below).
enum class RetryMode;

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

    // The retry modes (RunRetryModes). Each hook runs after the act told a
    // failure, with the network sound again, and leaves the window ready
    // for the retry, which is act() again (not made when the clerk was told
    // meanwhile that the save stands). A hook answers false, the default,
    // when the scenario does not offer the mode.
    //
    // The window closed and opened again: the scenario discards the window
    // of the act (the program's other objects stay), opens it anew and
    // fills it in as the clerk does for the retry.
    virtual bool reopen(PlanRun& run)
    {
        (void)run;
        return false;
    }
    // The program started again: the scenario discards every window and
    // rules object it holds, calls run.restartKeeper() (the keeper read
    // anew from its file), then opens the window anew and fills it in.
    virtual bool restart(PlanRun& run)
    {
        (void)run;
        return false;
    }
    // Another record saved first: the scenario saves another record as the
    // clerk does after a told failure (through the same window or the card
    // its main window reuses, closing and opening it as the clerk does),
    // then fills the window in again for the retry of the first save. The
    // mode must end as an undisturbed run of the save followed by this, or
    // (when the save's write had not landed, so that its retry came after
    // the other record) of this followed by the save: the hook is also run
    // before any save.
    virtual bool otherRecord(PlanRun& run)
    {
        (void)run;
        return false;
    }
    // A different record equal to the kept one (as the clerk judges two
    // records the same: another meal of the same fee and amount, the same
    // guest into another room) saved first through the window, the plan
    // answering 是 when it is asked, then the window filled in again for the
    // retry of the first save. Run before any save too: an undisturbed run
    // of the save followed by this (or this followed by the save) is the end.
    virtual bool equalRecord(PlanRun& run)
    {
        (void)run;
        return false;
    }
    // The window filled in with the same record, its remark or receipt
    // number changed (whatever it kept of the failed act replaced): the
    // retry is act() on it, the plan answering 否. Run before any save too:
    // when the kept save had not landed, the end is the undisturbed save of
    // the changed record.
    virtual bool remarkChanged(PlanRun& run)
    {
        (void)run;
        return false;
    }

    // The save asks before it stores a record equal to one found standing
    // (KeptRetry.h). The plan then makes the retry whatever the clerk was
    // told meanwhile (as a clerk told "保存未确认…请稍后再操作一次" does) and
    // answers 否: the end must still be the undisturbed one; and a record
    // equal to one told found standing (equalRecord) must have been asked
    // about. Owners whose saves do not ask yet answer false: their retry is
    // not made once the clerk was told the save stands.
    virtual bool asksBeforeStoringAgain() const { return false; }
    // Why the save cannot meet the mode ("" when it can, or merely does not
    // offer it): a declared mode is reported with its reason, never as
    // lacking.
    virtual QString cannotMeet(RetryMode mode) const
    {
        (void)mode;
        return {};
    }
};

struct ScenarioRow {
    const char* name;
    std::function<std::unique_ptr<FaultScenario>()> make;
    // The share of the sweep this row runs, so that a long save's sweep
    // runs as several short test cases: part `part` of `parts` takes the
    // request indices (for the two- and three-fault plans, the writes) i
    // with (i - 1) % parts == part; the loading runs in the first part.
    int part = 0;
    int parts = 1;
};

// The rows (any with `name`, `part` and `parts`), each one `parts` names
// split into that many parts, the others whole. A name that matches no row
// stops the program: its sweep would stay whole in silence.
template <typename Row>
std::vector<Row> SplitNamedRows(const std::vector<Row>& rows, const std::map<std::string, int>& parts)
{
    std::vector<Row> split;
    for (const Row& row : rows) {
        const auto named = parts.find(row.name);
        const int count = named == parts.end() ? 1 : std::max(1, named->second);
        for (int part = 0; part < count; ++part) {
            Row one = row;
            one.part = part;
            one.parts = count;
            split.push_back(one);
        }
    }
    for (const auto& [name, count] : parts) {
        if (std::none_of(rows.begin(), rows.end(), [&](const Row& row) { return name == row.name; })) {
            std::cerr << "no row to split is named \"" << name << "\"" << std::endl;
            std::abort();
        }
    }
    return split;
}

// The rows, each one `parts` names split into that many parts (named
// "…Part1Of3"), the others whole.
inline std::vector<ScenarioRow> SplitRows(const std::vector<ScenarioRow>& rows, const std::map<std::string, int>& parts)
{
    return SplitNamedRows(rows, parts);
}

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
// The command words that write a record (修改记录, 替换记录, 创建记录,
// 删除记录): what a settling read judges.
bool IsRecordWriteWord(const QString& word);

// The retry modes after a write left unknown.
enum class RetryMode {
    Reopened,       // the window closed and opened again, then the retry
    Restarted,      // the program started again, then the retry
    OtherRecord,    // another record saved first, then the retry
    EqualRecord,    // a different record equal to the kept one saved first (是), then the retry
    RemarkChanged,  // the retry with the remark or receipt number changed (否)
};
// Every mode, and the three every scenario has been offering (the sample
// tests of owners whose saves do not ask yet run these).
inline constexpr RetryMode kRetryModes[] = {RetryMode::Reopened, RetryMode::Restarted, RetryMode::OtherRecord,
                                            RetryMode::EqualRecord, RetryMode::RemarkChanged};
inline constexpr RetryMode kClassicRetryModes[] = {RetryMode::Reopened, RetryMode::Restarted,
                                                   RetryMode::OtherRecord};
// "window reopened", "program restarted", "other record first", "a different
// record equal to the kept one", "the same record with a remark changed".
const char* RetryModeName(RetryMode mode);


// One retry mode over every record write of the act: its reply lost and
// the settling reads after it refused (WriteSettleTiming().reads
// requests); after a told failure the mode's hook, then the retry (act),
// unless the clerk was told meanwhile that the save stands
// (KeptSaveFoundText); then next(). Checked: the disturbed save as in
// RunFaultPlan; nothing told saved (or told nothing) that is not stored:
// once the clerk is told the save stands, by the mode's settling or by the
// retry taken for it, and after a retry told done, the server holds what
// the undisturbed save stored;
// the end is the undisturbed one (for OtherRecord, the undisturbed save
// followed by the other record, or the other record followed by the save),
// nothing stored twice, totals and the operation log alike. Returns the runs made; -1 when the scenario does not
// offer the mode (nothing is reported then).
int RunRetryMode(const ScenarioRow& row, RetryMode mode);
// The retry modes given (the classic three when none) over one scenario
// (its starting data and undisturbed run made once). Returns the names of
// the modes it neither offers nor declares it cannot meet (printed, and kept
// as the test's property "lacks"); a declared one is printed with its
// reason (the property "cannot meet").
QStringList RunRetryModes(const ScenarioRow& row, const QList<RetryMode>& modes = {});
// Every mode.
QList<RetryMode> AllRetryModes();
// The texts without those telling an earlier save found stored
// (KeptSaveFoundText, a line of a box of several, or another line of a
// settling telling what it found done), a retry taken for it
// (KeptRetryFoundText), the question asked before a record equal to one
// found standing is stored again (KeptRetry.h) and what 否 tells
// (kNotSavedThisTime, or a click's report of what it stored beside what the
// answers left out, IsAnswersReport): a save that tells one is no failure of
// its own.
QStringList WithoutKeptSavesFound(QStringList texts);
// The questions asked since the mark (run.mark()) whose default is 否
// (askNoByDefault), in order.
QStringList QuestionsSince(PlanRun& run, int mark);
// Whether the text is one of the questions asked before a record equal to
// one found standing is stored again (AnotherEntryQuestion,
// CheckInAgainQuestion, ReviseAgainQuestion).
bool IsStoreAgainQuestion(const QString& text);
// A click's last message after the clerk's answers to those questions,
// naming what it stored and the records his 否 left out (a check-in's
// "已完成登记的客房：202；客房201 王五 本次没有登记"): no failure.
bool IsAnswersReport(const QString& text);
// The whole matrix asked for: the environment variable TAVO_KEEPER_MATRIX
// is set (make test-keeper-matrix sets it to the report file).
bool RetryMatrixRequested();
// One scenario of the whole matrix: RunRetryModes over every mode, the
// modes it lacks appended to the report file TAVO_KEEPER_MATRIX names
// ("lacks <modes>: <scenario>"), and those it declared it cannot meet
// ("cannot meet <mode>: <scenario>: <reason>"). Skips the running test when
// the matrix was not asked for.
void RunRetryMatrix(const ScenarioRow& row);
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
