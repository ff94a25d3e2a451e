/*
 * Reads one named item below an XML node and converts its trimmed text strictly. A present but
 * malformed value returns nothing and fills the error text, while a missing item returns a
 * default. Money builds on Float and adds a range check and scaling.
 */
#include "planner/ItemReader.h"

#include "messaging/KestroXML.h"

#include <cmath>

namespace ItemReader {

namespace {
// Item texts are short; anything longer is not a number worth parsing.
constexpr qsizetype MaxNumberLength = 64;

// Keeps error messages short: texts over 20 characters are cut to their first 20 and marked with
// "...".
QString Shown(const QString& text) {
    return text.size() > 20 ? text.left(20) + QStringLiteral("...") : text;
}
} // namespace

std::optional<int> Int(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                       QString& error, int fallback) {
    const TXMLNode* item = xml.GetItem(node, id);
    if (!item)
        return fallback;
    const QString text = item->Text().trimmed();
    bool ok = false;
    // Text longer than MaxNumberLength is never parsed, which leaves ok false so it is reported as
    // not an integer. toInt also fails on values outside the int range.
    const int value = text.size() <= MaxNumberLength ? text.toInt(&ok) : 0;
    if (!ok) {
        error = QStringLiteral("%1 \"%2\" is not an integer").arg(id, Shown(text));
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Bool(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                         QString& error) {
    const TXMLNode* item = xml.GetItem(node, id);
    if (!item)
        return false;
    const QString text = item->Text().trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    error = QStringLiteral("%1 \"%2\" is not true or false").arg(id, Shown(text));
    return std::nullopt;
}

std::optional<double> Float(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                            QString& error) {
    const TXMLNode* item = xml.GetItem(node, id);
    if (!item)
        return 0.0;
    const QString text = item->Text().trimmed();
    bool ok = false;
    const double value = text.size() <= MaxNumberLength ? text.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value)) {
        error = QStringLiteral("%1 \"%2\" is not a number").arg(id, Shown(text));
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> Money(const TKestroXml& xml, const TXMLNode* node, const QString& id,
                            QString& error) {
    const std::optional<double> value = Float(xml, node, id, error);
    if (!value)
        return std::nullopt;
    // Far beyond any fee, and still exact in a double.
    if (std::fabs(*value) >= 1e11) {
        error = QStringLiteral("%1 %2 is out of range").arg(id).arg(*value);
        return std::nullopt;
    }
    // Scales to 1/10000 and rounds to the nearest unit: "12.34567" gives 123456.7 and is stored as
    // 123457. Under the 1e11 limit the product stays below 2^53, so it is an exact integer in a
    // double.
    return qint64(std::llround(*value * 10000.0));
}

} // namespace ItemReader
