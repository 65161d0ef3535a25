/*
 * Gives each test a program write keeper over a file in its own temporary folder, by way of a
 * gtest listener. One holder, reached through Current(), owns folder and keeper, while the program
 * is handed only a raw pointer. That pointer is therefore cleared or moved to the new keeper
 * before the old one is destroyed.
 */
#include "tests/support/TestWriteKeeper.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hostra::test {

namespace {

// Members are destroyed in reverse order, so the keeper goes before the folder holding its file is
// removed.
struct KeeperOfTest {
    QTemporaryDir folder;
    std::unique_ptr<WriteKeeper> keeper;
    QString path() const { return QDir(folder.path()).filePath(WriteKeeper::kFileName); }
};

std::unique_ptr<KeeperOfTest>& Current()
{
    static std::unique_ptr<KeeperOfTest> current;
    return current;
}

// Installs a fresh keeper before each test and takes it away after it.
class KeeperPerTest final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto made = std::make_unique<KeeperOfTest>();
        made->keeper = std::make_unique<WriteKeeper>(made->path());
        SetProgramWriteKeeper(made->keeper.get());
        Current() = std::move(made);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetProgramWriteKeeper(nullptr);
        Current().reset();
    }
};

// Runs during static initialization, so the listener is in place before main starts the tests;
// gtest takes ownership of it.
const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeeperPerTest);
    return true;
}();

KeeperOfTest& Running()
{
    // Outside a test (a suite's set-up): one for the moment.
    if (!Current()) {
        // Nothing stored here reaches a test, as the next OnTestStart replaces the holder, folder
        // included.
        auto made = std::make_unique<KeeperOfTest>();
        made->keeper = std::make_unique<WriteKeeper>(made->path());
        SetProgramWriteKeeper(made->keeper.get());
        Current() = std::move(made);
    }
    return *Current();
}

}  // namespace

WriteKeeper& TestKeeper()
{
    (void)kInstalled;
    return *Running().keeper;
}

QString TestKeeperPath()
{
    return Running().path();
}

UnconfirmedWrites FreshWrites()
{
    // Counts across the whole run: the first call gets scope number 1, the next 2, so two views in
    // one test differ as well.
    static int made = 0;
    return UnconfirmedWrites(WriteScope{QStringLiteral("test"), QString::number(++made)});
}

WriteKeeper& NewTestKeeper()
{
    SetProgramWriteKeeper(nullptr);
    auto made = std::make_unique<KeeperOfTest>();
    made->keeper = std::make_unique<WriteKeeper>(made->path());
    SetProgramWriteKeeper(made->keeper.get());
    // Destroys the previous keeper and its folder, so references obtained earlier from
    // TestKeeper() are no longer valid.
    Current() = std::move(made);
    return *Current()->keeper;
}

WriteKeeper& RestartTestKeeper()
{
    // The holder and its folder stay and only the keeper is exchanged, which is how the file
    // outlives the restart.
    KeeperOfTest& running = Running();
    SetProgramWriteKeeper(nullptr);
    // As the program starts: a file it cannot trust is moved aside and told.
    running.keeper = StartProgramWriteKeeper(running.path());
    SetProgramWriteKeeper(running.keeper.get());
    return *running.keeper;
}

}  // namespace hostra::test
