/*
 * Fills a folio box with search hits, and runs a modal tree picker whose answer travels through
 * m_tag. PickFolio empties m_tag and enters the dialog loop; activation, or failing that the timer
 * set in showEvent, calls FillTree; a double-click stores the folio and hides the dialog, which
 * ends the loop. Events still arrive while the tree fills, so FillTree, event and closeEvent first
 * ask whether it is busy.
 */
#include "client/folios/ui/Jzhfrm.h"

#include "client/core/ServerTicks.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/tree/DatabaseTree.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

void SetUpFolioBox(QComboBox& box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setCompleter(nullptr);
    TypeOverValue(box);
}

void ShowFolioHits(QComboBox& box, const QStringList& hits, const QString& countLead)
{
    const bool blocked = box.blockSignals(true);
    box.clear();
    box.addItems(hits);
    // addItems has just made the first hit the text, unseen because signals are blocked. Emptying
    // it here makes the text set below a real change; with one hit the edit line would otherwise
    // hold that number already and report nothing, and the folio would not load.
    box.setEditText(QString());
    box.blockSignals(blocked);
    if (hits.size() == 1)
        box.setEditText(hits.first());
    else
        box.setEditText(countLead + QString::number(hits.size()) + QStringLiteral("个相关结账号"));
}

Jzhfrm::Jzhfrm(tavo::TreeStore& store, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Jzhfrm"));
    setWindowTitle(QStringLiteral("结账号清单"));
    m_tree = new tavo::DatabaseTree(store, this);
    m_tree->setObjectName(QStringLiteral("RVLTrVw"));
    m_tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    resize(420, 520);
    connect(m_tree, &QTreeWidget::itemClicked, this, &Jzhfrm::RVLTrVw_Click);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &Jzhfrm::RVLTrVw_DblClick);
}

QString Jzhfrm::FolioOfNode(const QString& key, bool hasChildren)
{
    const qsizetype blank = key.indexOf(QLatin1Char(' '));
    // For the key "x 123456789012" the blank is at 1 and the name starts at 2. Only the first
    // blank splits, so a name with another blank in it fails the check.
    if (!hasChildren || blank < 0)
        return QString();
    const QString name = key.mid(blank + 1);
    return FolioNumber::valid(name) ? name : QString();
}

void Jzhfrm::FillTree()
{
    if (m_tree->busy())
        return;
    // Set before the load, during which the timer from showEvent may fire: it then finds the fill
    // under way. Clearing the tag removes an abort mark left by an earlier close.
    m_filledSinceShow = true;
    m_dbPath = folios::FolioRegisterDb();
    m_tree->setTag(QString());
    const QPointer<Jzhfrm> self(this);
    tavo::LoadDatabaseTree(*m_tree, m_dbPath, 1000);
    if (self)
        m_tree->setMousePointer(tavo::DatabaseTree::DefaultPointer);
}

void Jzhfrm::RVLTrVw_Click()
{
    tavo::TreeNode* node = m_tree->selectedNode();
    if (node && node->childCount() == 0)
        m_tree->setToolTip(node->nodeText() + QStringLiteral(" = ") + node->tag());
    else
        m_tree->setToolTip(QString());
}

void Jzhfrm::RVLTrVw_DblClick()
{
    tavo::TreeNode* node = m_tree->selectedNode();
    m_tag = node ? FolioOfNode(node->key(), node->childCount() > 0) : QString();
    hide();
}

QString Jzhfrm::PickFolio()
{
    // Emptied first, so closing the window without a double-click returns "" and not the previous
    // choice.
    m_tag.clear();
    setWindowModality(Qt::ApplicationModal);
    exec();
    return m_tag;
}

bool Jzhfrm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !m_tree->busy())
        FillTree();
    return QDialog::event(event);
}

void Jzhfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Where a shown window is not activated (offscreen, some window
    // systems), the fill follows the showing all the same.
    m_filledSinceShow = false;
    ServerSingleShot(0, this, [this] {
        if (isVisible() && !m_filledSinceShow)
            FillTree();
    });
}

void Jzhfrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc refills the tree; it does not close the picker.
        FillTree();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Jzhfrm::closeEvent(QCloseEvent* event)
{
    if (m_tree->busy()) {
        m_tree->setTag(tavo::kAbortTag);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace hostra
