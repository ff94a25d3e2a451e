#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <string>

// A forward-only JSON writer for the board's replies. League text is written
// as a JSON string and nothing else: quotes, backslashes and control
// characters are escaped, and so are '<', '>' and '&' and the two Unicode
// line separators, so no stored name can close a string, a script or a
// markup context that a reply might end up in.
class TBoardJson {
public:
    TBoardJson() { FOut.reserve(64 * 1024); }

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // The name of the next member; `name` is one of the writer's own ASCII
    // literals, never league text.
    void Key(const char* name);
    void String(const QString& text);
    // One of the writer's own texts that needs no escaping (codes, times).
    void Ascii(const char* text);
    // A value written before by Quoted.
    void Raw(const QByteArray& json);
    void Int(qint64 value);
    void Null();

    // Key and value in one.
    void Member(const char* name, const QString& text) {
        Key(name);
        String(text);
    }
    void Member(const char* name, qint64 value) {
        Key(name);
        Int(value);
    }
    void AsciiMember(const char* name, const char* text) {
        Key(name);
        Ascii(text);
    }
    void RawMember(const char* name, const QByteArray& json) {
        Key(name);
        Raw(json);
    }

    QByteArray Take() const { return QByteArray(FOut.data(), qsizetype(FOut.size())); }

    // `text` as a JSON string, quotes included: names the board writes over
    // and over are escaped once.
    static QByteArray Quoted(const QString& text);

private:
    void Open(char bracket);
    void Close(char bracket);
    // A comma before every value of a container but its first.
    void Separate();

    std::string FOut;
    // Per open container: whether a value was written into it yet.
    QVarLengthArray<bool, 16> FHasValue;
    bool FAfterKey = false;
};
