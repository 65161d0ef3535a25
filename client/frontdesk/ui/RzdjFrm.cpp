/*
 * Runs the one registration window that check-in and room change share, keeping a separate text
 * buffer for each of the two owners. OpenRegistration puts the driver's text into the owner's
 * buffer, SetForm spreads one guest's block over the widgets, and UpdateRec gathers the widgets
 * back into that block. The navigation buttons repeat this pair for the next position, and the
 * driver reads the result through Registration. Closing hides the window, so buffers, lists and
 * copied guest data outlast one use. Widget signals stay connected while code fills the form, so
 * the order of assignments in SetForm decides which values survive.
 */
#include "client/frontdesk/ui/RzdjFrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/SafeFileName.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PinAnalysis.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/AutoCam.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/FolioOwner.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RegistrationAids.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

using tavo::GetTagValue;
using tavo::ui::Messages;

namespace {

// Like the price window it outlives every driver, so none is its parent.
QPointer<RzdjFrm> g_instance;

// One format serves the date boxes, the text written into a guest's block and the parsing when it
// is read back. If the written and parsed forms differed, SetForm would find no valid date and
// leave the box on its earlier value.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kCheckTitle = QStringLiteral("请检查");

// Editable, so setCurrentText can show a stored text that is missing from the list. NoInsert keeps
// typed text out of the items: newFolio treats the items of Jzh as taken numbers, and Fjzl and
// Qrfj are matched by item index.
QComboBox* Combo(const QString& name, bool editable = true)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLineEdit* Line(const QString& name)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    return box;
}

QDateEdit* Date(const QString& name)
{
    auto* box = new QDateEdit;
    box->setObjectName(name);
    box->setDisplayFormat(kDateFormat);
    box->setCalendarPopup(true);
    return box;
}

// Takes its icon from the application style, so a QApplication must exist before the window is
// built.
ImageButton* Button(const QString& name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new ImageButton(QApplication::style()->standardIcon(icon), tip);
    button->setObjectName(name);
    return button;
}

QLabel* Caption(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}


}  // namespace

// A stored photo name reduced to a bare name in the run's picture folder.
QString LocalPhotoPath(const QString& stored)
{
    QString base = stored;
    // QFileInfo splits on the forward slash, and a backslash counts as a separator for it on
    // Windows alone. After the replacement "a\b\c.jpg" yields "c.jpg" on either kind of platform.
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = QFileInfo(base).fileName();
    // A name ending in a separator leaves an empty file name, and the two dot names mean folders.
    // These give an empty path, which showPhoto takes as having no picture.
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        return {};
    return QDir(AppPaths::runTempDir()).filePath(base);
}

RzdjFrm& RzdjFrm::Instance(ProtocolApi* api)
{
    // The api argument counts just for the call that creates the window; later calls get the
    // existing window with the api it was built with. Once that window is destroyed the QPointer
    // reads null and the next call builds a new one.
    if (!g_instance) {
        g_instance = new RzdjFrm(api ? *api : Protocol());
        UnloadWhenOperatorLeaves(g_instance);
    }
    return *g_instance;
}

// Lets a caller ask whether the window exists without creating it, which Instance would do.
bool RzdjFrm::Loaded() { return !g_instance.isNull(); }

RzdjFrm::RzdjFrm(ProtocolApi& api, QWidget* parent) : QWidget(parent, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("RzdjFrm"));
    setWindowTitle(kCaption);
    // Both buffers must be in place before Form_Load, because its refreshFolios call reaches
    // buffer(), and at() throws for an owner that has no entry.
    m_buffers.emplace(RegistrationOwner::CheckIn, RegistrationBuffer(RegistrationOwner::CheckIn));
    m_buffers.emplace(RegistrationOwner::RoomChange, RegistrationBuffer(RegistrationOwner::RoomChange));
    buildWindow();
    Form_Load();
}

RzdjFrm::~RzdjFrm() = default;

// The widgets are created without a parent and join the window when their layouts are installed.
// The signals are connected here, before Form_Load, so the texts set there already run the change
// handlers.
void RzdjFrm::buildWindow()
{
    Grxx = new QGroupBox(QStringLiteral("个人信息"));
    Grxx->setObjectName(QStringLiteral("Grxx"));
    Krxm = Line(QStringLiteral("Krxm"));
    Krxb = Combo(QStringLiteral("Krxb"));
    Krxb->addItems({QStringLiteral("女"), QStringLiteral("男")});
    Krxb->setCurrentText(QStringLiteral("男"));
    Krnl = Line(QStringLiteral("Krnl"));
    Zjzl = Combo(QStringLiteral("Zjzl"));
    Zjhm = Line(QStringLiteral("Zjhm"));
    Hmws = Line(QStringLiteral("Hmws"));
    Hmws->setReadOnly(true);
    Hkszd = Line(QStringLiteral("Hkszd"));
    Jzh = Combo(QStringLiteral("Jzh"));
    Ffkr = new QCheckBox(QStringLiteral("结账付费客人"));
    Ffkr->setObjectName(QStringLiteral("Ffkr"));
    JzhOwner = Line(QStringLiteral("JzhOwner"));
    JzhOwner->setReadOnly(true);
    // Read, and copied when needed, but no stop on the way through the form.
    JzhOwner->setFocusPolicy(Qt::ClickFocus);
    auto* personal = new QGridLayout(Grxx);
    personal->addWidget(Caption(QStringLiteral("Label1"), QStringLiteral("客人姓名")), 0, 0);
    personal->addWidget(Krxm, 0, 1);
    personal->addWidget(Caption(QStringLiteral("Label2"), QStringLiteral("客人性别")), 0, 2);
    personal->addWidget(Krxb, 0, 3);
    personal->addWidget(Caption(QStringLiteral("Label3"), QStringLiteral("年龄")), 0, 4);
    personal->addWidget(Krnl, 0, 5);
    personal->addWidget(Caption(QStringLiteral("Label4"), QStringLiteral("证件种类")), 1, 0);
    personal->addWidget(Zjzl, 1, 1);
    personal->addWidget(Caption(QStringLiteral("Label5"), QStringLiteral("证件号码")), 1, 2);
    personal->addWidget(Zjhm, 1, 3);
    personal->addWidget(Hmws, 1, 4);
    personal->addWidget(Caption(QStringLiteral("Label9"), QStringLiteral("户口所在地")), 2, 0);
    personal->addWidget(Hkszd, 2, 1, 1, 3);
    personal->addWidget(Caption(QStringLiteral("Label8"), QStringLiteral("结帐号")), 3, 0);
    personal->addWidget(Jzh, 3, 1);
    personal->addWidget(Ffkr, 3, 2, 1, 2);
    personal->addWidget(JzhOwner, 3, 4, 1, 2);

    Lxxx = new QGroupBox(QStringLiteral("旅行信息"));
    Lxxx->setObjectName(QStringLiteral("Lxxx"));
    Gzdw = Line(QStringLiteral("Gzdw"));
    Gzzw = Combo(QStringLiteral("Gzzw"));
    Gzzw->setCurrentText(QStringLiteral("干部"));
    Zhcl = Combo(QStringLiteral("Zhcl"));
    Whcq = Combo(QStringLiteral("Whcq"));
    Tlsy = Combo(QStringLiteral("Tlsy"));
    Tlsy->setCurrentText(QStringLiteral("公务旅行"));
    Jddw = Combo(QStringLiteral("Jddw"));
    auto* travel = new QGridLayout(Lxxx);
    travel->addWidget(Caption(QStringLiteral("Label6"), QStringLiteral("工作单位")), 0, 0);
    travel->addWidget(Gzdw, 0, 1, 1, 3);
    travel->addWidget(Caption(QStringLiteral("Label7"), QStringLiteral("职务")), 1, 0);
    travel->addWidget(Gzzw, 1, 1);
    travel->addWidget(Caption(QStringLiteral("Label15"), QStringLiteral("停留事由")), 1, 2);
    travel->addWidget(Tlsy, 1, 3);
    travel->addWidget(Caption(QStringLiteral("Label10"), QStringLiteral("自何处来")), 2, 0);
    travel->addWidget(Zhcl, 2, 1);
    travel->addWidget(Caption(QStringLiteral("Label11"), QStringLiteral("往何处去")), 2, 2);
    travel->addWidget(Whcq, 2, 3);
    travel->addWidget(Caption(QStringLiteral("Label16"), QStringLiteral("接待单位")), 3, 0);
    travel->addWidget(Jddw, 3, 1, 1, 3);

    Rzxx = new QGroupBox(QStringLiteral("入住信息"));
    Rzxx->setObjectName(QStringLiteral("Rzxx"));
    Fh = Line(QStringLiteral("Fh"));
    Fh->setReadOnly(true);
    Krh = Line(QStringLiteral("Krh"));
    Krh->setReadOnly(true);
    Cwh = Line(QStringLiteral("Cwh"));
    Cwh->setReadOnly(true);
    Ft = Combo(QStringLiteral("Ft"));
    Skhz = new QCheckBox(QStringLiteral("散客合住"));
    Skhz->setObjectName(QStringLiteral("Skhz"));
    Kflx = Line(QStringLiteral("Kflx"));
    Kflx->setReadOnly(true);
    Fjzl = Combo(QStringLiteral("Fjzl"));
    Qrfj = Combo(QStringLiteral("Qrfj"));
    Tssm = Combo(QStringLiteral("Tssm"));
    Rzrq = Date(QStringLiteral("Rzrq"));
    Rzsj = Line(QStringLiteral("Rzsj"));
    Rzsj->setText(QStringLiteral("00:00"));
    Yjld = Date(QStringLiteral("Yjld"));
    auto* stay = new QGridLayout(Rzxx);
    stay->addWidget(Caption(QStringLiteral("Label17"), QStringLiteral("入住房号")), 0, 0);
    stay->addWidget(Fh, 0, 1);
    stay->addWidget(Caption(QStringLiteral("Label21"), QStringLiteral("客人")), 0, 2);
    stay->addWidget(Krh, 0, 3);
    stay->addWidget(Caption(QStringLiteral("Label20"), QStringLiteral("床号")), 0, 4);
    stay->addWidget(Cwh, 0, 5);
    stay->addWidget(Caption(QStringLiteral("Label19"), QStringLiteral("房态")), 1, 0);
    stay->addWidget(Ft, 1, 1);
    stay->addWidget(Skhz, 1, 2, 1, 2);
    stay->addWidget(Caption(QStringLiteral("Label23"), QStringLiteral("客房类型")), 1, 4);
    stay->addWidget(Kflx, 1, 5);
    stay->addWidget(Caption(QStringLiteral("Label22"), QStringLiteral("房价种类")), 2, 0);
    stay->addWidget(Fjzl, 2, 1);
    stay->addWidget(Caption(QStringLiteral("Label24"), QStringLiteral("确认房价")), 2, 2);
    stay->addWidget(Qrfj, 2, 3);
    stay->addWidget(Caption(QStringLiteral("Label12"), QStringLiteral("特殊说明")), 3, 0);
    stay->addWidget(Tssm, 3, 1, 1, 5);
    stay->addWidget(Caption(QStringLiteral("Label13"), QStringLiteral("入住时间")), 4, 0);
    stay->addWidget(Rzrq, 4, 1);
    stay->addWidget(Rzsj, 4, 2);
    stay->addWidget(Caption(QStringLiteral("Label14"), QStringLiteral("预计离开时间")), 4, 3);
    stay->addWidget(Yjld, 4, 4);

    // Builds one photo panel and hands its parts back through the three pointer references, which
    // are the window's own members. The caller passes picture, file box and button in that order,
    // then the texts and object names.
    const auto photoFrame = [](const QString& name, const QString& caption, QLabel*& image, QLineEdit*& file,
                               ImageButton*& take, const QString& takeName, const QString& tip,
                               const QString& shape, const QString& imageName, const QString& fileName) {
        auto* frame = new QGroupBox(caption);
        frame->setObjectName(name);
        image = new QLabel;
        image->setObjectName(imageName);
        // showPhoto scales to the label's current size, so the size is fixed here and doesn't
        // depend on the layout having run. A 400 by 300 picture becomes 120 by 90 inside it.
        image->setFixedSize(120, 150);
        image->setAlignment(Qt::AlignCenter);
        auto* border = new QFrame;
        border->setObjectName(shape);
        border->setFrameShape(QFrame::Box);
        auto* borderLayout = new QVBoxLayout(border);
        borderLayout->setContentsMargins(1, 1, 1, 1);
        borderLayout->addWidget(image);
        file = Line(fileName);
        file->setReadOnly(true);
        take = Button(takeName, QStyle::SP_DialogOpenButton, tip);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(border);
        auto* row = new QHBoxLayout;
        row->addWidget(file);
        row->addWidget(take);
        layout->addLayout(row);
        return frame;
    };
    RxzpFrm = photoFrame(QStringLiteral("RxzpFrm"), QStringLiteral("人像照片"), imgKr, Rxzp, Rxpz,
                         QStringLiteral("Rxpz"), QStringLiteral("扫描或实时拍摄客人照片"), QStringLiteral("Shape2"),
                         QStringLiteral("imgKr"), QStringLiteral("Rxzp"));
    Zjzpfrm = photoFrame(QStringLiteral("Zjzpfrm"), QStringLiteral("证件照片"), imgZj, Zjzp, Zjpz,
                         QStringLiteral("Zjpz"), QStringLiteral("扫描或拍摄客人身份证件照片"),
                         QStringLiteral("Shape1"), QStringLiteral("imgZj"), QStringLiteral("Zjzp"));

    Jd = Line(QStringLiteral("Jd"));
    LastR = Button(QStringLiteral("LastR"), QStyle::SP_MediaSeekBackward, QStringLiteral("输入上一间客房客人信息"));
    NextR = Button(QStringLiteral("NextR"), QStyle::SP_MediaSeekForward, QStringLiteral("输入下一间客房客人信息"));
    LastC = Button(QStringLiteral("LastC"), QStyle::SP_ArrowBack, QStringLiteral("输入本客房上一位客人信息"));
    NextC = Button(QStringLiteral("NextC"), QStyle::SP_ArrowForward, QStringLiteral("输入本客房下一位客人信息"));
    KsCmd = Button(QStringLiteral("KsCmd"), QStyle::SP_BrowserReload,
                   QStringLiteral("快速登记，部分信息以后再输入,所有客人的信息复制第一位客人的情况"));
    PasteKr = Button(QStringLiteral("PasteKr"), QStyle::SP_DialogSaveButton,
                     QStringLiteral("复制保存客人信息，供粘贴时使用"));
    CopyKr = Button(QStringLiteral("CopyKr"), QStyle::SP_FileDialogContentsView, QStringLiteral("复制粘贴客人信息"));
    ExitCmd = Button(QStringLiteral("ExitCmd"), QStyle::SP_DialogOkButton, QStringLiteral("完成登记"));
    Rptr = new QLabel;
    Rptr->setObjectName(QStringLiteral("Rptr"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Caption(QStringLiteral("Label18"), QStringLiteral("接待")));
    buttons->addWidget(Jd);
    buttons->addWidget(Rptr);
    // The casts give the list one element type, since it mixes nothing but derived pointers. Its
    // order is the order on screen: room back, guest back, guest forward, room forward, then the
    // commands.
    for (QWidget* w : {static_cast<QWidget*>(LastR), static_cast<QWidget*>(LastC), static_cast<QWidget*>(NextC),
                       static_cast<QWidget*>(NextR), static_cast<QWidget*>(KsCmd), static_cast<QWidget*>(PasteKr),
                       static_cast<QWidget*>(CopyKr), static_cast<QWidget*>(ExitCmd)})
        buttons->addWidget(w);

    auto* left = new QVBoxLayout;
    left->addWidget(Grxx);
    left->addWidget(Lxxx);
    left->addWidget(Rzxx);
    auto* right = new QVBoxLayout;
    right->addWidget(RxzpFrm);
    right->addWidget(Zjzpfrm);
    right->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body);
    main->addLayout(buttons);

    // A value set by code runs the same handling as typing.
    connect(Kflx, &QLineEdit::textChanged, this, &RzdjFrm::Kflx_Change);
    connect(Fjzl, &QComboBox::currentTextChanged, this, &RzdjFrm::Fjzl_Change);
    // Choosing the entry that already stands sends no text change, but activated still fires. That
    // lets the clerk pick the same price kind again to bring its list price back after typing
    // another one.
    connect(Fjzl, qOverload<int>(&QComboBox::activated), this, &RzdjFrm::Fjzl_Change);
    // Ft and Skhz set each other through these two connections. The exchange ends because a check
    // box set to the state it already has emits nothing: ticking Skhz changes Ft, Ft_Change ticks
    // Skhz again, and no further signal follows.
    connect(Ft, &QComboBox::currentTextChanged, this, &RzdjFrm::Ft_Change);
    connect(Skhz, &QCheckBox::toggled, this, &RzdjFrm::Skhz_Click);
    connect(Ffkr, &QCheckBox::toggled, this, &RzdjFrm::Ffkr_Click);
    // Typing or choosing a number looks up who pays on it. The flag holds this back while
    // refreshFolios and SetForm change the box several times in a row; SetForm then makes one
    // lookup at its end.
    connect(Jzh, &QComboBox::currentTextChanged, this, [this] {
        if (!m_showingGuest)
            showFolioOwner(false);
    });
    // Full-width digits from an input method are folded to plain ones, since the number is later
    // measured and parsed. For U+FF12 the sum is 0xFF12 - 0xFF10 + '0', which is '2'.
    connect(Zjhm, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString half = text;
        for (QChar& c : half)
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
                c = QChar(c.unicode() - 0xFF10 + '0');
        if (half != text) {
            // setText moves the cursor to the end, so its place is saved and put back. It also
            // runs this handler again with the folded text, and that inner run updates the length
            // in Hmws, hence the return below.
            const int cursor = Zjhm->cursorPosition();
            Zjhm->setText(half);
            Zjhm->setCursorPosition(cursor);
            return;
        }
        Hmws->setText(QString::number(text.size()));
    });
    connect(LastC, &QToolButton::clicked, this, &RzdjFrm::LastC_Click);
    connect(NextC, &QToolButton::clicked, this, &RzdjFrm::NextC_Click);
    connect(LastR, &QToolButton::clicked, this, &RzdjFrm::LastR_Click);
    connect(NextR, &QToolButton::clicked, this, &RzdjFrm::NextR_Click);
    connect(ExitCmd, &QToolButton::clicked, this, &RzdjFrm::ExitCmd_Click);
    connect(Zjpz, &QToolButton::clicked, this, &RzdjFrm::Zjpz_Click);
    connect(Rxpz, &QToolButton::clicked, this, &RzdjFrm::Rxpz_Click);
    connect(PasteKr, &QToolButton::clicked, this, &RzdjFrm::PasteKr_Click);
    connect(CopyKr, &QToolButton::clicked, this, &RzdjFrm::CopyKr_Click);
    connect(KsCmd, &QToolButton::clicked, this, &RzdjFrm::KsCmd_Click);

    // Comes last because findChildren sees just the widgets that the layouts have already brought
    // into the window. A widget added after this loop gets none of the key and focus handling in
    // eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void RzdjFrm::Form_Load()
{
    // TakeShownGuest refuses while this is set, so no guest is taken from the form while its lists
    // are half filled.
    m_busy = true;
    const QString db = CategoryDatabase();
    load_ParaList(m_api, Zhcl, db, QStringLiteral("省市名称"));
    load_ParaList(m_api, Whcq, db, QStringLiteral("省市名称"));
    load_ParaList(m_api, Gzzw, db, QStringLiteral("职务职称"));
    load_ParaList(m_api, Zjzl, db, QStringLiteral("证件名称"));
    load_ParaList(m_api, Tlsy, db, QStringLiteral("停留事由"));
    load_ParaList(m_api, Tssm, db, QStringLiteral("注释选择"));
    // Filling a list selects its first entry; the design-time texts stand.
    Zjzl->setCurrentText(kResidentCard);
    Gzzw->setCurrentText(QStringLiteral("干部"));
    Tlsy->setCurrentText(QStringLiteral("公务旅行"));
    // Filling selected the first entry in these lists too. They are blanked so that a place or
    // remark nobody chose is not stored with the guest.
    Zhcl->setCurrentText(QString());
    Whcq->setCurrentText(QString());
    Tssm->setCurrentText(QString());
    m_busy = false;

    setArrivalNow();
    // The signed-in user is the default receptionist; a guest block that already names one
    // replaces it in SetForm.
    Jd->setText(CurrentLogin().UserName());
    refreshFolios();
}

void RzdjFrm::setArrivalNow()
{
    // The clock is read once, so date and time belong to the same moment. Two readings around
    // midnight could pair the old date with 00:00 and put the arrival a day too early.
    const QDateTime now = Clock().now();
    Rzrq->setDate(now.date());
    Rzsj->setText(now.toString(QStringLiteral("HH:mm")));
    Yjld->setDate(now.date().addDays(1));
}

void RzdjFrm::refreshFolios()
{
    // The open folios as the register holds them now. A folio carried over
    // from an earlier registration stays only while it is still open (or
    // belongs to this registration): a settled folio must take no guest.
    const QString carried = tavo::TrimBlanks(Jzh->currentText());
    bool answered = true;
    const QStringList open = FolioRegister().LoadJzhQd(&answered);
    // The owner is told once the guest is shown, not for each step here.
    m_showingGuest = true;
    // Clearing the box also clears its text, which is why the carried number was read first.
    // Adding the items then selects the first open folio, so the text has to be set afterwards
    // even when it is to be empty.
    Jzh->clear();
    Jzh->addItems(open);
    // A register that could not be read says nothing of the carried folio:
    // it stays (the commit asks where it stands before it takes a guest).
    const bool keep = !answered || open.contains(carried) || buffer().folioNumbers().contains(carried);
    Jzh->setCurrentText(keep ? carried : QString());
    m_showingGuest = false;
}

// The buffer of the owner now using the window. Code that works through it depends on m_owner, so
// OpenRegistration switches the owner before it stores the text.
RegistrationBuffer& RzdjFrm::buffer() { return m_buffers.at(m_owner); }

bool RzdjFrm::OpenRegistration(RegistrationOwner owner, const QString& text, RegistrationMode mode,
                               QWidget* ownerWindow)
{
    // A visible window belongs to the driver that opened it, and another owner is turned away with
    // a message. The same owner may open again while it is visible; the new text then replaces the
    // buffer's content.
    if (isVisible() && owner != m_owner) {
        Messages().showMessage(kBusyText, kBusyTitle);
        return false;
    }
    m_owner = owner;
    buffer().setText(text);
    // Filled only while empty: a list whose read got no answer is read again
    // at the next opening.
    const QPointer<RzdjFrm> self(this);
    // The window can be destroyed while the list is being read. The result therefore waits in a
    // local variable, and no member is touched until the guard has been tested.
    const bool statusesRead = load_ParaList(m_api, Ft, CategoryDatabase(), QStringLiteral("入住房态"));
    if (!self)
        return false;
    m_statusesRead = statusesRead;
    // Guests registered now arrive now: the clock of an earlier use would
    // become their arrival, which decides the fee bands and the first audit.
    setArrivalNow();
    refreshFolios();

    // Must be set before SetForm, whose closing call to showFolioOwner depends on the mode.
    m_mode = mode;
    const bool roomChange = mode == RegistrationMode::RoomChange;
    const bool rooms = mode == RegistrationMode::CheckInRooms;
    JzhOwner->setVisible(!roomChange);
    // Check-in shows these buttons in both of its modes but enables them only for CheckInRooms.
    // Room change hides them.
    for (ImageButton* b : {NextR, LastR, KsCmd}) {
        b->setVisible(!roomChange);
        b->setEnabled(rooms);
    }
    // A room change leaves the guest's identity, travel details and photos alone, so just the stay
    // panel remains open to input.
    for (QGroupBox* panel : {Grxx, Lxxx, Zjzpfrm, RxzpFrm})
        panel->setEnabled(!roomChange);
    PasteKr->setEnabled(!roomChange);
    // Disabled at each opening until PasteKr is pressed, even if guest data from an earlier
    // registration is still held.
    CopyKr->setEnabled(false);

    // Does nothing if the buffer holds no first guest in room one; the boxes then keep what they
    // showed before.
    SetForm(1, 1);
    // The form outlives its drivers, so it is not parented to them.
    m_driverWindow = ownerWindow;
    show();
    raise();
    if (!m_statusesRead)
        Messages().showMessage(kStatusesUnread, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                               tavo::ui::MsgIcon::None, this);
    return true;
}

// The text as last written to the buffer. Values still being typed are missing until UpdateRec has
// run, through navigation, closing or TakeShownGuest.
QString RzdjFrm::Registration(RegistrationOwner owner) const { return m_buffers.at(owner).text(); }

void RzdjFrm::SetRegistration(RegistrationOwner owner, const QString& text)
{
    // Replaces the buffer alone; the boxes on screen are not reloaded. TakeShownGuest compares the
    // shown room with the buffer for this reason.
    m_buffers.at(owner).setText(text);
    // A registration done with: its numbers are folios now, and a later
    // registration carrying one joins that folio.
    if (text.isEmpty()) {
        m_made[owner].clear();
        m_claimed[owner].clear();
    }
}

void RzdjFrm::ClearRegistration(RegistrationOwner owner)
{
    // Clears the buffer together with the made and claimed numbers. Numbers left behind would
    // count again as soon as a later registration carried one of them.
    m_buffers.at(owner).clear();
    m_made[owner].clear();
    m_claimed[owner].clear();
}

QSet<QString> RzdjFrm::ClaimedFolios(RegistrationOwner owner) const
{
    const auto claimed = m_claimed.find(owner);
    if (claimed == m_claimed.end())
        return {};
    // The intersection drops claimed numbers that no guest in the buffer carries now. With A and B
    // claimed and B and C in the buffer, the result is B.
    return claimed->second & m_buffers.at(owner).folioNumbers();
}

void RzdjFrm::FoliosClaimed(RegistrationOwner owner, const QSet<QString>& claimed)
{
    // Adds to what was claimed earlier, so a driver may report its claims in several calls.
    m_claimed[owner] |= claimed;
}

QSet<QString> RzdjFrm::MadeFolios(RegistrationOwner owner) const
{
    const auto made = m_made.find(owner);
    if (made == m_made.end())
        return {};
    // newFolio records a number when it is made, before anyone knows whether it will be used.
    // Numbers that were typed over or replaced since then are not in the buffer and fall out here.
    return made->second & m_buffers.at(owner).folioNumbers();
}

void RzdjFrm::FoliosRenumbered(RegistrationOwner owner, const QList<QPair<QString, QString>>& renumbered)
{
    // Changes the made numbers and the box on screen, not the buffer's text. The box must follow,
    // or the next UpdateRec would write the old number back into the guest's block. The new number
    // does not join the made ones.
    for (const auto& [from, to] : renumbered) {
        m_made[owner].remove(from);
        if (owner == m_owner && tavo::TrimBlanks(Jzh->currentText()) == from)
            Jzh->setCurrentText(to);
    }
}

void RzdjFrm::setCombo(QComboBox* box, const QString& text) { box->setCurrentText(text); }

QString RzdjFrm::newFolio()
{
    // A free number must differ from those in this registration and from the items of the folio
    // box. The second group is as fresh as the last refreshFolios.
    QSet<QString> taken = m_buffers.at(m_owner).folioNumbers();
    for (int i = 0; i < Jzh->count(); ++i)
        taken.insert(Jzh->itemText(i));
    const QString number = FolioNumber::makeFree(Clock().now(), taken);
    m_made[m_owner].insert(number);
    return number;
}

void RzdjFrm::showPhoto(QLabel* image, const QString& storedName)
{
    // A name that refers to no file clears the picture, so the previous
    // guest's photo is never shown for this one.
    const QString path = storedName.isEmpty() ? QString() : LocalPhotoPath(storedName);
    // A missing file and a file that is no readable image both end as a null pixmap, so one test
    // below covers them.
    const QPixmap picture = path.isEmpty() || !QFileInfo::exists(path) ? QPixmap() : QPixmap(path);
    if (picture.isNull())
        image->clear();
    else
        image->setPixmap(picture.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Shows the guest at this position, or changes nothing if the buffer has none there. The forward
// buttons rely on that: on guest 2 of 2, NextC asks for guest 3, the call returns, and guest 2
// stays shown with m_pos unchanged.
void RzdjFrm::SetForm(int room, int guest)
{
    const RegistrationBuffer& buf = buffer();
    if (!buf.hasGuest({room, guest}))
        return;
    const QString block = buf.guestBlock(room, guest);
    m_pos = {room, guest};
    Rptr->setText(m_pos.text());
    // Stays on until the fields are complete. It limits the folio lookup to the one at the end,
    // and TakeShownGuest refuses meanwhile, because the boxes hold a mixture of two guests.
    m_showingGuest = true;
    const auto field = [&block](const char16_t* tag) { return GetTagValue(block, QString::fromUtf16(tag)); };
    // The kept variants leave the box as it is when the block has no value, so a guest inherits
    // what the one before him showed. A second guest without an employer appears with the first
    // one's, and UpdateRec then stores it for him. Fields that must not carry over, such as name
    // and document number, are set directly.
    const auto kept = [&](QLineEdit* box, const char16_t* tag) {
        const QString v = field(tag);
        if (!v.isEmpty())
            box->setText(v);
    };
    const auto keptCombo = [&](QComboBox* box, const char16_t* tag) {
        const QString v = field(tag);
        if (!v.isEmpty())
            box->setCurrentText(v);
    };
    // An absent or unreadable date parses as invalid and leaves the box alone. For the first guest
    // shown that means the date setArrivalNow put there.
    const auto keptDate = [&](QDateEdit* box, const char16_t* tag) {
        const QDate d = QDate::fromString(field(tag), kDateFormat);
        if (d.isValid())
            box->setDate(d);
    };

    Fh->setText(buf.roomName(room));
    Krxm->setText(field(u"客人姓名"));
    Cwh->setText(field(u"床位"));
    // Derived from the bed text as a whole number; the conversion cuts a fraction off, so 2.5
    // would show as 2.
    Krh->setText(QString::number(qint64(tavo::Val(Cwh->text()))));
    Tssm->setCurrentText(field(u"特殊说明"));
    Zjzp->setText(field(u"证件照片"));
    showPhoto(imgZj, Zjzp->text());
    Rxzp->setText(field(u"人像照片"));
    showPhoto(imgKr, Rxzp->text());
    Zjhm->setText(field(u"证件号码"));
    Zjzl->setCurrentText(field(u"证件种类"));
    Krxb->setCurrentText(field(u"性别"));
    Krnl->setText(field(u"年龄"));
    Hkszd->setText(field(u"户口所在地"));
    // Set before the room status on purpose. Ticking the box runs Skhz_Click, which may choose a
    // status itself, and the stored status set further down then replaces that choice.
    Skhz->setChecked(tavo::Val(field(u"散住")) != 0);
    // Must come before the folio number. Ticking from clear runs Ffkr_Click, which puts a new
    // number into Jzh, and the stored number in the next line overwrites it. In the other order a
    // paying guest would lose his folio.
    Ffkr->setChecked(tavo::Val(field(u"付费客人")) != 0);
    keptCombo(Jzh, u"结账号");
    // Neither the block nor the guest before gave a number, so this guest opens a folio and pays
    // on it. If the box was clear, ticking it runs Ffkr_Click and sets a number again; what stands
    // in Jzh at UpdateRec is what gets stored.
    if (Jzh->currentText().isEmpty()) {
        Jzh->setCurrentText(newFolio());
        Ffkr->setChecked(true);
    }
    kept(Gzdw, u"工作单位");
    keptCombo(Jddw, u"接待单位");
    kept(Rzsj, u"入住时间");
    Rzsj->setText(NormaliseCheckInTime(Rzsj->text(), Clock().now().time()));
    keptDate(Rzrq, u"入住日期");
    keptDate(Yjld, u"预计离店");
    keptCombo(Zhcl, u"自何处来");
    keptCombo(Whcq, u"往何处去");
    keptCombo(Tlsy, u"停留事由");
    keptCombo(Gzzw, u"职务");
    kept(Jd, u"接待");
    keptCombo(Ft, u"房态");
    // The default stands only beside a list that was read: an unread list
    // leaves the status to be chosen, and the check refuses it empty.
    if (Ft->currentText().isEmpty() && m_statusesRead)
        Ft->setCurrentText(QStringLiteral("包房"));
    // An unchanged status sends no signal, so Ft_Change can't be relied on here. If the guest
    // before had the same shared status and this block unticked Skhz above, the box is ticked
    // again by this line.
    if (Ft->currentText().contains(QStringLiteral("散")))
        Skhz->setChecked(true);
    const QString type = field(u"客房类型");
    const bool sameType = Kflx->text() == type;
    Kflx->setText(type);
    // The same type sends no change: prices that could not be read are read
    // again all the same.
    if (sameType && m_pricesUnread)
        Kflx_Change();
    // The kind goes before the price, because a changed kind puts its list price into Qrfj. With a
    // list price of 280 and a confirmed price of 250, the box shows 280 for a moment and ends on
    // 250. Both must follow the room type, whose handler empties the two lists.
    keptCombo(Fjzl, u"房价种类");
    keptCombo(Qrfj, u"确认房价");
    m_showingGuest = false;
    // Forced, because the answer can depend on the position as well as the number: the same folio
    // on the next guest may have another guest of this registration as its payer.
    showFolioOwner(true);
}

void RzdjFrm::showFolioOwner(bool fresh)
{
    // The owner box is hidden during a room change. Forgetting the last number makes the next
    // check-in look it up anew.
    if (m_mode == RegistrationMode::RoomChange) {
        JzhOwner->clear();
        m_ownerOf.clear();
        return;
    }
    const QString folio = tavo::TrimBlanks(Jzh->currentText());
    if (!fresh && folio == m_ownerOf)
        return;
    // Noted before the register is asked, so a change signal for the same number during the wait
    // does not ask again. A failed read is likewise not repeated until the number changes or
    // SetForm forces it.
    m_ownerOf = folio;
    // Covers the empty box and half-typed numbers, so the server is not asked at each keystroke.
    if (!FolioNumber::valid(folio)) {
        JzhOwner->clear();
        return;
    }
    const QPointer<RzdjFrm> self(this);
    FolioOwner owner = ReadFolioOwner(m_api, folio);
    if (!self)
        return;
    // The number may have changed while the register answered.
    if (tavo::TrimBlanks(Jzh->currentText()) != folio)
        return;
    // The register knows nothing yet of a folio made during this registration. If guest 2 is given
    // the number just made for guest 1, the payer can be found only in the buffer.
    if (owner.outcome == FolioOwner::Outcome::NotFound)
        owner = RegistrationFolioOwner(buffer(), folio, m_pos);
    switch (owner.outcome) {
    case FolioOwner::Outcome::Failed:
        JzhOwner->setText(kOwnerUnread);
        break;
    case FolioOwner::Outcome::NotFound:
        // A folio of its own for the guest shown.
        JzhOwner->clear();
        break;
    case FolioOwner::Outcome::Found: {
        // A folio without a named payer in room 301 reads "付费客人：无  房间：301"; without a room the
        // second part is left out.
        QString text = QStringLiteral("付费客人：") + (owner.guest.isEmpty() ? QStringLiteral("无") : owner.guest);
        if (!owner.room.isEmpty())
            text += QStringLiteral("  房间：") + owner.room;
        JzhOwner->setText(text);
        break;
    }
    }
    // A text longer than the box would otherwise show its end; this brings the payer's name into
    // view.
    JzhOwner->setCursorPosition(0);
}

GuestValues RzdjFrm::screenValues() const
{
    const auto trimmed = [](const QString& text) { return tavo::TrimSpaces(text); };
    // An empty price must stay empty, so that a missing price is not turned into an amount by the
    // formatting below.
    const QString price = trimmed(Qrfj->currentText());
    GuestValues v;
    v.insert(QStringLiteral("房间号"), Fh->text());
    v.insert(QStringLiteral("客人姓名"), trimmed(Krxm->text()));
    v.insert(QStringLiteral("结账号"), trimmed(Jzh->currentText()));
    v.insert(QStringLiteral("床位"), Cwh->text());
    v.insert(QStringLiteral("特殊说明"), Tssm->currentText());
    v.insert(QStringLiteral("证件照片"), Zjzp->text());
    v.insert(QStringLiteral("人像照片"), Rxzp->text());
    v.insert(QStringLiteral("证件号码"), trimmed(Zjhm->text()));
    v.insert(QStringLiteral("证件种类"), trimmed(Zjzl->currentText()));
    v.insert(QStringLiteral("性别"), Krxb->currentText());
    v.insert(QStringLiteral("年龄"), Krnl->text());
    v.insert(QStringLiteral("户口所在地"), Hkszd->text());
    // Both check boxes are stored as "1" or "0"; SetForm reads them back as numbers and treats
    // anything but zero as ticked.
    v.insert(QStringLiteral("散住"), Skhz->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    v.insert(QStringLiteral("付费客人"), Ffkr->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    v.insert(QStringLiteral("工作单位"), Gzdw->text());
    v.insert(QStringLiteral("接待单位"), Jddw->currentText());
    // Normalised here as well as on leaving the box, because a guest can be stored while the
    // cursor is still in it. SetForm applies the same rule to what it shows.
    v.insert(QStringLiteral("入住时间"), NormaliseCheckInTime(Rzsj->text(), Clock().now().time()));
    v.insert(QStringLiteral("入住日期"), Rzrq->date().toString(kDateFormat));
    v.insert(QStringLiteral("预计离店"), Yjld->date().toString(kDateFormat));
    v.insert(QStringLiteral("自何处来"), Zhcl->currentText());
    v.insert(QStringLiteral("往何处去"), Whcq->currentText());
    v.insert(QStringLiteral("停留事由"), Tlsy->currentText());
    v.insert(QStringLiteral("职务"), Gzzw->currentText());
    v.insert(QStringLiteral("接待"), Jd->text());
    v.insert(QStringLiteral("房态"), trimmed(Ft->currentText()));
    v.insert(QStringLiteral("客房类型"), Kflx->text());
    v.insert(QStringLiteral("房价种类"), Fjzl->currentText());
    // Stored prices are numbers the folios can read.
    v.insert(QStringLiteral("确认房价"), price.isEmpty() ? QString() : tavo::FormatMoney(price));
    return v;
}

// Stores the shown values without checking them; callers decide whether incomplete ones may pass.
// It does nothing when the buffer has no room or guest name at the current position, and that test
// looks at the buffer, not at the name box.
void RzdjFrm::UpdateRec()
{
    RegistrationBuffer& buf = buffer();
    if (buf.roomName(m_pos.room).isEmpty() || buf.guestName(m_pos.room, m_pos.guest).isEmpty())
        return;
    const QString price = tavo::TrimSpaces(Qrfj->currentText());
    if (!price.isEmpty())
        Qrfj->setCurrentText(tavo::FormatMoney(price));
    // Starts from the block as it stands and lays the screen's fields over it, rather than
    // composing a new block.
    buf.setGuestBlock(m_pos, WriteGuestFields(buf.guestBlock(m_pos.room, m_pos.guest), screenValues()));
}

// Lets the driver store the guest on screen without closing the window. False means the buffer was
// not changed. The driver must pass the same window pointer that it gave to OpenRegistration, and
// a null pointer is refused.
bool RzdjFrm::TakeShownGuest(RegistrationOwner owner, const QWidget* driverWindow)
{
    if (!isVisible() || owner != m_owner || m_mode == RegistrationMode::RoomChange || driverWindow == nullptr ||
        m_driverWindow != driverWindow || m_busy || m_showingGuest)
        return false;
    // A buffer pruned or replaced since the guest was shown may hold another
    // room at his position: he is not written over it.
    const RegistrationBuffer& buf = buffer();
    if (buf.roomName(m_pos.room).isEmpty() || buf.roomName(m_pos.room) != Fh->text() ||
        buf.guestName(m_pos.room, m_pos.guest).isEmpty())
        return false;
    // Runs after the position tests because it is more than a test: it trims boxes and fills in
    // age and sex, which should not happen for a guest who will be refused.
    if (testFormKrJbxxFail() != 0)
        return false;
    UpdateRec();
    return true;
}

// Returns zero for a complete guest, otherwise one bit for each thing missing; it goes on after
// the first, so several bits can be set. It also changes the form: texts are trimmed, an ill-sized
// folio number is removed, and a resident number supplies further fields.
GuestCheckMask RzdjFrm::testFormKrJbxxFail()
{
    const auto trim = [](QLineEdit* box) {
        box->setText(tavo::TrimSpaces(box->text()));
        return box->text();
    };
    const auto trimCombo = [](QComboBox* box) {
        box->setCurrentText(tavo::TrimSpaces(box->currentText()));
        return box->currentText();
    };
    GuestCheckMask mask = 0;
    if (trim(Krxm).isEmpty())
        mask |= GuestCheck::kName;
    const QString kind = trimCombo(Zjzl);
    if (kind.isEmpty())
        mask |= GuestCheck::kDocumentKind;
    const QString number = trim(Zjhm);
    // The number is tested for this kind of document alone. Another kind passes with whatever
    // number was typed, even none.
    if (kind == kResidentCard) {
        if (!HasResidentNumberLength(number)) {
            mask |= GuestCheck::kResidentNumber;
        } else {
            QString province, city, county, birth, age, sex;
            if (ParsePIN(number, province, city, county, birth, age, sex) != 0) {
                mask |= GuestCheck::kResidentNumber;
            } else {
                // A typed residence is respected and filled in just when empty, whereas age and
                // sex are overwritten with what the number says. Zjhm_Enter, by contrast, replaces
                // the residence too.
                if (Hkszd->text().isEmpty())
                    Hkszd->setText(province + QLatin1Char(',') + city + QLatin1Char(',') + county);
                Krnl->setText(age);
                Krxb->setCurrentText(sex);
            }
        }
    }
    // A number of the wrong length is removed, so it is reported as missing by the next test.
    // Clearing the box also runs the change handler, which empties the payer shown beside it.
    if (!FolioNumber::hasLength(trimCombo(Jzh)))
        Jzh->setCurrentText(QString());
    if (Jzh->currentText().isEmpty())
        mask |= GuestCheck::kFolio;
    if (trimCombo(Ft).isEmpty())
        mask |= GuestCheck::kRoomStatus;
    // Without the price table no price kind was offered: no price is taken
    // until it is read.
    if (trimCombo(Qrfj).isEmpty() || (m_pricesUnread && trimCombo(Fjzl).isEmpty()))
        mask |= GuestCheck::kPrice;
    return mask;
}

void RzdjFrm::LastC_Click()
{
    if (m_pos.guest <= 1)
        return;
    // Store first, then move: SetForm overwrites both the boxes and m_pos. Going back needs no
    // complete guest, so half-typed data is kept for later.
    UpdateRec();
    SetForm(m_pos.room, m_pos.guest - 1);
}

void RzdjFrm::NextC_Click()
{
    if (testFormKrJbxxFail() != 0) {
        Messages().showMessage(QStringLiteral("客人的主要信息不全，不能继续下一位"), kCheckTitle);
        return;
    }
    UpdateRec();
    // On the last guest of the room nothing further is shown, but his values have been stored by
    // the line above.
    SetForm(m_pos.room, m_pos.guest + 1);
}

void RzdjFrm::LastR_Click()
{
    if (m_pos.room < 2)
        return;
    UpdateRec();
    // Lands on the first guest of the room before, whichever guest was shown here.
    SetForm(m_pos.room - 1, 1);
}

void RzdjFrm::NextR_Click()
{
    const GuestCheckMask mask = testFormKrJbxxFail();
    // From a second or later guest the clerk may leave for the next room even if his data is
    // incomplete; what was typed for him is then not stored. From guest 1 the move is refused
    // until he is complete.
    if (m_pos.guest > 1) {
        if (mask == 0)
            UpdateRec();
        SetForm(m_pos.room + 1, 1);
        return;
    }
    if (mask != 0) {
        Messages().showMessage(QStringLiteral("第一个房间的客人都没有正确输入，不能输入下一个房间"), kCheckTitle);
        return;
    }
    UpdateRec();
    SetForm(m_pos.room + 1, 1);
}

void RzdjFrm::ExitCmd_Click() { close(); }

void RzdjFrm::closeEvent(QCloseEvent* event)
{
    // A hidden window accepts the close, so it doesn't hold up a close request that reaches it
    // while out of use.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // Ignored in advance because the window is hidden, not closed. The early return after a "no"
    // then simply leaves it open.
    event->ignore();
    // A complete guest is stored. An incomplete guest 1 of room 1 empties the buffer, so the
    // driver finds no registration. An incomplete guest elsewhere is left as the buffer last had
    // him, and the others stay.
    if (testFormKrJbxxFail() == 0) {
        UpdateRec();
    } else if (m_pos == GuestPosition{1, 1}) {
        // An incomplete first guest abandons the registration; ask first
        // when other guests were typed already.
        if (buffer().anyOtherNamedGuest(m_pos)) {
            const auto answer =
                Messages().showMessage(QStringLiteral("第一位客人信息不完整，关闭将放弃本次全部登记，确定吗？"),
                                       kCheckTitle, tavo::ui::MsgButtons::YesNo, tavo::ui::MsgIcon::Question, this);
            if (answer != tavo::ui::MsgAnswer::Yes)
                return;
        }
        buffer().clear();
    }
    hide();
}

bool RzdjFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Qrfj)
            Qrfj_LostFocus();
        else if (watched == Krnl)
            Krnl_LostFocus();
        else if (watched == Rzsj)
            Rzsj_LostFocus();
        else if (watched == Fjzl)
            Fjzl_Change();
    } else if (event->type() == QEvent::FocusIn) {
        // For the two combo boxes the event names the combo, but the text to select sits in its
        // inner line edit, so that is what gets picked.
        QLineEdit* box = nullptr;
        for (QLineEdit* line : {Gzdw, Hkszd, Krnl, Zjhm})
            if (watched == line)
                box = line;
        for (QComboBox* combo : {Jddw, Tssm})
            if (watched == combo)
                box = combo->lineEdit();
        // Selected once the focus has settled, so a click does not undo it.
        if (box)
            QTimer::singleShot(0, box, [box] {
                if (!box->text().isEmpty())
                    box->selectAll();
            });
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == Jzh) {
            // Swallows the space and the delete character so that neither reaches the folio
            // number.
            if (key->text() == QStringLiteral(" ") || key->text() == QString(QChar(127)))
                return true;
        } else if (watched == Krxm) {
            // Goes straight to the document number, past sex and age, because a resident number
            // fills those in.
            if (enter || key->key() == Qt::Key_Tab) {
                Zjhm->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                Krxm->clear();
                return true;
            }
        } else if (watched == Zjhm) {
            if (key->key() == Qt::Key_Escape) {
                Zjhm->clear();
                return true;
            }
            // Tab is caught along with Enter; left to Qt it would move the focus without the
            // number being read.
            if (enter || key->key() == Qt::Key_Tab) {
                Zjhm_Enter();
                return true;
            }
        } else if (enter) {
            // Enter moves on as Tab would.
            const QList<QObject*> family = {Gzdw, Gzzw, Tlsy, Tssm, Whcq, Zhcl, Jddw, Rzsj, Zjzp, Skhz, Rzrq, Yjld};
            for (QObject* member : family) {
                if (watched == member) {
                    focusNextChild();
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RzdjFrm::Kflx_Change()
{
    const QString type = Kflx->text();
    if (type.isEmpty())
        return;
    // The lists belong to the old room type and go before the new ones are known. If the table
    // can't be read or lacks the type, both stay empty instead of offering another type's prices.
    Fjzl->clear();
    Qrfj->clear();
    // A table whose earlier read got no answer is read again here.
    const QPointer<RzdjFrm> self(this);
    const PriceTable table = Fjxxfrm::Instance(&m_api).Table();
    if (!self)
        return;
    // Remembered for two places: SetForm tries the table again even when the type is unchanged,
    // and testFormKrJbxxFail asks for a price kind as well as a price while it is set. A table
    // that was read but lacks the type does not set it.
    m_pricesUnread = !table.read();
    if (m_pricesUnread) {
        Messages().showMessage(kPriceTableUnread, QStringLiteral("错误"));
        return;
    }
    bool found = false;
    const QList<PriceChoice> choices = PriceChoices(table, type, &found);
    if (!found) {
        Messages().showMessage(QStringLiteral("房型：") + type + QStringLiteral(" 没有确定可用房价，请在分类设定中定义！"),
                               QStringLiteral("设定错误"));
        return;
    }
    // Kind and price are added in pairs, so entry i of one list belongs to entry i of the other.
    // Fjzl_Change finds the price by that index, and sorting or filtering one list alone would
    // break it.
    for (const PriceChoice& c : choices) {
        Fjzl->addItem(c.kind);
        Qrfj->addItem(c.price);
    }
}

void RzdjFrm::Fjzl_Change()
{
    // A kind that is not in the list, such as a half-typed one, leaves the price and its enabled
    // state as they are.
    const int at = Fjzl->findText(Fjzl->currentText(), Qt::MatchExactly);
    if (at < 0)
        return;
    // The first kind added to the empty list is selected at once and gets here before its price
    // exists: index 0 with 0 prices. The test skips that moment, and the price list then selects
    // its own first entry.
    if (at < Qrfj->count()) {
        Qrfj->setCurrentIndex(at);
        Qrfj->setCurrentText(Qrfj->itemText(at));
    }
    // Kinds accepted by IsFrontDeskKind let the clerk change the price; the others hold it at the
    // list value.
    Qrfj->setEnabled(IsFrontDeskKind(Fjzl->currentText()));
}

void RzdjFrm::Qrfj_LostFocus() { Qrfj->setCurrentText(tavo::FormatMoney(Qrfj->currentText())); }

// Works both ways: a status without this character clears the box. Clearing it does not touch the
// status, because Skhz_Click returns at once for an unticked box.
void RzdjFrm::Ft_Change() { Skhz->setChecked(Ft->currentText().contains(QStringLiteral("散"))); }

void RzdjFrm::Skhz_Click()
{
    if (!Skhz->isChecked())
        return;
    // Takes the first matching status in list order. If the status list is empty or has no match,
    // the status stays and just the tick remains.
    for (int i = 0; i < Ft->count(); ++i) {
        const QString entry = Ft->itemText(i);
        if (entry.contains(QStringLiteral("散客")) || entry.contains(QStringLiteral("散住"))) {
            Ft->setCurrentIndex(i);
            Ft->setCurrentText(entry);
            return;
        }
    }
}

void RzdjFrm::Ffkr_Click()
{
    // Ticking gives the guest a folio of his own. Unticking leaves the number in place for the
    // clerk to choose another.
    if (Ffkr->isChecked())
        Jzh->setCurrentText(newFolio());
}

void RzdjFrm::Krnl_LostFocus()
{
    const AgeCheck check = CheckAge(Krnl->text());
    if (check.warn)
        Messages().showMessage(kAgeWarning, kAgeWarningTitle);
    if (check.clear)
        Krnl->clear();
}

void RzdjFrm::Rzsj_LostFocus() { Rzsj->setText(NormaliseCheckInTime(Rzsj->text(), Clock().now().time())); }

// A number of another length is taken as a different document, and the cursor goes to the document
// kind. One of resident length that can't be parsed changes nothing and keeps the cursor here. A
// good one fills the personal fields and moves on to where the guest came from.
void RzdjFrm::Zjhm_Enter()
{
    const QString number = Zjhm->text();
    if (!HasResidentNumberLength(number)) {
        Zjzl->setFocus();
        return;
    }
    QString province, city, county, birth, age, sex;
    if (ParsePIN(number, province, city, county, birth, age, sex) != 0)
        return;
    Zjzl->setCurrentText(kResidentCard);
    Hkszd->setText(province + QLatin1Char(',') + city + QLatin1Char(',') + county);
    Krnl->setText(age);
    Krxb->setCurrentText(sex);
    Tssm->setCurrentText(AddBirthdayNote(Tssm->currentText(), birth, Clock().now()));
    Zhcl->setFocus();
}

bool RzdjFrm::takePhoto(const QString& name, QLineEdit* nameBox, QLabel* image)
{
    AutoCam& cam = Cam();
    if (!cam.CamConnect(this, int(tavo::Val(ParaTexts().Text(QStringLiteral("CamDev")))), false)) {
        Messages().showMessage(kNoCamera, QStringLiteral("提示"));
        return false;
    }
    cam.CamPic(name);
    // Released before the result is tested, so the camera is free again whether or not a picture
    // was written.
    cam.CamDisConnect();
    if (!QFileInfo::exists(AutoCam::PhotoPath(name)))
        return false;
    // The box holds the bare name, not a path; LocalPhotoPath finds the folder whenever the
    // picture is shown.
    nameBox->setText(name);
    showPhoto(image, name);
    return true;
}

void RzdjFrm::Zjpz_Click()
{
    if (Zjhm->text().size() < 5)
        return;
    // The typed number names a file: it must stay one name in the folder.
    takePhoto(SafeFileName(Zjhm->text() + QStringLiteral(".jpg")), Zjzp, imgZj);
}

void RzdjFrm::Rxpz_Click()
{
    if (Krxm->text().size() < 2)
        return;
    // Guests can share a name, so the time down to the minute is added to tell their pictures
    // apart. The document photo needs no such stamp, being named after the document number.
    takePhoto(SafeFileName(Krxm->text() + Clock().now().toString(QStringLiteral("yyMMddHHmm")) + QStringLiteral(".jpg")),
              Rxzp, imgKr);
}

// Despite its name this button takes the copy, and CopyKr fills it in. The copy comes from the
// screen, so it includes values not yet stored, and a second press replaces the first.
void RzdjFrm::PasteKr_Click()
{
    m_copied = CopiedGuestText(screenValues());
    CopyKr->setEnabled(true);
}

// Fills the shown position from the copy. Room, bed and the paying tick are left as they are, and
// nothing reaches the buffer until UpdateRec. Unlike SetForm it overwrites texts with empty ones;
// just the dates keep their value when the copy has none.
void RzdjFrm::CopyKr_Click()
{
    const auto v = [this](const char16_t* tag) { return GetTagValue(m_copied, QString::fromUtf16(tag)); };
    const auto date = [&](QDateEdit* box, const char16_t* tag) {
        const QDate d = QDate::fromString(v(tag), kDateFormat);
        if (d.isValid())
            box->setDate(d);
    };
    Krxm->setText(v(u"客人姓名"));
    Jzh->setCurrentText(v(u"结账号"));
    Tssm->setCurrentText(v(u"特殊说明"));
    Zjzp->setText(v(u"证件照片"));
    Rxzp->setText(v(u"人像照片"));
    Zjhm->setText(v(u"证件号码"));
    Zjzl->setCurrentText(v(u"证件种类"));
    Krxb->setCurrentText(v(u"性别"));
    Krnl->setText(v(u"年龄"));
    Hkszd->setText(v(u"户口所在地"));
    Skhz->setChecked(tavo::Val(v(u"散住")) != 0);
    Gzdw->setText(v(u"工作单位"));
    Jddw->setCurrentText(v(u"接待单位"));
    Rzsj->setText(v(u"入住时间"));
    date(Rzrq, u"入住日期");
    date(Yjld, u"预计离店");
    Zhcl->setCurrentText(v(u"自何处来"));
    Whcq->setCurrentText(v(u"往何处去"));
    Tlsy->setCurrentText(v(u"停留事由"));
    Gzzw->setCurrentText(v(u"职务"));
    Jd->setText(v(u"接待"));
    Ft->setCurrentText(v(u"房态"));
    // The same order as in SetForm: the room type reloads the price lists, the kind sets its list
    // price, and the copied price goes in last so that it stands.
    Kflx->setText(v(u"客房类型"));
    Fjzl->setCurrentText(v(u"房价种类"));
    Qrfj->setCurrentText(v(u"确认房价"));
}

void RzdjFrm::KsCmd_Click()
{
    if (testFormKrJbxxFail() == 0)
        UpdateRec();
    // The guest on screen is stored if complete, then guest 1 is brought up, since he is the
    // pattern for the others. He must also be the one shown at close(), where closeEvent stores
    // the screen at the current position once more.
    SetForm(1, 1);
    if (testFormKrJbxxFail() != 0) {
        Messages().showMessage(QStringLiteral("第一个房间的客人信息都没有正确输入，不能执行快速设定"), kCheckTitle);
        return;
    }
    buffer().quickFill();
    close();
}

}  // namespace hostra
