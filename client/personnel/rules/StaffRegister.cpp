#include "client/personnel/rules/StaffRegister.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "client/personnel/rules/StaffPhotoName.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "shared/text/TaggedText.h"
#include "shared/ui/MessageSink.h"

#include <QFileInfo>

namespace hostra {

namespace {

// Proposals offered before the save gives up: each round follows a number
// another desk took while the question was open.
constexpr int kProposalRounds = 3;

using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kNumberTag = QStringLiteral("编号");
const QString kNameTag = QStringLiteral("姓名");
const QString kDepartmentTag = QStringLiteral("所在部门");
const QString kPhotoTag = QStringLiteral("照片");
const QString kNoPhoto = QStringLiteral("Nul");
const QString kChooseTitle = QStringLiteral("请选择");
// The operator may keep retrying a refused summary write, but a sink that
// always answers Yes must not keep the client in this loop for ever.
constexpr int kSummaryRounds = 10;
// Seconds tried after the moment of a deletion when its history key is taken.
constexpr int kHistoryKeyTries = 60;

bool Ask(const QString& text, const QString& title)
{
    return tavo::ui::Messages().showMessage(text, title, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
}

QString Stamped(const QString& record, const QString& day, const QString& operatorName)
{
    QString text = tavo::ClientTag::SetTagValue(record, QStringLiteral("处理日期"), day);
    return tavo::ClientTag::SetTagValue(text, QStringLiteral("操作人"), operatorName);
}

}  // namespace

StaffRegister::StaffRegister(ProtocolApi& api, LoginState& login) : m_api(api), m_login(login) {}

int StaffRegister::writeTwice(const QString& database, const QString& item, const QString& key, const QString& value)
{
    if (database.isEmpty() || item.isEmpty() || key.isEmpty())
        return 2;  // an empty item would address the key anywhere in the file
    const int code = m_api.WriteRecord(database, item, key, value);
    return code == 0 ? 0 : m_api.WriteRecord(database, item, key, value);
}

int StaffRegister::deleteTwice(const QString& database, const QString& item, const QString& key)
{
    if (database.isEmpty() || item.isEmpty() || key.isEmpty())
        return 2;
    const int code = m_api.DeleteRecord(database, item, key);
    return code == 0 ? 0 : m_api.DeleteRecord(database, item, key);
}

PhotoUpload StaffRegister::uploadPhoto(QString& record, const QString& number, const QString& newPhoto,
                                       const QString& previousPhoto)
{
    if (newPhoto.isEmpty() || newPhoto == kNoPhoto) {
        if (TopLevelValue(record, kPhotoTag) == kNoPhoto)
            record = tavo::ClientTag::SetTagValue(record, kPhotoTag, QString());
        return PhotoUpload::None;
    }
    const QString name = StaffPhotoName(TopLevelValue(record, kNameTag), number, newPhoto);
    int code = 1;
    if (!name.isEmpty() && QFileInfo(newPhoto).isFile()) {
        const QString serverName = ParaTexts().Text(QStringLiteral("YgZp")) + name;
        code = m_api.UploadFile(newPhoto, serverName);
        if (code < 0)
            code = m_api.UploadFile(newPhoto, serverName);
    }
    const bool uploaded = code == 0;
    const QString previous = previousPhoto == kNoPhoto ? QString() : previousPhoto;
    record = tavo::ClientTag::SetTagValue(record, kPhotoTag, uploaded ? name : previous);
    return uploaded ? PhotoUpload::Uploaded : PhotoUpload::Failed;
}

StaffWriteStatus StaffRegister::writeBoth(const QString& department, const QString& number, const QString& record)
{
    if (writeTwice(StaffDatabases::Detail(), department, number, record) != 0)
        return StaffWriteStatus::DetailFailed;
    const QString summary = EmployeeSummaryRecord::FromDetailText(record).toText();
    for (int round = 0; round < kSummaryRounds; ++round) {
        if (writeTwice(StaffDatabases::Summary(), department, number, summary) == 0)
            return StaffWriteStatus::Written;
        if (!Ask(kSummaryRetryQuestion, QStringLiteral("错误")))
            break;
    }
    return StaffWriteStatus::SummaryFailed;
}

QString StaffRegister::holderOf(const QString& department, const QString& number, bool anyDepartment, bool& ok)
{
    ok = true;
    // The summary names the employee; a detail record alone holds the place too.
    const QStringList databases{StaffDatabases::Summary(), StaffDatabases::Detail()};
    QStringList places{department};
    if (anyDepartment) {
        const QString elsewhere = StaffNumbering(m_api).BhGetBmChecked(number, ok);
        if (!ok)
            return QString();
        if (!elsewhere.isEmpty() && elsewhere != department)
            places.prepend(elsewhere);
    }
    for (const QString& place : places) {
        for (const QString& database : databases) {
            const CheckedRead read = ReadChecked(m_api, database, place, number);
            if (read.outcome == ReadOutcome::Failed) {
                ok = false;
                return QString();
            }
            if (read.outcome == ReadOutcome::Found && !read.value.isEmpty()) {
                const QString name = TopLevelValue(read.value, kNameTag);
                return name.isEmpty() ? number : name;
            }
        }
    }
    return QString();
}

StaffWrite StaffRegister::add(const QString& record, const QString& department, const QString& number,
                              const QString& newPhoto)
{
    StaffWrite w;
    w.record = record;
    w.department = department;
    w.number = number;
    // A number is free only when no department holds it. A lookup that
    // failed decides nothing: a number taken for free would be held twice,
    // a maximum read short would propose a number in use.
    bool ok = true;
    const auto takenNumber = [&](const QString& candidate) {
        bool taken = !IsEmployeeNumber(candidate) || !StaffNumbering(m_api).BhGetBmChecked(candidate, ok).isEmpty();
        if (ok && !taken && !department.isEmpty())
            taken = !holderOf(department, candidate, false, ok).isEmpty();
        return taken;
    };
    if (takenNumber(number)) {
        // The number after the largest in use, checked free before it is
        // offered and again once accepted: another desk may take it meanwhile,
        // and a number in use would be written over.
        QString proposal;
        for (int round = 0; ok && round < kProposalRounds; ++round) {
            if (proposal.isEmpty())
                proposal = StaffNumbering::ProposeNumber(StaffNumbering(m_api).GetMaxBhChecked(ok));
            while (ok && takenNumber(proposal) && IsEmployeeNumber(proposal))
                proposal = StaffNumbering::ProposeNumber(proposal);
            if (!ok)
                break;
            if (!Ask(kProposalQuestion + proposal, kChooseTitle)) {
                w.number.clear();
                w.status = StaffWriteStatus::Declined;
                return w;
            }
            // A check that failed decides nothing: the number is not taken
            // for free, and the entry keeps its own number.
            const bool takenMeanwhile = takenNumber(proposal);
            if (!ok)
                break;
            if (!takenMeanwhile) {
                w.number = proposal;
                w.renumbered = true;
                w.record = tavo::ClientTag::SetTagValue(w.record, kNumberTag, proposal);
                break;
            }
            proposal = StaffNumbering::ProposeNumber(proposal);
        }
        if (ok && !w.renumbered)
            ok = false;  // no free number could be settled on
    }
    if (!ok) {
        w.status = StaffWriteStatus::DetailFailed;
        return w;
    }
    if (w.department.isEmpty() || w.number.isEmpty()) {
        w.status = StaffWriteStatus::Incomplete;
        return w;
    }
    w.photo = uploadPhoto(w.record, w.number, newPhoto, QString());
    w.status = writeBoth(w.department, w.number, w.record);
    return w;
}

StaffChange StaffRegister::change(const QString& oldDepartment, const QString& oldNumber, const QString& loaded,
                                  const QString& edited, const QString& newPhoto)
{
    StaffChange c;
    StaffWrite& w = c.write;
    w.record = edited;
    w.department = TopLevelValue(edited, kDepartmentTag);
    w.number = TopLevelValue(edited, kNumberTag);
    if (w.department.isEmpty() || !IsEmployeeNumber(w.number)) {
        w.status = StaffWriteStatus::Incomplete;
        return c;
    }
    c.numberChanged = w.number != oldNumber;
    c.departmentChanged = w.department != oldDepartment;
    if (c.numberChanged || c.departmentChanged) {
        bool ok = true;
        w.holder = holderOf(w.department, w.number, c.numberChanged, ok);
        if (!ok) {
            w.status = StaffWriteStatus::DetailFailed;
            return c;
        }
        if (!w.holder.isEmpty()) {
            w.status = StaffWriteStatus::NumberTaken;
            return c;
        }
    }
    if (c.numberChanged)
        c.dropOldNumber = Ask(kOldNumberQuestion + oldNumber + QLatin1Char(':') + oldDepartment, kChooseTitle);
    w.photo = uploadPhoto(w.record, w.number, newPhoto, TopLevelValue(loaded, kPhotoTag));
    w.status = writeBoth(w.department, w.number, w.record);
    if (w.status != StaffWriteStatus::Written)
        return c;
    if (c.numberChanged) {
        if (c.dropOldNumber) {
            c.moved = true;
            c.move = moveToHistory(oldDepartment, oldNumber);
        }
    } else if (c.departmentChanged) {
        c.oldDeleted = true;
        c.oldSummaryDeleted = deleteTwice(StaffDatabases::Summary(), oldDepartment, oldNumber) == 0;
        c.oldDetailDeleted = deleteTwice(StaffDatabases::Detail(), oldDepartment, oldNumber) == 0;
    }
    return c;
}

HistoryMove StaffRegister::moveToHistory(const QString& department, const QString& number)
{
    using Status = HistoryMove::Status;
    HistoryMove m;
    const QString summaryDb = StaffDatabases::Summary();
    const QString detailDb = StaffDatabases::Detail();
    const CheckedRead summary = ReadChecked(m_api, summaryDb, department, number);
    if (summary.outcome == ReadOutcome::Failed) {
        m.status = Status::ReadFailed;
        return m;
    }
    if (summary.outcome == ReadOutcome::Missing || summary.value.isEmpty() || department.isEmpty()) {
        m.status = Status::SummaryMissing;
        return m;
    }
    const CheckedRead detail = ReadChecked(m_api, detailDb, department, number);
    if (detail.outcome == ReadOutcome::Failed) {
        m.status = Status::ReadFailed;
        return m;
    }
    m.detailMoved = detail.outcome == ReadOutcome::Found && !detail.value.isEmpty();

    const QDateTime now = Clock().now();
    const QString day = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString operatorName = m_login.UserName();

    const QString summaryHistory = StaffDatabases::SummaryHistory();
    const QString summaryValue = Stamped(summary.value, day, operatorName);
    int written = 1;
    // The second try creates the database and the item again: a refused
    // creation must not leave the move failing for good.
    for (int attempt = 0; attempt < 2 && written != 0; ++attempt) {
        m_api.CreateDatabase(summaryHistory);
        m_api.CreateItem(summaryHistory, kStaffHistoryItem, QString());
        written = m_api.WriteRecord(summaryHistory, kStaffHistoryItem, number, summaryValue);
    }
    if (written != 0) {
        m.status = Status::SummaryHistoryFailed;
        return m;
    }
    if (m.detailMoved) {
        const QString detailHistory = StaffDatabases::DetailHistory();
        m_api.CreateDatabase(detailHistory);
        m_api.CreateItem(detailHistory, kStaffHistoryItem, QString());
        const QString value = Stamped(detail.value, day, operatorName);
        // Keys are the moment of the deletion; a second deletion within the
        // same second takes the next free second instead of replacing it.
        for (int i = 0; i < kHistoryKeyTries && m.detailKey.isEmpty(); ++i) {
            const QString key = now.addSecs(i).toString(QStringLiteral("yyMMddHHmmss"));
            const ClaimResult claim = ClaimRecordKey(m_api, m_login, detailHistory, kStaffHistoryItem, key, value);
            if (claim == ClaimResult::Claimed)
                m.detailKey = key;
            else if (claim == ClaimResult::Failed)
                break;
        }
        if (m.detailKey.isEmpty()) {
            m.status = Status::DetailHistoryFailed;
            return m;
        }
    }
    if (deleteTwice(summaryDb, department, number) != 0) {
        m.status = Status::SummaryDeleteFailed;
        return m;
    }
    if (m.detailMoved && deleteTwice(detailDb, department, number) != 0) {
        m.status = Status::DetailDeleteFailed;
        return m;
    }
    m.status = Status::Moved;
    return m;
}

}  // namespace hostra
