/*
 * Gives records their running numbers, saves recent lists, turns text into pinyin initials, and
 * handles keyed entry in line edits and combo boxes. Functions that take a ProtocolApi do the
 * work; their shorter overloads pass in the current protocol and, where needed, the current login.
 * For combo boxes, QuickKeyIn and ResolveComboEntry split list lines with SplitKeyEntry, show the
 * first part as text and can keep the second as the combo's tag. That tag belongs to the text it
 * was set with, so keys that change the text clear it.
 */
#include "client/common/ui/HotelSub.h"

#include "client/common/ui/CommonSub.h"
#include "client/common/ui/FastKeyin.h"
#include "client/common/ui/PinyinTable.h"
#include "client/common/ui/QueryCondition.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <cmath>

namespace hostra {

namespace {

constexpr int kClaimAttempts = 20;
const char* const kTagProperty = "Tag";

}  // namespace

// Proposes the largest stored number plus one: "41" gives "42". Nothing is reserved, so two
// terminals can get the same proposal; ClaimNextRecordNo settles that.
QString GetNextRecordNo(ProtocolApi& api, const QString& database, const QString& item)
{
    // A 0 here is taken to mean a new database, so the item is created in it and numbering starts
    // at 1.
    if (api.CreateDatabase(database) == 0) {
        api.CreateItem(database, item, QString());
        return QStringLiteral("1");
    }
    const QString name = api.QueryRecords(database, item, NextRecordNoCondition(), 1);
    // No record and an error reply both give "1", so the caller cannot tell them apart from this
    // result.
    if (name.isEmpty() || name.contains(QLatin1String("<ERROR>")))
        return QStringLiteral("1");
    // Halves go to the even number, as the keys were always read.
    const double largest = std::nearbyint(tavo::Val(name));
    return QString::number(qint64(largest) + 1);
}

QString GetNextRecordNo(const QString& database, const QString& item)
{
    return GetNextRecordNo(Protocol(), database, item);
}

// Stores the value under the first free number and returns that number, or an empty string when a
// replace fails or 20 numbers in a row were taken. The replace writes and reports the old content
// in one call, which shows whether the number was free. If 42 turns out to hold an entry, that
// entry is written back and 43 is tried.
QString ClaimNextRecordNo(ProtocolApi& api, LoginState& login, const QString& database, const QString& item,
                          const QString& value)
{
    qint64 number = GetNextRecordNo(api, database, item).toLongLong();
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt, ++number) {
        const QString key = QString::number(number);
        const ReplaceOutcome outcome = api.ReplaceRecord(database, item, key, value);
        if (outcome.code != 0)
            return QString();
        // Empty previous content means nobody held this number, so the value just written stays.
        if (outcome.previous.isEmpty())
            return key;
        // Another terminal took this number first: give its entry back.
        if (api.WriteRecord(database, item, key, outcome.previous) == 0 ||
            api.WriteRecord(database, item, key, outcome.previous) == 0)
            continue;
        // The displaced entry could not be restored; the value now stands
        // under the key, so that is the number claimed.
        tavo::ui::Messages().showMessage(
            QStringLiteral("记录%1原有的内容无法恢复，已记入操作记录").arg(key), QStringLiteral("数据库错误"));
        login.SaveLogRec(QStringLiteral("恢复被替换的记录失败"),
                         database + QLatin1Char('|') + item + QLatin1Char('|') + key + QLatin1Char('|') +
                             outcome.previous);
        return key;
    }
    return QString();
}

QString ClaimNextRecordNo(const QString& database, const QString& item, const QString& value)
{
    return ClaimNextRecordNo(Protocol(), CurrentLogin(), database, item, value);
}

const QString& GetPinyinTable()
{
    static const QString table = QString::fromLatin1(kPinyinTableText, kPinyinTableSize);
    return table;
}

// Characters without a GBK code, such as ASCII letters and digits, are copied unchanged. The
// others give one letter each, so the result has as many characters as the text.
QString GetPinyinInitials(const QString& text)
{
    const QString& table = GetPinyinTable();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const quint16 code = tavo::GbkCodeOf(c);
        if (code == 0) {
            out += c;
            continue;
        }
        // The table has 96 places per lead byte and p counts from 1: code B0A1 gives 1 and reads
        // index 0, B1A1 gives 97 and reads index 96. A position outside the table gives Z.
        const int p = ((code >> 8) - 0xB0) * 96 + ((code & 0xFF) - 0xA0);
        out += (p >= 1 && p <= kPinyinTableSize) ? table.at(p - 1) : QChar(u'Z');
    }
    return out;
}

QString RecentListDatabase(const QString& userName)
{
    return userName + QStringLiteral("\\最近访问记录.RVL");
}

// Builds one tagged text from the rows, with column 0 as the tag name and column 1 as its value,
// and writes it as a single record. A grid without data rows writes an empty list.
void SaveRecentList(ProtocolApi& api, const LoginState& login, FlexGrid& grid, const QString& listName)
{
    // Read before SetBusy, so that the caller's pointer shape can be put back at the end.
    const int pointer = grid.MousePointer();
    grid.SetBusy(true);
    QString value;
    bool usable = true;
    for (int r = 1; r <= kRecentListMax && r < grid.Rows(); ++r) {
        const QString key = grid.TextMatrix(r, 1);
        // The first empty key ends the list; rows below it are not saved.
        if (key.isEmpty())
            break;
        const QString name = grid.TextMatrix(r, 0);
        // One name that cannot serve as a tag cancels the whole save, so the stored list stays as
        // it was instead of being cut short.
        if (!tavo::IsValidTagName(name)) {
            usable = false;
            break;
        }
        value = tavo::ClientTag::PutTagValue(value, name, tavo::SanitizeFieldText(key));
    }
    if (usable)
        api.WriteRecord(RecentListDatabase(login.UserName()), kRecentListItem, listName, value);
    grid.SetMousePointer(pointer);
}

void SaveRecentList(FlexGrid& grid, const QString& listName)
{
    SaveRecentList(Protocol(), CurrentLogin(), grid, listName);
}

namespace {

// Returns true when the typed text holds a character that is not allowed, so the caller can drop
// the key: "12a" gives true, "12" and an empty text give false. The decimal point passes only when
// point is set.
bool FilterKeys(const QString& typed, QLineEdit* box, bool point)
{
    bool swallow = false;
    for (const QChar c : typed) {
        if ((c >= u'0' && c <= u'9') || c == u'\b' || c == u'\r' || c == u'\n' || (point && c == u'.'))
            continue;
        // Escape empties the box but does not itself count as a character to swallow.
        if (c == u'\x1b') {
            if (box)
                box->clear();
            continue;
        }
        swallow = true;
    }
    return swallow;
}

}  // namespace

bool KeyDigitsOnly(const QString& typed, QLineEdit* box)
{
    return FilterKeys(typed, box, false);
}

bool KeyNumberOnly(const QString& typed, QLineEdit* box)
{
    return FilterKeys(typed, box, true);
}

// The tag is a dynamic Qt property, so a combo that was never tagged gives an empty string, as a
// null one does.
QString ComboTag(const QComboBox* combo)
{
    return combo ? combo->property(kTagProperty).toString() : QString();
}

void SetComboTag(QComboBox* combo, const QString& tag)
{
    if (combo)
        combo->setProperty(kTagProperty, tag);
}

// Works on a key before the combo takes it: the caller must go on with the changed keyAscii, where
// 0 means the key is used up. Enter starts the lookup in the list; other keys only adjust the key,
// the text or the tag.
void QuickKeyIn(int& keyAscii, QComboBox* combo)
{
    if (!combo)
        return;
    if (keyAscii >= 'a' && keyAscii <= 'z') {
        // The code 97 for "a" becomes 65 for "A". The text is about to change, so the number kept
        // in the tag no longer applies.
        keyAscii -= 'a' - 'A';
        SetComboTag(combo, QString());
        return;
    }
    if (keyAscii == 27) {
        combo->setEditText(QString());
        // Loaded is asked first so that Escape does not create the picker just to clear its list.
        if (fast_keyin::Loaded())
            fast_keyin::Instance().lst()->clear();
        keyAscii = 0;
        SetComboTag(combo, QString());
        return;
    }
    if (keyAscii != 13) {
        SetComboTag(combo, QString());
        return;
    }
    const QString text = combo->currentText();
    // Fewer than two characters are too little to search by, so the whole list drops down instead.
    if (text.size() < 2) {
        combo->showPopup();
        return;
    }

    fast_keyin& picker = fast_keyin::Instance();
    picker.lst()->clear();
    for (int i = 0; i < combo->count(); ++i) {
        const QString line = combo->itemText(i);
        QString content, number, code;
        SplitKeyEntry(line, content, number, code);
        if (text == line || text == content) {
            combo->setEditText(content);
            SetComboTag(combo, number);
            picker.Key_code()->setText(number);
            picker.key_in()->setText(code);
            FocusNext(combo);
            break;
        }
        if (code.startsWith(text) || number.startsWith(text))
            picker.lst()->addItem(line);
    }
    // The first character decides which picker field gets the text: above "9", as letters are, it
    // goes to key_in, otherwise to Key_code. The other field is cleared so no earlier entry
    // remains.
    if (text.left(1) > QLatin1String("9")) {
        picker.key_in()->setText(text);
        picker.Key_code()->clear();
    } else {
        picker.Key_code()->setText(text);
        picker.key_in()->clear();
    }
    // Emptied before the dialog runs, so a choice left from an earlier call is not taken for this
    // one.
    picker.SetTag(QString());

    const int lines = picker.lst()->count();
    if (lines == 1) {
        QString content, number, code;
        SplitKeyEntry(picker.lst()->item(0)->text(), content, number, code);
        combo->setEditText(content);
    } else if (lines > 1) {
        // Blocks until the picker closes; an empty tag afterwards means nothing was chosen, and
        // the combo keeps its text.
        picker.exec();
        if (!picker.Tag().isEmpty())
            combo->setEditText(picker.Tag());
    }
}

// Replaces a full list line in the edit field by its first part and keeps the second part as the
// tag. Text without a comma is left alone, together with its tag.
void ResolveComboEntry(QComboBox* combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    if (!text.contains(QLatin1Char(',')))
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            QString content, number, code;
            SplitKeyEntry(text, content, number, code);
            combo->setEditText(content);
            SetComboTag(combo, number);
            return;
        }
    }
    // The text has a comma but equals no list line, so text and tag are both emptied rather than
    // keeping an entry that is not in the list.
    combo->setEditText(QString());
    SetComboTag(combo, QString());
}

// Cuts at the first two commas: "A,12,B,C" gives "A", "12" and "B,C". With one comma part3 is
// empty. Without a comma part1 keeps what the caller had in it, so it should start out empty. The
// line must not be one of the output strings, as they are written while it is still being read.
void SplitKeyEntry(const QString& line, QString& part1, QString& part2, QString& part3)
{
    part2.clear();
    part3.clear();
    const qsizetype c1 = line.indexOf(QLatin1Char(','));
    if (c1 < 0)
        return;
    const qsizetype c2 = line.indexOf(QLatin1Char(','), c1 + 1);
    part1 = line.left(c1);
    part2 = c2 < 0 ? line.mid(c1 + 1) : line.mid(c1 + 1, c2 - c1 - 1);
    if (c2 >= 0)
        part3 = line.mid(c2 + 1);
}

int FindHeaderCol(const FlexGrid& grid, const QString& caption)
{
    return FindGridCol(grid, caption);
}

// A null box or an empty one is left untouched.
void SelectAllText(QLineEdit* box)
{
    if (box && !box->text().isEmpty())
        box->setSelection(0, int(box->text().size()));
}

}  // namespace hostra
