// Snapshot contents as the desk loads them: any bytes read as a reply's
// stream and loaded into one tournament that lives across inputs (so every load must
// also clear what the one before left), then every loaded team match, rubber
// and court copied and built into an update message as the sender would.
// Unknown IDs, reference cycles, absurd numbers and broken structure must
// neither crash nor hang the load.
#include "core/KestroError.h"
#include "messaging/RZMCXml.h"
#include "model/Tournament.h"
#include "sync/SnapshotLoader.h"
#include "sync/SnapshotRecords.h"
#include "sync/UpdateMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

TUpdateEntryPtr Entry(TUpdateValues values) {
    auto e = std::make_shared<TUpdateEntry>();
    e->Values = std::move(values);
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static TTournament* tournament = new TTournament;
    TSnapshotRecords reply;
    try {
        reply.Read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                   TRZMCXml().LocalFormatSettings().DecimalSeparator);
    } catch (const EParseError&) {
        return 0; // nested too deep: the desk refuses such a reply
    }

    std::vector<TUpdateEntryPtr> entries;
    TSnapshotLoader::THooks hooks;
    hooks.OnCleared = [&entries] {
        // The partner-order saves made during the load.
        tournament->OnSaveSubMatch = [&entries](TSubMatch* s) {
            entries.push_back(Entry(CopySubMatch(*s)));
        };
    };
    TSnapshotLoader::Load(*tournament, reply, hooks);
    tournament->OnSaveSubMatch = nullptr;

    for (TMatch* m : tournament->Matches())
        entries.push_back(Entry(CopyMatch(*m)));
    for (TSubMatch* s : tournament->SubMatches())
        entries.push_back(Entry(CopySubMatch(*s)));
    for (TCourt* c : tournament->Courts())
        entries.push_back(Entry(CopyCourt(*c)));
    (void)BuildUpdateMessage(QString(), QString(), entries)->SaveToBytes();
    return 0;
}
