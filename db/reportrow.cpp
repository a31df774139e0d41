/*
 * Maps the search result's columns onto ReportRow's typed members and back. A name/type table and
 * a visitor, forEachField, walk the members in select-list order, and value, text and isNull use
 * it to read one field by index. Rows are built from a QSqlQuery, optionally through an ODBC row
 * reader, or straight from an SQLite statement. Short texts that repeat share one string through
 * TextPool, an open-addressing hash table. Dates in "YYYY-MM-DD HH:MM:SS" are parsed by hand, with
 * each day's zone offset cached per thread.
 */
#include "db/reportrow.h"

#include "common/error.h"
#include "db/fieldvalue.h"
#include "db/odbcrows.h"

#include <sqlite3.h>

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace ruduzav {
namespace {

using T = ReportRow::Type;

// Entry i names the column visited i-th by forEachField; the two lists must stay in the same order
// for fieldIndex and the readers to agree.
constexpr std::array<ReportRow::Field, ReportRow::kFieldCount> kFields{{
    {"KODU", T::Number},
    {"ADI", T::Text},
    {"SOYADI", T::Text},
    {"ADISOYADI", T::Text},
    {"DOGUM_TARIHI", T::Date},
    {"CINSIYETI", T::Text},
    {"ANNE_ADI", T::Text},
    {"BABA_ADI", T::Text},
    {"TCKIMLIK_NO", T::Number},
    {"DOGUM_YERI", T::Text},
    {"KULLANICI_KODU", T::Number},
    {"DEFTER_NO", T::Text},
    {"ISLEM_TARIHI", T::Date},
    {"FIRMA_KODU", T::Number},
    {"MALIYIL_KODU", T::Number},
    {"KURUM_KODU", T::Number},
    {"SIGORTAKURUM_KODU", T::Number},
    {"KULLANICI_ADI", T::Text},
    {"KULLANICIADISOYADI", T::Text},
    {"KURUMTURU", T::Text},
    {"RAPORADI", T::Text},
    {"KURUMADI", T::Text},
    {"DOKTORADISOYADI", T::Text},
    {"DIPLOMA_NO", T::Text},
    {"DOKTORTCNO", T::Number},
    {"SERVIS", T::Text},
    {"DURUMU", T::Text},
    {"SERVIS_KODU", T::Number},
    {"DOKTOR_KODU", T::Number},
    {"POLIKLINIK_KODU", T::Number},
    {"POLIKLINIK", T::Text},
    {"IMZADURUMU", T::Text},
    {"RAPORKODU", T::Number},
    {"ISLEM_KODU", T::Number},
    {"TARIH", T::Date},
    {"RAPOR", T::TextLob},
    {"KULLANICI_KODU_1", T::Number},
    {"TESLIMDURUMU", T::Text},
    {"TESLIMTARIHI", T::Date},
    {"DOKTOR_KODU_1", T::Number},
    {"ACIKLAMA", T::Text},
    {"DURUMU_1", T::Text},
    {"ARSIVDURUM", T::Text},
    {"H_PROTOKOL", T::Text},
    {"RAPORWEB", T::TextLob},
}};

// Visits every field in select-list order with its position; f(index, member).
template <class Row, class F> void forEachField(Row& r, F&& f)
{
    // i is the column position that is passed to query.value and the sqlite3_column functions.
    int i = 0;
    f(i++, r.KODU);
    f(i++, r.ADI);
    f(i++, r.SOYADI);
    f(i++, r.ADISOYADI);
    f(i++, r.DOGUM_TARIHI);
    f(i++, r.CINSIYETI);
    f(i++, r.ANNE_ADI);
    f(i++, r.BABA_ADI);
    f(i++, r.TCKIMLIK_NO);
    f(i++, r.DOGUM_YERI);
    f(i++, r.KULLANICI_KODU);
    f(i++, r.DEFTER_NO);
    f(i++, r.ISLEM_TARIHI);
    f(i++, r.FIRMA_KODU);
    f(i++, r.MALIYIL_KODU);
    f(i++, r.KURUM_KODU);
    f(i++, r.SIGORTAKURUM_KODU);
    f(i++, r.KULLANICI_ADI);
    f(i++, r.KULLANICIADISOYADI);
    f(i++, r.KURUMTURU);
    f(i++, r.RAPORADI);
    f(i++, r.KURUMADI);
    f(i++, r.DOKTORADISOYADI);
    f(i++, r.DIPLOMA_NO);
    f(i++, r.DOKTORTCNO);
    f(i++, r.SERVIS);
    f(i++, r.DURUMU);
    f(i++, r.SERVIS_KODU);
    f(i++, r.DOKTOR_KODU);
    f(i++, r.POLIKLINIK_KODU);
    f(i++, r.POLIKLINIK);
    f(i++, r.IMZADURUMU);
    f(i++, r.RAPORKODU);
    f(i++, r.ISLEM_KODU);
    f(i++, r.TARIH);
    f(i++, r.RAPOR);
    f(i++, r.KULLANICI_KODU_1);
    f(i++, r.TESLIMDURUMU);
    f(i++, r.TESLIMTARIHI);
    f(i++, r.DOKTOR_KODU_1);
    f(i++, r.ACIKLAMA);
    f(i++, r.DURUMU_1);
    f(i++, r.ARSIVDURUM);
    f(i++, r.H_PROTOKOL);
    f(i++, r.RAPORWEB);
}

// A field through the visitor: calls g(member) for the field at index.
template <class Row, class G> void withField(Row& r, int index, G&& g)
{
    // Every member is visited and g runs only for the match; an index outside the fields calls
    // nothing. value then returns an invalid QVariant, text an empty string, and isNull true.
    forEachField(r, [&](int i, auto& member) {
        if (i == index) {
            g(member);
        }
    });
}

// Dependent on the type, so the static_assert fires only when a member type has no branch.
template <class> constexpr bool kAlwaysFalse = false;

QString numberText(double value)
{
    // Whole numbers under 1e18 are written without an exponent, so 12345678901 prints as
    // "12345678901". Anything else uses 15 significant digits, so 0.1 prints as "0.1".
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e18) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', 15);
}

// A local wall time as a date-time. Building a local-time QDateTime asks the C library for the zone at every
// call (and it looks at the zone file each time), which dominates reading a large result; so the zone's
// offset is looked up once per day and days with a change of offset take the full road.
QDateTime localDateTime(const QDate& date, const QTime& time)
{
    // Marks a day whose offset changes within it, or whose start or end is not a valid local time.
    static constexpr int kMixed = std::numeric_limits<int>::min();
    // A small table per thread, one place per day modulo its size. It has no destructor on purpose: a
    // thread_local object with one crashes a MinGW-built program when its thread ends (the search reads on
    // a thread of its own).
    struct DayOffset
    {
        qint64 day;
        int offset;
        bool known;
    };
    thread_local std::array<DayOffset, 1024> offsets{};
    const qint64 day = date.toJulianDay();
    // One slot per day modulo 1024, so a new day overwrites an older one in the same slot. Julian
    // day 2460000 uses slot 352.
    DayOffset& slot = offsets[static_cast<size_t>(day) % offsets.size()];
    if (!slot.known || slot.day != day) {
        const QDateTime first(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59, 999));
        const int offset = first.offsetFromUtc();
        // A day counts as uniform when midnight and 23:59:59.999 are both valid and share one
        // offset.
        const bool uniform = first.isValid() && last.isValid() && offset == last.offsetFromUtc();
        slot = {day, uniform ? offset : kMixed, true};
    }
    if (slot.offset == kMixed) {
        return QDateTime(date, time);
    }
    // The fixed-offset value names the same instant and shows the same wall time as a local-time
    // one, without asking the C library.
    return QDateTime(date, time, Qt::OffsetFromUTC, slot.offset);
}

// "YYYY-MM-DD HH:MM:SS" read by hand; an invalid QDateTime when the text has another form.
template <class Char> QDateTime storageDate(const Char* s, qsizetype n)
{
    // Fixed positions only: "2024-02-01 10:30:00" has 19 characters with separators at 4, 7, 10,
    // 13 and 16. The Char template serves both QString UTF-16 and raw UTF-8 bytes.
    if (n != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') {
        return {};
    }
    auto num = [&](int from, int len) {
        int v = 0;
        for (int k = from; k < from + len; ++k) {
            const auto c = static_cast<char16_t>(s[k]);
            // -1 makes the QDate or QTime invalid, so any stray character ends in an invalid
            // result.
            if (c < u'0' || c > u'9') {
                return -1;
            }
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return localDateTime(date, time);
}

// Dates from the embedded engine come as "YYYY-MM-DD HH:MM:SS"; reading them by hand is much cheaper than
// a format-driven parse for every cell of a large result.
QDateTime dateFrom(const QVariant& value)
{
    // Only string values try the fast path; other types and other text forms go to
    // field::toDateTime.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const QDateTime parsed = storageDate(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        if (parsed.isValid()) {
            return parsed;
        }
    }
    return field::toDateTime(value);
}

} // namespace

static_assert(sizeof(kFields) / sizeof(kFields[0]) == ReportRow::kFieldCount);

// Fields that are nearly unique per row are not worth sharing.
namespace {

bool isNearlyUnique(int index)
{
    // Looked up by name once, on the first call.
    static const int kUnique[] = {ReportRow::fieldIndex(u"ADISOYADI"), ReportRow::fieldIndex(u"DEFTER_NO"),
                                  ReportRow::fieldIndex(u"H_PROTOKOL"), ReportRow::fieldIndex(u"ACIKLAMA")};
    return std::find(std::begin(kUnique), std::end(kUnique), index) != std::end(kUnique);
}

} // namespace

const std::array<ReportRow::Field, ReportRow::kFieldCount>& ReportRow::fields()
{
    return kFields;
}

int ReportRow::fieldIndex(QAnyStringView name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        // The match ignores case, so "kodu" gives 0; an unknown name gives -1.
        if (QAnyStringView::compare(name, QLatin1String(kFields[i].name), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant ReportRow::value(int index) const
{
    QVariant result;
    withField(*this, index, [&](const auto& member) {
        using M = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<M, QString>) {
            // A null member still yields a null QVariant of its own type, so callers can tell the
            // type; byte-array fields appear as QString.
            result = member.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(member);
        } else if constexpr (std::is_same_v<M, std::optional<double>>) {
            result = member ? QVariant(*member) : QVariant(QMetaType::fromType<double>());
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            result = member.isValid() ? QVariant(member) : QVariant(QMetaType::fromType<QDateTime>());
        } else if constexpr (std::is_same_v<M, QByteArray>) {
            result = member.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::fromUtf8(member));
        } else {
            static_assert(kAlwaysFalse<M>);
        }
    });
    return result;
}

QString ReportRow::text(int index) const
{
    QString result;
    withField(*this, index, [&](const auto& member) {
        using M = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<M, QString>) {
            result = member;
        } else if constexpr (std::is_same_v<M, std::optional<double>>) {
            result = member ? numberText(*member) : QString();
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            result = member.isValid() ? member.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
        } else if constexpr (std::is_same_v<M, QByteArray>) {
            result = QString::fromUtf8(member);
        }
    });
    return result;
}

bool ReportRow::isNull(int index) const
{
    bool null = true;
    withField(*this, index, [&](const auto& member) {
        using M = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<M, std::optional<double>>) {
            null = !member.has_value();
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            null = !member.isValid();
        } else {
            // For texts only a null value counts as null; an empty but non-null text does not.
            null = member.isNull();
        }
    });
    return null;
}

ReportRow ReportRow::fromQuery(const QSqlQuery& query, OdbcRowReader* odbcRow)
{
    ReportRow row;
    if (odbcRow) {
        // Columns are visited in ascending index, each once, in the increasing order that ODBC
        // requires.
        forEachField(row, [&](int i, auto& member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (std::is_same_v<M, QString>) {
                const QByteArray text = odbcRow->text(i);
                if (!text.isNull()) {
                    // Nearly unique texts get their own string; the others go through the reader's
                    // pool, so equal values share one.
                    member = isNearlyUnique(i) ? QString::fromUtf8(text)
                                               : odbcRow->pool().text(text.constData(), int(text.size()));
                }
            } else if constexpr (std::is_same_v<M, std::optional<double>>) {
                member = odbcRow->number(i);
            } else if constexpr (std::is_same_v<M, QDateTime>) {
                // Text dates try the fixed storage form first, then the general parser.
                if (odbcRow->datesAsText()) {
                    const QByteArray text = odbcRow->text(i);
                    member = text.isNull() ? QDateTime() : storageDate(text.constData(), text.size());
                    if (!member.isValid() && !text.isNull()) {
                        member = field::toDateTime(QString::fromUtf8(text));
                    }
                } else {
                    member = odbcRow->dateTime(i);
                }
            } else if constexpr (std::is_same_v<M, QByteArray>) {
                member = odbcRow->text(i);
            }
        });
        return row;
    }
    forEachField(row, [&](int i, auto& member) {
        using M = std::decay_t<decltype(member)>;
        const QVariant v = query.value(i);
        if constexpr (std::is_same_v<M, QString>) {
            member = field::toText(v);
        } else if constexpr (std::is_same_v<M, std::optional<double>>) {
            member = field::toNumber(v);
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            member = v.isNull() ? QDateTime() : dateFrom(v);
        } else if constexpr (std::is_same_v<M, QByteArray>) {
            // Long text is kept as UTF-8 bytes; a null value stays null.
            member = v.isNull() ? QByteArray() : v.toString().toUtf8();
        }
    });
    return row;
}

struct ReportRow::TextPool::Entry
{
    // The hash is stored so that a probe compares bytes only when the hashes match.
    size_t hash = 0;
    QByteArray key;
    QString value;
};

// The size is a power of two, which lets hash & mask pick a slot.
ReportRow::TextPool::TextPool() : m_entries(256) {}

ReportRow::TextPool::~TextPool() = default;

QString ReportRow::TextPool::text(const char* utf8, int size)
{
    // Longer texts rarely repeat; keeping them would only cost.
    constexpr int kLongest = 64;
    // Texts over 64 bytes are converted without pooling.
    if (size > kLongest) {
        return QString::fromUtf8(utf8, size);
    }
    const QByteArrayView bytes(utf8, size);
    const size_t hash = qHash(bytes);
    size_t mask = m_entries.size() - 1;
    size_t i = hash & mask;
    // Linear probing; a null key marks an empty slot, so a stored key is never null.
    while (!m_entries[i].key.isNull()) {
        if (m_entries[i].hash == hash && m_entries[i].key == bytes) {
            return m_entries[i].value;
        }
        i = (i + 1) & mask;
    }
    QString value = QString::fromUtf8(utf8, size);
    // Grows before the table is more than half full, so probing always reaches an empty slot. With
    // 256 slots, the 129th entry doubles the table to 512.
    if ((m_used + 1) * 2 > m_entries.size()) {
        // Every entry is placed again under the new mask, and the slot for the new text is
        // searched afresh because i referred to the old table.
        std::vector<Entry> old(m_entries.size() * 2);
        old.swap(m_entries);
        mask = m_entries.size() - 1;
        for (Entry& e : old) {
            if (!e.key.isNull()) {
                size_t j = e.hash & mask;
                while (!m_entries[j].key.isNull()) {
                    j = (j + 1) & mask;
                }
                m_entries[j] = std::move(e);
            }
        }
        i = hash & mask;
        while (!m_entries[i].key.isNull()) {
            i = (i + 1) & mask;
        }
    }
    m_entries[i].hash = hash;
    m_entries[i].key = QByteArray(utf8, size);
    // The returned QString shares its data with the pooled copy, so equal texts in different rows
    // share one buffer.
    m_entries[i].value = value;
    ++m_used;
    return value;
}

ReportRow ReportRow::fromStatement(sqlite3_stmt* statement, TextPool& pool)
{
    ReportRow row;
    forEachField(row, [&](int i, auto& member) {
        using M = std::decay_t<decltype(member)>;
        const int type = sqlite3_column_type(statement, i);
        if (type == SQLITE_NULL) {
            // Members are default-constructed and start out null, so a NULL column needs no
            // assignment.
            return; // every member starts out null
        }
        if constexpr (std::is_same_v<M, std::optional<double>>) {
            // Numeric storage is read directly; text in a number column goes through
            // field::toNumber.
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                member = sqlite3_column_double(statement, i);
            } else {
                member =
                    field::toNumber(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                                      sqlite3_column_bytes(statement, i)));
            }
            return;
        }
        // Date members skip both number branches and reach the text path below.
        if (type == SQLITE_INTEGER && !std::is_same_v<M, QDateTime>) {
            // Text read from a number column, as the database would write the number.
            const QString number = QString::number(sqlite3_column_int64(statement, i));
            if constexpr (std::is_same_v<M, QString>) {
                member = number;
            } else if constexpr (std::is_same_v<M, QByteArray>) {
                member = number.toUtf8();
            }
            return;
        }
        if (type == SQLITE_FLOAT && !std::is_same_v<M, QDateTime>) {
            // Shortest form that reads back as the same double: 0.1 becomes "0.1".
            const QString number =
                QString::number(sqlite3_column_double(statement, i), 'g', QLocale::FloatingPointShortest);
            if constexpr (std::is_same_v<M, QString>) {
                member = number;
            } else if constexpr (std::is_same_v<M, QByteArray>) {
                member = number.toUtf8();
            }
            return;
        }
        // Blobs are taken as raw bytes and everything else as UTF-8 text; the byte count is read
        // afterwards so it matches that form. A zero-length value may come back as a null pointer,
        // hence the "" fallbacks below.
        const auto* bytes =
            static_cast<const char*>(type == SQLITE_BLOB ? sqlite3_column_blob(statement, i)
                                                         : static_cast<const void*>(sqlite3_column_text(statement, i)));
        const int size = sqlite3_column_bytes(statement, i);
        if constexpr (std::is_same_v<M, QString>) {
            member = isNearlyUnique(i) ? QString::fromUtf8(bytes, size) : pool.text(bytes ? bytes : "", size);
        } else if constexpr (std::is_same_v<M, QByteArray>) {
            member = QByteArray(bytes ? bytes : "", size);
        } else if constexpr (std::is_same_v<M, QDateTime>) {
            member = storageDate(bytes, size);
            // Only text is retried with the general parser; a blob that fails the fixed form stays
            // invalid.
            if (!member.isValid() && type == SQLITE_TEXT) {
                member = field::toDateTime(QString::fromUtf8(bytes, size));
            }
        }
    });
    return row;
}

} // namespace ruduzav
