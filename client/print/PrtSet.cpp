#include "PrtSet.h"

#include "PrtEngine.h"

#include <QFrame>
#include <QCloseEvent>
#include <QPointer>

namespace hostra {

namespace {

QPointer<PrtSet> g_set;

}  // namespace

PrtSet* PrtSet::loaded()
{
    return g_set.data();
}

PrtSet& PrtSet::load()
{
    if (!g_set)
        g_set = new PrtSet();
    return *g_set;
}

void PrtSet::unload()
{
    if (PrtSet* set = g_set.data())
        set->done(QDialog::Rejected);
}

PrtSet::PrtSet()
{
    setObjectName(QStringLiteral("PrtSet"));
    setWindowTitle(QStringLiteral("打印机参数设定"));
    resize(360, 200);
    m_tBar = new QFrame(this);
    m_tBar->setObjectName(QStringLiteral("tBar"));
    m_tBar->setFrameShape(QFrame::Box);
    m_tBar->setGeometry(20, 160, 320, 14);
    m_pBar = new QFrame(this);
    m_pBar->setObjectName(QStringLiteral("pBar"));
    m_pBar->setAutoFillBackground(true);
    m_pBar->setStyleSheet(QStringLiteral("background-color: #000080;"));
    m_pBar->setGeometry(20, 160, 0, 14);
}

PrtSet::~PrtSet()
{
    if (g_set == this)
        g_set = nullptr;
    PrtEngine().PrtStopFlag = true;
}

void PrtSet::done(int result)
{
    // However the dialog goes (Escape, its close box, the end of a print
    // run), a run still printing stops at its next page mark.
    PrtEngine().PrtStopFlag = true;
    if (g_set == this)
        g_set = nullptr;
    QDialog::done(result);
    deleteLater();
}

void PrtSet::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // A dialog closes through done() only while visible; a hidden one is
    // unloaded all the same.
    if (event->isAccepted() && loaded() == this)
        done(QDialog::Rejected);
}

}  // namespace hostra
