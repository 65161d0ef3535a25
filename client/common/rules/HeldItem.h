// An item read whole (读取记录 of the item's name with an empty item, see
// ReadChecked), searched and read in memory as the server searches and reads
// it: a loop that would send a 字段查找 or a 读取记录 per employee or per
// record runs over the held text instead, with the same answers.
//
// The walk over the records and the evaluation of the condition rows are the
// server's own (shared/query: ScanRecords, the server's evaluation on the
// whole element), so a search here lists what 字段查找 on the same item
// lists, in the same order; a record's value is what 读取记录 of its key in
// the item answers.
#pragma once

#include "shared/text/FirstTagIndex.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace hostra {

class HeldItem {
public:
    HeldItem() = default;
    // The item's value as the whole-item read answered it.
    explicit HeldItem(QString text) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }

    // Each record the search's walk meets, in order: its key and its whole
    // element ("<key>value</key>"), the text the server tests conditions on.
    void forEachRecord(const std::function<void(const QString& key, const QString& element)>& visit) const;

    // The keys 字段查找 lists for the condition text (the rows "00", "01", …;
    // the 记录查询条件 element itself or its value), as the client takes
    // them from the list: in order, empty lines left out, at most `most`.
    QStringList query(const QString& conditions, int most) const;

    // The condition text as 字段查找 reads it from its request: after the
    // wire's GBK (a character GBK lacks arrives as "?"), the value of the
    // 记录查询条件 element (the text itself when it has none).
    static QString ConditionsAsSent(const QString& conditions);

    // What 读取记录 of the key in this item reads: the value of the first
    // element of that name in the item (also when it lies inside an earlier
    // record); nothing when there is none (the server's "not found").
    std::optional<QString> findRecord(const QString& key) const;
    // The same, "" when there is none.
    QString recordValue(const QString& key) const { return findRecord(key).value_or(QString()); }

private:
    QString m_text;
    // Made at the first value asked for: one pass over the text instead of a
    // search from its start per record.
    mutable tavo::FirstTagIndex m_firstTags;
    mutable bool m_indexed = false;
};

}  // namespace hostra
