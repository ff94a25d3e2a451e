#pragma once

#include "sync/UpdateMessage.h"

#include <QString>

#include <functional>
#include <vector>

class TTournament;

// Puts changes that have not reached the server yet back onto a tournament
// just loaded from it, so the desk shows what it will send rather than the
// server's older state, and a later Save starts from those values.
//
// The entries are applied in the order given (oldest first), courts
// included; nothing is saved (the caller keeps the tournament's save events
// off meanwhile). An entry whose object is not in the tournament is skipped
// and reported; a reference the tournament does not know (a player, court or
// official) becomes none and is reported. Players carry nothing and are
// passed over. The caller classifies the team matches and recomputes who is
// playing afterwards.
namespace PendingApply {

// Returns how many entries were applied.
int Apply(TTournament& tournament, const std::vector<TUpdateEntryPtr>& entries,
          const std::function<void(const QString& line)>& log);

} // namespace PendingApply
