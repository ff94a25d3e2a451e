#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class TKestroXml;
class TXMLNode;

// Strict readers of item values from outside: a value that is present but
// not what its type says is an error, not a silent 0. A missing item reads
// as the default, as the desk reads it.
namespace ItemReader {

// The item's integer, `fallback` when the item is missing, nothing (and
// `error` set) when its text is not a 32-bit integer.
std::optional<int> Int(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                       QString& error, int fallback = 0);
// "true" or "false" in any case.
std::optional<bool> Bool(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                         QString& error);
// A decimal number with "." as separator, as a fixed-point amount in 1/10000.
std::optional<qint64> Money(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                            QString& error);
std::optional<double> Float(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                            QString& error);

} // namespace ItemReader
