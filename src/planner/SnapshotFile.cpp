/*
 * Turns snapshot bytes into a planner document and back. Parse reads the whole input with Qt's XML
 * reader before the document loader sees it, and turns a failure of either into an EPlannerRefusal
 * that gives the position. Import reads a file whole and hands the parsed document to the store.
 * Export saves the store's document as bytes.
 */
#include "planner/SnapshotFile.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerError.h"
#include "planner/PlannerStore.h"

#include <QFile>
#include <QXmlStreamReader>

namespace SnapshotFile {

std::unique_ptr<TRZMCXml> Parse(const QByteArray& bytes) {
    // This reader is used only as a check: reading to the end sets any error found anywhere in the
    // input.
    QXmlStreamReader check(bytes);
    while (!check.atEnd())
        check.readNext();
    if (check.hasError())
        throw EPlannerRefusal(QStringLiteral("The snapshot is not well-formed XML: %1 (line %2, "
                                             "column %3)")
                                  .arg(check.errorString())
                                  .arg(check.lineNumber())
                                  .arg(check.columnNumber()));
    auto doc = std::make_unique<TRZMCXml>();
    try {
        doc->LoadFromBytes(bytes);
    } catch (const EParseError& e) {
        // Only part of the document was read.
        throw EPlannerRefusal(QStringLiteral("The snapshot cannot be read: %1 (position %2)")
                                  .arg(e.Message())
                                  .arg(e.Position()));
    }
    return doc;
}

void Import(TPlannerStore& store, const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPlannerError(QStringLiteral("Cannot read %1: %2").arg(fileName, f.errorString()));
    store.Import(*Parse(f.readAll()));
}

QByteArray Export(TPlannerStore& store) {
    return store.ExportDocument()->SaveToBytes();
}

} // namespace SnapshotFile
