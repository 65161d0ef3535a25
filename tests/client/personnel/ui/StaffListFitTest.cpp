// The staff list fits its columns once a listing's rows are in, not after
// each row: a fit measures the whole grid, so fitting per row made a
// listing grow with the square of the staff.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/personnel/ui/FrmYgxx.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/CountingMeasurer.h"

#include <QComboBox>

using namespace hostra;
using namespace hostra::test;

namespace {

using StaffListFitTest = PersonnelTest;

int ColumnsWithText(const FlexGrid& grid)
{
    int n = 0;
    for (int c = 0; c < grid.Cols(); ++c) {
        for (int r = 0; r < grid.Rows(); ++r) {
            if (!grid.TextMatrix(r, c).isEmpty()) {
                ++n;
                break;
            }
        }
    }
    return n;
}

QList<int> Widths(const FlexGrid& grid)
{
    QList<int> widths;
    for (int c = 0; c < grid.Cols(); ++c)
        widths << grid.ColWidth(c);
    return widths;
}

}  // namespace

TEST_F(StaffListFitTest, AListingIsFittedOnceItsRowsAreIn)
{
    // Names grow row by row, so a fit per row would change the widths often.
    for (const QString& name : {QStringLiteral("前厅部"), QStringLiteral("客房部")}) {
        QList<Employee> staff;
        for (int i = 1; i <= 30; ++i) {
            const QString number = QStringLiteral("%1%2").arg(name == QStringLiteral("前厅部") ? 1 : 2).arg(i, 3, 10,
                                                                                                       QLatin1Char('0'));
            staff.append({number, QStringLiteral("员工") + QString(i, QChar(u'名')), name, QStringLiteral("服务员")});
        }
        department(name, staff);
    }
    FrmYgxx window(store, login, session);
    const int nameCol = int(window.YgxxQd->Matrix().RowTexts(0).indexOf(QStringLiteral("姓名")));
    for (const QString& choice : {QStringLiteral("前厅部"), QStringLiteral("所有部门")}) {
        SCOPED_TRACE(choice.toStdString());
        CountingMeasurer measurer;
        window.ComBm->setCurrentIndex(window.ComBm->findText(choice));
        window.ComBm_Click();
        FlexGrid& grid = *window.YgxxQd;
        ASSERT_EQ(grid.Rows(), choice == QStringLiteral("前厅部") ? 31 : 61);
        // One fit: one text measured per column that holds any.
        EXPECT_EQ(measurer.measured, ColumnsWithText(grid));
        // The widths are those of the whole list: the longest name's.
        EXPECT_EQ(grid.ColWidth(nameCol), 2 * (2 + 30) * 100 + 100);
        const QList<int> fitted = Widths(grid);
        AutoFitGrid(grid);
        EXPECT_EQ(Widths(grid), fitted);
    }
}
