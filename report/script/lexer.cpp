/*
 * Turns script source into tokens on demand. Each next() call first skips whitespace, // line
 * comments, { } and (* *) block comments and # directive lines, counting newlines as it goes. It
 * then classifies the next character and hands numbers and strings to readNumber and readString.
 * The lexer keeps only a position and a line number over a reference to the caller's text, so that
 * text must stay alive while tokens are read; seek lets a caller move the position. Lexical
 * problems never throw: they come back as Error tokens whose text is the message, and the caller
 * decides what to do with them.
 */
#include "report/script/lexer.h"

namespace ruduzav::script {

// Only ASCII a–z are lowered by 32 to A–Z, so name keys do not depend on locale. "Kisi" gives
// "KISI", while non-ASCII letters such as "ı" or "ş" are kept as written.
QString identifierKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - 32);
        }
    }
    return key;
}

namespace {

// Any Unicode letter may start a name, not only ASCII, so identifiers with non-ASCII letters lex
// as one Name.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Only ASCII 0–9 count here, unlike isNameChar, so a number literal starts with an ASCII digit.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

// Returns false only for an unclosed block comment, after filling *error with an Error token at
// the comment's opening line. m_pos is then at the end of the text, so the following call yields
// End.
bool Lexer::skipBlankAndComments(Token* error)
{
    const qsizetype n = m_text.size();
    while (m_pos < n) {
        const QChar c = m_text.at(m_pos);
        // Newlines are counted here and inside block comments, so m_line stays correct across any
        // skipped text.
        if (c == u'\n') {
            ++m_line;
            ++m_pos;
        } else if (c.isSpace()) {
            ++m_pos;
        } else if (c == u'/' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'/') {
            while (m_pos < n && m_text.at(m_pos) != u'\n') {
                ++m_pos;
            }
        } else if (c == u'{' || (c == u'(' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'*')) {
            // Block comments do not nest: the first closing mark of the same kind ends the
            // comment.
            const bool brace = c == u'{';
            const int startLine = m_line;
            m_pos += brace ? 1 : 2;
            bool closed = false;
            while (m_pos < n) {
                const QChar d = m_text.at(m_pos);
                if (d == u'\n') {
                    ++m_line;
                }
                if (brace ? d == u'}' : (d == u'*' && m_pos + 1 < n && m_text.at(m_pos + 1) == u')')) {
                    m_pos += brace ? 1 : 2;
                    closed = true;
                    break;
                }
                ++m_pos;
            }
            if (!closed) {
                error->type = Token::Type::Error;
                error->text = QStringLiteral("açıklama kapanmamış");
                error->line = startLine;
                return false;
            }
        } else if (c == u'#' && m_pos + 1 < n && m_text.at(m_pos + 1).isLetter()) {
            // a directive line such as "#language PascalScript"
            while (m_pos < n && m_text.at(m_pos) != u'\n') {
                ++m_pos;
            }
        } else {
            // Anything else starts a token. A '#' followed by a digit or '$' also stops here, so
            // #13 reaches readString as a character code.
            break;
        }
    }
    return true;
}

// Every path sets line, offset and end, so a caller can cut the source text between offset and
// end. After a skipping error, both offsets equal the current position.
Token Lexer::next()
{
    Token token;
    if (!skipBlankAndComments(&token)) {
        token.offset = token.end = m_pos;
        return token;
    }
    const int startLine = m_line;
    const qsizetype start = m_pos;
    token.line = startLine;
    token.offset = start;
    const qsizetype n = m_text.size();
    if (m_pos >= n) {
        token.type = Token::Type::End;
        token.end = m_pos;
        return token;
    }
    const QChar c = m_text.at(m_pos);
    if (isNameStart(c)) {
        const qsizetype start = m_pos;
        while (m_pos < n && isNameChar(m_text.at(m_pos))) {
            ++m_pos;
        }
        // Page#, Line#, TotalPages#: the mark belongs to the name unless a character code follows.
        if (m_pos < n && m_text.at(m_pos) == u'#' &&
            !(m_pos + 1 < n && (isDigit(m_text.at(m_pos + 1)) || m_text.at(m_pos + 1) == u'$'))) {
            // "Page#" reads as one Name, while "s#13" reads as the Name "s" followed by the
            // character code #13.
            ++m_pos;
        }
        token.type = Token::Type::Name;
        token.text = m_text.mid(start, m_pos - start);
    } else if (isDigit(c) || (c == u'$' && m_pos + 1 < n && isHexDigit(m_text.at(m_pos + 1)))) {
        token = readNumber();
    } else if (c == u'\'' || c == u'#') {
        token = readString();
    } else if (c == u'"') {
        const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
        const qsizetype lineEnd = m_text.indexOf(u'\n', m_pos + 1);
        // A quoted name must close on its own line. On failure the position moves to that newline,
        // or to the end, so the next skip still counts the newline.
        if (close < 0 || (lineEnd >= 0 && lineEnd < close)) {
            token.type = Token::Type::Error;
            token.text = QStringLiteral("çift tırnak kapanmamış");
            m_pos = lineEnd < 0 ? n : lineEnd;
        } else {
            token.type = Token::Type::QuotedName;
            token.text = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        }
    } else {
        // Two-character symbols are tried first, so ":=" is one Symbol rather than ":" followed by
        // "=".
        static const char* const pairs[] = {":=", "<>", "<=", ">=", ".."};
        token.type = Token::Type::Symbol;
        for (const char* pair : pairs) {
            if (m_pos + 1 < n && m_text.at(m_pos) == QLatin1Char(pair[0]) &&
                m_text.at(m_pos + 1) == QLatin1Char(pair[1])) {
                token.text = QLatin1String(pair);
                m_pos += 2;
                break;
            }
        }
        if (token.text.isEmpty()) {
            if (QStringView(u"+-*/=<>()[],;:.^@").contains(c)) {
                token.text = c;
                ++m_pos;
            } else {
                // The unknown character is still consumed, so the next call moves on instead of
                // reporting it again.
                token.type = Token::Type::Error;
                token.text = QStringLiteral("beklenmeyen karakter: ") + c;
                ++m_pos;
            }
        }
    }
    // line and offset are set again here because readNumber and readString return fresh tokens.
    token.line = startLine;
    token.offset = start;
    token.end = m_pos;
    return token;
}

// Called with m_pos on a digit, or on a '$' followed by a hex digit. Integers are stored in value
// as qint64 and floats as double.
Token Lexer::readNumber()
{
    Token token;
    token.type = Token::Type::Number;
    const qsizetype n = m_text.size();
    const qsizetype start = m_pos;
    if (m_text.at(m_pos) == u'$') {
        ++m_pos;
        const qsizetype digits = m_pos;
        while (m_pos < n && isHexDigit(m_text.at(m_pos))) {
            ++m_pos;
        }
        bool ok = false;
        const qulonglong value = m_text.mid(digits, m_pos - digits).toULongLong(&ok, 16);
        // Hex digits beyond 64 bits make toULongLong fail; the Error token then quotes at most the
        // first 20 characters.
        if (!ok) {
            token.type = Token::Type::Error;
            token.text = QStringLiteral("sayı bozuk: ") + m_text.mid(start, std::min<qsizetype>(m_pos - start, 20));
            return token;
        }
        token.value = qint64(value);
        return token;
    }
    while (m_pos < n && isDigit(m_text.at(m_pos))) {
        ++m_pos;
    }
    bool isFloat = false;
    // "1..5" is a range, not a fraction.
    if (m_pos + 1 < n && m_text.at(m_pos) == u'.' && isDigit(m_text.at(m_pos + 1))) {
        isFloat = true;
        ++m_pos;
        while (m_pos < n && isDigit(m_text.at(m_pos))) {
            ++m_pos;
        }
    }
    // An exponent is taken only when digits follow the 'e' and its optional sign. "1e5" becomes
    // the double 100000, while in "1e" the number ends at 1 and "e" is lexed next as a Name.
    if (m_pos < n && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
        qsizetype p = m_pos + 1;
        if (p < n && (m_text.at(p) == u'+' || m_text.at(p) == u'-')) {
            ++p;
        }
        if (p < n && isDigit(m_text.at(p))) {
            isFloat = true;
            m_pos = p;
            while (m_pos < n && isDigit(m_text.at(m_pos))) {
                ++m_pos;
            }
        }
    }
    const QString text = m_text.mid(start, m_pos - start);
    bool ok = false;
    // An integer too large for qlonglong, such as 99999999999999999999, is read again below as a
    // double instead of failing.
    if (!isFloat) {
        const qlonglong value = text.toLongLong(&ok);
        if (ok) {
            token.value = qint64(value);
            return token;
        }
    }
    const double value = text.toDouble(&ok);
    if (!ok) {
        token.type = Token::Type::Error;
        token.text = QStringLiteral("sayı bozuk: ") + text.left(20);
        return token;
    }
    token.value = value;
    return token;
}

// Reads a run of adjacent pieces as one String value: quoted parts, where '' stands for one quote,
// and #n or #$h character codes. So 'a'#13#10'b' gives a, CR, LF, b.
Token Lexer::readString()
{
    Token token;
    token.type = Token::Type::String;
    token.line = m_line;
    token.offset = m_pos;
    const qsizetype n = m_text.size();
    QString value;
    for (;;) {
        if (m_pos < n && m_text.at(m_pos) == u'\'') {
            ++m_pos;
            for (;;) {
                // A quoted part may not cross a line break; the Error token is returned with m_pos
                // left at the break.
                if (m_pos >= n || m_text.at(m_pos) == u'\n' || m_text.at(m_pos) == u'\r') {
                    token.type = Token::Type::Error;
                    token.text = QStringLiteral("metin kapanmamış");
                    return token;
                }
                const QChar c = m_text.at(m_pos++);
                if (c == u'\'') {
                    if (m_pos < n && m_text.at(m_pos) == u'\'') {
                        value += u'\'';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                value += c;
            }
        } else if (m_pos < n && m_text.at(m_pos) == u'#') {
            ++m_pos;
            const bool hex = m_pos < n && m_text.at(m_pos) == u'$';
            if (hex) {
                ++m_pos;
            }
            const qsizetype digits = m_pos;
            // At most 8 digits are read per code, so #123456789 reads 12345678, which is above
            // 0x10FFFF and gives an Error.
            while (m_pos < n && (hex ? isHexDigit(m_text.at(m_pos)) : isDigit(m_text.at(m_pos))) &&
                   m_pos - digits < 8) {
                ++m_pos;
            }
            bool ok = false;
            // A '#' or '#$' with no digits leaves an empty string here, which toUInt rejects.
            const uint code = m_text.mid(digits, m_pos - digits).toUInt(&ok, hex ? 16 : 10);
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                token.type = Token::Type::Error;
                token.text = QStringLiteral("karakter kodu bozuk");
                return token;
            }
            // Code points above 0xFFFF are stored as a UTF-16 surrogate pair: #$1F600 appends
            // 0xD83D, then 0xDE00.
            if (code > 0xFFFF) {
                value += QChar(QChar::highSurrogate(code));
                value += QChar(QChar::lowSurrogate(code));
            } else {
                value += QChar(char16_t(code));
            }
        } else {
            break;
        }
    }
    token.value = value;
    return token;
}

} // namespace ruduzav::script
