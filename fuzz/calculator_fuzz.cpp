// The calculator's expression evaluator on any typed text: a value or one of
// its own errors, never a crash or a hang.
#include "client/common/rules/Calculator.h"
#include "fuzz/FuzzText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString expression = tavo::fuzz::RestText(in);
    if (hostra::CalcSub::NormaliseExpression(expression).size() != expression.size())
        std::abort();
    try {
        (void)hostra::CalcSub::CalcExpression(expression);
    } catch (const hostra::CalcError&) {
        // The calculator's own error, shown to the operator.
    }
    hostra::Calculator calculator;
    QString postfix;
    if (calculator.ConvertToPostfix(expression, postfix) == 0) {
        try {
            (void)calculator.EvalPostfix(postfix);
        } catch (const hostra::CalcError&) {
        }
    }
    return 0;
}
