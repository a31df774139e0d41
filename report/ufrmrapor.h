#pragma once

#include "db/statement.h"
#include "report/engine/datasource.h"
#include "report/engine/reportengine.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace ruduzav {

class Tdm;

/// The printing form: made for one print and never shown itself. It holds the patient-report and doctor
/// queries, the two datasets the templates use ("hastaraporu", "imzadoktor") and the report engine.
class Tfrmrapor : public QObject
{
    Q_OBJECT

public:
    Tfrmrapor(Tdm& dm, QWidget* owner);
    ~Tfrmrapor() override;

    Statement qrhasta;
    Statement qrdoktor;
    report::MemoryDataSource hastaraporu;
    report::MemoryDataSource imzadoktor;
    report::ReportEngine frxReport1;

    static QStringList qrhastaLines();
    static QStringList qrdoktorLines();
    static QStringList hastaraporuFields();
    static QStringList imzadoktorFields();
    /// A notice for the preview when the pages show report rows that the list leaves out (archived or not
    /// active: DURUMU_1 or ARSIVDURUM other than "A"); empty when they show none.
    static QString hiddenRowsNotice(const report::PreparedReport& prepared, const report::DataSource& reports);
    /// The name of the template row in GNL_RAPORLAR.
    static QString templateName() { return QStringLiteral("HBS_RAPOR_YAZDIR"); }

    /// Runs the two queries for the transaction and its doctor (a missing doctor key binds 0), fetches the
    /// template and shows the preview; returns when the preview is closed. Database errors and "Rapor Kaydı
    /// Bulunamadı!" are thrown; errors of loading or preparing the template are shown in the engine's error
    /// box and end the print quietly.
    void print(double kodu, std::optional<double> doktorKodu);

    /// One transaction to print: its key and its doctor.
    struct Job
    {
        double kodu = 0;
        std::optional<double> doktorKodu;
    };
    /// Prints several transactions one after the other into one preview: each runs the two queries and is
    /// laid out on the template (fetched once), its pages follow the previous one's. Errors as print().
    void printAll(const std::vector<Job>& jobs);

private:
    void openPatientReport(double kodu);
    void openDoctor(double doktorKodu);
    QByteArray fetchTemplate();
    /// A template stored in GNL_RAPORLAR under name; nullopt when there is none.
    std::optional<QByteArray> fetchStoredTemplate(const QString& name);
    void showReport(const QByteArray& templateBytes);
    /// Lays the loaded datasets out on the template; engine failures are shown and give false.
    bool prepare(const QByteArray& templateBytes, report::PreparedReport& prepared);

    Tdm& m_dm;
    QWidget* m_owner;
};

/// The "Raporu" command for the current row of the list: KODU is the transaction key, doktorKodu the
/// transaction's doctor. Throws "Rapor Seçiniz!" without a transaction key. The printing form lives only for
/// this call.
void printReport(Tdm& dm, QWidget* owner, std::optional<double> kodu, std::optional<double> doktorKodu);
/// "Raporu" on several rows: every transaction in one preview, in the given order.
void printReports(Tdm& dm, QWidget* owner, const std::vector<Tfrmrapor::Job>& jobs);

} // namespace ruduzav
