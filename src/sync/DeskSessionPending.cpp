/*
 * Gathers every change this desk has not had accepted (entries in the sender's four in-memory
 * queues, plus rows the outbox holds as refused) into one list ordered by save time, and lets the
 * operator send a refused change again or drop a change. SendAgain and Discard end the same way on
 * success: they reset or recount the refusal warning, bump LocalSerial through LocalChange so a
 * snapshot requested earlier counts as out of date, and tell the view the pending list changed.
 * DescribeValues gives the one-line text written to the log for a change.
 */
#include "sync/DeskSessionImpl.h"

#include "core/KestroError.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"

#include <QStringList>

#include <algorithm>
#include <optional>

// --- pending changes ------------------------------------------------------------

std::vector<TPendingChange> TDeskSession::PendingChanges() const {
    // Queue entries come first, then refused outbox rows; the final sort decides the order the
    // caller sees.
    std::vector<TPendingChange> changes;
    const std::optional<TSendTarget> target = d->Sender->Target();
    for (const TSendQueue* q : {&d->Sender->MatchList, &d->Sender->SubMatchList,
                                &d->Sender->PlayerList, &d->Sender->CourtList}) {
        // The always-true predicate copies out every entry of the queue.
        for (const TUpdateEntryPtr& e : q->Snapshot([](const TUpdateEntry&) { return true; })) {
            TPendingChange c;
            c.Seq = e->Seq;
            c.Key = e->Key;
            c.Values = e->Values;
            c.SavedAt = e->SavedAt.toLocalTime();
            c.Server = e->Server;
            c.TournamentCode = e->TournamentCode;
            // Seq is 0 until the outbox has written the entry's row; a stored entry is Waiting
            // only when the sender's current target matches its server and code, so with no target
            // every stored entry shows as Elsewhere.
            if (e->Seq == 0)
                c.State = TPendingChange::TState::NotStored;
            else if (target && target->Matches(*e))
                c.State = TPendingChange::TState::Waiting;
            else
                c.State = TPendingChange::TState::Elsewhere;
            changes.push_back(std::move(c));
        }
    }
    // Refused changes exist only as outbox rows, so without an outbox the list holds queue entries
    // alone; a read failure is logged and the queue entries are still returned.
    if (d->Outbox) {
        try {
            for (const TOutbox::TRejected& r : d->Outbox->Rejected()) {
                TPendingChange c;
                c.Seq = r.Seq;
                try {
                    // Refused rows keep their values as bytes; when those cannot be decoded, a
                    // values object carrying only the ID is built so the row can still be listed
                    // and discarded.
                    c.Values = DecodeValues(r.Kind, r.Values);
                } catch (const EKestroError&) {
                    // Unreadable values: shown by kind and ID alone.
                    switch (r.Kind) {
                    case TUpdateKind::Match: {
                        TMatchValues v;
                        v.ID = r.ObjectID;
                        c.Values = v;
                        break;
                    }
                    case TUpdateKind::SubMatch: {
                        TSubMatchValues v;
                        v.ID = r.ObjectID;
                        c.Values = v;
                        break;
                    }
                    case TUpdateKind::Player:
                        c.Values = TPlayerValues{r.ObjectID};
                        break;
                    case TUpdateKind::Court:
                        // An empty name and rubber 0, which DescribeValues shows as "court N:
                        // free".
                        c.Values = TCourtValues{r.ObjectID, {}, 0};
                        break;
                    }
                }
                c.SavedAt = r.SavedAt.toLocalTime();
                c.State = TPendingChange::TState::Refused;
                c.Message = r.Message;
                c.Server = r.Server;
                c.TournamentCode = r.TournamentCode;
                changes.push_back(std::move(c));
            }
        } catch (const EKestroError& e) {
            d->View.WriteLog(e.Message());
        }
    }
    // Oldest first; rows of one moment in the order they were written.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TPendingChange& a, const TPendingChange& b) {
                         // Rows saved at the same moment are ordered by Seq when both are stored,
                         // else by Key. Example: an entry with Seq 0 and Key 7 against one with
                         // Seq 12 and Key 3 compares by Key, so the second comes first.
                         if (a.SavedAt != b.SavedAt)
                             return a.SavedAt < b.SavedAt;
                         return a.Seq != 0 && b.Seq != 0 ? a.Seq < b.Seq : a.Key < b.Key;
                     });
    return changes;
}

// Only a refused outbox row can be sent again; anything else, or a row that is no longer in the
// outbox, returns false.
bool TDeskSession::SendAgain(const TPendingChange& change) {
    if (!d->Outbox || change.Seq == 0 || change.State != TPendingChange::TState::Refused)
        return false;
    const TUpdateKind kind = change.Kind();
    const int id = change.ObjectID();
    try {
        std::optional<TOutbox::TRejected> row;
        bool later = false;
        // One pass finds the chosen row and notes whether a later refused row (higher Seq) exists
        // for the same object.
        for (const TOutbox::TRejected& r : d->Outbox->Rejected()) {
            if (r.Seq == change.Seq)
                row = r;
            else if (r.Seq > change.Seq && r.Kind == kind && r.ObjectID == id)
                later = true;
        }
        if (!row)
            return false;
        // A change for the same object still queued in memory also counts as later.
        later = later || d->Sender->QueueOf(kind).CountIf([kind, id](const TUpdateEntry& e) {
            return KindOf(e.Values) == kind && ObjectIDOf(e.Values) == id;
        }) > 0;
        if (later) {
            // An old copy must not overwrite what was saved after it: the
            // object's current state goes instead, when it is loaded here.
            d->Outbox->Delete({row->Seq});
            // The object can only be saved again when the tournament loaded here is the one the
            // row was written for; Player values carry nothing for the server, so they get no new
            // save.
            const bool loaded = row->Server == d->LoginServer && row->TournamentCode == d->Code;
            TTournament& t = *d->Tournament;
            if (loaded) {
                switch (kind) {
                case TUpdateKind::Match:
                    if (TMatch* m = t.Matches().ItemByID(id))
                        m->Save();
                    break;
                case TUpdateKind::SubMatch:
                    if (TSubMatch* s = t.SubMatches().ItemByID(id))
                        s->Save();
                    break;
                case TUpdateKind::Court:
                    if (TCourt* c = t.Courts().ItemByID(id))
                        c->Save();
                    break;
                case TUpdateKind::Player:
                    break;
                }
            }
            d->View.WriteLog(QStringLiteral("Sent again with the current state: %1")
                                 .arg(DescribeValues(change.Values)));
        } else {
            // False when the row is no longer refused.
            if (!d->Outbox->Unreject(row->Seq))
                return false;
            auto entry = std::make_shared<TUpdateEntry>();
            entry->Key = NewUpdateKey();
            // Keeping the row's Seq marks the entry as already stored, so no second row is written
            // and PendingChanges shows it as Waiting or Elsewhere, not NotStored.
            entry->Seq = row->Seq;
            entry->Server = row->Server;
            entry->TournamentCode = row->TournamentCode;
            entry->Values = DecodeValues(kind, row->Values);
            entry->SavedAt = row->SavedAt;
            d->Sender->QueueOf(kind).Append(TUpdateEntryPtr(std::move(entry)));
            d->Sender->Wake();
            d->View.WriteLog(QStringLiteral("Sent again: %1").arg(DescribeValues(change.Values)));
        }
    } catch (const EKestroError& e) {
        d->View.WriteLog(e.Message());
        return false;
    }
    // The operator has acted on the refusals, so the warning no longer counts them as unseen.
    d->UnseenRefused = 0;
    d->LocalChange();
    d->UpdateWarning();
    d->PendingChanged();
    return true;
}

// A queued entry is found by its Key in the queue of its kind; a refused row (Key 0) is found by
// its Seq in the outbox. Returns false when neither exists, for instance when the change was
// delivered meanwhile.
bool TDeskSession::Discard(const TPendingChange& change) {
    bool found = false;
    if (change.Key != 0) {
        TSendQueue& queue = d->Sender->QueueOf(change.Kind());
        const quint64 key = change.Key;
        found = queue.CountIf([key](const TUpdateEntry& e) { return e.Key == key; }) > 0;
        queue.Remove({key});
    }
    // A queued entry that has a row loses the row too; for a refused row the outbox is checked
    // first, so a row already gone reports false.
    if (change.Seq != 0 && d->Outbox) {
        try {
            if (change.Key == 0) {
                const std::vector<TOutbox::TRejected> rows = d->Outbox->Rejected();
                found =
                    std::any_of(rows.begin(), rows.end(), [&change](const TOutbox::TRejected& r) {
                        return r.Seq == change.Seq;
                    });
            }
            if (found)
                d->Outbox->Delete({change.Seq});
        } catch (const EKestroError& e) {
            d->View.WriteLog(e.Message());
        }
    }
    if (!found)
        return false;
    d->View.WriteLog(QStringLiteral("Discarded a change the server did not get: %1")
                         .arg(DescribeValues(change.Values)));
    d->LocalChange();
    d->UpdateWarning();
    d->PendingChanged();
    return true;
}

namespace {

// Played sets only, as "a-b" joined by spaces, e.g. "21-15 18-21"; an empty text tells the callers
// to leave the score out.
QString ScoreText(const TScore& score) {
    QStringList sets;
    for (int set = 1; set <= TScore::MaxSets; ++set)
        if (score.SetPlayed(set))
            sets << QStringLiteral("%1-%2")
                        .arg(score.Get(set, TScore::Side1))
                        .arg(score.Get(set, TScore::Side2));
    return sets.join(QLatin1Char(' '));
}

QString OptionalId(const std::optional<int>& id) {
    return id ? QString::number(*id) : QStringLiteral("none");
}

} // namespace

// One visitor overload per kind of values; a court with rubber 0 reads as free.
QString TDeskSession::DescribeValues(const TUpdateValues& values) {
    struct TDescribe {
        QString operator()(const TMatchValues& v) const {
            QString text = QStringLiteral("team match %1: winner %2, court %3")
                               .arg(v.ID)
                               .arg(v.Winner)
                               .arg(OptionalId(v.CourtID));
            const QString score = ScoreText(v.Scores);
            if (!score.isEmpty())
                text += QStringLiteral(", score ") + score;
            return text;
        }
        QString operator()(const TSubMatchValues& v) const {
            QStringList players;
            for (const std::optional<int>& p : v.PlayerIDs)
                if (p)
                    players << QString::number(*p);
            QString text = QStringLiteral("rubber %1 of team match %2: winner %3, court %4")
                               .arg(v.ID)
                               .arg(v.TeamMatchID)
                               .arg(v.Winner)
                               .arg(OptionalId(v.CourtID));
            if (!players.isEmpty())
                text += QStringLiteral(", players ") + players.join(QLatin1Char(' '));
            const QString score = ScoreText(v.Scores);
            if (!score.isEmpty())
                text += QStringLiteral(", score ") + score;
            return text;
        }
        QString operator()(const TPlayerValues& v) const {
            return QStringLiteral("player %1 (nothing for the server)").arg(v.ID);
        }
        QString operator()(const TCourtValues& v) const {
            return v.SubMatchID != 0
                       ? QStringLiteral("court %1: rubber %2").arg(v.ID).arg(v.SubMatchID)
                       : QStringLiteral("court %1: free").arg(v.ID);
        }
    };
    return std::visit(TDescribe{}, values);
}
