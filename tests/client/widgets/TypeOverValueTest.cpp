// A box that shows a value takes a typed value in its place: a line edit and
// an editable combo box, driven through their window as the platform drives
// them.
#include "client/widgets/TypeOverValue.h"

#include "client/core/EventPump.h"
#include "tests/support/KeyboardInput.h"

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

// A value the program proposes is typed over however the box is entered:
// a click into it keeps it selected whole, its press, any drag and its
// release included. Once the clerk typed in it, a click puts the cursor
// where it was clicked; a value the program puts in again is its own.
TEST(TypeOverProposedValueTest, AClickIntoTheBoxKeepsTheProgramsValueSelectedButNotTheClerks)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* box = new QLineEdit(&window);
    TypeOverProposedValue(*box);
    layout->addWidget(before);
    layout->addWidget(box);
    window.resize(300, 100);
    box->setText(QStringLiteral("001"));
    ASSERT_TRUE(FocusOn(before));

    WindowClick(box, QPoint(3, box->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), QStringLiteral("001"));
    WindowType(QStringLiteral("0050"), &window);
    EXPECT_EQ(box->text(), QStringLiteral("0050"));

    // The clerk's own number: the click places the cursor.
    ASSERT_TRUE(FocusOn(before));
    WindowClick(box, QPoint(3, box->height() / 2));
    EXPECT_TRUE(box->selectedText().isEmpty());
    WindowType(QStringLiteral("1"), &window);
    EXPECT_EQ(box->text(), QStringLiteral("10050"));

    // Put in by the program again, then entered by a click that drags on.
    box->setText(QStringLiteral("002"));
    ASSERT_TRUE(FocusOn(before));
    QWindow* platform = PlatformWindow(box);
    const QPoint at = box->mapTo(&window, QPoint(3, box->height() / 2));
    QTest::mousePress(platform, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(platform, at + QPoint(20, 0));
    QTest::mouseRelease(platform, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), QStringLiteral("002"));
    WindowType(QStringLiteral("7"), &window);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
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
