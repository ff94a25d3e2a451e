#include "desk/PlayerMatchEdit.h"

#include "desk/CourtOverview.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

TPlayerMatchEdit::TPlayerMatchEdit(TfrmMain& window) : FWindow(window) {}

void TPlayerMatchEdit::Edit(TSubMatch* r) {
    TTournament* t = FWindow.Tournament();
    if (!r || !t || FWindow.Busy() || !FWindow.OnEditPlayerMatch)
        return;
    // Judged for this rubber alone, whatever the dialog walked through.
    const int oldWinner = r->Winner();
    TCourt* oldCourt = t->Courts().FindSubMatch(r->ID());
    const bool stored = FWindow.OnEditPlayerMatch(r);

    // What follows the dialog is one action of its own.
    const TSaveAction action(t);
    TMatch* m = r->Match();
    if (m && m->Draw())
        m->Draw()->CalculateRanking();
    if (stored && t->Sport() == 3 && r->MatchOrder() == 1)
        FillTableTennisPlayers(r);
    // A decided rubber is off court. The dialog frees its court when it
    // stores a winner; a court still holding it is freed here.
    if (stored && r->Winner() != 0) {
        for (TCourt* c : t->Courts()) {
            if (c->SubMatch() == r) {
                c->SetSubMatch(nullptr);
                c->Save();
            }
        }
    }

    // The number and the court name are filled in before the description
    // is appended: a description may hold "%".
    if (r->Winner() != oldWinner) {
        const QString info = r->LogInfo();
        auto log = [this](const QString& line) {
            if (FWindow.OnWriteLog)
                FWindow.OnWriteLog(line);
        };
        log(QStringLiteral("Match winner updated (old:%1)").arg(oldWinner) + info);
        TCourt* court = t->Courts().FindSubMatch(r->ID());
        if (court != oldCourt) {
            if (oldCourt)
                log(QStringLiteral("Court free by match winner (Court:%1)").arg(oldCourt->Name()) +
                    info);
            else
                log(QStringLiteral("Court free by match winner") + info);
        }
    }

    t->InitIsPlaying();
    FWindow.CourtOverview1()->update();
    FWindow.ShowPlayerMatches();
    FWindow.MatchLists()->List(0)->viewport()->update();
}

void TPlayerMatchEdit::FillTableTennisPlayers(TSubMatch* r) {
    TMatch* m = r ? r->Match() : nullptr;
    if (!m)
        return;
    // A side takes part when its team has exactly two players.
    struct TSide {
        bool TakesPart = false;
        TPlayer* Players[2] = {};
    };
    auto sideOf = [](const TPlayer* team) {
        TSide s;
        if (team && team->TeamPlayers().Count() == 2) {
            s.TakesPart = true;
            for (int i = 0; i < 2; ++i)
                s.Players[i] = team->TeamPlayers().GetTeamPlayer(i)->Player();
        }
        return s;
    };
    const TSide sides[2] = {sideOf(m->Player1()), sideOf(m->Player3())};
    if (!sides[0].TakesPart && !sides[1].TakesPart)
        return;
    const bool reversed = m->ReverseHomeAway();

    // The player a singles rubber gets on `side`, by its number within the
    // type: the one who played the first rubber ("same") or the other.
    auto pick = [&](int side, int typeNo) -> TPlayer* {
        const TSide& s = sides[side - 1];
        const TPlayer* judged = r->Player(side, 1);
        const int same = judged == s.Players[0] ? 0 : judged == s.Players[1] ? 1 : -1;
        if (same < 0)
            return nullptr;
        bool useSame = false;
        switch (typeNo) {
        case 2:
            useSame = false;
            break;
        case 3:
            useSame = side == 1 ? !reversed : reversed;
            break;
        case 4:
            useSame = side == 1 ? reversed : !reversed;
            break;
        default:
            return nullptr;
        }
        return s.Players[useSame ? same : 1 - same];
    };

    const TSubMatchList& list = m->SubMatches();
    for (int i = 1; i < list.Count(); ++i) {
        TSubMatch* s = list.GetSubMatch(i);
        if (s == r)
            continue;
        for (int side = 1; side <= 2; ++side) {
            if (!sides[side - 1].TakesPart || s->Player(side, 1))
                continue;
            TPlayer* first = nullptr;
            TPlayer* second = s->Player(side, 2);
            if (s->IsDoubles()) {
                first = sides[side - 1].Players[0];
                second = sides[side - 1].Players[1];
            } else {
                first = pick(side, s->MatchTypeNo());
            }
            if (!first)
                continue;
            // Both slots in one update: a setter of its own per slot would
            // re-order the partners in between and could drop a player.
            if (side == 1)
                s->SetTeam1Players(first, second, s->Team1Player3());
            else
                s->SetTeam2Players(first, second, s->Team2Player3());
        }
        s->Save();
    }
}
