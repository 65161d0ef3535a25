// Request framing, the dispatcher and the channel events, over fake channels.
#include "tests/server/core/CoreFixture.h"
#include "server/core/AccessPolicy.h"
#include "server/core/CommandContext.h"
#include "shared/protocol/ProtocolWords.h"

#include <QRegularExpression>
#include <stdexcept>

namespace tavo::test {
namespace {

using Dispatcher = CoreFixture;

// Drives a ServerCore through fake channels and compares the reply text, the log lines and the
// channel state that come out. Most tests connect a channel, push request text in with Arrive or
// raw bytes with DataArrival, and read the answer from Take or the fake's counters. Handlers in
// the command table, the send limit, the access policy and the config are changed on the running
// core to reach the rarer paths. The Turns tests also replace the clock and the callback for later
// looks, so the holding of requests is stepped by hand.
const QString kRefusal = QStringLiteral("<ERROR>请重新登录！</ERROR>\r\n");
// Body of the time reply. The literal matches only while the fixture's time of day stands still at
// 09:05:03, the same moment the peer-close log line shows.
const QString kTime = QStringLiteral("<当前时间>09:05:03</当前时间>\r\n");

TEST_F(Dispatcher, BeforeLoginAnyOtherCommandGetsTheOneLineRefusalInsideTheWrapper)
{
    Connect();
    Arrive(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:005")));
    // The wrapper adds no line break of its own: the one inside it belongs to the refusal.
    EXPECT_EQ(io[0].written, EncodeWireText(QStringLiteral("<CmdID:005>") + kRefusal + QStringLiteral("</CmdID:005>")));
    EXPECT_TRUE(core->channel(0).userName.isEmpty());
    // QStringList::contains compares whole entries, so the completion line further down, without
    // 登录前, has to be logged in addition to this one.
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("登录前通道0读取时间命令完成")));
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("通道0开始执行命令:CmdID:005")));
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("通道0读取时间命令完成")));
}

TEST_F(Dispatcher, TwoRequestsInOneArrivalAreAnsweredInOrderEachInItsWrapper)
{
    ConnectAs(QStringLiteral("USER"));
    // Both requests are joined before they are sent, so one DataArrival has to answer two of them
    // without a further arrival to push it.
    Arrive(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:001")) +
           Request(QStringLiteral("读取日期"), {}, QStringLiteral("CmdID:002")));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime) +
                          Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n")));
    EXPECT_TRUE(core->channel(0).inputBuffer.isEmpty());
}

TEST_F(Dispatcher, ARequestArrivingInThreePiecesRunsOnceWhenComplete)
{
    ConnectAs(QStringLiteral("USER"));
    const QByteArray bytes = EncodeWireText(Request(QStringLiteral("读取时间")));
    // Both cuts fall inside two-byte characters: the lead byte waits for its trail.
    const qsizetype a = 2;
    // The match starts at the one-byte '<', so adding 2 steps over it and the first byte of 命. The
    // first cut, at 2, does the same at the very start of the request.
    const qsizetype b = bytes.indexOf(EncodeWireText(u"<命令流水号>")) + 2;
    // If the byte before a cut were plain ASCII, the cut would lie between characters and the test
    // would pass without trying a split one.
    ASSERT_GE(quint8(bytes[a - 1]), 0x80);
    ASSERT_GE(quint8(bytes[b - 1]), 0x80);
    core->DataArrival(0, bytes.left(a));
    EXPECT_TRUE(io[0].written.isEmpty());
    core->DataArrival(0, bytes.mid(a, b - a));
    EXPECT_TRUE(io[0].written.isEmpty());
    core->DataArrival(0, bytes.mid(b));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime));
    // The finished request must be gone from the buffer: a stray line break finds nothing left to
    // run again.
    Arrive(QStringLiteral("\r\n"));
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(Dispatcher, AStreamFedByteByByteIsAnsweredAsIfItCameWhole)
{
    ConnectAs(QStringLiteral("USER"));
    // The noise ends with the first two characters of the opening tag. The search must still find
    // the whole <命令> that follows directly after this false start.
    const QByteArray stream = EncodeWireText(QStringLiteral("噪音<命") + Request(QStringLiteral("读取时间")) +
                                             Request(QStringLiteral("读取日期"), {}, QStringLiteral("CmdID:002")));
    // With one byte to an arrival, each two-byte character is split and the buffer is searched at
    // every possible partial state.
    for (const char byte : stream)
        core->DataArrival(0, QByteArray(1, byte));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime) +
                          Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n")));
    // A request runs as soon as its serial line is complete; the line break
    // after it waits to be dropped with the next request.
    EXPECT_EQ(core->channel(0).inputBuffer, QStringLiteral("\r\n"));
}

TEST_F(Dispatcher, TextBeforeTheFirstRequestIsDropped)
{
    ConnectAs(QStringLiteral("USER"));
    Arrive(QStringLiteral("garbage 垃圾\r\n") + Request(QStringLiteral("读取时间")));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime));
    // The line break after the serial came in the same arrival here, so nothing stays behind,
    // unlike in the byte by byte case.
    EXPECT_TRUE(core->channel(0).inputBuffer.isEmpty());
}

TEST_F(Dispatcher, RepliesWithoutSerialHaveNoWrapperAndUnknownWordsOnlyTheWrapper)
{
    ConnectAs(QStringLiteral("USER"));
    // An empty serial leaves the reply body bare, with neither an opening nor a closing wrapper.
    Arrive(Request(QStringLiteral("读取时间"), {}, QString()));
    EXPECT_EQ(Take(), kTime);
    Arrive(Request(QStringLiteral("没有的命令"), {}, QStringLiteral("CmdID:002")));
    EXPECT_EQ(Take(), QStringLiteral("<CmdID:002></CmdID:002>"));
    // A word whose handler is not installed is served like an unknown one.
    core->commands().setHandler(QStringLiteral("读取时间"), {});
    Arrive(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:003")));
    EXPECT_EQ(Take(), QStringLiteral("<CmdID:003></CmdID:003>"));
}

TEST_F(Dispatcher, StatusLinesCutLongWordsAndSerialsButTheReplyCarriesTheWholeSerial)
{
    Connect();
    // 306 characters in all. The log shows the first 200 and an ellipsis, while the reply wrapper
    // must repeat all 306, since the client matches the tag it sent.
    const QString serial = QStringLiteral("CmdID:") + QString(300, QLatin1Char('9'));
    const QString word = QString(250, QChar(0x5B57));  // 字 × 250: no command
    const QString cutSerial = serial.left(200) + QChar(0x2026);
    const QString cutWord = word.left(200) + QChar(0x2026);
    // Setting userName is enough to switch the same connection between the two states, so no
    // second login is needed.
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "before login");
        core->channel(0).userName = loggedIn ? QStringLiteral("USER") : QString();
        io[0].written.clear();
        // Only lines after this mark are looked at. The first pass logs a 登录前 line for the same
        // word, which would otherwise spoil the second pass, where it must be absent.
        const qsizetype before = SystemLog().size();
        Arrive(Request(word, {}, serial));
        EXPECT_TRUE(Take().startsWith(QLatin1Char('<') + serial + QLatin1Char('>')));
        const QStringList lines = SystemLog().mid(before);
        EXPECT_TRUE(lines.contains(QStringLiteral("通道0开始执行命令:") + cutSerial));
        EXPECT_TRUE(lines.contains(QStringLiteral("通道0") + cutWord + QStringLiteral("命令完成")));
        EXPECT_EQ(lines.contains(QStringLiteral("登录前通道0") + cutWord + QStringLiteral("命令完成")), !loggedIn);
        // The longest lines expected come to 211 characters: 登录前通道0 is 6, the cut word 201 and
        // 命令完成 4. The bound of 240 leaves a little room but would catch an uncut word or serial.
        for (const QString& line : lines)
            EXPECT_LE(line.size(), 240);
    }
    // Short ones stay whole.
    Arrive(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:7")));
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("通道0开始执行命令:CmdID:7")));
    // Exactly 200 characters is the longest text that passes unchanged and without the ellipsis.
    EXPECT_EQ(ServerCore::LoggedWord(QString(200, QLatin1Char('x'))), QString(200, QLatin1Char('x')));
}

TEST_F(Dispatcher, ARequestQueuedBehindTooManyUnsentRepliesBreaksTheChannel)
{
    ConnectAs(QStringLiteral("USER"));
    ConnectAs(QStringLiteral("OTHER"), 1);
    // The limit is held against what already waits unsent when a request is about to run, not
    // against that amount plus the new reply. With 1000 waiting, the 5000 characters below still
    // go out.
    core->setSendLimit(1000);
    // A single reply larger than the limit goes out whole.
    core->commands().setHandler(QStringLiteral("读取日期"),
                                [](CommandContext& ctx) { ctx.send(QString(5000, QLatin1Char('d'))); });
    io[0].pending = 1000;  // at the limit, not beyond it
    Arrive(Request(QStringLiteral("读取日期")));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), QString(5000, QLatin1Char('d'))));
    EXPECT_EQ(io[0].aborts, 0);

    // Beyond it, the next request is not answered and the channel goes.
    io[0].pending = 1001;
    // Two requests arrive, and neither may be answered: the break also throws away what is still
    // in the input buffer.
    Arrive(Request(QStringLiteral("读取时间")) + Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:002")));
    EXPECT_TRUE(io[0].written.isEmpty());
    // This break is counted as an abort, whereas the receive limit and a socket error, tested
    // further down, are counted as closes.
    EXPECT_EQ(io[0].aborts, 1);
    EXPECT_EQ(core->channel(0).state(), ChannelState::Closed);
    EXPECT_TRUE(core->channel(0).userName.isEmpty());
    EXPECT_TRUE(core->channel(0).inputBuffer.isEmpty());
    const QStringList lines = ChannelLog();
    // The next check indexes from the end of the list, and QList::at needs a valid index, so too
    // short a log has to stop the test here.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("发送数据超出缓冲上限，连接中断"));
    EXPECT_EQ(lines.last(), QStringLiteral("连接强制中断于："));
    EXPECT_TRUE(SystemLog().contains(QStringLiteral("通道0发送数据超出缓冲上限，连接中断")));

    // Another channel is served as before.
    EXPECT_EQ(Ask(QStringLiteral("读取时间"), {}, 1), Wrapped(QStringLiteral("CmdID:001"), kTime));
    EXPECT_EQ(ServerCore::kDefaultSendLimit, 32 * 1024 * 1024);
}

TEST_F(Dispatcher, ARequestWithoutCommandWordIsDroppedAndTheRestWaitsForTheNextArrival)
{
    ConnectAs(QStringLiteral("USER"));
    // The request with an empty word and a good one come together. Dropping the first ends the
    // work for this arrival, so the second stays in the buffer unanswered.
    Arrive(QStringLiteral("<命令></命令>\r\n<命令流水号>CmdID:001</命令流水号>\r\n") + Request(QStringLiteral("读取时间")));
    EXPECT_TRUE(Take().isEmpty());
    // An arrival without a single byte is enough to make the core look at its buffer again.
    Arrive(QString());
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime));
}

TEST_F(Dispatcher, CommandAndSerialOfAHugeRequestAreStillRead)
{
    ConnectAs(QStringLiteral("USER"));
    // The filler alone is longer than kMaxLookupLength, so the request exceeds that length
    // wherever its fields stand.
    const QString filler(kMaxLookupLength + 10, QLatin1Char('x'));
    Arrive(Request(QStringLiteral("读取时间"), {{QStringLiteral("填充"), filler}}, QStringLiteral("CmdID:077")));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:077"), kTime));
}

TEST_F(Dispatcher, AFailingHandlerStillGetsItsClosingWrapperAndTheChannelGoesOn)
{
    ConnectAs(QStringLiteral("USER"));
    // The handler throws after it has already sent something. That text cannot be taken back, so
    // the reply is the partial text in a complete wrapper, and the second request of the same
    // arrival still runs.
    core->commands().setHandler(QStringLiteral("读取时间"), [](CommandContext& ctx) {
        ctx.send(QStringLiteral("partial"));
        throw std::runtime_error("disk on fire");
    });
    Arrive(Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:001")) +
           Request(QStringLiteral("读取日期"), {}, QStringLiteral("CmdID:002")));
    EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), QStringLiteral("partial")) +
                          Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n")));
    // The log line joins the command word and the exception's what() text, so the handler's own
    // message reaches the channel log.
    EXPECT_TRUE(ChannelLog().contains(QStringLiteral("命令执行失败:读取时间 disk on fire")));
    // A guard left above zero would make later arrivals count it down instead of running their
    // requests, as the next test shows.
    EXPECT_EQ(core->channel(0).guardCounter, 0);
}

TEST_F(Dispatcher, AnArrivalDuringARunningRequestOnlyCountsTheGuardDown)
{
    ConnectAs(QStringLiteral("USER"));
    int runs = 0;
    core->commands().setHandler(QStringLiteral("读取日期"), [&](CommandContext& ctx) {
        ++runs;
        // Only the first run sends the further arrival. Otherwise each run would queue another
        // CmdID:002 and the loop would not end.
        if (runs == 1) {
            EXPECT_EQ(ctx.channel.guardCounter, 3000);
            // A further arrival of the same channel while this request runs.
            core->DataArrival(0, EncodeWireText(Request(QStringLiteral("读取日期"), {}, QStringLiteral("CmdID:002"))));
            // The nested arrival took one off the guard and left its request in the buffer. It did
            // not enter the handler a second time.
            EXPECT_EQ(ctx.channel.guardCounter, 2999);
            EXPECT_EQ(runs, 1);
        }
        ctx.send(QString::number(runs));
    });
    Arrive(Request(QStringLiteral("读取日期"), {}, QStringLiteral("CmdID:001")));
    // The second run happens after the first handler has returned but still within the one Arrive
    // call, which is why the two replies do not interleave.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Take(), QStringLiteral("<CmdID:001>1</CmdID:001><CmdID:002>2</CmdID:002>"));
}

TEST(CommandTable, OneRowPerCommandWordInTheProtocolsOrderEachWithItsHandler)
{
    const CommandTable table;
    QStringList words;
    for (const CommandSpec& row : table.rows()) {
        SCOPED_TRACE(row.word.toStdString());
        words << row.word;
        EXPECT_TRUE(row.handler);
        // The addresses are compared, so find has to return the table's own row and not a copy of
        // it.
        EXPECT_EQ(table.find(row.word), &row);
        // A command the policy may refuse has its own refusal and log line.
        EXPECT_EQ(row.refusal.isEmpty(), row.fileArguments.isEmpty());
        EXPECT_EQ(row.refusalLog.isEmpty(), row.fileArguments.isEmpty());
        // Just these two words may run before login; any other row opened by mistake fails here.
        EXPECT_EQ(row.openBeforeLogin, row.word == QStringLiteral("用户清单") || row.word == QStringLiteral("登录"));
    }
    // Comparing whole lists catches a missing word, a doubled one and a wrong order alike.
    EXPECT_EQ(words, protocol::CommandWords());
    EXPECT_EQ(table.find(QStringLiteral("没有的命令")), nullptr);
}

// Stands in for a real policy: it notes each word it is asked about, then turns down 读取记录 and lets
// the rest through. A policy that refuses sends the reply itself, and the dispatcher still puts
// the wrapper around it.
class RefuseRecordReads : public AccessPolicy {
public:
    bool permit(CommandContext& ctx, const CommandSpec& spec) override
    {
        seen.append(spec.word);
        if (spec.word != QStringLiteral("读取记录"))
            return true;
        ctx.send(QStringLiteral("refused"));
        return false;
    }
    QStringList seen;
};

TEST_F(Dispatcher, TheAccessPolicyCanRefuseACommandBeforeItsHandlerRuns)
{
    RefuseRecordReads policy;
    // The core is given the address of a local object, so no request may be sent to it after this
    // test body ends.
    core->setAccessPolicy(&policy);
    ConnectAs(QStringLiteral("USER"));
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{QStringLiteral("库文件名"), QStringLiteral("a.rvl")}}),
              Wrapped(QStringLiteral("CmdID:001"), QStringLiteral("refused")));
    EXPECT_EQ(Ask(QStringLiteral("读取时间")), Wrapped(QStringLiteral("CmdID:001"), kTime));
    EXPECT_EQ(policy.seen, (QStringList{QStringLiteral("读取记录"), QStringLiteral("读取时间")}));
    // filter finds the word anywhere in a line, so an empty result means nothing about the command
    // reached the channel log.
    EXPECT_TRUE(ChannelLog().filter(QStringLiteral("读取记录")).isEmpty());
}

TEST_F(Dispatcher, AConnectionStartsWithAnEmptyBufferWhateverTheLastOneLeft)
{
    // The first client leaves an unfinished request and a pending lead byte,
    // then is broken off or closes by itself.
    for (const bool broken : {true, false}) {
        io[0] = FakeChannel();
        ConnectAs(QStringLiteral("USER"));
        // What is left is a command without its serial line, plus 0xD6, the first half of the GBK
        // pair D6 D0.
        core->DataArrival(0, EncodeWireText(QStringLiteral("<命令>读取日期</命令>\r\n")) + QByteArray("\xD6"));
        if (broken) {
            core->breakChannel(0);
            EXPECT_TRUE(core->channel(0).inputBuffer.isEmpty());
        } else {
            // A close by the peer takes effect only at the tick, so onIdleTick has to run before
            // the channel counts as free.
            io[0].current = ChannelState::PeerClosed;
            core->onIdleTick();
        }
        ASSERT_EQ(core->FindFreeChannel(), 0);
        io[0].current = ChannelState::Connected;
        ConnectAs(QStringLiteral("USER"));
        // 0xD0 is the matching second half. If the old lead byte had been kept, the two would join
        // into one character across two connections.
        core->DataArrival(0, QByteArray("\xD0") + EncodeWireText(Request(QStringLiteral("读取时间"))));
        // Only the time may come back: a kept buffer would put the old 读取日期 in front of the new
        // request.
        EXPECT_EQ(Take(), Wrapped(QStringLiteral("CmdID:001"), kTime)) << broken;
    }
}

TEST_F(Dispatcher, ABufferBeyondItsLimitBreaksTheChannel)
{
    Connect(0);
    ConnectAs(QStringLiteral("USER"), 1);
    // The text holds no <命令>, so nothing can be answered and it piles up. One chunk of 40960 fits
    // before login and two do not, so that limit lies between them, while a logged-in channel may
    // hold both.
    const QString chunk(40 * 1024, QLatin1Char('x'));
    Arrive(chunk, 0);
    Arrive(chunk, 1);
    EXPECT_EQ(io[0].closes, 0);
    Arrive(chunk, 0);  // 80 KB before login: too much
    Arrive(chunk, 1);  // 80 KB after login: still fine
    EXPECT_EQ(io[0].closes, 1);
    EXPECT_EQ(io[1].closes, 0);
    EXPECT_TRUE(core->channel(0).inputBuffer.isEmpty());
    EXPECT_TRUE(ChannelLog(0).contains(QStringLiteral("接收数据超出缓冲上限，连接中断")));
    EXPECT_TRUE(ChannelLog(0).contains(QStringLiteral("连接强制中断于：")));
}

TEST_F(Dispatcher, LogOffAnswersWithoutTheClosingWrapperAndBreaksTheChannel)
{
    ConnectAs(QStringLiteral("USER"));
    // The 读取时间 behind the log-off must be discarded with the buffer, since the channel is broken
    // before it would get its turn.
    Arrive(Request(QStringLiteral("注销"), {}, QStringLiteral("CmdID:009")) + Request(QStringLiteral("读取时间")));
    EXPECT_EQ(Take(), QStringLiteral("<CmdID:009>") + Success(QStringLiteral("脱机！")));
    EXPECT_EQ(io[0].closes, 1);
    const ServerChannel& c = core->channel(0);
    EXPECT_TRUE(c.userName.isEmpty());
    // A forced break clears the address, whereas a close by the peer leaves it in place, as tested
    // further down.
    EXPECT_TRUE(c.remoteAddress.isEmpty());
    EXPECT_TRUE(c.inputBuffer.isEmpty());
    const QStringList lines = ChannelLog();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("USER脱机！"));
    EXPECT_EQ(lines.last(), QStringLiteral("连接强制中断于："));
}

TEST_F(Dispatcher, SendingOnAFreeChannelSendsNothing)
{
    // Collects the traced outbound text. It is declared before the log and the core that use it,
    // so it outlives both.
    struct Traces : ServerLog::Observer {
        void outboundTraced(int, const QString& text) override { out += text; }
        QString out;
    } traced;
    ServerLog tracedLog;
    tracedLog.setObserver(&traced);
    // A second core shares the fixture's config and store but has its own log, so only its traces
    // are collected.
    ServerCore tracing(config, *store, tracedLog);
    tracing.channel(3).traceOn = true;
    tracing.SendToChannel(3, QStringLiteral("x"));  // never connected
    FakeChannel closed;
    closed.current = ChannelState::Closed;
    tracing.channel(3).io = &closed;
    tracing.SendToChannel(3, QStringLiteral("y"));
    EXPECT_TRUE(closed.written.isEmpty());
    // The trace has to stay empty too: it shows text that was really handed to a channel, not
    // attempts.
    EXPECT_TRUE(traced.out.isEmpty());
    closed.current = ChannelState::Connected;
    tracing.SendToChannel(3, QStringLiteral("中A\r\n"));
    // The literal is split because a hex escape takes in every hex digit that follows, so the A
    // would become part of \xD0.
    EXPECT_EQ(closed.written, QByteArray("\xD6\xD0" "A\r\n"));
    EXPECT_EQ(traced.out, QStringLiteral("中A\r\n"));
}

TEST_F(Dispatcher, TakeChannelTextStopsBeforeTheNextRequest)
{
    struct Case {
        QString buffer, taken, left;
    };
    const QString cmd = QStringLiteral("<命令>");
    // Without a request in the buffer the last character is held back: abc gives ab and keeps c,
    // and c alone gives nothing. Once <命令> follows, all text before it is taken: abc<命令>x gives
    // abc and keeps <命令>x.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("c")},
        {QStringLiteral("c"), QString(), QStringLiteral("c")},
        {QStringLiteral("abc") + cmd + QStringLiteral("x"), QStringLiteral("abc"), cmd + QStringLiteral("x")},
        {cmd + QStringLiteral("x"), QString(), cmd + QStringLiteral("x")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        core->channel(0).inputBuffer = c.buffer;
        EXPECT_EQ(core->TakeChannelText(0), c.taken) << c.buffer.toStdString();
        EXPECT_EQ(core->channel(0).inputBuffer, c.left) << c.buffer.toStdString();
    }
}

TEST_F(Dispatcher, TheIdleTickCutsOnlyLoggedInChannelsPastTheTimeOut)
{
    struct Case {
        QString timeout;
        bool loggedIn;
        int ticksToCut;  // 0 = never within 10 ticks
    };
    // The count has to pass the setting, not just reach it: with 5 the cut comes at tick 6, with 2
    // at tick 3. A setting of 0 turns the cut off, and a channel without a login is not cut at
    // all.
    const Case cases[] = {
        {QStringLiteral("5"), true, 6},
        {QStringLiteral("5"), false, 0},
        {QStringLiteral("0"), true, 0},
        {QStringLiteral("2"), true, 3},
    };
    for (const Case& c : cases) {
        // The core already exists, so it must read the setting from the shared config while it
        // runs, not once at construction.
        config.TimeOutCnt = c.timeout;
        io[0] = FakeChannel();
        if (c.loggedIn)
            ConnectAs(QStringLiteral("USER"));
        else
            Connect();
        int cutAt = 0;
        // The loop stops at the first cut, so cutAt is the tick that closed the channel.
        for (int tick = 1; tick <= 10 && cutAt == 0; ++tick) {
            core->onIdleTick();
            if (io[0].closes > 0)
                cutAt = tick;
        }
        EXPECT_EQ(cutAt, c.ticksToCut) << c.timeout.toStdString() << " " << c.loggedIn;
        if (cutAt)
            EXPECT_EQ(core->channel(0).idleSeconds, 0);
    }
}

TEST_F(Dispatcher, AnArrivalRestartsTheIdleCount)
{
    config.TimeOutCnt = QStringLiteral("3");
    ConnectAs(QStringLiteral("USER"));
    for (int i = 0; i < 3; ++i)
        core->onIdleTick();
    // A single blank is no request, yet it restarts the count. Three ticks reach the setting of 3
    // without passing it, so the channel is still open here and is cut at the fourth tick after
    // the blank.
    Arrive(QStringLiteral(" "));
    EXPECT_EQ(core->channel(0).idleSeconds, 0);
    for (int i = 0; i < 3; ++i)
        core->onIdleTick();
    EXPECT_EQ(io[0].closes, 0);
    core->onIdleTick();
    EXPECT_EQ(io[0].closes, 1);
}

TEST_F(Dispatcher, APeerCloseFreesTheChannelAtTheNextTick)
{
    ConnectAs(QStringLiteral("USER"), 4);
    io[4].current = ChannelState::PeerClosed;
    // Channels 0 to 3 were never used, and the lowest free number wins.
    EXPECT_EQ(core->FindFreeChannel(), 0);
    core->onIdleTick();
    EXPECT_EQ(core->channel(4).state(), ChannelState::Closed);
    EXPECT_TRUE(core->channel(4).userName.isEmpty());
    // The address stays readable after the peer has closed; only the user name is cleared.
    EXPECT_EQ(core->channel(4).remoteAddress, QStringLiteral("192.168.0.5"));
    EXPECT_EQ(ChannelLog(4).last(), QStringLiteral("客户端关闭端口09:05:03"));
}

TEST_F(Dispatcher, ASocketErrorIsLoggedAndBreaksTheChannel)
{
    ConnectAs(QStringLiteral("USER"), 2);
    core->SocketError(2, QStringLiteral("Connection reset"));
    EXPECT_EQ(io[2].closes, 1);
    EXPECT_TRUE(core->channel(2).userName.isEmpty());
    EXPECT_EQ(ChannelLog(2).mid(ChannelLog(2).size() - 2),
              (QStringList{QStringLiteral("通讯错误: Connection reset"), QStringLiteral("连接强制中断于：")}));
}

TEST_F(Dispatcher, AcceptingLogsThePeerAndTheChannel)
{
    io[7].address = QStringLiteral("10.0.0.9");
    io[7].port = 5123;
    // Filling 0 to 6 makes 7 the lowest free channel.
    for (int i = 0; i < 7; ++i)
        Connect(i);
    EXPECT_EQ(core->FindFreeChannel(), 7);
    Connect(7);
    EXPECT_EQ(core->channel(7).remotePort, QStringLiteral("5123"));
    EXPECT_EQ(ChannelLog(7).last(), QStringLiteral("应答请求来自: 10.0.0.9:5123"));
    EXPECT_EQ(SystemLog().last(), QStringLiteral("响应连接请求，通道（7）启动服务"));
}

// Turns among the desks at work: a request that took long lets the other
// desks go first while they are at work, for as long as it took; a desk
// alone is never held; a later look runs the request that waited. The clock
// is the test's, and the later looks are asked of it.
class Turns : public CoreFixture {
protected:
    // The clock must be in place before the channels connect, so that the times the core notes
    // come from `now`. The retry callback only records what was asked; the tests call
    // RetryDispatch themselves.
    void SetUp() override
    {
        CoreFixture::SetUp();
        core->setClock([this] { return now; });
        core->setRetryLater([this](int number, int delayMs) { retries.append({number, delayMs}); });
        // 数据准备 on channel 0 stands for a list's long request: it takes
        // `slowMs` of the clock.
        core->commands().setHandler(QStringLiteral("数据准备"), [this](CommandContext& ctx) {
            // Moving the clock inside the handler is what makes the core measure the request as
            // slowMs long.
            now += slowMs;
            ctx.send(QStringLiteral("慢"));
        });
        ConnectAs(QStringLiteral("LIST"), 0);
        ConnectAs(QStringLiteral("BOARD"), 1);
    }
    QString Slow(const QString& serial) { return Request(QStringLiteral("数据准备"), {}, serial); }
    QString Quick(const QString& serial) { return Request(QStringLiteral("读取时间"), {}, serial); }

    qint64 now = 100000;
    qint64 slowMs = 300;
    QList<std::pair<int, int>> retries;  // channel, delay asked for
};

TEST_F(Turns, ALongRequestLetsAnotherDeskAtWorkGoFirstForAsLongAsItTook)
{
    Arrive(Slow(QStringLiteral("CmdID:001")), 0);
    EXPECT_EQ(Take(0), Wrapped(QStringLiteral("CmdID:001"), QStringLiteral("慢")));
    // The board, whose request waited behind it, is served at once ...
    Arrive(Quick(QStringLiteral("CmdID:101")), 1);
    EXPECT_EQ(Take(1), Wrapped(QStringLiteral("CmdID:101"), kTime));
    // ... and the list's next request waits while the board is at work.
    Arrive(Slow(QStringLiteral("CmdID:002")), 0);
    EXPECT_TRUE(Take(0).isEmpty());
    ASSERT_EQ(retries.size(), 1);
    // The hold asks for one later look at channel 0, after kAtWorkMs.
    EXPECT_EQ(retries.last(), std::make_pair(0, int(ServerCore::kAtWorkMs)));
    // The first request ran from 100000 to 100300, so the hold may last until 100600. Thirty steps
    // of 10 ms lead exactly there, and the board's quick request in each step keeps it at work.
    for (int i = 0; i < 30; ++i) {
        now += 10;
        Arrive(Quick(QStringLiteral("CmdID:1%1").arg(10 + i)), 1);
        EXPECT_EQ(Take(1), Wrapped(QStringLiteral("CmdID:1%1").arg(10 + i), kTime));
        if (i % 2 == 1) {  // the later look, asked every 20 ms: the board still at work
            core->RetryDispatch(0);
            // At the last step the clock stands at 100600 and the held request may already run, so
            // silence is demanded only before that.
            if (now < 100000 + 2 * slowMs)
                EXPECT_TRUE(Take(0).isEmpty()) << i;
        }
    }
    // Past as long as the long request took, it runs whoever is at work.
    ASSERT_GE(now, 100000 + 2 * slowMs);
    core->RetryDispatch(0);
    EXPECT_EQ(Take(0), Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("慢")));
}

TEST_F(Turns, ADeskAloneOrAfterShortRequestsIsNeverHeld)
{
    // After a long request, with the board idle longer than kAtWorkMs.
    Arrive(Quick(QStringLiteral("CmdID:101")), 1);
    Take(1);
    Arrive(Slow(QStringLiteral("CmdID:001")), 0);
    Take(0);
    // One millisecond past the span in which the board still counts as at work, so the list is
    // alone again.
    now += ServerCore::kAtWorkMs + 1;
    Arrive(Slow(QStringLiteral("CmdID:002")), 0);
    EXPECT_EQ(Take(0), Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("慢")));
    // Short requests never hold the next one, the board at work or not.
    slowMs = ServerCore::kLongRequestMs - 1;
    // CmdID:002 took 300 ms too. A step of 1000 ms puts any hold from it in the past, so only the
    // short requests are tested from here on.
    now += 1000;
    Arrive(Slow(QStringLiteral("CmdID:003")), 0);
    Take(0);
    Arrive(Quick(QStringLiteral("CmdID:102")), 1);
    Take(1);
    Arrive(Slow(QStringLiteral("CmdID:004")) + Slow(QStringLiteral("CmdID:005")), 0);
    EXPECT_EQ(Take(0), Wrapped(QStringLiteral("CmdID:004"), QStringLiteral("慢")) +
                           Wrapped(QStringLiteral("CmdID:005"), QStringLiteral("慢")));
    // Covers the whole test: in none of its cases was a request put off.
    EXPECT_TRUE(retries.isEmpty());
}

TEST_F(Turns, WithoutAWayToComeBackEveryRequestRunsOnceComplete)
{
    // With an empty callback a held request could not be picked up again, so the core must not
    // hold one, even though the board has just been at work.
    core->setRetryLater({});
    Arrive(Slow(QStringLiteral("CmdID:001")), 0);
    Arrive(Quick(QStringLiteral("CmdID:101")), 1);
    Arrive(Slow(QStringLiteral("CmdID:002")), 0);
    EXPECT_EQ(Take(0), Wrapped(QStringLiteral("CmdID:001"), QStringLiteral("慢")) +
                           Wrapped(QStringLiteral("CmdID:002"), QStringLiteral("慢")));
}

TEST(ServerLogLists, KeepTheNewest501Lines)
{
    ServerLog log;
    // 502 lines into a list of 501 push out exactly one, the oldest, so the first line left is 2.
    for (int i = 1; i <= 502; ++i) {
        log.logSystem(QString::number(i));
        log.logChannel(19, QString::number(i));
    }
    for (const QStringList& lines : {log.systemLines(), log.channelLines(19)}) {
        ASSERT_EQ(lines.size(), 501);
        EXPECT_EQ(ServerLog::Texts(lines).first(), QStringLiteral("2"));
        EXPECT_EQ(ServerLog::Texts(lines).last(), QStringLiteral("502"));
        // The stored lines start with a time to the hundredth of a second, which Texts strips for
        // the checks above.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d 502$")).match(lines.last()).hasMatch());
    }
}

}  // namespace
}  // namespace tavo::test
