#include "report/ufrmrapor.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "db/fieldvalue.h"
#include "db/search.h"
#include "db/udm.h"
#include "report/designlink.h"
#include "report/engine/valueformat.h"
#include "report/preview/reportpreview.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <iterator>
#include <memory>

namespace ruduzav {

namespace {

enum class FieldType { Number, Text, Date };

// Declared types of the patient-report dataset, in field order.
const FieldType kPatientReportTypes[] = {
    FieldType::Number, FieldType::Text,   FieldType::Text,   FieldType::Text,   FieldType::Date,   // KODU..DOGUM_TARIHI
    FieldType::Text,   FieldType::Text,   FieldType::Text,   FieldType::Number, FieldType::Text,   // ..DOGUM_YERI
    FieldType::Number, FieldType::Text,   FieldType::Date,   FieldType::Number, FieldType::Number, // ..MALIYIL_KODU
    FieldType::Number, FieldType::Number, FieldType::Text,   FieldType::Text,   FieldType::Text,   // ..KURUMTURU
    FieldType::Text,   FieldType::Text,   FieldType::Text,   FieldType::Number, FieldType::Text,   // ..SERVIS
    FieldType::Text,   FieldType::Number, FieldType::Number, FieldType::Number, FieldType::Text,   // ..POLIKLINIK
    FieldType::Number, FieldType::Number, FieldType::Date,   FieldType::Text,   FieldType::Number, // ..KULLANICI_KODU_1
    FieldType::Number, FieldType::Text,   FieldType::Text,   FieldType::Text,   FieldType::Text,   // ..H_PROTOKOL
    FieldType::Text,   FieldType::Text,   FieldType::Text,                                         // ..TANINOTU
};

const FieldType kDoctorTypes[] = {FieldType::Number, FieldType::Text, FieldType::Text, FieldType::Number,
                                  FieldType::Text,   FieldType::Text, FieldType::Text, FieldType::Text};

QVariant converted(const QVariant& value, FieldType type)
{
    if (value.isNull()) {
        return {};
    }
    switch (type) {
    case FieldType::Number: {
        const std::optional<double> number = field::toNumber(value);
        return number ? QVariant(*number) : QVariant();
    }
    case FieldType::Date: {
        const QDateTime date = field::toDateTime(value);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::Text:
        return field::toText(value);
    }
    return {};
}

template <size_t N> void fetchInto(QSqlQuery& query, report::MemoryDataSource& target, const FieldType (&types)[N])
{
    target.clear();
    while (query.next()) {
        std::vector<QVariant> values;
        values.reserve(N);
        for (size_t i = 0; i < N; ++i) {
            values.push_back(converted(query.value(int(i)), types[i]));
        }
        target.addRecord(std::move(values));
    }
    if (query.lastError().isValid()) {
        throw LayerError(query.lastError().text());
    }
}

} // namespace

Tfrmrapor::Tfrmrapor(Tdm& dm, QWidget* owner)
    : QObject(owner), qrhasta(qrhastaLines()), qrdoktor(qrdoktorLines()),
      hastaraporu(QStringLiteral("hastaraporu"), hastaraporuFields()),
      imzadoktor(QStringLiteral("imzadoktor"), imzadoktorFields()), m_dm(dm), m_owner(owner)
{
    setObjectName(QStringLiteral("frmrapor"));
    frxReport1.setDataSources({&hastaraporu, &imzadoktor});
    // A stored template made from another one finds its parent stored under the parent's name (also
    // without the file extension the designer gives it).
    frxReport1.setTemplateLoader([this](const QString& name) { return fetchStoredTemplate(name); });
}

std::optional<QByteArray> Tfrmrapor::fetchStoredTemplate(const QString& name)
{
    QStringList names{name.trimmed()};
    QString base = name.trimmed();
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    if (base.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive)) {
        base.chop(4);
    }
    if (!names.contains(base)) {
        names << base;
    }
    for (const QString& candidate : names) {
        if (candidate.isEmpty()) {
            continue;
        }
        try {
            m_dm.qrrapor.setLine(5, QStringLiteral(" and rp.adi=:radi"));
            QSqlQuery query = m_dm.baglan.execute(m_dm.qrrapor, {{QStringLiteral("radi"), candidate}});
            if (query.next()) {
                const QVariant value = query.value(1);
                return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            }
        } catch (const Failure&) {
            return std::nullopt; // the template then prints alone and says its parent was not found
        }
    }
    return std::nullopt;
}

Tfrmrapor::~Tfrmrapor() = default;

QStringList Tfrmrapor::qrhastaLines()
{
    QStringList lines{
        QStringLiteral("SELECT pr.kodu,ds.adi,ds.soyadi,ds.adi||' '||ds.soyadi adisoyadi,ds.dogum_tarihi, "
                       "ds.cinsiyeti,  ds.anne_adi,"),
        QStringLiteral("       ds.baba_adi, ds.tckimlik_no, ds.dogum_yeri,  pr.kullanici_kodu,pr.defter_no,"),
        QStringLiteral("       pr.islem_tarihi, pr.firma_kodu, pr.maliyil_kodu, pr.kurum_kodu,pr.SIGORTAKURUM_KODU,"),
        QStringLiteral("       kl.KULLANICI_ADI,kl.ADI||' '||kl.SOYADI kullaniciadisoyadi,kt.ADI kurumturu,"),
        QStringLiteral("       kr.adi kurumadi,dr.adi||' '||dr.soyadi doktoradisoyadi,dr.DIPLOMA_NO,dr.TCKIMLIK_NO "
                       "doktortcno,"),
        QStringLiteral(
            "       ks.ADI servis,pr.DURUMU,pr.SERVIS_KODU,pr.DOKTOR_KODU,pr.POLIKLINIK_KODU,kp.ADI poliklinik,"),
        QStringLiteral("       rp.kodu, rp.islem_kodu, rp.tarih, rp.rapor, rp.kullanici_kodu,"),
        QStringLiteral(
            "       rp.doktor_kodu,rp.aciklama,rp.durumu,rp.arsivdurum,pr.H_PROTOKOL,rp.MAKROSKOPI,rp.MIKROSKOPI,"
            "rp.TANINOTU "),
    };
    // The FROM line and the eight joins are those of the search statement.
    lines << searchStatementLines().mid(8, 9);
    lines << QStringLiteral("where pr.kodu=:kd");
    return lines;
}

QStringList Tfrmrapor::qrdoktorLines()
{
    return {
        QStringLiteral("SELECT dr.kodu, dr.adi, dr.soyadi, dr.tckimlik_no, dr.diploma_no,dr.adi||' '||dr.soyadi "
                       "adisoyadi,dr.turu,dr.imza"),
        QStringLiteral("  FROM ov.hbs_doktor dr"),
        QStringLiteral("where dr.kodu=:kd"),
    };
}

QStringList Tfrmrapor::hastaraporuFields()
{
    return QStringList{
        QStringLiteral("KODU"),
        QStringLiteral("ADI"),
        QStringLiteral("SOYADI"),
        QStringLiteral("ADISOYADI"),
        QStringLiteral("DOGUM_TARIHI"),
        QStringLiteral("CINSIYETI"),
        QStringLiteral("ANNE_ADI"),
        QStringLiteral("BABA_ADI"),
        QStringLiteral("TCKIMLIK_NO"),
        QStringLiteral("DOGUM_YERI"),
        QStringLiteral("KULLANICI_KODU"),
        QStringLiteral("DEFTER_NO"),
        QStringLiteral("ISLEM_TARIHI"),
        QStringLiteral("FIRMA_KODU"),
        QStringLiteral("MALIYIL_KODU"),
        QStringLiteral("KURUM_KODU"),
        QStringLiteral("SIGORTAKURUM_KODU"),
        QStringLiteral("KULLANICI_ADI"),
        QStringLiteral("KULLANICIADISOYADI"),
        QStringLiteral("KURUMTURU"),
        QStringLiteral("KURUMADI"),
        QStringLiteral("DOKTORADISOYADI"),
        QStringLiteral("DIPLOMA_NO"),
        QStringLiteral("DOKTORTCNO"),
        QStringLiteral("SERVIS"),
        QStringLiteral("DURUMU"),
        QStringLiteral("SERVIS_KODU"),
        QStringLiteral("DOKTOR_KODU"),
        QStringLiteral("POLIKLINIK_KODU"),
        QStringLiteral("POLIKLINIK"),
        QStringLiteral("KODU_1"),
        QStringLiteral("ISLEM_KODU"),
        QStringLiteral("TARIH"),
        QStringLiteral("RAPOR"),
        QStringLiteral("KULLANICI_KODU_1"),
        QStringLiteral("DOKTOR_KODU_1"),
        QStringLiteral("ACIKLAMA"),
        QStringLiteral("DURUMU_1"),
        QStringLiteral("ARSIVDURUM"),
        QStringLiteral("H_PROTOKOL"),
        QStringLiteral("MAKROSKOPI"),
        QStringLiteral("MIKROSKOPI"),
        QStringLiteral("TANINOTU"),
    };
}

QStringList Tfrmrapor::imzadoktorFields()
{
    return QStringList{QStringLiteral("KODU"),        QStringLiteral("ADI"),        QStringLiteral("SOYADI"),
                       QStringLiteral("TCKIMLIK_NO"), QStringLiteral("DIPLOMA_NO"), QStringLiteral("ADISOYADI"),
                       QStringLiteral("TURU"),        QStringLiteral("IMZA")};
}

void Tfrmrapor::openPatientReport(double kodu)
{
    QSqlQuery query = m_dm.baglan.execute(qrhasta, {{QStringLiteral("kd"), kodu}});
    fetchInto(query, hastaraporu, kPatientReportTypes);
}

void Tfrmrapor::openDoctor(double doktorKodu)
{
    QSqlQuery query = m_dm.baglan.execute(qrdoktor, {{QStringLiteral("kd"), doktorKodu}});
    fetchInto(query, imzadoktor, kDoctorTypes);
}

QByteArray Tfrmrapor::fetchTemplate()
{
    m_dm.qrrapor.setLine(5, QStringLiteral(" and rp.adi=:radi"));
    QSqlQuery query = m_dm.baglan.execute(m_dm.qrrapor, {{QStringLiteral("radi"), templateName()}});
    if (!query.next()) {
        if (query.lastError().isValid()) {
            throw LayerError(query.lastError().text());
        }
        throw Error(QStringLiteral("Rapor Kaydı Bulunamadı!"));
    }
    const QVariant value = query.value(1);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

bool Tfrmrapor::prepare(const QByteArray& templateBytes, report::PreparedReport& prepared)
{
    // The engine's own failures end the print in its error box; the command itself goes on.
    try {
        QBuffer stream;
        stream.setData(templateBytes);
        stream.open(QIODevice::ReadOnly);
        stream.seek(0);
        frxReport1.loadFromStream(stream);
        prepared = frxReport1.prepare();
        const QString notice = hiddenRowsNotice(prepared, hastaraporu);
        if (!notice.isEmpty()) {
            prepared.warnings.prepend(notice);
        }
    } catch (const Failure& failure) {
        Dialogs::showError(m_owner, failure.message());
        return false;
    } catch (const std::exception& e) {
        Dialogs::showError(m_owner, QStringLiteral("Rapor hazırlanamadı: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void Tfrmrapor::showReport(const QByteArray& templateBytes)
{
    report::PreparedReport prepared;
    if (!prepare(templateBytes, prepared)) {
        return;
    }
    // The preview's edit button opens the designer on copies; nothing it changes reaches GNL_RAPORLAR.
    report::ReportPreview::showModal(std::move(prepared), m_owner, [&](report::ReportPreview& preview) {
        connectDesigner(preview, templateBytes, {&hastaraporu, &imzadoktor}, QDateTime(),
                        [this](const QString& name) { return fetchStoredTemplate(name); });
        // Files saved from the preview are named after the patient and the protocol number.
        if (hastaraporu.recordCount() > 0) {
            const auto field = [this](const char* name) {
                const int index = hastaraporu.fieldIndex(QString::fromLatin1(name));
                return index < 0 ? QString() : hastaraporu.value(0, index).toString().simplified();
            };
            QStringList parts{field("ADISOYADI"), field("H_PROTOKOL")};
            parts.removeAll(QString());
            preview.setFileNameBase(parts.join(u'_').replace(u' ', u'_'));
        }
    });
}

void Tfrmrapor::printAll(const std::vector<Job>& jobs)
{
    report::PreparedReport all;
    QByteArray templateBytes;
    for (size_t i = 0; i < jobs.size(); ++i) {
        openPatientReport(jobs[i].kodu);
        openDoctor(jobs[i].doktorKodu.value_or(0.0));
        if (i == 0) {
            templateBytes = fetchTemplate();
        }
        report::PreparedReport one;
        if (!prepare(templateBytes, one)) {
            return;
        }
        if (i == 0) {
            all.printerName = one.printerName;
            all.copies = one.copies;
        }
        all.warnings << one.warnings;
        std::move(one.pages.begin(), one.pages.end(), std::back_inserter(all.pages));
    }
    if (!jobs.empty()) {
        report::ReportPreview::showModal(std::move(all), m_owner);
    }
}

QString Tfrmrapor::hiddenRowsNotice(const report::PreparedReport& prepared, const report::DataSource& reports)
{
    const int durum = reports.fieldIndex(QStringLiteral("DURUMU_1"));
    const int arsiv = reports.fieldIndex(QStringLiteral("ARSIVDURUM"));
    const int kodu = reports.fieldIndex(QStringLiteral("KODU_1"));
    if (durum < 0 || arsiv < 0) {
        return {};
    }
    QStringList keys;
    for (const auto& [name, records] : prepared.printedRecords) {
        if (!report::sameName(name, reports.name())) {
            continue;
        }
        for (const int record : records) {
            if (record >= reports.recordCount()) {
                continue;
            }
            const bool listed = reports.value(record, durum).toString() == QLatin1String("A") &&
                                reports.value(record, arsiv).toString() == QLatin1String("A");
            if (!listed) {
                keys << (kodu >= 0 ? report::ValueFormat::defaultText(reports.value(record, kodu))
                                   : QString::number(record + 1));
            }
        }
    }
    if (keys.isEmpty()) {
        return {};
    }
    return QStringLiteral("Dikkat: basılan sayfalarda listede gösterilmeyen (arşivlenmiş ya da etkin olmayan) rapor "
                          "var, şablon bunları süzmüyor. Rapor no: ") +
           keys.join(QStringLiteral(", "));
}

void Tfrmrapor::print(double kodu, std::optional<double> doktorKodu)
{
    openPatientReport(kodu);
    openDoctor(doktorKodu.value_or(0.0));
    const QByteArray templateBytes = fetchTemplate();
    showReport(templateBytes);
}

void printReport(Tdm& dm, QWidget* owner, std::optional<double> kodu, std::optional<double> doktorKodu)
{
    if (!kodu) {
        throw Error(QStringLiteral("Rapor Seçiniz!"));
    }
    const auto form = std::make_unique<Tfrmrapor>(dm, owner);
    form->print(*kodu, doktorKodu);
}

void printReports(Tdm& dm, QWidget* owner, const std::vector<Tfrmrapor::Job>& jobs)
{
    const auto form = std::make_unique<Tfrmrapor>(dm, owner);
    form->printAll(jobs);
}

} // namespace ruduzav
