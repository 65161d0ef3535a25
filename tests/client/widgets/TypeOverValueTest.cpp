// A box that shows a value takes a typed value in its place: a line edit and
// an editable combo box, driven through their window as the platform drives
// them.
#include "client/widgets/TypeOverValue.h"

#include "client/core/EventPump.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/TestWait.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>

using namespace hostra;
using namespace hostra::test;

namespace {

// A window with a plain field first, then the box under test.
struct Form {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;

    explicit Form(bool inCombo)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        if (inCombo) {
            combo = new QComboBox(&window);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setCompleter(nullptr);
            combo->addItems({QStringLiteral("270309081500"), QStringLiteral("270310093000")});
            combo->setEditText(QString());
            TypeOverValue(*combo);
            layout->addWidget(combo);
            edit = combo->lineEdit();
        } else {
            edit = new QLineEdit(&window);
            TypeOverValue(*edit);
            layout->addWidget(edit);
        }
        window.resize(300, 100);
    }
    // The widget that takes the focus.
    QWidget* box() const { return combo ? static_cast<QWidget*>(combo) : edit; }
    void set(const QString& text)
    {
        if (combo)
            combo->setEditText(text);
        else
            edit->setText(text);
    }
    void type(const QString& text) { WindowType(text, &window); }
};

class TypeOverValueTest : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(TypeOverValueTest, AValueTheProgramShowsIsTypedOverAndWhatIsTypedStaysAsTyped)
{
    Form form(GetParam());
    form.set(QStringLiteral("270310093000"));
    ASSERT_TRUE(FocusOn(form.box()));
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("270310093000"));
    form.type(QStringLiteral("2703"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("2703"));
    // What the clerk types is not selected as it comes.
    EXPECT_TRUE(form.edit->selectedText().isEmpty());
    form.type(QStringLiteral("09081500"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("270309081500"));

    // Put there by the program while the box has the focus: typed over too.
    form.set(QStringLiteral("2个相关结账号"));
    form.type(QStringLiteral("张"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("张"));
}

TEST_P(TypeOverValueTest, TheValueIsSelectedWhenTheWindowIsShownAgainAndOnTabButAClickPlacesTheCursor)
{
    Form form(GetParam());
    ASSERT_TRUE(FocusOn(form.box()));
    form.type(QStringLiteral("270309081500"));
    EXPECT_TRUE(form.edit->selectedText().isEmpty());

    // Hidden and shown again, the window comes back with the number
    // selected: the next number typed replaces it.
    form.window.hide();
    ASSERT_TRUE(ShowActive(&form.window));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("270309081500"));
    form.type(QStringLiteral("2703100930"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("2703100930"));

    // A click puts the cursor where it was clicked: nothing selected, and
    // what is typed goes in there.
    ASSERT_TRUE(FocusOn(form.before));
    WindowClick(form.edit, QPoint(3, form.edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_TRUE(form.edit->selectedText().isEmpty());
    EXPECT_EQ(form.edit->cursorPosition(), 0);
    form.type(QStringLiteral("1"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("12703100930"));

    // Tab into it from the field before: selected whole.
    ASSERT_TRUE(FocusOn(form.before));
    WindowKey(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, &form.window);
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("12703100930"));
    form.type(QStringLiteral("8"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("8"));
}

// A value the program puts in is typed over however the box is entered: a
// click into it keeps it selected whole, its press, any drag and its release
// included. Once the clerk typed in it, a click puts the cursor where it was
// clicked; a value the program puts in again is its own.
TEST_P(TypeOverValueTest, AClickIntoTheBoxKeepsTheProgramsValueSelectedButNotTheClerks)
{
    Form form(GetParam());
    form.set(QStringLiteral("001"));
    ASSERT_TRUE(FocusOn(form.before));

    WindowClick(form.edit, QPoint(3, form.edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("001"));
    form.type(QStringLiteral("0050"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("0050"));

    // The clerk's own number: the click places the cursor.
    ASSERT_TRUE(FocusOn(form.before));
    WindowClick(form.edit, QPoint(3, form.edit->height() / 2));
    EXPECT_TRUE(form.edit->selectedText().isEmpty());
    form.type(QStringLiteral("1"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("10050"));

    // Put in by the program again, then entered by a click that drags on.
    form.set(QStringLiteral("002"));
    ASSERT_TRUE(FocusOn(form.before));
    QWindow* platform = PlatformWindow(form.edit);
    const QPoint at = form.edit->mapTo(&form.window, QPoint(3, form.edit->height() / 2));
    QTest::mousePress(platform, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(platform, at + QPoint(20, 0));
    QTest::mouseRelease(platform, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("002"));
    form.type(QStringLiteral("7"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("7"));
}

// A charge's name typed by the clerk, the entry stored, the name kept for
// the next entry: the next click into the box selects it whole and the name
// typed again takes its place ("中餐", never "中餐中餐"). Before the entry
// was stored, the clerk's own text takes a click as ever.
TEST_P(TypeOverValueTest, AValueKeptFromTheLastEntryIsTypedOverAfterAClick)
{
    Form form(GetParam());
    ASSERT_TRUE(FocusOn(form.box()));
    form.type(QStringLiteral("中餐"));
    ASSERT_TRUE(FocusOn(form.before));
    WindowClick(form.edit, QPoint(form.edit->width() - 3, form.edit->height() / 2));
    EXPECT_TRUE(form.edit->selectedText().isEmpty());

    ASSERT_TRUE(FocusOn(form.before));
    TakeAsProposal(*form.box());
    WindowClick(form.edit, QPoint(form.edit->width() - 3, form.edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("中餐"));
    form.type(QStringLiteral("中餐"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("中餐"));

    // Typed into since: the clerk's again.
    ASSERT_TRUE(FocusOn(form.before));
    WindowClick(form.edit, QPoint(form.edit->width() - 3, form.edit->height() / 2));
    EXPECT_TRUE(form.edit->selectedText().isEmpty());
}

// A record loaded for revision shows its own fields: a click puts the cursor
// where it was clicked, to put a letter right; Tab still selects the field.
TEST_P(TypeOverValueTest, ARecordsFieldLoadedForRevisionTakesAClickWhereItLands)
{
    Form form(GetParam());
    form.set(QStringLiteral("王芳"));
    TakeAsRecordField(*form.box());
    ASSERT_TRUE(FocusOn(form.before));
    WindowClick(form.edit, QPoint(form.edit->width() - 3, form.edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), form.box());
    EXPECT_TRUE(form.edit->selectedText().isEmpty());
    form.type(QStringLiteral("芳"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("王芳芳"));

    ASSERT_TRUE(FocusOn(form.before));
    WindowKey(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, &form.window);
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("王芳芳"));
}

// A combo box's arrow still opens its list when a click enters the box there.
TEST(TypeOverComboBoxTest, AClickOnTheArrowOpensTheList)
{
    Form form(true);
    form.set(QStringLiteral("中餐"));
    ASSERT_TRUE(FocusOn(form.before));
    const QPoint arrow(form.combo->width() - 4, form.combo->height() / 2);
    ASSERT_EQ(form.combo->childAt(arrow), nullptr);
    WindowClick(form.combo, arrow);
    EXPECT_TRUE(WaitFor([&] { return form.combo->view()->isVisible(); }, 2000));
    form.combo->hidePopup();
}

TEST(TypesOverTest, TellsTheBoxesThatCarryTheRule)
{
    QWidget window;
    QLineEdit plain(&window), typedOver(&window);
    QComboBox list(&window), editable(&window);
    editable.setEditable(true);
    TypeOverValue(typedOver);
    TypeOverValue(list);
    TypeOverValue(editable);
    EXPECT_FALSE(TypesOver(plain));
    EXPECT_TRUE(TypesOver(typedOver));
    // A list-only box takes no typing.
    EXPECT_FALSE(TypesOver(list));
    EXPECT_TRUE(TypesOver(editable));
}

// The 工号 the program copied from the 编号 shows the 编号 as the clerk types
// it, until the clerk types into the 工号 himself: then it stays his, even
// when it reads like the 编号. A value the program puts in otherwise (the
// record's own) follows nothing.
TEST(FollowingCopyTest, TheCopyFollowsItsSourceUntilTheClerkTypesIntoIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* number = new QLineEdit(&window);
    auto* workNumber = new QLineEdit(&window);
    TypeOverValue(*number);
    TypeOverValue(*workNumber);
    layout->addWidget(number);
    layout->addWidget(workNumber);
    auto* copy = new FollowingCopy(*workNumber, *number);
    const auto typeInto = [&](QLineEdit* box, const QString& text) {
        ASSERT_TRUE(FocusOn(box));
        WindowType(text, &window);
    };

    number->setText(QStringLiteral("001"));
    copy->copy();
    EXPECT_EQ(workNumber->text(), QStringLiteral("001"));
    typeInto(number, QStringLiteral("0012"));
    EXPECT_EQ(number->text(), QStringLiteral("0012"));
    EXPECT_EQ(workNumber->text(), QStringLiteral("0012"));
    // Emptied and typed again: followed all the way.
    WindowKey(Qt::Key_A, QString(), Qt::ControlModifier, &window);
    WindowKey(Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier, &window);
    EXPECT_EQ(workNumber->text(), QString());
    WindowType(QStringLiteral("77"), &window);
    EXPECT_EQ(workNumber->text(), QStringLiteral("77"));
    // Still the program's: a click into it selects it whole.
    ASSERT_TRUE(FocusOn(number));
    WindowClick(workNumber, QPoint(3, workNumber->height() / 2));
    EXPECT_EQ(workNumber->selectedText(), QStringLiteral("77"));

    // The clerk's own 工号, the same digits as the 编号: his, not followed.
    WindowType(QStringLiteral("77"), &window);
    EXPECT_FALSE(copy->following());
    typeInto(number, QStringLiteral("8"));
    EXPECT_EQ(number->text(), QStringLiteral("778"));
    EXPECT_EQ(workNumber->text(), QStringLiteral("77"));

    // Copied again, then a record's own 工号 loaded: not followed.
    copy->copy();
    EXPECT_EQ(workNumber->text(), QStringLiteral("778"));
    workNumber->setText(QStringLiteral("G50"));
    EXPECT_FALSE(copy->following());
    number->setText(QStringLiteral("0050"));
    EXPECT_EQ(workNumber->text(), QStringLiteral("G50"));

    // Stopped: the copy stays as it is.
    copy->copy();
    copy->stop();
    number->setText(QStringLiteral("0051"));
    EXPECT_EQ(workNumber->text(), QStringLiteral("0050"));
}

// A load as a window runs it: begun where the box's number is complete,
// waiting for the server, `meanwhile` run inside the wait.
void Load(Form& form, const std::function<void()>& meanwhile = {}, bool waits = true)
{
    std::optional<TypeOverAfter> typeOver;
    if (form.combo)
        typeOver.emplace(*form.combo);
    else
        typeOver.emplace(*form.edit);
    if (meanwhile)
        QTimer::singleShot(0, meanwhile);
    if (waits)
        WaitUntil([] { return false; }, 60);
}

TEST_P(TypeOverValueTest, AfterALoadTheNumberIsTypedOverUnlessTheClerkTypedMeanwhile)
{
    Form form(GetParam());
    ASSERT_TRUE(FocusOn(form.box()));
    // The number typed in full loads; loaded, it is typed over.
    form.type(QStringLiteral("270309081500"));
    Load(form);
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("270309081500"));
    form.type(QStringLiteral("270310093000"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("270310093000"));

    // Keys typed while it loads are held by the wait and handed on after it:
    // the selection never takes them.
    Load(form, [&] { form.type(QStringLiteral("12")); });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form.edit->text(), QStringLiteral("27031009300012"));
    EXPECT_TRUE(form.edit->selectedText().isEmpty());

    // Told of (a message, no wait): typed over as well.
    Load(form, {}, false);
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("27031009300012"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, TypeOverValueTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EditableComboBox" : "LineEdit"; });
