/*
 * Runs a scenario's save against a server in a temporary folder, breaks chosen requests on the
 * way, and checks that the stored records, the operation log and the totals end as they do without
 * the fault. The client under test talks through a channel that counts its requests and refuses or
 * loses the armed ones. The starting data is built first and copied into the runs that follow; an
 * undisturbed run then gives the request numbers, command words and snapshots the sweeps walk and
 * compare with. Faults are armed after the loading and disarmed after the save, since arming
 * restarts the count. A run installs its services for the whole process, so one must end before
 * the next begins.
 */
#include "tests/support/FaultPlan.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/AppPaths.h"
#include "client/core/Login.h"
#include "client/core/LoginSession.h"
#include "client/core/Timing.h"
#include "server/store/FileSystem.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <iostream>
#include <utility>

namespace hostra::test::faults {

namespace {

// The starting USER.RVL spells this name out as a tag of its own, so a change here has to be made
// there too, or the login in PlanRun fails.
const QString kUser = QStringLiteral("ADMIN");
const QString kPassword = QStringLiteral("pw1");

Timing PlanTiming()
{
    // A loopback connection is ready long before a production tick.
    Timing timing;
    timing.connectTickMs = 20;
    timing.replyTimeoutMs = 10000;
    return timing;
}

// Creates the parent folders first, then replaces the file whole. False when the file cannot be
// opened or the write returns a negative count.
bool WriteGbk(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(tavo::EncodeWireText(text)) >= 0;
}

// The plan's server writes as the real one does, without syncing to the
// disk: what the plan proves is the client's, and a sync per write would
// cost most of its time.
class UnsyncedFileSystem final : public tavo::PosixFileSystem {
public:
    bool syncDir(const QString&) override { return true; }

protected:
    bool syncFile(int) override { return true; }
};

// One instance for the whole process: the servers get a bare pointer to it, and a function-local
// static outlives the runs that hold those servers.
UnsyncedFileSystem& PlanFileSystem()
{
    static UnsyncedFileSystem fs;
    return fs;
}

// Rebuilds the tree file by file, so an empty subfolder is not carried over and an empty source
// succeeds with nothing copied. False at the first file that fails, with the earlier copies left
// in place.
bool CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Plain copies: QFile::copy goes through a temporary file and costs
        // far more on a busy disk.
        QFile in(file);
        QFile out(target);
        // NewOnly makes an existing target a failure, so a copy cannot mix with older data.
        // Comparing the bytes written with the source's size catches a short write.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            out.write(in.readAll()) != in.size())
            return false;
    }
    return true;
}

// An empty text is no number: a snapshot key with nothing after its second bar must not count as
// numbered.
bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// A numbered record's value without the number it carries.
QString WithoutNumber(const QString& value)
{
    // Blanking the number lets two records that differ in nothing else compare equal, which is how
    // a second store of the same record under a new number is found.
    return tavo::TrimBlanks(tavo::ClientTag::SetTagValue(value, QStringLiteral("序号"), QString()));
}

// "database|item" → the values of its records, when every key is a number.
QMap<QString, QMap<QString, int>> NumberedValues(const StoreSnapshot& state)
{
    // Counts how often an item holds the same content. With "X.RVL|A|1" and "X.RVL|A|2" holding
    // equal records apart from their numbers, the entry for "X.RVL|A" has that content with the
    // count 2.
    QMap<QString, QMap<QString, int>> values;
    // One key that is no number takes its whole item out of the result: such records are told
    // apart by name, and equal contents under two names are no double store.
    QSet<QString> other;
    for (auto it = state.begin(); it != state.end(); ++it) {
        const QString item = it.key().section(QLatin1Char('|'), 0, 1);
        if (!AllDigits(it.key().section(QLatin1Char('|'), 2)))
            other.insert(item);
        ++values[item][WithoutNumber(it.value())];
    }
    for (const QString& item : other)
        values.remove(item);
    return values;
}

// Makes a record fit one line of a failure report. A text longer than the limit is cut to it and
// gets the ellipsis on top, so 200 characters become 161.
QString Shorten(const QString& text, int most = 160)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return flat.size() > most ? flat.left(most) + QStringLiteral("…") : flat;
}

// The log differences that are no fault: a record more for each told failure
// of a content the scenario names as logged on every attempt.
QStringList LogDifferences(const QStringList& expected, QStringList actual, const QStringList& attemptLogged,
                           bool told)
{
    QStringList faults;
    for (const QString& line : expected) {
        // Taking the match out makes the comparison count duplicates: two equal lines expected and
        // one found gives one "log lacks". What remains in the list afterwards is the surplus. The
        // order of the lines is not compared.
        if (!actual.removeOne(line))
            faults.append(QStringLiteral("log lacks ") + line);
    }
    for (const QString& line : actual) {
        // The content is the part before the first bar, as FaultScenario::log joins it. Expected
        // "A|x" and found twice, the second is accepted when a failure was told and A is named as
        // logged on every attempt; otherwise it is reported.
        if (told && attemptLogged.contains(line.section(QLatin1Char('|'), 0, 0)))
            continue;
        faults.append(QStringLiteral("log has more: ") + line);
    }
    return faults;
}

}  // namespace

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None: return "none";
    case Fault::Refused: return "refused";
    case Fault::Lost: return "lost reply";
    }
    return "?";
}

// Requests are numbered from 1 starting with the next one. Extra faults and the cut are dropped
// here, so armAlso has to come after this call.
void FaultChannel::arm(int index, Fault fault)
{
    resetCount();
    m_target = index;
    m_fault = fault;
    m_also.clear();
    m_cutFrom = 0;
}

// A second call for the same request number replaces the first. The main fault and the cut win
// over this one when they fall on the same request.
void FaultChannel::armAlso(int index, Fault fault)
{
    m_also.insert(index, fault);
}

// Starts the numbering and the recorded words anew but leaves armed faults in place. Calling it
// between the loading and the save is what makes request 1 the first one of the save.
void FaultChannel::resetCount()
{
    m_count = 0;
    m_fired = false;
    m_alsoFired = 0;
    m_words.clear();
    m_databases.clear();
}

// Counts and notes the request, lets the hook act, then settles on at most one fault, the first
// that applies in the order of the tests below. Refused means the server does not see the request;
// lost means it carries it out and the client gets a timeout instead of the reply.
QString FaultChannel::SendCommand(const QString& request)
{
    ++m_count;
    m_words.append(tavo::GetTagValue(request, tavo::protocol::kCommandTag));
    m_databases.append(tavo::TrimBlanks(tavo::GetTagValue(request, tavo::protocol::arg::kDatabase)));
    if (beforeRequest) {
        // The hook may itself send through this channel, which enters this function again. The
        // outer request and its early reply are put aside and restored afterwards, so the nested
        // call cannot overwrite what sendNow needs for the outer one.
        const QString outer = std::exchange(m_request, request);
        std::optional<QString> outerSent = std::exchange(m_sentNow, std::nullopt);
        beforeRequest(m_count);
        m_request = outer;
        const std::optional<QString> sent = std::exchange(m_sentNow, std::move(outerSent));
        // The hook has already sent this request with sendNow. Its reply is returned as it came:
        // sending again would carry out the request twice. No fault is applied to it.
        if (sent)
            return *sent;
    }
    Fault fault = Fault::None;
    // The cut refuses this request number and those after it, unlike the armed target, which
    // strikes one number. Zero means no cut.
    if (m_cutFrom > 0 && m_count >= m_cutFrom) {
        m_fired = true;
        m_firedFault = Fault::Refused;
        fault = Fault::Refused;
    } else if (m_fault != Fault::None && m_count == m_target) {
        m_fired = true;
        m_firedFault = m_fault;
        fault = m_fault;
    } else if (const auto also = m_also.constFind(m_count); also != m_also.constEnd() && *also != Fault::None) {
        // Counted apart from m_fired, so fired() speaks of the main fault or the cut and not of
        // the additional ones.
        ++m_alsoFired;
        fault = *also;
    }
    // A stretch of refusals that follows an unknown reply. It is spent by requests that no
    // numbered fault has struck, one per request.
    if (fault == Fault::None && m_refuseLeft > 0) {
        --m_refuseLeft;
        fault = Fault::Refused;
    } else if (fault == Fault::None && !m_unknownWord.isEmpty() && m_words.last() == m_unknownWord) {
        // Clearing the word makes this strike once, at the first request with that word. The
        // refusals set here begin with the next request, since the stretch was tested before this
        // branch.
        m_unknownWord.clear();
        m_refuseLeft = m_unknownRefused;
        m_leftUnknown = true;
        fault = m_unknownFault;
    }
    if (fault == Fault::None)
        return m_inner.SendCommand(request);
    if (fault == Fault::Refused)
        return kNoConnectionReply;
    // The server gets the request and its reply is thrown away: the write may stand while the
    // client cannot know it, which is the case the settling reads are for.
    m_inner.SendCommand(request);
    return kTimeoutReply;
}

// The narrower set, of single records. RunMode sweeps these for the retry modes, while the plans
// of two and three faults use the wider IsWriteWord.
bool IsRecordWriteWord(const QString& word)
{
    namespace cmd = tavo::protocol::cmd;
    return word == cmd::kSetRecord || word == cmd::kReplaceRecord || word == cmd::kCreateRecord ||
           word == cmd::kDeleteRecord;
}

const char* RetryModeName(RetryMode mode)
{
    switch (mode) {
    case RetryMode::Reopened: return "window reopened";
    case RetryMode::Restarted: return "program restarted";
    case RetryMode::OtherRecord: return "other record first";
    case RetryMode::EqualRecord: return "a different record equal to the kept one";
    case RetryMode::RemarkChanged: return "the same record with a remark changed";
    }
    return "?";
}

// Meant for the beforeRequest hook: it sends the held request at once, so the hook can do more
// after the server has carried it out and before the client has the reply. A second call, or one
// with no request held, does nothing.
void FaultChannel::sendNow()
{
    if (!m_request.isEmpty() && !m_sentNow)
        m_sentNow = m_inner.SendCommand(m_request);
}

// Besides records this takes in databases, items and files. A write command missing from the list
// would be passed over by the sweeps without a failure, as long as the save sends another that is
// listed.
bool IsWriteWord(const QString& word)
{
    namespace cmd = tavo::protocol::cmd;
    static const QStringList writes{cmd::kCreateDatabase, cmd::kDeleteDatabase, cmd::kCreateItem,
                                    cmd::kDeleteItem,     cmd::kCreateRecord,   cmd::kSetRecord,
                                    cmd::kDeleteRecord,   cmd::kReplaceRecord,  cmd::kUpload,
                                    cmd::kRenameFile,     cmd::kCopyFile};
    return writes.contains(word);
}

// The form "database|item|key" is taken apart again by bar position in NumberedValues and
// RenumberByContent: the first two sections name the item, and the rest is the key even if it
// holds bars.
QString SnapshotKey(const QString& database, const QString& item, const QString& key)
{
    return database + QLatin1Char('|') + item + QLatin1Char('|') + key;
}

// Reads the server's files from the disk, past the protocol, so taking a snapshot sends no request
// and cannot meet a fault. A file that cannot be opened is left out, and its records then show up
// as missing in a comparison.
StoreSnapshot ReadStoreSnapshot(const QString& workDir)
{
    StoreSnapshot state;
    const QDir root(workDir);
    QDirIterator it(workDir, {QStringLiteral("*.rvl"), QStringLiteral("*.RVL"), QStringLiteral("*.Rvl")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative path in upper case with backslashes is the database name, so "sub/a.rvl"
        // becomes "SUB\A.RVL" and two snapshots agree whatever the letter case on the disk.
        QString name = root.relativeFilePath(path).toUpper();
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // The path is relative, so this passes over the user file in the root and not one of the
        // same name in a subfolder.
        if (name == QStringLiteral("USER.RVL"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = tavo::DecodeGbk(file.readAll());
        for (const auto& [item, body] : RecordsOf(text)) {
            if (item == QStringLiteral("库说明"))
                continue;
            // A key met twice in one item keeps the value inserted last, so a snapshot cannot show
            // two records under one key.
            for (const auto& [key, value] : RecordsOf(body))
                state.insert(SnapshotKey(name, item, key), tavo::TrimBlanks(value));
        }
    }
    return state;
}

// Looks for contents held more often than an undisturbed run accounts for. It works on items whose
// keys are numbers, since there a repeated save gets a new number instead of replacing the earlier
// record.
QStringList StoredTwice(const StoreSnapshot& run, const StoreSnapshot& start, const StoreSnapshot& done)
{
    QStringList faults;
    const auto runValues = NumberedValues(run);
    const auto startValues = NumberedValues(start);
    const auto doneValues = NumberedValues(done);
    for (auto item = runValues.begin(); item != runValues.end(); ++item) {
        for (auto value = item.value().begin(); value != item.value().end(); ++value) {
            // Equal records can be legitimate: with one at the start and two after the undisturbed
            // save, two are allowed and a third is reported. A content unknown to both snapshots
            // counts as 0 there, and the test for more than 1 keeps a single new record from being
            // a fault.
            const int allowed =
                std::max(startValues.value(item.key()).value(value.key()), doneValues.value(item.key()).value(value.key()));
            if (value.value() > 1 && value.value() > allowed)
                faults.append(QStringLiteral("stored %1 times in %2: %3")
                                  .arg(value.value())
                                  .arg(item.key(), Shorten(value.key())));
        }
    }
    return faults;
}

// Gives the numbered records of the named items new keys in the order of their content, so two
// snapshots that differ just in how the records were numbered compare equal. The items are named
// without their database, and the rule applies in whichever database they occur.
void RenumberByContent(StoreSnapshot& state, const QStringList& items)
{
    QMap<QString, QStringList> values;
    for (auto it = state.begin(); it != state.end();) {
        const QString item = it.key().section(QLatin1Char('|'), 0, 1);
        if (items.contains(item.section(QLatin1Char('|'), 1)) && AllDigits(it.key().section(QLatin1Char('|'), 2))) {
            // Records are lifted out first and put back after the loop, so a new number cannot
            // overwrite a record still waiting. For "X|A|7" = b and "X|A|3" = a the result is
            // "X|A|1" = a and "X|A|2" = b. Records with other keys stay as they are.
            values[item].append(WithoutNumber(it.value()));
            it = state.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        QStringList sorted = it.value();
        sorted.sort();
        for (int n = 0; n < sorted.size(); ++n)
            state.insert(it.key() + QLatin1Char('|') + QString::number(n + 1), sorted.at(n));
    }
}

// Walks the expected records for missing and changed ones, then the actual ones for surplus. The
// word "extra " at the start of a line is relied on by EndReached and ToldSavedButNotStored, so it
// must change together with them.
QStringList SnapshotDifferences(const StoreSnapshot& expected, const StoreSnapshot& actual)
{
    QStringList lines;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key()))
            lines.append(QStringLiteral("missing ") + it.key() + QStringLiteral(" = ") + Shorten(it.value()));
        else if (actual.value(it.key()) != it.value())
            lines.append(QStringLiteral("differs ") + it.key() + QStringLiteral(": ") + Shorten(actual.value(it.key())) +
                         QStringLiteral(" instead of ") + Shorten(it.value()));
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key()))
            lines.append(QStringLiteral("extra ") + it.key() + QStringLiteral(" = ") + Shorten(it.value()));
    }
    return lines;
}

// Builds a server on a copy of the template, or on a minimal store when none is given, logs in
// over loopback and installs the client's services. m_ready is set last: a failed step returns
// early and leaves ready() false, which callers must ask before use. The tested API goes through
// the channel, while the inspector uses the exchange directly, so its requests are neither counted
// nor disturbed.
PlanRun::PlanRun(const QString& templateDir)
    : m_transport(PlanTiming(), false),
      m_exchange(m_transport),
      m_channel(m_exchange),
      m_api(m_channel, PlanTiming()),
      m_inspector(m_exchange, PlanTiming()),
      m_clock(QDateTime(QDate(2027, 3, 9), QTime(12, 30)))
{
    // A settling read refused is asked again at once: the plan's faults are
    // single requests, not a stretch of time.
    WriteSettleTiming().pauseMs = 0;
    if (!m_dir.isValid())
        return;
    m_workDir = QDir(m_dir.path()).filePath(QStringLiteral("server"));
    QDir().mkpath(m_workDir);
    if (templateDir.isEmpty()) {
        // The minimal store has the one operator the login below needs. Port 0 leaves the choice
        // to the system, so runs side by side do not collide; the port in use is read back from
        // the server when connecting.
        if (!WriteGbk(QDir(m_workDir).filePath(QStringLiteral("USER.RVL")),
                      QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>") +
                          kPassword + QStringLiteral("</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n")) ||
            !WriteGbk(QDir(m_workDir).filePath(QStringLiteral("TAVO.CFG")), QStringLiteral("<端口>0</端口>\r\n")))
            return;
    } else if (!CopyFolder(templateDir, m_workDir)) {
        return;
    }
    m_server = std::make_unique<tavo::ServerRuntime>(m_workDir, QString(), &PlanFileSystem());
    m_server->start();
    if (!m_server->startListening())
        return;
    AppPaths::setRootForTests(QDir(m_dir.path()).filePath(QStringLiteral("client")));
    // Noted before m_keeper is made: the destructor takes a set m_keeper as the sign that there is
    // an outer keeper to put back.
    m_outerKeeper = &ProgramWriteKeeper();
    m_keeper = std::make_unique<WriteKeeper>(keeperPath());
    SetProgramWriteKeeper(m_keeper.get());
    // The login comes before the fixed clock is installed below, because its digest takes today's
    // date and has to agree with the server's clock.
    if (m_exchange.ConnectServer(QStringLiteral("127.0.0.1"), m_server->serverPort()) != 0 ||
        Login(m_exchange, kUser, kPassword) != 0)
        return;
    SetProtocol(&m_api);
    SetCurrentLogin(&m_login);
    SetClock(&m_clock);
    SetParaTexts(&m_paras);
    // The session is cleared before it is filled, so nothing from an earlier run in this process
    // carries over, such as rights the scenario does not expect.
    LoginSession& session = CurrentSession();
    session = LoginSession{};
    session.loginName = kUser;
    session.userName = QStringLiteral("收银员");
    session.dept = QStringLiteral("前台");
    session.rights = QStringLiteral("费用查询\r\n签单记账\r\n");
    m_login.setUserName(session.userName);
    m_ready = true;
}

// Takes the services back out before the members they point to are destroyed. They are set to null
// rather than to earlier values, the keeper excepted, which is why two runs must not overlap.
PlanRun::~PlanRun()
{
    // A run that failed before making its keeper has no outer one noted and must leave the
    // installed one alone.
    if (m_keeper)
        SetProgramWriteKeeper(m_outerKeeper);
    CurrentSession() = LoginSession{};
    SetParaTexts(nullptr);
    SetClock(nullptr);
    SetCurrentLogin(nullptr);
    SetProtocol(nullptr);
    AppPaths::setRootForTests(QString());
    // The client's end is closed before the server goes, and the server goes in the body, ahead of
    // the members, so it no longer works in the temporary folder when that is removed.
    m_transport.closeSocket();
    m_server.reset();
}

// Joins content and remark with a bar. LogDifferences takes the text before the first bar as the
// content, so the order of the two matters.
QStringList FaultScenario::log(PlanRun& run)
{
    QStringList lines;
    for (const MemoryLoginState::LogRecord& record : run.login().log())
        lines.append(record.content + QLatin1Char('|') + record.remark);
    return lines;
}

// Lies under the client root the run sets for AppPaths. The constructor and restartKeeper share
// the path, so a restarted keeper opens the file the earlier one wrote.
QString PlanRun::keeperPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("client/") + WriteKeeper::kFileName);
}

// Stands for closing and starting the program between a save and its retry. The count lets RunMode
// notice a scenario that claims a restart without calling this. The returned reference is good
// until the next restart or the end of the run.
WriteKeeper& PlanRun::restartKeeper()
{
    ++m_keeperRestarts;
    // The assignment below destroys the old keeper, so the outer one is installed in the meantime
    // and the program does not point at a dead object.
    SetProgramWriteKeeper(m_outerKeeper);
    // As the program starts: a file it cannot trust is moved aside and told.
    m_keeper = StartProgramWriteKeeper(keeperPath());
    SetProgramWriteKeeper(m_keeper.get());
    return *m_keeper;
}

// A second clerk's desk on this run's server. Null when the run has no server or the desk could
// not connect and log in, so callers have to check the result. The desk must not outlive the run.
std::unique_ptr<DeskConnection> PlanRun::connectDesk()
{
    if (!m_server)
        return nullptr;
    auto desk = std::make_unique<DeskConnection>(m_server->serverPort());
    return desk->ready() ? std::move(desk) : nullptr;
}

// Logs in a connection of its own without disturbing the run: the run's sink and clock are put
// back before it returns. The desk's services take effect during act.
DeskConnection::DeskConnection(quint16 port)
    : m_transport(PlanTiming(), false), m_exchange(m_transport), m_api(m_channel, PlanTiming())
{
    // The sink installs itself: the run's stays installed until the desk acts.
    tavo::ui::SetMessages(m_runSink);
    // The login digest takes today's date as the server's clock has it, not
    // the run's fixed clock.
    ClockService* const runClock = &Clock();
    SetClock(nullptr);
    m_ready = m_exchange.ConnectServer(QStringLiteral("127.0.0.1"), port) == 0 &&
              Login(m_exchange, kUser, kPassword) == 0;
    SetClock(runClock);
    m_login.setUserName(QStringLiteral("收银员"));
}

DeskConnection::~DeskConnection() { m_transport.closeSocket(); }

// Swaps in the desk's protocol, login, messages and keeper for the length of the work, then puts
// back what was installed, so the run's scenario goes on as before. The session and the clock are
// not swapped: the work runs under the run's own.
void DeskConnection::act(const std::function<void()>& work)
{
    ProtocolApi* const protocol = &Protocol();
    LoginState* const login = &CurrentLogin();
    tavo::ui::MessageSink* const messages = tavo::ui::InstalledMessages();
    WriteKeeper* const keeper = &ProgramWriteKeeper();
    SetProtocol(&m_api);
    SetCurrentLogin(&m_login);
    tavo::ui::SetMessages(&m_sink);
    SetProgramWriteKeeper(&m_keeper);
    work();
    SetProgramWriteKeeper(keeper);
    tavo::ui::SetMessages(messages);
    SetCurrentLogin(login);
    SetProtocol(protocol);
}

// The mark is a position in the sink's list of calls, taken before the step of interest. Questions
// and other kinds of calls are passed over here; QuestionsSince collects the questions.
QStringList PlanRun::messagesSince(int mark) const
{
    QStringList texts;
    for (int i = mark; i < m_sink.calls.size(); ++i)
        if (m_sink.calls.at(i).kind == tavo::ui::RecordingMessageSink::Kind::Message)
            texts.append(m_sink.calls.at(i).text);
    return texts;
}

// A call counts as a question when No is its default answer, which is how the boxes that ask
// before storing again are told from plain messages.
QStringList QuestionsSince(PlanRun& run, int mark)
{
    QStringList texts;
    for (int i = mark; i < run.sink().calls.size(); ++i)
        if (run.sink().calls.at(i).noByDefault)
            texts.append(run.sink().calls.at(i).text);
    return texts;
}

namespace {

// What the undisturbed run left, as the measure for the disturbed ones. start is the store before
// the scenario prepares, acted the one right after the save, done the one after the next action.
// The log and the totals belong to done.
struct Baseline {
    StoreSnapshot start, acted, done;
    QStringList log, totals, shown;
    // The requests of the loading and of the act, and the act's words.
    int loading = 0;
    int n = 0;
    QStringList words;
};

// Takes the snapshot by value and lets the scenario blank or renumber what may rightly differ
// between runs. Both sides of a comparison have to pass through here, or the masked parts would
// show as differences.
StoreSnapshot Masked(FaultScenario& scenario, StoreSnapshot state)
{
    scenario.mask(state);
    return state;
}

// The index counts from 1 as the channel does, the list from 0. An index past the end gives an
// empty word instead of a failure, as when the save ended before that request.
QString Request(int index, const QStringList& words, Fault fault)
{
    return QStringLiteral("request %1 (%2) %3").arg(index).arg(words.value(index - 1), QString::fromUtf8(FaultName(fault)));
}

std::string Where(const char* name, int index, Fault fault, const QStringList& words)
{
    return (QString::fromUtf8(name) + QStringLiteral(", ") + Request(index, words, fault)).toStdString();
}

// Puts the whole list into one failure and lets the test go on, so the remaining runs of a sweep
// still report. An empty list reports nothing.
void Report(const std::string& where, const char* what, const QStringList& faults)
{
    if (faults.isEmpty())
        return;
    ADD_FAILURE() << where << ": " << what << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

// The undisturbed run: the loading, the save and the next action.
bool RunUndisturbed(const ScenarioRow& row, const QString& templateDir, Baseline& base)
{
    // A failure told here makes the sweep pointless: the result is false and the caller stops. The
    // count is restarted twice, so the loading and the save get numbers of their own and the
    // scenario's preparation is in neither.
    PlanRun run(templateDir);
    if (!run.ready()) {
        ADD_FAILURE() << row.name << ": the server did not start";
        return false;
    }
    const std::unique_ptr<FaultScenario> scenario = row.make();
    base.start = Masked(*scenario, run.snapshot());
    scenario->prepare(run);
    int mark = run.mark();
    run.channel().resetCount();
    if (scenario->load(run) != Reported::Done) {
        ADD_FAILURE() << row.name << ": the undisturbed loading told a failure: "
                      << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        return false;
    }
    base.loading = run.channel().count();
    base.shown = scenario->shown(run);
    mark = run.mark();
    run.channel().resetCount();
    const Reported reported = scenario->act(run);
    // Taken before the next action, whose requests must not be counted into the save; otherwise
    // the sweep would arm faults the save cannot reach.
    base.n = run.channel().count();
    base.words = run.channel().words();
    if (reported != Reported::Done) {
        ADD_FAILURE() << row.name << ": the undisturbed save told a failure: "
                      << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        return false;
    }
    Report(row.name, "undisturbed invariants", scenario->invariants(run));
    base.acted = Masked(*scenario, run.snapshot());
    scenario->next(run);
    base.done = Masked(*scenario, run.snapshot());
    base.log = scenario->log(run);
    base.totals = scenario->totals(run);
    // A save without requests leaves nothing to disturb. It is reported, yet the result stays
    // true, and the sweep over zero requests simply does nothing.
    if (base.n == 0)
        ADD_FAILURE() << row.name << ": the save sent no request";
    return true;
}

// The checks right after a disturbed save: its invariants, nothing stored
// twice, nothing reported done that the undisturbed save did otherwise.
void CheckDisturbedSave(FaultScenario& scenario, PlanRun& run, Reported reported, const Baseline& base,
                        const std::string& where)
{
    // Taken before the retry, while the store still shows what the disturbed save alone left
    // behind.
    const StoreSnapshot acted = Masked(scenario, run.snapshot());
    QStringList faults = scenario.invariants(run);
    faults += StoredTwice(acted, base.start, base.acted);
    // The records are compared with the undisturbed ones only when the save claimed success. After
    // a told failure a half-done state is acceptable here, since the retry has yet to complete it;
    // invariants and double stores are checked in both cases.
    if (reported == Reported::Done) {
        // No save reported as done when a step failed.
        for (const QString& line : SnapshotDifferences(base.acted, acted))
            faults.append(QStringLiteral("reported done, yet ") + line);
    }
    Report(where, "after the disturbed save", faults);
}

// The end after the retry and the next action, compared with the
// undisturbed run's.
void CheckEnd(FaultScenario& scenario, PlanRun& run, bool told, const Baseline& base, const std::string& where)
{
    // The end must match exactly, whether or not the save had to be retried. The told flag reaches
    // just the log comparison, where repeated attempts may have left additional lines.
    Report(where, "after the retry, unlike the undisturbed end",
           SnapshotDifferences(base.done, Masked(scenario, run.snapshot())));
    const QStringList totals = scenario.totals(run);
    if (totals != base.totals)
        ADD_FAILURE() << where << ": totals after the retry " << totals.join(QStringLiteral(", ")).toStdString()
                      << " instead of " << base.totals.join(QStringLiteral(", ")).toStdString();
    Report(where, "operation log after the retry",
           LogDifferences(base.log, scenario.log(run), scenario.attemptLogged(), told));
}

// One loading run: request i of the loading disturbed, the act on the
// window as it loaded when it told nothing, and after a told failure the
// window opened again and the act done.
void RunDisturbedLoading(const ScenarioRow& row, const QString& templateDir, const Baseline& base, int index,
                         Fault fault)
{
    // A loading has two acceptable outcomes: it tells the failure, and the window is opened again,
    // or it tells nothing, and then the window has to show and save the same as undisturbed.
    PlanRun run(templateDir);
    if (!run.ready()) {
        ADD_FAILURE() << row.name << ": the server did not start";
        return;
    }
    std::unique_ptr<FaultScenario> scenario = row.make();
    scenario->prepare(run);
    run.channel().arm(index, fault);
    const Reported loaded = scenario->load(run);
    run.channel().disarm();
    const std::string where = (QString::fromUtf8(row.name) + QStringLiteral(", loading ") +
                               Request(index, run.channel().words(), fault))
                                  .toStdString();
    // The undisturbed loading reached this number, so a run that did not get there took another
    // path and proves nothing about the fault. That is reported instead of being passed as good.
    if (!run.channel().fired()) {
        ADD_FAILURE() << where << ": the disturbed loading sent only " << run.channel().count() << " requests";
        return;
    }
    bool told = loaded == Reported::Told;
    if (!told) {
        // Untold, the operator acts on the window as it shows.
        const QStringList shown = scenario->shown(run);
        const int mark = run.mark();
        const Reported reported = scenario->act(run);
        // The save may tell what the loading kept quiet. This leads to the reopening below just as
        // a told loading does.
        told = reported == Reported::Told;
        CheckDisturbedSave(*scenario, run, reported, base, where);
        // A window that differs from the undisturbed one is a fault only if neither the loading
        // nor the save told anything: then the clerk had no sign that he was looking at incomplete
        // data.
        if (!told && shown != base.shown)
            ADD_FAILURE() << where << ": the loading told nothing and the window shows\n  "
                          << shown.join(QStringLiteral("\n  ")).toStdString() << "\ninstead of\n  "
                          << base.shown.join(QStringLiteral("\n  ")).toStdString()
                          << (run.messagesSince(mark).isEmpty() ? "" : "\n(messages at the act: ")
                          << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
    }
    if (told) {
        // The operator closes the window, opens it again and acts.
        scenario.reset();
        // The old scenario is destroyed before the new one is made, so two windows are not open at
        // once. No fault is armed any more, so this loading and save both have to report done.
        scenario = row.make();
        scenario->prepare(run);
        const int mark = run.mark();
        if (scenario->load(run) != Reported::Done || scenario->act(run) != Reported::Done) {
            ADD_FAILURE() << where << ": the window opened again told a failure: "
                          << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
            return;
        }
    }
    scenario->next(run);
    CheckEnd(*scenario, run, told, base, where);
}

// One run of the save with the faults armed.
void RunDisturbedSave(const ScenarioRow& row, const QString& templateDir, const Baseline& base,
                      const std::function<void(FaultChannel&)>& arm, const std::function<std::string(FaultChannel&)>& where)
{
    // The arm callback runs after the loading, so its request numbers count within the save. The
    // where callback runs after the save, because the command words it names are known only then,
    // and before the retry adds more of them.
    PlanRun run(templateDir);
    if (!run.ready()) {
        ADD_FAILURE() << row.name << ": the server did not start";
        return;
    }
    const std::unique_ptr<FaultScenario> scenario = row.make();
    scenario->prepare(run);
    scenario->load(run);
    arm(run.channel());
    const Reported reported = scenario->act(run);
    run.channel().disarm();
    const std::string at = where(run.channel());
    // Asks about the main fault. Further faults that found no request to strike are not a failure
    // here, as the save may have ended before them.
    if (!run.channel().fired()) {
        ADD_FAILURE() << at << ": the disturbed run sent only " << run.channel().count() << " requests";
        return;
    }
    CheckDisturbedSave(*scenario, run, reported, base, at);
    if (reported == Reported::Told)
        scenario->retry(run);
    // The retry's own outcome is not looked at: whether it did its work shows in CheckEnd, where a
    // failed retry leaves records missing.
    scenario->next(run);
    CheckEnd(*scenario, run, reported == Reported::Told, base, at);
}

// The starting data in a folder of the holder and the undisturbed run.
bool Begin(const ScenarioRow& row, const QTemporaryDir& holder, QString& templateDir, Baseline& base)
{
    // The folder lies inside the holder, which must therefore live as long as the runs that copy
    // from it. The scenario that sets up the data is a separate one, so no window state passes
    // into the runs.
    templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    if (!BuildStartingData(row.name, [&row](PlanRun& run) { row.make()->setUp(run); }, templateDir))
        return false;
    return RunUndisturbed(row, templateDir, base);
}

// ---- the retry modes ----

// The end a retry mode must reach: what the saves told done hold, the end
// after the next action, its log and totals.
struct ModeEnd {
    // More than one end can be right for a mode, because a write left unknown may or may not have
    // landed. Records, log and totals are kept together so that a run is compared with one
    // consistent end.
    StoreSnapshot acted, done;
    QStringList log, totals;
};

// The end a save reached: the records as it left them, then after the
// scenario's next record, with the log and the totals.
void TakeEnd(FaultScenario& scenario, PlanRun& run, ModeEnd& end)
{
    // The same order as in RunUndisturbed: the records of the save first, then the next action,
    // then log and totals. Ends taken here and the baseline can therefore stand in for each other.
    end.acted = Masked(scenario, run.snapshot());
    scenario.next(run);
    end.done = Masked(scenario, run.snapshot());
    end.log = scenario.log(run);
    end.totals = scenario.totals(run);
}

// Whether a line of a box tells an earlier save found stored, this retry
// taken for it, or what an earlier save did found done (an employee found
// moved to his new place): any line of a settling that does not tell a
// save found not stored.
bool ToldSavedLine(const QString& line)
{
    // The two endings are cut from the program's own texts, so a rewording there is followed here.
    // They are tried before the words for "not saved", so a line with such an ending counts as
    // saved even if those words occur elsewhere in it.
    const QString saved = KeptSaveFoundText(QString()).mid(kKeptSettledPrefix.size());
    const QString retry = KeptRetryFoundText(QString()).mid(kKeptSettledPrefix.size());
    const QString notSaved = QStringLiteral(" 没有保存");
    return line.startsWith(kKeptSettledPrefix) &&
           (line.endsWith(saved) || line.endsWith(retry) || !line.contains(notSaved));
}

// The clerk was told that an earlier save stands (or that this retry found
// it standing and stored nothing again), in a box of its own or as a line
// of a box telling several.
bool ToldSaved(const QStringList& texts)
{
    // A box that settles several saves has one per line, so the text is split first; one line
    // telling a save found is enough.
    for (const QString& text : texts)
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (ToldSavedLine(line))
                return true;
    return false;
}

bool ToldUnconfirmed(const QStringList& texts)
{
    // Compares whole texts, so a box that holds the sentence along with others does not count.
    return texts.contains(kSaveUnconfirmedNoted) || texts.contains(kSaveUnconfirmedUnnoted);
}

// Every question asked is one of the three texts.
void CheckQuestions(const std::string& where, const QStringList& questions)
{
    // A question outside the known texts would meet an answer the plan chose for another purpose,
    // so the run's outcome could not be judged.
    for (const QString& question : questions)
        if (!IsStoreAgainQuestion(question))
            ADD_FAILURE() << where << ": asked \"" << question.toStdString() << "\", not one of the questions";
}

// The plan's answer to every question the clerk is asked from now on.
void Answer(PlanRun& run, tavo::ui::MsgAnswer answer)
{
    // Replaces the list instead of adding to it, so answers left from an earlier step cannot reach
    // a later question. The list holds 64 answers, one meaning for the whole step.
    run.sink().noByDefaultAnswers = QList<tavo::ui::MsgAnswer>(64, answer);
}

bool CallHook(FaultScenario& scenario, PlanRun& run, RetryMode mode)
{
    // False from a hook means that the scenario does not offer the mode, which the callers keep
    // apart from a failure.
    switch (mode) {
    case RetryMode::Reopened: return scenario.reopen(run);
    case RetryMode::Restarted: return scenario.restart(run);
    case RetryMode::OtherRecord: return scenario.otherRecord(run);
    case RetryMode::EqualRecord: return scenario.equalRecord(run);
    case RetryMode::RemarkChanged: return scenario.remarkChanged(run);
    }
    return false;
}

// An undisturbed run with another record (the other record, or a different
// record equal to the save's): the save, then the other record (otherFirst
// false), or the other record, then the save (otherFirst true: the end when
// the save's write had not landed and its retry came after the other
// record). False when the scenario does not offer it (offered false) or the
// run failed (reported).
bool OtherRecordEnd(const ScenarioRow& row, const QString& templateDir, RetryMode mode, bool otherFirst,
                    ModeEnd& end, bool& offered)
{
    // Set first so that a false result with offered still true means a run that failed and was
    // reported. The caller turns this into 0 and a mode not offered into -1.
    offered = true;
    PlanRun run(templateDir);
    if (!run.ready()) {
        ADD_FAILURE() << row.name << ": the server did not start";
        return false;
    }
    const std::unique_ptr<FaultScenario> scenario = row.make();
    scenario->prepare(run);
    scenario->load(run);
    const auto save = [&] {
        const int mark = run.mark();
        if (scenario->act(run) == Reported::Done)
            return true;
        ADD_FAILURE() << row.name << ": the undisturbed save told a failure: "
                      << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        return false;
    };
    if (!otherFirst && !save())
        return false;
    // With the save first, the mark lies after it, so just what the hook itself made the program
    // tell is judged.
    const int mark = run.mark();
    if (!CallHook(*scenario, run, mode)) {
        offered = false;
        return false;
    }
    const QStringList told = run.messagesSince(mark);
    // No save is pending in an undisturbed run, so a kept save told here, or a question about one,
    // would be wrong. It is reported, and the end is taken all the same.
    if (ToldSaved(told) || ToldUnconfirmed(told) || !QuestionsSince(run, mark).isEmpty())
        ADD_FAILURE() << row.name << ": the undisturbed " << RetryModeName(mode) << " told "
                      << told.join(QStringLiteral(" / ")).toStdString();
    if (otherFirst && !save())
        return false;
    TakeEnd(*scenario, run, end);
    return true;
}

// An undisturbed save of the record with its remark changed: the end when
// the kept save had not landed and the changed retry stored it.
bool ChangedRecordEnd(const ScenarioRow& row, const QString& templateDir, ModeEnd& end, bool& offered)
{
    offered = true;
    PlanRun run(templateDir);
    if (!run.ready()) {
        ADD_FAILURE() << row.name << ": the server did not start";
        return false;
    }
    const std::unique_ptr<FaultScenario> scenario = row.make();
    scenario->prepare(run);
    scenario->load(run);
    // The hook changes the record on the window and the act below stores it. This gives the end
    // for a retry that found the kept save had not landed.
    if (!scenario->remarkChanged(run)) {
        offered = false;
        return false;
    }
    const int mark = run.mark();
    if (scenario->act(run) != Reported::Done) {
        ADD_FAILURE() << row.name << ": the undisturbed save with its remark changed told a failure: "
                      << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString();
        return false;
    }
    TakeEnd(*scenario, run, end);
    return true;
}

// The end a run reached: the first of the ends whose records it holds (for
// the report, the first end when none).
const ModeEnd& EndReached(const QList<ModeEnd>& ends, const StoreSnapshot& state, bool acted)
{
    // Right after a save surplus records are tolerated, as the mode may have stored another one;
    // at the end the snapshots must agree fully. The result refers into the list, which must not
    // be empty and must outlive its use.
    for (const ModeEnd& end : ends) {
        bool holds = true;
        for (const QString& line : SnapshotDifferences(acted ? end.acted : end.done, state))
            holds = holds && (acted && line.startsWith(QStringLiteral("extra ")));
        if (holds)
            return end;
    }
    return ends.first();
}

// Nothing told saved that is not stored: after the clerk was told that a
// save stands, the server holds what the undisturbed save stored (more
// only where the mode saved another record).
QStringList ToldSavedButNotStored(const QList<ModeEnd>& ends, const StoreSnapshot& state, const QString& told)
{
    // Missing and changed records are faults, surplus ones are not. The comparison uses the end
    // nearest to the state, so the report names what is lacking from an outcome that could have
    // been reached.
    QStringList faults;
    for (const QString& line : SnapshotDifferences(EndReached(ends, state, true).acted, state))
        if (!line.startsWith(QStringLiteral("extra ")))
            faults.append(told + QStringLiteral(", yet ") + line);
    return faults;
}

// One mode over every record write of the act left unknown; -1 when the
// scenario does not offer it.
int RunMode(const ScenarioRow& row, const QString& templateDir, const Baseline& base, RetryMode mode)
{
    // Reopening and restarting have a single right end, that of the undisturbed run. The other
    // modes store something else as well or instead, so their ends are taken from undisturbed runs
    // of their own.
    QList<ModeEnd> ends{{base.acted, base.done, base.log, base.totals}};
    if (mode == RetryMode::OtherRecord || mode == RetryMode::EqualRecord) {
        // The save told stored before the other record, or made again
        // after it when its write had not landed.
        ends.clear();
        // The ends in order: the save and then the other record, and the other record and then the
        // save. The second is right when the lost write had not landed and was made again later,
        // which changes the numbering and the order of the log.
        for (const bool otherFirst : {false, true}) {
            ModeEnd end;
            bool offered = true;
            if (!OtherRecordEnd(row, templateDir, mode, otherFirst, end, offered))
                return offered ? 0 : -1;
            ends.append(end);
        }
    } else if (mode == RetryMode::RemarkChanged) {
        ModeEnd end;
        bool offered = true;
        if (!ChangedRecordEnd(row, templateDir, end, offered))
            return offered ? 0 : -1;
        ends.append(end);
    }

    // The number of settling reads decides how many requests after the write must be refused to
    // keep its outcome unknown. With 3 reads and the write at request 5, request 5 is lost and 6,
    // 7 and 8 are refused.
    const int reads = std::max(1, WriteSettleTiming().reads);
    const QString modeName = QString::fromUtf8(RetryModeName(mode));
    int runs = 0;
    int unconfirmed = 0;
    int asked = 0;
    for (int k = 1; k <= base.n; ++k) {
        if (!IsRecordWriteWord(base.words.value(k - 1)))
            continue;
        PlanRun run(templateDir);
        if (!run.ready()) {
            ADD_FAILURE() << row.name << ": the server did not start";
            return runs;
        }
        const std::unique_ptr<FaultScenario> scenario = row.make();
        const bool asks = scenario->asksBeforeStoringAgain();
        scenario->prepare(run);
        scenario->load(run);
        run.channel().arm(k, Fault::Lost);
        for (int j = 1; j <= reads; ++j)
            run.channel().armAlso(k + j, Fault::Refused);
        const int mark = run.mark();
        const Reported reported = scenario->act(run);
        run.channel().disarm();
        const std::string where = (QString::fromUtf8(row.name) + QStringLiteral(", ") + modeName + QStringLiteral(": ") +
                                   Request(k, run.channel().words(), Fault::Lost) +
                                   QStringLiteral(", then %1 requests refused").arg(reads))
                                      .toStdString();
        if (!run.channel().fired()) {
            ADD_FAILURE() << where << ": the disturbed run sent only " << run.channel().count() << " requests";
            continue;
        }
        CheckDisturbedSave(*scenario, run, reported, base, where);
        // The save reached certainty despite the refusals, so there is nothing for a retry to
        // settle. The run is checked like any finished save and is not counted among the runs.
        if (reported == Reported::Done) {
            // Nothing left unknown: told done, and checked as done.
            scenario->next(run);
            CheckEnd(*scenario, run, false, base, where);
            continue;
        }
        ++runs;
        if (ToldUnconfirmed(run.messagesSince(mark)))
            ++unconfirmed;

        // Noted before the hook, since a scenario could return true for a restart without having
        // replaced the keeper. The mode would then test no more than a reopening.
        const int restarts = run.keeperRestarts();
        const int hookMark = run.mark();
        // The other record equal to the kept one is meant: 是. Any other
        // question meets the clerk's 否.
        Answer(run, mode == RetryMode::EqualRecord ? tavo::ui::MsgAnswer::Yes : tavo::ui::MsgAnswer::No);
        if (!CallHook(*scenario, run, mode)) {
            // At the first run that left a write unknown this means the mode is not offered at
            // all. Later on the hook has worked before, so a refusal is a failure of that run.
            if (runs == 1)
                return -1;
            ADD_FAILURE() << where << ": the scenario did not offer the mode this time";
            continue;
        }
        // The Yes was meant for the different record that equals the kept one. From here on a
        // question is about the same save again, where Yes would store it twice.
        Answer(run, tavo::ui::MsgAnswer::No);
        if (mode == RetryMode::Restarted && run.keeperRestarts() == restarts)
            ADD_FAILURE() << where << ": the restart kept the old keeper (run.restartKeeper() not called)";
        QStringList told = run.messagesSince(hookMark);
        QStringList questions = QuestionsSince(run, hookMark);
        // An equal record may be a second, intended one or a repeat, and only the clerk can tell.
        // A scenario that promises to ask must therefore have asked before storing it.
        if (mode == RetryMode::EqualRecord && asks && ToldSaved(told) && questions.isEmpty())
            ADD_FAILURE() << where << ": the record equal to the one told saved was stored without asking: "
                          << told.join(QStringLiteral(" / ")).toStdString();
        // If the mode's own settling already told the save stored and the scenario does not ask,
        // the clerk has no reason to save again, and the store is checked at once. Otherwise he
        // retries, and that retry is checked.
        if (!asks && ToldSaved(told)) {
            Report(where, "after the settling the mode made",
                   ToldSavedButNotStored(ends, Masked(*scenario, run.snapshot()),
                                         QStringLiteral("a settling told it saved")));
        } else {
            // The clerk saves again, as "保存未确认" asked, and answers 否
            // when he is asked whether to store it once more.
            const int retryMark = run.mark();
            const Reported again = scenario->act(run);
            const QStringList retryTold = run.messagesSince(retryMark);
            // A retry may rightly end as not done when it just tells that the kept save stands or
            // asks about it. Texts of that kind are filtered out, and anything left over is a real
            // failure.
            const QStringList retryAsked = QuestionsSince(run, retryMark);
            // Told nothing, or only that the kept save stands (and asked).
            if (again == Reported::Done || WithoutKeptSavesFound(retryTold).isEmpty()) {
                Report(where, "after the retry",
                       ToldSavedButNotStored(ends, Masked(*scenario, run.snapshot()),
                                             QStringLiteral("the retry was told saved")));
            } else {
                ADD_FAILURE() << where << ": the retry told a failure: "
                              << retryTold.join(QStringLiteral(" / ")).toStdString();
            }
            told += retryTold;
            questions += retryAsked;
        }
        CheckQuestions(where, questions);
        asked += questions.isEmpty() ? 0 : 1;
        scenario->next(run);
        const std::string whereEnd =
            told.isEmpty() ? where : where + " (told since the mode: " + told.join(QStringLiteral(" / ")).toStdString() + ")";
        const StoreSnapshot state = Masked(*scenario, run.snapshot());
        // Chosen from the final records, so the log and the totals are then held against that same
        // end and not against a mixture of two.
        const ModeEnd& end = EndReached(ends, state, false);
        Baseline expected = base;
        expected.done = end.done;
        expected.log = end.log;
        expected.totals = end.totals;
        // The double-store check keeps the common start but allows what the reached end holds,
        // since the equal-record mode rightly ends with two like records.
        Report(whereEnd, "at the end", StoredTwice(state, base.start, end.done));
        CheckEnd(*scenario, run, true, expected, whereEnd);
    }
    std::cout << row.name << ", " << RetryModeName(mode) << ": " << runs << " runs after a write left unknown ("
              << unconfirmed << " told \"" << kSaveUnconfirmedTitle.toStdString() << "\", " << asked
              << " asked before storing again)" << std::endl;
    return runs;
}

}  // namespace

// For a test of one mode. The result is the number of runs that told a failure, 0 when the
// baseline failed, and -1 when the scenario does not offer the mode.
int RunRetryMode(const ScenarioRow& row, RetryMode mode)
{
    QTemporaryDir holder;
    QString templateDir;
    Baseline base;
    if (!Begin(row, holder, templateDir, base))
        return 0;
    return RunMode(row, templateDir, base, mode);
}

QList<RetryMode> AllRetryModes()
{
    return {std::begin(kRetryModes), std::end(kRetryModes)};
}

namespace {

// The modes asked for (the classic three when none), and those of them the
// scenario declares it cannot meet, with their reasons.
QList<RetryMode> ModesAsked(const QList<RetryMode>& modes)
{
    // An empty list stands for the default choice, not for no modes.
    return modes.isEmpty() ? QList<RetryMode>(std::begin(kClassicRetryModes), std::end(kClassicRetryModes)) : modes;
}

QList<QPair<RetryMode, QString>> Declared(const ScenarioRow& row, const QList<RetryMode>& modes)
{
    QList<QPair<RetryMode, QString>> declared;
    // The scenario is made just to be asked; it needs no server. An empty reason means the mode
    // can be met.
    const std::unique_ptr<FaultScenario> scenario = row.make();
    for (const RetryMode mode : modes)
        if (const QString why = scenario->cannotMeet(mode); !why.isEmpty())
            declared.append({mode, why});
    return declared;
}

}  // namespace

// Runs the modes over one shared baseline and returns those the scenario should offer and does
// not. Modes it declares it cannot meet are skipped and recorded with their reasons, apart from
// the lacking ones. An empty result also follows when the baseline failed, which is then already
// reported.
QStringList RunRetryModes(const ScenarioRow& row, const QList<RetryMode>& modes)
{
    const QList<RetryMode> asked = ModesAsked(modes);
    const QList<QPair<RetryMode, QString>> declared = Declared(row, asked);
    QStringList cannot;
    for (const auto& [mode, why] : declared) {
        cannot.append(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(RetryModeName(mode)), why));
        std::cout << row.name << ": cannot meet " << RetryModeName(mode) << ": " << why.toStdString() << std::endl;
    }
    if (!cannot.isEmpty())
        ::testing::Test::RecordProperty("cannot meet", cannot.join(QStringLiteral("; ")).toStdString());
    QTemporaryDir holder;
    QString templateDir;
    Baseline base;
    if (!Begin(row, holder, templateDir, base))
        return {};
    QStringList lacks;
    for (const RetryMode mode : asked) {
        if (std::any_of(declared.cbegin(), declared.cend(), [&](const auto& d) { return d.first == mode; }))
            continue;
        if (RunMode(row, templateDir, base, mode) < 0)
            lacks.append(QString::fromUtf8(RetryModeName(mode)));
    }
    if (!lacks.isEmpty()) {
        std::cout << row.name << ": lacks " << lacks.join(QStringLiteral(", ")).toStdString() << std::endl;
        ::testing::Test::RecordProperty("lacks", lacks.join(QStringLiteral(", ")).toStdString());
    }
    return lacks;
}

bool IsStoreAgainQuestion(const QString& text)
{
    // The three questions, whatever they name (KeptRetry.h).
    static const QRegularExpression questions(
        QStringLiteral("^(上次未确认的.+已经保存（操作员：.*）。本次是否(另记一笔|再修改一次)？|.+已经入住客房.+。本次是否仍然登记入住？)$"));
    // The pattern is anchored at both ends, so a question with further text around it does not
    // pass. The object is static to compile the pattern once.
    return questions.match(text).hasMatch();
}

bool IsAnswersReport(const QString& text)
{
    // A check-in's last message after the clerk's answers: the rooms it
    // checked in beside the guests his 否 left out (CheckInCommit.h).
    static const QRegularExpression part(QStringLiteral("^(已完成登记的客房：[^；]*|客房\\S+ .+ 本次没有登记)$"));
    // One foreign part makes the whole text something else. An empty text splits into one empty
    // part that matches nothing, so it is not taken for a report.
    const QStringList parts = text.split(QStringLiteral("；"));
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString& p) { return part.match(p).hasMatch(); });
}

QStringList WithoutKeptSavesFound(QStringList texts)
{
    // What remains are the messages that tell something other than a kept save found, the clerk's
    // answers or a question. A box goes out only if each of its lines tells a saved one: a single
    // line about a save not stored keeps the whole box.
    texts.removeIf([](const QString& text) {
        if (text == kNotSavedThisTime || IsStoreAgainQuestion(text) || IsAnswersReport(text))
            return true;
        // A box of several lines: each tells a save found stored.
        const QStringList lines = text.split(QLatin1Char('\n'));
        return std::all_of(lines.cbegin(), lines.cend(), ToldSavedLine);
    });
    return texts;
}

bool RetryMatrixRequested()
{
    // The variable both switches the matrix on and may name the report; unset and empty both mean
    // not asked.
    return !qEnvironmentVariableIsEmpty("TAVO_KEEPER_MATRIX");
}

void RunRetryMatrix(const ScenarioRow& row)
{
    if (!RetryMatrixRequested())
        GTEST_SKIP() << "keeper-matrix-not-asked: the whole matrix runs with make test-keeper-matrix";
    const QList<RetryMode> modes = AllRetryModes();
    const QStringList lacks = RunRetryModes(row, modes);
    const QString report = qEnvironmentVariable("TAVO_KEEPER_MATRIX");
    // A value such as "1" switches the matrix on without a report. Only an absolute path names a
    // file, since the working directory of a test program is not certain.
    if (!QFileInfo(report).isAbsolute())
        return;
    QString lines;
    if (!lacks.isEmpty())
        lines += QStringLiteral("lacks %1: %2\n").arg(lacks.join(QStringLiteral(", ")), QString::fromUtf8(row.name));
    for (const auto& [mode, why] : Declared(row, modes))
        lines += QStringLiteral("cannot meet %1: %2: %3\n")
                     .arg(QString::fromUtf8(RetryModeName(mode)), QString::fromUtf8(row.name), why);
    // Nothing lacking and nothing declared leaves no line, so the report speaks just of scenarios
    // that fall short.
    if (lines.isEmpty())
        return;
    // The scenario's lines, appended whole: the matrix's programs run side by side.
    QFile file(report);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(lines.toUtf8());
}

bool BuildStartingData(const char* name, const std::function<void(PlanRun&)>& setUp, const QString& into)
{
    // Runs on the minimal store, since no template is given. The result must go into a folder
    // without these files, as CopyFolder refuses to overwrite.
    PlanRun run;
    if (!run.ready()) {
        ADD_FAILURE() << name << ": the server for the starting data did not start";
        return false;
    }
    setUp(run);
    // This looks at the whole current test, so a failure reported before the setup stops it too.
    // Half-built data would make later comparisons meaningless.
    if (::testing::Test::HasFailure())
        return false;
    if (!CopyFolder(run.workDir(), into)) {
        ADD_FAILURE() << name << ": the starting data cannot be copied";
        return false;
    }
    return true;
}

namespace {

// Whether the row's part runs the sweep's i-th step (from 1).
bool InPart(const ScenarioRow& row, int i)
{
    // Shares the steps out in turn. With 3 parts, part 0 runs steps 1, 4 and 7, and part 1 runs 2,
    // 5 and 8; part counts from 0. One part or fewer means the whole sweep.
    return row.parts <= 1 || (i - 1) % row.parts == row.part;
}

}  // namespace

int RunFaultPlan(const ScenarioRow& row)
{
    // The starting data, built once and copied for every run.
    QTemporaryDir holder;
    // Disturbs the save at each of its requests in turn, refused and lost in separate runs. With 3
    // requests at the loading and 5 at the save, an undivided row makes 6 + 10 = 16 disturbed
    // runs, each on a fresh copy of the data.
    QString templateDir;
    Baseline base;
    if (!Begin(row, holder, templateDir, base))
        return base.n;

    const int n = base.n;
    std::cout << row.name << ": N = " << n;
    if (base.loading > 0)
        std::cout << ", loading " << base.loading;
    std::cout << std::endl;
    ::testing::Test::RecordProperty("requests", n);
    // The loading is not divided among the parts; the first takes it whole, so it is neither
    // repeated nor left out.
    if (row.part == 0)
        for (int i = 1; i <= base.loading; ++i)
            for (const Fault fault : {Fault::Refused, Fault::Lost})
                RunDisturbedLoading(row, templateDir, base, i, fault);
    for (int i = 1; i <= n; ++i) {
        if (!InPart(row, i))
            continue;
        for (const Fault fault : {Fault::Refused, Fault::Lost}) {
            RunDisturbedSave(
                row, templateDir, base, [&](FaultChannel& channel) { channel.arm(i, fault); },
                [&](FaultChannel& channel) { return Where(row.name, i, fault, channel.words()); });
        }
    }
    return n;
}

int RunTwoFaultPlan(const ScenarioRow& row)
{
    QTemporaryDir holder;
    QString templateDir;
    Baseline base;
    // Loses the reply to a write and refuses one request of the recovery that follows, moving the
    // refusal forward a step per run. Returns the number of such runs, 0 when the baseline failed.
    if (!Begin(row, holder, templateDir, base))
        return 0;
    namespace cmd = tavo::protocol::cmd;
    int runs = 0;
    int write = 0;
    for (int k = 1; k <= base.n; ++k) {
        // The increment is reached only for a write, because the first condition ends the test
        // otherwise. So write numbers the writes, not the requests, and the parts share those; it
        // counts writes of other parts as well.
        if (!IsWriteWord(base.words.value(k - 1)) || !InPart(row, ++write))
            continue;
        // The recovery refused request by request: the settling read, its
        // repeats, and the first request after it.
        for (int j = k + 1; j <= k + 4; ++j) {
            ++runs;
            QString refused;
            RunDisturbedSave(
                row, templateDir, base,
                [&](FaultChannel& channel) {
                    channel.arm(k, Fault::Lost);
                    channel.armAlso(j, Fault::Refused);
                },
                [&](FaultChannel& channel) {
                    // Taken out of the run by the naming callback, which is called after the save,
                    // while the words are still those of the save. If the run ended early this
                    // stays empty.
                    refused = channel.words().value(j - 1);
                    return Where(row.name, k, Fault::Lost, channel.words()) + ", then " +
                           Request(j, channel.words(), Fault::Refused).toStdString();
                });
            // Once the refused request was no read of a record, the recovery was over, and a later
            // refusal would no longer disturb it. So 1 to 4 runs are made for a write.
            if (refused != cmd::kReadRecord)
                break;
        }
    }
    std::cout << row.name << ": " << runs << " two-fault runs" << std::endl;
    ::testing::Test::RecordProperty("two-fault runs", runs);
    // Counts over all parts, so a part that got no write of its own does not fail; a save without
    // writes does.
    if (write == 0)
        ADD_FAILURE() << row.name << ": the save sent no write";
    return runs;
}

int RunThreeFaultPlan(const ScenarioRow& row, const QList<int>& writeSample)
{
    QTemporaryDir holder;
    QString templateDir;
    Baseline base;
    // Three consecutive requests are disturbed for a write: its reply is lost, the next request
    // refused, and the reply to the one after that lost too. The sample picks writes by their
    // number from 1; an empty one takes them all.
    if (!Begin(row, holder, templateDir, base))
        return 0;
    int runs = 0;
    int write = 0;
    int sampled = 0;
    for (int k = 1; k <= base.n; ++k) {
        if (!IsWriteWord(base.words.value(k - 1)))
            continue;
        ++write;
        if (!writeSample.isEmpty() && !writeSample.contains(write))
            continue;
        // Parts divide the sampled writes, not all of them, so the work stays even. With the
        // sample 2 and 5 and two parts, part 0 runs write 2 and part 1 write 5.
        if (!InPart(row, ++sampled))
            continue;
        ++runs;
        RunDisturbedSave(
            row, templateDir, base,
            [&](FaultChannel& channel) {
                channel.arm(k, Fault::Lost);
                channel.armAlso(k + 1, Fault::Refused);
                channel.armAlso(k + 2, Fault::Lost);
            },
            [&](FaultChannel& channel) {
                return Where(row.name, k, Fault::Lost, channel.words()) + ", then " +
                       Request(k + 1, channel.words(), Fault::Refused).toStdString() + ", then " +
                       Request(k + 2, channel.words(), Fault::Lost).toStdString();
            });
    }
    std::cout << row.name << ": " << runs << " three-fault runs" << std::endl;
    ::testing::Test::RecordProperty("three-fault runs", runs);
    // Catches a sample whose numbers lie beyond the writes the save sends, which would otherwise
    // pass without a single run.
    if (sampled == 0)
        ADD_FAILURE() << row.name << ": the sample names no write of the save";
    return runs;
}

// GoogleTest finds this by its name in the namespace of the type and prints the row with it
// instead of its raw bytes. Parts are shown from 1.
void PrintTo(const ScenarioRow& row, std::ostream* os)
{
    *os << row.name;
    if (row.parts > 1)
        *os << ", part " << row.part + 1 << " of " << row.parts;
}

// The part has to be in the name, because rows of one scenario would otherwise give the same test
// name, which GoogleTest rejects. The second of three parts ends in "Part2Of3".
std::string ScenarioTestName(const ::testing::TestParamInfo<ScenarioRow>& info)
{
    const ScenarioRow& row = info.param;
    if (row.parts <= 1)
        return CamelCaseName(row.name);
    return CamelCaseName(row.name) + "Part" + std::to_string(row.part + 1) + "Of" + std::to_string(row.parts);
}

// GoogleTest takes only letters, digits and underscores in the name of a parameter. Other
// characters are dropped and the next letter is raised, so "check in, cash" becomes "CheckInCash".
// Names that differ just in dropped characters come out equal.
std::string CamelCaseName(const char* name)
{
    std::string id;
    bool upper = true;
    for (const char* c = name; *c; ++c) {
        // The cast is needed because the character functions are undefined for negative values,
        // which bytes of UTF-8 text can be where char is signed. The limit of 128 then keeps the
        // result plain ASCII in whatever locale.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch < 128 && std::isalnum(ch)) {
            id += upper ? char(std::toupper(ch)) : char(ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return id;
}

}  // namespace hostra::test::faults
