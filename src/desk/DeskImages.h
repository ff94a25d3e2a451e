#pragma once

class TImageList;

// The indexes the desk's windows name in their small (16 x 16) and large
// (32 x 32) image lists, and the pictures behind them: icons of the Tango
// set (public domain) rendered from SVG, and our own drawings for what no
// icon set has (sports, courts, players on court).
namespace DeskImage {

// Small images.
constexpr int MatchTennis = 16;
constexpr int MatchBadminton = 17;
constexpr int MatchSquash = 18;
constexpr int MatchTableTennis = 19;
constexpr int Court = 32;
constexpr int Location = 49;
constexpr int Official = 51;
constexpr int Refresh = 79;
constexpr int Day = 83;
constexpr int Warning = 85;
constexpr int RubberSingles = 89;
constexpr int RubberDoubles = 90;
constexpr int Complete = 93;
constexpr int Printed = 100;
constexpr int Note = 104;
constexpr int Previous = 112;
constexpr int Next = 113;
constexpr int MenSingles = 167;
constexpr int WomenSingles = 168;
constexpr int MenDoubles = 169;
constexpr int WomenDoubles = 170;
constexpr int MixedDoubles = 171;
constexpr int Man = 172;
constexpr int Woman = 173;
constexpr int Search = 189;
constexpr int ConnectionIdle = 264;
constexpr int ConnectionBusy = 265;

// Large images.
// The court tile before any sport chose one (and for sports without their own).
constexpr int AnyCourt = 0;
constexpr int TeamMatch = 15;
constexpr int TennisCourt = 32;
constexpr int BadmintonCourt = 34;
constexpr int SquashCourt = 36;
constexpr int TableTennisTable = 38;
constexpr int NotePage = 59;
// Busy overlays: BusyBase + (match type mod 10) - 1, so 71 to 80.
constexpr int BusyBase = 72;
constexpr int BusyFirst = 71;
constexpr int BusyLast = 80;

// Every index above with its picture.
void FillSmall(TImageList& list);
void FillLarge(TImageList& list);

} // namespace DeskImage
