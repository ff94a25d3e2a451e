#pragma once

#include "messaging/SimpleXML.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The generic vocabulary of every message: GROUP elements (named containers)
// and ITEM elements (named, typed values), with adders that build them and
// readers that find them again by name.
class TKestroXml {
public:
    // Built for a locale identifier; 1033 and 127 both mean "." as the
    // decimal separator and no thousands separator.
    explicit TKestroXml(int lcid = 127);
    virtual ~TKestroXml();
    TKestroXml(const TKestroXml&) = delete;
    TKestroXml& operator=(const TKestroXml&) = delete;

    TSimpleXML& XmlDoc() { return FXmlDoc; }
    const TSimpleXML& XmlDoc() const { return FXmlDoc; }
    TXMLNode* XmlRoot() const { return FXmlRoot; }
    void SetXmlRoot(TXMLNode* root) { FXmlRoot = root; }
    const TFormatSettings& LocalFormatSettings() const { return FFormatSettings; }

    // Removes every top-level element. XmlRoot and the references of derived
    // classes are valid again only after the next load.
    void Clear();
    bool IsEmpty() const;
    QString AsUnicodeString() const;

    // Every load clears first and finds the parts again afterwards, also
    // when the reader throws (a document nested beyond TSimpleXML::MaxDepth):
    // the message then holds what was read before the cut, and the caller
    // must treat it as a failed load.
    void LoadFromString(QStringView xml);
    // Reads the whole stream from position 0.
    void LoadFromStream(QIODevice& stream);
    void LoadFromBytes(QByteArrayView bytes);
    bool LoadFromFile(const QString& fileName);
    // Writes the stream form at position 0 (the stream is not truncated).
    void SaveToStream(QIODevice& stream) const;
    QByteArray SaveToBytes() const;
    bool SaveToFile(const QString& fileName) const;

    // --- adders: each returns the new element, or nullptr when it writes nothing
    TXMLNode* AddGroup(TXMLNode* node, const QString& id);
    TXMLNode* AddStringItem(TXMLNode* node, const QString& id, const QString& value,
                            bool ignoreEmpty = true);
    TXMLNode* AddIntegerItem(TXMLNode* node, const QString& id, int value);
    TXMLNode* AddIntegerItem(TXMLNode* node, const QString& id, int value, int notIfValue);
    TXMLNode* AddBooleanItem(TXMLNode* node, const QString& id, bool value);
    TXMLNode* AddBooleanItem(TXMLNode* node, const QString& id, bool value, bool notIfValue);
    TXMLNode* AddFloatItem(TXMLNode* node, const QString& id, double value);
    TXMLNode* AddFloatItem(TXMLNode* node, const QString& id, double value, double notIfValue);
    TXMLNode* AddDateTimeItem(TXMLNode* node, const QString& id, TDateTime value);
    TXMLNode* AddTimeItem(TXMLNode* node, const QString& id, TDateTime value);
    TXMLNode* AddBinaryItem(TXMLNode* node, const QString& id, QIODevice& value);
    TXMLNode* AddBinaryItem(TXMLNode* node, const QString& id, const QString& value,
                            bool ignoreEmpty = true);

    // --- readers: the first direct ITEM (or GROUP) child whose "ID" matches
    bool NodeExists(const TXMLNode* node, QStringView id) const;
    TXMLNode* GetGroup(const TXMLNode* node, QStringView id) const;
    TXMLNode* GetItem(const TXMLNode* node, QStringView id) const;
    QString GetItemAsString(const TXMLNode* node, QStringView id) const;
    QString GetItemAsBinaryItemString(const TXMLNode* node, QStringView id) const;
    int GetItemAsInteger(const TXMLNode* node, QStringView id, int defaultValue = 0) const;
    bool GetItemAsBoolean(const TXMLNode* node, QStringView id, bool defaultValue = false) const;
    double GetItemAsFloat(const TXMLNode* node, QStringView id) const;
    TDateTime GetItemAsDateTime(const TXMLNode* node, QStringView id) const;
    TDateTime GetItemAsTime(const TXMLNode* node, QStringView id) const;

protected:
    // Runs at the end of every load; derived classes find their parts again.
    virtual void AfterLoad() {}

    TXMLNode* FXmlRoot;

private:
    TXMLNode* AddItem(TXMLNode* node, const QString& id, const QString& type);
    // Clear, `read`, AfterLoad.
    template <class F> auto Load(F&& read);

    TFormatSettings FFormatSettings;
    TSimpleXML FXmlDoc;
};
