// The extension register of the call-accounting window (page 分机管理):
// showing, looking up, adding, modifying, deleting, searching and exporting
// extensions. Every change reaches the server at once, one record at a time.
#include "client/telephony/ui/Accntfrm.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/ProtocolApi.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/ExtensionRules.h"
#include "client/telephony/ui/ListSelection.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/Money.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// A typed text as it enters a row of the register.
QString Typed(const QString& text)
{
    return tavo::SanitizeFieldText(text);
}

bool IsDataRow(const FlexGrid& grid, int row)
{
    return row >= 1 && row < grid.Rows();
}

}  // namespace

void Accntfrm::SetFjxx(int row)
{
    if (!IsDataRow(*m_userList, row))
        return;
    m_fjhm->setText(m_userList->TextMatrix(row, kExtNumberCol));
    m_syz->setEditText(m_userList->TextMatrix(row, kExtOwnerCol));
    m_syr->setEditText(m_userList->TextMatrix(row, kExtUserCol));
    m_hcqx->setEditText(m_userList->TextMatrix(row, kExtPermissionCol));
    SetListsQuietly(m_userList->TextMatrix(row, kExtChargeFlagsCol),
                    m_userList->TextMatrix(row, kExtExemptionFlagsCol));
    m_sfQdTag.clear();
    m_mfQdTag.clear();
    for (int i = 0; i < 8; ++i)
        m_money[i]->setText(m_userList->TextMatrix(row, ExtensionMoneyCols().at(i)));
    m_fjnm->setText(m_userList->TextMatrix(row, kExtInternalCodeCol));
}

void Accntfrm::UserList_Click()
{
    SortGridByHeader(*m_userList);
}

void Accntfrm::UserList_DblClick()
{
    if (IsDataRow(*m_userList, m_userList->Row()))
        SetFjxx(m_userList->Row());
}

void Accntfrm::Fjhm_LostFocus()
{
    // The number as typed: only the add trims it.
    const QString number = m_fjhm->text();
    if (!IsLookupLength(number, m_config))
        return;
    for (int r = 1; r < m_userList->Rows(); ++r) {
        if (m_userList->TextMatrix(r, kExtNumberCol) == number) {
            SetFjxx(r);
            m_userList->SetRow(r);
            return;
        }
    }
}

bool Accntfrm::SaveUserRow(int row, const QString& number)
{
    const QPointer<Accntfrm> self(this);
    // The row merged into the stored extension, settled as every write is:
    // a save done again writes the same record, never a second one.
    int code = SaveGridRow(m_api, ExtensionDb(), kExtensionItem, QString(), kExtNumberCol, *m_userList, row);
    if (!self)
        return false;
    if (code == -4) {
        // The stored extension could not be read: nothing was written, and
        // the save is made once more.
        code = SaveGridRow(m_api, ExtensionDb(), kExtensionItem, QString(), kExtNumberCol, *m_userList, row);
        if (!self)
            return false;
    }
    if (code == 0)
        return true;
    if (code == kWriteUnconfirmed)
        TellSaveUnconfirmed(this);
    else
        Message(QStringLiteral("分机：") + number + QStringLiteral("信息保存失败？"), QStringLiteral("意外错误"));
    return false;
}

void Accntfrm::UsrAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<Accntfrm> self(this);
    const QString number = tavo::TrimSpaces(m_fjhm->text());
    m_fjhm->setText(number);
    const QString owner = m_syz->currentText();
    const QString user = m_syr->currentText();
    const QString permission = m_hcqx->currentText();
    const QString code = m_fjnm->text();

    int found = -1;
    for (int r = 1; r < m_userList->Rows(); ++r) {
        if (m_userList->TextMatrix(r, kExtNumberCol) == number) {
            found = r;
            break;
        }
    }

    if (found > 0) {
        const MsgAnswer answer =
            Messages().showMessage(QStringLiteral("分机：") + number + QStringLiteral("已经存在，是否修改其参数？"),
                                   QStringLiteral("请确认"), MsgButtons::YesNo, MsgIcon::Question, this);
        if (!self || answer != MsgAnswer::Yes)
            return;
        // A field left empty keeps its stored value.
        const auto put = [&](int col, const QString& text) {
            if (!text.isEmpty())
                m_userList->SetTextMatrix(found, col, text);
        };
        put(kExtOwnerCol, Typed(owner));
        put(kExtUserCol, Typed(user));
        put(kExtPermissionCol, Typed(permission));
        put(kExtChargeFlagsCol, m_sfQdTag);
        put(kExtExemptionFlagsCol, m_mfQdTag);
        for (int i = 0; i < 8; ++i) {
            if (!m_money[i]->text().isEmpty())
                put(ExtensionMoneyCols().at(i), tavo::FormatMoney(m_money[i]->text()));
        }
        put(kExtInternalCodeCol, Typed(code));
        SaveUserRow(found, number);
        if (!self)
            return;
        AutoFitGrid(*m_userList);
        return;
    }

    if (const std::optional<ExtensionRefusal> refusal = CheckNewExtension(number, owner, m_config)) {
        Message(refusal->text, refusal->title);
        return;
    }
    int row = m_userList->Rows() - 1;
    if (row < 1 || !m_userList->TextMatrix(row, kExtNumberCol).isEmpty()) {
        m_userList->SetRows(m_userList->Rows() + 1);
        row = m_userList->Rows() - 1;
    }
    QStringList cells(m_userList->Cols());
    cells[kExtNumberCol] = Typed(number);
    cells[kExtOwnerCol] = Typed(owner);
    cells[kExtUserCol] = Typed(user);
    cells[kExtPermissionCol] = Typed(permission);
    cells[kExtChargeFlagsCol] = m_sfQdTag.isEmpty() ? kDefaultChargeFlags : m_sfQdTag;
    cells[kExtExemptionFlagsCol] = m_mfQdTag.isEmpty() ? kDefaultExemptionFlags : m_mfQdTag;
    for (int i = 0; i < 8; ++i) {
        if (!m_money[i]->text().isEmpty())
            cells[ExtensionMoneyCols().at(i)] = tavo::FormatMoney(m_money[i]->text());
    }
    cells[kExtInternalCodeCol] = Typed(code);
    m_userList->Matrix().SetRowTexts(row, cells);
    if (!SaveUserRow(row, number)) {
        if (!self)
            return;
        // A new extension that could not be stored leaves no row behind.
        if (row < m_userList->Rows())
            m_userList->SetRows(row);
    }
    AutoFitGrid(*m_userList);
}

void Accntfrm::UsrDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<Accntfrm> self(this);
    const int row = m_userList->Row();
    if (!IsDataRow(*m_userList, row))
        return;
    // A deletion whose answer was lost is found gone.
    const WriteSettlement deleted =
        DeleteSettled(m_api, ExtensionDb(), kExtensionItem, m_userList->TextMatrix(row, kExtNumberCol));
    if (!self)
        return;
    if (deleted.state == WriteState::Unknown) {
        // The row stays: the same button again finds it gone or deletes it.
        TellSaveUnconfirmed(this);
        return;
    }
    if (!deleted.written()) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), QStringLiteral("意外错误"));
        return;
    }
    if (!IsDataRow(*m_userList, row))
        return;
    // The deleted extension stays in the fields, so it can be added back.
    SetFjxx(row);
    if (m_userList->Rows() == 2)
        m_userList->Matrix().SetRowTexts(row, QStringList(m_userList->Cols()));
    else
        DeleteGridRow(*m_userList, row, -1);
    Message(m_fjhm->text() + QStringLiteral("的数据已经删除！"), QString());
}

void Accntfrm::UsrSearch_Click()
{
    const QPointer<Accntfrm> self(this);
    const QPointer<CmnQuery> query(&CmnQuery::Instance());
    query->DateFrm()->setEnabled(false);
    query->SetDefaultDates();
    query->setWindowTitle(QStringLiteral("请输入分机定义查询组合条件"));
    query->SetFields(QStringList{CmnQuery::kKeyField} + ExtensionCaptions(), ExtensionCaptions().first());
    query->SetTag(QString());
    query->ShowModal();
    if (!self || !query)
        return;
    const QString conditions = query->Tag();
    if (conditions.isEmpty())
        return;

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(QStringLiteral("分机定义资料明细"));
    shown.show();
    shown.SetViewOnly(1);
    FlexGrid* grd = shown.Grd();
    grd->Clear();
    grd->SetCols(int(ExtensionCaptions().size()));
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, ExtensionCaptions());

    int aborted = 0;
    query->CmnSearch(ExtensionDb(), kExtensionItem, conditions, kExtNumberCol, aborted);
    if (!self)
        return;
    if (!CmnGrd::Loaded())
        aborted = 1;
    CmnGrd& result = CmnGrd::Instance();
    result.hide();
    if (aborted == kSearchUnread) {
        // Told by the search: a part is missing.
        CmnGrd::Unload();
        return;
    }
    if (result.Grd()->Rows() <= 1 || aborted != 0) {
        Message(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"));
        CmnGrd::Unload();
        return;
    }
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

void Accntfrm::UsrPrint_Click()
{
    ExportGridText(*m_userList, QStringLiteral("分机定义信息清单"));
}

}  // namespace hostra
