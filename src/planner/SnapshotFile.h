#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TPlannerStore;
class TRZMCXml;

// Snapshot documents on disk, for the import and export commands.
namespace SnapshotFile {

// The document in `bytes`, checked to be well-formed first: our document
// reader keeps whatever it could read of a broken file, and a truncated
// snapshot must not pass for a smaller tournament. A document nested deeper
// than the reader follows is refused as well. Throws EPlannerRefusal with
// the position of the fault.
std::unique_ptr<TRZMCXml> Parse(const QByteArray& bytes);

// Reads, checks and imports `fileName` into `store` (all or nothing).
void Import(TPlannerStore& store, const QString& fileName);
// The store's snapshot in its stream form.
QByteArray Export(TPlannerStore& store);

} // namespace SnapshotFile
