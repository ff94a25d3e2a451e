#pragma once

// The desk's snapshot loader as it was before it read the reply as a stream:
// it walks the parsed document tree. Kept beside the tests and benchmarks as
// the yardstick the streaming loader is compared with, object by object and
// for speed; nothing in the program uses it.

#include "messaging/RZMCXml.h"

#include <QString>

#include <functional>

class TTournament;

class TTreeSnapshotLoader {
public:
    struct THooks {
        std::function<void()> OnCleared;
        std::function<void(const QString& code)> OnTournamentCode;
        std::function<void()> OnTournamentName;
        std::function<void(int sport)> OnSport;
        std::function<void(const QString& clubName)> OnClubName;
        std::function<void(const QString& line)> OnLog;
    };

    static void Load(TTournament& tournament, const TRZMCXml& reply, const THooks& hooks);
    static int Setting1005();
    static int Setting1006();
};
