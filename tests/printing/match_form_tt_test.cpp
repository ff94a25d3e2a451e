/*
 * Tests the table tennis team match score sheet: its heading, date box, teams, nomination, the
 * game lines of each rubber with set scores and totals, the winner line, font shrinking,
 * set-column widths, scaling onto smaller paper and the page count. The fixture points the form's
 * header and footer picture paths into an empty temporary directory, adds the league's match to a
 * match list and initialises the report with that list. Generate produces the page and returns its
 * recorded text items. GameRows rebuilds the lines of the games box from the texts' positions, so
 * whole rows can be compared as string lists.
 */
#include "printing/MatchFormTableTennis.h"

#include "PrintingLeague.h"
#include "ReportFixture.h"
#include "ToolRunner.h"
#include "desk/GuiApplication.h"
#include "printing/QRExportFilter.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
// This overload lets Line mix char literals with QStrings, such as player names.
QString S(const QString& text) {
    return text;
}
// Packs its arguments in order into one list, each passed through S; Line("A", name) gives {"A",
// name}.
template <class... T> QStringList Line(const T&... texts) {
    return QStringList{S(texts)...};
}

class MatchFormTT : public ::testing::Test {
protected:
    // The paths are redirected before any generation, so picture files next to the program cannot
    // change the layout. The match is added to the list before Init, so the report is initialised
    // with a list that already holds it.
    void SetUp() override {
        EnsureGuiApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ASSERT_TRUE(Pictures.isValid());
        // No pictures next to the program unless a test puts them there.
        Form().HeaderLogo = Pictures.filePath(QStringLiteral("scoresheetheader.jpg"));
        Form().FooterLogo = Pictures.filePath(QStringLiteral("scoresheetfooter.jpg"));
        List.Add(L.Match);
        Report.Init(&List);
    }
    void TearDown() override { QLocale::setDefault(FLocale); }

    // Dereferences the report's form pointer without a null check.
    TQRMatchFormTT& Form() { return *Report.QRMatchFormTT1(); }

    // The EXPECT flags any page count other than one but still returns page 0's texts, so the
    // caller's own checks also run.
    const std::vector<TReportTextItem>& Generate() {
        Report.GenerateAll();
        EXPECT_EQ(Report.QRPrinter().PageCount(), 1);
        return Report.QRPrinter().Page(0).Texts;
    }

    const TReportTextItem* Find(const QString& text) {
        for (const TReportTextItem& item : Report.QRPrinter().Page(0).Texts) {
            if (item.Text == text)
                return &item;
        }
        return nullptr;
    }
    bool Has(const QString& text) { return Find(text) != nullptr; }

    // The texts of each line of the games box, one list per player match
    // and one for the result, each read top to bottom, left to right.
    std::vector<QStringList> GameRows() {
        const auto& texts = Report.QRPrinter().Page(0).Texts;
        const TReportTextItem* players = Find(QStringLiteral("Players"));
        const auto winner = std::find_if(texts.begin(), texts.end(), [](const auto& t) {
            return t.Text.startsWith(QStringLiteral(" Winner:"));
        });
        EXPECT_TRUE(players && winner != texts.end());
        if (!players || winner == texts.end())
            return {};
        // Match labels and the winner start the lines at the form's left edge.
        std::vector<const TReportTextItem*> starts;
        for (const TReportTextItem& t : texts) {
            if (t.RectMm.top() > players->RectMm.top() + 1 &&
                t.RectMm.top() < winner->RectMm.top() - 1 &&
                qAbs(t.RectMm.left() - players->RectMm.left()) < 0.01 && t.RectMm.width() < 9)
                starts.push_back(&t);
        }
        starts.push_back(&*winner);
        std::vector<QStringList> rows;
        for (const TReportTextItem* start : starts) {
            std::vector<const TReportTextItem*> line;
            for (const TReportTextItem& t : texts) {
                // Gathers every item inside the start's vertical span, the start included. A
                // doubles label two rows high therefore gathers both rows, which is why the
                // expected doubles row ends with the partners.
                if (t.RectMm.top() >= start->RectMm.top() - 0.01 &&
                    t.RectMm.bottom() <= start->RectMm.bottom() + 0.01)
                    line.push_back(&t);
            }
            // Tops within 0.01 mm count as one row ordered left to right; the stable sort keeps
            // drawing order for exact ties.
            std::stable_sort(line.begin(), line.end(), [](auto* a, auto* b) {
                if (qAbs(a->RectMm.top() - b->RectMm.top()) > 0.01)
                    return a->RectMm.top() < b->RectMm.top();
                return a->RectMm.left() < b->RectMm.left();
            });
            QStringList r;
            for (auto* t : line)
                r << t->Text;
            rows.push_back(r);
        }
        return rows;
    }

    QTemporaryDir Pictures;
    TPrintingLeague L;
    TMatchList List;
    // Built on the league's tournament; L is declared earlier, so it is constructed before this
    // initialiser reads L.T.
    TqrMatchFormTableTennis Report{L.T};

private:
    // Default-constructed with the fixture, before SetUp changes the default, so it holds the
    // locale that TearDown puts back.
    QLocale FLocale;
};

// First checks that a freshly constructed form looks for its pictures in the program directory.
// Without a picture, the first two texts are the tournament name at 16 pt bold and the draw name,
// and every other text lies below the draw name. After a JPEG is written at the header path, both
// names are gone while the event text still prints.
TEST_F(MatchFormTT, TournamentAndDrawNamesHeadThePageWithoutAHeaderPicture) {
    // The pictures are looked for next to the program.
    const TQRMatchFormTT fresh;
    const QDir program(QCoreApplication::applicationDirPath());
    EXPECT_EQ(fresh.HeaderLogo, program.filePath(QStringLiteral("scoresheetheader.jpg")));
    EXPECT_EQ(fresh.FooterLogo, program.filePath(QStringLiteral("scoresheetfooter.jpg")));

    const auto& texts = Generate();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, S("Nordsee Team Cup 2025"));
    EXPECT_EQ(texts[1].Text, L.Draw->DrawName());
    EXPECT_EQ(texts[0].Font, TReportFont::Of(16, true));
    EXPECT_LT(texts[0].RectMm.top(), texts[1].RectMm.top());
    for (size_t i = 2; i < texts.size(); ++i)
        EXPECT_GE(texts[i].RectMm.top(), texts[1].RectMm.bottom()) << texts[i].Text.toStdString();

    // With the picture next to the program, the picture heads the page instead.
    QImage picture(400, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(Form().HeaderLogo, "JPG"));
    Generate();
    EXPECT_FALSE(Has(S("Nordsee Team Cup 2025")));
    EXPECT_FALSE(Has(L.Draw->DrawName()));
    EXPECT_TRUE(Has(QStringLiteral("Herren Oberliga")));
}

TEST_F(MatchFormTT, DateBoxTeamsAndNomination) {
    Generate();
    // Has needs an exact match, so team texts include their leading space and the gap between
    // nation code and name.
    for (const char* text : {"15 Mar", "14:30", "Table 3", "Match No: 17", "Herren Oberliga",
                             " GER     TTV Grünwald", " POL     KS Łódź Bałuty"})
        EXPECT_TRUE(Has(S(text))) << text;
    // Nomination of format 3: A, B, DA against X, Y, DX, and a fourth line
    // without labels; the players of rubbers 1 to 3.
    for (const char* text : {"A", "B", "DA", "X", "Y", "DX", "-"})
        EXPECT_TRUE(Has(S(text))) << text;
    for (const TPlayer* p : {L.Mueller, L.Wojcik, L.Gasiorowski, L.Wang})
        EXPECT_TRUE(Has(p->GetFormatName())) << p->GetFormatName().toStdString();
    // The umpires of the first rubber.
    EXPECT_TRUE(Has(u' ' + L.Umpire->GetFLName()));
    EXPECT_TRUE(Has(u' ' + L.ServiceJudge->GetFLName()));
}

TEST_F(MatchFormTT, RubberLinesWithHomeValueFirstAndDoublesOnTwoRows) {
    Generate();
    const QString mueller = L.Mueller->GetInitialName(), wojcik = L.Wojcik->GetInitialName();
    const QString gasiorowski = L.Gasiorowski->GetInitialName(), wang = L.Wang->GetInitialName();
    // Each singles line reads label, number and name for the home side, then the same for the away
    // side, then set scores, sets won and the rubber point. For example 11-7, 9-11, 11-5, 11-8 is
    // three sets to one, so "3-1" and "1-0". The winner line sums the rubbers: sets 3-1, 1-3, 3-0
    // and 3-2 give 10-6, and rubbers 1-0, 0-1, 1-0 and 1-0 give 3-1.
    const std::vector<QStringList> expected = {
        Line("A", "7 ", mueller, "X", "3 ", gasiorowski, "11-7", "9-11", "11-5", "11-8", "3-1",
             "1-0"),
        Line("B", "12 ", wojcik, "Y", "9 ", wang, "0-11", "11-9", "8-11", "11-13", "1-3", "0-1"),
        // The doubles: labels, sets and totals over both rows, the partners
        // in the second.
        Line("DA", "7 ", mueller, "DX", "3 ", gasiorowski, "11-6", "11-4", "11-9", "3-0", "1-0",
             "12 ", wojcik, "9 ", wang),
        Line("A", "7 ", mueller, "Y", "9 ", wang, "11-9", "5-11", "11-7", "9-11", "12-10", "3-2",
             "1-0"),
        Line("B", "12 ", wojcik, "X", "3 ", gasiorowski),
        Line(" Winner: GER     TTV Grünwald", "10-6", "3-1"),
    };
    EXPECT_EQ(GameRows(), expected);
    // The doubles' label box spans both of its rows.
    const TReportTextItem* players = Find(QStringLiteral("Players"));
    ASSERT_NE(players, nullptr);
    const TReportTextItem* doubles = nullptr;
    const TReportTextItem* partner = nullptr;
    // Only texts below Players count; the partner is the second player's name lying in the lower
    // part of the DA box.
    for (const TReportTextItem& t : Report.QRPrinter().Page(0).Texts) {
        if (t.RectMm.top() <= players->RectMm.top())
            continue;
        if (t.Text == QStringLiteral("DA"))
            doubles = &t;
        else if (t.Text == wojcik && doubles && t.RectMm.top() > doubles->RectMm.top() + 1 &&
                 t.RectMm.bottom() <= doubles->RectMm.bottom() + 0.01)
            partner = &t;
    }
    ASSERT_TRUE(doubles && partner);
    EXPECT_NEAR(doubles->RectMm.height(), 2 * partner->RectMm.height(), 0.01);
}

// With home and away reversed, the second team is printed first, within 10 mm of the "Team A"
// caption. Each line turns round: the second rubber's 0-11 reads 11-0 and its 1-3 reads 3-1, while
// the totals become 6-10 and 1-3 for the unchanged winner.
TEST_F(MatchFormTT, ReversedMatchShowsTheSecondTeamAsTeamAAndHomeValuesFirst) {
    L.Match->SetReverseHomeAway(true);
    Generate();
    const TReportTextItem* teamA = Find(QStringLiteral("Team A"));
    const TReportTextItem* first = Find(S(" POL     KS Łódź Bałuty"));
    const TReportTextItem* second = Find(S(" GER     TTV Grünwald"));
    ASSERT_TRUE(teamA && first && second);
    EXPECT_LT(first->RectMm.left(), second->RectMm.left());
    EXPECT_LT(qAbs(first->RectMm.left() - teamA->RectMm.left()), 10);

    const std::vector<QStringList> rows = GameRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1],
              Line("B", "9 ", L.Wang->GetInitialName(), "Y", "12 ", L.Wojcik->GetInitialName(),
                   "11-0", "9-11", "11-8", "13-11", "3-1", "1-0"));
    // The winner is still side 1's team; only the totals turn round.
    EXPECT_EQ(rows[5], Line(" Winner: GER     TTV Grünwald", "6-10", "1-3"));
}

// As the case names say: with no winner the line has no team and no totals; a draw shows totals
// but no team; side 2 names the second team.
TEST_F(MatchFormTT, ResultLineByTheTeamMatchsWinner) {
    struct Case {
        const char* Name;
        int Winner;
        QStringList Result;
    };
    const Case cases[] = {
        {"none: no team, no totals", 0, Line(" Winner: ")},
        {"draw: no team, both totals", 3, Line(" Winner: ", "10-6", "3-1")},
        {"side 2", 2, Line(" Winner: POL     KS Łódź Bałuty", "10-6", "3-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        L.Match->SetWinner(c.Winner);
        Generate();
        const std::vector<QStringList> rows = GameRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), c.Result);
    }
}

// The long home name shrinks below 8 pt, but not below 6 pt, until its measured width fits its
// rectangle; the other team keeps 8 pt.
TEST_F(MatchFormTT, LongTextsGetSmallerBeforeTheyAreClipped) {
    const QString longName = S("Tischtennisverein Grün-Weiß Großenhain 1921 e.V.");
    L.Home->SetName(longName);
    Generate();
    const TReportTextItem* team = Find(S(" GER     ") + longName);
    const TReportTextItem* other = Find(S(" POL     KS Łódź Bałuty"));
    ASSERT_TRUE(team && other);
    EXPECT_EQ(other->Font.PointSize, 8);
    EXPECT_LT(team->Font.PointSize, 8);
    EXPECT_GE(team->Font.PointSize, 6);
    EXPECT_LE(TReportCanvas::TextWidth(team->Text, team->Font), team->RectMm.width());
}

// Match number 0, no court, play time 0 and no first official each leave their box empty. The
// "Date" caption and the second official still print.
TEST_F(MatchFormTT, WhatTheMatchLacksLeavesItsBoxEmpty) {
    L.Match->SetFixtureMatchNr(0);
    L.Match->SetCourt(nullptr);
    L.Match->SetPlayTime(0);
    L.Rubbers[0]->SetOfficial1(nullptr);
    const auto& texts = Generate();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const TReportTextItem& t) {
        return t.Text.startsWith(QStringLiteral("Match No:"));
    }));
    for (const char* text : {"Table 3", "30 Dec", "00:00"})
        EXPECT_FALSE(Has(S(text))) << text;
    EXPECT_FALSE(Has(u' ' + L.Umpire->GetFLName()));
    EXPECT_TRUE(Has(u' ' + L.ServiceJudge->GetFLName()));
    EXPECT_TRUE(Has(QStringLiteral("Date")));
}

// Play format 4 prints the nomination labels, including the extra ones, but no nominated names,
// while the rubber lines keep their short names.
TEST_F(MatchFormTT, PlayFormatFourLabelsTheNominationButNamesNoOne) {
    L.Event->SetLeaguePlayFormat(4);
    Generate();
    for (const char* text : {"A", "B", "DA", "X", "Y", "DX", "BA", "C", "Z", "YX"})
        EXPECT_TRUE(Has(S(text))) << text;
    for (const TPlayer* p : {L.Mueller, L.Wojcik, L.Gasiorowski, L.Wang})
        EXPECT_FALSE(Has(p->GetFormatName())) << p->GetFormatName().toStdString();
    // The rubber lines still name their players.
    EXPECT_TRUE(Has(L.Mueller->GetInitialName()));
}

// The clamp maps 0 to one set column and 99 to seven. Index 6 skips the label, number and name of
// both sides. In the one-column case only the first set is printed before "3-1". Each column is
// the room between players and totals divided by the column count; with five sets every column is
// room / 5.
TEST_F(MatchFormTT, SetColumnsFollowTheFormatClampedToOneToSeven) {
    struct Case {
        const char* Name;
        int NumSets;
        QStringList FirstRubberSets;
    };
    const Case cases[] = {
        {"none counts as one", 0, Line("11-7", "3-1")},
        {"five", 5, Line("11-7", "9-11", "11-5", "11-8", "3-1")},
        {"more than a score holds", 99, Line("11-7", "9-11", "11-5", "11-8", "3-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        L.Scoring->SetNumSets(c.NumSets);
        Generate();
        const QStringList row = GameRows().at(0);
        EXPECT_EQ(row.mid(6, c.FirstRubberSets.size()), c.FirstRubberSets);
        // The set columns share the room between the players and the totals.
        const TReportTextItem* firstSet = Find(QStringLiteral("11-7"));
        ASSERT_NE(firstSet, nullptr);
        const double room = Report.PrintableRectMm().width() / 2 - 26;
        const int columns = std::clamp(c.NumSets, 1, 7);
        EXPECT_NEAR(firstSet->RectMm.width(), room / columns, 0.05);
    }
}

// Allows 0.01 mm of rounding at each edge. The small "Notes" height and the "Table" caption at the
// right edge show that the form is scaled down rather than cut.
TEST_F(MatchFormTT, SmallerPaperScalesTheWholeFormInsideThePrintableArea) {
    Report.PageSize = QPageSize(QPageSize::A5);
    const auto& texts = Generate();
    const QRectF printable = Report.PrintableRectMm().adjusted(-0.01, -0.01, 0.01, 0.01);
    ASSERT_FALSE(texts.empty());
    for (const TReportTextItem& t : texts)
        EXPECT_TRUE(printable.contains(t.RectMm)) << t.Text.toStdString();
    // Scaled, not cut short: the last box of the form is there, and so is
    // the top right corner of the date box.
    EXPECT_TRUE(Has(QStringLiteral("Team B")));
    const TReportTextItem* notes = Find(QStringLiteral("Notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_LT(notes->RectMm.height(), 5);
    const TReportTextItem* table = Find(QStringLiteral("Table"));
    ASSERT_NE(table, nullptr);
    EXPECT_NEAR(table->RectMm.right(), printable.right(), 0.02);
}

// A second match from the poule gives a second page; clearing the list still leaves one page, with
// no texts on it.
TEST_F(MatchFormTT, OnePagePerTeamMatchAndAnEmptyListStillPrintsAPage) {
    TMatch* second = L.Poule->Match(2, 1, 600);
    List.Add(second);
    Report.GenerateAll();
    EXPECT_EQ(Report.QRPrinter().PageCount(), 2);

    List.Clear();
    Report.GenerateAll();
    EXPECT_EQ(Report.QRPrinter().PageCount(), 1);
    EXPECT_TRUE(Report.QRPrinter().Page(0).Texts.empty());
}

// The sheet as a referee gets it: exported to PDF and rasterised at 150 dpi
// (straight from the recorded page where the PDF tools are missing).
TEST_F(MatchFormTT, FixtureMatchAsPng) {
    Generate();
    const TQRPrinter& pages = Report.QRPrinter();
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    const QString base = QStringLiteral(ORVANE_SCREENSHOT_DIR "/match-form-tt-fixture");
    // Given the base name without a suffix, the tool writes base plus ".png" in single-file mode,
    // so both branches produce the same file; the return skips the direct rendering.
    if (HaveTool(QStringLiteral("pdftoppm"))) {
        ExportPdf(pages, Pictures.filePath(QStringLiteral("form.pdf")), Report.ReportTitle);
        const TToolResult r = RunTool(QStringLiteral("pdftoppm"),
                                      {QStringLiteral("-png"), QStringLiteral("-r"),
                                       QStringLiteral("150"), QStringLiteral("-singlefile"),
                                       Pictures.filePath(QStringLiteral("form.pdf")), base});
        EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
        return;
    }
    // Renders the recorded page straight to an image when the PDF rasteriser is not available.
    const QImage image = RenderPageImage(pages, 0);
    EXPECT_TRUE(image.save(base + QStringLiteral(".png")));
}

} // namespace
