// Quick entry of stock phrases into combo boxes, with the picker fast_keyin.
#include "client/common/ui/FastKeyin.h"
#include "client/common/ui/QuickEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Checks how a typed combo text is matched against lines of three parts joined by commas, first by
// the resolver alone, then through key handling that may open a modal picker, then in the picker
// itself. A match puts the first part in the box, and the second part may go into the combo's tag.
// The picker is one shared instance, so its list and filters outlast a test; tests that use it
// directly clear the list before adding their own lines.
const QStringList kPhrases = {QStringLiteral("标准间,01,BZJ"), QStringLiteral("豪华间,02,HHJ"),
                              QStringLiteral("标准套,03,BZT")};

// The event carries key code 0 and the text alone, so the receiver has to work from the text.
// sendEvent delivers at once: the effects are in place when this returns.
void TypeInto(QWidget* target, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
}

}  // namespace

TEST(ResolveComboEntry, Table)
{
    // A whole line gives its first part and the tag 02. A text with a comma that equals no line
    // empties both box and tag. A text without a comma stays, and so does the old tag.
    const struct {
        QString text, wantText, wantTag;
    } cases[] = {
        {QStringLiteral("豪华间,02,HHJ"), QStringLiteral("豪华间"), QStringLiteral("02")},
        {QStringLiteral("豪华,99"), QString(), QString()},
        {QStringLiteral("随便写"), QStringLiteral("随便写"), QStringLiteral("旧")},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems(kPhrases);
        combo.setEditText(c.text);
        // The tag starts filled so that a cleared tag and an untouched one can be told apart.
        SetComboTag(&combo, QStringLiteral("旧"));
        ResolveComboEntry(&combo);
        EXPECT_EQ(combo.currentText(), c.wantText) << c.text.toStdString();
        EXPECT_EQ(ComboTag(&combo), c.wantTag) << c.text.toStdString();
    }
}

TEST(QuickKeyIn, PickerNarrowsAndTakesTheSingleLine)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems(kPhrases);
    // BZ begins the letters of two lines, BZJ and BZT, so there is a choice to make and the picker
    // has to open.
    combo.setEditText(QStringLiteral("BZ"));

    fast_keyin& picker = fast_keyin::Instance();
    QStringList shown;
    bool visible = false;
    // Queued before the call below, this runs inside the picker's modal loop. QuickKeyIn returns
    // once the picker closes, so the next key must come from here.
    QTimer::singleShot(0, [&] {
        shown = picker.Lines();
        visible = picker.isVisible();
        // BZ and J make BZJ, which leaves one line; the picker takes it and hides without Enter.
        TypeInto(picker.lst(), QStringLiteral("J"));
    });
    QTimer guard;  // never leave a test hanging in the modal loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { picker.hide(); });
    guard.start(3000);

    int key = 13;
    QuickKeyIn(key, &combo);
    EXPECT_EQ(key, 13);
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, QStringList({kPhrases.at(0), kPhrases.at(2)}));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.Lines(), QStringList{kPhrases.at(0)});
    EXPECT_EQ(combo.currentText(), QStringLiteral("标准间"));
    // A line taken through the picker leaves the tag empty, whereas an exact text, as in the next
    // test, sets it.
    EXPECT_TRUE(ComboTag(&combo).isEmpty());
}

TEST(QuickKeyIn, KeysAndExactTexts)
{
    QWidget form;
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->addItems(kPhrases);
    auto* next = new QLineEdit(&form);
    form.show();
    // Focus is given within the active window, and the check on the next box further down depends
    // on it.
    QApplication::setActiveWindow(&form);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());

    SetComboTag(combo, QStringLiteral("09"));
    // The key goes in by reference: a letter comes back in upper case, and typing drops the tag of
    // the earlier choice.
    int key = 'b';
    QuickKeyIn(key, combo);
    EXPECT_EQ(key, 'B');
    EXPECT_TRUE(ComboTag(combo).isEmpty());

    // The text equals the first part of one line, so its number 02 becomes the tag and the focus
    // moves on.
    combo->setEditText(QStringLiteral("豪华间"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(key, 13);
    EXPECT_EQ(ComboTag(combo), QStringLiteral("02"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("豪华间"));
    EXPECT_TRUE(next->hasFocus());

    // One line whose number begins with the text is taken without the picker.
    combo->setEditText(QStringLiteral("03"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("标准套"));

    // No line: the box stays as typed.
    combo->setEditText(QStringLiteral("XY"));
    key = 13;
    QuickKeyIn(key, combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("XY"));

    // Escape empties the box and comes back as 0, so the key counts as used up.
    key = 27;
    QuickKeyIn(key, combo);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(combo->currentText().isEmpty());
}

TEST(FastKeyin, DigitsAndLettersFollowTheFirstFilter)
{
    fast_keyin& picker = fast_keyin::Instance();
    picker.key_in()->clear();
    picker.Key_code()->clear();
    picker.lst()->clear();
    picker.lst()->addItems({QStringLiteral("一,11,YA"), QStringLiteral("二,12,EA"), QStringLiteral("三,1A,SA"),
                            QStringLiteral("四,2,SI")});
    picker.SetTag(QString());
    // The first character decides the filter: a digit goes to Key_code, and the letter after it
    // follows there as 1A instead of going to key_in. Of 11, 12, 1A and 2, three begin with 1.
    EXPECT_FALSE(picker.lst_KeyPress(QStringLiteral("1")));
    EXPECT_EQ(picker.Key_code()->text(), QStringLiteral("1"));
    EXPECT_TRUE(picker.key_in()->text().isEmpty());
    EXPECT_EQ(picker.Lines().size(), 3);
    picker.lst_KeyPress(QStringLiteral("a"));
    EXPECT_EQ(picker.Key_code()->text(), QStringLiteral("1A"));
    EXPECT_EQ(picker.Lines(), QStringList{QStringLiteral("三,1A,SA")});
    EXPECT_EQ(picker.Tag(), QStringLiteral("三"));
    // Narrowing only: a shorter filter brings nothing back.
    picker.Key_code()->setText(QStringLiteral("1"));
    EXPECT_EQ(picker.Lines().size(), 1);
}

TEST(FastKeyin, WidthRule)
{
    fast_keyin& picker = fast_keyin::Instance();
    picker.lst()->clear();
    picker.lst()->addItem(QStringLiteral("短,1,D"));
    picker.Form_Activate();
    EXPECT_EQ(picker.ListWidthTwips(), 3750);
    EXPECT_EQ(picker.lst()->currentRow(), 0);
    const QString wide(200, QLatin1Char('W'));
    picker.lst()->addItem(wide);
    picker.Form_Activate();
    const int px = QFontMetrics(picker.lst()->font()).horizontalAdvance(wide);
    // Pixels become twips at 1440 to the inch, plus 250: 1000 pixels at 96 dpi would give 15000 +
    // 250 = 15250. The short line above gets 3750.
    EXPECT_EQ(picker.ListWidthTwips(), px * 1440 / picker.logicalDpiX() + 250);
}
