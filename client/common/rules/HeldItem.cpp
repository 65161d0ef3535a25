/*
 * Answers searches and reads from one text held in memory. forEachRecord and query both walk it
 * with tavo::ScanRecords and differ in the test they hand over: one calls the visitor, the other
 * evaluates conditions and collects the emitted pieces. findRecord does not walk; it looks keys up
 * in an index of first tags that it builds once, so even this const call may write members.
 */
#include "client/common/rules/HeldItem.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/query/RecordScan.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"


namespace hostra {

namespace {

// Hands every record to the visitor and lists none.
class VisitingTest final : public tavo::RecordTest {
public:
    // Only a reference is kept, so the visitor must outlive the test; in forEachRecord both last
    // for the scan.
    explicit VisitingTest(const std::function<void(const QString&, const QString&)>& visit) : m_visit(visit) {}
    bool test(const QString& key, QStringView element) override
    {
        m_visit(key, element.toString());
        return false;
    }

private:
    const std::function<void(const QString&, const QString&)>& m_visit;
};

tavo::ItemRange WholeText(const QString& text)
{
    return {true, 0, text.size()};
}

}  // namespace

QString HeldItem::ConditionsAsSent(const QString& conditions)
{
    const QString sent = tavo::DecodeGbk(tavo::EncodeWireText(conditions));
    const QString value = tavo::GetTagValue(sent, tavo::protocol::arg::kConditions);
    return value.isEmpty() ? sent : value;
}

void HeldItem::forEachRecord(const std::function<void(const QString& key, const QString& element)>& visit) const
{
    VisitingTest test(visit);
    tavo::ScanRecords(m_text, WholeText(m_text), test, [](const QString&) {});
}

QStringList HeldItem::query(const QString& conditions, int most) const
{
    tavo::FieldQueryTest test(ConditionsAsSent(conditions));
    QString list;
    tavo::ScanRecords(m_text, WholeText(m_text), test, [&list](const QString& piece) { list += piece; });

    // The list as the client reads a reply's: one key per line up to the
    // closing tag, empty lines left out.
    QStringList keys;
    const QString open = tavo::OpenTag(tavo::protocol::reply::kRecordList);
    const QString close = tavo::CloseTag(tavo::protocol::reply::kRecordList);
    const QString crLf = QStringLiteral("\r\n");
    qsizetype pos = list.indexOf(open);
    if (pos < 0)
        return keys;
    pos += open.size();
    for (;;) {
        const qsizetype end = list.indexOf(crLf, pos);
        // Only text ended by CR LF counts as a line; a rest without it is dropped.
        if (end < 0)
            break;
        const QStringView line = QStringView(list).mid(pos, end - pos);
        pos = end + crLf.size();
        // The limit is tested before a key is added, so a `most` of 0 gives an empty list.
        if (line.contains(close) || keys.size() >= most)
            break;
        if (!line.isEmpty())
            keys.append(line.toString());
    }
    return keys;
}

std::optional<QString> HeldItem::findRecord(const QString& key) const
{
    if (!m_indexed) {
        m_firstTags = tavo::FirstTagIndex(m_text);
        m_indexed = true;
    }
    const qsizetype open = m_firstTags.first(key);
    if (open < 0)
        return std::nullopt;
    // The 2 is for the angle brackets: a three-character key found at 10 has its value from 15.
    const qsizetype start = open + key.size() + 2;
    const qsizetype close = m_text.indexOf(tavo::CloseTag(key), open);
    // A missing closing tag gives -1, which is below start too, so an unclosed element reads as
    // not found. An empty element has close == start and gives an empty string, not nullopt.
    if (close < start)
        return std::nullopt;
    return m_text.mid(start, close - start);
}

}  // namespace hostra
