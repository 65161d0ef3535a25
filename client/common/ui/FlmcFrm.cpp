#include "client/common/ui/FlmcFrm.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CommonSub.h"
#include "client/common/ui/GridTextFile.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/ProtocolApi.h"
#include "client/common/ui/RecordGrid.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

QPointer<FlmcFrm> g_instance;

constexpr int kAlignCentre = 4;  // centre horizontally and vertically
constexpr int kTimerMs = 500;
constexpr int kMaxCategories = 1000;

const QStringList kProtectedCategories = {QStringLiteral("房态"), QStringLiteral("信用保证种类")};

QString Position(int row)
{
    return QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0'));
}

}  // namespace

FlmcFrm& FlmcFrm::Instance(QWidget* owner)
{
    if (!g_instance) {
        g_instance = new FlmcFrm(owner);
        // Closing discards the window and any unsaved edit.
        g_instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *g_instance;
}

bool FlmcFrm::Loaded()
{
    return !g_instance.isNull();
}

void FlmcFrm::Open(QWidget* owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FlmcFrm& window = Instance(owner);
    QApplication::restoreOverrideCursor();
    window.show();
    window.raise();
    window.activateWindow();
}

FlmcFrm::FlmcFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FlmcFrm"));
    setWindowTitle(QStringLiteral("分类定义信息管理"));

    m_label1 = new QLabel(QStringLiteral("分类"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_flmcQd = new QComboBox(this);
    m_flmcQd->setObjectName(QStringLiteral("FlmcQd"));
    m_flmcQd->setToolTip(QStringLiteral("通过选择分类名称列出需要编辑修改的清单"));

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_flxxQd = new FlexGrid(m_frame2);
    m_flxxQd->setObjectName(QStringLiteral("FlxxQd"));
    m_flxxQd->setToolTip(QStringLiteral("请选择要操作的记录进行相应的操作！"));
    auto* frameLayout = new QVBoxLayout(m_frame2);
    frameLayout->addWidget(m_flxxQd);

    auto button = [this](QStyle::StandardPixmap icon, const QString& name, const QString& tip) {
        auto* b = new ImageButton(style()->standardIcon(icon), tip, this);
        b->setObjectName(name);
        return b;
    };
    m_cmdAdd = button(QStyle::SP_FileDialogNewFolder, QStringLiteral("CmdAdd"),
                      QStringLiteral("在清单的末尾增加一个空纪录，供修改。"));
    m_cmdDel = button(QStyle::SP_TrashIcon, QStringLiteral("cmdDel"), QStringLiteral("删除指定的行"));
    m_cmdSave = button(QStyle::SP_DialogSaveButton, QStringLiteral("CmdSave"), QStringLiteral("开始修改指定的行"));
    m_cmdPrint = button(QStyle::SP_FileDialogDetailedView, QStringLiteral("CmdPrint"),
                        QStringLiteral("将清单打印输出"));
    m_cmdFile = button(QStyle::SP_DriveFDIcon, QStringLiteral("CmdFile"),
                       QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"));
    auto label = [this](const QString& text, ImageButton* b, const QString& name) {
        auto* l = new CaptionLabel(text, b, this);
        l->setObjectName(name);
        return l;
    };
    m_lbAdd = label(QStringLiteral("增加定义"), m_cmdAdd, QStringLiteral("LbAdd"));
    m_lbDel = label(QStringLiteral("删除信息"), m_cmdDel, QStringLiteral("LbDel"));
    m_lbModify = label(QStringLiteral("更改设定"), m_cmdSave, QStringLiteral("LbModify"));
    m_lbPrint = label(QStringLiteral("打印输出"), m_cmdPrint, QStringLiteral("LbPrint"));
    m_lbSave = label(QStringLiteral("清单文件"), m_cmdFile, QStringLiteral("LbSave"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_label1);
    top->addWidget(m_flmcQd, 1);
    auto* buttons = new QGridLayout;
    const QList<QPair<ImageButton*, CaptionLabel*>> pairs = {
        {m_cmdAdd, m_lbAdd}, {m_cmdDel, m_lbDel}, {m_cmdSave, m_lbModify}, {m_cmdPrint, m_lbPrint}, {m_cmdFile, m_lbSave}};
    for (int i = 0; i < pairs.size(); ++i) {
        buttons->addWidget(pairs[i].first, 0, i, Qt::AlignHCenter);
        buttons->addWidget(pairs[i].second, 1, i, Qt::AlignHCenter);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_frame2, 1);
    layout->addLayout(buttons);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    connect(m_flmcQd, &QComboBox::activated, this, &FlmcFrm::FlmcQd_Click);
    connect(m_cmdAdd, &QAbstractButton::clicked, this, &FlmcFrm::CmdAdd_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &FlmcFrm::cmdDel_Click);
    connect(m_cmdSave, &QAbstractButton::clicked, this, &FlmcFrm::CmdSave_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &FlmcFrm::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &FlmcFrm::CmdFile_Click);
    connect(m_timer1, &QTimer::timeout, this, &FlmcFrm::Timer1_Timer);
    connect(m_flxxQd, &FlexGrid::KeyPress, this, &FlmcFrm::FlxxQd_KeyPress);
    connect(m_flxxQd, &FlexGrid::EnterCell, this, &FlmcFrm::CursorOutOfColumn0);
    connect(m_flxxQd, &FlexGrid::RowColChange, this, &FlmcFrm::CursorOutOfColumn0);
    connect(m_flxxQd, &FlexGrid::LeaveCell, this, [this] {
        // Trimming is tidying, not an edit: the mark stays as it is.
        const int r = m_flxxQd->Row(), c = m_flxxQd->Col();
        if (r < 0 || r >= m_flxxQd->Rows() || c < 0 || c >= m_flxxQd->Cols())
            return;
        const QString text = m_flxxQd->TextMatrix(r, c);
        const QString trimmed = tavo::TrimSpaces(text);
        if (trimmed != text)
            m_flxxQd->SetTextMatrix(r, c, trimmed);
        FitColumns();
    });
    m_flxxQd->installEventFilter(this);

    Form_Load();
}

void FlmcFrm::Form_Load()
{
    setCursor(Qt::WaitCursor);
    const QString database = CategoryDatabase();
    ProtocolApi& api = Protocol();
    m_flmcQd->clear();
    for (int n = 1; n <= kMaxCategories; ++n) {
        const QString name = api.GetItemName(database, n);
        if (name.isEmpty())
            break;
        if (name != kCategoryNoteItem)
            m_flmcQd->addItem(name);
    }
    m_flmcQd->setCurrentIndex(-1);
    unsetCursor();
    m_flxxQd->SetRows(1);
    StandardColumns();
    m_flxxQd->SetColAlignment(0, kAlignCentre);
    FitColumns();
    m_timer1->start(kTimerMs);
    SetComboDropHeight(this, m_flmcQd);
}

void FlmcFrm::StandardColumns()
{
    m_flxxQd->SetCols(3);
    m_flxxQd->SetTextMatrix(0, 0, QStringLiteral("编号"));
    m_flxxQd->SetTextMatrix(0, 1, QStringLiteral("内容"));
    m_flxxQd->SetTextMatrix(0, 2, QStringLiteral("快捷键"));
}

void FlmcFrm::FitColumns()
{
    AutoFitGrid(*m_flxxQd);
}

void FlmcFrm::CursorOutOfColumn0()
{
    if (m_flxxQd->Col() == 0 && m_flxxQd->Cols() > 1)
        m_flxxQd->SetCol(1);
}

bool FlmcFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_flxxQd && event->type() == QEvent::FocusIn)
        CursorOutOfColumn0();
    return QWidget::eventFilter(watched, event);
}

void FlmcFrm::FlmcQd_Click()
{
    const QString database = CategoryDatabase();
    const QString name = m_flmcQd->currentText();
    if (name.isEmpty())
        return;
    if (name != m_loaded) {
        setCursor(Qt::WaitCursor);
        FlexGrid& grid = *m_flxxQd;
        grid.SetRows(1);
        grid.SetCols(1);
        grid.SetTextMatrix(0, 0, QStringLiteral("编号"));
        ProtocolApi& api = Protocol();
        const CategoryTable table = ParseCategory(api.ReadRecord(database, QString(), name));
        grid.SetCols(1 + int(table.fields.size()));
        for (int c = 0; c < table.fields.size(); ++c)
            grid.SetTextMatrix(0, c + 1, table.fields.at(c));
        for (int i = 0; i < table.rows.size(); ++i) {
            const int row = grid.Rows();
            grid.SetRows(row + 1);
            grid.SetTextMatrix(row, 0, Position(row));
            for (int c = 0; c < table.fields.size(); ++c)
                grid.SetTextMatrix(row, c + 1, table.rows.at(i).at(c));
            if ((i + 1) % 100 == 0) {
                FitColumns();
                api.YieldEvents();
            }
        }
        if (grid.Cols() == 1)
            StandardColumns();
        grid.SetColAlignment(0, kAlignCentre);
        const bool protectedCategory = kProtectedCategories.contains(name);
        m_editable = !protectedCategory && !table.tooLarge;
        m_cmdAdd->setEnabled(m_editable);
        m_cmdDel->setEnabled(m_editable);
        grid.setEnabled(!protectedCategory);
        if (grid.Rows() > 1) {
            grid.SetRow(1);
            grid.SetCol(1);
        }
        unsetCursor();
        if (table.tooLarge)
            tavo::ui::Messages().showMessage(QStringLiteral("分类定义超出编辑范围，只能查看"), QStringLiteral("注意"),
                                             tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
    }
    FitColumns();
    m_loaded = name;
}

void FlmcFrm::FlxxQd_KeyPress(int key)
{
    FlexGrid& grid = *m_flxxQd;
    if (!m_editable || !grid.isEnabled())
        return;
    int r = grid.Row(), c = grid.Col();
    if (r < 1 || r >= grid.Rows() || c < 1 || c >= grid.Cols())
        return;
    const QString cell = grid.TextMatrix(r, c);
    const CellKeyResult result = ApplyCategoryKey(c, cell, key);
    if (!result.accepted)
        return;
    if (result.text != cell) {
        grid.SetTextMatrix(r, c, result.text);
        grid.SetTag(kModified);
    }
    if (key == 13) {
        if (++c > grid.Cols() - 1) {
            c = 1;
            r = std::min(r + 1, grid.Rows() - 1);
        }
        grid.SetRow(r);
        grid.SetCol(c);
        grid.setFocus();
    }
    for (int row = grid.Row(); row >= 1; --row) {
        if (!grid.TextMatrix(row, 0).isEmpty())
            break;
        grid.SetRow(row);
        grid.SetCol(1);
    }
    FitColumns();
}

void FlmcFrm::CmdAdd_Click()
{
    FlexGrid& grid = *m_flxxQd;
    if (!m_editable || grid.Cols() < 2)
        return;
    const int n = grid.Rows();
    if (!grid.TextMatrix(n - 1, 1).isEmpty()) {
        grid.SetRows(n + 1);
        grid.SetTextMatrix(n, 0, Position(n));
    }
    grid.SetRow(grid.Rows() - 1);
    grid.SetCol(1);
    CursorOutOfColumn0();
    grid.SetTag(kModified);
}

void FlmcFrm::cmdDel_Click()
{
    FlexGrid& grid = *m_flxxQd;
    if (!m_editable || grid.Row() == 0)
        return;
    if (grid.Rows() == 2) {
        tavo::ui::Messages().showMessage(QStringLiteral("分类信息属于系统重要信息,不能全部删除!最后一行只能修改"),
                                         QStringLiteral("非法操作"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
        return;
    }
    DeleteGridRow(grid, grid.Row(), 0);
    FitColumns();
    grid.SetTag(kModified);
}

void FlmcFrm::CmdSave_Click()
{
    using namespace tavo::ui;
    FlexGrid& grid = *m_flxxQd;
    // The grid holds the loaded category; the list cannot change while the
    // mark is set.
    const QString name = m_loaded;
    if (grid.Tag().isEmpty() || name.isEmpty() || !m_editable)
        return;
    const CategoryContent built = BuildCategoryContent(grid);
    if (!built.valid) {
        Messages().showMessage(QStringLiteral("记录修改失败"), QStringLiteral("数据库错误"), MsgButtons::Ok,
                               MsgIcon::None, this);
        return;
    }
    if (built.droppedHasText &&
        Messages().showMessage(QStringLiteral("第%1条以后的%2条定义将被删除，继续吗？").arg(built.kept).arg(built.dropped),
                               QStringLiteral("注意"), MsgButtons::YesNo, MsgIcon::Question, this) != MsgAnswer::Yes)
        return;

    setCursor(Qt::WaitCursor);
    const QString database = CategoryDatabase();
    ProtocolApi& api = Protocol();
    int code = api.WriteRecord(database, QString(), name, built.content);
    if (code != 0)
        code = api.WriteRecord(database, QString(), name, built.content);
    if (built.content.isEmpty())
        code = api.CreateItem(database, name, QString());
    unsetCursor();
    if (code == 0) {
        grid.SetTag(QString());
        Messages().showMessage(QStringLiteral("分类名称修改成功"), QStringLiteral("操作正常"), MsgButtons::Ok,
                               MsgIcon::None, this);
    } else {
        Messages().showMessage(QStringLiteral("记录修改失败"), QStringLiteral("数据库错误"), MsgButtons::Ok,
                               MsgIcon::None, this);
    }
    CurrentLogin().SaveLogRec(QStringLiteral("修改分类名称定义"), name);
}

void FlmcFrm::CmdPrint_Click()
{
    const QString title = QStringLiteral("分类名称：") + m_loaded;
    CurrentLogin().SaveLogRec(QStringLiteral("执行分类名称打印功能"), title);
    CmnGrd::Instance().CmnGrdPrint(*m_flxxQd, title);
}

void FlmcFrm::CmdFile_Click()
{
    using namespace tavo::ui;
    // The category name comes from the server: keep the proposal inside the
    // export folder.
    QString name = m_loaded;
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    const QDir folder(AppPaths::exportDir());
    const QString proposal =
        folder.filePath(name + Clock().today().toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
    if (m_flxxQd->Rows() < 2)
        return;
    const std::optional<QString> answer = Messages().inputBox(QStringLiteral("本查询结果的存放文件名："),
                                                              QStringLiteral("保存文件提示"), proposal, this);
    if (!answer || answer->isEmpty())
        return;
    if (!GridTextFile::Write(folder.filePath(*answer), m_flxxQd->Matrix()))
        Messages().showMessage(QStringLiteral("文件无法生成!"), QStringLiteral("错误"), MsgButtons::Ok, MsgIcon::None,
                               this);
}

void FlmcFrm::Timer1_Timer()
{
    const bool rows = m_flxxQd->Rows() >= 1;
    m_cmdFile->setEnabled(rows);
    m_cmdPrint->setEnabled(rows);
    const bool modified = !m_flxxQd->Tag().isEmpty();
    m_cmdSave->setEnabled(modified);
    m_flmcQd->setEnabled(!modified);
}

}  // namespace hostra
