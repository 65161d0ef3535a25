// The signed-bill journals of a span of days.
#include "client/core/ParameterSet.h"
#include "client/partners/rules/SignedBills.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::partners;

TEST(SignedBillsTest, OneJournalPerDayUnderItsMonthFolder)
{
    ParameterTextMap paras;
    // The map is empty, so the folder names expected below are those used when no parameter is
    // set.
    SetParaTexts(&paras);
    // Both end days count, and the span crosses a month end: 2027 has no 29 February, so 270228 is
    // followed by 270301 in folder 03.
    const QStringList journals = SignedBillJournals(QDate(2027, 2, 27), QDate(2027, 3, 2));
    EXPECT_EQ(journals, QStringList({QStringLiteral("kzxx\\团队结算信息\\27\\02\\270227.rvl"),
                                     QStringLiteral("kzxx\\团队结算信息\\27\\02\\270228.rvl"),
                                     QStringLiteral("kzxx\\团队结算信息\\27\\03\\270301.rvl"),
                                     QStringLiteral("kzxx\\团队结算信息\\27\\03\\270302.rvl")}));
    EXPECT_EQ(SignedBillJournals(QDate(2027, 3, 2), QDate(2027, 3, 2)).size(), 1);
    // An end before the start gives an empty list.
    EXPECT_TRUE(SignedBillJournals(QDate(2027, 3, 2), QDate(2027, 3, 1)).isEmpty());
    EXPECT_EQ(SignedBillItem(), QStringLiteral("团队结算信息"));
    EXPECT_EQ(SignedBillCaption(QDate(2027, 2, 27), QDate(2027, 3, 2)),
              QStringLiteral("团队客户信息清单(2027-02-27到2027-03-02)"));
    // SetParaTexts was given the address of a local map, so it is reset before that map goes.
    SetParaTexts(nullptr);
}
