// Renders the score box as the dialog shows it, to PNG files under the
// build's screenshots folder: a badminton doubles, a table-tennis singles
// with a rejected set and a contradicted winner (the editor open), and a
// tennis result with its tie-break row, and sport 13's coloured squares. Look at them after a
// change.
#include "ScoreBoxFixture.h"

#include "desk/FlagImages.h"
#include "desk/ImageList.h"
#include "model/Country.h"

#include <QDir>

namespace {

// Turns a UTF-8 literal into a QString for the names and the flag archive's file name.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Creates the folder on every call, so saving works on a fresh build, and returns the name with
// ".png" inside it.
QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

class ScoreBoxShots : public ScoreBoxTest {
protected:
    // The dialog's box: set width 16, the flags of the program's archive.
    void Dress(int sport, int numSets, int setType) {
        Build(sport, numSets, setType);
        InitCountries(T);
        // Load returns an empty string on success, so any text it returns fails the test as the
        // error.
        ASSERT_EQ(FlagImages::Load(
                      QDir(QCoreApplication::applicationDirPath()).filePath(S("RZSYS.DAT")), Flags),
                  QString());
        Box->SetImageList(&Flags);
        Box->SetSetSize(16);
    }
    // Gives -1 when the code is not found among the tournament's countries.
    int FlagOf(const char* code) {
        const TCountry* c = T.Countries().FindKestroCode(QString::fromLatin1(code));
        return c ? c->ImageIndex() : -1;
    }
    // Sets are numbered from 1 in list order.
    void Load(std::initializer_list<std::pair<int, int>> sets) {
        TScore score;
        int s = 1;
        for (auto [a, b] : sets)
            score.SetSet(s++, a, b);
        Box->SetScore(score);
    }
    // Pending events are processed first so that layout and painting are done before the grab; a
    // failed save fails the test.
    void Shoot(const char* name) {
        QApplication::processEvents();
        ASSERT_TRUE(Box->grab().save(ShotPath(QString::fromLatin1(name))));
    }

    // Kept in the fixture, so the image list handed to the box lives as long as the test.
    TImageList Flags{FlagImages::FlagWidth, FlagImages::FlagHeight};
};

} // namespace

TEST_F(ScoreBoxShots, BadmintonDoubles) {
    Dress(2, 3, 0);
    Box->SetDoubles(true);
    Box->SetT1P1Name(S("Lindqvist, Ada"));
    Box->SetT1P1Flag(FlagOf("SWE"));
    Box->SetT1P2Name(S("Brandt, Cleo"));
    Box->SetT1P2Flag(FlagOf("GER"));
    Box->SetT2P1Name(S("Maas, Bo"));
    Box->SetT2P1Flag(FlagOf("NED"));
    Box->SetT2P2Name(S("Ohm, Dirk"));
    Box->SetT2P2Flag(FlagOf("DEN"));
    Load({{21, 15}, {15, 21}, {21, 18}});
    Box->SetWinner(1);
    EXPECT_EQ(Box->CheckWinner(), 0);
    Shoot("score-box-badminton");
}

TEST_F(ScoreBoxShots, TableTennisWithAMarkedError) {
    Dress(3, 5, 0);
    Box->SetT1P1Name(S("Okonkwo-Vandersloot, Marguerite"));
    Box->SetT1P1Flag(FlagOf("FRA"));
    Box->SetT2P1Name(S("Kim, Ji-ho"));
    Box->SetT2P1Flag(FlagOf("KOR"));
    Load({{11, 7}, {9, 11}, {11, 10}});
    Box->SetWinner(1);
    // The 11-10 set is marked, side 1 is contradicted, and the check reports level 1.
    EXPECT_TRUE(Box->IsSetMarked(3));
    EXPECT_EQ(Box->ContradictedSide(), 1);
    EXPECT_EQ(Box->CheckWinner(), 1);
    // Two Rights and a Down open the editor on set 3 row 2, so the picture shows it.
    Box->SetFocus();
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Shoot("score-box-table-tennis-error");
}

TEST_F(ScoreBoxShots, TennisWithTieBreaks) {
    Dress(0, 3, 100);
    Box->SetTieBreak(true);
    Box->setFixedSize(309, 85);
    Box->SetT1P1Name(S("Ferreira, Rui"));
    Box->SetT1P1Flag(FlagOf("POR"));
    Box->SetT2P1Name(S("Novak, Petra"));
    Box->SetT2P1Flag(FlagOf("CZE"));
    TScore score;
    // The third argument fills the tie-break row: 5 for set 1 and 12 for set 3.
    score.SetSet(1, 7, 6, 5);
    score.SetSet(2, 4, 6);
    score.SetSet(3, 7, 6, 12);
    Box->SetScore(score);
    Box->SetWinner(1);
    EXPECT_EQ(Box->CheckWinner(), 0);
    Shoot("score-box-tennis");
}

TEST_F(ScoreBoxShots, SquaresOfSport13) {
    Dress(13, 3, 0);
    Box->SetT1P1Name(S("Sato, Ren"));
    Box->SetT1P1Flag(FlagOf("JPN"));
    Box->SetT2P1Name(S("Moreau, Luc"));
    Box->SetT2P1Flag(FlagOf("FRA"));
    Load({{5, 0}, {0, 7}, {10, 0}});
    Box->SetWinner(1);
    EXPECT_EQ(Box->CheckWinner(), 0) << Box->ErrorString().toStdString();
    Shoot("score-box-sport13");
}
