/*
 * Maps a sport number to image indexes and court words in the single TSportSettings returned by
 * SportSettings(). Apply looks the sport up in a fixed table of four rows and copies the three
 * indexes of the matching row; a number not in the table leaves them as they were. CourtWords is
 * replaced on every call. Sport 3 gets the table words and every other number, known or not, gets
 * the court words.
 */
#include "desk/SportSettings.h"

#include "desk/DeskImages.h"

QStringList TSportSettings::CourtWordsFor(int sport) {
    // Example: CourtWordsFor(3) gives Table, table, Tables, tables; CourtWordsFor(7) gives the
    // four Court forms.
    if (sport == 3)
        return {QStringLiteral("Table"), QStringLiteral("table"), QStringLiteral("Tables"),
                QStringLiteral("tables")};
    return {QStringLiteral("Court"), QStringLiteral("court"), QStringLiteral("Courts"),
            QStringLiteral("courts")};
}

void TSportSettings::Apply(int sport) {
    struct TRow {
        int Sport, CourtIcon, MatchIcon, Tile;
    };
    // Only sport 0 has a court icon separate from its match icon; sports 1 to 3 use their match
    // image for both.
    static constexpr TRow rows[] = {
        {0, DeskImage::Court, DeskImage::MatchTennis, DeskImage::TennisCourt},
        {1, DeskImage::MatchSquash, DeskImage::MatchSquash, DeskImage::SquashCourt},
        {2, DeskImage::MatchBadminton, DeskImage::MatchBadminton, DeskImage::BadmintonCourt},
        {3, DeskImage::MatchTableTennis, DeskImage::MatchTableTennis, DeskImage::TableTennisTable},
    };
    // Example: Apply(5) matches no row, so the indexes keep their values (32, 16 and 0 if nothing
    // was applied before), yet CourtWords still becomes the Court forms.
    for (const TRow& row : rows) {
        if (row.Sport != sport)
            continue;
        CourtIconIndex = row.CourtIcon;
        MatchIconIndex = row.MatchIcon;
        CourtTileImageIndex = row.Tile;
    }
    CourtWords = CourtWordsFor(sport);
}

TSportSettings& SportSettings() {
    // A function-local static is built on the first call and lives for the rest of the process, so
    // every caller shares one instance.
    static TSportSettings settings;
    return settings;
}
