#pragma once

#include "core/DateTime.h"

#include <memory>

class TPlannerStore;
class TRZMCXml;

// A small league that looks like a real one, for trying the desk: two
// divisions of six teams playing a single round robin over three match days
// at two venues, the first day played, the second under way with one rubber
// on a court, the third still to come.
namespace DemoLeague {

// The sports with a layout of their own: 0 tennis-style, 2 badminton
// (men's, women's and mixed rubbers), 3 table tennis (play format 1).
bool IsSupportedSport(int sport);

// The league as a snapshot document; `today` is the second match day.
std::unique_ptr<TRZMCXml> Build(int sport, TDateTime today);

// Fills an empty store with the league and returns true; a store holding
// anything is left alone and false returned.
bool Populate(TPlannerStore& store, int sport, TDateTime today);

} // namespace DemoLeague
