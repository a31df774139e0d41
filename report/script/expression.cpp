#include "report/script/expression.h"

#include "report/script/interpreter.h"
#include "report/script/parser.h"

#include <QHash>
#include <QMutex>
#include <memory>

namespace ruduzav::script {

namespace {

/// Parsed expressions kept per thread; the cache starts over when it holds this many, or when the texts it
/// holds (and their trees, counted as kTreeBytesPerChar per character) would pass kCacheBytes.
constexpr int kCacheSize = 4096;
constexpr qint64 kCacheBytes = 32LL * 1024 * 1024;
constexpr qint64 kTreeBytesPerChar = 16;

struct Parsed
{
    std::shared_ptr<const Node> tree;
    QString error;
};

qint64 costOf(const QString& expression)
{
    return qint64(expression.size()) * (2 + kTreeBytesPerChar);
}

Parsed parsed(const QString& expression)
{
    // One cache for every thread (the parsed trees never change): a thread_local object with a destructor
    // crashes a MinGW-built program when its thread ends.
    struct Cache
    {
        QMutex mutex;
        QHash<QString, Parsed> parsed;
        qint64 bytes = 0;
    };
    static Cache cache;
    {
        const QMutexLocker lock(&cache.mutex);
        auto it = cache.parsed.constFind(expression);
        if (it != cache.parsed.constEnd()) {
            return it.value();
        }
    }
    Parsed p;
    p.tree = Parser::parseExpression(expression, &p.error);
    const qint64 cost = costOf(expression);
    if (cost > kCacheBytes / 8) {
        return p; // a huge expression is parsed each time rather than held
    }
    const QMutexLocker lock(&cache.mutex);
    if (cache.parsed.size() >= kCacheSize || cache.bytes + cost > kCacheBytes) {
        cache.parsed.clear();
        cache.bytes = 0;
    }
    cache.bytes += cost;
    return cache.parsed.insert(expression, p).value();
}

// A whole expression that is only a reference: ds."F", ds.F, <...>, or a name with spaces in the alias
// ("SQL Mestre."NUMERO"").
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
    try {
        if (directReference(expression, names, value)) {
            return true;
        }
        const Parsed& p = parsed(expression);
        if (!p.tree) {
            if (error) {
                *error = p.error;
            }
            return false;
        }
        const std::shared_ptr<const Node> tree = p.tree; // the cache may start over while it runs
        Interpreter interpreter(&names);
        *value = interpreter.evaluate(*tree);
        return true;
    } catch (const Failure& e) {
        if (error) {
            // An expression that is only an unknown name needs no repetition of the name.
            const QString unknown = QStringLiteral("bilinmeyen ad: ");
            *error = e.message() == unknown + expression.trimmed() ? unknown.trimmed().chopped(1) : e.message();
        }
        return false;
    }
}

} // namespace ruduzav::script
