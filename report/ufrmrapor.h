#pragma once

#include "db/statement.h"
#include "report/engine/datasource.h"
#include "report/engine/reportengine.h"

#include <QObject>
#include <QStringList>
#include <optional>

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

private:
    void openPatientReport(double kodu);
    void openDoctor(double doktorKodu);
    QByteArray fetchTemplate();
    void showReport(const QByteArray& templateBytes);

    Tdm& m_dm;
    QWidget* m_owner;
};

/// The "Raporu" command for the current row of the list: KODU is the transaction key, doktorKodu the
/// transaction's doctor. Throws "Rapor Seçiniz!" without a transaction key. The printing form lives only for
/// this call.
void printReport(Tdm& dm, QWidget* owner, std::optional<double> kodu, std::optional<double> doktorKodu);

} // namespace ruduzav
