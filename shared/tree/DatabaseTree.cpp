/*
 * Fills a tree widget from a store of items and records, lets nodes be edited and writes the
 * changes back. A node is found by its key, the names on its path joined by blanks, such as "item
 * record field". Loading goes from items to records to fields; a record's tagged text is parsed
 * into nodes and built again, and a record that does not come back the same apart from layout
 * stays read-only. Edits leave marks in tags, and SaveTreeChanges compares tree and store to
 * decide what to delete or write. Store calls may run events, so nodes are looked up again by key.
 */
#include "shared/tree/DatabaseTree.h"

#include <QVariant>
#include <vector>

namespace tavo {

namespace {

// The order is shared with the on[] array in EnableTreeMenus, which pairs names and states by
// index; change both together.
const QString kFieldButtons[] = {
    QStringLiteral("Add_field"), QStringLiteral("Add_SubField"), QStringLiteral("Add_record"),
    QStringLiteral("Del_field"), QStringLiteral("Del_record"),   QStringLiteral("Modify_field"),
};

TreeNode* AsNode(QTreeWidgetItem* item)
{
    return item && item->type() == TreeNode::kType ? static_cast<TreeNode*>(item) : nullptr;
}

QString NodeTag(QTreeWidgetItem* item)
{
    const TreeNode* node = AsNode(item);
    return node ? node->tag() : QString();
}

// Shows the hourglass and puts back the pointer it found.
class HourglassScope {
public:
    // Reads the pointer before the body changes it, so scopes nest: BuildRecordText called from
    // GetNodeRecord puts the hourglass back, and the outer scope then restores the pointer from
    // before both.
    explicit HourglassScope(DatabaseTree& tree) : m_tree(tree), m_found(tree.mousePointer())
    {
        tree.setMousePointer(DatabaseTree::Hourglass);
    }
    ~HourglassScope() { m_tree.setMousePointer(m_found); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;

private:
    DatabaseTree& m_tree;
    int m_found;
};

QString Indent(qsizetype depth) { return QString(2 * depth, QLatin1Char(' ')); }

QString CloseTagText(const QString& name) { return QStringLiteral("</") + name + QLatin1Char('>'); }

// The subtree below root as tagged text, depth first without recursion; step
// runs once per node visited.
template <typename Step>
QString BuildText(QTreeWidgetItem* root, Step step)
{
    if (root->childCount() == 0)
        return NodeTag(root);
    const QString lineEnd = QStringLiteral("\r\n");
    QString out;
    struct Frame {
        QTreeWidgetItem* node;
        int next;
    };
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
        // top refers into the vector, so what is needed from it is copied and its index moved on
        // before push_back or pop_back can invalidate it.
        Frame& top = stack.back();
        if (top.next >= top.node->childCount()) {
            QTreeWidgetItem* closed = top.node;
            stack.pop_back();
            // The root's own frame leaves the stack empty, so no tag is written for the root. For
            // a child a with a leaf b of value 1 the result is "<a>", then "<b>1</b>" indented by
            // two, then "</a>", each ending in CR LF.
            if (!stack.empty())
                out += Indent(qsizetype(stack.size()) - 1) + CloseTagText(closed->text(0)) + lineEnd;
            continue;
        }
        QTreeWidgetItem* child = top.node->child(top.next++);
        step();
        const QString name = child->text(0);
        const QString indent = Indent(qsizetype(stack.size()) - 1);
        if (child->childCount() == 0) {
            out += indent + QLatin1Char('<') + name + QLatin1Char('>') + NodeTag(child) + CloseTagText(name) + lineEnd;
        } else {
            // The tag of a node with children is not written, be it this one or the root, where it
            // carries the change mark and no value.
            out += indent + QLatin1Char('<') + name + QLatin1Char('>') + lineEnd;
            stack.push_back({child, 0});
        }
    }
    return out;
}

bool IsLayoutBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The text without the blanks and line breaks that only lay elements out:
// runs of them that stand between the start or a ">" and a "<" or the end.
QString WithoutLayout(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (IsLayoutBlank(text[i]) && (out.isEmpty() || out.back() == QLatin1Char('>'))) {
            qsizetype j = i;
            while (j < n && IsLayoutBlank(text[j]))
                ++j;
            // A run counts as layout just when a tag or the end follows it: "<a>\r\n  <b>1</b>"
            // becomes "<a><b>1</b>", while the blank in "<a> 1</a>" stays because "1" comes next.
            if (j == n || text[j] == QLatin1Char('<')) {
                i = j;
                continue;
            }
            out += QStringView(text).mid(i, j - i);
            i = j;
            continue;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

// Cuts a key to its first two names: "item rec field" gives "item rec", "item rec" gives itself,
// and a bare "item" gives an empty string, which callers take as no record.
QString RecordKeyOf(const QString& nodeKey)
{
    const qsizetype first = nodeKey.indexOf(QLatin1Char(' '));
    if (first < 0)
        return {};
    const qsizetype second = nodeKey.indexOf(QLatin1Char(' '), first + 1);
    return second < 0 ? nodeKey : nodeKey.left(second);
}

// ---------------------------------------------------------------- TreeNode

TreeNode::TreeNode(DatabaseTree* owner, const QString& key, const QString& text)
    : QTreeWidgetItem(kType), m_owner(owner), m_key(key)
{
    setText(0, text);
}

// However a node is deleted, by clear(), by removeNode or with its parent, its key leaves the
// index here, so callers need not clean up.
TreeNode::~TreeNode()
{
    if (m_owner)
        m_owner->unregister(this);
}

// ------------------------------------------------------------ DatabaseTree

DatabaseTree::DatabaseTree(TreeStore& store, QWidget* parent) : QTreeWidget(parent), m_store(store)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

DatabaseTree::~DatabaseTree()
{
    // The nodes unregister themselves while the index still exists.
    clear();
}

void DatabaseTree::setMousePointer(int pointer)
{
    m_pointer = pointer;
    if (pointer == Hourglass)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

TreeNode* DatabaseTree::node(const QString& key) const
{
    TreeNode* found = m_nodes.value(key);
    // A node a host took out of the tree is no longer reachable by key.
    return found && found->treeWidget() == this ? found : nullptr;
}

TreeNode* DatabaseTree::addNode(const QString& parentKey, const QString& key, const QString& text)
{
    if (node(key))
        return nullptr;
    TreeNode* parent = nullptr;
    if (!parentKey.isEmpty()) {
        parent = node(parentKey);
        if (!parent)
            return nullptr;
    }
    auto* added = new TreeNode(this, key, text);
    m_nodes.insert(key, added);
    if (parent)
        parent->addChild(added);
    else
        addTopLevelItem(added);
    return added;
}

void DatabaseTree::removeNode(const QString& key)
{
    delete node(key);
}

TreeNode* DatabaseTree::selectedNode() const
{
    return AsNode(currentItem());
}

void DatabaseTree::clearTree()
{
    // m_loaded goes with the nodes: if the old keys stayed, SaveTreeChanges would find them
    // missing from the emptied tree and delete the records in the store.
    clear();
    m_loaded.clear();
    m_readFailed = false;
}

const DatabaseTree::LoadedItem* DatabaseTree::loadedItem(const QString& item) const
{
    const auto it = m_loaded.constFind(item);
    return it == m_loaded.constEnd() ? nullptr : &it.value();
}

void DatabaseTree::unregister(TreeNode* node)
{
    const auto it = m_nodes.find(node->key());
    // A node taken out of the tree may still stand in the index when addNode gives its key to a
    // new node. When the old one dies later, the entry belongs to the new one and must stay.
    if (it != m_nodes.end() && it.value() == node)
        m_nodes.erase(it);
}

// ----------------------------------------------------------------- loading

int LoadItemNodes(DatabaseTree& tree, const QString& database, int expand)
{
    tree.clearTree();
    int result = 0;
    for (int n = 1; n <= kMaxTreeItems; ++n) {
        const QString name = tree.store().GetItemName(database, n);
        if (name.isEmpty()) {
            // An empty name means either the end of the list or a read without an answer; the flag
            // tells a caller that the tree may be short.
            if (!tree.store().LastReadAnswered())
                tree.noteReadFailed();
            break;
        }
        TreeNode* item = tree.addNode(QString(), name, name);
        if (!item) {
            result = -1;
            continue;
        }
        if (expand != 0)
            item->setExpanded(true);
    }
    return result;
}

int LoadRecordNodes(DatabaseTree& tree, const QString& database, const QString& item, int level)
{
    HourglassScope hourglass(tree);
    int result = 0;
    const TreeNode* itemNode = tree.node(item);
    if (itemNode && itemNode->nodeText() == item) {
        DatabaseTree::LoadedItem& seen = tree.rememberItem(item);
        seen.complete = false;
        bool listEnded = false;
        for (int n = 1; n <= kMaxTreeRecords; ++n) {
            const QString key = tree.store().GetRecordName(database, item, n);
            if (key.isEmpty()) {
                // A list that got no answer has not ended: it is unknown.
                listEnded = tree.store().LastReadAnswered();
                if (!listEnded)
                    tree.noteReadFailed();
                break;
            }
            TreeNode* record = tree.addNode(item, item + QLatin1Char(' ') + key, key);
            if (!record) {
                result = 1;
                break;
            }
            // Read-only until its fields are loaded.
            record->setRebuildable(false);
            // Noted just after its node was added: SaveTreeChanges reads a key in this set without
            // a node in the tree as a deletion.
            seen.keys.insert(key);
            if (level > 1)
                record->setExpanded(true);
        }
        // A list cut off at kMaxTreeRecords also counts as incomplete, since listEnded is set only
        // by an empty answered name. SaveTreeChanges deletes an item just when this is true.
        seen.complete = listEnded && result == 0;
    }
    return result;
}

int LoadFieldNodes(DatabaseTree& tree, const QString& database, const QString& item, const QString& key,
                   int level)
{
    HourglassScope hourglass(tree);
    int result = -1;
    TreeNode* record = tree.node(item + QLatin1Char(' ') + key);
    if (record) {
        result = 0;
        if (record->nodeText() == key) {
            const QString value = tree.store().ReadRecordBuffered(database, item, key);
            // An unread record is no empty one: it stays read-only.
            if (!tree.store().LastReadAnswered()) {
                tree.noteReadFailed();
                return -2;
            }
            // The store may have pumped events meanwhile: look the node up again.
            record = tree.node(item + QLatin1Char(' ') + key);
            if (record) {
                result = ParseRecordNodes(tree, record->key(), value, level - 1);
                // ParseRecordNodes returns early on an empty value and leaves the flag alone, so a
                // record that is known to be empty is opened for editing here.
                if (value.isEmpty() && record->childCount() == 0)
                    record->setRebuildable(true);
                // Built from the nodes, not copied from value, so that SaveTreeChanges compares
                // two texts of the same layout and sees just real changes.
                if (record->rebuildable())
                    record->setLoadedText(BuildText(record, [] {}));
            }
        }
    }
    return result;
}

namespace {

// Items and their records; false when the tree's tag asked to stop.
bool LoadItemsWithRecords(DatabaseTree& tree, const QString& database, int expand)
{
    LoadItemNodes(tree, database, expand);
    QStringList items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        items << tree.topLevelItem(i)->text(0);
    for (const QString& item : items) {
        if (item.isEmpty())
            continue;
        LoadRecordNodes(tree, database, item, expand);
        if (tree.tag() == kAbortTag)
            return false;
    }
    return true;
}

}  // namespace

void LoadDatabaseTree(DatabaseTree& tree, const QString& database, int expand)
{
    tree.setMousePointer(DatabaseTree::Hourglass);
    if (LoadItemsWithRecords(tree, database, expand)) {
        // Record keys first: a load may pump events between two records.
        QStringList recordKeys;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree.topLevelItem(i);
            for (int j = 0; j < item->childCount(); ++j)
                if (const TreeNode* record = AsNode(item->child(j)))
                    recordKeys << record->key();
        }
        for (const QString& key : recordKeys) {
            const qsizetype blank = key.indexOf(QLatin1Char(' '));
            if (blank < 0)
                continue;
            LoadFieldNodes(tree, database, key.left(blank), key.mid(blank + 1), expand);
            if (tree.tag() == kAbortTag)
                break;
        }
    }
    tree.setMousePointer(DatabaseTree::DefaultPointer);
}

void LoadItemsAndRecords(DatabaseTree& tree, const QString& database, int expand)
{
    tree.setMousePointer(DatabaseTree::Hourglass);
    LoadItemsWithRecords(tree, database, expand);
    tree.setMousePointer(DatabaseTree::DefaultPointer);
}

void ReadSelectedNode(DatabaseTree& tree, const QString& database, QString& name, QString& value)
{
    const TreeNode* selected = tree.selectedNode();
    if (!selected || selected->childCount() > 0)
        return;
    const QString key = selected->key();
    const qsizetype blanks = key.count(QLatin1Char(' '));
    if (blanks == 1) {
        // A childless record with an empty tag is taken as not loaded yet. Its fields are loaded
        // instead, and name and value stay as the caller passed them.
        if (selected->tag().isEmpty()) {
            const qsizetype blank = key.indexOf(QLatin1Char(' '));
            // Level 10 reaches ParseRecordNodes as 9, which expands elements down to depth 6:
            // there 9 > 6 + 2 still holds, at depth 7 it does not.
            LoadFieldNodes(tree, database, key.left(blank), key.mid(blank + 1), 10);
            return;
        }
        name = selected->nodeText();
        value = selected->tag();
    } else if (blanks >= 2) {
        name = selected->nodeText();
        value = selected->tag();
    }
}

// ------------------------------------------------------ parsing, building

int ParseRecordNodes(DatabaseTree& tree, const QString& nodeKey, const QString& value, int level)
{
    TreeNode* root = tree.node(nodeKey);
    if (!root)
        return -1;
    if (value.isEmpty())
        return 0;
    // The old nodes have to go before parsing: their destructors free their keys, and addNode
    // would refuse each name still in use.
    qDeleteAll(root->takeChildren());
    if (level > 0)
        root->setExpanded(true);
    if (!value.contains(QLatin1Char('<'))) {
        // The store lays a written value out on lines of its own; those line
        // breaks are the record's, not part of the value.
        QString plain = value;
        if (plain.startsWith(QLatin1String("\r\n")))
            plain.remove(0, 2);
        if (plain.endsWith(QLatin1String("\r\n")))
            plain.chop(2);
        root->setTag(plain);
        root->setRebuildable(true);
        return 0;
    }

    // Per depth (0 = the root): the open element's name, its node key and
    // how many child elements it has had.
    std::vector<QString> names{QString()};
    std::vector<QString> keys{nodeKey};
    std::vector<int> children{0};
    size_t depth = 0;
    int added = 0;
    // The text between the last tag and the next one. In "<a><b>1</b></a>" it is "1" when "</b>"
    // comes and goes to b; at "</a>" a has had a child, so a takes no text.
    QString pending;
    qsizetype p = value.indexOf(QLatin1Char('<'));
    while (p >= 0) {
        const qsizetype q = value.indexOf(QLatin1Char('>'), p);
        if (q < 0)
            break;  // a "<" without ">": the rest is not turned into nodes
        const QString tagText = value.mid(p + 1, q - p - 1);
        if (!tagText.startsWith(QLatin1Char('/'))) {
            // Stopping here leaves the rest out of the tree, so the comparison at the end fails
            // and the record stays read-only instead of losing its deeper elements on a save.
            if (depth >= size_t(kMaxElementDepth))
                break;
            ++children[depth];
            ++depth;
            if (names.size() <= depth) {
                names.resize(depth + 1);
                keys.resize(depth + 1);
                children.resize(depth + 1);
            }
            names[depth] = tagText;
            keys[depth] = keys[depth - 1] + QLatin1Char(' ') + tagText;
            children[depth] = 0;
            // A name already used under this parent adds no node; its value
            // then lands on the first node of that name.
            if (TreeNode* opened = tree.addNode(keys[depth - 1], keys[depth], tagText)) {
                ++added;
                if (level > int(depth) + 2)
                    opened->setExpanded(true);
            }
        } else if (depth > 0) {
            // A closing tag that matches nothing changes no node.
            if (QStringView(tagText).mid(1) == names[depth] && children[depth] == 0)
                if (TreeNode* element = tree.node(keys[depth]))
                    element->setTag(pending);
            // Goes up one level even when the names differ, so a wrong closing tag does not stop
            // the walk; the comparison at the end judges the result.
            --depth;
        }
        const qsizetype next = value.indexOf(QLatin1Char('<'), q + 1);
        pending = value.mid(q + 1, next < 0 ? -1 : next - q - 1);
        p = next;
    }
    // Tests that building gives back what was read: for "<a>1</a><a>2</a>" the second a adds no
    // node and its 2 replaces the 1, the rebuilt text holds a single a, and the record becomes
    // read-only.
    root->setRebuildable(WithoutLayout(value) == WithoutLayout(BuildText(root, [] {})));
    return added;
}

QString BuildRecordText(DatabaseTree& tree, const QString& nodeKey)
{
    TreeNode* root = tree.node(nodeKey);
    if (!root)
        return {};
    HourglassScope hourglass(tree);
    TreeStore& store = tree.store();
    return BuildText(root, [&store] { store.YieldEvents(); });
}

// Two results are no record text to store: kMissingRecordText for an unknown node, and an empty
// string, given among others when the node's text differs from the key. SaveTreeChanges tests for
// both before it writes.
QString GetNodeRecord(DatabaseTree& tree, const QString& item, const QString& key)
{
    HourglassScope hourglass(tree);
    const TreeNode* record = tree.node(item + QLatin1Char(' ') + key);
    if (!record)
        return kMissingRecordText;
    return record->nodeText() == key ? BuildRecordText(tree, record->key()) : QString();
}

// ----------------------------------------------------------------- editing

int NodeExists(DatabaseTree& tree, const QString& key)
{
    return tree.node(key) ? 1 : 0;
}

// A field's key is answered for its whole record, because a save rewrites the record as one text;
// an item's key has no record and gives false.
bool IsRecordEditable(DatabaseTree& tree, const QString& nodeKey)
{
    const QString recordKey = RecordKeyOf(nodeKey);
    const TreeNode* record = recordKey.isEmpty() ? nullptr : tree.node(recordKey);
    return record && record->rebuildable();
}

int GetSelectedNode(DatabaseTree& tree, QString& name, QString& value)
{
    const TreeNode* selected = tree.selectedNode();
    if (!selected)
        return -1;
    if (selected->childCount() == 0) {
        name = selected->nodeText();
        value = selected->tag();
        return 1;
    }
    name = selected->key();
    value = selected->child(0)->text(0);
    return 0;
}

int ModifyNodeValue(DatabaseTree& tree, const QString& value)
{
    TreeNode* selected = tree.selectedNode();
    if (!selected)
        return -2;
    if (selected->childCount() > 0)
        return -3;
    const QString key = selected->key();
    // Only keys with a blank need the check: an item's node takes the value in its tag, and
    // MarkRecordNode then finds no record to mark.
    if (key.contains(QLatin1Char(' ')) && !IsRecordEditable(tree, key))
        return -4;
    selected->setTag(value);
    MarkRecordNode(tree, kModifyMark, key);
    return 0;
}

bool MarkRecordNode(DatabaseTree& tree, const QString& mark, const QString& nodeKey)
{
    const QString recordKey = RecordKeyOf(nodeKey);
    if (recordKey.isEmpty())
        return false;
    TreeNode* record = tree.node(recordKey);
    if (!record || !record->rebuildable())
        return false;
    // A record with children has its tag free for the mark. A childless record keeps its value
    // there, which a mark would overwrite, so the item above it is marked instead.
    if (record->childCount() > 0) {
        record->setTag(mark);
        return true;
    }
    TreeNode* item = tree.node(recordKey.left(recordKey.indexOf(QLatin1Char(' '))));
    if (!item)
        return false;
    item->setTag(mark);
    return true;
}

int DeleteSelectedNode(DatabaseTree& tree)
{
    TreeNode* selected = tree.selectedNode();
    if (!selected || selected == tree.topLevelItem(0))
        return -1;
    const TreeNode* parent = AsNode(selected->parent());
    // A parent whose key has a blank is a record or a field, so the selected node is a field; this
    // function removes whole records, and -3 below turns items away.
    if (parent && parent->key().contains(QLatin1Char(' ')))
        return -2;
    const QString key = selected->key();
    if (!key.contains(QLatin1Char(' ')))
        return -3;
    // Key and item are fetched before the delete, since selected is gone after it. The store is
    // not touched: SaveTreeChanges later finds the key remembered but without a node.
    TreeNode* item = tree.node(key.left(key.indexOf(QLatin1Char(' '))));
    delete selected;
    if (item)
        item->setTag(kDeleteMark);
    return 0;
}

// ------------------------------------------------------------------ saving

int SaveTreeChanges(DatabaseTree& tree, const QString& database, QStringList* failedKeys)
{
    HourglassScope hourglass(tree);
    TreeStore& store = tree.store();
    int failures = 0;
    const auto fail = [&](const QString& what) {
        ++failures;
        if (failedKeys)
            failedKeys->append(what);
    };

    for (int n = 1; n <= kMaxTreeItems; ++n) {
        const QString item = store.GetItemName(database, n);
        if (item.isEmpty()) {
            // Nothing was saved when the item list got no answer.
            if (!store.LastReadAnswered())
                fail(database);
            break;
        }

        // Records the tree loaded and no longer has.
        bool keepItem = false;  // it holds a record the tree never saw, or one that stayed
        for (int m = 1; m <= kMaxTreeRecords; ++m) {
            const QString key = store.GetRecordName(database, item, m);
            if (key.isEmpty()) {
                // Records it could not list are neither deleted nor judged.
                if (!store.LastReadAnswered()) {
                    keepItem = true;
                    fail(item);
                }
                break;
            }
            if (NodeExists(tree, item + QLatin1Char(' ') + key)) {
                keepItem = true;
                continue;
            }
            // A record the tree never listed, for example one added to the store since the load,
            // is no deletion and keeps its item as well.
            const DatabaseTree::LoadedItem* seen = tree.loadedItem(item);
            if (!seen || !seen->keys.contains(key)) {
                keepItem = true;
                continue;
            }
            if (store.DeleteRecord(database, item, key) == 0) {
                tree.rememberItem(item).keys.remove(key);
            } else {
                keepItem = true;
                fail(key);
            }
        }

        TreeNode* itemNode = tree.node(item);
        if (!itemNode) {
            const DatabaseTree::LoadedItem* seen = tree.loadedItem(item);
            // The item goes just when its list was read to the end and no record was kept; else
            // records unknown to the tree would go with it.
            if (seen && seen->complete && !keepItem) {
                if (store.DeleteItem(database, item) == 0)
                    tree.forgetItem(item);
                else
                    fail(item);
            }
            continue;
        }

        // Marked records, in the tree's order. Keys first: writing may pump events.
        QStringList recordKeys;
        // A filled tag means a mark on a record with children but the value itself on a childless
        // one, so unedited plain records are collected too; the loaded text sorts them out below.
        for (int i = 0; i < itemNode->childCount() && i < kMaxTreeRecords; ++i)
            if (const TreeNode* record = AsNode(itemNode->child(i)); record && !record->tag().isEmpty())
                recordKeys << record->key();
        for (const QString& recordKey : recordKeys) {
            TreeNode* record = tree.node(recordKey);
            if (!record || record->tag().isEmpty())
                continue;
            const QString key = record->nodeText();
            if (!record->rebuildable()) {
                fail(key);
                continue;
            }
            const QString value = GetNodeRecord(tree, item, key);
            // An error text or an empty text (which would delete the record)
            // is never written.
            if (value.isEmpty() || value == kMissingRecordText) {
                fail(key);
                continue;
            }
            record = tree.node(recordKey);
            if (!record)
                continue;
            // Unchanged since it was read: the stored bytes stay, whatever
            // their layout (the store would lay a rewritten value out anew).
            if (record->hasLoadedText() && record->loadedText() == value) {
                // Only a mark is cleared; on a childless record the tag is the value and has to
                // stay.
                if (record->childCount() > 0)
                    record->setTag(QString());
                continue;
            }
            if (store.WriteRecord(database, item, key, value) != 0) {
                fail(key);
                continue;
            }
            // A record written here is now known to the tree, so removing its node later deletes
            // it from the store.
            tree.rememberItem(item).keys.insert(key);
            record = tree.node(recordKey);
            if (record) {
                record->setLoadedText(value);
                if (record->childCount() > 0)
                    record->setTag(QString());
            }
        }
    }
    return failures;
}

// --------------------------------------------------------- hosting windows

void EnableTreeMenus(QWidget* window, DatabaseTree& tree)
{
    const TreeNode* selected = tree.selectedNode();
    if (!window || !selected || selected->key().isEmpty())
        return;
    const QString key = selected->key();
    const qsizetype first = key.indexOf(QLatin1Char(' '));
    const bool hasBlank = first >= 0;
    const bool hasSecond = hasBlank && key.indexOf(QLatin1Char(' '), first + 1) >= 0;
    // Add_field, Add_SubField, Add_record, Del_field, Del_record, Modify_field
    bool on[6] = {false, false, false, false, false, false};
    // One blank in the key is a record, two or more a field; an item has none and leaves all six
    // off.
    if (hasBlank && !hasSecond) {
        on[2] = on[4] = on[5] = true;
    } else if (hasBlank && hasSecond) {
        on[0] = on[1] = on[3] = on[5] = true;
    }
    for (int i = 0; i < 6; ++i)
        if (QWidget* control = window->findChild<QWidget*>(kFieldButtons[i]))
            control->setEnabled(on[i]);
}

// The result is for showing: written back, the star would replace the password.
QString DisplayFieldValue(const QString& name, const QString& value)
{
    if (name == protocol::arg::kPassword)
        return value.isEmpty() ? QString() : QStringLiteral("*");  // one star: the length stays secret
    return value;
}

}  // namespace tavo
