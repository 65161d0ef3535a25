/*
 * Works out typed arithmetic in two passes over one stack. CalcExpression normalises the text,
 * empties the stack, has ConvertToPostfix park operators on it, and then has EvalPostfix use it
 * for operands. Conversion reports a fault by position and message, which CalcExpression turns
 * into a CalcError, while evaluation raises one directly. For 1+2*3 the postfix is "1 2 3 * +",
 * and the value is 7.
 */
#include "client/common/rules/Calculator.h"

#include "shared/text/TextUtil.h"

#include <QStringList>

#include <cmath>

namespace hostra {

namespace {

using CalcSub::CalcValue;

// A token of its own, so that the postfix can tell a sign from a subtraction. It cannot come from
// typed text, which is read character by character.
const QString kUnaryMinus = QStringLiteral("(-)");

[[noreturn]] void Raise(long number, const QString& description)
{
    throw CalcError{number, description};
}

double AsNumber(const CalcValue& value)
{
    if (const double* d = std::get_if<double>(&value))
        return *d;
    // An operator left among the operands: the postfix text was not ours.
    Raise(CalcSub::kBadTokenError, QStringLiteral("Bad token in StrVal: ") + std::get<QString>(value));
}

QString AsText(const CalcValue& value)
{
    if (const QString* s = std::get_if<QString>(&value))
        return *s;
    return QString::number(std::get<double>(value));
}

// A result that is no finite number never reaches a field.
double Checked(double value)
{
    // -8^0.5 ends here: the sign is applied first, and a negative base with a fractional power has
    // no real result.
    if (std::isnan(value))
        Raise(CalcSub::kInvalidArgumentError, QStringLiteral("无效的过程调用或参数"));
    if (std::isinf(value))
        Raise(CalcSub::kOverflowError, QStringLiteral("溢出"));
    return value;
}

double Apply(const QString& op, double left, double right)
{
    if (op == QLatin1String("+"))
        return Checked(left + right);
    if (op == QLatin1String("-"))
        return Checked(left - right);
    if (op == QLatin1String("*"))
        return Checked(left * right);
    if (op == QLatin1String("/")) {
        // Tested before dividing, so that 0/0 is reported as a division by zero and not as an
        // invalid argument.
        if (right == 0)
            Raise(CalcSub::kDivisionByZeroError, QStringLiteral("除数为零"));
        return Checked(left / right);
    }
    // "^": zero to a negative power has no value either.
    if (left == 0 && right < 0)
        Raise(CalcSub::kDivisionByZeroError, QStringLiteral("除数为零"));
    return Checked(std::pow(left, right));
}

}  // namespace

namespace CalcSub {

QString NormaliseExpression(const QString& expression)
{
    // Digits, point, minus and blanks as every typed amount reads them; the
    // operators and brackets an input method gives are the calculator's own.
    QString out = tavo::AsciiNumberText(expression);
    // One character replaces one, which keeps fault positions true to the typed text. Bracket
    // kinds are merged, so ｛1+2］ is read as (1+2).
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'。')
            c = u'.';
        else if (u == u'＋')
            c = u'+';
        else if (u == u'＊')
            c = u'*';
        else if (u == u'／' || u == u'÷')
            c = u'/';
        else if (u == u'（' || u == u'｛' || u == u'［')
            c = u'(';
        else if (u == u'）' || u == u'｝' || u == u'］')
            c = u')';
    }
    return out;
}

double CalcExpression(const QString& expression)
{
    return Calculator().CalcExpression(expression);
}

// The 0 for other tokens matters for "(": it ranks below every operator, so the popping loop in
// ConvertToPostfix stops at an open bracket.
int GetOperatorRank(const QString& token)
{
    if (token == QLatin1String("+") || token == QLatin1String("-"))
        return 1;
    if (token == QLatin1String("*") || token == QLatin1String("/"))
        return 2;
    if (token == QLatin1String("^"))
        return 3;
    if (token == kUnaryMinus)
        return 10;
    return 0;
}

}  // namespace CalcSub

double Calculator::CalcExpression(const QString& expression)
{
    const QString text = CalcSub::NormaliseExpression(expression);
    // A failed conversion leaves its operators behind: "(2" stops with the bracket still on the
    // stack, and the next conversion would pop it.
    ResetCalcStack();
    QString postfix;
    // Positions count from 1, which leaves 0 free to mean success.
    if (const int at = ConvertToPostfix(text, postfix); at > 0)
        Raise(CalcSub::kSyntaxError, m_lastMessage + QStringLiteral(" : 字符") + QString::number(at));
    return EvalPostfix(postfix);
}

int Calculator::ConvertToPostfix(const QString& expression, QString& postfix)
{
    using CalcSub::GetOperatorRank;
    // Tells what was read last: nothing yet, a complete operand (a number or a closed bracket), a
    // binary operator, or a sign. It decides whether a minus subtracts or negates, and what may
    // follow.
    enum State { Start = 0, Operand = 1, Binary = 2, Sign = 3 };
    int state = Start;
    int depth = 0;
    const int length = int(expression.size());
    auto fault = [&](const char* message, int at) {
        m_lastMessage = QString::fromUtf8(message);
        return at;
    };
    auto output = [&](const QString& token) { postfix += token + QLatin1Char(' '); };

    for (int i = 1; i <= length; ++i) {
        const QChar c = expression.at(i - 1);
        if (c == u'(') {
            // There is no implied multiplication: 2(3) is a fault at position 2.
            if (state == Operand)
                return fault("缺少运算符", i);
            // The bracket begins a fresh operand, so a sign is allowed again; without this, -(-2)
            // would fail at its second minus.
            if (state == Sign)
                state = Binary;
            PushCalcStack(QStringLiteral("("));
            ++depth;
        } else if (c == u')') {
            // Refuses empty brackets and a dangling operator, as in (2+).
            if (state != Operand)
                return fault("缺少运算项", i);
            // Without this check the loop below would empty the stack and raise an internal stack
            // error instead of a position.
            if (depth == 0)
                return fault("右括号没有可以配对的左括号", i);
            // Sends out the operators of this bracket and discards the "(" itself. The state stays
            // Operand, as the closed bracket now counts as one.
            for (;;) {
                const QString top = AsText(PopCalcStack());
                if (top == QLatin1String("("))
                    break;
                output(top);
            }
            --depth;
        } else if (QStringLiteral("+-*/^").contains(c)) {
            const QString op(c);
            if (state == Operand) {
                // Operators of equal rank leave first, which groups from the left: 8-3-2 becomes
                // "8 3 - 2 -", giving 3, where a strict comparison would give 7.
                while (CalcStackCount() > 0 && GetOperatorRank(AsText(PeekCalcStack())) >= GetOperatorRank(op))
                    output(AsText(PopCalcStack()));
                PushCalcStack(op);
                state = Binary;
            } else if (state == Sign) {
                // Only one sign may stand before an operand: 3--2 is 5, but 3---2 fails at
                // position 4.
                return fault("缺少运算符", i);
            } else {
                // A sign is pushed without popping anything, since its operand is still to come:
                // 2^-1 becomes "2 1 (-) ^". A plus sign adds no token.
                if (c == u'-')
                    PushCalcStack(kUnaryMinus);
                else if (c != u'+')
                    return fault("缺少运算项", i);
                state = Sign;
            }
        } else if ((c >= u'0' && c <= u'9') || c == u'.') {
            // Blanks do not change the state, so "2 3" fails at position 3 and is not read as 23.
            if (state == Operand)
                return fault("缺少运算符", i);
            QString token;
            bool point = false;
            while (i <= length) {
                const QChar d = expression.at(i - 1);
                if (d == u'.') {
                    // For 1.5.2 the fault is at position 4, the second point.
                    if (point)
                        return fault("小数点太多", i);
                    point = true;
                } else if (!(d >= u'0' && d <= u'9')) {
                    break;
                }
                token += d;
                ++i;
            }
            // The inner loop stops one past the number, and the outer loop steps on by itself;
            // without this the character after the number would be skipped.
            --i;  // back to the number's last character
            if (token == QLatin1String("."))
                return fault("无效操作符", i);
            output(token);
            state = Operand;
        } else if (c.unicode() > 32) {
            return fault("不应该存在的符号", i);
        }
    }
    // The missing operand is reported just past the end, so "2+" gives 3. Blank text is still in
    // Start, passes, and later evaluates to 0.
    if (state == Binary || state == Sign)
        return fault("缺少运算项", length + 1);
    if (depth > 0)
        return fault("括号不成对", length + 1);
    // No "(" can be left here because depth is 0, so only operators go out, the latest first.
    while (CalcStackCount() > 0)
        output(AsText(PopCalcStack()));
    return 0;
}

double Calculator::EvalPostfix(const QString& postfix)
{
    const QStringList tokens = postfix.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        bool number = false;
        const double value = token.toDouble(&number);
        if (number) {
            PushCalcStack(Checked(value));
        } else if (token.size() == 1 && QStringLiteral("+-*/^").contains(token)) {
            // The right operand was pushed last and comes off first: "8 2 -" has to give 6, not
            // -6.
            const double right = AsNumber(PopCalcStack());
            const double left = AsNumber(PopCalcStack());
            PushCalcStack(Apply(token, left, right));
        } else if (token == kUnaryMinus) {
            // The sign takes a single operand and puts the negated value back in its place.
            PushCalcStack(-AsNumber(PopCalcStack()));
        } else {
            Raise(CalcSub::kBadTokenError, QStringLiteral("Bad token in StrVal: ") + token);
        }
    }
    return CalcStackCount() == 0 ? 0.0 : AsNumber(PopCalcStack());
}

CalcSub::CalcValue Calculator::PopCalcStack()
{
    // takeLast needs a list with entries, so postfix with too few operands ends in a CalcError
    // here.
    if (m_stack.isEmpty())
        Raise(CalcSub::kPopError, QStringLiteral("内部堆栈错误"));
    return m_stack.takeLast();
}

CalcSub::CalcValue Calculator::PeekCalcStack() const
{
    if (m_stack.isEmpty())
        Raise(CalcSub::kPeekError, QStringLiteral("内部堆栈弹出错误"));
    return m_stack.last();
}

}  // namespace hostra
