#include "client/core/SaveLogRec.h"

#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/ServerClock.h"
#include "client/core/ServApi.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// A misbehaving server cannot keep the chain of moved records going forever.
constexpr int kMaxMoves = 1000;
// Reads of a step's key while they get no answer, as a write is settled.
constexpr int kSettlingReads = 3;

// Callers pass typed text (file names, a name typed at the login): it must
// not close the record early, or the server refuses it and the action goes
// unlogged.
void AddElement(QString& value, const QString& name, const QString& text)
{
    if (!text.isEmpty())
        value = tavo::ClientTag::SetTagValue(value, name, tavo::SanitizeFieldText(text));
}

// Puts the value under the key, moving what stands there on to key-1, key-2,
// …, each step a compare-and-set: a record of another workstation is never
// written over, not even when an answer is lost (the key is read then: our
// value there means the step landed).
void PlaceRecord(ServApi& api, const QString& database, const QString& key, QString value)
{
    QString target = key;
    QString expected;  // what the step's key is believed to hold
    int moved = 0;
    int unsettled = 0;
    for (int step = 0; step < 4 * kMaxMoves; ++step) {
        const CompareWrite write = api.ReplaceRecordIf(database, kLogItem, target, value, expected);
        bool landed = write.outcome == CompareOutcome::Written || write.outcome == CompareOutcome::NotCompared;
        QString displaced = write.outcome == CompareOutcome::NotCompared ? write.current : expected;
        if (write.outcome == CompareOutcome::Changed) {
            expected = write.current;
            continue;
        }
        if (write.outcome == CompareOutcome::NoDatabase)
            return;
        if (write.outcome == CompareOutcome::Failed) {
            // Settled by reading the key, the read asked again while it gets
            // no answer; a step that cannot be settled ends the log write
            // (the log is told to nobody, and nothing is sent blind).
            ReadOutcome read = ReadOutcome::Failed;
            QString now;
            for (int attempt = 0; attempt < kSettlingReads && read == ReadOutcome::Failed; ++attempt) {
                now = api.ReadRecord(database, kLogItem, target);
                read = api.LastRead();
            }
            if (read == ReadOutcome::Failed || ++unsettled > kMaxMoves)
                return;
            const QString standing = read == ReadOutcome::Found ? now : QString();
            if (tavo::SameRecordValue(standing, value)) {
                landed = true;
            } else {
                expected = standing;
                continue;
            }
        }
        if (!landed)
            return;
        if (tavo::TrimBlanks(displaced).isEmpty() || moved >= kMaxMoves)
            return;
        value = displaced;
        expected.clear();
        target = key + QLatin1Char('-') + QString::number(++moved);
    }
}

}  // namespace

QString LogDatabaseName(const QString& folder, const QString& serverDate, const QString& day)
{
    return folder + serverDate.mid(2, 2) + QLatin1Char('\\') + serverDate.mid(5, 2) + QLatin1Char('\\') + day +
           QStringLiteral(".rvl");
}

void SaveLogRec(ServApi& api, const LoginSession& session, ClockService& clock, const QString& folder,
                const QString& content, const QString& remark)
{
    QString serverDate = api.GetServerDate();
    const QString pcDate = clock.today().toString(kDateFormat);
    if (serverDate.size() != 10)
        serverDate = pcDate;
    QString note;
    if (serverDate != pcDate && !session.hasRight(QStringLiteral("日期调整"))) {
        // The desk's clock runs a little behind the server's: the server's
        // date put under the desk's own time of day would move a desk at
        // 23:59:59.8 a whole day ahead. The clock takes the server's time and
        // date of one moment, or stays as it is when no whole moment is read.
        const ServerMoment moment = ReadServerMoment(api);
        if (moment.time.isValid() && moment.date.isValid()) {
            SetClockFromMoment(clock, moment);
            serverDate = moment.date.toString(kDateFormat);
            if (serverDate != pcDate)
                note = QStringLiteral(",日期强行从") + pcDate + QStringLiteral("恢复到") + serverDate;
        }
    }

    const QDateTime now = clock.now();
    const QString database = LogDatabaseName(folder, serverDate, now.date().toString(QStringLiteral("yyMMdd")));
    const QString key = now.time().toString(QStringLiteral("HHmmss"));
    api.CreateDatabase(database);
    api.CreateItem(database, kLogItem, QString());

    QString value;
    AddElement(value, QStringLiteral("操作员"), session.userName);
    AddElement(value, QStringLiteral("日期"), serverDate);
    AddElement(value, QStringLiteral("时间"), now.time().toString(QStringLiteral("HH:mm:ss")));
    AddElement(value, QStringLiteral("操作内容"), content);
    AddElement(value, QStringLiteral("备注"), remark + note);

    // Every workstation writes the same day database: a record of the same
    // second is moved on, never overwritten.
    PlaceRecord(api, database, key, value);
}

void SaveLogRec(const QString& content, const QString& remark)
{
    SaveLogRec(Serv(), CurrentSession(), Clock(), Parameters().text(QStringLiteral("SysLog")), content, remark);
}

}  // namespace hostra
