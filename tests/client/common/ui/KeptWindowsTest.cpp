// The seam for windows kept for the whole run (KeptWindows.h): what the end
// of an operator's work does to each, and the listing of every such window
// of the client: a window made once and kept (a static or program-wide
// pointer to a window) that is not on the seam, nor listed here with the
// reason it stays as it is, fails the test.
#include "client/common/ui/KeptWindows.h"

#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

#include <memory>

using namespace hostra;

namespace {

// A window with a box the operator typed into.
struct TypedWindow {
    std::unique_ptr<QWidget> owned = std::make_unique<QWidget>(nullptr, Qt::Window);
    QPointer<QWidget> window = owned.get();
    // The seam deletes it: the test must not.
    QWidget* release() { return owned.release(); }
};

}  // namespace

TEST(KeptWindows, TheOperatorsLeavingUnloadsHiddenWindowsAndClearsThoseThatStay)
{
    TypedWindow unloaded;
    TypedWindow shown;
    TypedWindow stays;
    TypedWindow notKept;
    UnloadWhenOperatorLeaves(unloaded.release());
    UnloadWhenOperatorLeaves(shown.window);
    int cleared = 0;
    ClearWhenOperatorLeaves(stays.window, [&cleared] { ++cleared; });
    EXPECT_EQ(FateOf(unloaded.window), KeptWindowFate::Unloaded);
    EXPECT_EQ(FateOf(stays.window), KeptWindowFate::Cleared);
    EXPECT_EQ(FateOf(notKept.window), KeptWindowFate::NotKept);
    shown.window->show();

    EndOperatorWorkInKeptWindows();
    EXPECT_TRUE(unloaded.window.isNull());
    // Shown: in use by work that goes on.
    EXPECT_FALSE(shown.window.isNull());
    EXPECT_FALSE(stays.window.isNull());
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(notKept.window.isNull());

    // Hidden later, it goes at the next operator's leaving; what stays is
    // cleared again each time.
    shown.window->hide();
    shown.release();
    EndOperatorWorkInKeptWindows();
    EXPECT_TRUE(shown.window.isNull());
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(FateOf(shown.window), KeptWindowFate::NotKept);
    // Deleted by its owner, it is forgotten.
    stays.owned.reset();
    EndOperatorWorkInKeptWindows();
    EXPECT_EQ(cleared, 2);
}

// A window made later may use one made before it (the fee window the folio
// view): it goes first. One registered again counts as made then; a window
// owned by another goes with it.
TEST(KeptWindows, TheWindowMadeLastGoesFirst)
{
    QStringList gone;
    const auto made = [&gone](const QString& name, QWidget* owner = nullptr) {
        auto* w = new QWidget(owner, Qt::Window);
        QObject::connect(w, &QObject::destroyed, [&gone, name] { gone.append(name); });
        return w;
    };
    QWidget* view = made(QStringLiteral("view"));
    QWidget* fee = made(QStringLiteral("fee"));
    QWidget* query = made(QStringLiteral("query"));
    QWidget* card = made(QStringLiteral("card"), query);
    UnloadWhenOperatorLeaves(view);
    UnloadWhenOperatorLeaves(query);
    UnloadWhenOperatorLeaves(card);
    UnloadWhenOperatorLeaves(fee);
    UnloadWhenOperatorLeaves(query);
    EndOperatorWorkInKeptWindows();
    EXPECT_EQ(gone.join(QLatin1Char(' ')).toStdString(), "query card fee view");
}

namespace {

using tavo::test::CodeOnly;

// The windows a source keeps for the rest of the run: a static pointer, or
// a pointer at namespace scope, to a window it makes once. Each as its
// class, with whether the source puts its windows on the seam.
struct KeptIn {
    QStringList classes;
    bool onSeam = false;
};

KeptIn KeptWindowsOf(const QString& source)
{
    static const QList<QRegularExpression> patterns{
        // static QPointer<CmnQuery> instance;
        QRegularExpression(QStringLiteral("\\bstatic\\s+QPointer<\\s*(\\w+)\\s*>\\s+\\w+\\s*;")),
        // QPointer<JzhxxFrm> g_instance; (at namespace scope)
        QRegularExpression(QStringLiteral("^QPointer<\\s*(\\w+)\\s*>\\s+\\w+\\s*;"),
                           QRegularExpression::MultilineOption),
        // static AutoCam* program = new AutoCam(...);
        QRegularExpression(QStringLiteral("\\bstatic\\s+(\\w+)\\s*\\*\\s*\\w+\\s*=\\s*new\\b")),
    };
    const QString code = CodeOnly(source);
    KeptIn kept;
    for (const QRegularExpression& pattern : patterns) {
        for (auto it = pattern.globalMatch(code); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!kept.classes.contains(name))
                kept.classes.append(name);
        }
    }
    kept.classes.sort();
    static const QRegularExpression seam(
        QStringLiteral("\\b(UnloadWhenOperatorLeaves|ClearWhenOperatorLeaves)\\s*\\("));
    kept.onSeam = code.contains(seam);
    return kept;
}

// The windows kept for the run that stay as they are when an operator leaves,
// by file and class, and why nothing of an operator's is left in them.
const QMap<QString, QString>& StayingWindows()
{
    static const QMap<QString, QString> staying{
        {QStringLiteral("client/common/ui/WaitFrm.cpp WaitFrm"),
         QStringLiteral("the message window: notices for every operator and for none at the desk (the lost "
                        "login's); its box takes no typing")},
        {QStringLiteral("client/devices/ui/MCIPlayer.cpp MCIPlayer"),
         QStringLiteral("the sound output, never shown: the reminder's alarm and the clock terminal, which "
                        "work on without an operator, play through it; the program names what it plays")},
        {QStringLiteral("client/devices/ui/AutoCam.cpp AutoCam"),
         QStringLiteral("the camera: the clock terminal, which works on without an operator, holds it and "
                        "captures through it; nothing is typed into it")},
    };
    return staying;
}

// What the scan of the client finds against the seam and the list, as one
// line per difference.
QStringList Differences(const QMap<QString, KeptIn>& found)
{
    QStringList differences;
    QStringList staying;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        for (const QString& name : it.value().classes) {
            const QString entry = it.key() + QLatin1Char(' ') + name;
            if (StayingWindows().contains(entry))
                staying.append(entry);
            else if (!it.value().onSeam)
                differences << QStringLiteral("a window kept for the run that is not on the seam: %1").arg(entry);
        }
    }
    for (auto it = StayingWindows().cbegin(); it != StayingWindows().cend(); ++it) {
        if (!staying.contains(it.key()))
            differences << QStringLiteral("listed but not kept: %1").arg(it.key());
    }
    return differences;
}

// The client's windows live in the libraries that link Qt Widgets: its own
// window libraries and the features' ui folders, never core or rules.
bool HoldsWindows(const QString& path)
{
    static const QRegularExpression windows(
        QStringLiteral("^client/(widgets|shell|print|common/ui|\\w+/ui)/|^client/main\\.cpp$"));
    return windows.match(path).hasMatch();
}

QMap<QString, KeptIn> ScanClient(int& files)
{
    QMap<QString, KeptIn> found;
    files = 0;
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (!HoldsWindows(it.key()))
            continue;
        ++files;
        const KeptIn kept = KeptWindowsOf(it.value());
        if (!kept.classes.isEmpty())
            found.insert(it.key(), kept);
    }
    return found;
}

}  // namespace

TEST(KeptWindows, EveryWindowTheClientKeepsForTheRunIsOnTheSeamOrListed)
{
    int files = 0;
    const QMap<QString, KeptIn> found = ScanClient(files);
    EXPECT_GT(files, 300);
    // The scan finds the windows known to be kept: it is not blind.
    for (const char* path : {"client/common/ui/CmnQuery.cpp", "client/folios/ui/JzhxxFrm.cpp",
                             "client/personnel/ui/frmManRecord.cpp", "client/devices/ui/AutoCam.cpp"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(path))) << path;
    const QStringList differences = Differences(found);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// A window made once in a new place and kept fails the listing until it is
// put on the seam; comments and texts are not code.
TEST(KeptWindows, TheScanFindsAKeptWindowPlantedBesideTheSeam)
{
    const QString planted = QStringLiteral("Card& TheCard()\n{\n    static QPointer<Card> card;\n"
                                           "    if (!card)\n        card = new Card;\n    return *card;\n}\n"
                                           "QPointer<Picker> g_picker;\n"
                                           "    static Camera* program = new Camera;\n");
    KeptIn kept = KeptWindowsOf(planted);
    EXPECT_EQ(kept.classes.join(QLatin1Char(' ')).toStdString(), "Camera Card Picker");
    EXPECT_FALSE(kept.onSeam);
    EXPECT_TRUE(KeptWindowsOf(planted + QStringLiteral("// UnloadWhenOperatorLeaves(card);\n")).classes.size() == 3);
    EXPECT_FALSE(KeptWindowsOf(planted + QStringLiteral("// UnloadWhenOperatorLeaves(card);\n")).onSeam);
    EXPECT_TRUE(KeptWindowsOf(planted + QStringLiteral("UnloadWhenOperatorLeaves(card);\n")).onSeam);
    EXPECT_TRUE(KeptWindowsOf(QStringLiteral("// static QPointer<Card> card;\nLog(\"static QPointer<Card> c;\");\n"))
                    .classes.isEmpty());

    int files = 0;
    QMap<QString, KeptIn> found = ScanClient(files);
    found.insert(QStringLiteral("client/frontdesk/ui/NewCard.cpp"), kept);
    found.remove(QStringLiteral("client/devices/ui/AutoCam.cpp"));
    EXPECT_EQ(Differences(found).join(QLatin1Char('\n')).toStdString(),
              "a window kept for the run that is not on the seam: client/frontdesk/ui/NewCard.cpp Camera\n"
              "a window kept for the run that is not on the seam: client/frontdesk/ui/NewCard.cpp Card\n"
              "a window kept for the run that is not on the seam: client/frontdesk/ui/NewCard.cpp Picker\n"
              "listed but not kept: client/devices/ui/AutoCam.cpp AutoCam");
}
