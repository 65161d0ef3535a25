#include "client/common/ui/SaveUnconfirmed.h"

#include "shared/ui/MessageSink.h"

namespace hostra {

void TellSaveUnconfirmed(QObject* parent)
{
    tavo::ui::Messages().showMessage(kSaveUnconfirmed, kSaveUnconfirmedTitle, tavo::ui::MsgButtons::Ok,
                                     tavo::ui::MsgIcon::Warning, parent);
}

RecordWriter SettledRecordWriter(ProtocolApi& api, UnconfirmedWrites* kept)
{
    return [&api, kept](const QString& database, const QString& item, const QString& key, const QString& value,
                        const std::optional<QString>& before) {
        switch (WriteSettled(api, database, item, key, value, before).state) {
        case WriteState::Written: return RecordWriteOutcome::Written;
        case WriteState::Unknown:
            if (kept)
                kept->keep({database, item, key, value, before});
            return RecordWriteOutcome::Unknown;
        case WriteState::NotWritten:
        case WriteState::Conflict: break;
        }
        return RecordWriteOutcome::NotWritten;
    };
}

}  // namespace hostra
