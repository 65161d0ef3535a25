// Every box the program fills takes a typed value in its place: every window
// the main menu opens, opened as the menu opens it, and every window that
// saves, through one save as a clerk makes it. A box the clerk types into (a
// line edit or an editable combo box, enabled, not read-only, not part of a
// date or number picker) that shows a text nobody typed into it (the program
// put it there), or that still shows a text after the save (kept from the
// entry, or put in by the program), is either listed
// below as typed over, by window and objectName, and carries the rule
// (TypeOverValue), or listed apart with the reason it is no box of the kind.
// A box found that neither list holds fails the walk, and so does a listed
// box of a window the walk shows that does not carry the rule.
#include "tests/client/SaveWalk.h"

#include "client/widgets/TypeOverValue.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <vector>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

using WindowBoxes = QMap<QString, QMap<QString, QString>>;

// The boxes typed over, by window and objectName, with what the program puts
// there: a proposal, a copy of another box, a value kept from the last entry
// or a loaded key number. Windows the walks do not reach (the personnel table
// editor) are listed too; their own tests drive them.
const WindowBoxes& TypedOver()
{
    static const WindowBoxes boxes = {
        {QStringLiteral("FyxxFrm"),
         {
             {"Jzh", "the folio number loaded"},
             {"Krxm", "the folio's guest proposed, kept for the next entry"},
             {"Fjh", "the guest's room proposed, kept for the next entry"},
             {"Fjdh", "the room's telephone, copied from its record"},
             {"Jbdw", "the operator's department"},
             {"Jsr", "the operator"},
             {"Xyzl", "the deposit kind proposed by its category, kept for the next entry"},
             {"Zffs", "the payment proposed by its category, kept for the next entry"},
             {"Yje", "the credit limit proposed"},
             {"Xysm", "the deposit's remark put back from a deleted entry"},
             {"Tsff", "kept from the last room fee"},
             {"Ffje", "put back from a deleted room fee"},
             {"Ffsm", "kept from the last room fee"},
             {"Cymc", "kept from the last charge"},
             {"Jsdd", "proposed by its category, kept from the last charge"},
             {"Jldw", "proposed by its category, kept from the last charge"},
             {"Jssl", "kept from the last charge"},
             {"Xfje", "the amount tidied, put back from a deleted charge"},
             {"Xfsm", "kept from the last charge"},
             {"Wlfymc", "kept from the last broadband entry"},
             {"Wldk", "kept from the last broadband entry"},
             {"Wlsc", "kept from the last broadband entry"},
             {"Wlsj", "the time proposed, kept for the next entry"},
             {"Wlll", "kept from the last broadband entry"},
             {"Wlfy", "the amount tidied, put back from a deleted entry"},
             {"Wlfwf", "the amount tidied, put back from a deleted entry"},
             {"Wlfhj", "the sum of its two parts"},
             {"Wlbz", "kept from the last broadband entry"},
             {"DxywMc", "kept from the last telephone entry"},
             {"Zjdh", "kept from the last telephone entry"},
             {"Dxjsdd", "proposed by its category, kept from the last telephone entry"},
             {"Thsc", "kept from the last telephone entry"},
             {"Thsj", "the time proposed, kept for the next entry"},
             {"Tddq", "kept from the last telephone entry"},
             {"Hfje", "kept from the last telephone entry"},
             {"Fwfje", "kept from the last telephone entry"},
             {"Hjhf", "the sum of its two parts"},
             {"Bjhm", "kept from the last telephone entry"},
             {"Dhbz", "kept from the last telephone entry"},
             {"Fwlb", "proposed by its category, kept from the last room service"},
             {"Fwmx", "kept from the last room service"},
             {"Fwdh", "kept from the last room service"},
             {"Fwdw", "proposed by its category, kept from the last room service"},
             {"Fwsl", "kept from the last room service"},
             {"Fwje", "put back from a deleted room service"},
             {"Fwsm", "kept from the last room service"},
         }},
        {QStringLiteral("QdjzFrm"),
         {
             {"Jzh", "the folio number loaded"},
             {"Krxm", "the folio's guest proposed, kept for the next slip"},
             {"Fjh", "the guest's room proposed, kept for the next slip"},
             {"Jbdw", "the operator's department"},
             {"Jsr", "the operator"},
             {"Cymc", "kept from the last slip"},
             {"Jsdd", "proposed by its category, kept from the last slip"},
             {"Jldw", "proposed by its category, kept from the last slip"},
             {"Jssl", "kept from the last slip"},
             {"Xfje", "put back from a deleted slip"},
             {"Xfsm", "kept from the last slip"},
         }},
        {QStringLiteral("frmManRecord"),
         {
             {"YgBh", "the number proposed, or loaded"},
             {"YgGh", "the copy of the number"},
             {"YgZw", "the post a new card proposes (the category's first)"},
             {"Hkdz", "the place a new card proposes"},
             {"Jg", "the place a new card proposes"},
             {"Mz", "the ethnic group a new card proposes"},
             {"Sl", "the eyesight a new card proposes"},
             {"Zzmm", "the political status a new card proposes"},
             {"Grzw", "the work history's post proposed, kept from the last row added"},
             {"Cobzc", "the work history's title proposed, kept from the last row added"},
             {"Bcmc", "the shift's name proposed"},
             {"Qqzs", "the shift's default proposed"},
             {"Tqsj", "the shift's default proposed"},
             {"Ycsj", "the shift's default proposed"},
         }},
        {QStringLiteral("frmYgEdit"), {{"YgBh", "the number proposed, or loaded"}, {"YgGh", "the copy of the number"}}},
        {QStringLiteral("frmYsk"),
         {{"Yskdh", "the number proposed"},
          {"Ysdw", "the operator's department proposed"},
          {"Ysr", "the operator proposed"},
          {"Skr", "the operator proposed"}}},
        {QStringLiteral("frmWX"),
         {{"Wxdh", "the number proposed"},
          {"Bxdw", "the operator's department proposed"},
          {"Bxr", "the operator proposed"},
          {"Wxr", "the operator proposed"}}},
        {QStringLiteral("frmShw"),
         {{"Swbh", "the number proposed"}, {"Sdsj", "the time proposed"}, {"Rlsj", "the time proposed"}}},
        {QStringLiteral("frmTimer"),
         {{"Rwdh", "the number proposed"},
          {"Rwzl", "the kind proposed"},
          {"Rwzt", "the state proposed"},
          {"Sssj", "the time proposed"}}},
        {QStringLiteral("Userfrm"), {{"UserDept", "the department proposed by its category"}}},
        {QStringLiteral("Gysxx"), {{"khbh", "the number proposed"}}},
        {QStringLiteral("Gyxxxx"),
         {{"xxbh", "the number proposed"}, {"czy", "the operator proposed"}, {"cjrq", "the date proposed"}}},
        {QStringLiteral("frmCheck"),
         {{"Qqzs", "the absence's amount proposed, kept for the next absence"},
          {"Qqsm", "kept from the last absence"},
          {"CdXe", "the limit proposed"},
          {"ZtXe", "the limit proposed"}}},
        {QStringLiteral("PicCap"), {{"Sec", "the interval proposed"}, {"ZipFact", "the sensitivity proposed"}}},
        {QStringLiteral("Accntfrm"), {{"TeldbLj", "the folder proposed"}}},
        {QStringLiteral("QfdxFrm"), {{"SmsFile", "the file proposed"}, {"SepFlg", "the separator proposed"}}},
        {QStringLiteral("PlDyxf"), {{"SepFlg", "the separator proposed"}}},
        {QStringLiteral("QfyjFrm"), {{"BatchNum", "the batch size proposed"}, {"EmailZt", "the subject proposed"}}},
        {QStringLiteral("RVLView"), {{"DBpath", "the folder proposed (the operator's)"}}},
        {QStringLiteral("YybbFrm"), {{"Jsr", "the operator proposed"}}},
    };
    return boxes;
}

// Boxes the walks find filled that are of none of the four kinds, with the
// reason; "*" stands for every box of the window.
const WindowBoxes& NotTypedOver()
{
    static const QString revision = QStringLiteral("the record saved stays shown, loaded for revision");
    static const QString row = QStringLiteral("the entry stored stays shown as its row, for revision; the next 增加 "
                                              "proposes a new one");
    static const WindowBoxes boxes = {
        {QStringLiteral("ParaFrm"), {{"*", "the parameter set, loaded for revision"}}},
        {QStringLiteral("PrtForm"), {{"*", "a print format's entry, loaded for revision"}}},
        {QStringLiteral("RoomSet"), {{"*", revision}}},
        {QStringLiteral("ShopSet"), {{"*", revision}}},
        {QStringLiteral("frmYD"), {{"Krdw", revision}, {"Dfjs", revision}, {"Ydr", revision}}},
        {QStringLiteral("frmYsk"), {{"Je", row}, {"Mqzt", row}, {"Yskyy", row}}},
        {QStringLiteral("frmWX"), {{"Fh", row}, {"Mqzt", row}, {"Wxyy", row}}},
        {QStringLiteral("frmShw"), {{"Swms", row}, {"Sddd", row}}},
        {QStringLiteral("frmTimer"), {{"Mbsj", row}, {"Rwnr", row}}},
        {QStringLiteral("Userfrm"),
         {{"UserID", "the operator added stays shown as listed, for revision"},
          {"UserName", "the operator added stays shown as listed, for revision"},
          {"UserPass", "the operator added stays shown as listed, for revision"}}},
        {QStringLiteral("khxxxx"), {{"khmc", revision}}},
        {QStringLiteral("Gysxx"), {{"khmc", revision}}},
        {QStringLiteral("Gyxxxx"), {{"khmc", revision}}},
        {QStringLiteral("Accntfrm"), {{"Fjhm", revision}, {"Syz", revision}}},
        {QStringLiteral("PicCap"), {{"Cnt", "the countdown the capture rewrites every second"}}},
        {QStringLiteral("FrmKq"), {{"KqBuf", "the clock terminal's card digits as the reader sends them, taken and "
                                             "emptied by the clock event"}}},
        {QStringLiteral("RzjdFrm"),
         {{"Kxnum", "the count of the vacant rooms listed, shown for reading"},
          {"Yxnum", "the count of the rooms chosen, shown for reading"}}},
    };
    return boxes;
}

struct Box {
    QString window;  // the objectName of the box's window
    QString name;    // the box's objectName (a combo box's own)
    QWidget* widget = nullptr;
    QString text;
};

// The boxes a clerk types into, in the shown windows other than those given.
QList<Box> TypingBoxes(const QSet<QWidget*>& except)
{
    QList<Box> boxes;
    QSet<QWidget*> seen;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || except.contains(top))
            continue;
        for (QLineEdit* edit : top->findChildren<QLineEdit*>()) {
            if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            QWidget* box = edit;
            if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget())) {
                if (!combo->isEditable() || combo->lineEdit() != edit)
                    continue;
                box = combo;
            }
            // Nobody types into a disabled box.
            if (!box->isEnabled() || seen.contains(box) || except.contains(box->window()))
                continue;
            seen.insert(box);
            boxes.append({box->window()->objectName(), box->objectName(), box, edit->text()});
        }
    }
    return boxes;
}

QSet<QWidget*> ShownWindows()
{
    QSet<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            shown.insert(top);
    return shown;
}

// Notes the boxes the clerk types into (as their windows show, each box is
// watched); a box that shows a text nobody typed into it got it from the
// program.
class ClerksTyping : public QObject {
public:
    explicit ClerksTyping(const QSet<QWidget*>& before) : m_before(before) { qApp->installEventFilter(this); }
    ~ClerksTyping() override { qApp->removeEventFilter(this); }

    // Watches the boxes of the windows shown now.
    void look()
    {
        for (const Box& b : TypingBoxes(m_before))
            watch(b.widget);
    }
    bool typedInto(QWidget* box) const { return m_typed.contains(box); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            look();
        return false;
    }

private:
    void watch(QWidget* box)
    {
        if (m_watched.contains(box))
            return;
        m_watched.insert(box);
        auto* combo = qobject_cast<QComboBox*>(box);
        QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(box);
        connect(edit, &QLineEdit::textEdited, this, [this, box] { m_typed.insert(box); });
    }

    QSet<QWidget*> m_before;
    QSet<QWidget*> m_watched;
    QSet<QWidget*> m_typed;
};

// The boxes showing a text the program put there (nobody typed into them)
// and, after a save, every box showing a text (kept from the entry) are
// listed, as typed over or as no box of the kind; the listed boxes of the
// windows shown carry the rule.
void ExpectListed(const QString& when, const QSet<QWidget*>& before, ClerksTyping& typing, bool saved = false)
{
    typing.look();
    const QList<Box> boxes = TypingBoxes(before);
    for (const Box& b : boxes) {
        if (TypedOver().value(b.window).contains(b.name))
            continue;
        if (b.text.isEmpty() || (!saved && typing.typedInto(b.widget)))
            continue;
        const QMap<QString, QString> apart = NotTypedOver().value(b.window);
        EXPECT_TRUE(apart.contains(b.name) || apart.contains(QStringLiteral("*")))
            << when.toStdString() << ": " << b.window.toStdString() << "/" << b.name.toStdString()
            << " got a value from the program or kept one (\"" << b.text.toStdString()
            << "\" now) and is listed nowhere";
    }
    // Every listed box of a window shown is there and carries the rule.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || before.contains(top))
            continue;
        const QMap<QString, QString> listed = TypedOver().value(top->objectName());
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            QWidget* box = top->findChild<QWidget*>(it.key());
            EXPECT_TRUE(box && TypesOver(*box)) << when.toStdString() << ": " << top->objectName().toStdString()
                                                << "/" << it.key().toStdString() << " is missing or not typed over";
        }
    }
}

// The windows the test opened, closed as the clerk closes them: a window
// that lives for the run lets go of this desk's server with them.
void CloseWindowsOpenedSince(const QSet<QWidget*>& before)
{
    for (int round = 0; round < 3; ++round) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !before.contains(top) && !QApplication::activeModalWidget())
                TitleBarClose(top);
        }
        WaitFor([] { return !WaitInProgress(); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QStringList MenuWindowNames()
{
    ProtocolTreeStore serverTree(Serv());
    WindowRegistry windows;
    RegisterEveryFeature(windows, serverTree);
    QStringList names = windows.windowNames();
    // The category editor, opened by an action of its own.
    names.append(QStringLiteral("FlmcFrm"));
    return names;
}

class TypeOverOpenWalk : public DeskWalk, public ::testing::WithParamInterface<QString> {};

const QList<Save>& Saves()
{
    static const QList<Save> saves = DeskSaves() + BackOfficeSaves() + ShellSaves() + PartnerSaves() + OtherSaves();
    return saves;
}

// The saves filled and saved here; one that works as it opens has its boxes
// walked as it opens (TypeOverOpenWalk).
std::vector<int> FilledSaves()
{
    std::vector<int> filled;
    for (int i = 0; i < int(Saves().size()); ++i)
        if (Saves().at(i).fill)
            filled.push_back(i);
    return filled;
}

class TypeOverSaveWalk : public DeskWalk, public ::testing::WithParamInterface<int> {
protected:
    void saveAndCheck(const Save& save, QWidget* opened, const QSet<QWidget*>& before, ClerksTyping& typing)
    {
        QWidget* button = save.fill(*this, opened);
        ASSERT_NE(button, nullptr);
        ExpectListed(QStringLiteral("filled"), before, typing);
        const QPointer<QWidget> window = opened;
        if (save.act)
            save.act(button);
        else
            WindowClick(button);
        ASSERT_TRUE(WaitFor([&] { return !WaitInProgress() && (!window || !IsWindowBusy(window)); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.messageTexts(), save.told);
        ExpectListed(QStringLiteral("saved"), before, typing, true);
    }
};

}  // namespace

TEST_P(TypeOverOpenWalk, TheBoxesTheProgramFillsAsTheWindowOpensAreTypedOver)
{
    const QSet<QWidget*> before = ShownWindows();
    ClerksTyping typing(before);
    QWidget* window = open(GetParam());
    ASSERT_NE(window, nullptr);
    ExpectListed(QStringLiteral("opened"), before, typing);
    CloseWindowsOpenedSince(before);
}

INSTANTIATE_TEST_SUITE_P(EveryMenuWindow, TypeOverOpenWalk, ::testing::ValuesIn(MenuWindowNames()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

TEST_P(TypeOverSaveWalk, TheBoxesThatKeepOrGetAValueAtTheSaveAreTypedOverOrTheRecordsFields)
{
    const Save& save = Saves().at(GetParam());
    if (save.seed) {
        save.seed(*this);
        if (HasFatalFailure())
            return;
    }
    const QSet<QWidget*> before = ShownWindows();
    ClerksTyping typing(before);
    QWidget* window = open(save.window);
    ASSERT_NE(window, nullptr);
    ExpectListed(QStringLiteral("opened"), before, typing);
    if (!save.opens) {
        saveAndCheck(save, window, before, typing);
        CloseWindowsOpenedSince(before);
        return;
    }
    // A card the window shows modally: walked while it is shown.
    QWidget* opener = save.opens(*this, window);
    ASSERT_NE(opener, nullptr);
    bool walked = false;
    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, window, [&] {
        QWidget* card = QApplication::activeModalWidget();
        if (!card || WaitInProgress())
            return;
        shown.stop();
        saveAndCheck(save, card, before, typing);
        walked = true;
    });
    shown.start();
    WindowClick(opener);
    EXPECT_TRUE(walked);
    CloseWindowsOpenedSince(before);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowThatSaves, TypeOverSaveWalk, ::testing::ValuesIn(FilledSaves()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return Saves().at(info.param).window.toStdString();
                         });

// The lists name boxes, never both ways.
TEST(TypeOverList, NoBoxIsBothTypedOverAndApart)
{
    for (auto w = TypedOver().cbegin(); w != TypedOver().cend(); ++w) {
        const QMap<QString, QString> apart = NotTypedOver().value(w.key());
        for (auto b = w.value().cbegin(); b != w.value().cend(); ++b)
            EXPECT_FALSE(apart.contains(b.key())) << w.key().toStdString() << "/" << b.key().toStdString();
    }
}
