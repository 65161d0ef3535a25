// The rate page of the call-accounting window (费率设定): the prefix table
// FeeList and the parameter table FeePara, edited key by key in their grids,
// saved on demand and printed through the common result window. The pricing
// reads the grids as they stand, so an edit prices calls before it is saved.
#include "client/telephony/ui/Accntfrm.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/telephony/rules/RateTables.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QPointer>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

constexpr int kEnter = 13;

// What a save of the table logs: its content, as the clerk's click logs it.
QString RateTableLogContent(const QString& item)
{
    return item == kRateListItem ? QStringLiteral("修改号码费率定义信息") : QStringLiteral("修改系统计费参数");
}

// The top of the run of rows without a name (column 0) that ends at row r;
// r itself when its name is filled.
int FirstUnnamedRow(const FlexGrid& grid, int r)
{
    if (!grid.TextMatrix(r, 0).isEmpty())
        return r;
    while (r > 1 && grid.TextMatrix(r - 1, 0).isEmpty())
        --r;
    return r;
}

bool IsDataCell(const FlexGrid& grid, int r, int c)
{
    return r >= 1 && r < grid.Rows() && c >= 0 && c < grid.Cols();
}

}  // namespace

void Accntfrm::FeeList_KeyPress(int key)
{
    FlexGrid& grid = *m_feeList;
    // A table without rows gets its first one from the first key.
    if (grid.Rows() < 2 && grid.Cols() == RateListCaptions().size()) {
        grid.SetRows(2);
        grid.SetRow(1);
        grid.SetCol(kPrefixCol);
    }
    int r = grid.Row(), c = grid.Col();
    if (!IsDataCell(grid, r, c))
        return;
    const QString cell = grid.TextMatrix(r, c);
    const RateKeyResult result = ApplyRateListKey(c, cell, key);
    if (result.marks) {
        grid.SetTextMatrix(r, c, result.text);
        grid.SetTag(kRateModifiedMark);
    }
    if (!result.accepted)
        return;
    if (result.text != cell) {
        grid.SetTextMatrix(r, c, result.text);
        grid.SetTag(kRateModifiedMark);
    }
    if (key == kEnter) {
        if (++c > grid.Cols() - 1) {
            c = 0;
            ++r;
        }
        if (r > grid.Rows() - 1) {
            const int last = grid.Rows() - 1;
            if (!grid.TextMatrix(last, kPrefixCol).isEmpty())
                grid.SetRows(grid.Rows() + 1);
            r = grid.Rows() - 1;
        }
        grid.SetRow(r);
        grid.SetCol(c);
        grid.setFocus();
    }
    // Prefix first: a row is named before it is filled in.
    if (grid.TextMatrix(r, kPrefixCol).isEmpty()) {
        r = FirstUnnamedRow(grid, r);
        c = kPrefixCol;
    }
    grid.SetRow(r);
    grid.SetCol(c);
    AutoFitGrid(grid);
}

void Accntfrm::FeeList_LeaveCell()
{
    // Tidying is no edit of the operator's: the mark stays as it is.
    FlexGrid& grid = *m_feeList;
    const int r = grid.Row(), c = grid.Col();
    if (!IsDataCell(grid, r, c))
        return;
    const QString text = grid.TextMatrix(r, c);
    const QString tidy = TidyRateListCell(c, text);
    if (tidy != text)
        grid.SetTextMatrix(r, c, tidy);
    AutoFitGrid(grid);
}

void Accntfrm::FeePara_KeyPress(int key)
{
    FlexGrid& grid = *m_feePara;
    int r = grid.Row();
    const int c = grid.Col();
    if (!IsDataCell(grid, r, c))
        return;
    const QString cell = grid.TextMatrix(r, c);
    const RateKeyResult result = ApplyRateParaKey(c, cell, key);
    if (!result.accepted)
        return;
    if (result.text != cell) {
        grid.SetTextMatrix(r, c, result.text);
        grid.SetTag(kRateModifiedMark);
    }
    // Enter moves down the value column; no parameter row is ever added.
    if (key == kEnter) {
        r = std::min(r + 1, grid.Rows() - 1);
        grid.SetRow(r);
        grid.SetCol(kParaValueCol);
        grid.setFocus();
    }
    r = FirstUnnamedRow(grid, r);
    grid.SetRow(r);
    grid.SetCol(kParaValueCol);
    AutoFitGrid(grid);
}

void Accntfrm::FeePara_LeaveCell()
{
    FlexGrid& grid = *m_feePara;
    const int r = grid.Row(), c = grid.Col();
    if (!IsDataCell(grid, r, c))
        return;
    const QString text = grid.TextMatrix(r, c);
    const QString tidy = TidyRateParaCell(c, text);
    if (tidy != text)
        grid.SetTextMatrix(r, c, tidy);
    AutoFitGrid(grid);
}

void Accntfrm::FeePara_EnterCell()
{
    FlexGrid& grid = *m_feePara;
    if (grid.Cols() > kParaValueCol && grid.Col() != kParaValueCol)
        grid.SetCol(kParaValueCol);
}

void Accntfrm::FeeDel_Click()
{
    FlexGrid& grid = *m_feeList;
    const int row = grid.Row();
    if (row < 1 || row >= grid.Rows())
        return;
    DeleteGridRow(grid, row, -1);
    AutoFitGrid(grid);
    grid.SetTag(kRateModifiedMark);
}

bool Accntfrm::SaveRateGrid(FlexGrid& grid, const QString& item, const QString& logContent, const QString& failure)
{
    // A table shown from a read that got no answer would replace the stored one.
    if (!m_unreadTables.isEmpty()) {
        TablesUnread();
        return false;
    }
    const QPointer<Accntfrm> self(this);
    const QPointer<FlexGrid> alive(&grid);
    // A write left unknown is kept, so that the window opened again (or
    // after a restart) tells whether it stands.
    const int code = SaveGridRows(m_api, RateDb(), item, grid, 0, &m_unconfirmedRates);
    if (!self || !alive)
        return false;
    if (code != 0) {
        // The edits stay marked, so that a later save still writes them
        // (the whole table again, never a second copy).
        if (code == kWriteUnconfirmed) {
            TellSaveUnconfirmed(this);
            CurrentLogin().SaveLogRec(logContent, kSaveUnconfirmedTitle);
        } else {
            Messages().showMessage(failure, QStringLiteral("数据库错误"), MsgButtons::Ok, MsgIcon::None, this);
            CurrentLogin().SaveLogRec(logContent, QStringLiteral("保存失败"));
        }
        return false;
    }
    // The whole table now stands as shown: an earlier write of it left
    // unknown has nothing more to tell.
    m_unconfirmedRates.drop(RateDb(), QString(), item);
    grid.SetTag(QString());
    CurrentLogin().SaveLogRec(logContent, QString());
    return true;
}

void Accntfrm::SettleKeptRateTables()
{
    SettleKeptWhereSeen(
        m_api, m_unconfirmedRates,
        [](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            // Found stored: logged as its save would have logged it, the
            // attempt having logged "保存未确认". Not stored: the table shown
            // is what stands, and the clerk enters the change again.
            if (settled.written())
                CurrentLogin().SaveLogRec(RateTableLogContent(entry.key), QString());
            return KeptFound{entry.key, settled.written(), std::nullopt};
        },
        this);
}

void Accntfrm::FeeModify_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<Accntfrm> self(this);
    const bool listMarked = m_feeList->Tag() == kRateModifiedMark;
    const bool paraMarked = m_feePara->Tag() == kRateModifiedMark;
    if (listMarked) {
        // Rows from the first one without a prefix down are not stored: the
        // operator says so before they are lost.
        const RateRowsCut cut = CutAtFirstEmptyName(m_feeList->Matrix().Texts());
        if (cut.kept > 0 && cut.droppedHasText) {
            const MsgAnswer answer = Messages().showMessage(
                QStringLiteral("第%1行以后的%2行费率定义将被删除，继续吗？").arg(cut.kept).arg(cut.dropped),
                QStringLiteral("注意"), MsgButtons::YesNo, MsgIcon::Question, this);
            if (!self || answer != MsgAnswer::Yes)
                return;
        }
    }
    SetMousePointer(kWaitPointer);
    if (listMarked) {
        SaveRateGrid(*m_feeList, kRateListItem, QStringLiteral("修改号码费率定义信息"),
                     QStringLiteral("修改号码费率定义信息失败"));
        if (!self)
            return;
    }
    if (paraMarked) {
        SaveRateGrid(*m_feePara, kRateParaItem, QStringLiteral("修改系统计费参数"),
                     QStringLiteral("修改系统计费参数失败"));
        if (!self)
            return;
    }
    // Calls that could not be priced are tried again with the saved tables.
    if (listMarked || paraMarked)
        m_unpriceable.clear();
    SetMousePointer(0);
}

void Accntfrm::FeePrint_Click()
{
    const QPointer<Accntfrm> self(this);
    const auto ask = [this](const QString& text) {
        return Messages().showMessage(text, QStringLiteral("请选择"), MsgButtons::YesNo, MsgIcon::Question, this) ==
               MsgAnswer::Yes;
    };
    if (ask(QStringLiteral("打印系统计费参数清单"))) {
        if (!self)
            return;
        CmnGrd::Instance().CmnGrdPrint(*m_feePara, QStringLiteral("系统计费参数清单"));
    }
    if (!self)
        return;
    if (ask(QStringLiteral("打印号码费率定义信息清单"))) {
        if (!self)
            return;
        CmnGrd::Instance().CmnGrdPrint(*m_feeList, QStringLiteral("号码费率定义信息清单"));
    }
}

}  // namespace hostra
