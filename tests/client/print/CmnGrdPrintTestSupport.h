// Shared set-up of the result window's print tests: a window over given rows
// with its print panel, recorded page calls and notices, and the buffer read
// back page by page.
#pragma once

#include "tests/client/print/PrtTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/rules/GridTextFile.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/print/CmnGrdExport.h"
#include "client/print/CmnGrdPrintPanel.h"
#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace hostra::test {

struct RecordedText {
    double x, y;
    QString text;
    bool bold;
    QString fontSize;
};
struct RecordedBox {
    double x1, y1, x2, y2;
    int lineWidth;
};
struct RecordedPage {
    QList<RecordedBox> boxes;
    QList<RecordedText> texts;
};
// The buffer's pages: framed boxes and texts, a text placed a character at a
// time joined again (defined in PrtGridTest.cpp).
QList<RecordedPage> RecordedPages(const QStringList& lines);

using Kind = tavo::ui::RecordingMessageSink::Kind;

struct Popup {
    QString style, message, seconds, title;
};
struct Notice {
    QString message;
    int seconds;
    QString prompt;
};
// One page call as the print button made it.
struct PageCall {
    bool fit;
    int rowBefore, rowAfter;
    bool printEnabled, busy, closed;
    int barMaximum;
    QString barTip;
    QString headLeft, headRight;  // the page head as StartPrtPage left it
};

class CmnGrdPrintTest : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        CmnGrdPrintPanel::Install();
        CmnGrdPrintPanel::SetNoticesForTests(
            [this](const QString& m, int s, const QString& p) { m_notices.append({m, s, p}); },
            [this](QWidget*, const QString& style, const QString& m, const QString& s, const QString& t) {
                m_popups.append({style, m, s, t});
            });
    }
    void TearDown() override
    {
        m_window.reset();
        CmnGrdPrintPanel::SetGridPrintersForTests(nullptr, nullptr);
        CmnGrdPrintPanel::SetNoticesForTests(nullptr, nullptr);
        CmnGrd::SetAttachHook(nullptr);
        PrtPrinter().setOutputFileName(QString());
        PrtTest::TearDown();
    }

    // A result window over the rows (row 0 the captions), activated once.
    CmnGrd& Window(const QList<QStringList>& rows, const QString& title = QStringLiteral("房间清单"))
    {
        m_window = std::make_unique<CmnGrd>();
        FlexGrid& grd = *m_window->Grd();
        grd.SetCols(int(rows[0].size()));
        grd.SetRows(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grd.SetTextMatrix(r, c, rows[r][c]);
        m_window->setWindowTitle(title);
        m_window->Form_Activate();
        return *m_window;
    }

    static QList<QStringList> Rows(int count)
    {
        QList<QStringList> rows = {{QStringLiteral("房号"), QStringLiteral("金额")}};
        for (int r = 1; r <= count; ++r)
            rows.append({QStringLiteral("r%1").arg(r), QStringLiteral("%1.50").arg(r)});
        return rows;
    }

    CmnGrdPrintPanel& Panel() { return *CmnGrdPrintPanel::Of(*m_window); }
    QLineEdit* Box(const char* name) { return m_window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* Check(const char* name) { return m_window->findChild<QCheckBox*>(QString::fromLatin1(name)); }
    QComboBox* SepFlg() { return m_window->findChild<QComboBox*>(QStringLiteral("SepFlg")); }

    // Both grid printers wrapped, recording every call and the window's state.
    void RecordPageCalls(const std::function<void(int& row)>& replace = nullptr)
    {
        auto wrap = [this, replace](bool fit) {
            return [this, replace, fit](const FlexGridModel& g, int h, int& row, float l, float t, float b,
                                        const QString& hf, float hs, int hw, const QString& bf, float bs, int bw,
                                        const QStringList& a) {
                CmnGrd& w = *m_window;
                PageCall call{fit, row, row, w.PrintCmd()->isEnabled(), w.Busy(), false,
                              w.PercentBar()->maximum(), w.PercentBar()->toolTip(), PrtEngine().HeadLeft,
                              PrtEngine().HeadRight};
                call.closed = w.close();
                if (replace)
                    replace(row);
                else if (fit)
                    PrintPrtGridFit(g, h, row, l, t, b, hf, hs, hw, bf, bs, bw, a);
                else
                    PrintPrtGrid(g, h, row, l, t, b, hf, hs, hw, bf, bs, bw, a);
                call.rowAfter = row;
                m_calls.append(call);
            };
        };
        CmnGrdPrintPanel::SetGridPrintersForTests(wrap(false), wrap(true));
    }

    // Clicks the print button; onPreview runs while the preview is shown,
    // then the preview is closed. False when no preview came up.
    bool Print(const std::function<void()>& onPreview = nullptr)
    {
        bool shown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            PrtPrev* prev = PrtPrev::loaded();
            if (!shown && prev && prev->isVisible()) {
                shown = true;
                if (onPreview)
                    onPreview();
                prev->Cmd_Click(10);
            }
        });
        watch.start(0);
        m_window->PrintCmd()->click();
        return shown;
    }

    std::unique_ptr<CmnGrd> m_window;
    QList<Notice> m_notices;
    QList<Popup> m_popups;
    QList<PageCall> m_calls;
    FakePrtMeasure m_measure;
};

}  // namespace hostra::test
