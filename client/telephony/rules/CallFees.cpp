#include "client/telephony/rules/CallFees.h"

#include "client/core/ClockService.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallTimes.h"
#include "client/telephony/rules/HalfFee.h"
#include "client/telephony/rules/RateTables.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"

#include <QDate>
#include <array>
#include <limits>
#include <optional>

namespace hostra {

namespace {

using Int = __int128;

// A fraction num/den, den > 0, kept reduced. Operations that would leave the
// range fail instead of wrapping.
struct Exact {
    Int num = 0;
    Int den = 1;
};
using Opt = std::optional<Exact>;

constexpr Int kBound = Int(1) << 100;
constexpr Int kMoneyScale = tavo::Money::kScale;

Int Abs(Int v)
{
    return v < 0 ? -v : v;
}

Int Gcd(Int a, Int b)
{
    a = Abs(a);
    b = Abs(b);
    while (b != 0) {
        const Int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Opt Make(Int num, Int den)
{
    if (den == 0)
        return std::nullopt;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Int g = Gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    if (Abs(num) >= kBound || den >= kBound)
        return std::nullopt;
    return Exact{num, den};
}

// a × b of two values below kBound cannot overflow once one of them is checked
// against the other.
std::optional<Int> Product(Int a, Int b)
{
    if (a != 0 && Abs(b) > (kBound * 4) / Abs(a))
        return std::nullopt;
    return a * b;
}

Opt Whole(Int n)
{
    return Make(n, 1);
}

Opt FromMoney(tavo::Money m)
{
    return Make(m.units(), kMoneyScale);
}

Opt Add(Opt a, Opt b)
{
    if (!a || !b)
        return std::nullopt;
    const auto x = Product(a->num, b->den), y = Product(b->num, a->den), d = Product(a->den, b->den);
    if (!x || !y || !d)
        return std::nullopt;
    return Make(*x + *y, *d);
}

Opt Neg(Opt a)
{
    if (!a)
        return std::nullopt;
    return Exact{-a->num, a->den};
}

Opt Sub(Opt a, Opt b)
{
    return Add(a, Neg(b));
}

Opt Mul(Opt a, Opt b)
{
    if (!a || !b)
        return std::nullopt;
    const auto n = Product(a->num, b->num), d = Product(a->den, b->den);
    if (!n || !d)
        return std::nullopt;
    return Make(*n, *d);
}

Opt Div(Opt a, Opt b)
{
    if (!a || !b || b->num == 0)
        return std::nullopt;
    return Mul(a, Exact{b->den, b->num});
}

// whole(x): the nearest whole number, halves to the even neighbour.
std::optional<Int> RoundHalfEven(Opt a)
{
    if (!a)
        return std::nullopt;
    Int q = a->num / a->den;
    Int r = a->num % a->den;
    if (r < 0) {  // floor division
        q -= 1;
        r += a->den;
    }
    const Int twice = 2 * r;
    if (twice > a->den || (twice == a->den && q % 2 != 0))
        q += 1;
    return q;
}

// a \ b: both whole, truncating toward zero.
std::optional<Int> IntDiv(std::optional<Int> a, std::optional<Int> b)
{
    if (!a || !b || *b == 0)
        return std::nullopt;
    return *a / *b;
}

// money(x): four decimals, halves away from zero; fails when the amount does
// not fit a Money.
Opt MoneyOf(Opt a)
{
    if (!a)
        return std::nullopt;
    const auto scaled = Product(Abs(a->num), kMoneyScale);
    if (!scaled)
        return std::nullopt;
    Int units = *scaled / a->den;
    if (2 * (*scaled % a->den) >= a->den)
        units += 1;
    if (units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return Make(a->num < 0 ? -units : units, kMoneyScale);
}

bool IsZero(const Exact& a)
{
    return a.num == 0;
}

bool Less(const Exact& a, const Exact& b)
{
    if (const Opt difference = Sub(a, b))
        return difference->num < 0;
    // Too far apart for an exact difference: the approximation cannot err.
    return double(a.num) / double(a.den) < double(b.num) / double(b.den);
}

bool Equals(const Exact& a, qint64 n)
{
    return a.den == 1 && a.num == n;
}

// Keeps the target when the statement failed.
void Set(Exact& target, Opt value)
{
    if (value)
        target = *value;
}

void Set(Int& target, std::optional<Int> value)
{
    if (value)
        target = *value;
}

Opt Read(const QString& text)
{
    bool ok = true;
    const tavo::Money amount = tavo::Money::Read(text, &ok);
    if (!ok)
        return std::nullopt;
    return FromMoney(amount);
}

bool Fits16(Int v)
{
    return v >= -32768 && v <= 32767;
}

}  // namespace

const QStringList& CallFeeTags()
{
    static const QStringList tags = {QStringLiteral("总话费"), QStringLiteral("通话费"), QStringLiteral("浮动费"),
                                     QStringLiteral("附加费"), QStringLiteral("手续费"), QStringLiteral("过线费"),
                                     QStringLiteral("建设费"), QStringLiteral("地方费")};
    return tags;
}

bool ComputeCallFees(QString& record, const QList<QStringList>& feeList, const QList<QStringList>& feePara,
                     int rateRow, const AccntConfig& config, const ClockService& clock)
{
    using tavo::ClientTag::SetTagValue;

    // 1. The call.
    const std::optional<QDate> date = ReadCallDate(tavo::GetTagValue(record, QStringLiteral("话始日期")));
    const std::optional<ClockParts> start = ReadCallClock(tavo::GetTagValue(record, QStringLiteral("话始时间")), 23);
    const std::optional<ClockParts> duration =
        ReadCallClock(tavo::GetTagValue(record, QStringLiteral("通话时长")), 9999);
    if (!date || !start || !duration)
        return false;
    if (rateRow < 0 || rateRow >= feeList.size())
        return false;

    // P(r): data row r of the parameter table; nothing beyond its last row.
    const auto P = [&](int r) -> Opt {
        if (r < 1 || r >= feePara.size())
            return std::nullopt;
        return Read(feePara.at(r).value(kParaValueCol));
    };

    // 2.-4. Duration, category and the time-of-day rule.
    Int d = (Int((*duration)[0]) * 60 + (*duration)[1]) * 60 + (*duration)[2];
    const int c = CallCategoryCode(feeList.at(rateRow).value(kCategoryCol));
    QString code;
    int year = date->year(), month = date->month(), day = date->day(), weekday = 0;
    const int percent = GetHalfFeePercent(config, clock, code, c, year, month, day, weekday, (*start)[0], (*start)[1]);
    const Opt factor = Make(percent, 100);
    const bool factorOnFloating = code.mid(2, 1) == QLatin1String("1");
    const bool floatingOverAll = code.mid(3, 1) == QLatin1String("1");

    // 5. Billing step: the duration raised to whole steps.
    const std::optional<Int> step = RoundHalfEven(P(84 + c));
    if (!step || !Fits16(*step))
        return false;
    const Int u = *step > 0 ? *step : 60;
    d = ((d + u - 1) / u) * u;
    const Opt D = Whole(d);

    // 6. Charging mode. From here a failing statement keeps its previous result.
    const std::optional<Int> modeRead = RoundHalfEven(P(28 + c));
    if (!modeRead || !Fits16(*modeRead))
        return false;
    const Int modeC = *modeRead;
    const Opt one = Whole(1), sixty = Whole(60);

    // 7. The local charge M, always with the 市话 rows.
    Exact m, s, M;
    Int n = 0;
    Set(m, P(29));
    Set(s, P(36));
    if (Equals(m, 1)) {
        Set(n, IntDiv(IntDiv(RoundHalfEven(Add(Sub(Mul(s, sixty), one), D)), 60), RoundHalfEven(s)));
    } else if (Equals(m, 2) || Equals(m, 4) || Equals(m, 5) || Equals(m, 6)) {
        Set(n, IntDiv(d + 59, 60));
    } else if (Equals(m, 3)) {
        if (const std::optional<Int> q = IntDiv(RoundHalfEven(Sub(D, Add(Mul(s, sixty), Whole(59)))), 60))
            n = *q + 1;
        if (n <= 0)
            n = 1;
    } else {
        n = 0;
    }
    const Opt N = Whole(n);
    Set(M, MoneyOf(Add(Add(Add(Add(MoneyOf(Add(Mul(Sub(N, one), P(43)), P(78))), MoneyOf(Mul(N, P(1)))),
                                   MoneyOf(P(8))),
                               MoneyOf(P(57))),
                           MoneyOf(Mul(N, P(50))))));

    // 8. Units of the category.
    Exact U, sC;
    Set(sC, P(35 + c));
    if (modeC == 1) {
        const std::optional<Int> blocks =
            IntDiv(IntDiv(RoundHalfEven(Add(Sub(Mul(sC, sixty), one), D)), 60), RoundHalfEven(sC));
        if (blocks)
            Set(U, Whole(*blocks));
    } else if (modeC == 2 || modeC == 4 || modeC == 5 || modeC == 6) {
        Set(U, Div(D, sixty));
    } else if (modeC == 3) {
        Set(U, Add(Div(Sub(D, Mul(sC, sixty)), sixty), one));
        if (!Less(Exact{0, 1}, U))
            U = Exact{1, 1};
    }

    // 9. The call charge. A start charge is the charge of the first unit,
    // with or without a matching prefix: a shorter call costs the start
    // charge, never less.
    Exact callFee;
    const Opt startCharge = P(77 + c);
    const Opt rate = rateRow > 0 ? Read(feeList.at(rateRow).value(kPrefixRateCol)) : P(42 + c);
    if (startCharge) {
        if (!IsZero(*startCharge)) {
            if (Less(U, Exact{1, 1}))
                U = Exact{1, 1};
            Set(callFee, MoneyOf(Add(Mul(Sub(U, one), rate), startCharge)));
        } else {
            Set(callFee, MoneyOf(Mul(U, rate)));
        }
    }
    if (modeC > 3)
        Set(callFee, MoneyOf(Add(callFee, M)));

    // 10.-11. Floating fee, surcharge, service and trunk fees.
    Exact floating, surcharge, service, trunk, construction;
    const Opt hundred = Whole(100);
    Set(floating, MoneyOf(Div(Mul(callFee, P(21 + c)), hundred)));
    if (factorOnFloating)
        Set(floating, MoneyOf(Mul(floating, factor)));
    Set(surcharge, MoneyOf(Mul(U, P(c))));
    Set(service, MoneyOf(P(7 + c)));
    Set(trunk, MoneyOf(Mul(U, P(49 + c))));

    // 12. The floating fee over the whole charge.
    if (floatingOverAll) {
        const Opt base = factorOnFloating ? MoneyOf(Mul(callFee, factor)) : Opt(callFee);
        Set(floating, MoneyOf(Div(Mul(Add(Add(Add(base, surcharge), service), trunk), P(21 + c)), hundred)));
    }

    // 13.-14. Construction fee, local fee and the total.
    Set(construction,
        MoneyOf(Div(Mul(Add(Add(Add(Add(Opt(callFee), floating), surcharge), service), trunk), P(56 + c)), hundred)));
    const Exact local{0, 1};
    Exact total;
    Set(total, MoneyOf(Add(Add(Add(Add(Add(Add(Opt(callFee), floating), surcharge), trunk), construction), service), local)));

    // 15. Written in cents.
    const auto text = [](const Exact& amount) {
        const Int units = amount.num * (kMoneyScale / amount.den);
        return tavo::Money::FromUnits(qint64(units)).toString();
    };
    const Exact fees[] = {total, callFee, floating, surcharge, service, trunk, construction, local};
    for (int i = 0; i < CallFeeTags().size(); ++i)
        record = SetTagValue(record, CallFeeTags().at(i), text(fees[i]));
    return true;
}

}  // namespace hostra
