#pragma once

#include "desk/DeskLeague.h"
#include "desk/GuiApplication.h"

#include "editing/TeamCompositionGrid.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A team match of the small league, Alpha against Bravo, and a composition
// grid shown on its own for one of the teams. Alpha's players: Baker, Carter
// and Davis (men), Ella Ford and Gina Hale (women), and a coach who is no
// player. Saved rubbers are recorded in `Saved`.
class CompositionGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        M = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
        Home = L.Poule->Teams[0];
        Away = L.Poule->Teams[1];
        Davis = Member(Home, "Davis", "Dan", 1, 3);
        Baker = Member(Home, "Baker", "Bob", 1, 1);
        Carter = Member(Home, "Carter", "Cid", 1, 2);
        Hale = Member(Home, "Hale", "Gina", 2, 0);
        Ford = Member(Home, "Ford", "Ella", 2, 1);
        Coach = Member(Home, "Coach", "Kim", 1, 0);
        L.T.TeamPlayers().ItemByTeamPlayer(Home, Coach)->SetRole(2);
        Ivo = Member(Away, "Ivens", "Ivo", 1, 1);
        L.T.OnSaveSubMatch = [this](TSubMatch* s) { Saved.push_back(s); };
    }

    void TearDown() override { Grid.reset(); }

    TPlayer* Member(TPlayer* team, const char* last, const char* first, int gender, int order) {
        TPlayer* p =
            AddPlayer(L.T, QString::fromUtf8(last), QString::fromUtf8(first), gender, ++NextID);
        TTeamPlayer* tp = L.T.TeamPlayers().Add();
        tp->SetTeam(team);
        tp->SetPlayer(p);
        tp->SetPlayerOrder(order);
        return p;
    }

    TSubMatch* Rubber(int type, int typeNo = 0) {
        return AddRubber(L.T, M, type, typeNo, ++NextID);
    }

    // The grid as the dialog sets it up: tournament, match, then team.
    TTeamCompositionGrid& Open(TPlayer* team, QSize size = QSize(339, 300)) {
        Grid = std::make_unique<TTeamCompositionGrid>();
        Grid->resize(size);
        Grid->SetTournament(&L.T);
        Grid->SetMatch(M);
        Grid->SetTeam(team);
        Grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
        Saved.clear();
        return *Grid;
    }

    int RowOf(const TPlayer* p) const {
        for (int r = 1; r <= Grid->PlayerCount(); ++r) {
            if (Grid->RowPlayer(r) == p)
                return r;
        }
        ADD_FAILURE() << "no row for the player";
        return -1;
    }
    int ColumnOf(const TSubMatch* s) const { return M->SubMatches().IndexOf(s) + 2; }

    // A left click in the middle of the player's cell of the rubber.
    void Click(const TPlayer* p, const TSubMatch* s) {
        const QRect r = Grid->CellRect(ColumnOf(s), RowOf(p));
        ASSERT_FALSE(r.isEmpty()) << "the cell is not on screen";
        QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    TPlayer* Slot(const TSubMatch* s, int slot) const {
        return Grid->Slot(M->SubMatches().IndexOf(s), slot);
    }

    TDeskLeague L;
    TMatch* M = nullptr;
    TPlayer* Home = nullptr;
    TPlayer* Away = nullptr;
    TPlayer* Baker = nullptr;
    TPlayer* Carter = nullptr;
    TPlayer* Davis = nullptr;
    TPlayer* Ford = nullptr;
    TPlayer* Hale = nullptr;
    TPlayer* Coach = nullptr;
    TPlayer* Ivo = nullptr;
    std::unique_ptr<TTeamCompositionGrid> Grid;
    std::vector<TSubMatch*> Saved;
    int NextID = 700;
};
