#include "report/engine/expression.h"

#include "report/engine/datasource.h"
#include "report/engine/valueformat.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ruduzav::report {

namespace {

class EvalError : public std::runtime_error
{
public:
    explicit EvalError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

constexpr int kMaxDepth = 64;

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'.';
}

bool truthy(const QVariant& v)
{
    if (v.isNull()) {
        return false;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    double number = 0;
    if (ValueFormat::toNumber(v, &number)) {
        return number != 0;
    }
    const QString text = v.toString();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString asText(const QVariant& v)
{
    return ValueFormat::defaultText(v);
}

double asNumber(const QVariant& v)
{
    if (v.isNull()) {
        return 0; // nulls count as zero, as the designer's engine converts them
    }
    double number = 0;
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return double(base.msecsTo(ValueFormat::toDateTime(v))) / 86400000.0;
    }
    if (!ValueFormat::toNumber(v, &number)) {
        throw EvalError(QStringLiteral("sayı değil: ") + asText(v));
    }
    return number;
}

class Parser
{
public:
    Parser(const QString& text, NameResolver& names) : m_text(text), m_names(names) {}

    QVariant parseAll()
    {
        QVariant value = parseOr();
        skipSpace();
        if (m_pos < m_text.size()) {
            throw EvalError(QStringLiteral("beklenmeyen karakter: ") + m_text.mid(m_pos, 10));
        }
        return value;
    }

private:
    struct DepthGuard
    {
        explicit DepthGuard(int& depth) : m_depth(depth)
        {
            if (++m_depth > kMaxDepth) {
                --m_depth;
                throw EvalError(QStringLiteral("ifade çok derin"));
            }
        }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) {
            ++m_pos;
        }
    }

    bool peekWord(const char* word)
    {
        skipSpace();
        const QLatin1String w(word);
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0) {
            return false;
        }
        const qsizetype after = m_pos + w.size();
        return after >= m_text.size() || !isIdentChar(m_text.at(after));
    }

    bool acceptWord(const char* word)
    {
        if (!peekWord(word)) {
            return false;
        }
        m_pos += qsizetype(std::strlen(word));
        return true;
    }

    bool accept(const char* symbol)
    {
        skipSpace();
        const QLatin1String s(symbol);
        if (m_text.mid(m_pos, s.size()) == s) {
            m_pos += s.size();
            return true;
        }
        return false;
    }

    QVariant parseOr()
    {
        DepthGuard guard(m_depth);
        QVariant left = parseAnd();
        while (acceptWord("or")) {
            const QVariant right = parseAnd();
            left = truthy(left) || truthy(right);
        }
        return left;
    }

    QVariant parseAnd()
    {
        QVariant left = parseComparison();
        while (acceptWord("and")) {
            const QVariant right = parseComparison();
            left = truthy(left) && truthy(right);
        }
        return left;
    }

    static int compare(const QVariant& a, const QVariant& b)
    {
        double x = 0;
        double y = 0;
        if ((isNumeric(a) || isNumeric(b)) && ValueFormat::toNumber(a.isNull() ? QVariant(0.0) : a, &x) &&
            ValueFormat::toNumber(b.isNull() ? QVariant(0.0) : b, &y)) {
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
            const QDateTime p = a.toDateTime();
            const QDateTime q = b.toDateTime();
            return p < q ? -1 : p > q ? 1 : 0;
        }
        return asText(a).compare(asText(b));
    }

    QVariant parseComparison()
    {
        QVariant left = parseAdditive();
        skipSpace();
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (accept(op)) {
                const QVariant right = parseAdditive();
                const int c = compare(left, right);
                const QLatin1String o(op);
                if (o == QLatin1String("<>")) {
                    return c != 0;
                }
                if (o == QLatin1String("<=")) {
                    return c <= 0;
                }
                if (o == QLatin1String(">=")) {
                    return c >= 0;
                }
                if (o == QLatin1String("=")) {
                    return c == 0;
                }
                if (o == QLatin1String("<")) {
                    return c < 0;
                }
                return c > 0;
            }
        }
        return left;
    }

    QVariant parseAdditive()
    {
        QVariant left = parseMultiplicative();
        for (;;) {
            if (accept("+")) {
                const QVariant right = parseMultiplicative();
                if (isNumeric(left) && isNumeric(right)) {
                    left = left.toDouble() + right.toDouble();
                } else {
                    left = QString(asText(left) + asText(right));
                }
            } else if (accept("-")) {
                const QVariant right = parseMultiplicative();
                left = asNumber(left) - asNumber(right);
            } else {
                return left;
            }
        }
    }

    QVariant parseMultiplicative()
    {
        QVariant left = parseUnary();
        for (;;) {
            if (accept("*")) {
                left = asNumber(left) * asNumber(parseUnary());
            } else if (accept("/")) {
                const double divisor = asNumber(parseUnary());
                if (divisor == 0) {
                    throw EvalError(QStringLiteral("sıfıra bölme"));
                }
                left = asNumber(left) / divisor;
            } else if (acceptWord("div") || acceptWord("mod")) {
                const bool isMod = m_text.mid(m_pos - 3, 3).compare(QLatin1String("mod"), Qt::CaseInsensitive) == 0;
                const double a = std::trunc(asNumber(left));
                const double b = std::trunc(asNumber(parseUnary()));
                if (b == 0) {
                    throw EvalError(QStringLiteral("sıfıra bölme"));
                }
                left = isMod ? std::fmod(a, b) : std::trunc(a / b);
            } else {
                return left;
            }
        }
    }

    QVariant parseUnary()
    {
        DepthGuard guard(m_depth);
        if (accept("-")) {
            return -asNumber(parseUnary());
        }
        if (accept("+")) {
            return asNumber(parseUnary());
        }
        if (acceptWord("not")) {
            return !truthy(parseUnary());
        }
        return parsePrimary();
    }

    QVariant resolve(const QString& name)
    {
        QVariant value;
        if (m_names.resolve(name.trimmed(), &value)) {
            return value;
        }
        throw EvalError(QStringLiteral("bilinmeyen ad: ") + name.trimmed());
    }

    QVariant parsePrimary()
    {
        skipSpace();
        if (m_pos >= m_text.size()) {
            throw EvalError(QStringLiteral("ifade eksik"));
        }
        const QChar c = m_text.at(m_pos);
        if (c == u'(') {
            ++m_pos;
            QVariant value = parseOr();
            if (!accept(")")) {
                throw EvalError(QStringLiteral("\")\" eksik"));
            }
            return value;
        }
        if (c == u'\'') {
            return parseString();
        }
        if (c == u'<') {
            // <reference>: up to the '>' outside quotes
            qsizetype i = m_pos + 1;
            bool inQuote = false;
            while (i < m_text.size() && (inQuote || m_text.at(i) != u'>')) {
                if (m_text.at(i) == u'"') {
                    inQuote = !inQuote;
                }
                ++i;
            }
            if (i >= m_text.size()) {
                throw EvalError(QStringLiteral("\">\" eksik"));
            }
            const QString name = m_text.mid(m_pos + 1, i - m_pos - 1);
            m_pos = i + 1;
            return resolve(name);
        }
        if (c.isDigit()) {
            return parseNumber();
        }
        if (isIdentStart(c)) {
            return parseIdentifier();
        }
        throw EvalError(QStringLiteral("beklenmeyen karakter: ") + c);
    }

    QVariant parseString()
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size()) {
                throw EvalError(QStringLiteral("metin kapanmamış"));
            }
            const QChar c = m_text.at(m_pos++);
            if (c == u'\'') {
                if (m_pos < m_text.size() && m_text.at(m_pos) == u'\'') {
                    value += u'\'';
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        // Pascal's #13#10 style character codes after a string
        return value;
    }

    QVariant parseNumber()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.')) {
            ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size() && (m_text.at(p) == u'+' || m_text.at(p) == u'-')) {
                ++p;
            }
            if (p < m_text.size() && m_text.at(p).isDigit()) {
                m_pos = p;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit()) {
                    ++m_pos;
                }
            }
        }
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok) {
            throw EvalError(QStringLiteral("sayı bozuk: ") + m_text.mid(start, m_pos - start));
        }
        return value;
    }

    QVariant parseIdentifier()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (isIdentChar(c)) {
                ++m_pos;
            } else if (c == u'"' && m_pos > start && m_text.at(m_pos - 1) == u'.') {
                const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
                if (close < 0) {
                    throw EvalError(QStringLiteral("alan adı kapanmamış"));
                }
                m_pos = close + 1;
            } else {
                break;
            }
        }
        const QString name = m_text.mid(start, m_pos - start);
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'(') {
            return callFunction(name);
        }
        if (sameName(name, QStringLiteral("True"))) {
            return true;
        }
        if (sameName(name, QStringLiteral("False"))) {
            return false;
        }
        return resolve(name);
    }

    std::vector<QVariant> arguments()
    {
        std::vector<QVariant> args;
        ++m_pos; // '('
        if (accept(")")) {
            return args;
        }
        for (;;) {
            args.push_back(parseOr());
            if (accept(")")) {
                return args;
            }
            if (!accept(",")) {
                throw EvalError(QStringLiteral("\",\" ya da \")\" eksik"));
            }
        }
    }

    // Skips one argument without evaluating it (the branch of IIF not taken).
    void skipArgument()
    {
        int depth = 0;
        bool inQuote = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (inQuote) {
                if (c == u'\'') {
                    inQuote = false;
                }
            } else if (c == u'\'') {
                inQuote = true;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' || c == u',') {
                if (depth == 0) {
                    return;
                }
                if (c == u')') {
                    --depth;
                }
            }
            ++m_pos;
        }
    }

    static bool isAggregate(const QString& name)
    {
        for (const char* fn : {"SUM", "COUNT", "AVG", "MIN", "MAX"}) {
            if (sameName(name, QLatin1String(fn))) {
                return true;
            }
        }
        return false;
    }

    // The arguments go to the engine as written; it evaluates them per record of the named band.
    QVariant callAggregate(const QString& name)
    {
        ++m_pos; // '('
        QStringList raw;
        skipSpace();
        if (!accept(")")) {
            for (;;) {
                const qsizetype start = m_pos;
                skipArgument();
                raw.append(m_text.mid(start, m_pos - start).trimmed());
                if (accept(")")) {
                    break;
                }
                if (!accept(",")) {
                    throw EvalError(QStringLiteral("\",\" ya da \")\" eksik"));
                }
            }
        }
        QVariant value;
        if (!m_names.aggregate(name.toUpper(), raw, &value)) {
            throw EvalError(name + QStringLiteral(": toplam işlevi burada kullanılamaz"));
        }
        return value;
    }

    static void expectCount(const QString& name, const std::vector<QVariant>& args, size_t count)
    {
        if (args.size() != count) {
            throw EvalError(name + QStringLiteral(": bağımsız değişken sayısı yanlış"));
        }
    }

    QVariant callFunction(const QString& name)
    {
        if (sameName(name, QStringLiteral("IIF"))) {
            ++m_pos;
            const bool condition = truthy(parseOr());
            if (!accept(",")) {
                throw EvalError(QStringLiteral("IIF: \",\" eksik"));
            }
            QVariant result;
            if (condition) {
                result = parseOr();
            } else {
                skipArgument();
            }
            if (!accept(",")) {
                throw EvalError(QStringLiteral("IIF: \",\" eksik"));
            }
            if (!condition) {
                result = parseOr();
            } else {
                skipArgument();
            }
            if (!accept(")")) {
                throw EvalError(QStringLiteral("IIF: \")\" eksik"));
            }
            return result;
        }
        if (isAggregate(name)) {
            return callAggregate(name);
        }
        const std::vector<QVariant> args = arguments();
        auto is = [&](const char* fn) { return sameName(name, QLatin1String(fn)); };
        if (is("FormatDateTime")) {
            expectCount(name, args, 2);
            const QDateTime dt = ValueFormat::toDateTime(args[1]);
            return dt.isValid() ? ValueFormat::formatDateTime(asText(args[0]), dt) : QString();
        }
        if (is("FormatFloat")) {
            expectCount(name, args, 2);
            return ValueFormat::formatFloat(asText(args[0]), asNumber(args[1]));
        }
        if (is("Trim")) {
            expectCount(name, args, 1);
            return asText(args[0]).trimmed();
        }
        if (is("UpperCase") || is("AnsiUpperCase")) {
            expectCount(name, args, 1);
            return asText(args[0]).toUpper();
        }
        if (is("LowerCase") || is("AnsiLowerCase")) {
            expectCount(name, args, 1);
            return asText(args[0]).toLower();
        }
        if (is("Length")) {
            expectCount(name, args, 1);
            return double(asText(args[0]).size());
        }
        if (is("Copy")) {
            expectCount(name, args, 3);
            const QString text = asText(args[0]);
            const double from = std::clamp(asNumber(args[1]), 1.0, double(text.size()) + 1);
            const double count = std::clamp(asNumber(args[2]), 0.0, double(text.size()));
            return text.mid(qsizetype(from) - 1, qsizetype(count));
        }
        if (is("IntToStr")) {
            expectCount(name, args, 1);
            return QString::number(qint64(std::trunc(std::clamp(asNumber(args[0]), -9.2e18, 9.2e18))));
        }
        if (is("FloatToStr")) {
            expectCount(name, args, 1);
            return ValueFormat::defaultText(asNumber(args[0]));
        }
        if (is("DateToStr") || is("TimeToStr") || is("DateTimeToStr")) {
            expectCount(name, args, 1);
            const QDateTime dt = ValueFormat::toDateTime(args[0]);
            if (!dt.isValid()) {
                return QString();
            }
            const char* pattern = is("DateToStr") ? "dd.mm.yyyy" : is("TimeToStr") ? "hh:nn:ss" : "dd.mm.yyyy hh:nn:ss";
            return ValueFormat::formatDateTime(QLatin1String(pattern), dt);
        }
        throw EvalError(QStringLiteral("desteklenmeyen işlev: ") + name);
    }

    const QString& m_text;
    NameResolver& m_names;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// A whole expression that is only a reference: ds."F", ds.F, <...>, or a system value with spaces in the
// alias ("SQL Mestre."NUMERO"").
bool directReference(const QString& expression, NameResolver& names, QVariant* value)
{
    QString text = expression.trimmed();
    if (text.size() >= 2 && text.startsWith(u'<') && text.endsWith(u'>') && text.count(u'<') == 1) {
        text = text.mid(1, text.size() - 2).trimmed();
    }
    const qsizetype split = text.indexOf(QLatin1String(".\""));
    if (split > 0 && text.endsWith(u'"') && text.indexOf(u'"', split + 2) == text.size() - 1) {
        return names.resolve(text, value);
    }
    if (!text.contains(u'\'') && !text.contains(u'(')) {
        return names.resolve(text, value);
    }
    return false;
}

} // namespace

bool Expression::evaluate(const QString& expression, NameResolver& names, QVariant* value, QString* error)
{
    if (directReference(expression, names, value)) {
        return true;
    }
    try {
        Parser parser(expression, names);
        *value = parser.parseAll();
        return true;
    } catch (const EvalError& e) {
        if (error) {
            // An expression that is only an unknown name needs no repetition of the name.
            const QString unknown = QStringLiteral("bilinmeyen ad: ");
            *error = e.text() == unknown + expression.trimmed() ? unknown.trimmed().chopped(1) : e.text();
        }
        return false;
    }
}

qsizetype TextExpander::findClose(const QString& text, qsizetype from, const QString& open, const QString& close)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(close)) {
            if (depth == 0) {
                return i;
            }
            --depth;
            i += close.size() - 1;
            continue;
        }
        if (QStringView(text).mid(i).startsWith(open)) {
            ++depth;
            i += open.size() - 1;
        }
    }
    return -1;
}

} // namespace ruduzav::report
