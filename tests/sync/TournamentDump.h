#pragma once

#include <QString>
#include <QStringList>

class TTournament;

// A canonical text picture of a loaded tournament, for comparing two loads
// of the same snapshot object by object.
//
// The first lines hold the tournament's own state (settings, points,
// standing rules, filters, open batches); then one line per object of every
// collection, in collection order; then one line per entry of each derived
// list (the classified matches and their filtered twins, the player lists).
// An object line starts with the collection and the index ("Matches[7]")
// followed by space-separated Key=Value fields:
//  - a reference is "#ID@index" in the collection it belongs in, "-" for
//    none; one that lies in another collection than expected says which
//    ("#201@0/Teams"), so two objects with the same ID are still told apart;
//  - a string is quoted, with backslash escapes for quotes, backslashes,
//    control and invisible characters, and a null string is "null", so
//    trailing spaces, line breaks and empty against missing stay visible;
//  - a date and time (a double) prints exactly, all 17 digits;
//  - a score lists all seven sets as side1:side2:tiebreak;
//  - a list of references is "[#1@0,#2@1]", in the list's own order.
// Back references the setters keep (a draw's nodes, a player's rubbers)
// are listed on the referenced object, so their order is compared as well.
QStringList DumpTournament(const TTournament& t);

// The first `max` differing lines of two dumps, with their line numbers,
// naming the fields that differ where both lines have the same fields;
// empty when the dumps are equal. For test failure messages.
QString FirstDifferences(const QStringList& a, const QStringList& b, int max = 5);
