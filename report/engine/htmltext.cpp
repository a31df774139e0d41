#include "report/engine/htmltext.h"

#include "report/engine/templatereader.h"
#include "report/engine/textblock.h"

#include <QFontMetricsF>
#include <cmath>

namespace ruduzav::report {

namespace {

struct FontLevel
{
    QColor color;
    double pointSize = 0.0;
    QString family;
};

struct State
{
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strike = 0;
    std::vector<int> vertical; // the open <sub>/<sup>, innermost last
    std::vector<FontLevel> fonts;
};

const std::pair<const char*, char16_t> kEntities[] = {
    {"nbsp", 0x00A0},  {"lt", u'<'},      {"gt", u'>'},      {"amp", u'&'},     {"quot", u'"'},     {"apos", u'\''},
    {"copy", 0x00A9},  {"reg", 0x00AE},   {"deg", 0x00B0},   {"euro", 0x20AC},  {"middot", 0x00B7}, {"laquo", 0x00AB},
    {"raquo", 0x00BB}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"trade", 0x2122}, {"plusmn", 0x00B1}, {"times", 0x00D7},
    {"sect", 0x00A7},  {"para", 0x00B6},  {"micro", 0x00B5}, {"bull", 0x2022},  {"hellip", 0x2026},
};

// The entity at text[at] ('&'): its characters and its length in the text; false when it is none.
bool readEntity(const QString& text, qsizetype at, QString* out, qsizetype* length)
{
    // Looked for within the longest entity only, so text full of '&' takes linear time.
    const qsizetype found = QStringView(text).mid(at + 1, 12).indexOf(u';');
    if (found < 0) {
        return false;
    }
    const qsizetype semicolon = at + 1 + found;
    const QString name = text.mid(at + 1, semicolon - at - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        const char32_t c = code;
        *out = QString::fromUcs4(&c, 1);
        *length = semicolon - at + 1;
        return true;
    }
    for (const auto& [entity, c] : kEntities) {
        if (name == QLatin1String(entity)) {
            *out = QChar(c);
            *length = semicolon - at + 1;
            return true;
        }
    }
    return false;
}

struct Tag
{
    QString name;
    bool closing = false;
    std::vector<std::pair<QString, QString>> attributes;
    qsizetype length = 0;
};

bool isKnownTag(const QString& name)
{
    static const char* const names[] = {"b",    "i",  "u",      "s",      "strike", "sub", "sup",
                                        "font", "br", "nowrap", "strong", "em",     "img"};
    for (const char* known : names) {
        if (name == QLatin1String(known)) {
            return true;
        }
    }
    return false;
}

// A tag of the markup at text[at] ('<'); false for anything else, which then prints as text.
bool readTag(const QString& text, qsizetype at, Tag* tag)
{
    // Looked for within the longest tag only, so text full of '<' takes linear time.
    const qsizetype found = QStringView(text).mid(at + 1, 512).indexOf(u'>');
    if (found < 0) {
        return false;
    }
    const qsizetype end = at + 1 + found;
    QStringView inside = QStringView(text).mid(at + 1, end - at - 1).trimmed();
    if (inside.startsWith(u'/')) {
        tag->closing = true;
        inside = inside.mid(1).trimmed();
    }
    if (inside.endsWith(u'/')) {
        inside.chop(1);
    }
    qsizetype i = 0;
    while (i < inside.size() && inside.at(i).isLetter()) {
        ++i;
    }
    tag->name = inside.left(i).toString().toLower();
    if (!isKnownTag(tag->name) || (i < inside.size() && !inside.at(i).isSpace())) {
        return false;
    }
    // name=value, name="value" or name='value'
    while (i < inside.size()) {
        while (i < inside.size() && inside.at(i).isSpace()) {
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < inside.size() && !inside.at(i).isSpace() && inside.at(i) != u'=') {
            ++i;
        }
        const QString name = inside.mid(nameStart, i - nameStart).toString().toLower();
        while (i < inside.size() && inside.at(i).isSpace()) {
            ++i;
        }
        QString value;
        if (i < inside.size() && inside.at(i) == u'=') {
            ++i;
            while (i < inside.size() && inside.at(i).isSpace()) {
                ++i;
            }
            if (i < inside.size() && (inside.at(i) == u'"' || inside.at(i) == u'\'')) {
                const QChar quote = inside.at(i);
                const qsizetype close = inside.indexOf(quote, i + 1);
                const qsizetype stop = close < 0 ? inside.size() : close;
                value = inside.mid(i + 1, stop - i - 1).toString();
                i = close < 0 ? inside.size() : close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < inside.size() && !inside.at(i).isSpace()) {
                    ++i;
                }
                value = inside.mid(valueStart, i - valueStart).toString();
            }
        }
        if (!name.isEmpty()) {
            tag->attributes.emplace_back(name, value);
        }
    }
    tag->length = end - at + 1;
    return true;
}

QColor htmlColor(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        return {};
    }
    if (v.startsWith(QLatin1String("cl"), Qt::CaseInsensitive) || v.at(0).isDigit() || v.at(0) == u'-') {
        return TemplateReader::parseColor(v.toLatin1()); // the designer's own colour names and numbers
    }
    QColor color = QColor::fromString(v);
    if (!color.isValid() && (v.size() == 6 || v.size() == 3)) {
        color = QColor::fromString(u'#' + v); // hex digits without the '#'
    }
    return color;
}

FontLevel openFont(const Tag& tag, const State& state, const FontSpec& base)
{
    FontLevel level = state.fonts.empty() ? FontLevel{} : state.fonts.back();
    const double current = level.pointSize > 0 ? level.pointSize : base.pointSize;
    for (const auto& [name, value] : tag.attributes) {
        if (name == QLatin1String("color")) {
            const QColor color = htmlColor(value);
            if (color.isValid()) {
                level.color = color;
            }
        } else if (name == QLatin1String("size")) {
            // Points; "+2" and "-1" are relative to the size around.
            bool ok = false;
            const QString v = value.trimmed();
            const double number = QString(v).remove(u'+').toDouble(&ok);
            if (ok && std::isfinite(number)) {
                const double size = v.startsWith(u'+') || v.startsWith(u'-') ? current + number : number;
                level.pointSize = std::clamp(size, 1.0, 400.0);
            }
        } else if (name == QLatin1String("face")) {
            const QString family = value.section(u',', 0, 0).trimmed();
            if (!family.isEmpty()) {
                level.family = family;
            }
        }
    }
    return level;
}

// A length in the designer's pixels (96 dpi; "px" and "%" are not units it knows); 0 when none is given.
double pixels(const QString& value)
{
    QString v = value.trimmed();
    if (v.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) {
        v.chop(2);
    }
    bool ok = false;
    const double number = v.toDouble(&ok);
    return ok && std::isfinite(number) && number > 0 ? std::min(number, 10000.0) : 0.0;
}

// The size a picture prints at: width= and height= in pixels, one of them keeping its proportions, else the
// picture's own pixels. Kept within a line as tall as the largest text can be.
QSizeF pictureSize(const Tag& tag, const QImage& image)
{
    double width = 0;
    double height = 0;
    for (const auto& [name, value] : tag.attributes) {
        if (name == QLatin1String("width")) {
            width = pixels(value);
        } else if (name == QLatin1String("height")) {
            height = pixels(value);
        }
    }
    const QSizeF own = image.size();
    if (width <= 0 && height <= 0) {
        width = own.width();
        height = own.height();
    } else if (width <= 0) {
        width = height * own.width() / std::max(1.0, own.height());
    } else if (height <= 0) {
        height = width * own.height() / std::max(1.0, own.width());
    }
    QSizeF size(width / kPxPerMm, height / kPxPerMm);
    constexpr double tallestMm = 140.0;
    if (size.height() > tallestMm) {
        size.scale(QSizeF(size.width(), tallestMm), Qt::KeepAspectRatio);
    }
    return size;
}

// The font size (points) whose ascent is heightMm in family: the line grows to hold the picture above its baseline.
double sizeForHeight(const QString& family, double heightMm)
{
    FontSpec probe;
    probe.family = family;
    probe.pointSize = 100.0;
    const double ascentMm = QFontMetricsF(unitFont(probe)).ascent() / kUnitsPerMm;
    return ascentMm > 0 ? std::clamp(heightMm * 100.0 / ascentMm, 1.0, 400.0) : 1.0;
}

} // namespace

HtmlText::Result HtmlText::parse(const QString& marked, const FontSpec& base, const PictureLoader& pictures)
{
    QString source = marked;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(u'\r', u'\n');
    Result result;
    result.text.reserve(source.size());
    State state;
    TextSpan current;
    bool open = false;

    auto styled = [&] {
        return state.bold || state.italic || state.underline || state.strike || !state.vertical.empty() ||
               !state.fonts.empty();
    };
    auto describe = [&] {
        TextSpan span;
        span.bold = base.bold || state.bold > 0;
        span.italic = base.italic || state.italic > 0;
        span.underline = base.underline || state.underline > 0;
        span.strikeOut = base.strikeOut || state.strike > 0;
        span.vertical = state.vertical.empty() ? 0 : state.vertical.back();
        if (!state.fonts.empty()) {
            const FontLevel& font = state.fonts.back();
            span.color = font.color;
            span.pointSize = font.pointSize;
            span.family = font.family;
        }
        return span;
    };
    auto close = [&] {
        if (open && current.length > 0) {
            result.spans.push_back(current);
        }
        open = false;
    };
    auto append = [&](const QString& characters) {
        if (characters.isEmpty()) {
            return;
        }
        if (styled()) {
            TextSpan span = describe();
            span.start = current.start;
            span.length = current.length;
            if (!open || !(span == current) || current.start + current.length != result.text.size()) {
                close();
                current = describe();
                current.start = int(result.text.size());
                current.length = 0;
                open = true;
            }
            current.length += int(characters.size());
        } else {
            close();
        }
        result.text += characters;
    };

    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        if (c == u'<') {
            Tag tag;
            if (readTag(source, i, &tag)) {
                i += tag.length;
                const int step = tag.closing ? -1 : 1;
                const QString& n = tag.name;
                if (n == QLatin1String("b") || n == QLatin1String("strong")) {
                    state.bold = std::max(0, state.bold + step);
                } else if (n == QLatin1String("i") || n == QLatin1String("em")) {
                    state.italic = std::max(0, state.italic + step);
                } else if (n == QLatin1String("u")) {
                    state.underline = std::max(0, state.underline + step);
                } else if (n == QLatin1String("s") || n == QLatin1String("strike")) {
                    state.strike = std::max(0, state.strike + step);
                } else if (n == QLatin1String("sub") || n == QLatin1String("sup")) {
                    if (!tag.closing) {
                        state.vertical.push_back(n == QLatin1String("sub") ? -1 : 1);
                    } else if (!state.vertical.empty()) {
                        state.vertical.pop_back();
                    }
                } else if (n == QLatin1String("font")) {
                    if (!tag.closing) {
                        state.fonts.push_back(openFont(tag, state, base));
                    } else if (!state.fonts.empty()) {
                        state.fonts.pop_back();
                    }
                } else if (n == QLatin1String("br") && !tag.closing) {
                    append(QStringLiteral("\n"));
                } else if (n == QLatin1String("img") && !tag.closing && pictures) {
                    QString source;
                    for (const auto& [name, value] : tag.attributes) {
                        source = name == QLatin1String("src") ? value : source;
                    }
                    const QImage image = source.trimmed().isEmpty() ? QImage() : pictures(source);
                    if (!image.isNull()) {
                        Picture picture;
                        picture.offset = int(result.text.size());
                        picture.image = image;
                        picture.sizeMm = pictureSize(tag, image);
                        close();
                        TextSpan place;
                        place.start = picture.offset;
                        place.length = 1;
                        place.pointSize = sizeForHeight(base.family, picture.sizeMm.height());
                        place.advanceMm = std::max(0.01, picture.sizeMm.width());
                        result.spans.push_back(place);
                        result.text += QChar(0x00A0);
                        result.pictures.push_back(std::move(picture));
                    }
                }
                continue;
            }
        } else if (c == u'&') {
            QString characters;
            qsizetype length = 0;
            if (readEntity(source, i, &characters, &length)) {
                append(characters);
                i += length;
                continue;
            }
        }
        // Plain characters up to the next markup, at once.
        qsizetype next = i + 1;
        while (next < source.size() && source.at(next) != u'<' && source.at(next) != u'&') {
            ++next;
        }
        append(source.mid(i, next - i));
        i = next;
    }
    close();
    return result;
}

} // namespace ruduzav::report
