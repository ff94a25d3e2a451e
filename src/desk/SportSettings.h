#pragma once

#include <QStringList>

// The desk's per-sport settings, one set for the whole process: which small
// images stand for a team match and a court in the lists, which large image
// is a free court tile, and the four court words (singular capitalised,
// singular, plural capitalised, plural).
struct TSportSettings {
    int CourtIconIndex = 32;
    int MatchIconIndex = 16;
    int CourtTileImageIndex = 0;
    QStringList CourtWords;

    // "Court" in every sport but table tennis, which plays on "Table"s.
    static QStringList CourtWordsFor(int sport);

    // Takes the sport's images and court words; sports without images of
    // their own keep the current ones. (The tournament's own set-up for the
    // sport is the loader's.)
    void Apply(int sport);
};

TSportSettings& SportSettings();
