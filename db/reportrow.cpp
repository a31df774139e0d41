#include "db/reportrow.h"

#include "common/error.h"
#include "db/fieldvalue.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace ruduzav {
namespace {

using T = ReportRow::Type;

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
template <class Row, class F>
void forEachField(Row& r, F&& f)
{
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
template <class Row, class G>
void withField(Row& r, int index, G&& g)
{
    forEachField(r, [&](int i, auto& member) {
        if (i == index) {
            g(member);
        }
    });
}

template <class>
constexpr bool kAlwaysFalse = false;

QString numberText(double value)
{
    if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e18) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', 15);
}

// Dates from the embedded engine come as "YYYY-MM-DD HH:MM:SS"; reading them by hand is much cheaper than
// a format-driven parse for every cell of a large result.
QDateTime dateFrom(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
            auto num = [&](int from, int len) {
                int v = 0;
                for (int k = from; k < from + len; ++k) {
                    const char16_t c = s[k].unicode();
                    if (c < u'0' || c > u'9') {
                        return -1;
                    }
                    v = v * 10 + (c - u'0');
                }
                return v;
            };
            const QDate date(num(0, 4), num(5, 2), num(8, 2));
            const QTime time(num(11, 2), num(14, 2), num(17, 2));
            if (date.isValid() && time.isValid()) {
                return QDateTime(date, time);
            }
        }
    }
    return field::toDateTime(value);
}

} // namespace

static_assert(sizeof(kFields) / sizeof(kFields[0]) == ReportRow::kFieldCount);

const std::array<ReportRow::Field, ReportRow::kFieldCount>& ReportRow::fields()
{
    return kFields;
}

int ReportRow::fieldIndex(QAnyStringView name)
{
    for (int i = 0; i < kFieldCount; ++i) {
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
            null = member.isNull();
        }
    });
    return null;
}

ReportRow ReportRow::fromQuery(const QSqlQuery& query)
{
    ReportRow row;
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
            member = v.isNull() ? QByteArray() : v.toString().toUtf8();
        }
    });
    return row;
}

} // namespace ruduzav
