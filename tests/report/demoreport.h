#pragma once

// The demo's report as the printing form prepares it: the demo template with a patient whose report text
// is the demo's rich text (headings, first-line indents, paragraph spacing, the "Bulgular" table) and a
// pathologist whose signature is a picture in rich text. Compile demo/seeddata.cpp into the test.

#include "demo/seeddata.h"
#include "report/engine/datasource.h"
#include "report/engine/reportengine.h"
#include "tests/support/testsupport.h"

#include <QDateTime>
#include <QFile>

namespace ruduzav::test {

struct DemoReport
{
    report::MemoryDataSource hasta{
        QStringLiteral("hastaraporu"),
        {QStringLiteral("KODU"), QStringLiteral("ADISOYADI"), QStringLiteral("H_PROTOKOL"),
         QStringLiteral("TCKIMLIK_NO"), QStringLiteral("DOGUM_TARIHI"), QStringLiteral("RAPOR"),
         QStringLiteral("MAKROSKOPI"), QStringLiteral("MIKROSKOPI"), QStringLiteral("TANINOTU"),
         QStringLiteral("ANNE_ADI"), QStringLiteral("BABA_ADI"), QStringLiteral("CINSIYETI"),
         QStringLiteral("DEFTER_NO"), QStringLiteral("DOKTORADISOYADI"), QStringLiteral("ISLEM_TARIHI"),
         QStringLiteral("KURUMADI"), QStringLiteral("POLIKLINIK"), QStringLiteral("SERVIS"), QStringLiteral("TARIH"),
         QStringLiteral("ARSIVDURUM"), QStringLiteral("DURUMU_")}};
    report::MemoryDataSource doktor{QStringLiteral("imzadoktor"),
                                    {QStringLiteral("ADISOYADI"), QStringLiteral("DIPLOMA_NO"), QStringLiteral("IMZA")}};

    explicit DemoReport(int blocks = 2)
    {
        demo::ReportText text;
        text.patient = QStringLiteral("Ayşe Gül Çiftçioğlu");
        text.protocol = QStringLiteral("700042");
        text.macroscopy = demo::kMacroscopy.front();
        text.microscopy = demo::kMicroscopy.front();
        text.diagnosis = demo::kDiagnoses.front();
        text.sizeMm = 17;
        text.blocks = blocks;
        text.heading = QStringLiteral("PATOLOJİ RAPORU");
        const QDateTime when(QDate(2024, 5, 6), QTime(9, 15));
        hasta.addRecord({1001.0, QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU"), QStringLiteral("P-2024/00042"),
                         12345678901.0, QDateTime(QDate(1975, 3, 14), QTime(0, 0)),
                         QString::fromLatin1(demo::reportRtf(text)), text.macroscopy, text.microscopy,
                         text.diagnosis, QStringLiteral("Fatma"), QStringLiteral("Mehmet"), QStringLiteral("K"),
                         QStringLiteral("700042"), QStringLiteral("Dr. Şebnem Işık"), when,
                         QStringLiteral("SGK"), QStringLiteral("Genel Cerrahi"), QStringLiteral("Cerrahi"), when,
                         1.0, 1.0});
        const QString doctor = QStringLiteral("Dr. Şebnem Işık");
        doktor.addRecord({doctor, QStringLiteral("DP-77123"),
                          QString::fromLatin1(demo::signatureRtf(doctor, QStringLiteral("Patoloji Uzmanı"),
                                                                 demo::drawSignature(doctor, 7)))});
    }

    std::vector<const report::DataSource*> all() const { return {&hasta, &doktor}; }

    static QByteArray templateBytes()
    {
        QFile file(sourcePath(QStringLiteral("demo/templates/HBS_RAPOR_YAZDIR.fr3")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    report::PreparedReport prepare() const
    {
        report::ReportEngine engine;
        engine.loadFromBytes(templateBytes());
        engine.setDataSources(all());
        engine.setPrintTime(QDateTime(QDate(2024, 5, 6), QTime(14, 30, 5)));
        return engine.prepare();
    }
};

} // namespace ruduzav::test
