/*
 * Merges the values of an editor into a copy of the loaded record and returns the copy. Plain
 * texts go first, then the dates with their conditions, then the shown sub-table rows, and last
 * the deposit totals. The totals must follow the rows, since they are summed from them.
 */
#include "client/personnel/rules/EmployeeRecordBuilder.h"

#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Ties a date tag to the test that decides whether the date is kept.
struct DateRule {
    const char16_t* date;
    const char16_t* text;  // the control whose text decides; nullptr: none
    bool (*holds)(const QString& text);
};

bool Always(const QString&)
{
    return true;
}

bool NotEmpty(const QString& text)
{
    return !text.isEmpty();
}

bool PartyOrLeague(const QString& text)
{
    return text.contains(QStringLiteral("党")) || text.contains(QStringLiteral("团"));
}

// 生日 has no entry because its condition lies in the date itself, not in a text; it is handled
// separately below.
const DateRule kDateRules[] = {
    {u"参加工作", nullptr, Always},         {u"入党团时间", u"政治面貌", PartyOrLeague},
    {u"复转时间", u"服役情况", NotEmpty},   {u"取证时间", u"驾驶技能", NotEmpty},
    {u"合同生效", u"劳动合同号", NotEmpty}, {u"合同截止", u"劳动合同号", NotEmpty},
};

}  // namespace

EmployeeRecord BuildEmployeeRecord(const EmployeeRecord& loaded, const EmployeeEditorValues& values)
{
    EmployeeRecord record = loaded;
    const QString number = QStringLiteral("编号");
    const QString workNumber = QStringLiteral("工号");

    // Texts as typed; the date conditions read them so, before trimming.
    auto typed = [&](const QString& tag) { return values.texts.value(tag, loaded.scalar(tag)); };
    for (auto it = values.texts.cbegin(); it != values.texts.cend(); ++it) {
        const QString& tag = it.key();
        // Date tags are skipped so that a date can enter only through values.dates, where its
        // condition is checked.
        if (!EmployeeRecord::IsScalarTag(tag) || EmployeeRecord::DateTags().contains(tag))
            continue;
        QString text = it.value();
        // 编号 comes from the editor if shown, otherwise from the loaded record.
        if (tag == workNumber && text.isEmpty())
            text = typed(number);
        record.setScalar(tag, EmployeeRecord::IsTrimmedTag(tag) ? tavo::TrimBlanks(text) : text);
    }

    for (const DateRule& rule : kDateRules) {
        const QString tag = QString::fromUtf16(rule.date);
        if (!values.dates.contains(tag))
            continue;
        const QDate date = values.dates.value(tag);
        const bool holds = rule.holds(rule.text ? typed(QString::fromUtf16(rule.text)) : QString());
        // The empty string makes setScalar() remove the tag, so a loaded date goes too when its
        // condition fails.
        record.setScalar(tag, holds && date.isValid() ? date.toString(kDateFormat) : QString());
    }
    const QString birthday = QStringLiteral("生日");
    if (values.dates.contains(birthday)) {
        const QDate date = values.dates.value(birthday);
        record.setScalar(birthday, date.isValid() && date != kNoBirthday ? date.toString(kDateFormat) : QString());
    }

    for (const auto& [table, rows] : values.shownRows)
        record.table(table).setShownRows(rows);

    // Runs after the texts loop, so the computed totals replace any text set there for these three
    // tags.
    const MaterialDeposits deposits = record.deposits();
    if (deposits.ok) {
        record.setScalar(QStringLiteral("应收保证金余额"), deposits.balance.toString());
        record.setScalar(QStringLiteral("应收保证金"), deposits.receivable.toString());
        record.setScalar(QStringLiteral("已收保证金"), deposits.collected.toString());
    }
    return record;
}

}  // namespace hostra
