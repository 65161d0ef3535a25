// The database tree editor over an in-memory store that behaves like the real
// ones: ordered items and records, list snapshots taken at position 1, new
// records first in their item, and refusals on demand.
#include "shared/tree/DatabaseTree.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace tavo {
namespace {

const QString kDb = QStringLiteral("test.rvl");
const QString kCustomers = QStringLiteral("客户");
const QString kInfo = QStringLiteral("库说明");

// Tests fill items directly to play changes made by someone else; only what comes through the
// TreeStore methods is logged in changes. The hooks and the refused and unanswered sets let a test
// step in during a load or a save.
class FakeStore : public TreeStore {
public:
    struct Record {
        QString key;
        QString value;
    };
    struct Item {
        QString name;
        QList<Record> records;
    };

    QList<Item> items;
    // Matched by key alone, whatever the item. DeleteItem does not look here, so only changes to
    // records can be refused.
    QSet<QString> refused;   // record keys whose write or delete is refused
    // Reads that get no answer: "items", "records <item>", "read <item> <key>".
    QSet<QString> unanswered;
    QStringList changes;     // "write item key", "delete item key", "delete-item item"
    int yields = 0;
    // Running before the answer lets a test look at the tree, or set its abort tag, while a load
    // is still under way.
    std::function<void(const QString& item, int n)> onRecordName;  // runs before the answer
    std::function<void()> onChange;                                 // runs before each change

    // The pointer leads into items and holds only until that list changes, which is why
    // WriteRecord takes a new one after appending an item.
    Item* find(const QString& name)
    {
        for (Item& item : items)
            if (item.name == name)
                return &item;
        return nullptr;
    }
    QString value(const QString& item, const QString& key)
    {
        if (Item* found = find(item))
            for (const Record& r : found->records)
                if (r.key == key)
                    return r.value;
        return QStringLiteral("<none>");
    }
    QStringList keys(const QString& item)
    {
        QStringList out;
        if (Item* found = find(item))
            for (const Record& r : found->records)
                out << r.key;
        return out;
    }
    // The blank after the kind matters: without it "delete" would also match the "delete-item"
    // entries.
    QStringList changesOf(const QString& kind) const
    {
        QStringList out;
        for (const QString& c : changes)
            if (c.startsWith(kind + QLatin1Char(' ')))
                out << c;
        return out;
    }

    bool LastReadAnswered() const override { return m_answered; }
    // Position 1 takes a fresh list and later positions read from it, so items deleted during a
    // walk do not shift the rest. An empty name ends the walk, but it also stands for a read that
    // failed.
    QString GetItemName(const QString&, int n) override
    {
        m_answered = true;
        // Only the first position can go unanswered. The emptied list makes later positions return
        // nothing as well, but they set the flag back to answered, so a caller has to ask
        // LastReadAnswered right after position 1.
        if (n <= 1 && unanswered.contains(QStringLiteral("items"))) {
            m_itemList.clear();
            m_answered = false;
            return {};
        }
        if (n <= 1) {
            m_itemList.clear();
            for (const Item& item : items)
                m_itemList << item.name;
        }
        return n >= 1 && n <= m_itemList.size() ? m_itemList[n - 1] : QString();
    }
    // There is one record list for the whole store, so starting on another item replaces it. Two
    // walks over different items cannot be interleaved.
    QString GetRecordName(const QString&, const QString& item, int n) override
    {
        if (onRecordName)
            onRecordName(item, n);
        m_answered = true;
        if (n <= 1 && unanswered.contains(QStringLiteral("records ") + item)) {
            m_recordList.clear();
            m_answered = false;
            return {};
        }
        if (n <= 1)
            m_recordList = keys(item);
        return n >= 1 && n <= m_recordList.size() ? m_recordList[n - 1] : QString();
    }
    QString ReadRecordBuffered(const QString&, const QString& item, const QString& key) override
    {
        // A missing record and an empty value both come back as an empty string with the flag
        // true; an unanswered read gives the same string with the flag false. The flag is the only
        // difference a caller can see.
        m_answered = !unanswered.contains(QStringLiteral("read ") + item + QLatin1Char(' ') + key);
        if (!m_answered)
            return {};
        const QString v = value(item, key);
        return v == QStringLiteral("<none>") ? QString() : v;
    }
    // The hook runs before the refusal, so a refused write is seen by onChange but does not enter
    // changes. A write to an unknown item creates that item, which lets a test prove that no write
    // took place by finding the item still absent.
    int WriteRecord(const QString&, const QString& item, const QString& key, const QString& value) override
    {
        if (onChange)
            onChange();
        if (refused.contains(key))
            return 4;
        changes << QStringLiteral("write ") + item + QLatin1Char(' ') + key;
        Item* found = find(item);
        if (!found) {
            items.append({item, {}});
            found = &items.back();
        }
        for (Record& r : found->records)
            if (r.key == key) {
                r.value = value;
                return 0;
            }
        // New records go in front, so after adding A05 to A01, A02 and A03 the order is A05, A01,
        // A02, A03. An overwritten record keeps its place.
        found->records.prepend({key, value});
        return 0;
    }
    int DeleteRecord(const QString&, const QString& item, const QString& key) override
    {
        if (onChange)
            onChange();
        if (refused.contains(key))
            return 2;
        // Logged even when no such record exists, so changes shows what was asked for and not just
        // what had an effect.
        changes << QStringLiteral("delete ") + item + QLatin1Char(' ') + key;
        if (Item* found = find(item))
            found->records.removeIf([&](const Record& r) { return r.key == key; });
        return 0;
    }
    // Drops the item with whatever records it still holds. Neither onChange nor refused applies
    // here, so a test that counts changes through the hook does not count item deletions.
    int DeleteItem(const QString&, const QString& item) override
    {
        changes << QStringLiteral("delete-item ") + item;
        items.removeIf([&](const Item& i) { return i.name == item; });
        return 0;
    }
    void YieldEvents() override { ++yields; }

private:
    QStringList m_itemList;
    QStringList m_recordList;
    bool m_answered = true;
};

// Laid out exactly as a rebuild writes it: one element per line, two blanks per level, CR LF after
// every line. Tests can therefore compare rebuilt text with the stored value character by
// character.
const QString kA01 = QStringLiteral("<姓名>张三</姓名>\r\n<联系>\r\n  <电话>123</电话>\r\n  <地址>北京</地址>\r\n</联系>\r\n");
const QString kA02 = QStringLiteral("<姓名>李四</姓名>\r\n");
const QString kA03 = QStringLiteral("<姓名>王五</姓名>\r\n");

// Starts each test with two kinds of record: one under 库说明 with a plain value and no tags, and
// three under 客户 whose values are made of fields, A01 with a nested one.
class TreeTest : public ::testing::Test {
protected:
    // Some tests call this again between their cases. It puts back the items only; changes,
    // refused and unanswered keep what they held and have to be reset by the test.
    void SetUp() override
    {
        store.items = {
            {kInfo, {{QStringLiteral("创建人"), QStringLiteral("自动创建")}}},
            {kCustomers,
             {{QStringLiteral("A01"), kA01}, {QStringLiteral("A02"), kA02}, {QStringLiteral("A03"), kA03}}},
        };
    }
    void Load() { LoadDatabaseTree(tree, kDb, 1); }
    // A failed ASSERT here leaves only this helper, not the calling test, which goes on with the
    // earlier selection.
    void Select(const QString& key)
    {
        TreeNode* node = tree.node(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        tree.setCurrentItem(node);
    }
    // A node's key is its path joined with single blanks, item first: "客户 A01 联系 电话" is the field
    // 电话 inside 联系 of record A01.
    static QString Key(std::initializer_list<QString> parts) { return QStringList(parts).join(QLatin1Char(' ')); }

    // Must stand before tree: members are initialised in the order they are declared, and the tree
    // is constructed from this store.
    FakeStore store;
    DatabaseTree tree{store};
};

// ------------------------------------------------------ parsing, building

TEST_F(TreeTest, ANestedRecordSurvivesParseAndRebuild)
{
    store.items = {{kCustomers, {{QStringLiteral("A01"), kA01}}}};
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A01")});
    ASSERT_EQ(NodeExists(tree, Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系"), QStringLiteral("地址")})), 1);
    EXPECT_EQ(tree.node(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系"), QStringLiteral("地址")}))->tag(),
              QStringLiteral("北京"));
    EXPECT_EQ(BuildRecordText(tree, record), kA01);
    EXPECT_EQ(GetNodeRecord(tree, kCustomers, QStringLiteral("A01")), kA01);
    EXPECT_TRUE(IsRecordEditable(tree, record));

    // Three levels, stored without any layout: one element per line, two
    // blanks per level, CR LF after every line.
    const QString compact = QStringLiteral("<纸宽>21</纸宽><标题><字体>宋体</字体><边框><线>1</线></边框></标题>");
    // Parsing into a record that already has fields replaces them: nothing of the old 姓名 and 联系
    // shows up in the text built next.
    ASSERT_GE(ParseRecordNodes(tree, record, compact, 10), 0);
    EXPECT_EQ(BuildRecordText(tree, record),
              QStringLiteral("<纸宽>21</纸宽>\r\n<标题>\r\n  <字体>宋体</字体>\r\n  <边框>\r\n    <线>1</线>\r\n  </边框>\r\n</标题>\r\n"));
    EXPECT_TRUE(IsRecordEditable(tree, record));
}

struct ParseCase {
    const char* name;
    QString value;
    QString rebuilt;
    bool editable;
};

TEST_F(TreeTest, TextsThatDoNotSurviveARebuildMakeTheRecordReadOnly)
{
    // A record stays editable when a rebuild changes only its layout. In "<a>1</a><a>2</a>" both
    // elements land on one node and the later value wins, so the rebuild gives only "<a>2</a>";
    // writing that back would lose the 1, and the record becomes read-only.
    const ParseCase cases[] = {
        {"layout only", QStringLiteral("  <a> 1 </a>\r\n\r\n<b>\r\n</b>\r\n"), QStringLiteral("<a> 1 </a>\r\n<b>\r\n</b>\r\n"), true},
        {"plain value", QStringLiteral("自动创建"), QStringLiteral("自动创建"), true},
        {"duplicate names, last value wins", QStringLiteral("<a>1</a><a>2</a>"), QStringLiteral("<a>2</a>\r\n"), false},
        {"text beside elements", QStringLiteral("<a>x<b>1</b></a>"), QStringLiteral("<a>\r\n  <b>1</b>\r\n</a>\r\n"), false},
        {"unmatched closing tag", QStringLiteral("<a>1</b></a>"), QStringLiteral("<a></a>\r\n"), false},
        {"unclosed element", QStringLiteral("<a><b>1</b>"), QStringLiteral("<a>\r\n  <b>1</b>\r\n</a>\r\n"), false},
        {"'<' without '>'", QStringLiteral("<a>1</a><b"), QStringLiteral("<a>1</a>\r\n"), false},
        {"text after the last tag", QStringLiteral("<a>1</a>tail"), QStringLiteral("<a>1</a>\r\n"), false},
        {"self-closing form", QStringLiteral("<a/><b>1</b>"), QStringLiteral("<a/>\r\n  <b>1</b>\r\n</a/>\r\n"), false},
    };
    store.items = {{kCustomers, {{QStringLiteral("A01"), kA02}}}};
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A01")});
    // The same node takes every text in turn, so the cases also show that a new parse leaves
    // nothing of the previous text behind.
    for (const ParseCase& c : cases) {
        ASSERT_GE(ParseRecordNodes(tree, record, c.value, 10), 0) << c.name;
        EXPECT_EQ(BuildRecordText(tree, record), c.rebuilt) << c.name;
        EXPECT_EQ(IsRecordEditable(tree, record), c.editable) << c.name;
    }
}

TEST_F(TreeTest, ParsingAMissingNodeOrAnEmptyValueChangesNothing)
{
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A01")});
    // A missing node gives -1 and an empty value 0. The empty value leaves the old fields
    // standing, so parsing an empty text cannot be used to clear a record.
    EXPECT_EQ(ParseRecordNodes(tree, QStringLiteral("客户 A99"), kA02, 10), -1);
    EXPECT_EQ(ParseRecordNodes(tree, record, QString(), 10), 0);
    EXPECT_EQ(BuildRecordText(tree, record), kA01);
}

TEST_F(TreeTest, DeepNestingStopsAtTheLimitAndIsReadOnly)
{
    Load();
    QString deep;
    // Five levels more than the limit. The parse stops at kMaxElementDepth and the rebuilt text
    // holds just that many opening tags; since the inner levels are lost, the record must not be
    // written back.
    for (int i = 0; i < kMaxElementDepth + 5; ++i)
        deep += QStringLiteral("<e>");
    deep += QStringLiteral("x");
    for (int i = 0; i < kMaxElementDepth + 5; ++i)
        deep += QStringLiteral("</e>");
    const QString record = Key({kCustomers, QStringLiteral("A01")});
    ASSERT_EQ(ParseRecordNodes(tree, record, deep, 0), kMaxElementDepth);
    EXPECT_FALSE(IsRecordEditable(tree, record));
    EXPECT_EQ(BuildRecordText(tree, record).count(QStringLiteral("<e>")), kMaxElementDepth);
}

TEST_F(TreeTest, BuildingPumpsOncePerNodeAndPutsBackThePointerItFound)
{
    Load();
    tree.setMousePointer(DatabaseTree::Hourglass);
    store.yields = 0;
    BuildRecordText(tree, Key({kCustomers, QStringLiteral("A01")}));
    // One yield for each field node, nested ones included; the record node itself is not counted.
    // The counter was set to 0 after the load so that only the build is measured.
    EXPECT_EQ(store.yields, 4);  // 姓名, 联系, 电话, 地址
    EXPECT_EQ(tree.mousePointer(), DatabaseTree::Hourglass);
    // Trying a second pointer is what proves the restore: a build that simply left the hourglass
    // on would pass the first check and fail this one.
    tree.setMousePointer(DatabaseTree::DefaultPointer);
    BuildRecordText(tree, Key({kCustomers, QStringLiteral("A01")}));
    EXPECT_EQ(tree.mousePointer(), DatabaseTree::DefaultPointer);
}

// ----------------------------------------------------------------- loading

TEST_F(TreeTest, LoadShowsItemsRecordsAndFieldsAndPlainValuesAsTags)
{
    // An item without records and a record without a value must both still get a node. With the
    // two items from SetUp that makes four at the top level.
    store.items.append({QStringLiteral("空项"), {}});
    store.items.append({QStringLiteral("空值"), {{QStringLiteral("E1"), QString()}}});
    bool busyWhileLoading = false;
    // The busy state has to be sampled from inside the load, because it is off again by the time
    // Load returns.
    store.onRecordName = [&](const QString&, int) { busyWhileLoading = tree.busy(); };
    Load();
    EXPECT_TRUE(busyWhileLoading);
    EXPECT_FALSE(tree.busy());
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 3);
    const TreeNode* plain = tree.node(Key({kInfo, QStringLiteral("创建人")}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->childCount(), 0);
    // A value without tags makes no child nodes; it is kept in the tag of the record node itself.
    EXPECT_EQ(plain->tag(), QStringLiteral("自动创建"));
    const TreeNode* empty = tree.node(Key({QStringLiteral("空值"), QStringLiteral("E1")}));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->tag().isEmpty());
    // Having no fields does not make a record read-only by itself. This one was read and is truly
    // empty, unlike a record whose read failed or has not been done yet.
    EXPECT_TRUE(IsRecordEditable(tree, empty->key()));

    // Loading another database replaces everything.
    store.items = {{QStringLiteral("其它"), {}}};
    Load();
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(NodeExists(tree, Key({kCustomers, QStringLiteral("A01")})), 0);
}

TEST_F(TreeTest, BrowserLoadFetchesARecordsFieldsOnItsFirstSelection)
{
    // This load stops at the record names. A record without its fields must be read-only, or a
    // save could replace the stored value with next to nothing.
    LoadItemsAndRecords(tree, kDb, 1);
    const QString record = Key({kCustomers, QStringLiteral("A02")});
    ASSERT_EQ(NodeExists(tree, record), 1);
    EXPECT_EQ(tree.node(record)->childCount(), 0);
    EXPECT_FALSE(IsRecordEditable(tree, record));  // fields not loaded yet

    Select(record);
    QString name, value;
    // On a record not yet loaded, this call only fetches the fields and leaves name and value
    // empty. They are filled by a later call, made with a node selected that has a value to show.
    ReadSelectedNode(tree, kDb, name, value);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(tree.node(record)->childCount(), 1);
    EXPECT_TRUE(IsRecordEditable(tree, record));

    Select(Key({kCustomers, QStringLiteral("A02"), QStringLiteral("姓名")}));
    ReadSelectedNode(tree, kDb, name, value);
    EXPECT_EQ(name, QStringLiteral("姓名"));
    EXPECT_EQ(value, QStringLiteral("李四"));

    Select(Key({kInfo, QStringLiteral("创建人")}));
    ReadSelectedNode(tree, kDb, name, value);  // a plain record: loads, then shows its value
    ReadSelectedNode(tree, kDb, name, value);
    EXPECT_EQ(name, QStringLiteral("创建人"));
    EXPECT_EQ(value, QStringLiteral("自动创建"));
}

// ------------------------------------------------------------------ saving

TEST_F(TreeTest, RemovingARecordNodeDeletesExactlyThatRecordAtSave)
{
    Load();
    Select(Key({kCustomers, QStringLiteral("A02")}));
    ASSERT_EQ(DeleteSelectedNode(tree), 0);
    EXPECT_EQ(NodeExists(tree, Key({kCustomers, QStringLiteral("A02"), QStringLiteral("姓名")})), 0);
    // The record's own node is gone, so the mark that something was removed goes on its item.
    EXPECT_EQ(tree.node(kCustomers)->tag(), kDeleteMark);
    EXPECT_TRUE(store.changes.isEmpty());  // nothing reaches the store before the save

    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.changesOf(QStringLiteral("delete")), QStringList{QStringLiteral("delete 客户 A02")});
    EXPECT_TRUE(store.changesOf(QStringLiteral("delete-item")).isEmpty());
    EXPECT_EQ(store.keys(kCustomers), (QStringList{QStringLiteral("A01"), QStringLiteral("A03")}));
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A01")), kA01);
    // Unmarked records with fields are not written, nor is an unchanged plain record.
    EXPECT_TRUE(store.changesOf(QStringLiteral("write")).isEmpty());
    EXPECT_EQ(store.value(kInfo, QStringLiteral("创建人")), QStringLiteral("自动创建"));
}

TEST_F(TreeTest, RecordsAndItemsAddedToTheStoreAfterTheLoadSurviveASave)
{
    Load();
    // Put straight into the store, as another user's work would be. The save finds A04 there
    // without a node for it, but the tree never loaded A04, so the missing node does not count as
    // a removal.
    store.items[1].records.prepend({QStringLiteral("A04"), QStringLiteral("<姓名>新</姓名>")});
    store.items.append({QStringLiteral("新项目"), {{QStringLiteral("N1"), QStringLiteral("<x>1</x>")}}});
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changesOf(QStringLiteral("delete")).isEmpty());
    EXPECT_TRUE(store.changesOf(QStringLiteral("delete-item")).isEmpty());
    EXPECT_EQ(store.keys(kCustomers).size(), 4);
    EXPECT_EQ(store.keys(QStringLiteral("新项目")), QStringList{QStringLiteral("N1")});
}

TEST_F(TreeTest, AnAbortedLoadLetsASaveDeleteNothingItNeverShowed)
{
    // The tag is set while the first item's records are being listed, so the load ends before it
    // reaches 客户.
    store.onRecordName = [&](const QString& item, int) {
        if (item == kInfo)
            tree.setTag(kAbortTag);
    };
    Load();
    EXPECT_EQ(tree.node(kCustomers)->childCount(), 0);  // stopped after the first item
    store.onRecordName = nullptr;
    // 客户 has a node but no children, while the store still holds its three records. Since they
    // were not loaded, the save must not take them for removed ones.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changesOf(QStringLiteral("delete")).isEmpty());
    EXPECT_EQ(store.keys(kCustomers).size(), 3);
}

// A read of the load that got no answer: the tree says so, shows nothing it
// did not read, and what it did not read is neither editable nor deleted.
TEST_F(TreeTest, ALoadReadWithoutAnAnswerIsNotedAndActedOnByNothing)
{
    const QString a01 = Key({kCustomers, QStringLiteral("A01")});
    // The later the failing read, the more of the tree is there: no nodes without the item list,
    // two bare items without the record list of 客户, and all three record nodes when only the value
    // of A01 is missing.
    struct {
        const char* read;
        int items;     // item nodes shown
        int records;   // record nodes of 客户
    } const cases[] = {{"items", 0, 0}, {"records 客户", 2, 0}, {"read 客户 A01", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        SetUp();
        store.changes.clear();
        store.unanswered = {QString::fromUtf8(c.read)};
        Load();
        EXPECT_TRUE(tree.readFailed());
        EXPECT_EQ(tree.topLevelItemCount(), c.items);
        EXPECT_EQ(tree.node(kCustomers) ? tree.node(kCustomers)->childCount() : 0, c.records);
        if (tree.node(a01)) {
            // The record it could not read has no fields and stays read-only:
            // a field added or changed would write it over.
            EXPECT_EQ(tree.node(a01)->childCount(), 0);
            EXPECT_FALSE(IsRecordEditable(tree, a01));
            EXPECT_FALSE(MarkRecordNode(tree, kModifyMark, a01));
        }
        // The node of A02 exists only in the third case, so only there is a record removed. That
        // is why the check below accepts either no deletion or that of A02 alone.
        if (tree.node(Key({kCustomers, QStringLiteral("A02")}))) {
            Select(Key({kCustomers, QStringLiteral("A02")}));
            ASSERT_EQ(DeleteSelectedNode(tree), 0);
        }
        // Reads are answered again before the save, so the save gets full lists. What keeps the
        // stored records is the tree knowing what it did not load.
        store.unanswered.clear();
        EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
        // Only a record it read and the operator removed is deleted.
        const QStringList deleted = store.changesOf(QStringLiteral("delete"));
        EXPECT_TRUE(deleted.isEmpty() || deleted == QStringList{QStringLiteral("delete 客户 A02")});
        EXPECT_TRUE(store.changesOf(QStringLiteral("write")).isEmpty());
        EXPECT_EQ(store.value(kCustomers, QStringLiteral("A01")), kA01);
        // Loaded again undisturbed, the note is gone.
        Load();
        EXPECT_FALSE(tree.readFailed());
    }
}

// A list of the save that got no answer: counted, and nothing it could not
// judge is deleted.
TEST_F(TreeTest, ASaveWhoseListGetsNoAnswerIsCountedAndDeletesNothing)
{
    for (const char* read : {"items", "records 客户"}) {
        SCOPED_TRACE(read);
        SetUp();
        store.changes.clear();
        Load();
        Select(Key({kCustomers, QStringLiteral("A02")}));
        ASSERT_EQ(DeleteSelectedNode(tree), 0);
        store.unanswered = {QString::fromUtf8(read)};
        QStringList failed;
        EXPECT_EQ(SaveTreeChanges(tree, kDb, &failed), 1);
        // The failure is reported by the name of what could not be listed: the database when the
        // item list fails, the item when its record list does.
        EXPECT_EQ(failed, QStringList{QString::fromUtf8(read) == QStringLiteral("items") ? kDb : kCustomers});
        EXPECT_TRUE(store.changes.isEmpty());
        // Answered, the next save does the deletion.
        store.unanswered.clear();
        // The removal of A02 stays pending through the failed save and needs no new action by the
        // user.
        EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
        EXPECT_EQ(store.changesOf(QStringLiteral("delete")), QStringList{QStringLiteral("delete 客户 A02")});
    }
}

TEST_F(TreeTest, ARefusedWriteKeepsItsMarkAndIsCounted)
{
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A01")});
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系"), QStringLiteral("电话")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("456")), 0);
    // The changed field lies two levels down, but the mark goes on the record, because a save
    // writes a record's text as a whole.
    EXPECT_EQ(tree.node(record)->tag(), kModifyMark);

    store.refused = {QStringLiteral("A01")};
    QStringList failed;
    // The return value counts the failures, and the list names the records concerned. The mark is
    // left on, which is how the next save knows that this record still has to be written.
    EXPECT_EQ(SaveTreeChanges(tree, kDb, &failed), 1);
    EXPECT_EQ(failed, QStringList{QStringLiteral("A01")});
    EXPECT_EQ(tree.node(record)->tag(), kModifyMark);
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A01")), kA01);

    store.refused.clear();
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(tree.node(record)->tag().isEmpty());
    // The whole record is built again from its nodes: only 电话 differs from kA01, and the nested
    // layout comes out unchanged.
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A01")),
              QStringLiteral("<姓名>张三</姓名>\r\n<联系>\r\n  <电话>456</电话>\r\n  <地址>北京</地址>\r\n</联系>\r\n"));
}

TEST_F(TreeTest, ARefusedDeleteIsCountedAndTriedAgainAtTheNextSave)
{
    Load();
    Select(Key({kCustomers, QStringLiteral("A03")}));
    ASSERT_EQ(DeleteSelectedNode(tree), 0);
    store.refused = {QStringLiteral("A03")};
    // The node of A03 is already gone, so no mark on it can carry the retry. The tree has to go on
    // knowing A03 as loaded until the store accepts the deletion.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 1);
    EXPECT_EQ(store.keys(kCustomers).size(), 3);
    store.refused.clear();
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.keys(kCustomers), (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));
}

TEST_F(TreeTest, AnErrorOrEmptyTextIsNeverWrittenAsARecordValue)
{
    Load();
    // A node whose text is not its key's record part: its record cannot be
    // found by key (error text) or is found with another text (empty).
    TreeNode* stray = tree.addNode(kCustomers, Key({kCustomers, QStringLiteral("A09")}), QStringLiteral("B09"));
    ASSERT_NE(stray, nullptr);
    stray->setTag(kAddMark);
    TreeNode* other = tree.addNode(kCustomers, Key({kCustomers, QStringLiteral("B09")}), QStringLiteral("X"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetNodeRecord(tree, kCustomers, QStringLiteral("B09")), QString());
    EXPECT_EQ(GetNodeRecord(tree, kCustomers, QStringLiteral("C09")), kMissingRecordText);

    QStringList failed;
    // The save takes the text "B09" from the marked node and looks up the key "客户 B09". That finds
    // the node whose text is "X", the names disagree, and the result is empty. It is counted as a
    // failure, since writing it would store an empty record.
    EXPECT_EQ(SaveTreeChanges(tree, kDb, &failed), 1);
    EXPECT_EQ(failed, QStringList{QStringLiteral("B09")});
    EXPECT_TRUE(store.changesOf(QStringLiteral("write 客户")).isEmpty());
    EXPECT_EQ(stray->tag(), kAddMark);
}

TEST_F(TreeTest, AReadOnlyRecordIsNeverMarkedNorRewritten)
{
    // The two 姓名 elements would share one node, and a rebuild would keep only 乙. Changing 部门 is
    // refused as well, although that field is intact, because the write would cover the whole
    // record.
    const QString lossy = QStringLiteral("<姓名>甲</姓名><姓名>乙</姓名><部门>前台</部门>");
    store.items[1].records[1].value = lossy;
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A02")});
    EXPECT_FALSE(IsRecordEditable(tree, record));
    Select(Key({kCustomers, QStringLiteral("A02"), QStringLiteral("部门")}));
    EXPECT_EQ(ModifyNodeValue(tree, QStringLiteral("客房")), -4);
    EXPECT_EQ(tree.node(Key({kCustomers, QStringLiteral("A02"), QStringLiteral("部门")}))->tag(), QStringLiteral("前台"));
    EXPECT_FALSE(MarkRecordNode(tree, kModifyMark, record));
    EXPECT_TRUE(tree.node(record)->tag().isEmpty());

    tree.node(record)->setTag(kModifyMark);  // even when a host marks it directly
    // The save checks editability itself and does not rely on the mark alone. The record is
    // counted as a failure, so the caller learns that it was not written.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 1);
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A02")), lossy);

    // A new, clean text makes it editable again.
    ASSERT_GE(ParseRecordNodes(tree, record, kA02, 10), 0);
    EXPECT_TRUE(MarkRecordNode(tree, kModifyMark, record));
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A02")), kA02);
}

TEST_F(TreeTest, AnAddedRecordIsWrittenOnceAndCanThenBeDeleted)
{
    Load();
    const QString record = Key({kCustomers, QStringLiteral("A05")});
    // Adding a record takes three steps: create the node, parse the fields into it, then mark it.
    // The mark is needed because a save passes over unmarked records with fields.
    ASSERT_NE(tree.addNode(kCustomers, record, QStringLiteral("A05")), nullptr);
    ASSERT_EQ(ParseRecordNodes(tree, record, QStringLiteral("<姓名>赵六</姓名>"), 10), 1);
    ASSERT_TRUE(MarkRecordNode(tree, kAddMark, record));
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.keys(kCustomers).first(), QStringLiteral("A05"));
    EXPECT_EQ(store.value(kCustomers, QStringLiteral("A05")), QStringLiteral("<姓名>赵六</姓名>\r\n"));
    EXPECT_TRUE(tree.node(record)->tag().isEmpty());

    // Known to the tree now: removing it deletes it.
    store.changes.clear();
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changesOf(QStringLiteral("write 客户")).isEmpty());
    // The deletion works only if the save that wrote A05 also noted it as known to be in the
    // store. Otherwise it would pass for a record added by someone else and be kept.
    Select(record);
    ASSERT_EQ(DeleteSelectedNode(tree), 0);
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_FALSE(store.keys(kCustomers).contains(QStringLiteral("A05")));
}

TEST_F(TreeTest, AnItemWhoseNodeIsGoneIsDeletedOnlyWhenItHoldsNothingUnseen)
{
    Load();
    store.items.append({QStringLiteral("项目二"), {}});
    tree.removeNode(kCustomers);
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    // Removing the item node takes its record nodes along. The save deletes the three loaded
    // records one by one, and the item itself goes too because nothing unseen is left in it.
    EXPECT_EQ(store.changesOf(QStringLiteral("delete")).size(), 3);
    EXPECT_EQ(store.changesOf(QStringLiteral("delete-item")), QStringList{QStringLiteral("delete-item 客户")});
    EXPECT_NE(store.find(QStringLiteral("项目二")), nullptr);  // never loaded: untouched

    // A record added after the load keeps its item; the loaded ones go.
    store.items = {{kCustomers, {{QStringLiteral("A01"), kA01}}}};
    Load();
    store.items[0].records.append({QStringLiteral("A07"), kA03});
    tree.removeNode(kCustomers);
    store.changes.clear();
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    // The exact list shows that no "delete-item" was sent: A07 arrived after the load, and
    // deleting the item would have taken it along.
    EXPECT_EQ(store.changes, QStringList{QStringLiteral("delete 客户 A01")});
    EXPECT_EQ(store.keys(kCustomers), QStringList{QStringLiteral("A07")});
}

TEST_F(TreeTest, ARecordNodeUnderAnItemTheStoreLacksIsNeverWritten)
{
    Load();
    ASSERT_NE(tree.addNode(QString(), QStringLiteral("新"), QStringLiteral("新")), nullptr);
    const QString record = Key({QStringLiteral("新"), QStringLiteral("K")});
    ASSERT_NE(tree.addNode(QStringLiteral("新"), record, QStringLiteral("K")), nullptr);
    ParseRecordNodes(tree, record, QStringLiteral("<a>1</a>"), 1);
    MarkRecordNode(tree, kAddMark, record);
    // The result is 0, so a record passed over in this way is not reported as a failure. A write
    // would have created the item in this store, so its absence proves that none was made.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.find(QStringLiteral("新")), nullptr);
}

TEST_F(TreeTest, TheHourglassStaysOnForTheWholeSave)
{
    Load();
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("姓名")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("甲")), 0);
    Select(Key({kCustomers, QStringLiteral("A03"), QStringLiteral("姓名")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("丙")), 0);
    Select(Key({kCustomers, QStringLiteral("A02")}));
    ASSERT_EQ(DeleteSelectedNode(tree), 0);
    int changes = 0, busyChanges = 0;
    // Sampled at every record change, because the pointer could be restored too early between two
    // of them. Equal counters mean that the tree was busy each time.
    store.onChange = [&] {
        ++changes;
        busyChanges += tree.busy() ? 1 : 0;
    };
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(changes, 3);  // A02 deleted, A01 and A03 written; the unchanged plain record is not
    EXPECT_EQ(busyChanges, changes);
    EXPECT_FALSE(tree.busy());
}

TEST_F(TreeTest, AnEmptyDatabaseGivesAnEmptyTreeAndASaveChangesNothing)
{
    store.items.clear();
    Load();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // An empty first name that did come with an answer means an empty database, so this is a
    // success and not a failed list.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changes.isEmpty());
}

// ----------------------------------------------------------------- editing

TEST_F(TreeTest, DeleteSelectedNodeRemovesRecordsOnly)
{
    Load();
    // Fields give -2 at either depth and 客户 gives -3, while 库说明 gives the same -1 as no selection
    // at all. A caller cannot tell those last two apart by the code.
    struct {
        QString key;
        int result;
    } const cases[] = {
        {kInfo, -1},
        {kCustomers, -3},
        {Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系")}), -2},
        {Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系"), QStringLiteral("电话")}), -2},
    };
    for (const auto& c : cases) {
        Select(c.key);
        EXPECT_EQ(DeleteSelectedNode(tree), c.result) << c.key.toStdString();
        EXPECT_EQ(NodeExists(tree, c.key), 1);
    }
    EXPECT_TRUE(tree.node(kCustomers)->tag().isEmpty());
    tree.setCurrentItem(nullptr);
    EXPECT_EQ(DeleteSelectedNode(tree), -1);
}

TEST_F(TreeTest, ASaveWritesOnlyWhatChangedSinceTheLoad)
{
    // A plain value stored on lines of its own shows without them.
    store.items = {{QStringLiteral("纸张"),
                    {{QStringLiteral("纸宽"), QStringLiteral("21")}, {QStringLiteral("纸高"), QStringLiteral("\r\n14.8\r\n")}}},
                   {kCustomers, {{QStringLiteral("A01"), QStringLiteral("<姓名>张三</姓名><电话>1</电话>")}}}};
    Load();
    // The line breaks around the stored value are left out when it is shown, so the text on the
    // node differs from the text in the store.
    EXPECT_EQ(tree.node(Key({QStringLiteral("纸张"), QStringLiteral("纸高")}))->tag(), QStringLiteral("14.8"));

    // Values put back as they were: nothing is written, whatever the layout.
    const struct {
        QString key;
        QString value;
    } same[] = {{Key({QStringLiteral("纸张"), QStringLiteral("纸宽")}), QStringLiteral("21")},
                {Key({QStringLiteral("纸张"), QStringLiteral("纸高")}), QStringLiteral("14.8")},
                {Key({kCustomers, QStringLiteral("A01"), QStringLiteral("电话")}), QStringLiteral("1")}};
    for (const auto& c : same) {
        Select(c.key);
        ASSERT_EQ(ModifyNodeValue(tree, c.value), 0) << c.key.toStdString();
    }
    // The comparison is by value and not by stored text. A rebuild of A01 would add line ends that
    // the stored text lacks, and 14.8 has lost its own, yet neither is written, and the mark on
    // A01 is taken off.
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changes.isEmpty()) << store.changes.join(",").toStdString();
    EXPECT_TRUE(tree.node(Key({kCustomers, QStringLiteral("A01")}))->tag().isEmpty());

    // A changed value is written, once: a second save finds nothing new.
    Select(Key({QStringLiteral("纸张"), QStringLiteral("纸高")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("15")), 0);
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("电话")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("2")), 0);
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    // The exact list shows one write for each changed record and none for 纸宽, in the order of the
    // store's items.
    EXPECT_EQ(store.changes, (QStringList{QStringLiteral("write 纸张 纸高"), QStringLiteral("write 客户 A01")}));
    EXPECT_EQ(store.value(QStringLiteral("纸张"), QStringLiteral("纸高")), QStringLiteral("15"));
    store.changes.clear();
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("电话")}));
    // The store now holds 2 while the load had read 1. That nothing is written shows that the save
    // compares with the last saved value and not with the loaded one.
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("2")), 0);
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_TRUE(store.changes.isEmpty()) << store.changes.join(",").toStdString();
}

TEST_F(TreeTest, ModifyingAPlainRecordReplacesItsValueAndMarksTheItem)
{
    Load();
    Select(Key({kInfo, QStringLiteral("创建人")}));
    ASSERT_EQ(ModifyNodeValue(tree, QStringLiteral("管理员")), 0);
    // The tag of a plain record holds its value, so it has no room for a mark; the item carries it
    // instead.
    EXPECT_EQ(tree.node(kInfo)->tag(), kModifyMark);
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系")}));
    // 联系 has fields below it and so no value of its own to replace, which gives -3; no selection
    // gives -2. Neither call touches the change made before.
    EXPECT_EQ(ModifyNodeValue(tree, QStringLiteral("x")), -3);
    tree.setCurrentItem(nullptr);
    EXPECT_EQ(ModifyNodeValue(tree, QStringLiteral("x")), -2);
    EXPECT_EQ(SaveTreeChanges(tree, kDb), 0);
    EXPECT_EQ(store.value(kInfo, QStringLiteral("创建人")), QStringLiteral("管理员"));
}

TEST_F(TreeTest, GetSelectedNodeTellsLeavesFromBranches)
{
    Load();
    // The preset text shows that a call without a selection leaves the output parameters alone.
    QString name = QStringLiteral("untouched"), value;
    tree.setCurrentItem(nullptr);
    EXPECT_EQ(GetSelectedNode(tree, name, value), -1);
    EXPECT_EQ(name, QStringLiteral("untouched"));
    Select(Key({kCustomers, QStringLiteral("A01")}));
    // The two results fill the outputs differently. For a branch (0), name is the full key and
    // value the name of its first child; for a leaf (1), name is only the last part of the key and
    // value the leaf's content.
    EXPECT_EQ(GetSelectedNode(tree, name, value), 0);
    EXPECT_EQ(name, Key({kCustomers, QStringLiteral("A01")}));
    EXPECT_EQ(value, QStringLiteral("姓名"));
    Select(Key({kCustomers, QStringLiteral("A01"), QStringLiteral("姓名")}));
    EXPECT_EQ(GetSelectedNode(tree, name, value), 1);
    EXPECT_EQ(name, QStringLiteral("姓名"));
    EXPECT_EQ(value, QStringLiteral("张三"));
}

TEST_F(TreeTest, EnableTreeMenusFollowsTheSelectedNodesKind)
{
    Load();
    QWidget window;
    const QStringList names = {QStringLiteral("Add_field"), QStringLiteral("Add_SubField"), QStringLiteral("Add_record"),
                               QStringLiteral("Del_field"), QStringLiteral("Del_record"),   QStringLiteral("Modify_field")};
    // The buttons are found by object name, so these names must match the ones EnableTreeMenus
    // looks for. The window owns the buttons and deletes them.
    for (const QString& name : names)
        (new QPushButton(&window))->setObjectName(name);
    // One digit per button, in the order of names: "001011" means that Add_record, Del_record and
    // Modify_field are enabled, and "110101" the two field additions, Del_field and Modify_field.
    const auto states = [&] {
        QString s;
        for (const QString& name : names)
            s += window.findChild<QWidget*>(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    struct {
        QString key;
        QString states;
    } const cases[] = {
        {kCustomers, QStringLiteral("000000")},
        {Key({kCustomers, QStringLiteral("A01")}), QStringLiteral("001011")},
        {Key({kInfo, QStringLiteral("创建人")}), QStringLiteral("001011")},
        {Key({kCustomers, QStringLiteral("A01"), QStringLiteral("联系")}), QStringLiteral("110101")},
        {Key({kCustomers, QStringLiteral("A01"), QStringLiteral("姓名")}), QStringLiteral("110101")},
    };
    for (const auto& c : cases) {
        Select(c.key);
        EnableTreeMenus(&window, tree);
        EXPECT_EQ(states(), c.states) << c.key.toStdString();
    }
    tree.setCurrentItem(nullptr);
    EnableTreeMenus(&window, tree);
    // With nothing selected the buttons stand as they do for a field.
    EXPECT_EQ(states(), QStringLiteral("110101"));

    QWidget partial;
    auto* modify = new QPushButton(&partial);
    modify->setObjectName(QStringLiteral("Modify_field"));
    // The window has only one of the six buttons, so the absent ones must be skipped. Starting it
    // disabled makes the effect of the call visible.
    modify->setEnabled(false);
    Select(Key({kCustomers, QStringLiteral("A01")}));
    EnableTreeMenus(&partial, tree);
    EXPECT_TRUE(modify->isEnabled());
}

TEST(DisplayFieldValue, PasswordsShowAsOneStarWhateverTheirLength)
{
    // A single star gives away neither the text nor its length. An empty password stays empty, so
    // it can still be seen that none is set.
    EXPECT_EQ(DisplayFieldValue(QStringLiteral("密码"), QStringLiteral("ab密")), QStringLiteral("*"));
    EXPECT_EQ(DisplayFieldValue(QStringLiteral("密码"), QStringLiteral("a")), QStringLiteral("*"));
    EXPECT_EQ(DisplayFieldValue(QStringLiteral("密码"), QString()), QString());
    EXPECT_EQ(DisplayFieldValue(QStringLiteral("姓名"), QStringLiteral("张三")), QStringLiteral("张三"));
}

}  // namespace
}  // namespace tavo
