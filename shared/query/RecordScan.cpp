#include "shared/query/RecordScan.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"

#include <QHash>
#include <QSet>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");


// A count as the reply writes it: with the sign place, one blank before it.
QString Count(qint32 n)
{
    return (n < 0 ? QString() : QStringLiteral(" ")) + QString::number(n);
}

// Finds the closing tag of a record. A found tag costs the distance the scan
// then skips; a missing one would cost a search to the end of the range each
// time, which makes a damaged item full of unclosed tags quadratic. So at the
// first miss the closing tags ahead are indexed once, by their last position.
class ClosingTagFinder {
public:
    explicit ClosingTagFinder(QStringView scope) : m_scope(scope) {}

    // The position of "</name>" at or after from (from never decreases), or -1.
    qsizetype find(const QString& name, qsizetype from)
    {
        const QString close = CloseTag(name);
        if (m_indexed) {
            if (name.size() < kIndexedNameLength) {
                const auto last = m_last.constFind(QStringView(close).mid(1, close.size() - 2));
                if (last == m_last.constEnd() || *last < from)
                    return -1;
            } else if (m_unclosed.contains(name)) {
                return -1;
            }
        }
        const qsizetype c = m_scope.indexOf(close, from);
        if (c < 0) {
            if (!m_indexed)
                index(from);
            if (name.size() >= kIndexedNameLength)
                m_unclosed.insert(name);
        }
        return c;
    }

private:
    static constexpr qsizetype kIndexedNameLength = 256;

    // "</x>" starting at q is exactly the text from q to the first ">" after it,
    // so keying the spans "/x" finds the same tags as the search.
    void index(qsizetype from)
    {
        m_indexed = true;
        qsizetype gt = -1;
        for (qsizetype q = m_scope.indexOf(QLatin1Char('<'), from); q >= 0;
             q = m_scope.indexOf(QLatin1Char('<'), q + 1)) {
            if (gt <= q) {
                gt = m_scope.indexOf(QLatin1Char('>'), q + 1);
                if (gt < 0)
                    break;
            }
            const qsizetype length = gt - q - 1;
            if (length >= 1 && length <= kIndexedNameLength && m_scope.at(q + 1) == QLatin1Char('/'))
                m_last.insert(m_scope.mid(q + 1, length), q);
        }
    }

    QStringView m_scope;
    bool m_indexed = false;
    QHash<QStringView, qsizetype> m_last;  // "/name" -> last "</name>" from the first miss on
    QSet<QString> m_unclosed;              // long names known to have no closing tag ahead
};

}  // namespace

ItemRange FindItemRange(const QString& fileText, const QString& item)
{
    if (item.isEmpty())
        return {true, 0, fileText.size()};
    const QString open = OpenTag(item);
    const qsizetype a = fileText.indexOf(open);
    if (a < 0)
        return {};
    const qsizetype begin = a + open.size();
    const qsizetype close = fileText.indexOf(CloseTag(item), begin);
    return {true, begin, close >= 0 ? close : fileText.size()};
}

FieldQueryTest::FieldQueryTest(const QString& conditions)
    : m_evaluator(ReadConditionRows(conditions), ServerEvaluation())
{
}

bool FieldQueryTest::test(const QString& key, QStringView element)
{
    return m_evaluator.matches(key, element.toString());
}

ScanOutcome ScanRecords(const QString& text, const ItemRange& range, RecordTest& test, const PieceSink& sink)
{
    ScanOutcome out;
    out.itemMissing = !range.found;
    QString list = ListOpening(protocol::reply::kRecordList);

    if (range.found) {
        const qsizetype end = qBound<qsizetype>(0, range.end, text.size());
        const QStringView scope = QStringView(text).left(end);
        ClosingTagFinder closing(scope);
        qsizetype pos = qBound<qsizetype>(0, range.begin, end);
        while (pos < end) {
            const qsizetype a = scope.indexOf(QLatin1Char('<'), pos);
            const qsizetype b = a < 0 ? -1 : scope.indexOf(QLatin1Char('>'), a);
            if (b < 0) {
                out.lastStep = ScanStep::NoMoreTags;
                break;
            }
            const QString name = scope.mid(a + 1, b - a - 1).toString();
            out.lastTag = name;
            pos = b + 1;
            if (name.startsWith(QLatin1Char('/'))) {
                out.lastStep = ScanStep::StrayClosingTag;
            } else {
                const qsizetype c = closing.find(name, pos);
                if (c < 0) {
                    // Passed over: the elements inside are scanned as records.
                    out.lastStep = ScanStep::MissingClosingTag;
                } else {
                    pos = c + name.size() + 3;
                    out.lastStep = ScanStep::None;
                    if (test.test(name, scope.mid(a, pos - a))) {
                        list += name;
                        list += kCrLf;
                        ++out.count;
                    }
                }
            }
            if (list.size() > kListPieceLength) {
                sink(list);
                list.clear();
            }
        }
        for (const QString& key : test.winners()) {
            list += key;
            list += kCrLf;
            ++out.count;
        }
    }

    list += ListClosing(protocol::reply::kRecordList);
    sink(list);
    return out;
}

namespace {

QString Damage(const ScanOutcome& out)
{
    if (out.lastStep == ScanStep::MissingClosingTag)
        return QStringLiteral("无结束标志错误");
    if (out.lastStep == ScanStep::StrayClosingTag)
        return QStringLiteral("无开始标志错误");
    return {};
}

}  // namespace

bool ScanFailed(const ScanOutcome& out)
{
    return out.itemMissing || (out.count == 0 && !Damage(out).isEmpty());
}

QString ScanClosingMessage(const ScanOutcome& out)
{
    if (out.itemMissing)
        return ErrorBlock(QStringLiteral("指定的项目不存在"));
    const QString damage = Damage(out);
    if (damage.isEmpty())
        return SuccessBlock(QStringLiteral("找到") + Count(out.count) + QStringLiteral("个记录"));
    if (out.count > 0)
        return SuccessBlock(QStringLiteral("找到") + Count(out.count) + QStringLiteral("个记录,记录") + out.lastTag +
                            damage);
    return ErrorBlock(QStringLiteral("没有找到记录,记录") + out.lastTag + damage);
}

QString RunFieldQueryOnText(const QString& fileText, const QString& item, const QString& conditions,
                            const PieceSink& sink)
{
    FieldQueryTest test(conditions);  // rows are read before the file is touched
    return ScanClosingMessage(ScanRecords(fileText, FindItemRange(fileText, item), test, sink));
}

QString FindRecordsInItemText(const QString& fileText, const QString& item, const QString& required,
                              const QString& optional, const QString& excluded, const PieceSink& sink)
{
    KeySetTest test(KeySets::read(required, optional, excluded));
    return ScanClosingMessage(ScanRecords(fileText, FindItemRange(fileText, item), test, sink));
}

QString DatabaseMissingBlock(const QString& database)
{
    return ErrorBlock(QStringLiteral("数据库") + database + QStringLiteral("不存在"));
}

QString FieldQueryReplyClosing(const QString& engineResult)
{
    if (engineResult.contains(protocol::kErrorMark))
        return ErrorBlock(QStringLiteral("记录查找错误！"));
    return engineResult;
}

}  // namespace tavo
