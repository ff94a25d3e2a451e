#pragma once

#include "sync/SnapshotLoader.h"
#include "sync/SnapshotRecords.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class TCountry;
class TMatch;
class TScore;
class TTournament;

// Reads one snapshot into a cleared tournament; TSnapshotLoader::Load is
// its only user. The simple entity groups live in SnapshotReader.cpp, the
// settings, team matches, rubbers and the later passes in SnapshotLoader.cpp.
class TSnapshotReader {
public:
    TSnapshotReader(TTournament& t, const TSnapshotRecords& records,
                    const TSnapshotLoader::THooks& hooks)
        : T(t), R(records), H(hooks) {}

    void Run();

private:
    // Calls read(row) for every element of a group; a missing group reads
    // nothing.
    template <class F> void Each(TSnapshotGroup group, F&& read) {
        const TSnapshotTable* table = R.Table(group);
        if (!table)
            return;
        for (int row = 0; row < table->Count(); ++row)
            read(TSnapshotRow(*table, row));
    }
    void Log(const QString& line) const {
        if (H.OnLog)
            H.OnLog(line);
    }
    // The first few cases of a kind are logged one by one, the rest counted.
    static constexpr int MaxLoggedPerKind = 10;
    void Problem(const QString& kind, const QString& line);

    std::int64_t Money(double value, const QString& what);
    TCountry* Country(const QString& code);
    // Set scores beyond 0..MaxScore (tie-breaks -1..MaxScore) are read as
    // none and logged.
    static constexpr int MaxScore = 9999;
    void Scores(std::span<const TSnapshotSet> sets, bool withTiebreak, TScore& score);

    void Settings();
    void ApplySport(int sport);
    void Days();
    void ScoringFormats();
    void LeagueScoringFormats();
    void LeagueScoringFormatItems();
    void Locations();
    void Courts();
    void Officials();
    void Leagues();
    void Events();
    void Stages();
    void Draws();
    void Teams();
    void Players();
    void TeamPlayers();
    void Payments();
    void Entries();
    void StageEntries();
    void Links();
    void Matches();
    void SubMatches();
    void Sources();
    void CourtSubMatches();
    bool ReachesMatch(const TMatch* from, const TMatch* target);

    TTournament& T;
    const TSnapshotRecords& R;
    const TSnapshotLoader::THooks& H;
    QHash<QString, TCountry*> FCountries;
    QHash<QString, int> FProblems;
    std::vector<const TMatch*> FStack;
    QHash<const TMatch*, unsigned> FSeen;
    unsigned FStamp = 0;
};
