#pragma once

#include <QString>

#include <functional>

class TRZMCXml;
class TSnapshotRecords;
class TTournament;

// Rebuilds the tournament from the snapshot in a "SENDTOURNAMENTINFO" reply
// (Result > Tournament): settings, every entity group in reference order,
// the team matches' sources and the courts' current rubbers in later
// passes, then rankings, classification and playing flags. Runs on the main
// thread; the model is touched nowhere else.
//
// Bad content never stops a load: unknown IDs give no reference, values the
// model cannot hold are read as 0, sources that would make a cycle are left
// out, and each such case is logged.
class TSnapshotLoader {
public:
    struct THooks {
        // Right after the tournament was cleared: install the tournament's
        // events here (OnUpdateMatchList, the save events), so a setter that
        // saves during the load reaches the sender.
        std::function<void()> OnCleared;
        // Setting 1000: the tournament code.
        std::function<void(const QString& code)> OnTournamentCode;
        // Setting 1001 was stored as the tournament name.
        std::function<void()> OnTournamentName;
        // Setting 1004 was applied to the tournament (InitSport).
        std::function<void(int sport)> OnSport;
        // Setting 1007 was stored as the club name.
        std::function<void(const QString& clubName)> OnClubName;
        // A problem with the content, for the activity log.
        std::function<void(const QString& line)> OnLog;
    };

    // Clears `tournament` and loads the snapshot into it. The location and court
    // filters survive by ID. Without "Result" or "Tournament" the tournament
    // stays empty (and classified) and the load is logged.
    static void Load(TTournament& tournament, const TSnapshotRecords& snapshot,
                     const THooks& hooks);
    // The same for a reply already parsed.
    static void Load(TTournament& tournament, const TRZMCXml& reply, const THooks& hooks);

    // Settings 1005 and 1006 of the last load; nothing reads them.
    static int Setting1005();
    static int Setting1006();
};
