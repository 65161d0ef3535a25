// Every timer of the client, listed: a timer whose tick can reach the server
// (itself or through what it calls) is connected through the seam of
// client/core/ServerTicks.h, so that no tick sends a request inside another
// window's wait; every other timer is listed as local, with the reason. A
// timer connection the list does not know, one listed as talking to the
// server but connected straight to the timer, or one listed that the client
// no longer has, fails the test.
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

namespace {

// How a connection is made: straight to a timer, or through the seam.
enum class Made { Straight, Seam };

// What the list says of a timer.
enum class Tick {
    // Talks to the server: connected through the seam.
    Server,
    // Talks to the server, connected straight, and checks WaitInProgress()
    // in its handler itself (a window another change owns).
    OwnCheck,
    // Never reaches the server.
    Local,
};

using tavo::test::CodeOnly;

// The ways code makes a timer tick: a connection to a timer's timeout, a
// single shot, a timer of QObject's own, and the seam's two calls.
const QRegularExpression& TimerWords()
{
    static const QRegularExpression words(QStringLiteral(
        "\\bQTimer::timeout\\b|\\bQTimer::singleShot\\b|\\bcallOnTimeout\\b|\\bstartTimer\\s*\\(|\\btimerEvent\\b|"
        "\\bQBasicTimer\\b|\\bQChronoTimer\\b|SIGNAL\\s*\\(\\s*timeout\\b|\\bConnectServerTick\\b|\\bServerSingleShot\\b"));
    return words;
}

bool Opens(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

bool Closes(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

// The statement from the position on to its own semicolon (lambdas inside
// included), or to the bracket that closes around it.
QString StatementFrom(const QString& code, qsizetype at)
{
    qsizetype end = at;
    int depth = 0;
    for (; end < code.size(); ++end) {
        const QChar c = code.at(end);
        if (Opens(c))
            ++depth;
        else if (Closes(c) && --depth < 0)
            break;
        else if (c == QLatin1Char(';') && depth == 0)
            break;
    }
    return code.mid(at, end - at);
}

// What a tick runs, as the connection names it: the member function it
// points to, else the last function its lambda calls, else the last name
// handed over.
QString HandlerOf(const QString& word, const QString& statement)
{
    if (word == QLatin1String("timerEvent") || word.startsWith(QLatin1String("startTimer")) ||
        word == QLatin1String("QBasicTimer") || word == QLatin1String("QChronoTimer"))
        return word.trimmed().remove(QLatin1Char('(')).trimmed();
    static const QRegularExpression member(QStringLiteral("&\\s*([A-Za-z_]\\w*)::([A-Za-z_]\\w*)"));
    QString last;
    for (auto it = member.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).contains(QLatin1String("QTimer::timeout")))
            continue;
        last = m.captured(1) + QLatin1String("::") + m.captured(2);
    }
    if (!last.isEmpty())
        return last;
    const qsizetype open = statement.indexOf(QLatin1Char('{'));
    if (open >= 0) {
        static const QRegularExpression call(QStringLiteral("\\b([A-Za-z_]\\w*)\\s*\\("));
        static const QStringList notCalls{
            QStringLiteral("if"),   QStringLiteral("while"),       QStringLiteral("for"),
            QStringLiteral("switch"), QStringLiteral("return"),     QStringLiteral("sizeof"),
            QStringLiteral("int"),  QStringLiteral("bool"),        QStringLiteral("move"),
            QStringLiteral("static_cast"), QStringLiteral("qobject_cast"),
        };
        for (auto it = call.globalMatch(statement.mid(open)); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!notCalls.contains(name))
                last = name;
        }
        return last;
    }
    static const QRegularExpression name(QStringLiteral("([A-Za-z_]\\w*)\\s*\\)?\\s*$"));
    return name.match(statement).captured(1);
}

struct Found {
    Made made;
    QString handler;
};

// The timer connections of one source, in order.
QList<Found> TimersIn(const QString& source)
{
    const QString code = CodeOnly(source);
    QList<Found> found;
    for (auto it = TimerWords().globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString word = m.captured(0);
        const bool seam = word == QLatin1String("ConnectServerTick") || word == QLatin1String("ServerSingleShot");
        found.append({seam ? Made::Seam : Made::Straight, HandlerOf(word, StatementFrom(code, m.capturedStart()))});
    }
    return found;
}

// Every timer of the client, by file and what its tick runs, with what it
// does there.
struct Timer {
    const char* path;
    const char* handler;
    Tick tick;
    const char* what;
};

const QList<Timer>& KnownTimers()
{
    static const QList<Timer> timers{
        // The client core.
        {"client/core/CommandExchange.cpp", "CommandExchange::onKeepAliveTick", Tick::Server,
         "the keep-alive: sends 读取时间 after a stretch of silence"},
        {"client/core/Transport.cpp", "Transport::onPollTick", Tick::Local,
         "the connection's own tick: starts a connection asked for and takes bytes that arrived; it sends no "
         "request, and the waits for a connection need it"},
        {"client/core/EventPump.cpp", "check", Tick::Local, "a wait's own look at its condition"},
        // Shared rules and windows.
        {"client/common/rules/FolioClaims.cpp", "tick", Tick::Server,
         "renews the folio claims an operation holds; skipped inside a wait, but it runs while the operation "
         "holding them asks the clerk in a modal box: claims are renewed while a box waits, or another desk "
         "would take the folio over"},
        {"client/common/ui/CmnQuery.cpp", "Timer1_Timer", Tick::Local, "enables the query's buttons"},
        {"client/common/ui/CmnSubQuery.cpp", "Timer1_Timer", Tick::Local, "enables the query's buttons"},
        {"client/common/ui/CmnGrd.cpp", "CmnGrd::Timer1_Timer", Tick::Local,
         "shows the result grid it holds and its column lists"},
        {"client/common/ui/FlmcFrm.cpp", "FlmcFrm::Timer1_Timer", Tick::Local, "enables the buttons"},
        {"client/common/ui/WaitFrm.cpp", "WaitFrm::CountdownStep", Tick::Local, "shows the next notice, hides"},
        {"client/common/ui/PopupNotifier.cpp", "QWidget::close", Tick::Local, "closes a notice"},
        // The shell.
        {"client/shell/Loginfrm.cpp", "Loginfrm::Timer1_Timer", Tick::Server, "fills the operators' list"},
        {"client/shell/ParaFrm.cpp", "ParaFrm::Timer1_Timer", Tick::Server, "loads the workday calendar"},
        {"client/shell/ClientUserfrm.cpp", "Form_Load", Tick::Server, "loads the user database once shown"},
        {"client/shell/WhenIdle.cpp", "run", Tick::Server,
         "work held until the client is idle (a close, the way out, the lost login told); it waits out modal "
         "boxes too"},
        {"client/shell/Backgrd.cpp", "Backgrd::Timer1_Timer", Tick::Local, "hides the background"},
        {"client/shell/WindowPlacement.cpp", "KeepFrameInside", Tick::Local, "keeps a window on the screen"},
        {"client/shell/WindowPlacement.cpp", "EndOnTop", Tick::Local, "drops a hidden window's on-top hint"},
        {"client/shell/WindowPlacement.cpp", "QObject::deleteLater", Tick::Local,
         "ends the watch over the keyboard's return"},
        // Devices.
        {"client/devices/ui/PicCap.cpp", "PicCap::Timer1_Timer", Tick::Server,
         "the timed camera: counts down, then reads the server's time and uploads the picture"},
        {"client/devices/ui/PicView.cpp", "PicView::Timer1_Timer", Tick::Server,
         "the live list: reads the server's time, lists the minute's pictures and fetches the newest"},
        {"client/devices/ui/PicForm.cpp", "PicForm::Timer1_Timer", Tick::Local, "hides the picture pop-up"},
        // The front desk.
        {"client/frontdesk/ui/RoomSet.cpp", "RoomSet::Timer1_Timer", Tick::Local, "enables print and file"},
        {"client/frontdesk/ui/RzjdFrm.cpp", "RzjdFrm::Timer1_Timer", Tick::Local, "counts the rooms chosen"},
        {"client/frontdesk/ui/RzdjFrm.cpp", "selectAll", Tick::Local, "selects a box's text on entry"},
        // Folios.
        {"client/folios/ui/YstjFrm.cpp", "YstjFrm::Timer1_Timer", Tick::Server,
         "the night audit's step; skipped inside a wait, the step runs at the next tick after it"},
        {"client/folios/ui/Jzhfrm.cpp", "FillTree", Tick::Server, "fills the folio tree from the register"},
        {"client/folios/ui/FyxxFrm.cpp", "FyxxFrm::TotalsStep", Tick::Local, "shows the totals read"},
        {"client/folios/ui/FyxxFrm.cpp", "Form_Activate", Tick::Local,
         "the activation a platform did not make: rights and operator shown"},
        {"client/folios/ui/JztfFrm.cpp", "JztfFrm::Timer1_Timer", Tick::Local, "sums the ticked rows"},
        {"client/folios/ui/QdjzFrm.cpp", "QdjzFrm::Timer1_Timer", Tick::Local, "shows the total read"},
        // Registers, office, telephony.
        {"client/registers/ui/ShopSet.cpp", "ShopSet::Timer1_Timer", Tick::Local, "enables print and file"},
        {"client/office/ui/frmTimer.cpp", "frmTimer::Timer1_Timer", Tick::Server,
         "the reminders: reloads the tasks when one is due"},
        {"client/office/ui/GzjhFrm.cpp", "GzjhFrm::Timer1_Timer", Tick::Local, "sets the detail cursor"},
        {"client/telephony/ui/Accntfrm.cpp", "Accntfrm::Timer1_Timer", Tick::Server,
         "the pricing pass: reads the day's calls and stores their fees"},
        {"client/telephony/ui/Accntfrm.cpp", "Accntfrm::TimerTsk_Timer", Tick::Local,
         "the status bar's clock, from the client's clock"},
        // Attendance: the clock terminal checks for a wait itself.
        {"client/attendance/ui/FrmKq.cpp", "FrmKq::Timer1_Timer", Tick::OwnCheck,
         "the clock terminal: syncs the clock and stores clock events; it returns inside a wait itself"},
        // Personnel.
        {"client/personnel/ui/FrmYgxx.cpp", "FrmYgxx::Timer1_Timer", Tick::Local, "enables print"},
        {"client/personnel/ui/FrmYgxx.cpp", "FrmYgxx::cmdSinglePrint_DblClick", Tick::Server,
         "prints the card in a format read from the server"},
        {"client/personnel/ui/FrmYgxx.cpp", "FrmYgxx::DygsQd_DblClick", Tick::Server,
         "prints the card in a format read from the server"},
        {"client/personnel/ui/frmBm.cpp", "frmBm::Timer1_Timer", Tick::Local, "enables the buttons"},
        {"client/personnel/ui/frmYgEdit.cpp", "frmYgEdit::Timer1_Timer", Tick::Local, "enables the date boxes"},
        {"client/personnel/ui/frmYgEdit.cpp", "frmYgEdit::ImgZp_Click", Tick::Local, "chooses a picture file"},
        {"client/personnel/ui/frmYgEdit.cpp", "frmYgEdit::CmdShX_Click", Tick::Local, "takes a photo"},
        {"client/personnel/ui/frmYgEdit.cpp", "frmYgEdit::CmdBarCode_Click", Tick::Local, "makes a bar code file"},
        {"client/personnel/ui/frmYgEdit.cpp", "frmYgEdit::CmdKaH_Click", Tick::Server,
         "asks for a new attendance card and checks it against the staff"},
        {"client/personnel/ui/frmYgEdit.cpp", "runNumberRule", Tick::Server,
         "proposes or looks up the staff number"},
        {"client/personnel/ui/frmYgEditEntries.cpp", "frmYgEdit::DygsQd_DblClick", Tick::Server,
         "prints the sheet in a format read from the server"},
        {"client/personnel/ui/frmYgEditEntries.cpp", "departmentLeft", Tick::Local, "asks about a transfer"},
        {"client/personnel/ui/frmYgEditEntries.cpp", "Fldy_LostFocus", Tick::Local, "works out an amount"},
        {"client/personnel/ui/frmManRecord.cpp", "frmManRecord::DygsQd_DblClick", Tick::Server,
         "prints the card in a format read from the server"},
        {"client/personnel/ui/frmManRecord.cpp", "frmManRecord::ImgZp_Click", Tick::Local, "chooses a picture file"},
        {"client/personnel/ui/frmManRecord.cpp", "frmManRecord::CmdShX_Click", Tick::Local, "takes a photo"},
        {"client/personnel/ui/frmManRecord.cpp", "frmManRecord::CmdBarCode_Click", Tick::Local,
         "makes a bar code file"},
        {"client/personnel/ui/frmManRecord.cpp", "frmManRecord::CmdKaH_Click", Tick::Server,
         "asks for a new attendance card and checks it against the staff"},
        {"client/personnel/ui/frmManRecord.cpp", "runTransferRule", Tick::Local, "asks about a transfer"},
        {"client/personnel/ui/frmManRecord.cpp", "runNumberRule", Tick::Server,
         "proposes or looks up the staff number"},
        // The message boxes.
        {"shared/ui/qt/QtMessageSink.cpp", "activateWindow", Tick::Local, "brings a question to the front"},
        {"shared/ui/qt/QtMessageSink.cpp", "QWidget::close", Tick::Local, "closes a timed notice"},
    };
    return timers;
}

// "path: handler" of a timer, the n-th of that name in its file numbered.
QString KeyOf(const QString& path, const QString& handler, int nth)
{
    return path + QLatin1String(": ") + handler + (nth > 1 ? QStringLiteral(" #%1").arg(nth) : QString());
}

// Every timer connection of the client's and the shared sources, keyed.
// The seam's own file is the seam.
QMap<QString, Found> ScanSources(const QMap<QString, QString>& sources)
{
    QMap<QString, Found> found;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        QMap<QString, int> seen;
        for (const Found& timer : TimersIn(it.value()))
            found.insert(KeyOf(it.key(), timer.handler, ++seen[timer.handler]), timer);
    }
    return found;
}

QMap<QString, QString> ClientSources()
{
    QMap<QString, QString> sources =
        tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR), {QStringLiteral("client"), QStringLiteral("shared")});
    sources.remove(QStringLiteral("client/core/ServerTicks.h"));
    sources.remove(QStringLiteral("client/core/ServerTicks.cpp"));
    return sources;
}

// What the scan finds that the list does not say, and what the list holds
// that the sources no longer have.
QStringList Differences(const QMap<QString, Found>& found, const QMap<QString, QString>& sources)
{
    QStringList differences;
    QMap<QString, const Timer*> known;
    for (const Timer& timer : KnownTimers()) {
        QString key = KeyOf(QString::fromLatin1(timer.path), QString::fromLatin1(timer.handler), 1);
        for (int nth = 2; known.contains(key); ++nth)
            key = KeyOf(QString::fromLatin1(timer.path), QString::fromLatin1(timer.handler), nth);
        known.insert(key, &timer);
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const Timer* timer = known.value(it.key());
        if (!timer) {
            differences << QStringLiteral("an unknown timer: %1 (%2)")
                               .arg(it.key(), it->made == Made::Seam ? QStringLiteral("through the seam")
                                                                     : QStringLiteral("connected straight"));
            continue;
        }
        const bool seam = it->made == Made::Seam;
        if (timer->tick == Tick::Server && !seam)
            differences << QStringLiteral("talks to the server, connected straight: %1").arg(it.key());
        if (timer->tick == Tick::Local && seam)
            differences << QStringLiteral("listed as local, through the seam: %1").arg(it.key());
        if (timer->tick == Tick::OwnCheck) {
            static const QRegularExpression check(QStringLiteral("\\bWaitInProgress\\s*\\(\\s*\\)"));
            if (seam || !check.match(CodeOnly(sources.value(QString::fromLatin1(timer->path)))).hasMatch())
                differences << QStringLiteral("listed as checking for a wait itself, does not: %1").arg(it.key());
        }
    }
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (!found.contains(it.key()))
            differences << QStringLiteral("listed but not in the sources: %1").arg(it.key());
    return differences;
}

}  // namespace

TEST(TimerTicks, EveryTimerOfTheClientIsKnownAndThoseThatTalkToTheServerUseTheSeam)
{
    const QMap<QString, QString> sources = ClientSources();
    EXPECT_GT(sources.size(), 500);
    const QStringList differences = Differences(ScanSources(sources), sources);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The scan reads what a connection runs in the forms the client writes, and
// finds a timer planted anywhere; comments and texts are not code.
TEST(TimerTicks, TheScanFindsEveryFormAndAPlantedTimer)
{
    const QString forms = QStringLiteral(
        "    connect(m_timer1, &QTimer::timeout, this, &Win::Timer1_Timer);\n"
        "    QObject::connect(m_timer, &QTimer::timeout, [this] { m_t->setInterval(5); tick(); });\n"
        "    if (box)\n"
        "        QTimer::singleShot(0, this, [this, box, i] {\n"
        "            if (box)\n"
        "                Fldy_LostFocus(int(i));\n"
        "        });\n"
        "    ConnectServerTick(&m_timer2, this, &CommandExchange::onKeepAliveTick);\n"
        "    ServerSingleShot(0, this, [this] { if (!m_loaded) Form_Load(); });\n"
        "    QObject::connect(&poll, &QTimer::timeout, &loop, check);\n"
        "    void timerEvent(QTimerEvent* event) override;\n"
        "    // QTimer::singleShot(0, this, &Win::Commented);\n"
        "    log(\"QTimer::timeout\");\n");
    QStringList handlers;
    QList<Made> made;
    for (const Found& found : TimersIn(forms)) {
        handlers << found.handler;
        made << found.made;
    }
    EXPECT_EQ(handlers, (QStringList{QStringLiteral("Win::Timer1_Timer"), QStringLiteral("tick"),
                                     QStringLiteral("Fldy_LostFocus"), QStringLiteral("CommandExchange::onKeepAliveTick"),
                                     QStringLiteral("Form_Load"), QStringLiteral("check"),
                                     QStringLiteral("timerEvent")}));
    EXPECT_EQ(made, (QList<Made>{Made::Straight, Made::Straight, Made::Straight, Made::Seam, Made::Seam,
                                 Made::Straight, Made::Straight}));

    // A new timer, and a listed server tick connected straight.
    QMap<QString, QString> sources = ClientSources();
    sources.insert(QStringLiteral("client/frontdesk/ui/NewBoard.cpp"),
                   QStringLiteral("connect(m_refresh, &QTimer::timeout, this, &NewBoard::Refresh);"));
    QString& view = sources[QStringLiteral("client/devices/ui/PicView.cpp")];
    view.replace(QStringLiteral("ConnectServerTick(Timer1, this, &PicView::Timer1_Timer)"),
                 QStringLiteral("connect(Timer1, &QTimer::timeout, this, &PicView::Timer1_Timer)"));
    EXPECT_EQ(Differences(ScanSources(sources), sources),
              (QStringList{QStringLiteral("talks to the server, connected straight: client/devices/ui/PicView.cpp: "
                                          "PicView::Timer1_Timer"),
                           QStringLiteral("an unknown timer: client/frontdesk/ui/NewBoard.cpp: NewBoard::Refresh "
                                          "(connected straight)")}));
}
