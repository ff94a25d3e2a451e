#pragma once

#include "messaging/RZMCXml.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TPlannerServer;
class TPlannerService;

// The real planner in this process, on an ephemeral loopback port, holding
// the demo league (badminton) in its own SQLite file.
class TRealPlanner {
public:
    explicit TRealPlanner(const QString& password);
    ~TRealPlanner();

    quint16 Port() const { return FPort; }
    const QString& DatabaseFile() const { return FDatabaseFile; }
    // The stored tournament, as the planner would send it now.
    std::unique_ptr<TRZMCXml> Export() const;
    // An integer item of a stored child of an entity group; `missing` when
    // there is no such child or item.
    int StoredInt(const QString& group, int id, const QString& item, int missing = -999) const;

private:
    QTemporaryDir FDir;
    QString FDatabaseFile;
    std::unique_ptr<TPlannerService> FService;
    std::unique_ptr<TPlannerServer> FServer;
    quint16 FPort = 0;
};
