/*
 * Lets an operator replace their own password: a click on the key button settles writes left in
 * doubt, passes the typed texts to ChangePassword and turns its result into a message, cleared
 * boxes and a log remark. A write whose outcome stays unknown remains in m_unconfirmed, and
 * m_keptChange lets the next click tell a retry from a different change. m_busy is up for the
 * whole click, which stops changeEvent from closing the window while message boxes take the
 * activation. Closing the window runs the showMenu hook.
 */
#include "client/shell/SetPass.h"

#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/PasswordChange.h"
#include "client/core/ServApi.h"
#include "client/widgets/ImageButton.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace hostra {

namespace {

QIcon KeyPicture()
{
    // Drawn in code, so no picture file is needed: a ring, a shaft and one tooth, on a canvas of
    // the button's 40 by 40 icon size.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc0, 0x7a, 0x1f), 4));
    p.drawEllipse(QRect(4, 4, 16, 16));
    p.drawLine(18, 18, 34, 34);
    p.drawLine(28, 28, 34, 22);
    return QIcon(pixmap);
}

// A password box whose typing shows the given character.
QLineEdit* MaskedBox(QWidget* parent, const QString& name, QChar mask, const QString& tip)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // The style property takes the character's number: 42 for '*', 45 for '-'.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(mask.unicode()));
    box->setToolTip(tip);
    return box;
}

}  // namespace

SetPass::SetPass(CommandExchange& exchange, ServApi& api, const QString& userId, const QString& userName, Hooks hooks,
                 QWidget* owner)
    : QWidget(owner, Qt::Window), m_exchange(exchange), m_api(api), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("SetPass"));
    setWindowTitle(QStringLiteral("修改个人密码"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_userId = new QLineEdit(userId, this);
    m_userId->setObjectName(QStringLiteral("UserID"));
    // Image1_Click reads the operator's id back from this box, so it is disabled to keep the
    // change on the operator the window was opened for.
    m_userId->setEnabled(false);
    m_userName = new QLineEdit(userName, this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_userName->setEnabled(false);
    m_oldPass = MaskedBox(this, QStringLiteral("OldPass"), QLatin1Char('*'), QStringLiteral("请输入当前使用的密码"));
    m_newPass = MaskedBox(this, QStringLiteral("NewPass"), QLatin1Char('-'), QStringLiteral("请输入新的密码"));
    m_reTypePass = MaskedBox(this, QStringLiteral("ReTypePass"), QLatin1Char('*'),
                             QStringLiteral("请再次输入新的密码，防止错误发生"));
    m_image1 = new ImageButton(KeyPicture(), QStringLiteral("执行设定密码操作"), this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setIconSize(QSize(40, 40));
    m_image1->setAutoRaise(true);
    connect(m_image1, &QToolButton::clicked, this, &SetPass::Image1_Click);

    auto* layout = new QGridLayout(this);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"用户名：", m_userId}, {"使用者：", m_userName}, {"旧密码：", m_oldPass},
        {"新密码：", m_newPass}, {"再确认：", m_reTypePass}};
    int row = 0;
    for (const auto& [label, box] : rows) {
        layout->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        layout->addWidget(box, row, 1);
        ++row;
    }
    // After the loop row is 5, so the button spans all five rows in the third column.
    layout->addWidget(m_image1, 0, 2, row, 1, Qt::AlignCenter);
}

void SetPass::Image1_Click()
{
    using tavo::ui::Messages;
    using tavo::ui::MsgButtons;
    using tavo::ui::MsgIcon;
    // Message boxes take the activation; they must not unload the window.
    m_busy = true;
    auto log = [this](const QString& remark) {
        if (m_hooks.saveLog)
            m_hooks.saveLog(QStringLiteral("修改密码"), remark);
    };
    // A change whose answer was lost is settled first: found stored, it is
    // this change when this click is its retry (the same operator and new
    // password); another change found stored is told, and this one is made
    // on the password that now stands.
    const QString change = SubjectDigest({m_userId->text(), m_newPass->text()});
    // Say the lost change was to password A. A click with A still typed finds the write stored and
    // sets earlier, so ChangePassword is skipped; a click with B sets other, and ChangePassword
    // then runs for B.
    bool earlier = false;
    bool other = false;
    const QList<UnconfirmedWrites::Entry> kept = m_unconfirmed.entries();
    for (const UnconfirmedWrites::Entry& entry : kept) {
        // Only a write found stored sets a flag; one settled as not written sets neither, so the
        // change is made afresh below.
        const std::optional<WriteSettlement> settled = m_unconfirmed.settle(m_api, entry.database, entry.item, entry.key);
        if (settled && settled->written()) {
            (change == m_keptChange ? earlier : other) = true;
        }
    }
    // One write still in doubt stops the click before anything new is sent. m_keptChange is left
    // as it is, so the next click can still recognise a retry.
    if (!m_unconfirmed.isEmpty()) {
        TellSaveUnconfirmed(this);
        m_busy = false;
        return;
    }
    m_keptChange.clear();
    if (other && !earlier) {
        TellKeptSaveSettled(QStringLiteral("修改密码"), true, this);
        log(QStringLiteral("成功"));
    }
    const PasswordChangeResult result =
        earlier ? PasswordChangeResult::Changed
                        : ChangePassword(m_exchange, m_api, m_userId->text(), m_oldPass->text(), m_newPass->text(),
                                         m_reTypePass->text(), SettledRecordWriter(m_api, &m_unconfirmed));
    switch (result) {
    case PasswordChangeResult::Mismatch:
        Messages().showMessage(kMismatch, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, this);
        m_newPass->clear();
        m_reTypePass->clear();
        break;
    case PasswordChangeResult::NoUser:
        break;
    // Same message as a failed save, but no log record.
    case PasswordChangeResult::Refused:
        Messages().showMessage(kSaveFailed, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, this);
        break;
    case PasswordChangeResult::VerifyFailed:
        log(QStringLiteral("验证失败"));
        Messages().showMessage(kVerifyFailed, kVerifyFailedTitle, MsgButtons::Ok, MsgIcon::Critical, this);
        m_oldPass->clear();
        m_newPass->clear();
        m_reTypePass->clear();
        break;
    case PasswordChangeResult::SaveFailed:
        Messages().showMessage(kSaveFailed, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, this);
        log(QStringLiteral("保存失败"));
        break;
    case PasswordChangeResult::Changed:
        Messages().showMessage(kChanged, QApplication::applicationName(), MsgButtons::Ok, MsgIcon::None, this);
        hide();
        log(QStringLiteral("成功"));
        break;
    case PasswordChangeResult::Unconfirmed:
        // The boxes keep their texts, so a plain second click gives the same digest and counts as
        // the retry.
        m_keptChange = change;
        TellSaveUnconfirmed(this);
        log(kSaveUnconfirmedTitle);
        break;
    }
    m_busy = false;
}

void SetPass::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_busy && isVisible())
        close();
}

void SetPass::closeEvent(QCloseEvent* event)
{
    // WA_DeleteOnClose deletes the window only later, from the event loop, so m_hooks is still
    // there for the call.
    event->accept();
    if (m_hooks.showMenu)
        m_hooks.showMenu();
}

}  // namespace hostra
