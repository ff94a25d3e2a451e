// Renders the composition grid of a badminton and of a table-tennis team
// match to PNG files under the build's screenshots folder: long names, a
// decided rubber, grey cells for a barred gender and the current cell. Look
// at them after a change.
#include "CompositionGridFixture.h"

#include "desk/DeskImages.h"
#include "desk/ImageList.h"

#include <QDir>

namespace {

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

struct TName {
    const char* Last;
    const char* First;
    int Gender;
};

class GridShots : public CompositionGrid {
protected:
    // Bravo's players, in the order given (their rank in the team).
    std::vector<TPlayer*> Squad(std::initializer_list<TName> names) {
        std::vector<TPlayer*> players;
        for (const TName& n : names)
            players.push_back(Member(Away, n.Last, n.First, n.Gender, int(players.size()) + 1));
        return players;
    }

    void Shoot(const char* name, int matchImage) {
        DeskImage::FillSmall(Small);
        Open(Away, QSize(10, 10));
        Grid->SetImages(&Small);
        Grid->SetMatchImageIndex(matchImage);
        Grid->resize(Grid->sizeHint());
        Grid->SetCol(3);
        Grid->SetRow(2);
        QApplication::processEvents();
        // Every rubber and every player on screen, nothing scrolled.
        EXPECT_EQ(Grid->LeftCol(), 1);
        EXPECT_FALSE(Grid->CellRect(Grid->Columns() - 1, Grid->Rows() - 1).isEmpty());
        ASSERT_TRUE(Grid->grab().save(ShotPath(QString::fromLatin1(name))));
    }

    TImageList Small{16, 16};
};

} // namespace

TEST_F(GridShots, Badminton) {
    const auto p = Squad({{"Lindqvist", "Ada", 2},
                          {"Okonkwo-Vandersloot", "Marguerite", 2},
                          {"Brandt", "Cleo", 2},
                          {"Maas", "Bo", 1},
                          {"Ohm", "Dirk", 1},
                          {"Sørensen", "Jens", 1},
                          {"Nakamura", "Ren", 1},
                          {"Dubois", "Luc", 1}});
    const struct {
        int Type, No;
        std::initializer_list<int> Players;
    } rubbers[] = {{3, 1, {3, 4}}, {3, 2, {5, 6}}, {4, 1, {0, 2}}, {1, 1, {7}},
                   {1, 2, {3}},    {1, 3, {4}},    {2, 1, {1}},    {5, 1, {0, 6}}};
    for (const auto& r : rubbers) {
        TSubMatch* s = Rubber(r.Type, r.No);
        std::array<TPlayer*, 3> chosen{};
        int i = 0;
        for (int n : r.Players)
            chosen[size_t(i++)] = p[size_t(n)];
        s->SetTeam2Players(chosen[0], chosen[1], chosen[2]);
        if (r.Type == 3 && r.No == 1)
            s->SetWinner(2);
    }
    Shoot("composition-grid-badminton", DeskImage::MatchBadminton);
}

TEST_F(GridShots, TableTennis) {
    L.T.InitSport(3, ttRacquetLeague);
    const auto p = Squad({{"Kim", "Ji-ho", 1},
                          {"Ferreira", "Rui", 1},
                          {"Novak", "Petra", 2},
                          {"Østergaard-Lindholm", "Henrik", 1}});
    const int line[] = {0, 1, 3, 0, 1};
    for (int no = 1; no <= 5; ++no) {
        TSubMatch* s = Rubber(101, no);
        s->SetTeam2Players(p[size_t(line[no - 1])], nullptr, nullptr);
    }
    Shoot("composition-grid-table-tennis", DeskImage::MatchTableTennis);
}
