/*
 * Carries out the entry rules shared by both employee editors on the widgets each passes in.
 * Amounts are recomputed from textChanged signals, and dates and years from the Follow functions,
 * which the editors call. These rules do nothing while the program-set counter is above zero, so
 * filling in a record leaves its stored values alone. The card swipe stands apart: it asks twice
 * and reads the staff data in between.
 */
#include "client/personnel/ui/EmployeeEntryRules.h"

#include "client/common/rules/CellText.h"
#include "client/core/ClockService.h"
#include "client/personnel/rules/CardCheck.h"
#include "client/personnel/rules/ContractDates.h"
#include "client/personnel/rules/EmployeeAmounts.h"
#include "client/personnel/rules/ServiceYears.h"
#include "shared/ui/MessageSink.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// Gives nullptr when the name is absent or the widget is no line edit. The callers use the result
// unchecked, so the lookup must hold each box they name.
QLineEdit* Box(const QHash<QString, QWidget*>& controls, const char* name)
{
    return qobject_cast<QLineEdit*>(controls.value(QString::fromLatin1(name)));
}

void WelfareShareOf(const QHash<QString, QWidget*>& controls, const char* percentBox, const char* shareBox)
{
    // Without a result the share box keeps its text; it is not cleared.
    if (const std::optional<QString> share = WelfareShare(Box(controls, "Fljs")->text(), Box(controls, percentBox)->text()))
        Box(controls, shareBox)->setText(*share);
}

}  // namespace

void ComputeMaterialAmount(const QHash<QString, QWidget*>& controls)
{
    if (const std::optional<QString> value = MaterialAmount(Box(controls, "Lysl")->text(), Box(controls, "Lydj")->text()))
        Box(controls, "Lyje")->setText(*value);
}

// The setText calls emit textChanged themselves, which chains the rules: a new Fljs fills FldwJe
// and FlgrJe, and their change refreshes Flhj. The counter is held by reference and read at each
// change, so it must live as long as the connections.
void ConnectEntryAmounts(QObject* owner, const QHash<QString, QWidget*>& controls, const int& programSets)
{
    // The lambdas hold a copy of the lookup: the widgets it names live as
    // long as the owner, and the connections die with it.
    const auto onText = [owner, &controls](const char* name, auto&& slot) {
        QObject::connect(Box(controls, name), &QLineEdit::textChanged, owner, slot);
    };
    const auto share = [controls, &programSets](const char* percentBox, const char* shareBox) {
        if (programSets == 0)
            WelfareShareOf(controls, percentBox, shareBox);
    };
    onText("Fldw", [share] { share("Fldw", "FldwJe"); });
    onText("Flgr", [share] { share("Flgr", "FlgrJe"); });
    // A new base recomputes both shares, so no row keeps shares of an old
    // base.
    onText("Fljs", [share] {
        share("Fldw", "FldwJe");
        share("Flgr", "FlgrJe");
    });
    const auto total = [controls, &programSets] {
        if (programSets > 0)
            return;
        if (const std::optional<QString> sum = WelfareTotal(Box(controls, "FldwJe")->text(), Box(controls, "FlgrJe")->text()))
            Box(controls, "Flhj")->setText(*sum);
    };
    onText("FldwJe", total);
    onText("FlgrJe", total);
    const auto amount = [controls, &programSets] {
        if (programSets == 0)
            ComputeMaterialAmount(controls);
    };
    onText("Lysl", amount);
    onText("Lydj", amount);
}

void FollowWorkStart(int programSets, const QDateEdit& cjgz, QLineEdit& yggl)
{
    if (programSets > 0)
        return;
    // The years count up to the date of Clock(), and the box keeps its text when no result comes
    // back.
    if (const std::optional<QString> years = ServiceYears(cjgz.date(), Clock().today()))
        yggl.setText(*years);
}

void FollowContractEnd(int& programSets, QDateEdit& htsx, const QDateEdit& htjz)
{
    if (programSets > 0)
        return;
    if (const std::optional<QDate> effective = EffectiveDateForEnd(htsx.date(), htjz.date())) {
        // Raises the counter while the date is set, so that the change rule of this other date, if
        // it runs, returns at once and the two dates don't push each other in turn.
        const ProgramSets set(programSets);
        htsx.setDate(*effective);
    }
}

void FollowContractStart(int& programSets, const QDateEdit& htsx, QDateEdit& htjz)
{
    if (programSets > 0)
        return;
    if (const std::optional<QDate> end = EndDateForEffective(htsx.date(), htjz.date())) {
        const ProgramSets set(programSets);
        htjz.setDate(*end);
    }
}

std::optional<QString> AskNewAttendanceCard(ProtocolApi& api, const QString& old, QWidget* owner)
{
    const std::optional<QString> first = Messages().inputBox(QStringLiteral("请用今后用于考勤的磁卡刷卡一次..."),
                                                             QStringLiteral("确定新的考勤用卡"), old, owner);
    // A cancelled box counts as empty input. An empty or unchanged number ends here quietly,
    // before anything is read from the server.
    const QString s1 = DigitsOnly(first.value_or(QString()));
    if (s1.isEmpty() || s1 == old)
        return std::nullopt;
    // The check can let events run, and the owner may be closed meanwhile; the messages below need
    // it as parent.
    const QPointer<QWidget> self(owner);
    const CardUse use = CheckCardInUse(api, s1);
    if (!self)
        return std::nullopt;
    // A failed read proves nothing about the card, so it is refused like one in use, but with a
    // message to try again.
    if (use.unread) {
        Messages().showMessage(QStringLiteral("员工信息读取失败，考勤卡没有登记，请重试！"), QStringLiteral("错误"),
                               MsgButtons::Ok, MsgIcon::Critical, owner);
        return std::nullopt;
    }
    if (use.inUse) {
        Messages().showMessage(CardInUseMessage(use), kCardInUseTitle, MsgButtons::Ok, MsgIcon::None, owner);
        return std::nullopt;
    }
    const std::optional<QString> second = Messages().inputBox(QStringLiteral("请用今后用于考勤的磁卡再刷卡一次..."),
                                                              QStringLiteral("确认新的考勤用卡"), s1, owner);
    const QString s2 = DigitsOnly(second.value_or(QString()));
    if (s2.isEmpty())
        return std::nullopt;
    // Both swipes are compared as reduced by DigitsOnly, so other characters in the input make no
    // difference.
    if (s2 != s1) {
        Messages().showMessage(QStringLiteral("两次刷卡不一致,必要时重新再试一次！"), QStringLiteral("刷卡错误"),
                               MsgButtons::Ok, MsgIcon::None, owner);
        return std::nullopt;
    }
    return s1;
}

}  // namespace hostra
