#pragma once

#include "model/Tournament.h"

#include <QByteArrayView>
#include <QString>

// Loads the same reply bytes with the desk's loader (read as a stream) and
// with the tree-walking loader it replaced, each into a tournament of its
// own that is kept from one load to the next, and compares the results
// object by object: both fail to parse, or both tournaments dump alike and
// the loads told their hooks (events, log lines, code, partner-order saves)
// the same.
class TLoaderComparison {
public:
    // Empty when both loads agree, else what differs.
    QString Load(QByteArrayView bytes);

    TTournament& Streamed() { return FStreamed; }

private:
    TTournament FTree;
    TTournament FStreamed;
};
