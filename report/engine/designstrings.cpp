/*
 * Turns designer-stored bytes and attribute strings into QStrings. decode prefers UTF-8 and falls
 * back to the given code page. attributes pulls Name="value" pairs with a regular expression and
 * passes each value through unescape, which replaces one level of character references.
 */
#include "report/engine/designstrings.h"

#include "common/textcodec.h"

#include <QRegularExpression>

namespace ruduzav::report {

QString DesignStrings::decode(const QByteArray& bytes, int codePage)
{
    return TextCodec::isValidUtf8(bytes.constData(), bytes.size()) ? QString::fromUtf8(bytes)
                                                                   : TextCodec::decode(bytes, codePage);
}

std::vector<std::pair<QString, QString>> DesignStrings::attributes(const QString& text)
{
    // Names start with a letter or underscore and may hold dots; a value cannot contain a double
    // quote, so a literal quote has to arrive as &quot;.
    static const QRegularExpression pattern(QStringLiteral("([A-Za-z_][A-Za-z0-9_.]*)\\s*=\\s*\"([^\"]*)\""));
    std::vector<std::pair<QString, QString>> result;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result.emplace_back(match.captured(1), unescape(match.captured(2)));
    }
    return result;
}

QString DesignStrings::unescape(const QString& text)
{
    if (!text.contains(u'&')) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const qsizetype end = c == u'&' ? text.indexOf(u';', i) : -1;
        // An ampersand with no later semicolon, or one more than ten characters away, is copied as
        // it stands.
        if (end < 0 || end - i > 10) {
            out += c;
            continue;
        }
        const QStringView entity = QStringView(text).mid(i + 1, end - i - 1);
        bool ok = false;
        char32_t code = 0;
        if (entity.startsWith(u'#')) {
            code = entity.startsWith(u"#x") || entity.startsWith(u"#X") ? entity.mid(2).toUInt(&ok, 16)
                                                                        : entity.mid(1).toUInt(&ok, 10);
            // Code zero and values above U+10FFFF fail, so the reference stays as plain text.
            ok = ok && code > 0 && code <= 0x10FFFF;
        } else if (entity == u"quot") {
            code = u'"', ok = true;
        } else if (entity == u"amp") {
            code = u'&', ok = true;
        } else if (entity == u"lt") {
            code = u'<', ok = true;
        } else if (entity == u"gt") {
            code = u'>', ok = true;
        } else if (entity == u"apos") {
            code = u'\'', ok = true;
        }
        if (!ok) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Jumping to the semicolon keeps the decoded character from being rescanned: "&#65;" gives
        // "A", and "&amp;lt;" gives "&lt;", not "<".
        i = end;
    }
    return out;
}

} // namespace ruduzav::report
