// The result window's print panel: its settings, the print job it writes
// and the text export.
#include "tests/client/print/CmnGrdPrintTestSupport.h"

namespace hostra::test {
namespace {

// Pins the panel as it stands right after Window has activated the form, before a button is
// clicked. Boxes are looked up by object name, so renaming a widget breaks this test even when the
// screen looks the same.
TEST_F(CmnGrdPrintTest, PanelHoldsTheSettingsWithTheirDefaultsLabelsAndFrames)
{
    CmnGrd& w = Window(Rows(2));
    ASSERT_NE(CmnGrdPrintPanel::Of(w), nullptr);
    const struct {
        const char* name;
        const char* label;
        const char* value;
    } boxes[] = {
        {"wd", "纸宽：", "21"},           {"ht", "纸高：", "28"},         {"lm", "打印左边距：", "1.5"},
        {"rm", "打印右边距：", "1.0"},  {"tm", "打印上边距：", "1.5"},  {"bm", "打印下边距：", "1.0"},
        {"fsiz3", "标题字号：", "12"},  {"Bgap", "表底边距：", "0.5"},  {"fsiz1", "表头字号：", "10"},
        {"lw1", "表头线宽：", "2"},     {"fsiz2", "表芯字号：", "8"},   {"lw2", "表芯线宽：", "1"},
        {"ym", "页眉文字：", ""},       {"yj", "页脚文字：", ""},       {"Bt", "标题内容：", "房间清单"},
    };
    // Labels are keyed by their buddy widget, which ties each caption to its field by Qt's focus
    // link rather than by position. Labels without a buddy, which would otherwise land under a
    // null key, are left out.
    QHash<QWidget*, QString> labels;
    for (QLabel* l : w.PrtPar()->findChildren<QLabel*>())
        if (l->buddy())
            labels[l->buddy()] = l->text();
    for (const auto& b : boxes) {
        QLineEdit* box = Box(b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(), QString::fromUtf8(b.value)) << b.name;
        EXPECT_EQ(labels.value(box), QString::fromUtf8(b.label)) << b.name;
    }
    // Font(n) counts from 1 and the list from 0, hence n - 1: Font(1) is the header font, Font(2)
    // the body font and Font(3) the title font.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(labels.value(w.Font(n)),
                  (QStringList{"表头字体：", "表芯字体：", "标题字体："})[n - 1]);
    int units = 0;
    for (QLabel* l : w.PrtPar()->findChildren<QLabel*>())
        units += l->text() == QStringLiteral("厘米");
    EXPECT_EQ(units, 6);
    QStringList frames;
    for (QGroupBox* g : w.PrtPar()->findChildren<QGroupBox*>())
        frames << g->title();
    // Both lists are sorted so that the comparison depends on the titles alone and not on the
    // order in which findChildren meets the frames.
    frames.sort();
    QStringList expected = {"纸张参数", "表格参数", "标题参数", "页眉页脚参数参数"};
    expected.sort();
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(Check("fbld")->isChecked());
    EXPECT_EQ(Check("fbld")->text(), QStringLiteral("标题粗体"));
    EXPECT_FALSE(Check("AutoAdj")->isChecked());
    EXPECT_EQ(Check("AutoAdj")->text(), QStringLiteral("自动调整单元字号"));
    QStringList entries;
    for (int i = 0; i < SepFlg()->count(); ++i)
        entries << SepFlg()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"逗号，", "逗号,", "双引号空格", "双引号逗号", "空格紧缩", "空格对齐", "表停字符"}));
    EXPECT_EQ(labels.value(SepFlg()), QStringLiteral("分隔符："));
    // The combo offers seven layouts but starts with no text. An empty layout still saves, as
    // space-aligned columns, which the layout test below checks.
    EXPECT_TRUE(SepFlg()->currentText().isEmpty());
    EXPECT_EQ(w.PrintCmd()->toolTip(), QStringLiteral("打印选择定制的清单"));
}

TEST_F(CmnGrdPrintTest, SettingsButtonTogglesThePanelAndLoadsTheFontsOnlyOnce)
{
    CmnGrd& w = Window(Rows(2));
    const int families = int(QFontDatabase::families().size());
    ASSERT_GT(families, 0);
    // Each font box holds a few entries before the panel is first opened. Their number is also the
    // index at which the first loaded family must appear, since the families are appended behind
    // them.
    const int before = w.Font(1)->count();
    ASSERT_LT(before, 4);
    EXPECT_TRUE(w.PrtPar()->isHidden());
    w.PrtSet()->click();
    EXPECT_FALSE(w.PrtPar()->isHidden());
    EXPECT_FALSE(w.Busy());
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(w.Font(n)->count(), before + families) << n;
        EXPECT_EQ(w.Font(n)->itemText(before), QFontDatabase::families().first()) << n;
    }
    // This second click hides the panel again. The unchanged counts show that it appends no second
    // copy of the families.
    w.PrtSet()->click();
    EXPECT_TRUE(w.PrtPar()->isHidden());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(w.Font(n)->count(), before + families) << n;
}

TEST_F(CmnGrdPrintTest, PrintJobDisablesTheWindowAndRestoresItBeforeThePreview)
{
    // One pass for each of the two grid printers, chosen by the AutoAdj box. The fixture's lists
    // outlive the window, so the calls of the first pass must be cleared before the second.
    for (const bool fit : {false, true}) {
        m_calls.clear();
        CmnGrd& w = Window(Rows(9));
        Box("ht")->setText(QStringLiteral("6"));  // three rows a page
        Check("AutoAdj")->setChecked(fit);
        RecordPageCalls();
        bool restored = false;
        // The callback runs while the preview is visible, so it sees the window after the job has
        // finished. Reading the same state after Print returns would not show that it was restored
        // before the preview.
        ASSERT_TRUE(Print([&] {
            restored = w.PrintCmd()->isEnabled() && !w.Busy() && w.PercentBar()->isHidden();
        }));
        EXPECT_TRUE(restored) << fit;
        ASSERT_EQ(m_calls.size(), 3) << fit;
        for (int p = 0; p < 3; ++p) {
            const PageCall& c = m_calls[p];
            EXPECT_EQ(c.fit, fit) << p;
            // Row 0 holds the captions, so printing starts at row 1, and with three rows a page
            // the three calls begin at rows 1, 4 and 7.
            EXPECT_EQ(c.rowBefore, 1 + 3 * p) << p;
            EXPECT_FALSE(c.printEnabled) << p;
            EXPECT_TRUE(c.busy) << p;
            // The recorder tries to close the window in the middle of each page, and the job
            // relies on that close being refused.
            EXPECT_FALSE(c.closed) << p;
            EXPECT_EQ(c.barMaximum, 9) << p;  // row count - 1
        }
        // The tip is read as a page begins, so it still tells of the page before: at the second
        // call, row 4 of 10 is next and page 1 is done.
        EXPECT_EQ(m_calls[1].barTip, QStringLiteral("4/10, 第1页"));
        EXPECT_EQ(m_calls[2].barTip, QStringLiteral("7/10, 第2页"));
        EXPECT_TRUE(m_popups.isEmpty());
    }
}

TEST_F(CmnGrdPrintTest, HeadTextTitleAndFootGoOnEveryPage)
{
    for (const bool bold : {true, false}) {
        CmnGrd& w = Window(Rows(9));
        Box("ht")->setText(QStringLiteral("6"));
        Box("lm")->setText(QStringLiteral("2"));
        Box("ym")->setText(QStringLiteral("宾客页眉"));
        // The bold pass leaves the foot text empty, so the two passes cover a job with a foot text
        // and one without.
        Box("yj")->setText(bold ? QString() : QStringLiteral("仅供内部使用"));
        w.Bt()->setText(QStringLiteral("三月房间"));
        Check("fbld")->setChecked(bold);
        m_calls.clear();
        RecordPageCalls();
        ASSERT_TRUE(Print());
        ASSERT_EQ(m_calls.size(), 3);
        const QList<RecordedPage> pages = RecordedPages(BufferLines());
        ASSERT_EQ(pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            QStringList texts;
            for (const RecordedText& t : pages[p].texts)
                texts << t.text;
            // A head or foot pair of equal texts is printed once, centred.
            EXPECT_EQ(m_calls[p].headLeft, QStringLiteral("宾客页眉")) << p;
            EXPECT_EQ(m_calls[p].headRight, QStringLiteral("宾客页眉")) << p;
            // Joining with a separator lets one count cover the whole page. A head printed at both
            // the left and the right would count as 2.
            const QString all = texts.join(QLatin1Char('|'));
            EXPECT_EQ(all.count(QStringLiteral("宾客页眉")), 1) << p;
            EXPECT_EQ(all.count(QStringLiteral("第%1页").arg(p + 1)), 1) << p;
            EXPECT_EQ(all.count(QStringLiteral("仅供内部使用")), bold ? 0 : 1) << p;
            // The index is checked before it is used below. The match is on the whole text, so the
            // title must have been recorded as one piece.
            const qsizetype t = texts.indexOf(QStringLiteral("三月房间"));
            ASSERT_GE(t, 0) << p;
            EXPECT_EQ(pages[p].texts[t].bold, bold) << p;
            // With lm at 2 the expected position is 3 * 567 = 1701, give or take 1.
            EXPECT_NEAR(pages[p].texts[t].x, (2 + 1.0) * 567, 1) << p;
            EXPECT_EQ(pages[p].texts[t].fontSize, QStringLiteral("12")) << p;
        }
    }
}

TEST_F(CmnGrdPrintTest, LongViewPrintsPastAHundredPagesUpToItsLastRow)
{
    Window(Rows(800));
    Box("ht")->setText(QStringLiteral("6"));  // a usable height of 2 cm
    RecordPageCalls();
    ASSERT_TRUE(Print());
    ASSERT_GT(m_calls.size(), 200);
    EXPECT_LE(m_calls.last().rowBefore, 800);
    // The row a call leaves behind is the next one to print, so a value above 800, the last row's
    // index, means the view was used up.
    EXPECT_GT(m_calls.last().rowAfter, 800);
    // Each page must start where the one before stopped; a gap would lose rows and an overlap
    // would print them twice.
    for (qsizetype i = 1; i < m_calls.size(); ++i)
        ASSERT_EQ(m_calls[i].rowBefore, m_calls[i - 1].rowAfter) << i;
    const QList<RecordedPage> pages = RecordedPages(BufferLines());
    ASSERT_EQ(pages.size(), m_calls.size());
    QStringList last;
    for (const RecordedText& t : pages.last().texts)
        last << t.text;
    EXPECT_TRUE(last.contains(QStringLiteral("r800")));
    EXPECT_TRUE(last.join(QLatin1Char('|')).contains(QStringLiteral("第%1页").arg(pages.size())));
    EXPECT_TRUE(m_popups.isEmpty());
}

TEST_F(CmnGrdPrintTest, PageThatLeavesTheRowWhereItWasEndsTheJobWithANotice)
{
    Window(Rows(20));
    int calls = 0;
    // This callback stands in for the real grid printers. The first call moves the row from 1 to 6
    // and the second leaves it at 6; without a stop at that point the job would ask for the same
    // row for ever.
    RecordPageCalls([&](int& row) {
        if (++calls == 1)
            row += 5;
    });
    ASSERT_TRUE(Print());
    ASSERT_EQ(m_calls.size(), 2);
    // The page that made no progress stays in the buffer, and the preview still opens on what was
    // written.
    EXPECT_EQ(RecordedPages(BufferLines()).size(), 2);
    ASSERT_EQ(m_popups.size(), 1);
    EXPECT_EQ(m_popups[0].message, QStringLiteral("表格打印在第2页出错，已停止"));
    EXPECT_EQ(m_popups[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(m_window->PrintCmd()->isEnabled());
    EXPECT_FALSE(m_window->Busy());
}

// Fixture for the text export. It saves a small view through the real button, with the file dialog
// answered from a list, and hands back the raw bytes so that encoding and line ends can be
// compared exactly.
class CmnGrdSaveTest : public CmnGrdPrintTest {
protected:
    CmnGrd& SaveWindow()
    {
        return Window({{QStringLiteral("编号"), QStringLiteral("金额")}, {QStringLiteral("1"), QStringLiteral("12.50")}});
    }
    QByteArray Saved(const QString& layout)
    {
        const QString path = m_root.filePath(QStringLiteral("out.txt"));
        QFile::remove(path);
        // The text is typed in rather than picked from the list, which also allows layouts the
        // list does not offer.
        SepFlg()->setEditText(layout);
        // The answer must be in place before the click, because the dialog is opened and answered
        // inside it.
        m_messages.files = {path};
        m_window->FileSave()->click();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

TEST_F(CmnGrdSaveTest, EveryLayoutWritesGbkLinesEndedByCrLf)
{
    CmnGrd& w = SaveWindow();
    const struct {
        const char* layout;
        const char* head;
        const char* row;
    } cases[] = {
        {"逗号，", "编号，金额", "1，12.50"},
        {"逗号,", "编号,金额", "1,12.50"},
        {"双引号空格", "\"编号\" \"金额\"", "\"1\" \"12.50\""},
        {"双引号逗号", "\"编号\",\"金额\"", "\"1\",\"12.50\""},
        {"空格紧缩", "编号 金额", "1 12.50"},
        {"表停字符", "编号\t金额", "1\t12.50"},
    };
    for (const auto& c : cases) {
        const QByteArray expected = tavo::EncodeWireText(QString::fromUtf8(c.head)) + "\r\n" +
                                    tavo::EncodeWireText(QString::fromUtf8(c.row)) + "\r\n";
        EXPECT_EQ(Saved(QString::fromUtf8(c.layout)), expected) << c.layout;
    }
    // Aligned: every cell, the last one too, padded to its column's field.
    const FlexGrid& view = *w.GrdView();
    // The padding is the column's field width less the text's GBK display width: in a field of 10,
    // "12.50" takes 5 and gets 5 spaces. Text as wide as the field or wider gets none.
    auto padded = [&](const QString& text, int col) {
        return text + QString(GridTextFile::FieldWidth(view.ColWidth(col)) - tavo::GbkDisplayWidth(text), ' ');
    };
    const QByteArray aligned = tavo::EncodeWireText(padded("编号", 0) + padded("金额", 1)) + "\r\n" +
                               tavo::EncodeWireText(padded("1", 0) + padded("12.50", 1)) + "\r\n";
    // An empty layout and one that is not in the list both fall back to the aligned form.
    for (const char* layout : {"空格对齐", "", "分号"})
        EXPECT_EQ(Saved(QString::fromUtf8(layout)), aligned) << layout;
    EXPECT_TRUE(m_popups.isEmpty());
}

TEST_F(CmnGrdSaveTest, SaveProposesTodaysListAndReportsWhereItWent)
{
    SaveWindow();
    Saved(QStringLiteral("逗号,"));
    const auto dialogs = m_messages.of(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].extra, QDir(AppPaths::exportDir()).filePath(GridExportProposedName()));
    EXPECT_TRUE(GridExportProposedName().endsWith(QStringLiteral("清单.txt")));
    // The ending checked above is six characters long, which leaves six in front of it.
    EXPECT_EQ(GridExportProposedName().size(), 6 + 6);
    EXPECT_EQ(dialogs[0].text, QStringLiteral("(文本文档) (*.txt);;(所有文件) (*.*)"));
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0].message, QStringLiteral("表格内容已经成功保存在:") + m_root.filePath("out.txt"));
    EXPECT_EQ(m_notices[0].seconds, 0);
    EXPECT_EQ(m_notices[0].prompt, QStringLiteral("文件保存"));
}

TEST_F(CmnGrdSaveTest, UnwritableTargetCancelledDialogAndCaptionOnlyView)
{
    CmnGrd& w = SaveWindow();
    // The parent folder does not exist, so the file cannot be created.
    m_messages.files = {m_root.filePath(QStringLiteral("missing/folder/out.txt"))};
    w.FileSave()->click();
    ASSERT_EQ(m_popups.size(), 1);
    EXPECT_EQ(m_popups[0].message, QStringLiteral("文件无法生成!"));
    EXPECT_EQ(m_popups[0].title, QStringLiteral("错误"));
    EXPECT_EQ(m_popups[0].style, QStringLiteral("103"));
    EXPECT_EQ(m_popups[0].seconds, QStringLiteral("3"));
    EXPECT_TRUE(m_notices.isEmpty());

    m_messages.files.clear();  // cancelled
    w.FileSave()->click();
    // The recorded calls add up over the test: this is the second dialog, while the popup count
    // stays at the one from the failed save.
    EXPECT_EQ(m_messages.of(Kind::SaveFile).size(), 2);
    EXPECT_EQ(m_popups.size(), 1);
    EXPECT_TRUE(m_notices.isEmpty());

    // Window replaces the fixture's window and destroys the old one, so w must not be used from
    // here on.
    Window({{QStringLiteral("编号"), QStringLiteral("金额")}});
    // Cleared so that the empty list afterwards proves that a view with captions only does not
    // even open the dialog.
    m_messages.calls.clear();
    m_window->FileSave()->click();
    EXPECT_TRUE(m_messages.calls.isEmpty());
    EXPECT_EQ(m_popups.size(), 1);
    EXPECT_TRUE(m_notices.isEmpty());
}

}  // namespace
}  // namespace hostra::test
