#include "report/script/values.h"

#include <QRegularExpression>
#include <cmath>

namespace ruduzav::script {

namespace {

const char* const kMonths[] = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                               "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
const char* const kShortMonths[] = {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
const char* const kDays[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
const char* const kShortDays[] = {"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"};

QString groupThousands(const QString& digits, QChar thousands)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            out += thousands;
        }
        out += digits.at(i);
    }
    return out;
}

// Fixed notation with the given decimals, Turkish separators.
QString fixed(double value, int decimals, bool grouping, QChar decimal, QChar thousands)
{
    decimals = std::clamp(decimals, 0, 18);
    QString text = QString::number(std::abs(value), 'f', decimals);
    QString integer = text.section(u'.', 0, 0);
    const QString fraction = text.section(u'.', 1);
    if (grouping) {
        integer = groupThousands(integer, thousands);
    }
    QString out = integer;
    if (!fraction.isEmpty()) {
        out += decimal + fraction;
    }
    const bool negative = value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + out : out;
}

} // namespace

bool Values::toNumber(const QVariant& value, double* number)
{
    if (value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        *number = value.toDouble();
        return true;
    default:
        break;
    }
    QString text = value.toString().trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (ok) {
        *number = parsed;
    }
    return ok;
}

QDateTime Values::toDateTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime();
    }
    if (value.typeId() == QMetaType::QDate) {
        return value.toDate().startOfDay();
    }
    if (value.typeId() == QMetaType::QTime) {
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    }
    const QString text = value.toString().trimmed();
    for (const char* pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",
                                "yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDateTime parsed = QDateTime::fromString(text, QLatin1String(pattern));
        if (parsed.isValid()) {
            return parsed;
        }
    }
    double days = 0;
    if (toNumber(value, &days) && std::abs(days) < 3000000) {
        // A day count from 1899-12-30, as the designer's date values are.
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return base.addMSecs(qint64(std::llround(days * 86400000.0)));
    }
    return {};
}

QString Values::defaultText(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            return QString::number(number);
        }
        QString text = QString::number(number, 'g', 15);
        if (text.contains(u'e')) {
            text = QString::number(number, 'E', 14);
            text.replace(QRegularExpression(QStringLiteral("\\.?0+E")), QStringLiteral("E"));
        }
        text.replace(u'.', u',');
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid()) {
            return {};
        }
        if (dt.time() == QTime(0, 0)) {
            return formatDateTime(QStringLiteral("dd.mm.yyyy"), dt);
        }
        return formatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), dt);
    }
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString Values::formatDateTime(const QString& pattern, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool lastWasHour = false;
    const qsizetype n = pattern.size();
    auto countRun = [&](qsizetype i) {
        const QChar c = pattern.at(i).toLower();
        qsizetype j = i;
        while (j < n && pattern.at(j).toLower() == c) {
            ++j;
        }
        return j - i;
    };
    bool pm = time.hour() >= 12;
    bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                      pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        const QChar lower = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += pm ? QStringLiteral("ÖS") : QStringLiteral("ÖÖ");
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += pm ? u'p' : u'a';
            i += 3;
            continue;
        }
        const qsizetype run = countRun(i);
        if (lower == u'd') {
            if (run == 1) {
                out += QString::number(date.day());
            } else if (run == 2) {
                out += QString::asprintf("%02d", date.day());
            } else if (run == 3) {
                out += QString::fromUtf8(kShortDays[date.dayOfWeek() - 1]);
            } else if (run == 4) {
                out += QString::fromUtf8(kDays[date.dayOfWeek() - 1]);
            } else if (run == 5) {
                out += formatDateTime(QStringLiteral("dd.mm.yyyy"), value);
            } else {
                out += formatDateTime(QStringLiteral("d mmmm yyyy dddd"), value);
            }
            i += run;
            lastWasHour = false;
        } else if (lower == u'm') {
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : QString::asprintf("%02d", time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += QString::asprintf("%02d", date.month());
            } else if (run == 3) {
                out += QString::fromUtf8(kShortMonths[date.month() - 1]);
            } else {
                out += QString::fromUtf8(kMonths[date.month() - 1]);
            }
            i += run;
            lastWasHour = false;
        } else if (lower == u'y') {
            out += run <= 2 ? QString::asprintf("%02d", date.year() % 100) : QString::asprintf("%04d", date.year());
            i += run;
        } else if (lower == u'h') {
            int hour = time.hour();
            if (twelveHour) {
                hour = hour % 12 == 0 ? 12 : hour % 12;
            }
            out += run == 1 ? QString::number(hour) : QString::asprintf("%02d", hour);
            i += run;
            lastWasHour = true;
            continue;
        } else if (lower == u'n') {
            out += run == 1 ? QString::number(time.minute()) : QString::asprintf("%02d", time.minute());
            i += run;
        } else if (lower == u's') {
            out += run == 1 ? QString::number(time.second()) : QString::asprintf("%02d", time.second());
            i += run;
        } else if (lower == u'z') {
            out += run >= 3 ? QString::asprintf("%03d", time.msec()) : QString::number(time.msec());
            i += run;
        } else if (lower == u'c' && run == 1) {
            out += defaultText(value);
            i += 1;
        } else if (lower == u't' && run <= 2) {
            out += run == 1 ? formatDateTime(QStringLiteral("hh:nn"), value)
                            : formatDateTime(QStringLiteral("hh:nn:ss"), value);
            i += run;
        } else if (c == u'/') {
            out += u'.';
            ++i;
        } else {
            out += c;
            ++i;
            if (c != u':' && c != u' ') {
                lastWasHour = false;
            }
        }
    }
    return out;
}

QString Values::formatFloat(const QString& pattern, double value, QChar decimal, QChar thousands)
{
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Sections: positive;negative;zero.
    QStringList sections;
    {
        QString current;
        QChar quote;
        for (const QChar c : pattern) {
            if (!quote.isNull()) {
                if (c == quote) {
                    quote = QChar();
                }
                current += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                current += c;
            } else if (c == u';') {
                sections << current;
                current.clear();
            } else {
                current += c;
            }
        }
        sections << current;
    }
    QString section = sections.at(0);
    bool negativeSection = false;
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        negativeSection = true;
    }
    if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    // Split the section into prefix, number pattern, suffix.
    QString prefix, suffix, numberPattern;
    int state = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            (state == 0 ? prefix : suffix) += section.mid(i + 1, end - i - 1);
            if (state == 1) {
                state = 2;
            }
            i = end;
            continue;
        }
        const bool numeric =
            c == u'0' || c == u'#' || c == u'.' || c == u',' || ((c == u'E' || c == u'e') && state == 1);
        if (numeric && state < 2) {
            state = 1;
            numberPattern += c;
            if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
                numberPattern += section.at(++i);
            }
        } else {
            if (state == 1) {
                state = 2;
            }
            (state == 0 ? prefix : suffix) += c;
        }
    }
    if (numberPattern.isEmpty()) {
        return prefix + suffix;
    }
    const qsizetype ePos = numberPattern.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    QString mantissa = ePos >= 0 ? numberPattern.left(ePos) : numberPattern;
    const bool grouping = mantissa.section(u'.', 0, 0).contains(u',');
    mantissa.remove(u',');
    const QString intPart = mantissa.section(u'.', 0, 0);
    const QString fracPart = mantissa.contains(u'.') ? mantissa.section(u'.', 1) : QString();
    const int minInt = int(intPart.count(u'0'));
    const int maxDec = int(fracPart.size());
    const int minDec = int(fracPart.count(u'0'));
    double magnitude = std::abs(value);
    QString exponentText;
    if (ePos >= 0) {
        int exponent = magnitude == 0 ? 0 : int(std::floor(std::log10(magnitude)));
        magnitude /= std::pow(10.0, exponent);
        const QString ePattern = numberPattern.mid(ePos);
        const int digits = std::max(1, int(ePattern.count(u'0')));
        const QChar sign = exponent < 0 ? QChar(u'-') : (ePattern.contains(u'+') ? QChar(u'+') : QChar());
        exponentText = ePattern.at(0) + (sign.isNull() ? QString() : QString(sign)) +
                       QString::number(std::abs(exponent)).rightJustified(digits, u'0');
    }
    QString text = QString::number(magnitude, 'f', std::clamp(maxDec, 0, 18));
    QString integer = text.section(u'.', 0, 0);
    QString fraction = text.contains(u'.') ? text.section(u'.', 1) : QString();
    while (fraction.size() > minDec && fraction.endsWith(u'0')) {
        fraction.chop(1);
    }
    if (integer == QLatin1String("0") && minInt == 0) {
        integer.clear();
    }
    if (integer.size() < minInt) {
        integer = integer.rightJustified(minInt, u'0');
    }
    if (grouping) {
        integer = groupThousands(integer, thousands);
    }
    QString number = integer;
    if (!fraction.isEmpty()) {
        number += decimal + fraction;
    }
    if (number.isEmpty()) {
        number = QStringLiteral("0");
    }
    number += exponentText;
    const bool showMinus =
        value < 0 && !negativeSection && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (showMinus ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

QString Values::formatPrintf(const QString& pattern, double value, QChar decimal, QChar thousands)
{
    static const QRegularExpression style(QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([dDfFnNmMeEgGsS])"));
    const QRegularExpressionMatch match = style.match(pattern);
    if (!match.hasMatch()) {
        return pattern;
    }
    const bool leftAlign = !match.captured(1).isEmpty();
    const int width = std::min(match.captured(2).toInt(), 64);
    const bool hasPrecision = !match.captured(3).isEmpty();
    const int precision = std::min(match.captured(3).toInt(), 18);
    const QChar type = match.captured(4).at(0).toLower();
    QString text;
    switch (type.unicode()) {
    case u'd':
        text = QString::number(qint64(std::trunc(std::clamp(value, -9.2e18, 9.2e18))));
        if (hasPrecision && text.size() < precision) {
            text = text.rightJustified(precision, u'0');
        }
        break;
    case u'f':
        text = fixed(value, hasPrecision ? precision : 2, false, decimal, thousands);
        break;
    case u'n':
        text = fixed(value, hasPrecision ? precision : 2, true, decimal, thousands);
        break;
    case u'm':
        text = fixed(value, hasPrecision ? precision : 2, true, decimal, thousands) + QStringLiteral(" TL");
        break;
    case u'e':
        text = QString::number(value, 'E', hasPrecision ? std::max(0, precision - 1) : 14);
        text.replace(u'.', decimal);
        break;
    case u'g':
    case u's':
    default:
        text = defaultText(value);
        break;
    }
    if (text.size() < width) {
        text = leftAlign ? text.leftJustified(width) : text.rightJustified(width);
    }
    return pattern.left(match.capturedStart()) + text + pattern.mid(match.capturedEnd());
}

double Values::toDays(const QDateTime& value)
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.msecsTo(value)) / 86400000.0;
}

QDateTime Values::fromDays(double days)
{
    if (!std::isfinite(days) || std::abs(days) >= 3000000) {
        return {};
    }
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addMSecs(qint64(std::llround(days * 86400000.0)));
}

bool Values::isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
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

bool Values::isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

bool Values::isDate(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate;
}

bool Values::truthy(const QVariant& value)
{
    if (value.isNull()) {
        return false;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    double number = 0;
    if (toNumber(value, &number)) {
        return number != 0;
    }
    return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace ruduzav::script
