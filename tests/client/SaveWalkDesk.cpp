// The front desk's and the folios' windows in the walk over every window
// that saves.
#include "tests/client/SaveWalk.h"

#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/ui/PaymentDialogAnswer.h"
#include "tests/support/GridTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace hostra::test::walk {

QString OpenFolio()
{
    // Six digits of the date and six of the time make a number of twelve digits. It is worked out
    // on each call and not kept, so seed, fill and check name the same folio as long as they run
    // on the same day.
    return QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("080000");
}

void SeedOpenFolio(DeskWalk& desk)
{
    // The guest's fields go into the folio twice, under bed 01 of room 201 and under the basic
    // information, so both places name the same payer.
    const QString guest = QStringLiteral("<客人姓名>赵六</客人姓名><付费客人>1</付费客人>");
    ASSERT_EQ(desk.writeRecord(folios::FolioRegisterDb(), folios::kRegisterItem, OpenFolio(),
                               QStringLiteral("<201><床位01>") + guest + QStringLiteral("</床位01></201><基本信息>") +
                                   guest + QStringLiteral("</基本信息>")),
              0);
}

// The open folio's guest staying in 201 since yesterday: the room shows
// him, his stay names the folio.
void SeedStay(DeskWalk& desk)
{
    SeedOpenFolio(desk);
    // A fatal failure in SeedOpenFolio returns only from that function. Without this test the stay
    // would be written naming a folio that doesn't exist.
    if (::testing::Test::HasFatalFailure())
        return;
    MemoryLoginState login;
    RoomStayService stays(desk.reader.api, login);
    // The result isn't used: the read is made for the service object, which then saves the same
    // room. Keep it ahead of SaveRmRec and on the same object.
    stays.ReadStay(QStringLiteral("201"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Both places are filled by one call of arg: %1 is the folio number, the same one
    // SeedOpenFolio wrote, and %2 is yesterday's date. The folio number ties the stay to the folio
    // that the check-out settles.
    ASSERT_EQ(stays.SaveRmRec(QStringLiteral("201"),
                              QStringLiteral("<客人01><客人姓名>赵六</客人姓名><证件种类>护照</证件种类>"
                                             "<证件号码>E201</证件号码><结账号>%1</结账号><床位>1</床位>"
                                             "<房态>住人</房态><客房类型>标准间</客房类型><确认房价>180</确认房价>"
                                             "<入住日期>%2</入住日期><入住时间>15:00</入住时间><付费客人>1</付费客人>"
                                             "</客人01>")
                                  .arg(OpenFolio(), yesterday)),
              0);
    // The room's record is read, changed in two tags and written back whole, so its other fields
    // stay as they were. SetTagValue gives back the changed text, which must be assigned each
    // time.
    QString room = desk.reader.api.ReadRecord(RoomDatabase(), kRoomItem, QStringLiteral("201"));
    room = tavo::ClientTag::SetTagValue(room, kRoomStatusTag, QStringLiteral("住人"));
    room = tavo::ClientTag::SetTagValue(room, QStringLiteral("住客数"), QStringLiteral("1"));
    ASSERT_EQ(desk.reader.api.WriteRecord(RoomDatabase(), kRoomItem, QStringLiteral("201"), room), 0);
}

// The registration form the desk opened, in front.
QWidget* RegistrationForm()
{
    QWidget* form = nullptr;
    // The form is a window of its own and may take a moment to show, so the top-level windows are
    // searched again until it is there. It must also be visible, since a hidden window can carry
    // the same name.
    EXPECT_TRUE(WaitFor([&form] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("RzdjFrm") && top->isVisible())
                form = top;
        return form != nullptr;
    }));
    // Brought to the front because the callers type into it next. After a failed wait the result
    // is null, and each caller gives up its fill then.
    if (form)
        ShowActive(form);
    return form;
}

// The guest stays in the room the save chose.
void ExpectStaying(DeskWalk& desk, const QString& guest)
{
    MemoryLoginState login;
    // The room is looked up when the check runs, under the same name "room" that the fill wrote
    // to. The service is a new one, so the stay comes from a fresh read and not from anything the
    // window held.
    const CheckedRead stay = RoomStayService(desk.reader.api, login).ReadStay(Chosen("room"));
    EXPECT_TRUE(stay.value.contains(guest)) << stay.value.toStdString();
}

QList<Save> DeskSaves()
{
    // Texts written directly in an entry, such as the log line with the folio number, are worked
    // out when this list is built. Those inside the lambdas are worked out when the walk calls
    // them.
    return {
        {QStringLiteral("QdjzFrm"), SeedOpenFolio,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The folio number typed is the one the seed wrote, and the charge is then looked for
             // in that folio's own database.
             TypeInto(Child<QComboBox>(w, "Jzh"), OpenFolio());
             TypeInto(Child<QComboBox>(w, "Cymc"), QStringLiteral("酒水"));
             // Typed as 45, the amount is looked for as 45.00, so the check also covers its being
             // stored with two decimals. The charge 酒水 is expected under the catering item.
             TypeInto(Child<QLineEdit>(w, "Xfje"), QStringLiteral("45"));
             return Child<QPushButton>(w, "XfAdd");
         },
         {[](DeskWalk&) { return folios::FolioChargeDb(OpenFolio()); }, folios::ChargeItemName(folios::ChargeKind::Catering),
          QStringLiteral("<金额>45.00</金额>")},
         QStringLiteral("签单记账增加操作")},
        {QStringLiteral("FyxxFrm"), SeedOpenFolio,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QComboBox>(w, "Jzh"), OpenFolio());
             // Index 2 is the third page, opened before the charge's fields are typed into. The
             // amount of 88 differs from the 45 of the entry above, which looks in the same
             // catering item.
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             WindowClick(tabs, tabs->tabRect(2).center());
             TypeInto(Child<QComboBox>(w, "Cymc"), QStringLiteral("中餐"));
             TypeInto(Child<QLineEdit>(w, "Xfje"), QStringLiteral("88"));
             return Child<QPushButton>(w, "XfAdd");
         },
         {[](DeskWalk&) { return folios::FolioChargeDb(OpenFolio()); }, folios::ChargeItemName(folios::ChargeKind::Catering),
          QStringLiteral("<金额>88.00</金额>")},
         QStringLiteral("餐饮娱乐服务增加操作")},
        {QStringLiteral("RoomSet"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The check looks for the whole tag with 909 in it, so the same digits in another
             // field wouldn't pass for the room number.
             TypeInto(Child<QLineEdit>(w, "Fjh"), QStringLiteral("909"));
             TypeInto(Child<QLineEdit>(w, "Lch"), QStringLiteral("9"));
             TypeInto(Child<QLineEdit>(w, "Cws"), QStringLiteral("2"));
             auto* type = Child<QComboBox>(w, "Fjlx");
             // Text can be typed only into an editable box. A fixed list is set to its first entry
             // directly, without the keyboard.
             if (type->isEditable())
                 TypeInto(type, QStringLiteral("标准间"));
             else
                 type->setCurrentIndex(0);
             return Child<QWidget>(w, "CmdAdd");
         },
         {[](DeskWalk&) { return RoomDatabase(); }, kRoomItem, QStringLiteral("<房间号>909</房间号>")}},
        {QStringLiteral("frmYD"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The same button starts and ends the entry: clicked here before the fields are
             // typed, then by the walk to save.
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QLineEdit>(w, "Krdw"), QStringLiteral("东方公司"));
             TypeInto(Child<QLineEdit>(w, "Ydr"), QStringLiteral("李四"));
             TypeInto(Child<QLineEdit>(w, "Dfjs"), QStringLiteral("1"));
             // A room held for it, picked on the rooms' page.
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             // Index 2 is the rooms' page, where row 1, the first below the heading row, is
             // clicked. The first page is then shown again before the save.
             WindowClick(tabs, tabs->tabRect(2).center());
             ClickCell(*Child<FlexGrid>(w, "KfQd"), 1, 0);
             WindowClick(tabs, tabs->tabRect(0).center());
             return add;
         },
         {[](DeskWalk&) { return ReservationDatabase(); }, kReservationItem, QStringLiteral("<客人单位>东方公司</客人单位>")}},
        {QStringLiteral("JztfFrm"), SeedStay,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QComboBox>(w, "Jzh"), OpenFolio());
             // Typing the folio number can set the window to work, so DjCmd is clicked only after
             // it has finished.
             EXPECT_TRUE(WaitFor([w] { return !IsWindowBusy(w); }));
             // The fees computed, then confirmed: the payment dialog takes
             // the amount due in cash.
             WindowClick(Child<QWidget>(w, "DjCmd"));
             // The answer must be in place before QrCmd is clicked, as the dialog comes up during
             // that click. The amount is copied from the dialog's own Ysje field, so the fill
             // needs no fixed sum, and the check looks only for the opening tag of the amount
             // received.
             WhenPaymentDialog(w, [](QrtfFrm& dialog) {
                 TypeInto(dialog.Ssje(), dialog.Ysje()->text());
                 WindowClick(static_cast<QWidget*>(dialog.QrCmd()));
             });
             return Child<QWidget>(w, "QrCmd");
         },
         {[](DeskWalk&) { return folios::FolioChargeDb(OpenFolio()); }, folios::kSettlementItem,
          QStringLiteral("<实收金额>")},
         OpenFolio() + QStringLiteral(" 结账退房"),
         {folios::kSettledMessage}},
        // A check-in: a walk-in into the first vacant room, registered on
        // the form.
        {QStringLiteral("RzjdFrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             auto* vacant = Child<FlexGrid>(w, "Kxkfqd");
             EXPECT_GT(vacant->Rows(), 1);
             // The heading counts as a row, so two rows mean one vacant room. The expectation
             // above doesn't stop the lambda, and without this test row 1 would be read from an
             // empty list.
             if (vacant->Rows() < 2)
                 return nullptr;
             // Which room comes first isn't known beforehand, so its number is kept for
             // ExpectStaying, which runs after the save.
             Chosen("room") = vacant->TextMatrix(1, 0);
             DoubleClickCell(*vacant, 1, 0);
             WindowClick(Child<QWidget>(w, "DjCmd"));
             QWidget* form = RegistrationForm();
             if (!form)
                 return nullptr;
             TypeInto(Child<QLineEdit>(form, "Krxm"), QStringLiteral("张三"));
             TypeInto(Child<QComboBox>(form, "Zjzl"), QStringLiteral("护照"));
             TypeInto(Child<QLineEdit>(form, "Zjhm"), QStringLiteral("E12345678"));
             // The box takes the focus first because the key below is given to the form, not to
             // the box. Down then picks an entry.
             auto* kind = Child<QComboBox>(form, "Fjzl");
             EXPECT_TRUE(FocusOn(kind));
             WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, form);
             WindowClick(Child<QWidget>(form, "ExitCmd"));
             // The form was in front until ExitCmd was clicked. The desk's window has to be active
             // again before the walk clicks QrCmd in it.
             EXPECT_TRUE(ShowActive(w));
             return Child<QWidget>(w, "QrCmd");
         },
         {nullptr, QString(), QString(), nullptr, [](DeskWalk& desk) { ExpectStaying(desk, QStringLiteral("张三")); }},
         // The desk gives way to the fee window once the guest is in.
         QStringLiteral("入住登记"), {}, false, nullptr, true},
        // A room change: the guest of 201 moved into a vacant room.
        {QStringLiteral("KrhfFrm"), SeedStay,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             auto* occupied = Child<FlexGrid>(w, "KrfjQd");
             int from = -1;
             // The search starts below the heading row. If 201 isn't listed, from stays -1 and the
             // fill is given up below, before any cell is clicked.
             for (int r = 1; r < occupied->Rows(); ++r)
                 if (occupied->TextMatrix(r, 0) == QStringLiteral("201"))
                     from = r;
             EXPECT_GT(from, 0);
             auto* vacant = Child<FlexGrid>(w, "Kxkfqd");
             EXPECT_GT(vacant->Rows(), 1);
             if (from < 0 || vacant->Rows() < 2)
                 return nullptr;
             // The guest's present room is chosen first, then the room he moves to.
             DoubleClickCell(*occupied, from, 0);
             DoubleClickCell(*vacant, 1, 0);
             // The new room is kept, not 201, so ExpectStaying finds 赵六 only if his stay was
             // carried over to it.
             Chosen("room") = vacant->TextMatrix(1, 0);
             TypeInto(Child<QComboBox>(w, "Hfyy"), QStringLiteral("客人要求"));
             auto* after = Child<QComboBox>(w, "Yhft");
             EXPECT_TRUE(FocusOn(after));
             WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, w);
             // The guests confirmed on the registration form, as it opens.
             WindowClick(Child<QWidget>(w, "XgCmd"));
             // XgCmd brings up the same registration form as a check-in. Nothing is typed into it
             // here, because the guest's details come from the seeded stay, and leaving it by
             // ExitCmd is enough.
             QWidget* form = RegistrationForm();
             if (!form)
                 return nullptr;
             WindowClick(Child<QWidget>(form, "ExitCmd"));
             EXPECT_TRUE(ShowActive(w));
             return Child<QWidget>(w, "QrCmd");
         },
         {nullptr, QString(), QString(), nullptr, [](DeskWalk& desk) { ExpectStaying(desk, QStringLiteral("赵六")); }},
         QStringLiteral("客人换房")},
        // The night audit works as it opens, to its marker of the day done.
        {QStringLiteral("YstjFrm"), SeedStay, nullptr,
         {[](DeskWalk&) { return folios::AuditMarkerDb(); }, folios::kAuditMarkerItem, folios::kAuditDone}},
    };
}

}  // namespace hostra::test::walk
