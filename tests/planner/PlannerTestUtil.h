#pragma once

#include "messaging/RZMCXml.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TPlannerStore;

// A database file in a fresh temporary folder.
struct TTempDatabase {
    QTemporaryDir Dir;
    QString File() const { return Dir.filePath(QStringLiteral("planner.db")); }
};

// A snapshot reduced to what a reader can tell apart: per entity group
// (lower-cased), the sorted list of its children, each written as its items
// with default values (0, false, empty, no date) left out and its sets in
// order. Two snapshots a desk would load the same way compare equal.
using TCanonicalSnapshot = QMap<QString, QStringList>;
TCanonicalSnapshot Canonical(const TRZMCXml& doc);

// The Tournament group under Result, or nullptr.
TXMLNode* TournamentOf(const TRZMCXml& doc);
std::unique_ptr<TRZMCXml> Exported(TPlannerStore& store);

// The child of `group` (under Tournament) whose "ID" item is `id`.
TXMLNode* Child(const TRZMCXml& doc, const QString& group, int id);
