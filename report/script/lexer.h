#pragma once

#include <QString>
#include <QVariant>

namespace ruduzav::script {

/// ASCII upper case for identifiers (no Turkish I folding).
QString identifierKey(const QString& name);

struct Token
{
    enum class Type { End, Name, Number, String, QuotedName, Symbol, Error };
    Type type = Type::End;
    /// Name: as written; Symbol: the symbol; QuotedName: without the quotes; Error: the message.
    QString text;
    /// Number or String value.
    QVariant value;
    int line = 1;
    qsizetype offset = 0;
    qsizetype end = 0;

    bool is(Type t, const char* s) const
    {
        return type == t && text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    bool symbol(const char* s) const { return type == Type::Symbol && text == QLatin1String(s); }
    bool keyword(const char* s) const { return is(Type::Name, s); }
};

/// Reads the tokens of the script dialect one at a time: identifiers (case kept, "Page#" style names),
/// integers ($hex too), floats, 'strings' with '' and #13#10 character codes, "quoted names", symbols,
/// and skips //, { } and (* *) comments.
class Lexer
{
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next();
    /// Continues reading from offset (used after the parser took a <reference> as raw text).
    void seek(qsizetype offset, int line)
    {
        m_pos = offset;
        m_line = line;
    }
    const QString& text() const { return m_text; }

private:
    bool skipBlankAndComments(Token* error);
    Token readString();
    Token readNumber();

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace ruduzav::script
