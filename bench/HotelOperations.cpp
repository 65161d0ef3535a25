/*
 * Drives the client's windows as a clerk would and offers each such action as an Operation with a
 * caption, an amount of work and up to three steps. prepare opens windows and leaves them in one
 * shared holder, run acts in them, and finish closes them. Results are compared with the counts in
 * BuiltHotel, and a mismatch ends the process, so a wrong result is not passed off as a time.
 * Message boxes go to a sink that answers with defaults and has to be installed before windows are
 * used. TimeAbsenceClicks and TimePeriodStatisticsDay measure clicks themselves, on data written
 * for them.
 */
#include "bench/HotelOperations.h"

#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/attendance/rules/WholeItemRecords.h"
#include "client/attendance/ui/FrmKqCount.h"
#include "client/attendance/ui/FrmTj.h"
#include "client/attendance/ui/frmCheck.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/CmnSubQuery.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClockService.h"
#include "client/core/ForwardingApi.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServApi.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/JztfFrm.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/frontdesk/ui/RzjdFrm.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/StaffQueries.h"
#include "client/reports/ui/YybbFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace hostra::bench {

namespace {

using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// Takes the place of the person at the screen: message boxes get the default answer for their
// buttons, input boxes give back their default text, and file dialogs return an empty name. The
// texts of message boxes are kept for a failed Check to print; popups and input boxes are not
// recorded.
class AnsweringSink final : public tavo::ui::MessageSink {
public:
    QStringList shown;

    MsgAnswer showMessage(const QString& text, const QString& title, MsgButtons buttons, MsgIcon, QObject*) override
    {
        shown.append(title + QStringLiteral(": ") + text);
        return tavo::ui::DefaultAnswer(buttons);
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString& defaultText, QObject*) override
    {
        return defaultText;
    }
    QString openFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, QObject*) override { return {}; }
    void popup(const QString&, const QString&, int, QObject*) override {}
};

AnsweringSink& Sink()
{
    static AnsweringSink sink;
    return sink;
}

// The windows an operation opens in its preparation and acts in.
struct OpenWindows {
    // The folio, fee and check-out windows are given this store, so it is declared before them and
    // close() drops it after them.
    std::unique_ptr<ProtocolTreeStore> tree;
    std::unique_ptr<RzjdFrm> desk;
    std::unique_ptr<JzhxxFrm> folioView;
    std::unique_ptr<FyxxFrm> fees;
    std::unique_ptr<JztfFrm> checkout;
    std::unique_ptr<FrmKqCount> report;
    std::unique_ptr<ProtocolApi> reportApi;  // what the report window reads through

    // The order matters: the report window goes before the procedures it reads through, and the
    // windows given the tree go before the tree. Empty slots do no harm, so the same close serves
    // operations that opened different windows.
    void close()
    {
        report.reset();
        reportApi.reset();
        if (RzdjFrm::Loaded())
            delete &RzdjFrm::Instance();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        checkout.reset();
        fees.reset();
        folioView.reset();
        desk.reset();
        tree.reset();
        for (auto unload : {&CmnGrd::Unload, &CmnQuery::Unload, &CmnSubQuery::Unload})
            unload();
        // Delivers pending deleteLater requests now. Without this, such objects could live on into
        // the next operation and its measurements.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The steps of an operation are separate functions, so their windows have to live outside them.
// There is one holder for them all, so one operation's windows must be closed before the next
// prepares its own.
OpenWindows& Windows()
{
    static OpenWindows windows;
    return windows;
}

// A window may explain a refusal in a message box alone, so the messages collected since they were
// last taken are printed with the failure before the process ends.
void Check(bool ok, const char* what)
{
    if (!ok) {
        const QStringList shown = TakeShownMessages();
        qFatal("%s (messages: %s)", what, qPrintable(shown.join(QStringLiteral(" | "))));
    }
}

// Answers modal windows as they come up, from the event loop the modal
// window runs, until the object goes.
class ModalAnswerer {
public:
    // A modal window holds its caller in a nested event loop, so this object has to exist before
    // the window opens; that loop then serves the timer. The function is called on each tick while
    // a modal window is visible, so it may get the same window more than once and must allow for
    // that.
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
                m_answer(modal);
        });
        m_poll.start(1);
    }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_poll;
};

const QDateTime Evening() { return QDateTime(HotelCalendar::Today(), QTime(21, 0)); }

// --- Front desk -----------------------------------------------------------

void OpenBoard(OperationContext& c)
{
    Ftxxfrm board(c.api, c.login);
    // The grid's row count includes the caption row, hence the 1 added here and in the similar
    // checks below.
    Check(board.KfztQd()->Rows() == c.hotel.rooms.size() + 1, "the board lists every room");
}

// Each run gets its own second from 10:00 on. The free rooms on the server are compared with
// hotel.freeRooms, so the two must agree when this is called.
void OpenDesk(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(10, 0).addSecs(c.run)));
    Windows().desk = std::make_unique<RzjdFrm>(c.api, c.login);
    Check(Windows().desk->Kxkfqd()->Rows() == c.hotel.freeRooms.size() + 1, "the desk lists the free rooms");
}

// Needs the desk left open by OpenDesk. The first free room is moved to the chosen rooms, the
// registration form is filled, and the desk commits. UpdateRec comes before QrCmd_Click because
// the values have until then been set in the form's input fields only. An emptied list of chosen
// rooms is the sign of success.
void CheckInOne(OperationContext& c)
{
    RzjdFrm& desk = *Windows().desk;
    desk.Kxkfqd()->SetRow(1);
    desk.DownCmd_Click();
    desk.DjCmd_Click();
    RzdjFrm& form = RzdjFrm::Instance();
    form.SetForm(1, 1);
    form.Krxm->setText(QStringLiteral("新客%1").arg(c.run));
    form.Zjzl->setCurrentText(QStringLiteral("护照"));
    form.Zjhm->setText(QStringLiteral("N%1").arg(c.run, 8, 10, QLatin1Char('0')));
    form.Qrfj->setCurrentText(QStringLiteral("180"));
    form.UpdateRec();
    desk.QrCmd_Click();
    Check(desk.ChosenRooms().isEmpty(), "the check-in is committed");
}

// --- Folios ---------------------------------------------------------------

QString FolioOfRun(const OperationContext& c)
{
    // Steps of 7 spread the runs over the folios: with 50 folios, runs 0, 1 and 2 take indexes 0,
    // 7 and 14, and run 8 takes 6. If the count is a multiple of 7 they repeat early, with 35
    // folios from run 5 on. At least one folio is needed.
    return c.hotel.folios.at((c.run * 7) % c.hotel.folios.size());
}

// The windows are built in the order they need each other: the tree, the folio view given the
// tree, and the fee window given both. Setting the edit text is enough to make the window take up
// the folio, as the check right after it confirms.
void OpenFees(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(20, 0).addSecs(c.run)));
    OpenWindows& w = Windows();
    w.tree = std::make_unique<ProtocolTreeStore>(c.api);
    w.folioView = std::make_unique<JzhxxFrm>(c.api, *w.tree);
    w.fees = std::make_unique<FyxxFrm>(c.api, *w.folioView, *w.tree);
    w.fees->Jzh()->setEditText(FolioOfRun(c));
    Check(w.fees->Account().folio() == FolioOfRun(c), "the fee window opens the folio");
}

void PostCharge(OperationContext& c)
{
    FyxxFrm& fees = *Windows().fees;
    // The list may already hold charges, so the count before the entry is kept and success means
    // exactly one row more.
    const int before = fees.CyylQd()->Rows();
    fees.Control<QComboBox>(QStringLiteral("Cymc"))->setCurrentText(QStringLiteral("酒水"));
    fees.Control<QComboBox>(QStringLiteral("Jsdd"))->setCurrentText(QStringLiteral("酒吧"));
    fees.Control<QLineEdit>(QStringLiteral("Xfje"))->setText(QStringLiteral("36"));
    fees.XfAdd_Click();
    Check(fees.CyylQd()->Rows() == before + 1, "the charge is posted");
}

void OpenCheckout(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(11, 0).addSecs(c.run)));
    OpenWindows& w = Windows();
    w.tree = std::make_unique<ProtocolTreeStore>(c.api);
    w.checkout = std::make_unique<JztfFrm>(c.api, c.login, *w.tree);
    w.checkout->Jzh()->setEditText(FolioOfRun(c));
    // The timer's handler is called directly, so the listing does not wait for an event loop.
    // ListingComplete confirms that this one call was enough.
    w.checkout->Timer1_Timer();
    Check(w.checkout->ListingComplete() && w.checkout->Folio() == FolioOfRun(c), "the check-out lists the folio");
}

// Settles the folio that OpenCheckout opened. The answerer is set up before QrCmd is clicked,
// since the payment dialog has to be answered while that click is still running. paid proves that
// the dialog came up, and a findText result of -1 proves that the folio has left the window's
// list.
void CheckOut(OperationContext& c)
{
    JztfFrm& window = *Windows().checkout;
    window.DjCmd_Click();
    bool paid = false;
    ModalAnswerer answer([&paid](QWidget* modal) {
        auto* dialog = qobject_cast<QrtfFrm*>(modal);
        if (!dialog || paid)
            return;
        // Set before the click below, which may run an event loop and let the timer call this
        // function again for the same dialog.
        paid = true;
        dialog->Ssje()->setText(dialog->Ysje()->text());
        dialog->QrCmd()->click();
    });
    window.QrCmd()->click();
    Check(paid && window.Jzh()->findText(FolioOfRun(c)) < 0, "the folio is settled and closed");
}

void RunNightAudit(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(23, 0)));
    YstjFrm audit(c.api, c.login);
    // The window's own timer is stopped and its handler called back to back until the audit is
    // finished, so the run holds the audit's work and not the gaps between ticks.
    audit.Timer1()->stop();
    while (!audit.Audit().Finished())
        audit.Timer1_Timer();
    Check(!audit.Busy() && !audit.LogLines().isEmpty(), "the night audit ends");
}

// --- Reports --------------------------------------------------------------

void MakeReport(OperationContext& c, const QString& kind, const QDate& first, const QDate& last = {})
{
    YybbFrm window;
    const int index = window.BbZl()->findText(kind);
    Check(index >= 0, "the report kind is offered");
    window.BbZl()->setCurrentIndex(index);
    window.StDay()->setDate(first);
    // A report on a single day passes no last date. The default QDate is invalid, and the window
    // then keeps the end day it has.
    if (last.isValid())
        window.EndDay()->setDate(last);
    window.MakeCmd_Click();
    Check(window.BbQd()->Rows() > 1, "the report has rows");
}

void InHouseList(OperationContext& c)
{
    c.clock.set(Evening());
    MakeReport(c, QStringLiteral("在住客人清单"), HotelCalendar::Today());
}

void LiveOccupancy(OperationContext& c)
{
    c.clock.set(Evening());
    MakeReport(c, QStringLiteral("客房住宿率日报表"), HotelCalendar::Today());
}

void IncomeReport(OperationContext& c)
{
    c.clock.set(Evening());
    // The range starts on the day BuildHotel started from, so the restaurant charges it posted
    // fall inside: ten journal days give 2027-03-22 to 2027-03-31.
    MakeReport(c, QStringLiteral("餐饮娱乐收入统计表"),
               HotelCalendar::Today().addDays(1 - c.hotel.size.journalDays), HotelCalendar::Today());
}

// --- Personnel and attendance ---------------------------------------------

void StaffListAll(OperationContext& c)
{
    FrmYgxx window(c.api, c.login, CurrentSession());
    window.ComBm->setCurrentIndex(window.ComBm->findText(QStringLiteral("所有部门")));
    window.ComBm_Click();
    Check(window.YgxxQd->Rows() == c.hotel.size.employees + 1, "the staff list holds every employee");
}

// YgxxQuery is answered from the timer: the query window gets its condition and is started, a
// sub-query window is closed, and the result grid is counted and closed. listed starts at -1, so a
// grid that does not appear fails the check. Half the staff, rounded down, is expected because the
// builder makes the odd indexes women.
void StaffQueryAll(OperationContext& c)
{
    Q_UNUSED(c);
    int listed = -1;
    ModalAnswerer answer([&listed](QWidget* modal) {
        if (auto* query = qobject_cast<CmnQuery*>(modal)) {
            query->Fld()->setCurrentIndex(query->Fld()->findText(QStringLiteral("性别")));
            query->Cnd()->setCurrentIndex(query->Cnd()->findText(QStringLiteral("等于")));
            query->Vl()->setEditText(QStringLiteral("女"));
            query->Add_cmd_Click();
            query->Search_cmd_Click();
        } else if (auto* sub = qobject_cast<CmnSubQuery*>(modal)) {
            sub->close();
        } else if (auto* grid = qobject_cast<CmnGrd*>(modal)) {
            listed = grid->Grd()->Rows() - 1;
            grid->close();
        }
    });
    YgxxQuery();
    Check(listed == c.hotel.size.employees / 2, "the query lists every woman");
}

// The three clicks build on each other: the absences are generated first, the statistics are
// computed after them, and storing comes last. The clock stands on the morning after the
// attendance day. A disabled save button is taken as the sign that the statistics were stored.
void CloseAttendanceDay(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(9, 0)));
    frmCheck window(c.api, [](const QString&, QString& weekday) {
        weekday.clear();
        return 0;
    });
    Check(window.Kqqd()->Rows() == c.hotel.clockEvents + 1, "the day's clock records are listed");
    window.MakeQq_Click();
    window.FreshTj_Click();
    window.SaveTj_Click();
    Check(window.KqtjQd()->Rows() == c.hotel.size.employees + 1 && !window.SaveTj()->isEnabled(),
          "the day's statistics are stored");
}

// The monthly attendance report window opened; the hotel's attendance
// months chosen (the attendance day's month; a year of months at the
// extra-large hotel).
void OpenMonthlyReport(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(9, 0)));
    Windows().report = std::make_unique<FrmKqCount>(c.api);
    FrmKqCount& window = *Windows().report;
    window.SsDate()->setDate(ReportFirstDay(c.hotel.size));
    window.eDate()->setDate(ReportLastDay());
}

// Moves the start to 2027-03-01 and leaves the end as OpenMonthlyReport set it. For a hotel with
// one attendance month the range stays the same.
void OpenLastMonthReport(OperationContext& c)
{
    OpenMonthlyReport(c);
    Windows().report->SsDate()->setDate(LastMonthFirstDay());
}

// Works in the window that the prepare step opened with its dates. The click has to complete the
// report before it returns, since the check looks at once for the rows and for a window that is no
// longer busy.
void MakeMonthlyReport(OperationContext& c)
{
    FrmKqCount& window = *Windows().report;
    window.CmdBbCount_Click();
    Check(window.MSFDQcount()->Rows() == c.hotel.size.employees + 1 && !window.Busy(),
          "the monthly report has a row per employee");
}

// The record-list tabs opened on the attendance day's month, with the
// condition 迟到 等于 是 entered as a clerk enters it.
void OpenMonthList(OperationContext& c)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(9, 0)));
    Windows().report = std::make_unique<FrmKqCount>(c.api);
    FrmKqCount& window = *Windows().report;
    window.SsDate()->setDate(LastMonthFirstDay());
    window.eDate()->setDate(ReportLastDay());
    window.SSTab1()->setCurrentIndex(0);
    window.ComDx()->setCurrentText(QStringLiteral("迟到"));
    // The field's handler runs before the operator and target are set, so whatever it does to
    // those two boxes cannot undo the choices.
    window.ComDx_Click();
    window.ComTj()->setCurrentText(QStringLiteral("等于"));
    window.ComMbz()->setCurrentText(QStringLiteral("是"));
    window.CmdAddTj_Click();
    // One condition makes three rows and the two of OpenYearLateOfOne make four, so two rows of
    // this grid are not conditions.
    Check(window.MSFQtj()->Rows() == 3, "the condition is entered");
}

// The month's late arrivals listed record by record ("开始查询" on 上班统计).
void ListLateArrivals(OperationContext& c)
{
    // Relies on the condition entered by OpenMonthList and on a hotel whose months
    // WriteAttendanceMonth has written, which is where the expected count comes from.
    FrmKqCount& window = *Windows().report;
    window.CmdShcount_Click();
    Check(window.LabN()->text() == QString::number(c.hotel.lastMonthLate) && !window.Busy(),
          "the list holds the month's late arrivals");
}

// The procedures a list window reads its named records through: as the
// client chooses between by name and whole, or made to read them by name
// or whole whatever their number (the month's length and number of
// elements it is told put every list on one side of the line), so that the
// same list is timed both ways.
class NamedReadsApi final : public ForwardingApi {
public:
    NamedReadsApi(ProtocolApi& inner, NamedReads reads) : ForwardingApi(inner), m_reads(reads) {}
    // The inner call is made in each mode, so forcing a mode saves no request, and LastRead
    // afterwards tells of this very call. For a database that was found, code 2 is answered with 1
    // in both forced modes, and the huge or zero figure for code 0 decides between them. Other
    // codes and failed reads pass through unchanged.
    QString CheckDatabase(const QString& d, int code) override
    {
        const QString figure = ForwardingApi::CheckDatabase(d, code);
        if (m_reads == NamedReads::AsChosen || LastRead() != ReadOutcome::Found || (code != 0 && code != 2))
            return figure;
        if (code == 2)
            return QStringLiteral("1");
        return m_reads == NamedReads::ByName ? QStringLiteral("1000000000000") : QStringLiteral("0");
    }

private:
    NamedReads m_reads;
};

// The record-list tabs opened over all of the hotel's attendance months,
// reading through the given procedures.
FrmKqCount& OpenYearList(OperationContext& c, NamedReads reads)
{
    c.clock.set(QDateTime(HotelCalendar::Today(), QTime(9, 0)));
    // The procedures are stored first because the window is built on them. Any earlier report must
    // have been closed by now, or it would lose its procedures while still open; the CloseWindows
    // step sees to that.
    Windows().reportApi = std::make_unique<NamedReadsApi>(c.api, reads);
    Windows().report = std::make_unique<FrmKqCount>(*Windows().reportApi);
    FrmKqCount& window = *Windows().report;
    window.SsDate()->setDate(ReportFirstDay(c.hotel.size));
    window.eDate()->setDate(ReportLastDay());
    return window;
}

// One employee's late arrivals over the months (上班统计, 编号 等于 his
// number, 迟到 等于 是), entered as a clerk enters them.
void OpenYearLateOfOne(OperationContext& c, NamedReads reads)
{
    FrmKqCount& window = OpenYearList(c, reads);
    window.SSTab1()->setCurrentIndex(0);
    const auto condition = [&](const QString& field, const QString& target) {
        window.ComDx()->setCurrentText(field);
        window.ComDx_Click();
        window.ComTj()->setCurrentText(QStringLiteral("等于"));
        window.ComMbz()->setCurrentText(target);
        window.CmdAddTj_Click();
    };
    condition(QStringLiteral("编号"), EmployeeNumber(kListedEmployee));
    condition(QStringLiteral("迟到"), QStringLiteral("是"));
    Check(window.MSFQtj()->Rows() == 4, "the two conditions are entered");
}

void ListYearLateOfOne(OperationContext& c)
{
    FrmKqCount& window = *Windows().report;
    window.CmdShcount_Click();
    // This count was added up over the months, unlike lastMonthLate, which each month overwrites.
    Check(window.LabN()->text() == QString::number(c.hotel.listedEmployeeLate) && !window.Busy(),
          "the list holds the employee's late arrivals of every month");
}

// The absences of all staff over the months (缺勤统计, no condition).
void ListYearAbsences(OperationContext& c)
{
    FrmKqCount& window = *Windows().report;
    window.CmdQqcount_Click();
    Check(window.LabNq()->text() == QString::number(c.hotel.absences) && !window.Busy(),
          "the list holds the absences of every month");
}

// These functions give an Operation its amount of work or its units. They read the hotel when they
// are called, so the list of operations can be made before a hotel is built.
double Rooms(const BuiltHotel& h) { return h.rooms.size(); }
double FreeRooms(const BuiltHotel& h) { return h.freeRooms.size(); }
double OccupiedRooms(const BuiltHotel& h) { return h.occupiedRooms.size(); }
double Folios(const BuiltHotel& h) { return h.folios.size(); }
double One(const BuiltHotel&) { return 1; }
double Employees(const BuiltHotel& h) { return h.size.employees; }
double CateringEntries(const BuiltHotel& h) { return h.cateringEntries; }
double LateArrivals(const BuiltHotel& h) { return h.lastMonthLate; }

void CloseWindows(OperationContext&) { Windows().close(); }

}  // namespace

// To be called before windows are driven. Check and TakeShownMessages read this sink, so messages
// sent elsewhere would be missing from them and could wait for an answer.
void InstallAnsweringSink()
{
    tavo::ui::SetMessages(&Sink());
}

// Empties the list while returning it, so the next call gives just what was shown in between.
QStringList TakeShownMessages()
{
    return std::exchange(Sink().shown, {});
}

// Returns the operations in a fixed order. Opening a window is often an operation of its own and
// also the prepare step of the next one, as OpenFees is for fees_open and fees_post, so that
// opening a window and acting in it are measured apart.
QList<Operation> HotelOperations()
{
    QList<Operation> ops;
    const auto add = [&ops](const char* name, const char* caption, const char* workName,
                            std::function<double(const BuiltHotel&)> work, bool changes,
                            std::function<void(OperationContext&)> run) {
        Operation op;
        op.name = QString::fromUtf8(name);
        op.caption = QString::fromUtf8(caption);
        op.workName = QString::fromUtf8(workName);
        op.work = std::move(work);
        op.changesHotel = changes;
        op.run = std::move(run);
        ops.append(op);
        // The pointer holds until the next append, which may move the elements. The callers
        // therefore set the extra fields before adding another operation.
        return &ops.last();
    };
    add("board", "room-status board with its statistics", "rooms read", Rooms, false, OpenBoard);
    add("checkin_open", "check-in desk opened: free-room list", "rooms read (one request), free rooms listed",
        FreeRooms, false, OpenDesk)
        ->finish = CloseWindows;
    {
        Operation* op = add("checkin_one", "one check-in committed",
                            "one room, one guest (1x); free rooms re-listed (one request)", Rooms, true, CheckInOne);
        op->prepare = OpenDesk;
        op->finish = CloseWindows;
    }
    add("fees_open", "fee window opened on a folio", "open folios listed (one request); one folio read", Folios, false,
        OpenFees)
        ->finish = CloseWindows;
    {
        Operation* op = add("fees_post", "one charge posted in the fee window", "one posting", One, true, PostCharge);
        op->prepare = OpenFees;
        op->finish = CloseWindows;
    }
    add("checkout_open", "check-out window opened on a folio", "open folios listed (one request); one folio read",
        Folios, false, OpenCheckout)
        ->finish = CloseWindows;
    {
        Operation* op =
            add("checkout_one", "one full check-out (fees computed, paid, closed)", "one folio", One, true, CheckOut);
        op->prepare = OpenCheckout;
        op->finish = CloseWindows;
    }
    {
        Operation* op =
            add("night_audit", "night audit over all occupied rooms", "billed rooms", OccupiedRooms, true, RunNightAudit);
        // The audit works on the whole hotel, and a second run would not find the same work, so
        // each run asks for a fresh one; closing the attendance day is marked likewise. Check-outs
        // go without the mark, since their runs move on to other folios.
        op->freshEachRun = true;
        op->unitName = QStringLiteral("billed room");
        op->units = OccupiedRooms;
    }
    add("inhouse_list", "in-house guest list", "rooms' stays read", Rooms, false, InHouseList);
    add("occupancy_live", "live occupancy report (today)", "rooms read", Rooms, false, LiveOccupancy);
    add("income_report", "restaurant income over the journal days", "journal entries read", CateringEntries, false,
        IncomeReport);
    {
        Operation* op =
            add("staff_list", "staff list of all departments", "employees listed", Employees, false, StaffListAll);
        op->unitName = QStringLiteral("employee");
        op->units = Employees;
    }
    add("staff_query", "staff query over all departments (性别 等于 女)", "employees searched", Employees, false,
        StaffQueryAll)
        ->finish = CloseWindows;
    {
        Operation* op = add("attendance_close", "closing one attendance day (load, absences, statistics, store)",
                            "employees", Employees, true, CloseAttendanceDay);
        op->freshEachRun = true;
        op->unitName = QStringLiteral("employee");
        op->units = Employees;
    }
    {
        Operation* op = add("monthly_report", "monthly attendance report of all staff (one month)",
                            "employees reported (rows), their month's records", Employees, false, MakeMonthlyReport);
        op->prepare = OpenMonthlyReport;
        op->finish = CloseWindows;
        op->unitName = QStringLiteral("employee");
        op->units = Employees;
    }
    {
        Operation* op = add("month_list", "the month's late arrivals listed record by record (上班统计, 迟到 等于 是)",
                            "late arrivals listed, of the month's clock-ins", LateArrivals, false, ListLateArrivals);
        op->prepare = OpenMonthList;
        op->finish = CloseWindows;
        op->unitName = QStringLiteral("late arrival");
        op->units = LateArrivals;
    }
    {
        Operation* op = add("month_list_cold", "the month's late arrivals listed, cold (server just started)",
                            "late arrivals listed, of the month's clock-ins", LateArrivals, false, ListLateArrivals);
        // The steps are those of month_list, and the fresh start before each run makes the
        // difference.
        op->freshEachRun = true;
        op->prepare = OpenMonthList;
        op->finish = CloseWindows;
        op->unitName = QStringLiteral("late arrival");
        op->units = LateArrivals;
    }
    {
        // The first report after the server starts: nothing of the month's
        // databases in its read cache.
        Operation* op = add("monthly_report_cold", "monthly attendance report of all staff, cold (server just started)",
                            "employees reported (rows), their month's records", Employees, false, MakeMonthlyReport);
        op->freshEachRun = true;
        op->prepare = OpenMonthlyReport;
        op->finish = CloseWindows;
        op->unitName = QStringLiteral("employee");
        op->units = Employees;
    }
    return ops;
}

// Writes the staff summary directly instead of through the staff rules: one item per department,
// each filled up before the next begins, and the last taking what is left. If a department took
// 10, then 25 employees would put 0021 to 0025 in 部门03.
void WriteDayStaff(ProtocolApi& api, int employees)
{
    const QString summary = StaffDatabases::Summary();
    api.CreateDatabase(summary);
    for (int first = 0, department = 1; first < employees; first += kDayStaffPerDepartment, ++department) {
        const QString name = QStringLiteral("部门%1").arg(department, 2, 10, QLatin1Char('0'));
        QStringList records;
        for (int i = first; i < std::min(employees, first + kDayStaffPerDepartment); ++i) {
            // The numbers of the attendance day's rules (hotel_bench): 0001 on.
            const QString number = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            // The call to arg belongs to the literal and not to the opening tag before it. Its
            // first value fills both %1 places, so number 0001 is named 员工0001.
            records.append(tavo::OpenTag(number) + QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<性别>女</性别>"
                                                                  "\r\n<所在部门>%2</所在部门>\r\n<职务>服务员</职务>")
                                                       .arg(number, name) +
                           tavo::CloseTag(number));
        }
        api.CreateItem(summary, name, QString());
        Check(api.WriteRecord(summary, QString(), name, records.join(QStringLiteral("\r\n"))) == 0,
              "the staff of a department written");
    }
}

// Prepares a day on which each employee is absent: staff details with one shift, and one absence
// row per employee. Numbers have five digits here and departments three, so 00001 belongs to
// 部门001. TimeAbsenceClicks can then be given the number of employees as its number of absences.
void WriteAbsenceDay(ProtocolApi& api, int employees)
{
    const QString detail = StaffDatabases::Detail();
    api.CreateDatabase(detail);
    const QString shift =
        QStringLiteral("<01><班次名称>日班</班次名称><缺勤折算>1</缺勤折算><开始时间>08:00:00</开始时间><可提前>15</可提前>"
                       "<结束时间>17:00:00</结束时间><可延迟>15</可延迟><考勤方式>常规</考勤方式>"
                       "<星期设定>1111111</星期设定></01>");
    const QString today = HotelCalendar::Today().toString(QStringLiteral("yyyy-MM-dd"));
    QList<QStringList> absences;
    for (int first = 0, department = 1; first < employees; first += kAbsenceStaffPerDepartment, ++department) {
        const QString name = QStringLiteral("部门%1").arg(department, 3, 10, QLatin1Char('0'));
        QStringList records;
        for (int i = first; i < std::min(employees, first + kAbsenceStaffPerDepartment); ++i) {
            const QString number = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            const QString employee = QStringLiteral("员工") + number;
            records.append(tavo::OpenTag(number) +
                           QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<考勤时段>%4</考勤时段>")
                               .arg(number, employee, name, shift) +
                           tavo::CloseTag(number));
            absences.append({QString(), number, employee, QStringLiteral("日班"), QStringLiteral("事假"),
                             QStringLiteral("1.0"), QStringLiteral("没有任何考勤纪录,默认为事假"), CurrentSession().userName,
                             today});
        }
        api.CreateItem(detail, name, QString());
        Check(api.WriteRecord(detail, QString(), name, records.join(QStringLiteral("\r\n"))) == 0,
              "the staff of a department written");
    }
    const QString day = AttendanceDayDb(HotelCalendar::AttendanceDay());
    api.CreateDatabase(day);
    // This item is created and left without records, so nobody has clocked in on the day.
    // Generating the absences again should therefore give the same number of rows, which
    // TimeAbsenceClicks checks.
    api.CreateItem(day, kClockItem, QString());
    api.CreateItem(day, kAbsenceItem, QString());
    Check(api.WriteRecord(day, QString(), kAbsenceItem, AbsenceListText(absences)) == 0, "the day's absences written");
}

// Times adding, deleting and generating absences on the attendance day, which must hold exactly
// the given number of them. After each click both the window's list and the list read back from
// the server are counted. The delete undoes the add, so generating starts from the same number
// again.
AbsenceClicks TimeAbsenceClicks(ServApi& api, CountingChannel& counter, FixedClock& clock, int absences)
{
    clock.set(QDateTime(HotelCalendar::Today(), QTime(9, 0)));
    const QString day = AttendanceDayDb(HotelCalendar::AttendanceDay());
    const auto stored = [&] { return RecordsInKeyOrder(api.ReadRecord(day, QString(), kAbsenceItem), true).size(); };
    // Old messages and counts are cleared right before the click. The values in the braces are
    // evaluated from left to right, so the time is read before the counters. The checks follow
    // after the return and are not in the figures.
    const auto timed = [&](const std::function<void()>& click) {
        TakeShownMessages();
        counter.reset();
        QElapsedTimer timer;
        timer.start();
        click();
        return AbsenceClick{timer.nsecsElapsed() / 1e9, counter.total(), counter.bytes()};
    };
    const auto workdays = [](const QString&, QString& weekday) {
        weekday.clear();
        return 0;
    };
    AbsenceClicks clicks;
    {
        frmCheck window(api, workdays);
        FlexGrid& list = *window.KqqqQd();
        Check(list.Rows() == absences + 1, "the day's absences are listed");
        window.YgBh()->setCurrentIndex(0);
        window.Qqbc()->setCurrentIndex(0);
        window.Qqlb()->setCurrentText(QStringLiteral("病假"));
        window.Qqzs()->setText(QStringLiteral("1"));
        window.Qqsm()->setText(QStringLiteral("补假条"));
        clicks.add = timed([&] { window.AddQq_Click(); });
        Check(stored() == absences + 1 && list.Rows() == absences + 2, "the absence added is stored");
        // The last row is taken to be the absence just added, so deleting it brings the list back
        // to its first length.
        list.SetRow(list.Rows() - 1);
        clicks.remove = timed([&] { window.DelQq_Click(); });
        Check(stored() == absences && list.Rows() == absences + 1, "the absence deleted is stored");
    }
    {
        // A new window reads the stored list again instead of carrying over what the first one
        // held.
        frmCheck window(api, workdays);
        clicks.generate = timed([&] { window.MakeQq_Click(); });
        Check(stored() == absences && window.KqqqQd()->Rows() == absences + 1 && !window.Busy(),
              "the generated list is stored");
    }
    return clicks;
}

// Times the statistics of a single day for the whole staff. The window is opened and the staff
// listed before the timer starts. The last row must be the 合计 row, with attended under 出勤次数, and a
// message shown during the click counts as a failure.
double TimePeriodStatisticsDay(ProtocolApi& api, const QDate& day, int attended)
{
    FrmTj window(api);
    window.KsDate()->setDate(day);
    window.JsDate()->setDate(day);
    window.ComBm()->setCurrentText(FrmTj::kAllDepartments);
    Check(window.ComBmTag() == FrmTj::kAllDepartments, "every department's staff listed");
    TakeShownMessages();
    QElapsedTimer timer;
    timer.start();
    window.CmdTj_Click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const FlexGrid& grid = *window.KqtjQd();
    const int last = grid.Rows() - 1;
    // The column is found by its caption in row 0, so the check does not depend on the order of
    // the columns.
    const int col = int(grid.Matrix().RowTexts(0).indexOf(QStringLiteral("出勤次数")));
    Check(grid.TextMatrix(last, 0) == QStringLiteral("合计") && grid.TextMatrix(last, col) == QString::number(attended) &&
              TakeShownMessages().isEmpty(),
          "the day summed for every employee");
    return seconds;
}

// Makes two searches for each of two ways of reading, four operations in all. Only the prepare
// step knows the way, which it hands to NamedReadsApi; the run steps and the expected counts are
// the same for both, so the times can be compared.
QList<Operation> YearLists()
{
    QList<Operation> ops;
    const struct {
        NamedReads reads;
        const char* suffix;
        const char* how;
    } ways[] = {{NamedReads::ByName, "_by_name", "each record read by name"},
                {NamedReads::Whole, "_whole", "each month's item read whole"}};
    for (const auto& way : ways) {
        // Copied into the lambdas by value, because they are called after the loop and its array
        // are gone.
        const NamedReads reads = way.reads;
        Operation late;
        late.name = QStringLiteral("year_late_of_one") + QString::fromUtf8(way.suffix);
        late.caption = QStringLiteral("one employee's late arrivals over all the months (上班统计, 编号 and 迟到), ") +
                       QString::fromUtf8(way.how);
        late.workName = QStringLiteral("the months' clock-ins searched");
        late.work = [](const BuiltHotel& h) { return double(h.monthRecords); };
        late.prepare = [reads](OperationContext& c) { OpenYearLateOfOne(c, reads); };
        late.run = ListYearLateOfOne;
        late.finish = CloseWindows;
        ops.append(late);
        Operation absences;
        absences.name = QStringLiteral("year_absences") + QString::fromUtf8(way.suffix);
        absences.caption = QStringLiteral("all staff's absences over all the months (缺勤统计), ") +
                           QString::fromUtf8(way.how);
        absences.workName = QStringLiteral("absences listed");
        absences.work = [](const BuiltHotel& h) { return double(h.absences); };
        // Tab 2 is the one for absences. No condition is entered, so the absences of the whole
        // staff are expected.
        absences.prepare = [reads](OperationContext& c) { OpenYearList(c, reads).SSTab1()->setCurrentIndex(2); };
        absences.run = ListYearAbsences;
        absences.finish = CloseWindows;
        ops.append(absences);
    }
    return ops;
}

// Shares its run step with monthly_report but prepares a range cut to the attendance day's month,
// so a hotel with many months is measured over one.
Operation LastMonthReport()
{
    Operation op;
    op.name = QStringLiteral("month_report");
    op.caption = QStringLiteral("monthly attendance report of all staff over the attendance day's month");
    op.workName = QStringLiteral("employees reported (rows), the month's records");
    op.work = Employees;
    op.prepare = OpenLastMonthReport;
    op.run = MakeMonthlyReport;
    op.finish = CloseWindows;
    op.unitName = QStringLiteral("employee");
    op.units = Employees;
    return op;
}

}  // namespace hostra::bench
