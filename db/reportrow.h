#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace ruduzav {

/// One row of the report search, its fields in select-list order. A repeated column name carries "_1".
/// Numbers are null when the database gave none; a null date is an invalid QDateTime. The two report texts
/// are kept as UTF-8 bytes to keep large results compact; raporText() and raporwebText() give them as text.
struct ReportRow
{
    enum class Type { Text, Number, Date, TextLob };

    struct Field
    {
        const char* name;
        Type type;
    };

    static constexpr int kFieldCount = 45;

    std::optional<double> KODU;
    QString ADI;
    QString SOYADI;
    QString ADISOYADI;
    QDateTime DOGUM_TARIHI;
    QString CINSIYETI;
    QString ANNE_ADI;
    QString BABA_ADI;
    std::optional<double> TCKIMLIK_NO;
    QString DOGUM_YERI;
    std::optional<double> KULLANICI_KODU;
    QString DEFTER_NO;
    QDateTime ISLEM_TARIHI;
    std::optional<double> FIRMA_KODU;
    std::optional<double> MALIYIL_KODU;
    std::optional<double> KURUM_KODU;
    std::optional<double> SIGORTAKURUM_KODU;
    QString KULLANICI_ADI;
    QString KULLANICIADISOYADI;
    QString KURUMTURU;
    QString RAPORADI;
    QString KURUMADI;
    QString DOKTORADISOYADI;
    QString DIPLOMA_NO;
    std::optional<double> DOKTORTCNO;
    QString SERVIS;
    QString DURUMU;
    std::optional<double> SERVIS_KODU;
    std::optional<double> DOKTOR_KODU;
    std::optional<double> POLIKLINIK_KODU;
    QString POLIKLINIK;
    QString IMZADURUMU;
    std::optional<double> RAPORKODU;
    std::optional<double> ISLEM_KODU;
    QDateTime TARIH;
    QByteArray RAPOR; ///< UTF-8; null when the database gave none.
    std::optional<double> KULLANICI_KODU_1;
    QString TESLIMDURUMU;
    QDateTime TESLIMTARIHI;
    std::optional<double> DOKTOR_KODU_1;
    QString ACIKLAMA;
    QString DURUMU_1;
    QString ARSIVDURUM;
    QString H_PROTOKOL;
    QByteArray RAPORWEB; ///< UTF-8; null when the database gave none.

    QString raporText() const { return QString::fromUtf8(RAPOR); }
    QString raporwebText() const { return QString::fromUtf8(RAPORWEB); }

    /// Name and type of every field, in select-list order.
    static const std::array<Field, kFieldCount>& fields();
    /// Position of a field, its name matched without regard to case; -1 when there is none.
    static int fieldIndex(QAnyStringView name);

    /// A field by position: QString for text and report texts, double for numbers, QDateTime for dates;
    /// a null QVariant of the field's type when the value is null.
    QVariant value(int index) const;
    QVariant value(QAnyStringView name) const { return value(fieldIndex(name)); }
    /// A field as text: numbers as whole numbers where they are whole, dates as "dd.MM.yyyy HH:mm:ss".
    QString text(int index) const;
    QString text(QAnyStringView name) const { return text(fieldIndex(name)); }
    bool isNull(int index) const;

    /// Reads the current record of a query whose columns are the search's select list, converting every
    /// field to its type whichever engine answered.
    /// With an ODBC row reader the values are read through it instead of through the query.
    static ReportRow fromQuery(const QSqlQuery& query, class OdbcRowReader* odbcRow = nullptr);
    /// Shares one copy of each short text that repeats over the rows of one result (institution, doctor,
    /// flags, names), which saves memory and time on large results.
    class TextPool
    {
    public:
        TextPool();
        ~TextPool();
        TextPool(const TextPool&) = delete;
        TextPool& operator=(const TextPool&) = delete;
        QString text(const char* utf8, int size);

    private:
        struct Entry;
        std::vector<Entry> m_entries;
        size_t m_used = 0;
    };

    /// The same from a statement of the embedded engine that stands on a row.
    static ReportRow fromStatement(sqlite3_stmt* statement, TextPool& pool);
};

} // namespace ruduzav
