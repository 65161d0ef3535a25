// Builders of condition texts and records for the query tests, written the way
// the client's query window writes them.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tavo::test {

struct Row {
    QString relation;
    QString field;
    QString op;
    QString target;
};

inline QString RowText(int number, const Row& row)
{
    const QString name = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    QString text = QStringLiteral("<%1>\r\n").arg(name);
    const auto line = [&](const char* tag, const QString& value) {
        if (!value.isEmpty())
            text += QStringLiteral(" <%1>%2</%1>\r\n").arg(QString::fromUtf8(tag), value);
    };
    line("关系", row.relation);
    line("对象", row.field);
    line("条件", row.op);
    line("目标", row.target);
    return text + QStringLiteral("</%1>\r\n").arg(name);
}

// The value of a 记录查询条件 element holding the rows 00, 01, ….
inline QString Conditions(std::initializer_list<Row> rows)
{
    QString text;
    int n = 0;
    for (const Row& row : rows)
        text += RowText(n++, row);
    return text;
}

inline QString Element(const QString& name, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(name, value);
}

// A database file text with the description item and one item of records.
inline QString FileText(const QString& item, const QStringList& records)
{
    return QStringLiteral("<库说明>\r\n<说明>测试</说明>\r\n</库说明>\r\n<%1>\r\n%2</%1>\r\n")
        .arg(item, records.join(QString()));
}

inline QString Record(const QString& key, const QString& fields)
{
    return Element(key, QStringLiteral("\r\n") + fields + QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace tavo::test
