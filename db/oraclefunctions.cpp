/*
 * Gives an SQLite connection the Oracle-style to_date, upper and lower, and a temporary dual view.
 * parseFormat turns a format such as "dd.mm.yyyy hh24:mi" into number fields and separators.
 * parseOracleDate walks the text against them, range-checks each field and reports failures in
 * Oracle's wording. toDateFunction wraps that parser for SQL calls and returns the date as text.
 * registerOracleFunctions must run on each connection before statements use these names.
 */
#include "db/oraclefunctions.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QTime>

namespace ruduzav {
namespace {

// One element of a date format: a number field or a literal separator.
struct FormatItem
{
    enum Kind { Day, Month, Year, Hour24, Minute, Second, Literal } kind;
    // The most digits a number field takes. This lets adjacent fields split without separators:
    // with "ddmmyyyy", "01022024" reads as day 01, month 02, year 2024.
    int maxDigits = 0;
};

bool parseFormat(const QString& format, std::vector<FormatItem>* items)
{
    // Lower-cased, so "DD.MM.YYYY" and "dd.mm.yyyy" give the same items.
    const QString f = format.toLower();
    int i = 0;
    while (i < f.size()) {
        auto takes = [&](const char* token) {
            const QLatin1String t(token);
            if (f.mid(i, t.size()) == t) {
                i += t.size();
                return true;
            }
            return false;
        };
        if (takes("yyyy")) {
            items->push_back({FormatItem::Year, 4});
        } else if (takes("hh24")) {
            items->push_back({FormatItem::Hour24, 2});
        } else if (takes("dd")) {
            items->push_back({FormatItem::Day, 2});
        } else if (takes("mm")) {
            items->push_back({FormatItem::Month, 2});
        } else if (takes("mi")) {
            items->push_back({FormatItem::Minute, 2});
        } else if (takes("ss")) {
            items->push_back({FormatItem::Second, 2});
        } else if (f.at(i).isLetterOrNumber()) {
            return false;
        } else {
            // Each other character, a blank included, becomes one separator item.
            items->push_back({FormatItem::Literal, 0});
            ++i;
        }
    }
    return true;
}

} // namespace

std::optional<QDateTime> parseOracleDate(const QString& text, const QString& format, QString* errorText)
{
    std::vector<FormatItem> items;
    if (!parseFormat(format, &items)) {
        *errorText = QStringLiteral("ORA-01821: date format not recognized");
        return std::nullopt;
    }
    // A missing day or month defaults to 1, and a missing time to 00:00:00; the year is filled in
    // after the loop.
    int values[6] = {1, 1, 0, 0, 0, 0}; // day, month, year, hour, minute, second
    bool yearSeen = false;
    int pos = 0;
    const int n = static_cast<int>(text.size());
    auto skipBlanks = [&] {
        while (pos < n && text.at(pos) == u' ') {
            ++pos;
        }
    };
    for (const FormatItem& item : items) {
        if (item.kind == FormatItem::Literal) {
            skipBlanks();
            // Oracle lets any punctuation stand for any separator.
            if (pos < n && !text.at(pos).isLetterOrNumber()) {
                ++pos;
            }
            continue;
        }
        skipBlanks();
        int digits = 0;
        int value = 0;
        while (pos < n && digits < item.maxDigits && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
            value = value * 10 + (text.at(pos).unicode() - u'0');
            ++pos;
            ++digits;
        }
        // A field with no digits fails two ways. "01." ends early and gives ORA-01840;
        // "01.ab.2024" has a letter there and gives ORA-01858.
        if (digits == 0) {
            *errorText = pos >= n ? QStringLiteral("ORA-01840: input value not long enough for date format")
                                  : QStringLiteral("ORA-01858: a non-numeric character was found where a numeric "
                                                   "was expected");
            return std::nullopt;
        }
        switch (item.kind) {
        case FormatItem::Day:
            // Only 1 to 31 is checked here; the month's real length is checked through QDate
            // below, so 31.04 fails with ORA-01839.
            if (value < 1 || value > 31) {
                *errorText = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month");
                return std::nullopt;
            }
            values[0] = value;
            break;
        case FormatItem::Month:
            if (value < 1 || value > 12) {
                *errorText = QStringLiteral("ORA-01843: not a valid month");
                return std::nullopt;
            }
            values[1] = value;
            break;
        case FormatItem::Year:
            // Four digits at most and no sign, so the year is 1 to 9999 once 0 is refused.
            if (value == 0) {
                *errorText = QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
                return std::nullopt;
            }
            values[2] = value;
            yearSeen = true;
            break;
        case FormatItem::Hour24:
            // Values are read from digits only and cannot be negative, so only the upper bound is
            // checked.
            if (value > 23) {
                *errorText = QStringLiteral("ORA-01850: hour must be between 0 and 23");
                return std::nullopt;
            }
            values[3] = value;
            break;
        case FormatItem::Minute:
            if (value > 59) {
                *errorText = QStringLiteral("ORA-01851: minutes must be between 0 and 59");
                return std::nullopt;
            }
            values[4] = value;
            break;
        case FormatItem::Second:
            if (value > 59) {
                *errorText = QStringLiteral("ORA-01852: seconds must be between 0 and 59");
                return std::nullopt;
            }
            values[5] = value;
            break;
        case FormatItem::Literal:
            break;
        }
    }
    skipBlanks();
    // Text left after the last item fails: "01.02.2024 10:00" against "dd.mm.yyyy" gives
    // ORA-01830.
    if (pos < n) {
        *errorText = QStringLiteral("ORA-01830: date format picture ends before converting entire input string");
        return std::nullopt;
    }
    if (!yearSeen) {
        // With no year in the format, the year is taken from today's date.
        values[2] = QDate::currentDate().year();
    }
    // QDate refuses impossible days such as 29.02.2023.
    const QDate date(values[2], values[1], values[0]);
    if (!date.isValid()) {
        *errorText = QStringLiteral("ORA-01839: date not valid for month specified");
        return std::nullopt;
    }
    return QDateTime(date, QTime(values[3], values[4], values[5]));
}

namespace {

QString argText(sqlite3_value* value)
{
    // The text is fetched before its byte count, so the count matches the UTF-8 form SQLite
    // produced.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when this returns.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void toDateFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // NULL in gives NULL out, whatever the format.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The one-argument form uses dd.mm.yyyy.
    const QString format = argc > 1 ? argText(argv[1]) : QStringLiteral("dd.mm.yyyy");
    QString error;
    const auto parsed = parseOracleDate(argText(argv[0]), format, &error);
    if (!parsed) {
        const QByteArray utf8 = error.toUtf8();
        // The failure becomes an SQL error carrying the Oracle-worded text, so the statement fails
        // instead of yielding NULL.
        sqlite3_result_error(context, utf8.constData(), static_cast<int>(utf8.size()));
        return;
    }
    // Written in the same form as datetime('now', 'localtime') in dual's sysdate, so the two
    // compare correctly as text.
    resultText(context, parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

template <bool Upper> void caseFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = argText(argv[0]);
    // QString case mapping also folds non-ASCII letters, which SQLite's built-in upper and lower
    // leave unchanged.
    resultText(context, Upper ? text.toUpper() : text.toLower());
}

} // namespace

QString registerOracleFunctions(sqlite3* handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Each arity of to_date is registered separately. Each step runs only if the one before
    // succeeded, and registering upper and lower replaces the built-ins on this connection.
    int rc = sqlite3_create_function(handle, "to_date", 1, flags, nullptr, toDateFunction, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(handle, "to_date", 2, flags, nullptr, toDateFunction, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(handle, "upper", 1, flags, nullptr, caseFunction<true>, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(handle, "lower", 1, flags, nullptr, caseFunction<false>, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        return QString::fromUtf8(sqlite3_errmsg(handle));
    }
    // Oracle's LIKE tells letter case apart; the statements upper-case both sides themselves.
    const char* setup = "PRAGMA case_sensitive_like = ON;"
                        "CREATE TEMP VIEW IF NOT EXISTS dual AS "
                        "SELECT datetime('now', 'localtime') AS sysdate, 'X' AS dummy;";
    char* message = nullptr;
    // sqlite3_exec runs both setup statements in turn; an error message it allocates must be
    // released with sqlite3_free, which accepts null.
    if (sqlite3_exec(handle, setup, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(handle));
        sqlite3_free(message);
        return text;
    }
    // An empty string means success, as the header's contract says.
    return {};
}

} // namespace ruduzav
