// Suppliers: where their three records are kept (SupplierRecord,
// SupplierIndexRecord, SupplierFundsRecord), how the records are built from
// the card's fields, the numbering of new suppliers, and a save that never
// replaces another supplier.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/rules/FirstFreeNumber.h"
#include "client/partners/rules/KeptAdd.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace hostra::partners {

// The item of the supplier records and of the index.
inline const QString kSupplierItem = QStringLiteral("供应商记录");
inline const QString kSupplierFundsItem = QStringLiteral("供应商资金信息");
// The operator's list of recently opened suppliers (SaveRecentList).
inline const QString kSupplierRecentKey = QStringLiteral("供应商信息管理的最近访问记录");
inline const QString kSupplierNumberTag = QStringLiteral("编号");
inline const QString kSupplierNameTag = QStringLiteral("名称");
inline const QString kSupplierCodeTag = QStringLiteral("简码");
inline const QString kSupplierDateTag = QStringLiteral("建立日期");
inline const QString kSupplierCreditTag = QStringLiteral("供应商资信");
inline const QString kSupplierProductTag = QStringLiteral("供应信息");
// The supplier databases the query reads: Gys000 .. Gys019, which hold every
// number the numbering hands out.
inline constexpr int kSupplierDatabaseCount = 20;
// Shortest name a supplier is saved with.
inline constexpr int kSupplierNameMinimum = 4;

// Six-digit numbers 000001 .. 019999; 020000 is never handed out.
NumberRange SupplierNumberRange();

// Exactly six ASCII digits: the only numbers a database name is built from.
bool IsSupplierNumber(const QString& number);

// GysDbLj & "Gys" & the number's first three digits & ".RVL".
QString SupplierDatabase(const QString& number);
// GysDbLj & "Gys" & n formatted "000" & ".RVL".
QString SupplierDatabaseAt(int n);
// GysDbLj & "Gys.RVL".
QString SupplierIndexDatabase();
// GysDbLj & "gyszj.rvl" (written by the card's save) and GysDbLj &
// "GysZj.RVL" (read by the credit dialog): one database, the server matching
// names without regard to case.
QString SupplierFundsDatabase();
QString SupplierFundsReadDatabase();

// The next free supplier number (LastGysNum): a bisection over the index.
FreeNumber LastGysNum(ProtocolApi& api);

// The tags of a SupplierRecord, in the order a new record gets them.
const QStringList& SupplierTags();

// The card's texts by tag; the two blocks (供应商资信, 供应信息) are tagged
// texts built by the dialogs.
using SupplierFields = QHash<QString, QString>;

// ModRec: the stored text as read (kept whole, so tags the card does not know
// stay, whatever text they hold) with every tag of the card set in order; typed
// texts are made harmless, an empty field removes its tag; 建立日期 is written
// "yyyy-MM-dd" when it reads as a date.
QString BuildSupplierRecord(const QString& stored, const SupplierFields& fields);
// The index record: 名称 and 简码 set into the stored one.
QString BuildSupplierIndexRecord(const QString& stored, const SupplierFields& fields);
// The funds record, rebuilt whole: 名称 and the two blocks.
QString BuildSupplierFundsRecord(const SupplierFields& fields);

struct SupplierSave {
    enum class Outcome {
        Saved,        // all three records are stored under key
        Failed,       // "记录保存失败！"
        Exhausted,    // no number left: "供应商编号已用完"
        NumberInUse,  // an edited number names another supplier
        Unconfirmed,  // not known whether it went through (SaveUnconfirmedText)
    };
    Outcome outcome = Outcome::Failed;
    // The number saved under; after a failed or unconfirmed add, the number
    // whose index record was claimed ("" when none was, or when the claim
    // itself could not be settled and is kept), for the next try to use
    // again.
    QString key;
    // Another supplier an earlier add left unconfirmed, settled by this one
    // (told to the clerk: stored, its records made from the keeper, or to be
    // added again).
    std::optional<EarlierAdd> earlier;
};

// The operation log's content for a write the keeper's file holds for a
// kept supplier that names another place than that supplier's own records:
// never written (its remark: the database, item and key it named).
inline const QString kDroppedLaterWriteLog = QStringLiteral("丢弃本机待补记的供应商记录");

// The scope of what the supplier card could not settle (WriteKeeper.h): the
// index claims of its adds, with the supplier and funds records that were
// to follow them. Every supplier card of the workstation shares it.
WriteScope SupplierCardScope();

// How supplier adds are judged and named (KeptAdd.h): by the supplier
// record, its number, 简码, date and operator aside (the card fills them
// itself, 简码 from the name), as a customer is.
const AddKind& SupplierAddKind();

// Adds a supplier: the first free number (only a missing index record counts
// as free), its index record claimed create-only with ClaimRecordKey, a
// number found taken computed again; then the supplier and its funds record
// are written. A number whose supplier record exists without an index entry
// is taken too: its index entry is written from that record. `claimed`, a
// number this card claimed in a save that failed later on, is used again
// instead of a new one. Every write is settled as every write is
// (SettledWrite.h). An index claim that could not be settled, or whose
// supplier and funds records could not all be written, is kept in `pending`
// with those records and settled first by the next add (SettleKeptAdd):
// found stored, that supplier's records are made from the keeper, it is
// told in `earlier` (the card asks before it adds an equal supplier:
// KeptRetry.h), and this supplier gets a number of its own. A number this
// card claimed itself (`claimed`) is the card's own save, finished under it.
SupplierSave AddSupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields,
                         const QString& claimed = QString(), UnconfirmedWrites* pending = nullptr);

// Saves the card under key. When key differs from `opened` (the number the
// card was filled with) the card is stored as a further supplier only when
// that number is free (NumberInUse otherwise, nothing written). A failed
// read of a stored record saves nothing, so no tag is lost. A claim of the
// number kept in `pending` (its answer lost) is settled first: found stored,
// the card is written under it when it is the card's own number; an edited
// number whose kept claim stands gets that supplier's records from the
// keeper, told in `earlier`, and is in use.
SupplierSave ModifySupplier(ProtocolApi& api, LoginState& login, const SupplierFields& fields, const QString& key,
                            const QString& opened, UnconfirmedWrites* pending = nullptr);

// A kept index claim of the card's scope found standing by a settling of
// the card's kept writes (the card opening, or a save before it writes):
// the supplier's record and funds still owed are made from the keeper, each
// only where nothing stands yet, and a later write naming another place is
// dropped and logged. Written when the supplier stands whole; otherwise the
// claim is kept again with what it still owes (Unknown: still unconfirmed).
WriteState CompleteKeptSupplier(ProtocolApi& api, LoginState& login, UnconfirmedWrites& pending,
                                const KeptWrite& claim, const QString& stored);

}  // namespace hostra::partners
