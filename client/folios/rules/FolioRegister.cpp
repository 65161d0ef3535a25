#include "client/folios/rules/FolioRegister.h"

#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioViewRows.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <cmath>

namespace hostra::folios {

QStringList SearchFolioRegister(ProtocolApi& api, const QString& text, const std::function<bool()>& stop)
{
    const QString terms = tavo::SanitizeFieldText(text);
    const QString db = FolioRegisterDb();
    QStringList hits;
    for (int n = 1; n <= kFolioCheckLimit; ++n) {
        const QString name = api.FindRecords(db, kRegisterItem, terms, QString(), QString(), n);
        if (stop && stop())
            break;
        if (name.isEmpty())
            break;
        if (FolioNumber::valid(name))
            hits.append(name);
    }
    return hits;
}

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;

const QString kBasicInfo = QStringLiteral("基本信息");
const QString kBedBlockTags[] = {QStringLiteral("客人姓名"), QStringLiteral("散住"), QStringLiteral("付费客人"),
                                 QStringLiteral("证件号码")};

QString GuestSlot(int n) { return QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0')); }

// The guest's entry in the register: name, shared-bed flag, paying flag and
// ID number, each only when the guest block holds it.
QString BedBlock(const QString& guest)
{
    QString block;
    for (const QString& tag : kBedBlockTags)
        block = SetTagValue(block, tag, GetTagValue(guest, tag));
    return block;
}

bool HasNoElement(const QString& record) { return GetTagNameAt(record, 1).isEmpty(); }

}  // namespace

QString BedTag(const QString& bed)
{
    const double number = std::round(tavo::Val(bed));
    if (!(std::abs(number) < 1e15))
        return QString();
    const qint64 n = qint64(number);
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("床位") + (n < 0 ? QStringLiteral("-") : QString()) + digits;
}

bool FolioOccupied(const QString& record)
{
    for (int m = 1; m <= kFolioCheckLimit; ++m) {
        const QString tag = GetTagNameAt(record, m);
        if (tag.isEmpty())
            return false;
        if (tag != kBasicInfo && !tavo::TrimBlanks(GetTagValue(record, tag)).isEmpty())
            return true;
    }
    return false;
}

FolioRegister::FolioRegister(ProtocolApi& api, LoginState& login, ClockService& clock)
    : m_api(api), m_login(login), m_clock(clock)
{
}

CheckedRead FolioRegister::readFolio(const QString& folio)
{
    return ReadChecked(m_api, FolioRegisterDb(), kRegisterItem, folio);
}

bool FolioRegister::writeFolio(const QString& folio, const QString& record)
{
    const QString db = FolioRegisterDb();
    return m_api.WriteRecord(db, kRegisterItem, folio, record) == 0 ||
           m_api.WriteRecord(db, kRegisterItem, folio, record) == 0;
}

int FolioRegister::UpdateJzhByRmRec(const QString& stay, const QString& room)
{
    if (!tavo::IsValidTagName(room))
        return kRegisterUnfit;
    const QString db = FolioRegisterDb();
    bool failed = false;
    bool unfit = false;
    for (int n = 1; n <= 10; ++n) {
        const QString guest = GetTagValue(stay, GuestSlot(n));
        if (tavo::TrimBlanks(guest).isEmpty() || testKrJbxxFail(guest) != 0)
            continue;
        const QString folio = tavo::TrimBlanks(GetTagValue(guest, QStringLiteral("结账号")));
        const QString bedTag = BedTag(GetTagValue(guest, QStringLiteral("床位")));
        if (!FolioNumber::valid(folio) || !tavo::IsValidTagName(bedTag)) {
            unfit = true;
            continue;
        }
        m_api.CreateDatabase(db);
        m_api.CreateItem(db, kRegisterItem, QString());
        const CheckedRead read = readFolio(folio);
        if (read.outcome == ReadOutcome::Failed) {
            // Never start the folio afresh over a record that could not be read.
            failed = true;
            continue;
        }
        QString record = read.outcome == ReadOutcome::Found ? read.value : QString();
        const QString bedBlock = BedBlock(guest);
        const QString roomValue = SetTagValue(GetTagValue(record, room), bedTag, bedBlock);
        record = SetTagValue(record, room, roomValue);
        if (tavo::Val(GetTagValue(bedBlock, QStringLiteral("付费客人"))) > 0 &&
            tavo::TrimBlanks(GetTagValue(record, kBasicInfo)).isEmpty())
            record = SetTagValue(record, kBasicInfo, bedBlock);
        if (!writeFolio(folio, record))
            failed = true;
    }
    return failed ? kRegisterFailed : unfit ? kRegisterUnfit : kRegisterEntered;
}

bool FolioRegister::DelRmFromJzh(const QString& folio, const QString& room)
{
    if (!FolioNumber::valid(folio) || !tavo::IsValidTagName(room))
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return false;
    // A room already out of the folio: done, without another snapshot.
    if (read.outcome == ReadOutcome::Missing || !read.value.contains(tavo::OpenTag(room)))
        return true;
    if (SaveJzhLsRec(folio, read.value).isEmpty())
        return false;
    return storeOrClose(folio, SetTagValue(read.value, room, QString()));
}

bool FolioRegister::DelKrFromJzh(const QString& folio, const QString& room, const QString& bed)
{
    const QString bedTag = BedTag(bed);
    if (!FolioNumber::valid(folio) || !tavo::IsValidTagName(room) || !tavo::IsValidTagName(bedTag))
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return false;
    if (read.outcome == ReadOutcome::Missing || read.value.isEmpty())
        return true;
    const QString roomValue = GetTagValue(read.value, room);
    // A bed that is not there leaves the room's other beds, whose guests stay.
    if (GetTagValue(roomValue, bedTag).isEmpty())
        return true;
    if (SaveJzhLsRec(folio, read.value).isEmpty())
        return false;
    QString rest = SetTagValue(roomValue, bedTag, QString());
    // Line breaks alone are no bed: the room goes with its last one.
    if (tavo::TrimBlanks(rest).isEmpty())
        rest.clear();
    return storeOrClose(folio, SetTagValue(read.value, room, rest));
}

bool FolioRegister::storeOrClose(const QString& folio, const QString& record)
{
    // The store deletes a record written empty: the folio is closed properly
    // instead of vanishing from the register without a trace.
    if (HasNoElement(record))
        return closeFolio(folio);
    return writeFolio(folio, record);
}

QString FolioRegister::saveHistory(const QString& folio, const QString& item, const QString* room,
                                   const QString& text)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty())
        return QString();
    m_api.CreateItem(db, item, QString());
    const QString stamp = m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return ClaimNextRecordNo(m_api, m_login, db, item, [&](const QString& key) {
        QString record = SetTagValue(text, QStringLiteral("序号"), key);
        if (room)
            record = SetTagValue(record, QStringLiteral("房间号"), *room);
        return SetTagValue(record, QStringLiteral("日期时间"), stamp);
    });
}

QString FolioRegister::SaveJzhLsRec(const QString& folio, const QString& text)
{
    return saveHistory(folio, kSnapshotItem, nullptr, text);
}

QString FolioRegister::SaveJzhJzRec(const QString& folio, const QString& text)
{
    return saveHistory(folio, kSettlementItem, nullptr, text);
}

QString FolioRegister::SaveRmLsToJzh(const QString& folio, const QString& room, const QString& text)
{
    return saveHistory(folio, kRoomStayItem, &room, text);
}

CheckedRead FolioRegister::LoadJzhLastRec(const QString& folio, const QString& item)
{
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty() || !tavo::IsValidTagName(item))
        return {ReadOutcome::Missing, {}};
    const qint64 last = GetNextRecordNo(m_api, db, item).toLongLong() - 1;
    if (last <= 0)
        return {ReadOutcome::Missing, {}};
    return ReadChecked(m_api, db, item, QString::number(last));
}

QStringList FolioRegister::LoadJzhQd()
{
    QStringList folios;
    const QString db = FolioRegisterDb();
    for (int n = 1; n <= kFolioListLimit; ++n) {
        const QString name = m_api.GetRecordName(db, kRegisterItem, n);
        if (name.isEmpty() || name.contains(tavo::protocol::kErrorMark))
            break;
        folios.append(name);
    }
    return folios;
}

bool FolioRegister::DelJzh(const QString& folio)
{
    if (!FolioNumber::valid(folio))
        return false;
    const CheckedRead read = readFolio(folio);
    if (read.outcome == ReadOutcome::Failed)
        return false;
    if (read.outcome == ReadOutcome::Missing)
        return true;
    if (SaveJzhLsRec(folio, read.value).isEmpty())
        return false;
    return closeFolio(folio);
}

bool FolioRegister::closeFolio(const QString& folio)
{
    // A folio still in the register is not listed as closed.
    if (!DeleteChecked(m_api, FolioRegisterDb(), kRegisterItem, folio))
        return false;
    const QString closed = ClosedFolioDb(m_clock.today());
    m_api.CreateDatabase(closed);
    m_api.CreateItem(closed, kRegisterItem, QString());
    return !ClaimNextRecordNo(m_api, m_login, closed, kRegisterItem, folio).isEmpty();
}

bool FolioRegister::Jzhjc()
{
    // The register read whole, once: a listing that failed is told, never
    // taken for an empty register.
    const CheckedRead all = ReadChecked(m_api, FolioRegisterDb(), QString(), kRegisterItem);
    if (all.outcome == ReadOutcome::Failed)
        return false;
    if (all.outcome == ReadOutcome::Missing)
        return true;
    bool ok = true;
    int checked = 0;
    for (const auto& [folio, record] : RecordsOf(all.value)) {
        if (++checked > kFolioCheckLimit)
            break;
        if (FolioOccupied(record))
            continue;
        // Read again right before closing: a room entered meanwhile keeps it open.
        const CheckedRead fresh = readFolio(folio);
        if (fresh.outcome == ReadOutcome::Failed) {
            ok = false;
            continue;
        }
        if (fresh.outcome == ReadOutcome::Missing || FolioOccupied(fresh.value))
            continue;
        if (SaveJzhLsRec(folio, fresh.value).isEmpty() || !closeFolio(folio))
            ok = false;
    }
    return ok;
}

int FrontdeskFolioRegister::UpdateJzhByRmRec(const QString& stay, const QString& room)
{
    return FolioRegister(Protocol()).UpdateJzhByRmRec(stay, room);
}

bool FrontdeskFolioRegister::DelRmFromJzh(const QString& folio, const QString& room)
{
    return FolioRegister(Protocol()).DelRmFromJzh(folio, room);
}

QStringList FrontdeskFolioRegister::LoadJzhQd() { return FolioRegister(Protocol()).LoadJzhQd(); }

FolioStanding FrontdeskFolioRegister::FolioStatus(const QString& folio)
{
    switch (LoadFolioViewSource(Protocol(), folio).source) {
    case FolioSource::Register:
        return FolioStanding::Open;
    case FolioSource::Snapshot:
        return FolioStanding::Closed;
    case FolioSource::Failed:
        return FolioStanding::Unknown;
    case FolioSource::None:
        break;
    }
    return FolioStanding::Unused;
}

}  // namespace hostra::folios
