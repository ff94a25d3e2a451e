#pragma once

#include "messaging/RZMCXml.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

// A league snapshot as the planner returns it in its "SENDTOURNAMENTINFO"
// reply, built from a fixed starting value and fixed dates so every run (and every
// machine) gets the same bytes. Benchmarks and tests use it as realistic
// input of known size.
enum class TSnapshotSize { Small, Medium, Large };

// What a snapshot of one size holds. Team matches count the real matches
// only; every draw also carries one position node per team in "Matches".
struct TSnapshotShape {
    int Events = 0;
    int Draws = 0;
    int Locations = 0;
    int Courts = 0;
    int Teams = 0;
    int Players = 0;
    int TeamMatches = 0;
    int PositionNodes = 0;
    int Rubbers = 0;
};

inline constexpr TSnapshotSize AllSnapshotSizes[] = {TSnapshotSize::Small, TSnapshotSize::Medium,
                                                     TSnapshotSize::Large};

TSnapshotShape SnapshotShape(TSnapshotSize size);
// "Small", "Medium", "Large".
const char* SnapshotSizeName(TSnapshotSize size);
// The size of that name ("Small", "Medium"); Large for any other.
TSnapshotSize SnapshotSizeNamed(std::string_view name);
// The tournament code the snapshot carries (setting 1000 and the envelope).
QString SnapshotTournamentCode();

// The reply envelope with the whole snapshot under Result > Tournament.
std::unique_ptr<TRZMCXml> BuildSnapshot(TSnapshotSize size);
// The same message in its stream form, as it travels inside a gzip member.
QByteArray SnapshotBytes(TSnapshotSize size);
