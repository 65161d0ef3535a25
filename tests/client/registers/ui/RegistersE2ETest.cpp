// The registers against the in-process server: entries stored, listed newest
// first after a reopening and the newest deleted, settled entries archived
// into their month's ".RVL" database and found again by the history query,
// which names the same database ".rvl", and a lost item's photo arriving in
// the server's photo folder byte for byte.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;

namespace {

// Drives a register window the way a clerk would, through its buttons and boxes, then reads the
// results back through the client's protocol connection to a server run by the fixture. SetUp logs
// in and installs the process-wide hooks, open() replaces the window, and the helpers act on
// whichever window is current, so open() must come before them. The hand-driven clock makes every
// record key predictable.
class RegistersE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        SetParaTexts(&paras);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        // The login sets the client's clock from the server's: ours comes after.
        SetClock(&clock);
        SetProtocol(&client.api);
        session.userName = QStringLiteral("管理员");
        session.dept = QStringLiteral("前厅部");
    }
    // The window goes first because it was built on the client, clock and session held here; the
    // global hooks are then cleared so that none still points into this fixture when the next test
    // starts.
    void TearDown() override
    {
        window.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        SetCam(nullptr);
        SetPicPopup(nullptr);
        SetProtocol(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    RegisterTemplate& open(const RegisterMember& member)
    {
        // Assigning alone would build the new window while the old one still stood; the reset
        // closes the old one first. A reference returned earlier dangles from here on.
        window.reset();
        window = std::make_unique<RegisterTemplate>(member, client.api, clock, session);
        // A wait asked for by the window moves the test clock instead of sleeping, so it costs no
        // real time but does shift later time stamps.
        window->SetDelay([this](int ms) { clock.advanceMs(ms); });
        window->show();
        return *window;
    }
    template <typename T>
    T* control(const char* name) const
    {
        // A control of another type than T gives null, which the callers dereference unchecked.
        return qobject_cast<T*>(window->Control(QString::fromLatin1(name)));
    }
    void press(ButtonRole role) const { window->Button(role)->click(); }
    QStringList keys() const { return Column(*window->Grid(), 0); }
    // The first press of Add prepares an entry, the second stores what was typed. An empty result
    // leaves the receivable unsettled, so archiving passes it over.
    void addReceivable(const QString& amount, const QString& result = {})
    {
        press(ButtonRole::Add);
        control<QLineEdit>("Je")->setText(amount);
        control<QComboBox>("Yskyy")->setEditText(QStringLiteral("房费"));
        control<QComboBox>("Mqzt")->setEditText(QStringLiteral("未收"));
        control<QComboBox>("Skjg")->setEditText(result);
        press(ButtonRole::Add);
    }
    QString read(const QString& db, const QString& item, const QString& key, const QString& tag)
    {
        return tavo::GetTagValue(client.api.ReadRecord(db, item, key), tag);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
    // Keys are the moment of preparing an entry as yyMMddHHmmss: this start gives 270130093000.
    FixedClock clock{QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0))};
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    // Declared last, so destroyed before the members it refers to.
    std::unique_ptr<RegisterTemplate> window;
};

TEST_F(RegistersE2ETest, ReceivablesAreStoredDeletedArchivedAndFoundAgain)
{
    const QString db = QStringLiteral("yskzl\\ysk.RVL");
    const QString item = QStringLiteral("应收款信息");
    open(ReceivablesMember());
    addReceivable(QStringLiteral("250.5元"), QStringLiteral("已收"));
    // Keys count in seconds, so the minute keeps them apart: 093000, 093100, 093200.
    clock.advanceMs(60000);
    addReceivable(QStringLiteral("80"));
    clock.advanceMs(60000);
    addReceivable(QStringLiteral("12"));
    ASSERT_TRUE(sink.calls.isEmpty()) << sink.calls.first().text.toStdString();
    EXPECT_EQ(read(db, item, "270130093000", "金额"), "250.50");

    // The server lists the newest first; that one is today's own and goes.
    open(ReceivablesMember());
    ASSERT_EQ(keys(), QStringList({"270130093200", "270130093100", "270130093000"}));
    // Row 0 holds the captions; row 1 is 270130093200, the entry of 12.
    window->Grid()->SetRow(1);
    press(ButtonRole::Delete);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(keys(), QStringList({"270130093100", "270130093000"}));
    EXPECT_TRUE(client.api.ReadRecord(db, item, "270130093200").contains(QStringLiteral("<ERROR>")));

    // Archives the one settled entry; its key's year 27 and month 01 name the database
    // 27\2701.RVL.
    press(ButtonRole::Range);
    EXPECT_EQ(keys(), QStringList({"270130093100"}));
    EXPECT_EQ(read("yskzl\\27\\2701.RVL", item, "270130093000", "金额"), "250.50");
    EXPECT_EQ(read(db, item, "270130093100", "金额"), "80.00");

    QStringList hits;
    // HistCmd_Click blocks in a modal query, so the filling-in is queued beforehand and runs
    // inside that dialog's event loop.
    QTimer::singleShot(0, [] {
        CmnQuery& query = CmnQuery::Instance();
        query.StDay()->setDate(QDate(2027, 1, 20));
        query.EndDay()->setDate(QDate(2027, 2, 5));
        // The unsettled 270130093100 has this reason too; its absence from the hits shows that
        // only archived entries are searched.
        query.BxTj()->setEditText(QStringLiteral("房费"));
        query.Search_cmd_Click();
    });
    QTimer poll;
    // The result grid opens at no known moment, so each tick looks for it and passes while another
    // dialog is active. The keys are copied before the close, which lets HistCmd_Click return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget())) {
            hits = Column(*shown->Grd(), 0);
            shown->close();
        }
    });
    poll.start(5);
    window->HistCmd_Click();
    EXPECT_EQ(hits, QStringList({"270130093000"}));
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RegistersE2ETest, ALostItemsPhotoArrivesInThePhotoFolder)
{
    AutoCam cam(std::make_unique<FakeCaptureBackend>(1));
    SetCam(&cam);
    PicForm popup;
    SetPicPopup(&popup);
    open(LostFoundMember());
    press(ButtonRole::Add);
    control<QLineEdit>("Swms")->setText(QStringLiteral("黑色钱包"));
    control<QComboBox>("Sddd")->setEditText(QStringLiteral("大堂"));
    press(ButtonRole::ItemPhoto);
    const QString name = control<QLineEdit>("Swzp")->text();
    const QString local = AppPaths::localFileFor(name);
    QFile taken(local);
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    // Read before the entry is added, since the local file is expected to be gone afterwards.
    const QByteArray bytes = taken.readAll();
    taken.close();

    press(ButtonRole::Add);
    EXPECT_TRUE(sink.calls.isEmpty());
    QFile arrived(server.path(QStringLiteral("swzp/") + name));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), bytes);
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(read(QStringLiteral("swzl\\swzl.RVL"), QStringLiteral("失物信息"), "270130093000", "失物照片"), name);
}

}  // namespace
