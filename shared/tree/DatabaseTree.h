// The database tree editor: one record database shown as a tree, edited there
// and written back through a TreeStore.
//
// Levels, told by the blanks in a node's key:
//   item    key = item name                         (no blank)
//   record  key = item name, blank, record key      (one blank)
//   field   key = parent's key, blank, element name (two or more blanks)
// A node's text is the item name, record key or element name. Its tag holds a
// leaf field's value, a plain record's value (one without "<"), or the pending
// change of a record with fields ("Add", "Modify"); the item node receives the
// marks of its plain records and "Del" when a record is removed.
//
// Saving (SaveTreeChanges) reconciles the store with the tree, safely:
//  - the tree remembers, per item, the record keys its loads listed and
//    whether the whole list came in; a save deletes only records it loaded and
//    whose node has since been removed, so records added to the store after the
//    load, or never shown after an aborted or failed load, are never touched;
//    an item is deleted only when its node is gone, its list had loaded
//    completely and every stored record of it was one the tree had loaded;
//  - a record whose write or delete fails keeps its mark (a removed record's
//    key stays remembered), so the next save tries again; the save returns the
//    number of failures, 0 when everything was stored;
//  - a record's text that parsing and rebuilding would change (duplicate
//    element names, text mixed with elements, unclosed or unmatched tags) makes
//    the record read-only in the tree: it is never marked nor rewritten, and
//    ModifyNodeValue refuses its fields (hosts show kRecordNotEditableText).
//
// One thread. BuildRecordText (and so the save) pumps events once per step
// through the store; the hourglass pointer on the tree and its "Abort" tag
// are the only guards, so hosting windows refuse to close while the tree shows
// the hourglass and set the tag to stop a load.
#pragma once

#include "shared/protocol/ProtocolWords.h"
#include "shared/tree/TreeStore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace tavo {

class DatabaseTree;

inline const QString kAbortTag = QStringLiteral("Abort");
inline const QString kAddMark = QStringLiteral("Add");
inline const QString kModifyMark = QStringLiteral("Modify");
inline const QString kDeleteMark = QStringLiteral("Del");
// What GetNodeRecord answers for a record that has no node.
inline const QString kMissingRecordText = protocol::kErrorMark + QStringLiteral("没有该记录") + protocol::kErrorMark;
// The message hosts show when a read-only record is to be changed.
inline const QString kRecordNotEditableText = QStringLiteral("该记录的格式无法在这里修改，请用其它方式编辑！");

// Limits of the walks and of element nesting.
inline constexpr int kMaxTreeItems = 32000;
inline constexpr int kMaxTreeRecords = 32000;
inline constexpr int kMaxElementDepth = 100;

// One node of a DatabaseTree. Created only through DatabaseTree::addNode.
class TreeNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 106;

    ~TreeNode() override;

    const QString& key() const { return m_key; }
    QString nodeText() const { return text(0); }
    const QString& tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // False for a record whose fields are not loaded yet or whose text would
    // not survive parse-and-rebuild: such a record is never rewritten.
    bool rebuildable() const { return m_rebuildable; }
    void setRebuildable(bool on) { m_rebuildable = on; }
    // The record's value as the tree built it right after reading it from
    // the store; a save leaves a record that still builds to it as stored.
    bool hasLoadedText() const { return m_hasLoadedText; }
    const QString& loadedText() const { return m_loadedText; }
    void setLoadedText(const QString& text)
    {
        m_loadedText = text;
        m_hasLoadedText = true;
    }

private:
    friend class DatabaseTree;
    TreeNode(DatabaseTree* owner, const QString& key, const QString& text);

    DatabaseTree* m_owner;
    QString m_key;
    QString m_tag;
    bool m_rebuildable = true;
    QString m_loadedText;
    bool m_hasLoadedText = false;
};

// The tree-view control of a hosting window, bound to its store.
class DatabaseTree : public QTreeWidget {
    Q_OBJECT
public:
    enum MousePointer : int { DefaultPointer = 0, Hourglass = 11 };

    // The store must outlive the tree.
    explicit DatabaseTree(TreeStore& store, QWidget* parent = nullptr);
    ~DatabaseTree() override;

    TreeStore& store() const { return m_store; }

    // "Abort" asks a running load to stop; the tree only reads it.
    const QString& tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // 11 (hourglass) while a load, a save or a rebuild runs, else 0. The
    // whole loads end on 0; every other operation puts back the pointer it
    // found, so the hourglass stays on for the whole of a load or a save.
    int mousePointer() const { return m_pointer; }
    void setMousePointer(int pointer);
    bool busy() const { return m_pointer == Hourglass; }

    // ---- nodes by key ----
    TreeNode* node(const QString& key) const;
    // A new last child of the node parentKey ("" = a new top-level node);
    // nullptr when the key is taken or the parent is missing.
    TreeNode* addNode(const QString& parentKey, const QString& key, const QString& text);
    // Removes the node with all nodes below it.
    void removeNode(const QString& key);
    // The selected node, or nullptr.
    TreeNode* selectedNode() const;
    // Removes every node and forgets what the loads saw.
    void clearTree();

    // Whether a load since the last clearTree met a read that got no answer
    // (TreeStore::LastReadAnswered): the tree then shows less than is
    // stored. Hosts tell the operator.
    bool readFailed() const { return m_readFailed; }
    void noteReadFailed() { m_readFailed = true; }

    // ---- what the loads saw, per item ----
    struct LoadedItem {
        QSet<QString> keys;     // record keys listed by the store and shown
        bool complete = false;  // the whole record list came in
    };
    const LoadedItem* loadedItem(const QString& item) const;
    LoadedItem& rememberItem(const QString& item) { return m_loaded[item]; }
    void forgetItem(const QString& item) { m_loaded.remove(item); }

private:
    friend class TreeNode;
    void unregister(TreeNode* node);

    TreeStore& m_store;
    QString m_tag;
    int m_pointer = DefaultPointer;
    QHash<QString, TreeNode*> m_nodes;
    QHash<QString, LoadedItem> m_loaded;
    bool m_readFailed = false;
};

// The record part of a node key (item name, blank, record key): the key up to
// its second blank; "" for an item key.
QString RecordKeyOf(const QString& nodeKey);

// ---- loading (each clears nothing but what it says) ----
// Clears the tree and adds one node per item; expand != 0 expands them.
// 0, or -1 when an item could not be added (the others still are). A list
// that got no answer adds nothing and notes the failure (readFailed).
int LoadItemNodes(DatabaseTree& tree, const QString& database, int expand);
// Adds the item's record nodes (expanded when level > 1); remembers their
// keys. 0, or 1 when a key could not be added (the rest of the item is not).
// A list that got no answer is not complete, and the failure is noted.
int LoadRecordNodes(DatabaseTree& tree, const QString& database, const QString& item, int level);
// Reads the record and parses it into field nodes (ParseRecordNodes with
// level - 1). The parse result; 0 when the node shows another text; -1 when
// the record node is missing; -2 when the read got no answer (noted): the
// record then stays read-only, and the next ReadSelectedNode reads it again.
int LoadFieldNodes(DatabaseTree& tree, const QString& database, const QString& item, const QString& key,
                   int level);
// Items, records and fields; stops when the tree's tag reads "Abort" after an
// item or a record.
void LoadDatabaseTree(DatabaseTree& tree, const QString& database, int expand);
// Items and records only; fields load on the first ReadSelectedNode.
void LoadItemsAndRecords(DatabaseTree& tree, const QString& database, int expand);
// The selected leaf's name and value; a record whose fields are not loaded
// yet gets them (name and value stay empty then).
void ReadSelectedNode(DatabaseTree& tree, const QString& database, QString& name, QString& value);

// ---- parsing and building ----
// Replaces the node's children by the elements of the value (a value without
// "<" becomes the node's tag, without the line break the store keeps at
// either end; an empty value changes nothing). Nodes deeper
// than level - 2 below the node stay collapsed. Marks the node read-only when
// the value would not survive BuildRecordText. -1 when no node has the key,
// else 0 or more.
int ParseRecordNodes(DatabaseTree& tree, const QString& nodeKey, const QString& value, int level);
// The value built from the node's subtree: one element per line, two blanks
// of indentation per level, every line ended by CR LF; a node without
// children gives its own tag.
QString BuildRecordText(DatabaseTree& tree, const QString& nodeKey);
// BuildRecordText of the record node; "" when that node shows another text;
// kMissingRecordText when there is no such node.
QString GetNodeRecord(DatabaseTree& tree, const QString& item, const QString& key);

// ---- editing ----
// 1 when a node has the key, else 0.
int NodeExists(DatabaseTree& tree, const QString& key);
// True when the record of the node key (item and record part) may be changed
// from the tree: its fields are loaded and its text survives a rebuild.
bool IsRecordEditable(DatabaseTree& tree, const QString& nodeKey);
// kind 1: a leaf (name = its text, value = its tag); kind 0: a node with
// children (name = its key, value = its first child's text); -1: no selection.
int GetSelectedNode(DatabaseTree& tree, QString& name, QString& value);
// Sets the selected leaf's tag to the value (callers pass sanitized text) and
// marks its record "Modify". 0 done; -2 nothing selected; -3 the node has
// children; -4 the record is read-only.
int ModifyNodeValue(DatabaseTree& tree, const QString& value);
// Marks the record of the node key (the mark goes to the item node when the
// record has no field nodes). False, and nothing marked, for an item key, a
// missing record or a read-only record.
bool MarkRecordNode(DatabaseTree& tree, const QString& mark, const QString& nodeKey);
// Removes the selected record node and marks its item "Del". 0 removed; -1 the
// tree's first node or nothing is selected; -2 a field node; -3 an item node.
int DeleteSelectedNode(DatabaseTree& tree);

// ---- saving ----
// Deletes the records the tree loaded and no longer has, writes every record
// node whose tag is not empty (clearing the mark of a record with fields once
// it is stored), and deletes a stored item whose node is gone (see above).
// Returns the number of failures; failedKeys, when given, receives the record
// key (or item name) of each. Only items the store lists are visited; a
// list that got no answer is a failure (the database's name for the item
// list, the item's for its records), and no record of that item is deleted.
int SaveTreeChanges(DatabaseTree& tree, const QString& database, QStringList* failedKeys = nullptr);

// ---- hosting windows ----
// Enables the window's Add_field, Add_SubField, Add_record, Del_field,
// Del_record and Modify_field (found by object name; missing ones skipped)
// for the kind of the selected node. Nothing changes without a selection.
void EnableTreeMenus(QWidget* window, DatabaseTree& tree);
// A field's value as hosts may show it: 密码 becomes one "*" per character.
QString DisplayFieldValue(const QString& name, const QString& value);

}  // namespace tavo
