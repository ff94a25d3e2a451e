/*
 * Writes JSON tokens into one growing std::string, with one flag per open container deciding where
 * commas go. Every key, value and opening bracket first calls Separate, which writes a comma only
 * when the innermost container already holds something, and nothing right after a key. Text passes
 * through AppendEscaped, which copies unescaped runs in bulk and writes an escape sequence for
 * each risky byte.
 */
#include "planner/board/BoardJson.h"

#include <charconv>

namespace {

// Bytes from 0x80 up are not escaped, so multi-byte UTF-8 sequences are copied unchanged.
bool NeedsEscape(uchar c) {
    return c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == 0x7F;
}

template <class TOut> void AppendEscaped(TOut& out, const QByteArray& utf8) {
    static const char kHex[] = "0123456789abcdef";
    const char* p = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype plain = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = uchar(p[i]);
        // U+2028 and U+2029 (E2 80 A8/A9) end a line in older script parsers.
        const bool separator =
            c == 0xE2 && i + 2 < n && uchar(p[i + 1]) == 0x80 && (uchar(p[i + 2]) & 0xFE) == 0xA8;
        if (!NeedsEscape(c) && !separator)
            continue;
        out.append(p + plain, size_t(i - plain));
        if (separator) {
            out.append(uchar(p[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029", 6);
            // Skips both continuation bytes, so the next plain run starts after the whole
            // separator.
            i += 2;
        } else if (c == '"') {
            out.append("\\\"", 2);
        } else if (c == '\\') {
            out.append("\\\\", 2);
        } else if (c == '\n') {
            out.append("\\n", 2);
        } else if (c == '\t') {
            out.append("\\t", 2);
        } else {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        plain = i + 1;
    }
    out.append(p + plain, size_t(n - plain));
}

} // namespace

void TBoardJson::Separate() {
    // The value after a key needs no comma; the key already took it.
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    // At top level, with no container open, nothing is ever separated.
    if (!FHasValue.isEmpty()) {
        if (FHasValue.last())
            FOut += ',';
        FHasValue.last() = true;
    }
}

void TBoardJson::Open(char bracket) {
    Separate();
    FOut += bracket;
    FHasValue.append(false);
}

void TBoardJson::Close(char bracket) {
    FOut += bracket;
    FHasValue.removeLast();
}

void TBoardJson::Key(const char* name) {
    Separate();
    FOut += '"';
    FOut += name;
    FOut += "\":";
    FAfterKey = true;
}

void TBoardJson::String(const QString& text) {
    Separate();
    FOut += '"';
    AppendEscaped(FOut, text.toUtf8());
    FOut += '"';
}

void TBoardJson::Ascii(const char* text) {
    Separate();
    FOut += '"';
    FOut += text;
    FOut += '"';
}

void TBoardJson::Raw(const QByteArray& json) {
    Separate();
    FOut.append(json.constData(), size_t(json.size()));
}

void TBoardJson::Int(qint64 value) {
    Separate();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    FOut.append(text, size_t(end - text));
}

void TBoardJson::Null() {
    Separate();
    FOut += "null";
}

QByteArray TBoardJson::Quoted(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    AppendEscaped(out, text.toUtf8());
    out.append('"');
    return out;
}
