/*
 * Builds a syntax tree for the Pascal-style report script by recursive descent, with one token of
 * lookahead held in m_token. program() reads a unit as a sequence of var/const, type and
 * procedure/function parts plus a begin … end main block. Each part that fails becomes a warning
 * and is skipped, so the rest of the unit is still read. Errors are thrown as ParseError by fail()
 * and caught at part level, where skipTo, skipUnitPart or skipRoutine move past the damage. A
 * Depth guard limits recursion. parseExpression reads a single expression with no recovery and
 * reports its first error.
 */
#include "report/script/parser.h"

#include "report/script/lexer.h"

#include <initializer_list>
#include <stdexcept>

namespace ruduzav::script {

namespace {

/// Nesting of statements and expressions the reader accepts; deeper input is refused, not recursed into.
constexpr int kMaxNesting = 100;
/// Longest script text read; the rest would only make the report slower.
constexpr qsizetype kMaxScriptLength = 1 << 20;

// Thrown by fail() with the line of the token being looked at; each recovery point turns it into a
// warning line.
struct ParseError
{
    int line;
    QString message;
};

// Expects an identifierKey (upper-case) key. Words absent from this list, such as packed, set,
// exit, break or forward, lex as ordinary names and are matched by keyword() where the grammar
// needs them.
bool isReserved(const QString& key)
{
    static const char* const words[] = {
        "AND",   "ARRAY",     "BEGIN",          "CASE",   "CONST",    "DIV",  "DO",   "DOWNTO",  "ELSE",
        "END",   "EXCEPT",    "FINALLY",        "FOR",    "FUNCTION", "IF",   "IN",   "MOD",     "NOT",
        "OF",    "OR",        "PROCEDURE",      "REPEAT", "SHL",      "SHR",  "THEN", "TO",      "TRY",
        "TYPE",  "UNTIL",     "USES",           "VAR",    "WHILE",    "WITH", "XOR",  "PROGRAM", "RECORD",
        "CLASS", "INTERFACE", "IMPLEMENTATION", "GOTO",   "LABEL"};
    for (const char* word : words) {
        if (key == QLatin1String(word)) {
            return true;
        }
    }
    return false;
}

class Reader
{
public:
    // Loading the first token here lets every reading method inspect m_token without advancing
    // first.
    explicit Reader(const QString& text) : m_lexer(text) { advance(); }

    // Fails when tokens remain after one expression, so "a + b c" is an error rather than a
    // silently shortened read.
    NodePtr expressionOnly()
    {
        NodePtr node = expression();
        if (m_token.type != Token::Type::End) {
            fail(QStringLiteral("beklenmeyen: ") + describe(m_token));
        }
        return node;
    }

    // The optional program and uses headers are guarded separately. The uses list is not
    // interpreted, only skipped up to its ';'.
    Program program()
    {
        Program program;
        if (m_token.keyword("program")) {
            guarded(program, [&] {
                advance();
                expectName();
                expectSymbol(";");
            });
        }
        if (m_token.keyword("uses")) {
            guarded(program, [&] {
                advance();
                while (m_token.type != Token::Type::End && !m_token.symbol(";")) {
                    advance();
                }
                expectSymbol(";");
            });
        }
        // Every branch below either consumes at least the token it tested or breaks out, so the
        // loop cannot stall on one token.
        while (m_token.type != Token::Type::End) {
            if (m_token.keyword("var") || m_token.keyword("const")) {
                const bool isConst = m_token.keyword("const");
                advance();
                declarations(program, &program.globals, isConst);
            } else if (m_token.keyword("procedure") || m_token.keyword("function")) {
                routine(program);
            } else if (m_token.keyword("type")) {
                advance();
                typeDeclarations(program);
            } else if (m_token.keyword("begin")) {
                const int line = m_token.line;
                try {
                    NodePtr main = block();
                    // The main block may end with "end." or at the end of the text. Anything else
                    // after its end throws, and the block is dropped with a warning carrying its
                    // starting line.
                    if (!m_token.symbol(".") && m_token.type != Token::Type::End) {
                        fail(QStringLiteral("\"end.\" bekleniyordu"));
                    }
                    program.main = std::move(main);
                } catch (const ParseError& e) {
                    program.warnings << partWarning(e, QStringLiteral("ana blok (satır %1)").arg(line));
                }
                break; // nothing after "end." belongs to the unit
            } else if (m_token.type == Token::Type::Error) {
                // Lexical Error tokens at unit level become warnings and are passed over one token
                // at a time.
                program.warnings << partWarning(ParseError{m_token.line, m_token.text}, QString());
                advance();
            } else {
                program.warnings << partWarning(
                    ParseError{m_token.line, QStringLiteral("desteklenmeyen yapı: ") + describe(m_token)}, QString());
                skipUnitPart();
            }
        }
        return program;
    }

private:
    // Runs a header part; on ParseError it records a warning and skips through the next ';', so a
    // broken header line does not stop the unit.
    template <typename F> void guarded(Program& program, F body)
    {
        try {
            body();
        } catch (const ParseError& e) {
            program.warnings << partWarning(e, QString());
            skipTo(";");
        }
    }

    // Formats the line and message. A non-empty part label is appended together with a note that
    // the part was skipped.
    static QString partWarning(const ParseError& e, const QString& part)
    {
        QString text = QStringLiteral("Betik satır %1: %2").arg(e.line).arg(e.message);
        if (!part.isEmpty()) {
            text += QStringLiteral("; ") + part + QStringLiteral(" atlandı");
        }
        return text;
    }

    // Strings and numbers are named by category, since their values can be long. Other tokens show
    // their text cut to 40 characters.
    static QString describe(const Token& token)
    {
        switch (token.type) {
        case Token::Type::End:
            return QStringLiteral("metnin sonu");
        case Token::Type::String:
            return QStringLiteral("metin");
        case Token::Type::Number:
            return QStringLiteral("sayı");
        case Token::Type::QuotedName:
            return u'"' + token.text + u'"';
        default:
            return token.text.left(40);
        }
    }

    [[noreturn]] void fail(const QString& message) const { throw ParseError{m_token.line, message}; }

    // m_prevEnd keeps the end of the token being left, so call parsing can cut the exact source of
    // each argument.
    void advance()
    {
        m_prevEnd = m_token.end;
        m_token = m_lexer.next();
    }

    // Turns a lexer Error token into a ParseError at the first point where the grammar needs that
    // token.
    void checkLexical() const
    {
        if (m_token.type == Token::Type::Error) {
            fail(m_token.text);
        }
    }

    void expectSymbol(const char* symbol)
    {
        checkLexical();
        if (!m_token.symbol(symbol)) {
            fail(QStringLiteral("\"%1\" bekleniyordu, %2 bulundu").arg(QLatin1String(symbol), describe(m_token)));
        }
        advance();
    }

    void expectKeyword(const char* word)
    {
        checkLexical();
        if (!m_token.keyword(word)) {
            fail(QStringLiteral("\"%1\" bekleniyordu, %2 bulundu").arg(QLatin1String(word), describe(m_token)));
        }
        advance();
    }

    // Reserved words are refused, so in "x, end: Integer" the second name fails here.
    QString expectName()
    {
        checkLexical();
        if (m_token.type != Token::Type::Name || isReserved(identifierKey(m_token.text))) {
            fail(QStringLiteral("ad bekleniyordu, %1 bulundu").arg(describe(m_token)));
        }
        const QString name = m_token.text;
        advance();
        return name;
    }

    bool acceptSymbol(const char* symbol)
    {
        if (m_token.symbol(symbol)) {
            advance();
            return true;
        }
        return false;
    }

    bool acceptKeyword(const char* word)
    {
        if (m_token.keyword(word)) {
            advance();
            return true;
        }
        return false;
    }

    // Stops quietly at the end of the text; otherwise it also consumes the symbol.
    void skipTo(const char* symbol)
    {
        while (m_token.type != Token::Type::End && !m_token.symbol(symbol)) {
            advance();
        }
        acceptSymbol(symbol);
    }

    // Skips a unit-level part that cannot be read: up to the next declaration or the main block.
    void skipUnitPart()
    {
        // The first advance drops the token that could not be read, so the caller's loop does not
        // see it again.
        advance();
        while (m_token.type != Token::Type::End && !m_token.keyword("procedure") && !m_token.keyword("function") &&
               !m_token.keyword("var") && !m_token.keyword("const") && !m_token.keyword("type") &&
               !m_token.keyword("begin")) {
            advance();
        }
    }

    // Counts nesting on the Reader across statement, expression, factor, type and call readers.
    struct Depth
    {
        explicit Depth(Reader& r) : m_reader(r)
        {
            if (++m_reader.m_depth > kMaxNesting) {
                // The count is undone here because a constructor that throws never runs its
                // destructor.
                --m_reader.m_depth;
                m_reader.fail(QStringLiteral("iç içe yapı çok derin"));
            }
        }
        ~Depth() { --m_reader.m_depth; }
        Reader& m_reader;
    };

    // New nodes take the line of the token currently being looked at.
    NodePtr make(Node::Kind kind) const { return std::make_unique<Node>(kind, m_token.line); }

    // ---- declarations ----

    struct TypeRef
    {
        // Upper-case key of the type as written, or ARRAY / RECORD for inline shapes.
        QString name;
        // Null when the name is neither an array, a record nor a type declared earlier in the
        // unit.
        TypePtr shape;
    };

    static TypePtr simpleType(const QString& name)
    {
        auto shape = std::make_shared<TypeShape>();
        shape->name = name;
        return shape;
    }

    // Gives a name-only shape for simple types, so every declaration can carry a TypeShape.
    static TypePtr specOf(const TypeRef& ref) { return ref.shape ? ref.shape : simpleType(ref.name); }

    // A type as declarations write it: a name (a simple type or one the unit declared), array[a..b] of T,
    // array of T, or record ... end.
    TypeRef typeRef()
    {
        // Array element and record field types recurse into typeRef, so nesting is counted here.
        Depth depth(*this);
        checkLexical();
        acceptKeyword("packed");
        if (acceptKeyword("array")) {
            // Bounds stay unevaluated expressions, held as shared nodes so an array level can
            // point to its pair.
            std::vector<std::pair<std::shared_ptr<const Node>, std::shared_ptr<const Node>>> bounds;
            if (acceptSymbol("[")) {
                for (;;) {
                    NodePtr low = expression();
                    expectSymbol("..");
                    NodePtr high = expression();
                    bounds.emplace_back(std::move(low), std::move(high));
                    if (acceptSymbol("]")) {
                        break;
                    }
                    expectSymbol(",");
                }
            }
            expectKeyword("of");
            // "array of const" yields an element shape with an empty name.
            TypePtr inner = acceptKeyword("const") ? simpleType(QString()) : specOf(typeRef());
            if (bounds.empty()) {
                auto shape = std::make_shared<TypeShape>();
                shape->kind = TypeShape::Kind::Array;
                shape->dynamic = true;
                shape->element = inner;
                return {QStringLiteral("ARRAY"), shape};
            }
            // array[a..b, c..d] of T is an array of arrays
            for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
                // Bounds are walked from last to first so the innermost array is built first.
                // array[1..2, 3..4] of T gives an outer 1..2 array whose element is a 3..4 array
                // of T.
                auto shape = std::make_shared<TypeShape>();
                shape->kind = TypeShape::Kind::Array;
                shape->low = it->first;
                shape->high = it->second;
                shape->element = inner;
                inner = shape;
            }
            return {QStringLiteral("ARRAY"), inner};
        }
        if (acceptKeyword("record")) {
            auto shape = std::make_shared<TypeShape>();
            shape->kind = TypeShape::Kind::Record;
            // Fields go into three parallel lists of keys, names as written and types, which grow
            // together and stay the same length.
            while (!m_token.keyword("end")) {
                checkLexical();
                if (m_token.keyword("case")) {
                    fail(QStringLiteral("değişken kayıt bölümü desteklenmiyor"));
                }
                QStringList names{expectName()};
                while (acceptSymbol(",")) {
                    names << expectName();
                }
                expectSymbol(":");
                const TypePtr field = specOf(typeRef());
                for (const QString& name : names) {
                    // Duplicates are compared by key, so "Ad" and "AD" clash.
                    if (shape->fieldKeys.contains(identifierKey(name))) {
                        fail(QStringLiteral("alan iki kez tanımlı: ") + name);
                    }
                    shape->fieldKeys << identifierKey(name);
                    shape->fieldNames << name;
                    shape->fieldTypes.push_back(field);
                }
                // The ';' after the last field may be left out before end.
                if (!acceptSymbol(";") && !m_token.keyword("end")) {
                    fail(QStringLiteral("\";\" bekleniyordu, %1 bulundu").arg(describe(m_token)));
                }
            }
            advance();
            return {QStringLiteral("RECORD"), shape};
        }
        if (m_token.keyword("set") || m_token.keyword("class") || m_token.symbol("^") || m_token.symbol("(")) {
            fail(QStringLiteral("desteklenmeyen tür: ") + describe(m_token));
        }
        QString type = identifierKey(expectName());
        // Qualified names are joined as upper-case keys with dots, so System.Integer gives
        // SYSTEM.INTEGER.
        while (acceptSymbol(".")) {
            type += u'.' + identifierKey(expectName());
        }
        if (m_token.symbol("[")) { // String[20]
            // The bracketed length is skipped, not kept.
            skipTo("]");
        }
        // Only types declared above are found, because m_types fills as declarations are read.
        if (const auto declared = m_types.constFind(type); declared != m_types.constEnd()) {
            return {type, declared.value()};
        }
        return {type, nullptr};
    }

    // type TKisi = record ... end; TListe = array of TKisi;
    void typeDeclarations(Program& program)
    {
        // The section ends at the first non-name or reserved word, such as var or begin.
        while (m_token.type == Token::Type::Name && !isReserved(identifierKey(m_token.text))) {
            try {
                const QString name = expectName();
                expectSymbol("=");
                const TypeRef ref = typeRef();
                expectSymbol(";");
                TypePtr shape = specOf(ref);
                if (!ref.shape) {
                    // an alias of a simple type keeps its name
                    shape = simpleType(ref.name);
                }
                // Stored in m_types for later typeRef lookups and in program.types for the
                // returned Program. Keys are upper-case, so lookups ignore case.
                m_types.insert(identifierKey(name), shape);
                program.types.insert(identifierKey(name), shape);
            } catch (const ParseError& e) {
                program.warnings << partWarning(e, QStringLiteral("tür bildirimi"));
                skipUnitPart();
                return;
            }
        }
    }

    // Each declaration recovers on its own by skipping through its ';', so a bad declaration loses
    // only itself.
    void declarations(Program& program, std::vector<VarDecl>* out, bool isConst)
    {
        while (m_token.type == Token::Type::Name && !isReserved(identifierKey(m_token.text))) {
            try {
                declaration(out, isConst);
            } catch (const ParseError& e) {
                program.warnings << partWarning(e, QStringLiteral("bildirim"));
                skipTo(";");
            }
        }
    }

    // A var needs ": type" and a const needs "= value". A typed constant such as "c: Integer = 5"
    // has both, and a var may also carry an initialiser.
    void declaration(std::vector<VarDecl>* out, bool isConst)
    {
        const int line = m_token.line;
        QStringList names{expectName()};
        while (acceptSymbol(",")) {
            names << expectName();
        }
        QString type;
        TypePtr shape;
        if (acceptSymbol(":")) {
            const TypeRef ref = typeRef();
            type = ref.name;
            shape = ref.shape;
        } else if (!isConst) {
            fail(QStringLiteral("\":\" bekleniyordu"));
        }
        NodePtr init;
        if (acceptSymbol("=")) {
            init = expression();
        } else if (isConst) {
            fail(QStringLiteral("\"=\" bekleniyordu"));
        }
        expectSymbol(";");
        // Every name gets its own VarDecl with the shared line, type and shape, and its own copy
        // of the initialiser.
        for (const QString& name : names) {
            VarDecl decl;
            decl.key = identifierKey(name);
            decl.name = name;
            decl.type = type;
            decl.shape = shape;
            decl.isConst = isConst;
            decl.line = line;
            if (init) {
                decl.init = cloneLiteral(*init);
            }
            out->push_back(std::move(decl));
        }
    }

    // One initialiser shared by "a, b: Integer = 1" is re-read for each name.
    NodePtr cloneLiteral(const Node& node)
    {
        // Nodes are owned through unique pointers, so reusing one tree needs a deep copy of each
        // field and of every child.
        auto copy = std::make_unique<Node>(node.kind, node.line);
        copy->op = node.op;
        copy->text = node.text;
        copy->key = node.key;
        copy->value = node.value;
        copy->raw = node.raw;
        for (const auto& kid : node.kids) {
            copy->kids.push_back(cloneLiteral(*kid));
        }
        return copy;
    }

    // startOffset and startLine let skipRoutine restart from the routine's first token after an
    // error.
    void routine(Program& program)
    {
        const qsizetype startOffset = m_token.offset;
        const int startLine = m_token.line;
        QString name;
        try {
            auto r = std::make_shared<Routine>();
            r->isFunction = m_token.keyword("function");
            r->line = startLine;
            advance();
            name = expectName();
            r->name = name;
            r->key = identifierKey(name);
            if (acceptSymbol(".")) {
                fail(QStringLiteral("sınıf yöntemi desteklenmiyor"));
            }
            // Parameter groups are separated by ';', and "()" is accepted as an empty list.
            if (acceptSymbol("(")) {
                if (!acceptSymbol(")")) {
                    for (;;) {
                        params(r.get());
                        if (acceptSymbol(")")) {
                            break;
                        }
                        expectSymbol(";");
                    }
                }
            }
            // A function without ": type" is accepted and keeps an empty resultType.
            if (r->isFunction && acceptSymbol(":")) {
                const TypeRef ref = typeRef();
                r->resultType = ref.name;
                r->resultSpec = ref.shape;
            }
            expectSymbol(";");
            if (m_token.keyword("forward")) {
                fail(QStringLiteral("forward bildirimi desteklenmiyor"));
            }
            // Local var, const and type sections may repeat in any order before the body. Types
            // declared here go into the unit-wide tables.
            for (;;) {
                if (acceptKeyword("var")) {
                    localDeclarations(&r->locals, false);
                } else if (acceptKeyword("const")) {
                    localDeclarations(&r->locals, true);
                } else if (acceptKeyword("type")) {
                    typeDeclarations(program);
                } else {
                    break;
                }
            }
            if (m_token.keyword("procedure") || m_token.keyword("function")) {
                fail(QStringLiteral("iç içe yordam desteklenmiyor"));
            }
            r->body = block();
            expectSymbol(";");
            // A second routine with the same key is read in full and then dropped with a warning;
            // the first stays in index.
            if (program.index.contains(r->key)) {
                program.warnings
                    << QStringLiteral("Betik satır %1: %2 iki kez tanımlı; ilki kullanıldı").arg(startLine).arg(name);
                return;
            }
            program.routines.push_back(r);
            // index keeps a raw pointer; the Routine stays alive through the shared_ptr pushed
            // into routines just above.
            program.index.insert(r->key, r.get());
        } catch (const ParseError& e) {
            program.warnings << partWarning(e,
                                            name.isEmpty() ? QStringLiteral("yordam (satır %1)").arg(startLine) : name);
            if (!name.isEmpty()) {
                // skipped holds the key of a routine whose header named it but whose reading
                // failed.
                program.skipped << identifierKey(name);
            }
            skipRoutine(startOffset, startLine);
        }
    }

    // No recovery here: an error reaches routine's catch, which drops the whole routine.
    void localDeclarations(std::vector<VarDecl>* out, bool isConst)
    {
        while (m_token.type == Token::Type::Name && !isReserved(identifierKey(m_token.text))) {
            declaration(out, isConst);
        }
    }

    // var and out make a parameter by reference, while const is accepted and ignored. The type is
    // optional, and a default value is cloned for each name in the group.
    void params(Routine* r)
    {
        bool byRef = false;
        if (m_token.keyword("var") || m_token.keyword("out")) {
            byRef = true;
            advance();
        } else if (m_token.keyword("const")) {
            advance();
        }
        QStringList names{expectName()};
        while (acceptSymbol(",")) {
            names << expectName();
        }
        QString type;
        TypePtr shape;
        if (acceptSymbol(":")) {
            const TypeRef ref = typeRef();
            type = ref.name;
            shape = ref.shape;
        }
        NodePtr def;
        if (acceptSymbol("=")) {
            def = expression();
        }
        for (const QString& n : names) {
            Param p;
            p.key = identifierKey(n);
            p.name = n;
            p.type = type;
            p.shape = shape;
            p.byRef = byRef;
            if (def) {
                p.defaultValue = cloneLiteral(*def);
            }
            r->params.push_back(std::move(p));
        }
    }

    // After an error in a routine: from its start, over its header and its balanced begin ... end;.
    void skipRoutine(qsizetype offset, int line)
    {
        // Seeking back throws away the tokens read so far. The first advance loads "procedure" or
        // "function", and the second moves past it.
        m_lexer.seek(offset, line);
        advance();
        advance(); // "procedure" / "function"
        // depth counts words that are closed by end; begin also marks that the body has started.
        int depth = 0;
        bool seenBody = false;
        while (m_token.type != Token::Type::End) {
            if (m_token.type == Token::Type::Name) {
                const QString key = identifierKey(m_token.text);
                if (!seenBody && (key == QLatin1String("PROCEDURE") || key == QLatin1String("FUNCTION"))) {
                    return; // the broken header ran into the next routine
                }
                if (key == QLatin1String("BEGIN") || key == QLatin1String("CASE") || key == QLatin1String("TRY") ||
                    key == QLatin1String("RECORD") || key == QLatin1String("ASM")) {
                    ++depth;
                    seenBody = seenBody || key == QLatin1String("BEGIN");
                } else if (key == QLatin1String("END")) {
                    // For "var r: record a: Integer; end; begin case x of 1: ; end; end;" the
                    // record's end reaches 0 before any begin, so reading goes on. Then begin,
                    // case, end, end return at depth 0.
                    if (--depth <= 0 && seenBody) {
                        advance();
                        acceptSymbol(";");
                        return;
                    }
                    // Clamping keeps a stray end before the body from pushing depth below zero.
                    depth = std::max(depth, 0);
                }
            }
            advance();
        }
    }

    // ---- statements ----

    NodePtr block()
    {
        Depth depth(*this);
        NodePtr node = make(Node::Kind::Block);
        expectKeyword("begin");
        statements(node.get(), "end");
        expectKeyword("end");
        return node;
    }

    // Statements separated by ";" up to one of the closing words (not consumed).
    void statements(Node* into, const char* close, const char* close2 = nullptr, const char* close3 = nullptr)
    {
        // Up to three words end the list; they are checked case-insensitively and left unconsumed
        // for the caller.
        auto closing = [&] {
            return m_token.keyword(close) || (close2 && m_token.keyword(close2)) || (close3 && m_token.keyword(close3));
        };
        for (;;) {
            checkLexical();
            if (closing()) {
                return;
            }
            if (m_token.type == Token::Type::End) {
                fail(QStringLiteral("\"%1\" bekleniyordu, metnin sonu bulundu").arg(QLatin1String(close)));
            }
            NodePtr s = statement();
            // Empty statements from ";;" or "begin end" are dropped rather than stored.
            if (s->kind != Node::Kind::Empty) {
                into->add(std::move(s));
            }
            if (acceptSymbol(";")) {
                continue;
            }
            checkLexical();
            // Without a ';', the next token must be a closing word, so "a := 1 b := 2" fails here.
            if (!closing()) {
                fail(QStringLiteral("\";\" bekleniyordu, %1 bulundu").arg(describe(m_token)));
            }
        }
    }

    NodePtr statement()
    {
        Depth depth(*this);
        checkLexical();
        // Returns Empty without consuming anything when a separator or closing word is next, so
        // "if c then else x" is valid.
        if (m_token.symbol(";") || m_token.keyword("end") || m_token.keyword("until") || m_token.keyword("else") ||
            m_token.keyword("except") || m_token.keyword("finally")) {
            return make(Node::Kind::Empty);
        }
        if (m_token.keyword("begin")) {
            return block();
        }
        if (m_token.keyword("if")) {
            NodePtr node = make(Node::Kind::If);
            advance();
            node->add(expression());
            expectKeyword("then");
            // The then-branch is read by a nested statement() call that takes any else first, so
            // an else binds to the innermost if.
            node->add(statement());
            if (acceptKeyword("else")) {
                node->add(statement());
            }
            return node;
        }
        if (m_token.keyword("while")) {
            NodePtr node = make(Node::Kind::While);
            advance();
            node->add(expression());
            expectKeyword("do");
            node->add(statement());
            return node;
        }
        if (m_token.keyword("repeat")) {
            NodePtr node = make(Node::Kind::Repeat);
            advance();
            NodePtr body = make(Node::Kind::Block);
            statements(body.get(), "until");
            expectKeyword("until");
            // A Repeat node holds the body Block first and the until condition second.
            node->add(std::move(body));
            node->add(expression());
            return node;
        }
        if (m_token.keyword("for")) {
            NodePtr node = make(Node::Kind::For);
            advance();
            // text keeps the loop variable as written. The children are the start value, the limit
            // and the body, with To or Downto in op.
            node->text = expectName();
            expectSymbol(":=");
            node->add(expression());
            if (acceptKeyword("to")) {
                node->op = Node::Op::To;
            } else if (acceptKeyword("downto")) {
                node->op = Node::Op::Downto;
            } else {
                fail(QStringLiteral("\"to\" ya da \"downto\" bekleniyordu"));
            }
            node->add(expression());
            expectKeyword("do");
            node->add(statement());
            return node;
        }
        if (m_token.keyword("case")) {
            return caseStatement();
        }
        if (m_token.keyword("with")) {
            NodePtr node = make(Node::Kind::With);
            advance();
            // The children are the with objects in order, and the statement comes last.
            node->add(expression());
            while (acceptSymbol(",")) {
                node->add(expression());
            }
            expectKeyword("do");
            node->add(statement());
            return node;
        }
        if (m_token.keyword("try")) {
            NodePtr node = make(Node::Kind::Try);
            advance();
            NodePtr body = make(Node::Kind::Block);
            // The handler reads to end, so one try holds either an except part or a finally part,
            // not both.
            statements(body.get(), "except", "finally");
            node->op = m_token.keyword("except") ? Node::Op::Except : Node::Op::Finally;
            advance();
            NodePtr handler = make(Node::Kind::Block);
            statements(handler.get(), "end");
            expectKeyword("end");
            node->add(std::move(body));
            node->add(std::move(handler));
            return node;
        }
        if (m_token.keyword("exit")) {
            NodePtr node = make(Node::Kind::Exit);
            advance();
            // Exit, Exit() and Exit(value) are all accepted; only the last adds a child.
            if (acceptSymbol("(")) {
                if (!acceptSymbol(")")) {
                    node->add(expression());
                    expectSymbol(")");
                }
            }
            return node;
        }
        // break and continue are not reserved words, so they are matched as names here.
        if (m_token.keyword("break") || m_token.keyword("continue")) {
            NodePtr node = make(m_token.keyword("break") ? Node::Kind::Break : Node::Kind::Continue);
            advance();
            return node;
        }
        if (m_token.type == Token::Type::Name && isReserved(identifierKey(m_token.text))) {
            fail(QStringLiteral("desteklenmeyen yapı: ") + m_token.text);
        }
        const int line = m_token.line;
        NodePtr target = designatorOrPrimary();
        if (acceptSymbol(":=")) {
            // Only names, members and index expressions can be assigned, so "f(x) := 1" fails
            // here.
            if (target->kind != Node::Kind::Name && target->kind != Node::Kind::Member &&
                target->kind != Node::Kind::Index) {
                fail(QStringLiteral("atanamayan ifade"));
            }
            auto node = std::make_unique<Node>(Node::Kind::Assign, line);
            node->add(std::move(target));
            node->add(expression());
            return node;
        }
        // A bare Name or Member is kept as a statement so a routine can be called without
        // parentheses.
        if (target->kind != Node::Kind::Call && target->kind != Node::Kind::Name &&
            target->kind != Node::Kind::Member) {
            fail(QStringLiteral("deyim bekleniyordu"));
        }
        auto node = std::make_unique<Node>(Node::Kind::ExprStmt, line);
        node->add(std::move(target));
        return node;
    }

    // Children are the selector, one CaseArm per arm (a Set of labels, then its statement), and an
    // optional else Block last.
    NodePtr caseStatement()
    {
        NodePtr node = make(Node::Kind::Case);
        advance();
        node->add(expression());
        expectKeyword("of");
        for (;;) {
            checkLexical();
            if (m_token.keyword("end")) {
                advance();
                return node;
            }
            if (m_token.keyword("else") || m_token.keyword("otherwise")) {
                advance();
                NodePtr other = make(Node::Kind::Block);
                statements(other.get(), "end");
                expectKeyword("end");
                node->add(std::move(other));
                return node;
            }
            NodePtr arm = make(Node::Kind::CaseArm);
            NodePtr labels = make(Node::Kind::Set);
            for (;;) {
                NodePtr label = expression();
                if (acceptSymbol("..")) {
                    // A label range a..b becomes a Binary Range node, the same form set
                    // constructors use.
                    auto range = std::make_unique<Node>(Node::Kind::Binary, label->line);
                    range->op = Node::Op::Range;
                    range->add(std::move(label));
                    range->add(expression());
                    label = std::move(range);
                }
                labels->add(std::move(label));
                if (!acceptSymbol(",")) {
                    break;
                }
            }
            expectSymbol(":");
            arm->add(std::move(labels));
            arm->add(statement());
            node->add(std::move(arm));
            // The ';' after an arm is optional only when end, else or otherwise follows.
            if (!acceptSymbol(";")) {
                checkLexical();
                if (!m_token.keyword("end") && !m_token.keyword("else") && !m_token.keyword("otherwise")) {
                    fail(QStringLiteral("\";\" bekleniyordu, %1 bulundu").arg(describe(m_token)));
                }
            }
        }
    }

    // ---- expressions ----

    // An operator of one precedence level: a symbol ("+", "<>") or a word ("div", "in").
    struct OperatorWord
    {
        const char* text;
        bool word;
        Node::Op op;
    };

    // Returns None when no entry matches, which ends the caller's operator loop.
    static Node::Op lookUp(const Token& t, std::initializer_list<OperatorWord> level)
    {
        for (const OperatorWord& o : level) {
            if (o.word ? t.keyword(o.text) : t.symbol(o.text)) {
                return o.op;
            }
        }
        return Node::Op::None;
    }

    static Node::Op relation(const Token& t)
    {
        return lookUp(t, {{"=", false, Node::Op::Eq},
                          {"<>", false, Node::Op::Ne},
                          {"<", false, Node::Op::Lt},
                          {"<=", false, Node::Op::Le},
                          {">", false, Node::Op::Gt},
                          {">=", false, Node::Op::Ge},
                          {"in", true, Node::Op::In}});
    }

    static Node::Op additive(const Token& t)
    {
        return lookUp(t, {{"+", false, Node::Op::Add},
                          {"-", false, Node::Op::Sub},
                          {"or", true, Node::Op::Or},
                          {"xor", true, Node::Op::Xor}});
    }

    static Node::Op multiplicative(const Token& t)
    {
        return lookUp(t, {{"*", false, Node::Op::Mul},
                          {"/", false, Node::Op::Div},
                          {"div", true, Node::Op::IntDiv},
                          {"mod", true, Node::Op::Mod},
                          {"and", true, Node::Op::And},
                          {"shl", true, Node::Op::Shl},
                          {"shr", true, Node::Op::Shr}});
    }

    NodePtr binary(Node::Op op, NodePtr left, NodePtr right)
    {
        auto node = std::make_unique<Node>(Node::Kind::Binary, left->line);
        node->op = op;
        node->add(std::move(left));
        node->add(std::move(right));
        return node;
    }

    // Three left-associative levels, with relations lowest. "a < b + c * d" gives Lt(a, Add(b,
    // Mul(c, d))). Because and sits with * and or sits with +, "a = b and c" parses as Eq(a,
    // And(b, c)).
    NodePtr expression()
    {
        Depth depth(*this);
        NodePtr left = simple();
        // Relations chain left, so "a < b < c" reads as Lt(Lt(a, b), c).
        for (Node::Op op = relation(m_token); op != Node::Op::None; op = relation(m_token)) {
            advance();
            left = binary(op, std::move(left), simple());
        }
        return left;
    }

    NodePtr simple()
    {
        NodePtr left = term();
        for (Node::Op op = additive(m_token); op != Node::Op::None; op = additive(m_token)) {
            advance();
            left = binary(op, std::move(left), term());
        }
        return left;
    }

    NodePtr term()
    {
        NodePtr left = factor();
        for (Node::Op op = multiplicative(m_token); op != Node::Op::None; op = multiplicative(m_token)) {
            advance();
            left = binary(op, std::move(left), factor());
        }
        return left;
    }

    // Unary operators apply to one factor and may repeat. So "-a * b" is Mul(Neg(a), b), and "not
    // not x" nests two Unary nodes.
    NodePtr factor()
    {
        Depth depth(*this);
        checkLexical();
        Node::Op op = Node::Op::None;
        if (m_token.keyword("not")) {
            op = Node::Op::Not;
        } else if (m_token.symbol("-")) {
            op = Node::Op::Neg;
        } else if (m_token.symbol("+")) {
            op = Node::Op::Plus;
        }
        if (op != Node::Op::None) {
            NodePtr node = make(Node::Kind::Unary);
            node->op = op;
            advance();
            node->add(factor());
            return node;
        }
        return designatorOrPrimary();
    }

    NodePtr designatorOrPrimary()
    {
        checkLexical();
        NodePtr node;
        const Token& t = m_token;
        // Literals return at once, so no selector may follow a literal.
        if (t.type == Token::Type::Number || t.type == Token::Type::String) {
            node = make(Node::Kind::Literal);
            node->value = t.value;
            advance();
            return node;
        }
        // Selectors may follow a parenthesised expression, but a call may not, since calls need a
        // Name or Member base.
        if (t.symbol("(")) {
            advance();
            node = expression();
            expectSymbol(")");
        } else if (t.symbol("[")) {
            // "[]" gives an empty Set, and a..b elements become Range nodes.
            node = make(Node::Kind::Set);
            advance();
            if (!acceptSymbol("]")) {
                for (;;) {
                    NodePtr element = expression();
                    if (acceptSymbol("..")) {
                        element = binary(Node::Op::Range, std::move(element), expression());
                    }
                    node->add(std::move(element));
                    if (acceptSymbol("]")) {
                        break;
                    }
                    expectSymbol(",");
                }
            }
            return node;
        } else if (t.symbol("<")) {
            // A '<' in operand position cannot be a comparison, so it opens a <...> reference.
            // "<>" and "<=" lex as other symbols and never reach this branch.
            node = reference();
        } else if (t.type == Token::Type::Name) {
            const QString key = identifierKey(t.text);
            if (isReserved(key)) {
                fail(QStringLiteral("ifade bekleniyordu, %1 bulundu").arg(t.text));
            }
            node = make(Node::Kind::Name);
            node->text = t.text;
            node->key = key;
            advance();
        } else {
            fail(QStringLiteral("ifade bekleniyordu, %1 bulundu").arg(describe(t)));
        }
        // selectors: .name, ."field", [index], (arguments)
        for (;;) {
            if (m_token.symbol(".")) {
                advance();
                NodePtr member = make(Node::Kind::Member);
                if (m_token.type == Token::Type::QuotedName) {
                    // A quoted member keeps its quotes in text, which separates it from a plain
                    // name.
                    member->text = u'"' + m_token.text + u'"';
                    advance();
                } else {
                    member->text = expectName();
                }
                member->add(std::move(node));
                node = std::move(member);
            } else if (m_token.symbol("[")) {
                // The base is the first child and each index follows, so a[i, j] is one Index node
                // with three children.
                NodePtr index = make(Node::Kind::Index);
                advance();
                index->add(std::move(node));
                index->add(expression());
                while (acceptSymbol(",")) {
                    index->add(expression());
                }
                expectSymbol("]");
                node = std::move(index);
            } else if (m_token.symbol("(") && (node->kind == Node::Kind::Name || node->kind == Node::Kind::Member)) {
                Depth depth(*this);
                NodePtr call = make(Node::Kind::Call);
                advance();
                call->add(std::move(node));
                if (!acceptSymbol(")")) {
                    for (;;) {
                        const qsizetype start = m_token.offset;
                        call->add(expression());
                        // raw gets each argument's source from its first token to the end of its
                        // last one, trimmed. For Format('%d', [x + 1]) the entries are '%d' and [x
                        // + 1].
                        call->raw << m_lexer.text().mid(start, m_prevEnd - start).trimmed();
                        if (acceptSymbol(")")) {
                            break;
                        }
                        expectSymbol(",");
                    }
                }
                node = std::move(call);
            } else {
                return node;
            }
        }
    }

    // <alias."FIELD">, <Variable>, <Page#>: the text up to the closing '>' outside double quotes.
    NodePtr reference()
    {
        const QString& text = m_lexer.text();
        // The inside, such as Page# or a quoted field with spaces, is read as raw text rather than
        // tokens, starting just after the '<' token.
        qsizetype i = m_token.offset + 1;
        int line = m_token.line;
        bool inQuote = false;
        // A '>' inside double quotes does not close the reference.
        while (i < text.size() && (inQuote || text.at(i) != u'>')) {
            if (text.at(i) == u'"') {
                inQuote = !inQuote;
            } else if (text.at(i) == u'\n') {
                ++line;
            }
            ++i;
        }
        if (i >= text.size()) {
            fail(QStringLiteral("\">\" eksik"));
        }
        NodePtr node = make(Node::Kind::Reference);
        node->text = text.mid(m_token.offset + 1, i - m_token.offset - 1).trimmed();
        if (node->text.isEmpty()) {
            fail(QStringLiteral("boş <> başvurusu"));
        }
        // The lexer jumps past '>'. m_token.end is set there so the following advance records
        // m_prevEnd after the whole reference, keeping call argument text complete.
        m_lexer.seek(i + 1, line);
        m_token.end = i + 1;
        advance();
        return node;
    }

    Lexer m_lexer;
    // The single lookahead token every reading method inspects.
    Token m_token;
    /// Types declared so far: a declaration may use the types above it.
    QHash<QString, TypePtr> m_types;
    // End offset of the token before m_token.
    qsizetype m_prevEnd = 0;
    // Current nesting counted by Depth, at most kMaxNesting.
    int m_depth = 0;
};

} // namespace

Program Parser::parseProgram(const QString& text)
{
    // Over-long text yields an empty Program with a single warning.
    if (text.size() > kMaxScriptLength) {
        Program program;
        program.warnings << QStringLiteral("Betik çok uzun; çalıştırılmadı");
        return program;
    }
    Reader reader(text);
    return reader.program();
}

// Returns nullptr on the first error and writes its message to *error only when error is not null.
NodePtr Parser::parseExpression(const QString& text, QString* error)
{
    try {
        Reader reader(text);
        return reader.expressionOnly();
    } catch (const ParseError& e) {
        if (error) {
            *error = e.message;
        }
        return nullptr;
    }
}

} // namespace ruduzav::script
