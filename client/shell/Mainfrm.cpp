#include "client/shell/Mainfrm.h"

#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"
#include "client/common/ui/KeptWindows.h"
#include "client/core/AppPaths.h"
#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/MenuCatalogue.h"
#include "client/core/ParameterSet.h"
#include "client/core/Rights.h"
#include "client/shell/Loginfrm.h"
#include "client/shell/OperatorWindows.h"
#include "client/shell/SetPass.h"
#include "client/shell/WhenIdle.h"
#include "client/shell/WindowPlacement.h"
#include "client/shell/WindowRegistry.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

namespace hostra {

namespace {

// Window coordinates are laid out in twips, as the form was drawn.
constexpr int Tw(int twips)
{
    return twips / 15;
}

const QColor kRingColour(0, 0, 255);

// A picture for a function button: a tile with the label's first character.
QIcon Picture(const QString& label, int index)
{
    static const QColor tiles[] = {QColor(0x2e, 0x6f, 0xb5), QColor(0x3a, 0x9a, 0x5b), QColor(0xc0, 0x7a, 0x1f),
                                   QColor(0x8e, 0x44, 0xad), QColor(0xb0, 0x3a, 0x2e), QColor(0x16, 0x8a, 0x8a)};
    QPixmap pixmap(56, 56);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tiles[index % 6]);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pixmap.rect().adjusted(2, 2, -2, -2), 10, 10);
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, label.left(1));
    return QIcon(pixmap);
}

QIcon ExitPicture()
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xb0, 0x3a, 0x2e), 4));
    p.drawArc(QRect(6, 8, 24, 24), 120 * 16, 300 * 16);
    p.drawLine(18, 4, 18, 18);
    return QIcon(pixmap);
}

// The one cursor every button of the menu shows: a pointing hand drawn once.
const QCursor& MenuCursor()
{
    static const QCursor cursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        const QPolygonF hand({{8, 1}, {12, 1}, {12, 12}, {22, 14}, {24, 17}, {22, 28}, {10, 28}, {4, 18}, {8, 17}});
        p.drawPolygon(hand);
        return QCursor(pixmap, 10, 1);
    }();
    return cursor;
}

QPixmap WelcomePicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0xfd, 0xf6, 0xe3));
    sky.setColorAt(1, QColor(0xd9, 0xe8, 0xf5));
    p.fillRect(pixmap.rect(), sky);
    return pixmap;
}

}  // namespace

Mainfrm::Mainfrm(MenuContext context, QWidget* owner) : QWidget(owner, Qt::Window), m_context(std::move(context))
{
    setObjectName(QStringLiteral("mainfrm"));
    const QString version = QCoreApplication::applicationVersion();
    setWindowTitle(QStringLiteral("Hostra 宾馆管理系统") + (version.isEmpty() ? QString() : QStringLiteral(" V") + version));
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFixedSize(Tw(6405), Tw(8085));

    // The welcome frame: a picture with the hotel's name over it.
    auto* welcome = new QGroupBox(this);
    welcome->setObjectName(QStringLiteral("welcome_frm"));
    welcome->setGeometry(Tw(225), Tw(180), Tw(4000), Tw(7600));
    auto* image = new QLabel(welcome);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(welcome->rect());
    image->setPixmap(WelcomePicture(welcome->size()));
    m_bgmc = new QLabel(welcome);
    m_bgmc->setObjectName(QStringLiteral("Bgmc"));
    m_bgmc->setTextFormat(Qt::PlainText);  // the hotel's name is data
    m_bgmc->setGeometry(Tw(315), Tw(450), Tw(3500), Tw(500));
    QFont nameFont(QStringLiteral("隶书"));
    nameFont.setPointSizeF(15.75);
    m_bgmc->setFont(nameFont);
    m_bgmc->setStyleSheet(QStringLiteral("color: red;"));
    m_frames.insert(welcome->objectName(), welcome);

    const QList<MenuGroup>& groups = MenuCatalogue::Groups();
    for (int i = 0; i < groups.size(); ++i) {
        const MenuGroup& group = groups.at(i);
        auto* button = new QPushButton(group.caption, this);  // "&" gives the access key
        button->setObjectName(group.button);
        button->setToolTip(group.hint);
        button->setCursor(MenuCursor());
        button->setGeometry(Tw(4545), Tw(720 + 630 * i), Tw(1600), Tw(500));
        connect(button, &QPushButton::clicked, this, [this, &group] { groupClick(group); });
        m_groupButtons.insert(group.button, button);
        m_frames.insert(group.frame, buildGroupFrame(group));
    }

    m_shape1 = new QFrame(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->setGeometry(Tw(5010), Tw(6690), Tw(660), Tw(765));
    m_shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_exit = new ImageButton(ExitPicture(), MenuCatalogue::kExitHint, this);
    m_exit->setObjectName(QStringLiteral("exit_cmd"));
    m_exit->setGeometry(Tw(5040), Tw(6795), Tw(570), Tw(570));
    m_exit->setIconSize(m_exit->size() - QSize(4, 4));
    m_exit->setAutoRaise(true);
    m_exit->setCursor(MenuCursor());
    m_exit->setMouseTracking(true);
    m_exit->installEventFilter(this);
    connect(m_exit, &QToolButton::clicked, this, &Mainfrm::exit_cmd_Click);
    // Its click reaches it while a window waits for the server, as a close
    // request does; the exit is then held until the wait is over.
    RegisterStopControl(m_exit);
    setShapeColour(palette().color(QPalette::Window));

    load();
}

QGroupBox* Mainfrm::buildGroupFrame(const MenuGroup& group)
{
    auto* frame = new QGroupBox(group.right, this);
    frame->setObjectName(group.frame);
    frame->setGeometry(Tw(225), Tw(180), Tw(4000), Tw(7600));
    auto* panel = new QWidget(frame);
    panel->setObjectName(group.frame + QStringLiteral("_panel"));
    panel->setGeometry(Tw(120), Tw(240), Tw(3750), Tw(7250));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    QFont labelFont(QStringLiteral("黑体"));
    labelFont.setPointSizeF(10.5);
    labelFont.setBold(true);
    for (int i = 0; i < group.functions.size(); ++i) {
        const MenuFunction& function = group.functions.at(i);
        auto* button = new ImageButton(Picture(function.label, i), function.hint, panel);
        button->setObjectName(function.button);
        button->setGeometry(Tw(800), Tw(200 + 1000 * i), Tw(900), Tw(900));
        button->setIconSize(button->size() - QSize(4, 4));
        button->setAutoRaise(true);
        button->setCursor(MenuCursor());
        // A button without a window of its own keeps no click behaviour.
        if (!function.noAction())
            connect(button, &QToolButton::clicked, this, [this, &function] { functionClick(function); });
        m_functionButtons.insert(function.button, button);

        QString labelName = function.button;
        labelName.replace(QRegularExpression(QStringLiteral("_[Cc]md$")), QStringLiteral("_lb"));
        // Only the reminder's caption takes clicks, and only while its button is enabled.
        QLabel* label = function.target == MenuCatalogue::kReminderWindow
                            ? new CaptionLabel(function.label, button, panel)
                            : new QLabel(function.label, panel);
        label->setObjectName(labelName);
        label->setFont(labelFont);
        label->setStyleSheet(QStringLiteral("background: white;"));
        label->setGeometry(Tw(1850), Tw(200 + 1000 * i + 300), Tw(1700), Tw(330));
    }
    return frame;
}

QString Mainfrm::rights() const
{
    return m_context.rights ? m_context.rights() : QString();
}

bool Mainfrm::granted(const QString& word) const
{
    return HasRight(rights(), word);
}

void Mainfrm::FuWei()
{
    for (QGroupBox* frame : std::as_const(m_frames))
        frame->hide();
}

void Mainfrm::load()
{
    if (parentWidget())
        setWindowIcon(parentWidget()->windowIcon());
    FuWei();
    m_frames.value(QStringLiteral("welcome_frm"))->show();
    // Group states are computed here only; the rights string is read once.
    const QString held = rights();
    for (const MenuGroup& group : MenuCatalogue::Groups())
        m_groupButtons.value(group.button)->setEnabled(HasRight(held, group.right));
    // The reminder window runs its timer hidden, and outlives this menu.
    if (HasRight(held, MenuCatalogue::kReminderRight) && m_context.windows)
        m_context.windows->load(MenuCatalogue::kReminderWindow, parentWidget() ? parentWidget() : this);
}

void Mainfrm::Form_Activate()
{
    const QString hotel =
        m_context.hotelName ? m_context.hotelName() : Parameters().text(QStringLiteral("Yhdwmc"));
    if (!hotel.isEmpty())
        m_bgmc->setText(hotel);
}

void Mainfrm::groupClick(const MenuGroup& group)
{
    FuWei();
    m_frames.value(group.frame)->show();
    for (const MenuFunction& function : group.functions) {
        if (!function.alwaysEnabled())
            m_functionButtons.value(function.button)->setEnabled(granted(function.right));
    }
}

void Mainfrm::functionClick(const MenuFunction& function)
{
    if (function.noAction())
        return;
    if (function.button == MenuCatalogue::kNightAuditButton && !MenuCatalogue::NightAuditOpen(Clock().now().time().hour())) {
        tavo::ui::Messages().showMessage(MenuCatalogue::kNightAuditRefused, MenuCatalogue::kNightAuditRefusedTitle,
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    if (function.hourglass)
        setCursor(Qt::WaitCursor);
    if (function.logs && m_context.saveLog)
        m_context.saveLog(function.logContent, function.logRemark);
    if (m_context.windows)
        m_context.windows->open(function.target, function.label, this);
    unsetCursor();
}

void Mainfrm::exit_cmd_Click()
{
    // Clicked while a window waits for the server (its save): the exit is
    // made once that is over, never inside it, and only once.
    if (HoldWhileWaiting(this, [this] { exit_cmd_Click(); }))
        return;
    // The operator's windows close first: one he keeps keeps him at the desk.
    if (m_context.endWork && !m_context.endWork(WayOut::PowerButton))
        return;
    if (m_context.showLogin)
        m_context.showLogin();
    hide();
    // Only this session's temporary pictures: nothing beside the program.
    DeletePictureFiles(m_context.pictureFolder);
}

void Mainfrm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void Mainfrm::closeEvent(QCloseEvent* event)
{
    // Asked while a window waits for the server (its save): the operator's
    // windows are closed once that is over, not inside it.
    if (CloseWhenIdle(this, event))
        return;
    if (m_context.endWork && !m_context.endWork(WayOut::CloseBox)) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_context.showLogin)
        m_context.showLogin();
}

void Mainfrm::hideEvent(QHideEvent* event)
{
    if (m_context.leftAt)
        m_context.leftAt(pos());
    QWidget::hideEvent(event);
}

void Mainfrm::setShapeColour(const QColor& colour)
{
    m_shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 2px solid %1; }").arg(colour.name()));
}

void Mainfrm::mouseMoveEvent(QMouseEvent* event)
{
    setShapeColour(palette().color(QPalette::Window));
    QWidget::mouseMoveEvent(event);
}

bool Mainfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_exit && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
        setShapeColour(kRingColour);
    return QWidget::eventFilter(watched, event);
}

namespace {

struct MenuBindingState {
    QPointer<Mainfrm> menu;
    QPointer<SetPass> setPass;
    bool quitting = false;
    // Where the operator left the menu; a fresh menu comes back there.
    std::optional<QPoint> menuAt;
    // The login name of the operator whose work is at the desk (his menu
    // and the windows he opened); "" once he has left it.
    QString deskOperator;

    void showFresh(Mainfrm* fresh)
    {
        if (menuAt)
            fresh->move(*menuAt);
        ShowOnScreen(fresh);
    }
};

QLineEdit* LoginField(Loginfrm& login, const char* name)
{
    return login.findChild<QLineEdit*>(QString::fromLatin1(name));
}

}  // namespace

void BindMenuHooks(Loginfrm& login, ClientLink& link, WindowRegistry& windows)
{
    auto state = std::make_shared<MenuBindingState>();
    // Loaded by the menu for its timer, which runs on hidden for the next
    // operator.
    windows.markStaysLoaded(MenuCatalogue::kReminderWindow);
    // The desk's operator leaves it, whichever way: the windows he opened
    // close, each as its own close does, and are unloaded, so that the next
    // opening builds them anew; those kept for the whole run are unloaded
    // too, or cleared where they stay loaded (KeptWindows.h); nothing is
    // done in his name until the next login. Never inside a wait: a save
    // still running is not cut off.
    auto endWork = [state, &login, &windows](WayOut) -> bool {
        if (WaitInProgress())
            return false;
        const QList<const QWidget*> desk{&login, login.parentWidget(), state->menu.data()};
        if (!CloseOperatorWindows(desk, windows))
            return false;
        windows.unloadHiddenWindows();
        EndOperatorWorkInKeptWindows();
        state->deskOperator.clear();
        SetOperatorAtDesk(false);
        return true;
    };
    auto makeMenu = [state, &login, &windows, endWork]() -> Mainfrm* {
        MenuContext context;
        // The rights string lives in the login window's UserName tag.
        context.rights = [&login] {
            const QLineEdit* name = LoginField(login, "UserName");
            return name ? name->property("Tag").toString() : QString();
        };
        context.saveLog = [&login](const QString& content, const QString& remark) { login.SaveLogRec(content, remark); };
        context.showLogin = [state, &login] {
            if (state->quitting)
                return;
            login.show();
            login.raise();
            login.activateWindow();
        };
        context.windows = &windows;
        context.pictureFolder = AppPaths::runTempDir();
        context.leftAt = [state](const QPoint& position) { state->menuAt = position; };
        context.endWork = endWork;
        state->menu = new Mainfrm(std::move(context), &login);
        return state->menu;
    };
    // Another operator logs in while the work of the one before him is at
    // the desk (his session was lost): that work ends first.
    login.setHandOverHook([state, endWork](const QString& name) {
        if (state->deskOperator.isEmpty() || state->deskOperator == name)
            return true;
        if (!endWork(WayOut::AnotherLogin))
            return false;
        if (state->menu)
            state->menu->hide();
        return true;
    });
    login.setMenuHook([state, makeMenu](Loginfrm& owner) -> QWidget* {
        const QString name = owner.session().loginName.trimmed();
        SetOperatorAtDesk(true);
        // The same operator back after a lost session: his menu, loaded
        // again with his rights of now, and his windows as he left them.
        if (state->menu && !state->deskOperator.isEmpty() && state->deskOperator == name) {
            state->menu->load();
            ShowOnScreen(state->menu);
            return state->menu;
        }
        if (state->menu && state->menu->isVisible())
            state->menuAt = state->menu->pos();  // a destructor tells no hide
        delete state->menu.data();  // also one loaded by another window since
        Mainfrm* menu = makeMenu();
        state->deskOperator = name;
        state->showFresh(menu);
        return menu;
    });
    login.setPasswordHook([state, makeMenu, &link](Loginfrm& owner) {
        delete state->setPass.data();
        SetPass::Hooks hooks;
        hooks.saveLog = [&owner](const QString& content, const QString& remark) { owner.SaveLogRec(content, remark); };
        hooks.showMenu = [state, makeMenu] {
            // After the exit only a login brings a menu back.
            if (state->quitting || state->deskOperator.isEmpty())
                return;
            // Showing a menu that is not loaded loads it with the rights of now.
            if (state->menu)
                ShowOnScreen(state->menu);
            else
                state->showFresh(makeMenu());
        };
        const QComboBox* user = owner.findChild<QComboBox*>(QStringLiteral("usercmb"));
        const QLineEdit* name = LoginField(owner, "UserName");
        state->setPass = new SetPass(link.exchange, link.api, user ? user->currentText() : QString(),
                                     name ? name->text() : QString(), std::move(hooks), &owner);
        // Its passwords typed are nobody else's.
        UnloadWhenOperatorLeaves(state->setPass);
        CentreOnOwner(state->setPass, &owner);
        ShowOnScreen(state->setPass);
    });
    login.setQuitHook([state] {
        // Windows closed on the way out must not bring the login window back.
        state->quitting = true;
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
}

}  // namespace hostra
