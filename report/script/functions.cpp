#include "report/script/functions.h"

#include "common/turkishcase.h"
#include "report/script/host.h"
#include "report/script/structures.h"
#include "report/script/values.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace ruduzav::script {

namespace {

using Args = std::vector<QVariant>;
using Function = QVariant (*)(const Args&);

/// Longest text a function may build (StringOfChar, Format padding); keeps scripts from exhausting memory.
constexpr qsizetype kMaxText = 1 << 20;

qint64 clampToInteger(double value)
{
    if (!std::isfinite(value)) {
        throw Failure(QStringLiteral("tamsayıya çevrilemez"));
    }
    constexpr double limit = 9.2e18;
    return qint64(std::clamp(value, -limit, limit));
}

// Whole-number conversion of a variant: to the nearest, halves to even, as the designer's variants round.
qint64 roundEven(double value)
{
    return clampToInteger(std::nearbyint(value));
}

QString text(const Args& a, size_t i)
{
    return Functions::toText(a[i]);
}

double number(const Args& a, size_t i)
{
    return Functions::toNumber(a[i]);
}

qint64 integer(const Args& a, size_t i)
{
    return Functions::toInteger(a[i]);
}

QDateTime date(const Args& a, size_t i)
{
    return a[i].isNull() ? QDateTime() : Values::toDateTime(a[i]);
}

QVariant dateText(const QVariant& value, const char* pattern)
{
    const QDateTime dt = value.isNull() ? QDateTime() : Values::toDateTime(value);
    if (!dt.isValid()) {
        return QString();
    }
    return Values::formatDateTime(QLatin1String(pattern), dt);
}

QVariant numberResult(double value)
{
    return value;
}

QString nameCase(const QString& value)
{
    QString out = turkishLower(value);
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isLetter()) {
            if (wordStart) {
                const QString upper = turkishUpper(QString(c));
                out.replace(i, 1, upper);
                i += upper.size() - 1;
            }
            wordStart = false;
        } else {
            wordStart = !(c == u'\'' || c.isDigit());
        }
    }
    return out;
}

// The designer's edit masks: 0 9 # L l A a C c, \ for a literal, > < for case, "mask;keep literals;blank".
QString formatMaskText(const QString& mask, const QString& value)
{
    QString pattern = mask;
    QChar blank = u' ';
    bool keepLiterals = true;
    // The last two ';' fields, when present, are the literal flag and the blank character.
    const qsizetype last = pattern.lastIndexOf(u';');
    if (last >= 0) {
        const qsizetype prev = pattern.lastIndexOf(u';', last - 1);
        if (prev >= 0) {
            keepLiterals = pattern.mid(prev + 1, last - prev - 1).trimmed() != QLatin1String("0");
            if (last + 1 < pattern.size()) {
                blank = pattern.at(last + 1);
            }
            pattern = pattern.left(prev);
        } else {
            keepLiterals = pattern.mid(last + 1).trimmed() != QLatin1String("0");
            pattern = pattern.left(last);
        }
    }
    QString out;
    qsizetype v = 0;
    int caseMode = 0; // 1 upper, -1 lower
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar m = pattern.at(i);
        if (m == u'>') {
            caseMode = i + 1 < pattern.size() && pattern.at(i + 1) == u'<' ? (++i, 0) : 1;
            continue;
        }
        if (m == u'<') {
            caseMode = -1;
            continue;
        }
        if (m == u'!') {
            continue;
        }
        const bool escaped = m == u'\\' && i + 1 < pattern.size();
        const QChar literal = escaped ? pattern.at(++i) : m;
        const bool slot = !escaped && QStringView(u"09#LlAaCc").contains(m);
        if (!slot) {
            out += literal == u'_' && !escaped ? QChar(u' ') : literal;
            if (keepLiterals && v < value.size()) {
                ++v;
            }
            continue;
        }
        if (v < value.size()) {
            QChar c = value.at(v++);
            if (caseMode > 0) {
                out += turkishUpper(QString(c));
            } else if (caseMode < 0) {
                out += turkishLower(QString(c));
            } else {
                out += c;
            }
        } else {
            out += blank;
        }
    }
    return out;
}

QString formatArgs(const QString& pattern, const QVariant& arguments)
{
    const QVariantList list =
        arguments.typeId() == QMetaType::QVariantList ? arguments.toList() : QVariantList{arguments};
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < pattern.size() && (pattern.at(j).isDigit() || pattern.at(j) == u'.' || pattern.at(j) == u'-')) {
            ++j;
        }
        if (j >= pattern.size()) {
            throw Failure(QStringLiteral("Format: biçim bozuk"));
        }
        const QString directive = pattern.mid(i, j - i + 1);
        const QChar type = pattern.at(j).toLower();
        if (next >= list.size()) {
            throw Failure(QStringLiteral("Format: bağımsız değişken eksik"));
        }
        const QVariant arg = list.at(next++);
        if (type == u's') {
            QString s = Functions::toText(arg);
            const int width =
                std::min(directive.mid(1, directive.size() - 2).section(u'.', 0, 0).remove(u'-').toInt(), 256);
            if (s.size() < width) {
                s = directive.contains(u'-') ? s.leftJustified(width) : s.rightJustified(width);
            }
            out += s;
        } else if (QStringView(u"dfnmeg").contains(type)) {
            out += Values::formatPrintf(directive, Functions::toNumber(arg));
        } else {
            throw Failure(QStringLiteral("Format: desteklenmeyen biçim ") + directive);
        }
        if (out.size() > kMaxText) {
            throw Failure(QStringLiteral("metin çok uzun"));
        }
        i = j;
    }
    return out;
}

QDateTime parseDate(const QString& input, bool withTime)
{
    const QString text = input.trimmed();
    static const char* const dateOnly[] = {"d.M.yyyy", "d/M/yyyy", "d-M-yyyy", "yyyy-M-d", "d.M.yy"};
    static const char* const dateTime[] = {"d.M.yyyy H:m:s", "d.M.yyyy H:m",   "yyyy-M-d H:m:s",
                                           "yyyy-M-dTH:m:s", "d/M/yyyy H:m:s", "d.M.yyyy"};
    if (withTime) {
        for (const char* f : dateTime) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(f));
            if (dt.isValid()) {
                return dt;
            }
        }
    }
    for (const char* f : dateOnly) {
        QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid()) {
            if (QLatin1String(f).endsWith(QLatin1String("yy")) && !QLatin1String(f).endsWith(QLatin1String("yyyy"))) {
                // two-digit years: the designer's window puts them in the last 50 years or the next 49
                const int now = QDate::currentDate().year();
                int year = d.year() % 100 + (now / 100) * 100;
                if (year > now + 49) {
                    year -= 100;
                }
                d = QDate(year, d.month(), d.day());
            }
            return d.startOfDay();
        }
    }
    return {};
}

void expect(const char* name, const Args& a, size_t min, size_t max)
{
    if (a.size() < min || a.size() > max) {
        throw Failure(QLatin1String(name) + QStringLiteral(": bağımsız değişken sayısı yanlış"));
    }
}

struct Entry
{
    const char* name;
    size_t min;
    size_t max;
    Function fn;
};

const Entry kLibrary[] = {
    // numbers
    {"ROUND", 1, 1, [](const Args& a) -> QVariant { return roundEven(number(a, 0)); }},
    {"TRUNC", 1, 1, [](const Args& a) -> QVariant { return clampToInteger(std::trunc(number(a, 0))); }},
    {"INT", 1, 1, [](const Args& a) -> QVariant { return numberResult(std::trunc(number(a, 0))); }},
    {"FRAC", 1, 1,
     [](const Args& a) -> QVariant {
         const double x = number(a, 0);
         return numberResult(x - std::trunc(x));
     }},
    {"ABS", 1, 1,
     [](const Args& a) -> QVariant {
         if (Values::isInteger(a[0])) {
             const qint64 x = a[0].toLongLong();
             return x == std::numeric_limits<qint64>::min() ? QVariant(-double(x)) : QVariant(x < 0 ? -x : x);
         }
         return numberResult(std::abs(number(a, 0)));
     }},
    {"SQRT", 1, 1,
     [](const Args& a) -> QVariant {
         const double x = number(a, 0);
         if (x < 0) {
             throw Failure(QStringLiteral("Sqrt: negatif sayı"));
         }
         return numberResult(std::sqrt(x));
     }},
    {"MIN", 2, 2, [](const Args& a) -> QVariant { return number(a, 0) <= number(a, 1) ? a[0] : a[1]; }},
    {"MAX", 2, 2, [](const Args& a) -> QVariant { return number(a, 0) >= number(a, 1) ? a[0] : a[1]; }},
    // conversions
    {"INTTOSTR", 1, 1, [](const Args& a) -> QVariant { return QString::number(integer(a, 0)); }},
    {"FLOATTOSTR", 1, 1, [](const Args& a) -> QVariant { return Values::defaultText(number(a, 0)); }},
    {"STRTOINT", 1, 1,
     [](const Args& a) -> QVariant {
         const QString s = text(a, 0).trimmed();
         bool ok = false;
         const qlonglong v = s.startsWith(u'$') ? s.mid(1).toLongLong(&ok, 16) : s.toLongLong(&ok);
         if (!ok) {
             throw Failure(QStringLiteral("'%1' geçerli bir tamsayı değil").arg(s.left(40)));
         }
         return qint64(v);
     }},
    {"STRTOINTDEF", 2, 2,
     [](const Args& a) -> QVariant {
         bool ok = false;
         const qlonglong v = text(a, 0).trimmed().toLongLong(&ok);
         return ok ? qint64(v) : integer(a, 1);
     }},
    {"STRTOFLOAT", 1, 1,
     [](const Args& a) -> QVariant {
         QString s = text(a, 0).trimmed();
         s.replace(u',', u'.');
         bool ok = false;
         const double v = s.toDouble(&ok);
         if (!ok || !std::isfinite(v)) {
             throw Failure(QStringLiteral("'%1' geçerli bir sayı değil").arg(text(a, 0).left(40)));
         }
         return v;
     }},
    {"STRTOFLOATDEF", 2, 2,
     [](const Args& a) -> QVariant {
         QString s = text(a, 0).trimmed();
         s.replace(u',', u'.');
         bool ok = false;
         const double v = s.toDouble(&ok);
         return ok && std::isfinite(v) ? v : number(a, 1);
     }},
    {"STRTODATE", 1, 1,
     [](const Args& a) -> QVariant {
         if (Values::isDate(a[0])) {
             return a[0];
         }
         const QDateTime dt = parseDate(text(a, 0), false);
         if (!dt.isValid()) {
             throw Failure(QStringLiteral("'%1' geçerli bir tarih değil").arg(text(a, 0).left(40)));
         }
         return dt;
     }},
    {"STRTODATETIME", 1, 1,
     [](const Args& a) -> QVariant {
         const QDateTime dt = parseDate(text(a, 0), true);
         if (!dt.isValid()) {
             throw Failure(QStringLiteral("'%1' geçerli bir tarih değil").arg(text(a, 0).left(40)));
         }
         return dt;
     }},
    {"DATETOSTR", 1, 1, [](const Args& a) -> QVariant { return dateText(a[0], "dd.mm.yyyy"); }},
    {"TIMETOSTR", 1, 1, [](const Args& a) -> QVariant { return dateText(a[0], "hh:nn:ss"); }},
    {"DATETIMETOSTR", 1, 1,
     [](const Args& a) -> QVariant {
         const QDateTime dt = date(a, 0);
         if (!dt.isValid()) {
             return QString();
         }
         // like the designer: the time only when there is one
         return Values::formatDateTime(
             dt.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy") : QStringLiteral("dd.mm.yyyy hh:nn:ss"), dt);
     }},
    {"VARTOSTR", 1, 1, [](const Args& a) -> QVariant { return text(a, 0); }},
    {"VARISNULL", 1, 1, [](const Args& a) -> QVariant { return a[0].isNull(); }},
    {"CHR", 1, 1,
     [](const Args& a) -> QVariant {
         const qint64 code = integer(a, 0);
         if (code < 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) {
             throw Failure(QStringLiteral("Chr: karakter kodu bozuk"));
         }
         return QString(QChar(char16_t(code)));
     }},
    {"ORD", 1, 1,
     [](const Args& a) -> QVariant {
         if (a[0].typeId() == QMetaType::Bool) {
             return qint64(a[0].toBool() ? 1 : 0);
         }
         const QString s = text(a, 0);
         if (s.isEmpty()) {
             throw Failure(QStringLiteral("Ord: boş metin"));
         }
         return qint64(s.at(0).unicode());
     }},
    // dates
    {"ENCODEDATE", 3, 3,
     [](const Args& a) -> QVariant {
         const qint64 y = integer(a, 0);
         const qint64 m = integer(a, 1);
         const qint64 d = integer(a, 2);
         const QDate date =
             y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31 ? QDate(int(y), int(m), int(d)) : QDate();
         if (!date.isValid()) {
             throw Failure(QStringLiteral("EncodeDate: geçersiz tarih"));
         }
         return date.startOfDay();
     }},
    {"ENCODETIME", 4, 4,
     [](const Args& a) -> QVariant {
         const qint64 h = integer(a, 0);
         const qint64 m = integer(a, 1);
         const qint64 s = integer(a, 2);
         const qint64 ms = integer(a, 3);
         if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) {
             throw Failure(QStringLiteral("EncodeTime: geçersiz saat"));
         }
         return QTime(int(h), int(m), int(s), int(ms));
     }},
    {"DATE", 0, 0, [](const Args&) -> QVariant { return QDate::currentDate().startOfDay(); }},
    {"TIME", 0, 0, [](const Args&) -> QVariant { return QTime::currentTime(); }},
    {"NOW", 0, 0, [](const Args&) -> QVariant { return QDateTime::currentDateTime(); }},
    {"DAYOFWEEK", 1, 1,
     [](const Args& a) -> QVariant {
         const QDateTime dt = date(a, 0);
         if (!dt.isValid()) {
             throw Failure(QStringLiteral("DayOfWeek: tarih değil"));
         }
         return qint64(dt.date().dayOfWeek() % 7 + 1); // Sunday is 1
     }},
    {"YEAROF", 1, 1, [](const Args& a) -> QVariant { return qint64(date(a, 0).date().year()); }},
    {"MONTHOF", 1, 1, [](const Args& a) -> QVariant { return qint64(date(a, 0).date().month()); }},
    {"DAYOF", 1, 1, [](const Args& a) -> QVariant { return qint64(date(a, 0).date().day()); }},
    // text
    {"LENGTH", 1, 1,
     [](const Args& a) -> QVariant {
         if (a[0].typeId() == QMetaType::QVariantList) {
             return qint64(a[0].toList().size());
         }
         return qint64(text(a, 0).size());
     }},
    {"COPY", 2, 3,
     [](const Args& a) -> QVariant {
         const QString s = text(a, 0);
         const qint64 from = std::max<qint64>(integer(a, 1), 1);
         const qint64 count = a.size() > 2 ? integer(a, 2) : qint64(s.size());
         if (count <= 0 || from > s.size()) {
             return QString();
         }
         return s.mid(qsizetype(from - 1), qsizetype(std::min<qint64>(count, s.size())));
     }},
    {"POS", 2, 2,
     [](const Args& a) -> QVariant {
         const QString sub = text(a, 0);
         return sub.isEmpty() ? qint64(0) : qint64(text(a, 1).indexOf(sub) + 1);
     }},
    {"TRIM", 1, 1, [](const Args& a) -> QVariant { return text(a, 0).trimmed(); }},
    {"TRIMLEFT", 1, 1,
     [](const Args& a) -> QVariant {
         const QString s = text(a, 0);
         qsizetype i = 0;
         while (i < s.size() && s.at(i).isSpace()) {
             ++i;
         }
         return s.mid(i);
     }},
    {"TRIMRIGHT", 1, 1,
     [](const Args& a) -> QVariant {
         QString s = text(a, 0);
         while (!s.isEmpty() && s.back().isSpace()) {
             s.chop(1);
         }
         return s;
     }},
    {"UPPERCASE", 1, 1, [](const Args& a) -> QVariant { return turkishUpper(text(a, 0)); }},
    {"LOWERCASE", 1, 1, [](const Args& a) -> QVariant { return turkishLower(text(a, 0)); }},
    {"ANSIUPPERCASE", 1, 1, [](const Args& a) -> QVariant { return turkishUpper(text(a, 0)); }},
    {"ANSILOWERCASE", 1, 1, [](const Args& a) -> QVariant { return turkishLower(text(a, 0)); }},
    {"NAMECASE", 1, 1, [](const Args& a) -> QVariant { return nameCase(text(a, 0)); }},
    {"QUOTEDSTR", 1, 1,
     [](const Args& a) -> QVariant {
         QString s = text(a, 0);
         s.replace(u'\'', QLatin1String("''"));
         return QString(u'\'' + s + u'\'');
     }},
    {"STRINGREPLACE", 3, 4,
     [](const Args& a) -> QVariant {
         QString s = text(a, 0);
         const QString from = text(a, 1);
         const QString to = text(a, 2);
         if (from.isEmpty()) {
             return s;
         }
         // flags: 1 replace all, 2 ignore case (the set [rfReplaceAll, rfIgnoreCase])
         qint64 flags = 0;
         if (a.size() > 3) {
             if (a[3].typeId() == QMetaType::QVariantList) {
                 for (const QVariant& f : a[3].toList()) {
                     flags |= Functions::toInteger(f);
                 }
             } else {
                 flags = integer(a, 3);
             }
         }
         const Qt::CaseSensitivity cs = (flags & 2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
         if (flags & 1) {
             if (qint64(s.size()) / from.size() * std::max<qint64>(to.size(), 1) > kMaxText) {
                 throw Failure(QStringLiteral("metin çok uzun"));
             }
             return s.replace(from, to, cs);
         }
         const qsizetype at = s.indexOf(from, 0, cs);
         return at < 0 ? s : s.replace(at, from.size(), to);
     }},
    {"STRINGOFCHAR", 2, 2,
     [](const Args& a) -> QVariant {
         const QString c = text(a, 0);
         const qint64 count = integer(a, 1);
         if (count <= 0 || c.isEmpty()) {
             return QString();
         }
         if (count > kMaxText) {
             throw Failure(QStringLiteral("metin çok uzun"));
         }
         return QString(qsizetype(count), c.at(0));
     }},
    {"COMPARETEXT", 2, 2,
     [](const Args& a) -> QVariant { return qint64(text(a, 0).compare(text(a, 1), Qt::CaseInsensitive)); }},
    {"SAMETEXT", 2, 2,
     [](const Args& a) -> QVariant { return text(a, 0).compare(text(a, 1), Qt::CaseInsensitive) == 0; }},
    // formatting
    {"FORMATFLOAT", 2, 2,
     [](const Args& a) -> QVariant {
         if (a[1].isNull()) {
             return Values::formatFloat(text(a, 0), 0.0);
         }
         return Values::formatFloat(text(a, 0), number(a, 1));
     }},
    {"FORMATDATETIME", 2, 2,
     [](const Args& a) -> QVariant {
         const QDateTime dt = date(a, 1);
         return dt.isValid() ? Values::formatDateTime(text(a, 0), dt) : QString();
     }},
    {"FORMATMASKTEXT", 2, 2, [](const Args& a) -> QVariant { return formatMaskText(text(a, 0), text(a, 1)); }},
    {"FORMAT", 2, 2, [](const Args& a) -> QVariant { return formatArgs(text(a, 0), a[1]); }},
};

struct Index
{
    QHash<QString, const Entry*> byKey;
    Index()
    {
        for (const Entry& e : kLibrary) {
            byKey.insert(QLatin1String(e.name), &e);
        }
    }
};

const Index& index()
{
    static const Index instance;
    return instance;
}

} // namespace

QString Functions::toText(const QVariant& value)
{
    if (isObject(value)) {
        throw Failure(QStringLiteral("nesne metne çevrilemez"));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        throw Failure(QStringLiteral("küme metne çevrilemez"));
    }
    if (isStructured(value)) {
        throw Failure(QStringLiteral("dizi, kayıt ya da liste metne çevrilemez"));
    }
    return Values::defaultText(value);
}

double Functions::toNumber(const QVariant& value)
{
    if (value.isNull()) {
        return 0; // nulls count as zero, as the designer's engine converts them
    }
    if (Values::isDate(value)) {
        return Values::toDays(Values::toDateTime(value));
    }
    if (value.typeId() == QMetaType::QTime) {
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    }
    double number = 0;
    if (isStructured(value)) {
        throw Failure(QStringLiteral("sayı değil: dizi, kayıt ya da liste"));
    }
    if (isObject(value) || !Values::toNumber(value, &number)) {
        throw Failure(QStringLiteral("sayı değil: ") +
                      (isObject(value) ? QStringLiteral("nesne") : Values::defaultText(value).left(40)));
    }
    return number;
}

qint64 Functions::toInteger(const QVariant& value)
{
    if (Values::isInteger(value)) {
        return value.toLongLong();
    }
    return roundEven(toNumber(value));
}

bool Functions::exists(const QString& key)
{
    return index().byKey.contains(key);
}

bool Functions::call(const QString& key, const std::vector<QVariant>& arguments, QVariant* result)
{
    const Entry* entry = index().byKey.value(key);
    if (!entry) {
        return false;
    }
    expect(entry->name, arguments, entry->min, entry->max);
    *result = entry->fn(arguments);
    return true;
}

} // namespace ruduzav::script
