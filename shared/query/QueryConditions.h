// Condition rows of a query (记录查询条件) and their evaluation on one record.
//
// A condition text holds rows named "00", "01", … "99", each with 关系 (relation),
// 对象 (the field, or "记录名" for the record key), 条件 (one of 26 operator
// words) and 目标 (the target). The server's field query and the client's local
// query evaluate the same rows; RecordEvaluator serves both, the differences
// being the explicit fields of EvaluationMode.
#pragma once

#include "shared/text/TaggedText.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavo {

inline constexpr int kMaxConditionRows = 100;

// The operator words in the order the query windows offer them.
enum class QueryOperator {
    Unknown,  // any other word: never satisfied
    IsEmpty,
    NotEmpty,
    Greater,
    Less,
    Equal,
    NotEqual,
    NotGreater,
    NotLess,
    In,
    NotIn,
    Contains,
    NotContains,
    Max,
    Min,
    NumMax,
    NumMin,
    NumGreater,
    NumLess,
    NumEqual,
    NumNotEqual,
    NumNotGreater,
    NumNotLess,
    HeadEqual,
    TailEqual,
    HeadNotEqual,
    TailNotEqual,
};

// "为空", "非空", … "尾部不等于": the 26 words, in offer order.
const QStringList& QueryOperatorWords();
QueryOperator QueryOperatorFromWord(const QString& word);
// 最大, 最小, 数值最大, 数值最小: they rank records instead of testing them.
bool IsAggregateOperator(QueryOperator op);

// Whether one occurrence value satisfies the operator. Texts compare by UTF-16
// code units ("9" is greater than "10"); the 数值 operators compare Val()
// numbers; targetNumber is Val(target), taken once per row by callers that
// test many values. Aggregates never hold.
bool OperatorHolds(QueryOperator op, const QString& value, const QString& target, double targetNumber);
bool OperatorHolds(QueryOperator op, const QString& value, const QString& target);

inline const QString kRelationAnd = QStringLiteral("并且");
inline const QString kRelationOr = QStringLiteral("或者");
inline const QString kRecordKeyField = QStringLiteral("记录名");

struct ConditionRow {
    QString relation;  // 关系
    QString field;     // 对象
    QString word;      // 条件
    QString target;    // 目标
    QueryOperator op = QueryOperator::Unknown;
    double targetNumber = 0;
};

ConditionRow MakeConditionRow(const QString& relation, const QString& field, const QString& word,
                              const QString& target);

// Rows "00", "01", … of a condition text, up to the first missing or empty one
// and at most 100. Other elements of the text are ignored.
QList<ConditionRow> ReadConditionRows(const QString& conditions);

// How a program reads the occurrences of a field: the server's enumeration or
// the client's (which also counts "<name />" as an empty occurrence).
using NthValueFunction = QString (*)(const QString& text, const QString& name, int n, TagCursor& cursor);

struct EvaluationMode {
    // Server: a record stops at its first unsatisfied "并且" row that is not an
    // aggregate, and does not match; the client evaluates every row.
    bool stopAtFailingAnd = false;
    // Server: aggregate rows keep the best value and key of their field over the
    // scan, and the winners are listed after the matches; on the client they
    // yield nothing.
    bool aggregates = false;
    // Occurrences of a field taken per record and row.
    int maxOccurrences = 0;
    NthValueFunction nthValue = nullptr;
};

EvaluationMode ServerEvaluation();  // 字段查找
EvaluationMode ClientEvaluation();  // the client's local query

// Evaluates the rows against records one after the other. One evaluator lives
// for one query: the extremes of aggregate rows carry over between records.
class RecordEvaluator {
public:
    RecordEvaluator(QList<ConditionRow> rows, EvaluationMode mode);

    // key: the record key (the field "记录名"); testText: the text the other
    // fields are read from (the whole element on the server, the value on the
    // client). A match removes the key from the winners of the aggregate rows,
    // so it is listed once.
    bool matches(const QString& key, const QString& testText);

    // After the last record: the keys that won aggregate rows, in row order,
    // each once; a key listed here is taken out of every later row.
    QStringList takeWinners();

    const QList<ConditionRow>& rows() const { return m_rows; }

private:
    struct Extreme {
        bool held = false;  // an empty best value is a real value, not "none yet"
        QString value;
        double number = 0;
        QString key;
    };

    bool rowHolds(qsizetype index, const QString& key, const QString& testText);
    void offer(qsizetype index, const QString& value, const QString& key);

    QList<ConditionRow> m_rows;
    QList<Extreme> m_extremes;
    QList<bool> m_outcomes;
    EvaluationMode m_mode;
    TagCursor m_cursor;
};

}  // namespace tavo
