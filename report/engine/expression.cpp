#include "report/engine/expression.h"

#include "report/script/expression.h"

namespace ruduzav::report {

bool Expression::evaluate(const QString& expression, NameResolver& names, QVariant* value, QString* error)
{
    return script::Expression::evaluate(expression, names, value, error);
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
