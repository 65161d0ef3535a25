// The arithmetic typed into amount fields. A Calculator accepts full-width
// digits, operators and brackets (an input method's), converts the infix text
// to postfix over its operator stack and evaluates the postfix over the same
// stack. Each calculator holds its own stack and its last fault message, so
// no two evaluations share anything.
//
// Grammar notes callers rely on: every binary operator groups from the left
// ("^" too: 2^3^2 = 64), and the unary minus binds tighter than every binary
// operator (-2^2 = 4, 2^-1 = 0.5).
//
// A malformed expression, an arithmetic failure or misuse of the stack raises
// CalcError; callers trap it and keep the field as typed.
#pragma once

#include <QList>
#include <QString>

#include <variant>

namespace hostra {

struct CalcError {
    long number;
    QString description;
};

namespace CalcSub {

// First number of the range of application-defined error numbers.
inline constexpr long kErrorBase = -2147221504L;
inline constexpr long kSyntaxError = kErrorBase + 1001;     // last message " : 字符" position
inline constexpr long kBadTokenError = kErrorBase + 1002;   // "Bad token in StrVal: " token
inline constexpr long kPopError = kErrorBase + 1011;        // "内部堆栈错误"
inline constexpr long kPeekError = kErrorBase + 1012;       // "内部堆栈弹出错误"
inline constexpr long kOverflowError = 6;                   // "溢出"
inline constexpr long kDivisionByZeroError = 11;            // "除数为零"
inline constexpr long kInvalidArgumentError = 5;            // "无效的过程调用或参数" (a power without a real result)

// A stack entry: an operator (text) during conversion, an operand during
// evaluation.
using CalcValue = std::variant<QString, double>;

// The value of a typed expression, worked out by a calculator of its own; 0
// for an empty one or blanks only.
double CalcExpression(const QString& expression);

// The typed text with full-width characters mapped one to one (positions
// stay those of the typed text).
QString NormaliseExpression(const QString& expression);

// "+" "-" 1, "*" "/" 2, "^" 3, "(-)" 10, anything else 0.
int GetOperatorRank(const QString& token);

}  // namespace CalcSub

class Calculator {
public:
    using CalcValue = CalcSub::CalcValue;

    // The value of a typed expression (normalised first); 0 for an empty one.
    double CalcExpression(const QString& expression);

    // Appends the postfix of the normalised expression (each token followed
    // by one blank). 0 on success, else the position (from 1) where the fault
    // was found; the fault's text is then LastCalcMessage().
    int ConvertToPostfix(const QString& expression, QString& postfix);
    QString LastCalcMessage() const { return m_lastMessage; }

    double EvalPostfix(const QString& postfix);

    // The stack shared by the steps of one evaluation.
    void ResetCalcStack() { m_stack.clear(); }
    void PushCalcStack(const CalcValue& value) { m_stack.append(value); }
    CalcValue PopCalcStack();
    CalcValue PeekCalcStack() const;
    int CalcStackCount() const { return int(m_stack.size()); }

private:
    QList<CalcValue> m_stack;
    QString m_lastMessage;
};

}  // namespace hostra
