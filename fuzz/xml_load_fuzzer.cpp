// Feeds arbitrary bytes to the document reader (stream form and text form),
// then walks, reads and writes whatever tree came out.
#include "messaging/RZMCXml.h"

#include "core/KestroError.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void Exercise(TRZMCXml& msg) {
    (void)msg.AsUnicodeString();
    (void)msg.SaveToBytes();
    (void)msg.XmlDoc().AsFormattedString();
    TXMLNodeList items;
    msg.XmlDoc().FindNodeName(u"ITEM", items);
    for (TXMLNode* item : items) {
        (void)item->Text();
        (void)TXMLNode::SubNodeAsDateTime(item, true);
        (void)msg.GetItemAsFloat(item->Parent(), item->AttributeAsString(u"ID"));
    }
    if (msg.ActionNode()) {
        (void)msg.GetItemAsString(msg.ActionNode(), u"ID");
        (void)msg.GetItemAsInteger(msg.ActionNode(), u"Result", -1);
        msg.AddActionResult(QStringLiteral("PING"), 1);
    }
    (void)msg.XmlDoc().SelectSingleNode(u"KESTROXML/GROUP[@ID=\"Result\"]/GROUP[@ID=\"Tournament\"]");
}

// The one error a load may raise is the depth limit; what was read before
// the cut must still be a tree that is safe to walk and write.
template <class F> void Load(TRZMCXml& msg, F&& load) {
    try {
        load();
    } catch (const EParseError& e) {
        if (e.Kind() != TParseErrorKind::TooLarge)
            std::abort();
    }
    Exercise(msg);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TRZMCXml msg;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Load(msg, [&] { msg.LoadFromStream(buffer); });
    }
    {
        TRZMCXml msg;
        Load(msg, [&] { msg.LoadFromString(QString::fromUtf8(bytes)); });
    }
    return 0;
}
