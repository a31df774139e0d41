#pragma once

// A small OV database for the search, delivery and list tests. Institutions 1 and 3 share the web log-in
// sgk / pw1 (3 has a report name of its own, so its rows show the web text); 2 logs in as anadolu with a
// password full of SQL characters. The range 01.06.2016 00:00 - 18.06.2016 23:59 holds:
//
//  report  transaction  patient                inst  when                 state
//  501     1001         Ali Veli               1     05.06.2016 10:00     delivered 07.06.2016 09:30, P1
//  502     1002         Ayşe Işık              1     10.06.2016 14:15     waiting, P2
//  503     1003         İsmail O'Brien         1     18.06.2016 23:59:00  waiting, protocol x'%--
//  505     1005         Zeynep %--             1     01.06.2016 00:00     delivered
//  508     1005         Zeynep %--             1     01.06.2016 00:00     waiting (second report)
//  511     1009         Can Öztürk             3     12.06.2016 08:00     waiting
//  510     1007         Ali Veli               2     05.06.2016 09:00     waiting
// and rows that must never be listed: 504 (18.06.2016 23:59:30), 506 (DURUMU P), 507 (ARSIVDURUM P),
// 509 (31.05.2016 23:59), transaction 1008 without a report, 512 (institution 4, no web log-in).
// The fields the list carries twice differ between transaction and report, so a swap shows: the
// transaction's user is 1 and its doctor 12 with state "K", the report's user 2 and doctor 13 with state "A";
// the requesting doctor is 11.

#include "tests/support/tempdatabase.h"

#include <QVariant>

namespace ruduzav::test {

inline void fillReportFixture(TempDatabase& db)
{
    const QVariant null;
    // One transaction: a sync per insert makes the fixture slow on a busy disk.
    db.side().transaction();
    db.exec(QStringLiteral("INSERT INTO ov.GNL_FIRMATURU (KODU, ADI) VALUES (1, 'Kamu'), (2, 'Özel Sigorta')"));
    const QString firma = QStringLiteral(
        "INSERT INTO ov.GNL_FIRMA (KODU, ADI, SOYADI, DOGUM_TARIHI, CINSIYETI, ANNE_ADI, BABA_ADI, TCKIMLIK_NO, "
        "DOGUM_YERI, CARITUR_KODU, RAPORADI, WEBKULLANICIADI, WEBSIFRESI) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Institutions.
    db.exec(firma, {1, "Sosyal Güvenlik Kurumu", null, null, null, null, null, null, null, 1, null, "sgk", "pw1"});
    db.exec(firma, {2, "Anadolu Sigorta", null, null, null, null, null, null, null, 2, "ANADOLU RAPORU", "anadolu",
                    "an'a%--"});
    db.exec(firma, {3, "SGK İl Müdürlüğü", null, null, null, null, null, null, null, 1, "SGK WEB RAPORU", "sgk",
                    "pw1"});
    db.exec(firma, {4, "Web Erişimi Yok", null, null, null, null, null, null, null, 2, null, null, null});
    // Patients.
    db.exec(firma, {100, "Ali", "Veli", "1970-03-04 00:00:00", "E", "Fatma", "Hasan", 12345678901.0, "Ankara", null,
                    null, null, null});
    db.exec(firma, {101, "Ayşe", "Işık", "1980-01-02 00:00:00", "K", "Emine", "Ömer", 22345678901.0, "İzmir", null,
                    null, null, null});
    db.exec(firma, {102, "İsmail", "O'Brien", null, "E", null, null, null, null, null, null, null, null});
    db.exec(firma, {103, "Zeynep", "%--", null, "K", null, null, null, null, null, null, null, null});
    db.exec(firma, {104, "Can", "Öztürk", null, "E", null, null, null, null, null, null, null, null});

    db.exec(QStringLiteral("INSERT INTO ov.GNL_KULLANICILAR (KODU, KULLANICI_ADI, ADI, SOYADI) VALUES "
                           "(1, 'sekreter', 'Gül', 'Kaya'), (2, 'patolog', 'Ece', 'Tan')"));
    db.exec(QStringLiteral("INSERT INTO ov.HBS_DOKTOR (KODU, ADI, SOYADI, TCKIMLIK_NO, DIPLOMA_NO, TURU) VALUES "
                           "(11, 'Murat', 'Işık', 33345678901, 'D-77', 'U'), (12, 'Şebnem', 'Güçlü', null, null, "
                           "null), (13, 'Deniz', 'Ak', 43345678901, 'D-88', 'U')"));
    db.exec(QStringLiteral("INSERT INTO ov.GNL_KURUMSERVIS (KODU, ADI) VALUES (1, 'Genel Cerrahi'), "
                           "(2, 'Dermatoloji Polk.')"));

    const QString islem = QStringLiteral(
        "INSERT INTO ov.STS_ISLEM (KODU, KULLANICI_KODU, ISLEM_TARIHI, FIRMA_KODU, MALIYIL_KODU, KURUM_KODU, "
        "SIGORTAKURUM_KODU, ISTEMDOKTOR_KODU, DOKTOR_KODU, SERVIS_KODU, POLIKLINIK_KODU, DURUMU, DEFTER_NO, "
        "H_PROTOKOL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    db.exec(islem, {1001, 1, "2016-06-05 10:00:00", 100, 2016, 1, 1, 11, 12, 1, 2, "K", "D-1", "P1"});
    db.exec(islem, {1002, 1, "2016-06-10 14:15:00", 101, 2016, 1, 1, 11, 12, 1, 2, "K", "D-2", "P2"});
    db.exec(islem, {1003, 1, "2016-06-18 23:59:00", 102, 2016, 1, 1, 12, 12, 1, null, "K", "D-3", "x'%--"});
    db.exec(islem, {1004, 1, "2016-06-18 23:59:30", 100, 2016, 1, 1, 11, 12, 1, 2, "K", "D-4", "P4"});
    db.exec(islem, {1005, 1, "2016-06-01 00:00:00", 103, null, null, 1, null, null, null, null, "K", null, "P5"});
    db.exec(islem, {1006, 1, "2016-05-31 23:59:00", 101, 2016, 1, 1, 11, 12, 1, 2, "K", "D-6", "P6"});
    db.exec(islem, {1007, 1, "2016-06-05 09:00:00", 100, 2016, 1, 2, 11, 12, 1, 2, "K", "D-7", "P7"});
    db.exec(islem, {1008, 1, "2016-06-06 09:00:00", 100, 2016, 1, 1, 11, 12, 1, 2, "K", "D-8", "P8"});
    db.exec(islem, {1009, 1, "2016-06-12 08:00:00", 104, 2016, 1, 3, 11, 12, 1, 2, "K", "D-9", "P9"});
    db.exec(islem, {1010, 1, "2016-06-12 08:00:00", 104, 2016, 1, 4, 11, 12, 1, 2, "K", "D-10", "P10"});

    const QString rapor = QStringLiteral(
        "INSERT INTO ov.HBS_RAPOR (KODU, ISLEM_KODU, TARIH, RAPOR, RAPORWEB, KULLANICI_KODU, DOKTOR_KODU, ACIKLAMA, "
        "DURUMU, ARSIVDURUM, IMZADURUMU, TESLIMDURUMU, TESLIMTARIHI, MAKROSKOPI, MIKROSKOPI, TANINOTU) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    auto report = [&](int kodu, int islemKodu, const char* tarih, const QVariant& durumu, const QVariant& arsiv,
                      const QVariant& teslim, const QVariant& teslimTarihi) {
        db.exec(rapor, {kodu, islemKodu, tarih, QStringLiteral("rapor metni %1").arg(kodu),
                        QStringLiteral("web metni %1").arg(kodu), 2, 13, null, durumu, arsiv, "A", teslim,
                        teslimTarihi, "makro", "mikro", "tanı"});
    };
    report(501, 1001, "2016-06-06 11:00:00", "A", "A", "A", "2016-06-07 09:30:00");
    report(502, 1002, "2016-06-11 09:00:00", "A", "A", null, null);
    report(503, 1003, "2016-06-19 08:00:00", "A", "A", null, null);
    report(504, 1004, "2016-06-19 08:00:00", "A", "A", null, null);
    report(505, 1005, "2016-06-02 00:00:00", "A", "A", "A", "2016-06-03 12:00:00");
    report(506, 1005, "2016-06-02 00:00:00", "P", "A", null, null);
    report(507, 1005, "2016-06-02 00:00:00", "A", "P", null, null);
    report(508, 1005, "2016-06-02 00:00:00", "A", "A", null, null);
    report(509, 1006, "2016-06-01 00:00:00", "A", "A", null, null);
    report(510, 1007, "2016-06-06 00:00:00", "A", "A", null, null);
    report(511, 1009, "2016-06-13 00:00:00", "A", "A", null, null);
    report(512, 1010, "2016-06-13 00:00:00", "A", "A", null, null);
    db.side().commit();
}

inline const char* fixtureRangeStart()
{
    return "01.06.2016 00:00";
}

inline const char* fixtureRangeEnd()
{
    return "18.06.2016 23:59";
}

} // namespace ruduzav::test
