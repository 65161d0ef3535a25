/*
 * Runs a search that is passed in as a function and puts its hits into a grid row by row.
 * SearchIntoCmnGrd builds the search from the CmnGrd window, runs it with AppendRowsTo as the
 * sink, and leaves the outcome to FinishGridSearch. The window may be destroyed while the search
 * runs, so window and grid are held through QPointer and tested before use. The caller learns of a
 * stop or a failed read only through aborted.
 */
#include "client/common/ui/GridSearchIo.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/core/ReadFailureWatch.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/ui/MessageSink.h"

#include <QPointer>

namespace hostra {

namespace {

constexpr int kCmnGrdRowLimit = 5000;

}  // namespace

SearchRowSink AppendRowsTo(FlexGrid* target)
{
    return [grid = QPointer<FlexGrid>(target)](const QStringList& cells) {
        if (!grid)
            return;
        const int row = grid->Rows();
        grid->SetRows(row + 1);
        grid->Matrix().SetRowTexts(row, cells);
    };
}

void FinishGridSearch(SearchEnd end, int limit, bool targetGone, int& aborted, bool unread)
{
    // A failed read is tested first, so it outranks a stop or a passed limit. With the target gone
    // no message is shown, and the search counts as stopped.
    if (unread && !targetGone) {
        tavo::ui::Messages().showMessage(kSearchUnreadText, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok);
        aborted = kSearchUnread;
    } else if (targetGone || end == SearchEnd::Stopped) {
        aborted = 1;
    } else if (end == SearchEnd::TooMany) {
        // Passing the limit leaves aborted as it was, so the caller can still use the rows already
        // listed.
        tavo::ui::Messages().showMessage(QStringLiteral("清单太多，多于%1条，请重新设定条件再查询！").arg(limit),
                                         QStringLiteral("无法继续查询"), tavo::ui::MsgButtons::Ok);
    }
}

void SearchIntoCmnGrd(const GridSearchRun& run, const QString& database, const QString& item,
                      const QString& conditions, int keyCol, int& aborted)
{
    const QPointer<CmnGrd> grd(&CmnGrd::Instance());
    FlexGrid* grid = grd->Grd();
    GridSearch search{database,
                      item,
                      conditions,
                      grid->Matrix().RowTexts(0),
                      keyCol,
                      kCmnGrdRowLimit,
                      grid->Rows(),
                      [grd] { return !grd || grd->Timer1Tag() == kCmdAbort; },
                      [grd] {
                          if (!grd)
                              return;
                          grd->SetTimer1Tag(kCmdWait);
                          grd->CmdStop()->show();
                      }};
    // The watch stands in for the protocol during the search, so a read failure is remembered even
    // where the search's own result does not show it.
    ReadFailureWatch watch(Protocol());
    const SearchEnd end = run(watch, search, AppendRowsTo(grid));
    // A database the server says is not there has nothing to find; one
    // whose check got no answer is unknown.
    if (end == SearchEnd::NoDatabase && !watch.failed())
        return;
    FinishGridSearch(end, kCmnGrdRowLimit, !grd, aborted, watch.failed());
    // The window is tested again because it may have gone during the search or while the message
    // was open.
    if (grd)
        grd->CmdStop()->hide();
}

}  // namespace hostra
