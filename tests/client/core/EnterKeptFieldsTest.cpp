// Every field whose Return and Enter are held through a wait instead of
// dropped (HoldEnterWhileWaiting), listed with why its Enter may come after
// the wait: an Enter replayed after a save's wait would save again, so a
// field the list does not know, or one listed that the sources no longer
// register, fails the test.
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "tests/support/SourceScan.h"

namespace {

struct KeptField {
    const char* path;
    const char* field;
    const char* why;
};

const KeptField kKnown[] = {
    {"client/shell/Loginfrm.cpp", "m_usercmb",
     "the login's name: Enter moves on to the password; the login fetches its user list by itself meanwhile"},
    {"client/shell/Loginfrm.cpp", "m_passtxt",
     "the login's password: Enter logs in, once the login's own wait for its user list is over"},
};

// "path: field" for every registration in the sources.
QStringList Registrations(const QMap<QString, QString>& sources)
{
    static const QRegularExpression call(QStringLiteral("\\bHoldEnterWhileWaiting\\s*\\(\\s*([^)]*?)\\s*\\)\\s*;"));
    QStringList found;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("client/core/EventPump.")))
            continue;  // the rule itself
        auto matches = call.globalMatch(tavo::test::CodeOnly(it.value()));
        while (matches.hasNext())
            found << it.key() + QLatin1String(": ") + matches.next().captured(1);
    }
    return found;
}

}  // namespace

TEST(EnterKeptFields, EveryFieldWhoseEnterOutlivesAWaitIsKnown)
{
    const QMap<QString, QString> sources = tavo::test::SourceFiles(QStringLiteral(TAVO_SOURCE_DIR));
    ASSERT_GT(sources.size(), 500);
    QStringList known;
    for (const KeptField& kept : kKnown)
        known << QString::fromLatin1(kept.path) + QLatin1String(": ") + QString::fromLatin1(kept.field);
    const QStringList found = Registrations(sources);
    for (const QString& registration : found)
        EXPECT_TRUE(known.contains(registration)) << "an unknown field keeps its Enter: " << registration.toStdString();
    for (const QString& listed : known)
        EXPECT_TRUE(found.contains(listed)) << "listed but not registered: " << listed.toStdString();
}

