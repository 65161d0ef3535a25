// The expression evaluator: values, full-width input, grouping, faults with
// their positions, arithmetic failures and the stack's own errors.
#include "client/common/rules/Calculator.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::CalcSub;

namespace {

// Turns the thrown CalcError into a returned value, so a table loop or a one-line check can
// compare its number and description. An expression that evaluates without a fault is itself
// recorded as a failure here.
CalcError ErrorOf(const QString& expression)
{
    try {
        CalcExpression(expression);
    } catch (const CalcError& e) {
        return e;
    }
    // ADD_FAILURE records and carries on, where FAIL() would need a void function. The zero number
    // returned afterwards matches none of the expected codes, so the caller's check fails too.
    ADD_FAILURE() << "no error for " << expression.toStdString();
    return {0, {}};
}

}  // namespace

TEST(Calculator, Values)
{
    // Operators of equal rank group from the left, powers included: 2^3^2 is 8^2 = 64. The sign
    // binds tighter than the power, so -2^2 is (-2)^2 = 4. Empty or blank text counts as 0 and
    // raises nothing.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"10-4-3", 3},     {"2*(3+4)^2", 98}, {"３÷２", 1.5},   {"", 0},         {"   ", 0},
        {"1 + 2", 3},      {"１２＋３", 15},  {"（２）", 2},     {"1。5", 1.5},   {"2*3+4", 10},
        {"2+3*4", 14},     {"(2+3)*4", 20},   {"2^3^2", 64},     {"-2^2", 4},     {"2^-1", 0.5},
        {"2--3", 5},       {"+3", 3},         {".5", 0.5},       {"［1+1］*｛2｝", 4},
        {"－３", -3},      {"１２００．５０", 1200.5}, {"\u3000１２\u3000＋\u3000３", 15},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CalcExpression(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Calculator, FaultsNameTheMessageAndPosition)
{
    // Positions count from 1. A fault found at the end of the text points one past it: "(1+2" has
    // four characters and reports 5. Half-width square and curly brackets are refused, although
    // their full-width forms group in the Values test.
    const struct {
        const char* text;
        const char* description;
    } cases[] = {
        {"4*/2", "缺少运算项 : 字符3"},
        {"(1+2", "括号不成对 : 字符5"},
        {"1+2)", "右括号没有可以配对的左括号 : 字符4"},
        {"1 2", "缺少运算符 : 字符3"},
        {"2(3)", "缺少运算符 : 字符2"},
        {"3)", "右括号没有可以配对的左括号 : 字符2"},
        {"3+", "缺少运算项 : 字符3"},
        {"*3", "缺少运算项 : 字符1"},
        {"--3", "缺少运算符 : 字符2"},
        {"()", "缺少运算项 : 字符2"},
        {"1.2.3", "小数点太多 : 字符4"},
        {".", "无效操作符 : 字符1"},
        {"3a", "不应该存在的符号 : 字符2"},
        {"3×2", "不应该存在的符号 : 字符2"},
        {"[1]", "不应该存在的符号 : 字符1"},
        {"{1}", "不应该存在的符号 : 字符1"},
    };
    for (const auto& c : cases) {
        const CalcError e = ErrorOf(QString::fromUtf8(c.text));
        EXPECT_EQ(e.number, -2147220503L) << c.text;
        EXPECT_EQ(e.description, QString::fromUtf8(c.description)) << c.text;
    }
}

TEST(Calculator, ArithmeticFailuresRaiseInsteadOfInfinity)
{
    // A plain double would yield infinity or NaN in these cases. 10^400 lies beyond the double
    // range of about 1.8e308, and a negative base with a fractional exponent has no real result.
    EXPECT_EQ(ErrorOf("5/0").number, 11);
    EXPECT_EQ(ErrorOf("0/0").number, 11);
    EXPECT_EQ(ErrorOf("0^-1").number, 11);
    EXPECT_EQ(ErrorOf("10^400").number, 6);
    EXPECT_EQ(ErrorOf("(-8)^0.5").number, 5);
}

TEST(Calculator, StackErrorsAndBadTokens)
{
    Calculator calc;
    try {
        calc.PopCalcStack();
        // Reached only if the empty stack raised nothing; FAIL() then leaves the test at once.
        FAIL();
    } catch (const CalcError& e) {
        EXPECT_EQ(e.number, -2147220493L);
        EXPECT_EQ(e.description, QStringLiteral("内部堆栈错误"));
    }
    try {
        calc.PeekCalcStack();
        FAIL();
    } catch (const CalcError& e) {
        EXPECT_EQ(e.number, -2147220492L);
        EXPECT_EQ(e.description, QStringLiteral("内部堆栈弹出错误"));
    }
    calc.ResetCalcStack();
    try {
        // Postfix text is split at blanks. The unknown token is named in the message, without a
        // character position.
        calc.EvalPostfix(QStringLiteral("1 2 % "));
        FAIL();
    } catch (const CalcError& e) {
        EXPECT_EQ(e.number, -2147220502L);
        EXPECT_EQ(e.description, QStringLiteral("Bad token in StrVal: %"));
    }
}

TEST(Calculator, PostfixAndRanks)
{
    Calculator calc;
    QString postfix;
    EXPECT_EQ(calc.ConvertToPostfix(QStringLiteral("1+2*3"), postfix), 0);
    EXPECT_EQ(postfix, QStringLiteral("1 2 3 * + "));
    // Cleared so that the next expected text cannot depend on what the first conversion left.
    postfix.clear();
    EXPECT_EQ(calc.ConvertToPostfix(QStringLiteral("-2^2"), postfix), 0);
    // "(-)" is the sign, kept apart from subtraction. Its rank of 10 puts it out before ^.
    EXPECT_EQ(postfix, QStringLiteral("2 (-) 2 ^ "));
    EXPECT_EQ(GetOperatorRank(QStringLiteral("-")), 1);
    EXPECT_EQ(GetOperatorRank(QStringLiteral("/")), 2);
    EXPECT_EQ(GetOperatorRank(QStringLiteral("^")), 3);
    EXPECT_EQ(GetOperatorRank(QStringLiteral("(-)")), 10);
    EXPECT_EQ(GetOperatorRank(QStringLiteral("(")), 0);
}

TEST(Calculator, EachCalculatorKeepsItsOwnStackAndMessage)
{
    Calculator left;
    Calculator right;
    left.PushCalcStack(QStringLiteral("("));
    QString postfix;
    // A failed conversion returns the fault position, here one past the end of "3+"; success
    // returns 0.
    EXPECT_EQ(left.ConvertToPostfix(QStringLiteral("3+"), postfix), 3);
    EXPECT_EQ(left.LastCalcMessage(), QStringLiteral("缺少运算项"));

    // The other calculator sees neither the leftover entry nor the fault.
    EXPECT_EQ(right.CalcStackCount(), 0);
    EXPECT_TRUE(right.LastCalcMessage().isEmpty());
    EXPECT_DOUBLE_EQ(right.EvalPostfix(QStringLiteral("1 2 + ")), 3);
    EXPECT_EQ(left.CalcStackCount(), 2);  // "(" and the "+" the fault left behind

    // A calculator's next evaluation starts from an empty stack.
    EXPECT_DOUBLE_EQ(left.CalcExpression(QStringLiteral("2*3")), 6);
    EXPECT_EQ(left.CalcStackCount(), 0);
}
