#include "PlannerTestUtil.h"

#include "planner/PlannerStore.h"

namespace {

bool IsDefault(const QString& text) {
    return text.isEmpty() || text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0;
}

QString ItemText(const TXMLNode* item) {
    // Dates are a child element; everything else is text.
    return item->Nodes().Count() > 0 ? item->Nodes().Items(0)->AsString() : item->Text();
}

QString CanonicalChild(const TRZMCXml& doc, const TXMLNode* child) {
    QStringList items;
    QString sets;
    for (int i = 0; i < child->Nodes().Count(); ++i) {
        const TXMLNode* n = child->Nodes().Items(i);
        const QString id = n->AttributeAsString(u"ID");
        if (n->Name().compare(u"GROUP", Qt::CaseInsensitive) == 0) {
            if (id.compare(u"Sets", Qt::CaseInsensitive) == 0)
                for (int s = 0; s < n->Nodes().Count(); ++s) {
                    const TXMLNode* set = n->Nodes().Items(s);
                    sets += QStringLiteral("[%1-%2/%3]")
                                .arg(doc.GetItemAsInteger(set, u"T1"))
                                .arg(doc.GetItemAsInteger(set, u"T2"))
                                .arg(doc.GetItemAsInteger(set, u"TB", -1));
                }
            continue;
        }
        const QString text = ItemText(n);
        if (!IsDefault(text))
            items << id + u'=' + text;
    }
    items.sort();
    return items.join(u';') + sets;
}

} // namespace

TXMLNode* TournamentOf(const TRZMCXml& doc) {
    TXMLNode* result = doc.XmlRoot() ? doc.GetGroup(doc.XmlRoot(), u"Result") : nullptr;
    return result ? doc.GetGroup(result, u"Tournament") : nullptr;
}

TCanonicalSnapshot Canonical(const TRZMCXml& doc) {
    TCanonicalSnapshot out;
    const TXMLNode* t = TournamentOf(doc);
    if (!t)
        return out;
    for (int g = 0; g < t->Nodes().Count(); ++g) {
        const TXMLNode* group = t->Nodes().Items(g);
        QStringList& children = out[group->AttributeAsString(u"ID").toLower()];
        for (int c = 0; c < group->Nodes().Count(); ++c)
            children << CanonicalChild(doc, group->Nodes().Items(c));
        children.sort();
    }
    return out;
}

std::unique_ptr<TRZMCXml> Exported(TPlannerStore& store) {
    return store.ExportDocument();
}

TXMLNode* Child(const TRZMCXml& doc, const QString& group, int id) {
    const TXMLNode* g = doc.GetGroup(TournamentOf(doc), group);
    for (int i = 0; g && i < g->Nodes().Count(); ++i)
        if (doc.GetItemAsInteger(g->Nodes().Items(i), u"ID") == id)
            return g->Nodes().Items(i);
    return nullptr;
}
