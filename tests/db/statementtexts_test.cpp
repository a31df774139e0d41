// Every statement the program sends, compared with its text written out here: a changed join, column or
// parameter name fails, whatever the program's own lists say.

#include "db/delivery.h"
#include "db/search.h"
#include "db/udm.h"
#include "report/ufrmrapor.h"

#include <QTest>

using namespace ruduzav;

namespace {

// The search statement's select list, tables and fixed conditions (lines 0 to 19).
const QStringList SearchHead{
    QStringLiteral("SELECT pr.kodu,ds.adi,ds.soyadi,ds.adi||' '||ds.soyadi adisoyadi,ds.dogum_tarihi, ds.cinsiyeti,  "
                   "ds.anne_adi,"),
    QStringLiteral("       ds.baba_adi, ds.tckimlik_no, ds.dogum_yeri,  pr.kullanici_kodu,pr.defter_no,"),
    QStringLiteral("       pr.islem_tarihi, pr.firma_kodu, pr.maliyil_kodu, pr.kurum_kodu,pr.SIGORTAKURUM_KODU,"),
    QStringLiteral("       kl.KULLANICI_ADI,kl.ADI||' '||kl.SOYADI kullaniciadisoyadi,kt.ADI kurumturu,kr.raporadi,"),
    QStringLiteral("       kr.adi kurumadi,dr.adi||' '||dr.soyadi doktoradisoyadi,dr.DIPLOMA_NO,dr.TCKIMLIK_NO doktortcno,"),
    QStringLiteral("       ks.ADI servis,pr.DURUMU,pr.SERVIS_KODU,pr.DOKTOR_KODU,pr.POLIKLINIK_KODU,kp.ADI poliklinik,"
                   "rp.IMZADURUMU,"),
    QStringLiteral("       rp.kodu raporkodu, rp.islem_kodu, rp.tarih, rp.rapor, rp.kullanici_kodu,rp.TESLIMDURUMU,"
                   "rp.TESLIMTARIHI,"),
    QStringLiteral("       rp.doktor_kodu,rp.aciklama,rp.durumu,rp.arsivdurum,pr.H_PROTOKOL,rp.raporweb"),
    QStringLiteral("FROM  ov.sts_islem pr "),
    QStringLiteral("left outer join ov.gnl_firma ds on ds.kodu = pr.firma_kodu"),
    QStringLiteral("left outer join ov.gnl_firma kr on kr.kodu = pr.SIGORTAKURUM_KODU"),
    QStringLiteral("left outer join ov.gnl_firmaturu kt on kt.KODU = kr.CARITUR_KODU"),
    QStringLiteral("left outer join ov.gnl_kullanicilar kl on kl.KODU=pr.KULLANICI_KODU"),
    QStringLiteral("left outer join ov.hbs_doktor dr on dr.KODU=pr.ISTEMDOKTOR_KODU"),
    QStringLiteral("left outer join ov.gnl_kurumservis ks on ks.KODU=pr.SERVIS_KODU"),
    QStringLiteral("left outer join ov.gnl_kurumservis kp on kp.kodu=pr.POLIKLINIK_KODU"),
    QStringLiteral("left outer join ov.hbs_rapor rp on RP.ISLEM_KODU=PR.KODU"),
    QStringLiteral("where pr.sigortakurum_kodu in (select kodu from ov.gnl_firma where webkullaniciadi=:hsno) "),
    QStringLiteral("and rp.durumu='A' and rp.arsivdurum='A'"),
    QStringLiteral("and kr.websifresi=:wsif"),
};

} // namespace

// Each slot compares one statement's lines, or its field list, with text spelled out in this file,
// so any edit to a join, column, alias or parameter name makes a comparison fail.
class StatementTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the search statement before any search has run: 20 fixed head lines, 13 empty lines,
    // then the order clause, 34 lines in all (20 + 13 + 1).
    void searchStatementAtRest()
    {
        const QStringList lines = searchStatementLines();
        // QCOMPARE returns from the slot on failure, so the mid() and at(33) checks below only run
        // once the list is known to hold 34 lines.
        QCOMPARE(lines.size(), 34);
        QCOMPARE(lines.mid(0, 20), SearchHead);
        // The five filter slots and the eight spare lines are empty until a search writes them.
        QCOMPARE(lines.mid(20, 13), QStringList(13, QString()));
        // The last line sorts by the ds alias's first name, then surname.
        QCOMPARE(lines.at(33), QStringLiteral("order by DS.ADI,DS.SOYADI"));
    }

    // The printing statements and the field lists they must produce, in select-list order.
    void printingStatements()
    {
        // Unlike the search list, rp.kodu has no alias here. IMZADURUMU, the TESLIM columns and
        // rp.raporweb are left out, and MAKROSKOPI, MIKROSKOPI and TANINOTU are added.
        QStringList expected{
            QStringLiteral("SELECT pr.kodu,ds.adi,ds.soyadi,ds.adi||' '||ds.soyadi adisoyadi,ds.dogum_tarihi, "
                           "ds.cinsiyeti,  ds.anne_adi,"),
            QStringLiteral("       ds.baba_adi, ds.tckimlik_no, ds.dogum_yeri,  pr.kullanici_kodu,pr.defter_no,"),
            QStringLiteral("       pr.islem_tarihi, pr.firma_kodu, pr.maliyil_kodu, pr.kurum_kodu,pr.SIGORTAKURUM_KODU,"),
            QStringLiteral("       kl.KULLANICI_ADI,kl.ADI||' '||kl.SOYADI kullaniciadisoyadi,kt.ADI kurumturu,"),
            QStringLiteral("       kr.adi kurumadi,dr.adi||' '||dr.soyadi doktoradisoyadi,dr.DIPLOMA_NO,"
                           "dr.TCKIMLIK_NO doktortcno,"),
            QStringLiteral("       ks.ADI servis,pr.DURUMU,pr.SERVIS_KODU,pr.DOKTOR_KODU,pr.POLIKLINIK_KODU,"
                           "kp.ADI poliklinik,"),
            QStringLiteral("       rp.kodu, rp.islem_kodu, rp.tarih, rp.rapor, rp.kullanici_kodu,"),
            QStringLiteral("       rp.doktor_kodu,rp.aciklama,rp.durumu,rp.arsivdurum,pr.H_PROTOKOL,rp.MAKROSKOPI,"
                           "rp.MIKROSKOPI,rp.TANINOTU "),
        };
        // The tables are those of the search.
        expected += SearchHead.mid(8, 9);
        // SearchHead.mid(8, 9) covers indices 8 to 16, the FROM line and its eight joins. It stops
        // before the search's three where lines (17 to 19), which this single-key condition
        // replaces.
        expected << QStringLiteral("where pr.kodu=:kd");
        QCOMPARE(Tfrmrapor::qrhastaLines(), expected);

        // The doctor statement fetches one doctor row by the same :kd parameter name, including
        // the imza column.
        QCOMPARE(Tfrmrapor::qrdoktorLines(),
                 (QStringList{QStringLiteral("SELECT dr.kodu, dr.adi, dr.soyadi, dr.tckimlik_no, "
                                             "dr.diploma_no,dr.adi||' '||dr.soyadi adisoyadi,dr.turu,dr.imza"),
                              QStringLiteral("  FROM ov.hbs_doktor dr"), QStringLiteral("where dr.kodu=:kd")}));

        // Repeated rp column names get a "_1" suffix (KODU_1, KULLANICI_KODU_1, DOKTOR_KODU_1,
        // DURUMU_1) because the pr columns of the same name come first in the select list. Aliases
        // appear in upper case.
        const QStringList fields{
            "KODU",          "ADI",          "SOYADI",      "ADISOYADI",        "DOGUM_TARIHI",    "CINSIYETI",
            "ANNE_ADI",      "BABA_ADI",     "TCKIMLIK_NO", "DOGUM_YERI",       "KULLANICI_KODU",  "DEFTER_NO",
            "ISLEM_TARIHI",  "FIRMA_KODU",   "MALIYIL_KODU", "KURUM_KODU",      "SIGORTAKURUM_KODU", "KULLANICI_ADI",
            "KULLANICIADISOYADI", "KURUMTURU", "KURUMADI",  "DOKTORADISOYADI",  "DIPLOMA_NO",      "DOKTORTCNO",
            "SERVIS",        "DURUMU",       "SERVIS_KODU", "DOKTOR_KODU",      "POLIKLINIK_KODU", "POLIKLINIK",
            "KODU_1",        "ISLEM_KODU",   "TARIH",       "RAPOR",            "KULLANICI_KODU_1", "DOKTOR_KODU_1",
            "ACIKLAMA",      "DURUMU_1",     "ARSIVDURUM",  "H_PROTOKOL",       "MAKROSKOPI",      "MIKROSKOPI",
            "TANINOTU"};
        QCOMPARE(Tfrmrapor::hastaraporuFields(), fields);
        // The doctor fields follow the doctor select list, with the alias adisoyadi as ADISOYADI.
        QCOMPARE(Tfrmrapor::imzadoktorFields(),
                 (QStringList{"KODU", "ADI", "SOYADI", "TCKIMLIK_NO", "DIPLOMA_NO", "ADISOYADI", "TURU", "IMZA"}));
    }

    void dataModuleStatements()
    {
        // Constructing dm is all that is needed: its statements' lines are compared without any
        // query being run.
        Tdm dm;
        // A single-line statement, compared word for word.
        QCOMPARE(dm.qrrole.lines(), QStringList{QStringLiteral("set role rl_ov identified by pelvok")});
        // Reads the server's current date and time through dual, as column tarih.
        QCOMPARE(dm.qrzaman.lines(), QStringList{QStringLiteral("select sysdate tarih from dual")});
        // "where 1=1" is always true, so the statement as stored applies no filter to the join.
        QStringList templateLines{QStringLiteral("SELECT rp.adi, rp.rapor, rp.bolum_kodu, rp.aciklama, bl.adi bolumadi"),
                                  QStringLiteral("FROM ov.gnl_raporlar rp "),
                                  QStringLiteral("left outer JOIN ov.gnl_bolumler bl ON (bl.kodu = rp.bolum_kodu)"),
                                  QStringLiteral("where 1=1")};
        // Eight empty lines follow the head, then a final "--" line: 4 + 8 + 1 = 13 lines.
        templateLines += QStringList(8, QString());
        // "--" starts an SQL line comment, so this last line adds nothing to what the server
        // executes.
        templateLines << QStringLiteral("--");
        QCOMPARE(dm.qrrapor.lines(), templateLines);
    }

    void deliveryUpdate()
    {
        // The update sets the delivery flag and date on the one report row chosen by :raporkodu.
        // Parameter names are compared exactly, case included.
        QCOMPARE(deliveryUpdateLines(),
                 (QStringList{QStringLiteral("UPDATE OV.HBS_RAPOR"), QStringLiteral("SET"),
                              QStringLiteral("  TESLIMDURUMU = :TESLIMDURUMU, TESLIMTARIHI = :TESLIMTARIHI"),
                              QStringLiteral("WHERE"), QStringLiteral("  KODU = :raporkodu")}));
    }
};

// QTEST_MAIN creates the application object and runs every private slot in the order it is
// declared.
QTEST_MAIN(StatementTextsTest)
#include "statementtexts_test.moc"
