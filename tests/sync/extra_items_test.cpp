// The values the desk edits beyond the first layout of the update (a
// rubber's start time and third players, a team match's penalty points,
// shoot-out winner, note time stamp and form mark) must reach the planner
// and come back with the next snapshot; a change stored before they were
// copied must not wipe them.
#include "SyncFixture.h"

#include "core/DateTime.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerStore.h"
#include "sync/PendingApply.h"
#include "sync/SnapshotLoader.h"
#include "sync/UpdateMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

void Load(TTournament& t, const TRZMCXml& reply) {
    TSnapshotLoader::Load(t, reply, TSnapshotLoader::THooks{});
}

TUpdateEntryPtr Entry(TUpdateValues values) {
    auto e = std::make_shared<TUpdateEntry>();
    e->Values = std::move(values);
    return e;
}

// A stored row as an older desk wrote it.
QByteArray WithoutKeys(const QByteArray& row, std::initializer_list<const char*> keys) {
    QJsonObject o = QJsonDocument::fromJson(row).object();
    for (const char* key : keys)
        o.remove(S(key));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString PlayerId(const TPlayer* p) {
    return p ? QString::number(p->ID()) : S("none");
}

// The planner holding the badminton demo league, and the IDs of a played
// team match (its form printed) and one of its rubbers that went on court.
class TExtraItems : public ::testing::Test {
protected:
    void SetUp() override {
        Store = std::make_unique<TPlannerStore>(Dir.filePath(S("planner.db")));
        ASSERT_TRUE(DemoLeague::Populate(*Store, 2, DateTimeUtils::EncodeDate(2024, 3, 9)));
        TTournament t;
        Load(t, *Store->ExportDocument());
        for (TMatch* m : t.Matches()) {
            if (m->Winner() == 0 || m->SubMatches().Count() == 0)
                continue;
            for (int i = 0; i < m->SubMatches().Count() && RubberId == 0; ++i)
                if (m->SubMatches().GetSubMatch(i)->StartTime() != 0)
                    RubberId = m->SubMatches().GetSubMatch(i)->ID();
            MatchId = m->ID();
            break;
        }
        ASSERT_GT(RubberId, 0);
    }

    // What the planner holds now, as a refreshed desk sees it.
    void Refresh(TTournament& t) { Load(t, *Store->ExportDocument()); }

    // The update message of these changes, taken by the planner as it
    // arrives over the wire.
    void Send(const std::vector<TUpdateEntryPtr>& entries) {
        const QByteArray wire = BuildUpdateMessage(S("pw"), S("code"), entries)->SaveToBytes();
        TRZMCXml request;
        request.LoadFromBytes(wire);
        Store->ApplyUpdate(request);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerStore> Store;
    int MatchId = 0;
    int RubberId = 0;
};

TEST_F(TExtraItems, EachValueTravelsToThePlannerAndComesBackWithTheNextSnapshot) {
    const TDateTime evening = DateTimeUtils::EncodeDateTime(2024, 3, 9, 19, 42, 17, 250);
    struct TCase {
        const char* Name;
        std::function<void(TTournament&, TMatch&, TSubMatch&)> Change;
        // The value as text, read from a team match and rubber.
        std::function<QString(const TMatch&, const TSubMatch&)> Read;
    };
    auto player = [](TTournament& t, int index) { return t.Players().Items(index); };
    const TCase cases[] = {
        {"rubber start time, to the millisecond",
         [&](TTournament&, TMatch&, TSubMatch& r) { r.SetStartTime(evening); },
         [](const TMatch&, const TSubMatch& r) { return QString::number(r.StartTime(), 'g', 17); }},
        {"rubber start time cleared",
         [](TTournament&, TMatch&, TSubMatch& r) { r.SetStartTime(0); },
         [](const TMatch&, const TSubMatch& r) { return QString::number(r.StartTime()); }},
        {"third players of both sides",
         [&](TTournament& t, TMatch&, TSubMatch& r) {
             r.SetTeam1Player3(player(t, 2));
             r.SetTeam2Player3(player(t, 11));
         },
         [](const TMatch&, const TSubMatch& r) {
             return PlayerId(r.Team1Player3()) + S("/") + PlayerId(r.Team2Player3());
         }},
        {"third player of side 1 taken out again",
         [](TTournament&, TMatch&, TSubMatch& r) { r.SetTeam1Player3(nullptr); },
         [](const TMatch&, const TSubMatch& r) {
             return PlayerId(r.Team1Player3()) + S("/") + PlayerId(r.Team2Player3());
         }},
        {"penalty points of both kinds, up to the largest",
         [](TTournament&, TMatch& m, TSubMatch&) {
             m.SetTeam1PenaltyPoints(3);
             m.SetTeam2PenaltyPoints(100);
             m.SetTeam1PenaltyPointsRubbers(1);
             m.SetTeam2PenaltyPointsRubbers(9999);
         },
         [](const TMatch& m, const TSubMatch&) {
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(m.Team1PenaltyPoints())
                 .arg(m.Team2PenaltyPoints())
                 .arg(m.Team1PenaltyPointsRubbers())
                 .arg(m.Team2PenaltyPointsRubbers());
         }},
        {"shoot-out winner", [](TTournament&, TMatch& m, TSubMatch&) { m.SetShootOutWinner(2); },
         [](const TMatch& m, const TSubMatch&) { return QString::number(m.ShootOutWinner()); }},
        {"note time stamp",
         [&](TTournament&, TMatch& m, TSubMatch&) {
             m.SetNote(S("Floor wet at court 2"));
             m.SetNoteTimeStamp(evening);
         },
         [](const TMatch& m, const TSubMatch&) {
             return m.Note() + S(" @") + QString::number(m.NoteTimeStamp(), 'g', 17);
         }},
        {"match form printed mark cleared",
         [](TTournament&, TMatch& m, TSubMatch&) { m.SetMatchFormPrinted(false); },
         [](const TMatch& m, const TSubMatch&) { return QString::number(m.MatchFormPrinted()); }},
        {"match form printed mark set",
         [](TTournament&, TMatch& m, TSubMatch&) { m.SetMatchFormPrinted(true); },
         [](const TMatch& m, const TSubMatch&) { return QString::number(m.MatchFormPrinted()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTournament desk;
        Refresh(desk);
        TMatch* m = desk.Matches().ItemByID(MatchId);
        TSubMatch* r = desk.SubMatches().ItemByID(RubberId);
        ASSERT_TRUE(m && r);
        const QString before = c.Read(*m, *r);
        c.Change(desk, *m, *r);
        const QString saved = c.Read(*m, *r);
        EXPECT_NE(saved, before) << "the case changes nothing";
        Send({Entry(CopyMatch(*m)), Entry(CopySubMatch(*r))});

        TTournament back;
        Refresh(back);
        EXPECT_EQ(c.Read(*back.Matches().ItemByID(MatchId), *back.SubMatches().ItemByID(RubberId)),
                  saved);
    }
}

// A change written to the outbox before these values were copied knows
// nothing of them: neither the planner nor the desk showing it over a
// refresh may take its defaults for them.
TEST_F(TExtraItems, AChangeStoredWithoutThemLeavesThemAsTheyAre) {
    const TDateTime start = DateTimeUtils::EncodeDateTime(2024, 3, 9, 20, 5, 0, 0);
    TTournament desk;
    Refresh(desk);
    TMatch* m = desk.Matches().ItemByID(MatchId);
    TSubMatch* r = desk.SubMatches().ItemByID(RubberId);
    m->SetTeam2PenaltyPoints(4);
    m->SetShootOutWinner(1);
    r->SetStartTime(start);
    r->SetTeam2Player3(desk.Players().Items(9));
    Send({Entry(CopyMatch(*m)), Entry(CopySubMatch(*r))});

    // The old rows carry other durations, and none of the extra keys.
    TMatchValues oldMatch = CopyMatch(*m);
    oldMatch.Duration = 77;
    TSubMatchValues oldRubber = CopySubMatch(*r);
    oldRubber.Duration = 33;
    const std::vector<TUpdateEntryPtr> old = {
        Entry(DecodeValues(TUpdateKind::Match,
                           WithoutKeys(EncodeValues(oldMatch),
                                       {"Team1PenaltyPoints", "Team2PenaltyPoints",
                                        "Team1PenaltyPointsRubbers", "Team2PenaltyPointsRubbers",
                                        "ShootOutWinner", "NoteTimeStamp", "MatchFormPrinted"}))),
        Entry(DecodeValues(TUpdateKind::SubMatch,
                           WithoutKeys(EncodeValues(oldRubber),
                                       {"StartTime", "Team1Player3ID", "Team2Player3ID"})))};
    ASSERT_FALSE(std::get<TMatchValues>(old[0]->Values).ExtrasKnown);
    ASSERT_FALSE(std::get<TSubMatchValues>(old[1]->Values).ExtrasKnown);

    // Shown over a refresh: the old values apply, the loaded extras stay.
    TTournament shown;
    Refresh(shown);
    EXPECT_EQ(PendingApply::Apply(shown, old, nullptr), 2);
    EXPECT_EQ(shown.Matches().ItemByID(MatchId)->Duration(), 77);
    EXPECT_EQ(shown.Matches().ItemByID(MatchId)->Team2PenaltyPoints(), 4);
    EXPECT_EQ(shown.Matches().ItemByID(MatchId)->ShootOutWinner(), 1);
    EXPECT_EQ(shown.SubMatches().ItemByID(RubberId)->Duration(), 33);
    EXPECT_EQ(shown.SubMatches().ItemByID(RubberId)->StartTime(), start);
    EXPECT_EQ(PlayerId(shown.SubMatches().ItemByID(RubberId)->Team2Player3()),
              PlayerId(desk.Players().Items(9)));

    // Delivered: the planner takes the old values and keeps the extras.
    Send(old);
    TTournament back;
    Refresh(back);
    EXPECT_EQ(back.Matches().ItemByID(MatchId)->Duration(), 77);
    EXPECT_EQ(back.Matches().ItemByID(MatchId)->Team2PenaltyPoints(), 4);
    EXPECT_EQ(back.Matches().ItemByID(MatchId)->ShootOutWinner(), 1);
    EXPECT_EQ(back.SubMatches().ItemByID(RubberId)->Duration(), 33);
    EXPECT_EQ(back.SubMatches().ItemByID(RubberId)->StartTime(), start);
    EXPECT_EQ(PlayerId(back.SubMatches().ItemByID(RubberId)->Team2Player3()),
              PlayerId(desk.Players().Items(9)));
}

} // namespace
