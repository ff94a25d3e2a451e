#pragma once

#include "messaging/XmlStreamReader.h"

#include <QString>

// What the client checks of a reply's envelope: the first "KESTROXML" at the
// top, its first "Action" group and that group's first "ID", "Result" and
// "Message" items — what TRZMCXml's readers would find in the parsed reply.
struct TRZMCReplyHead {
    bool HasRoot = false;
    bool HasAction = false;
    QString ID;
    int Result = 0;
    QString Message;
};

// A stream handler that reads a reply's envelope and finds its "Result"
// group. A reader of the reply's content derives from it, classifies the
// children of the Result group (ResultContext) and uses contexts and kinds
// from FirstFree on, handing everything else to this class.
class TRZMCReplyScan : public TXmlStreamHandler {
public:
    static constexpr qint32 ResultContext = 4;
    static constexpr qint32 FirstFree = 8;

    const TRZMCReplyHead& Head() const { return FHead; }
    bool HasResult() const { return FResultSeen; }

    TXmlRole Classify(qint32 context, const TXMLNode& tag) override;
    bool Start(const TXmlRole& role) override;
    void End(const TXmlRole& role, const TXmlText& text) override;

private:
    TRZMCReplyHead FHead;
    bool FResultSeen = false;
    bool FItemSeen[3] = {false, false, false};
};
