/*
 * Reads a reply's envelope during streaming parsing by classifying each tag according to the
 * context its parent gave it. The document context accepts only KESTROXML, the root context
 * accepts the Action and Result groups, and the Action context accepts the items ID, Result and
 * Message. Start lets only the first of each role through. End copies the text of accepted action
 * items into the head. For example, ITEM ID="result" inside GROUP ID="action" is classified as
 * index 1, and its text is stored as Head().Result.
 */
#include "messaging/RZMCReplyScan.h"

#include "core/StrUtils.h"
#include "messaging/SimpleXML.h"

namespace {

// These contexts (0–3) and ResultContext 4 all stay below FirstFree 8, which leaves room for the
// contexts and kinds of derived readers.
enum TKind : qint32 { kNone, kRoot, kAction, kActionItem, kResult };
enum TContext : qint32 { kOther, kDocument, kInRoot, kInAction };
// The reader begins in its DocumentContext, so root detection depends on these two values being
// equal.
static_assert(kDocument == TXmlStreamReader::DocumentContext);

// The position in this list is the role's Index, which End uses: 0 ID, 1 Result, 2 Message.
constexpr QStringView kActionItems[] = {u"ID", u"Result", u"Message"};

// TKestroXml's GetGroup and GetItem: the element's name and its first "ID"
// attribute, both in any ASCII case.
bool IsNamed(const TXMLNode& tag, QStringView name, QStringView id) {
    if (!SameText(tag.Name(), name))
        return false;
    const TXMLAttribute* a = tag.FindAttribute(u"ID");
    return a && SameText(a->Value(), id);
}

} // namespace

TXmlRole TRZMCReplyScan::Classify(qint32 context, const TXMLNode& tag) {
    TXmlRole role;
    switch (context) {
    case kDocument:
        if (SameText(tag.Name(), u"KESTROXML"))
            role = {kRoot, kInRoot, 0, 0};
        break;
    case kInRoot:
        if (IsNamed(tag, u"GROUP", u"Action"))
            role = {kAction, kInAction, 0, 0};
        else if (IsNamed(tag, u"GROUP", u"Result"))
            role = {kResult, ResultContext, 0, 0};
        break;
    case kInAction:
        for (int i = 0; i < 3; ++i)
            if (IsNamed(tag, u"ITEM", kActionItems[i]))
                return {kActionItem, kOther, i, 0};
        break;
    default:
        break;
    }
    return role;
}

bool TRZMCReplyScan::Start(const TXmlRole& role) {
    bool* seen = nullptr;
    switch (role.Kind) {
    case kRoot:
        seen = &FHead.HasRoot;
        break;
    case kAction:
        seen = &FHead.HasAction;
        break;
    case kResult:
        seen = &FResultSeen;
        break;
    case kActionItem:
        seen = &FItemSeen[role.Index];
        break;
    default:
        return false;
    }
    // Only the first of each counts, as for the readers of a parsed reply.
    if (*seen)
        return false;
    *seen = true;
    return true;
}

void TRZMCReplyScan::End(const TXmlRole& role, const TXmlText& text) {
    if (role.Kind != kActionItem)
        return;
    switch (role.Index) {
    case 0:
        FHead.ID = text.Decoded();
        break;
    case 1:
        // The item's text is read as an integer, with 0 passed as the fallback.
        FHead.Result = text.AsInteger(0);
        break;
    // Index 2, the Message item.
    default:
        FHead.Message = text.Decoded();
        break;
    }
}
