// String lists, arrays and records in template scripts: what they hold, their errors and their budgets.
#include "report/script/interpreter.h"
#include "report/script/parser.h"
#include "report/script/values.h"

#include <QTest>

using namespace ruduzav::script;

namespace {

struct Run
{
    Interpreter interpreter;
    QStringList warnings;
    QStringList loadErrors;
    QString error;
    bool ok = false;
    bool stopped = false;

    // Runs the procedure Calis of the unit (the main block first).
    explicit Run(const QString& script, Interpreter::Limits limits = {})
    {
        auto program = std::make_shared<Program>(Parser::parseProgram(script));
        warnings = program->warnings;
        interpreter.setLimits(limits);
        interpreter.load(program, &loadErrors);
        ok = interpreter.runMain(&error) && (!interpreter.hasRoutine(QStringLiteral("Calis")) ||
                                             interpreter.run(QStringLiteral("Calis"), {}, nullptr, &error, &stopped));
    }
    QString global(const char* name) const
    {
        QVariant value;
        return interpreter.global(QLatin1String(name), &value) ? Values::defaultText(value) : QStringLiteral("<yok>");
    }
};

} // namespace

class StructuresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sorted lists follow the user's collation; the clerks' machines are Turkish.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }

    void programs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string list: add, count, strings, text, index of")
            << R"(
var s: String; sl: TStringList; i: Integer;
begin
  sl := TStringList.Create;
  sl.Add('elma'); sl.Add('Armut'); i := sl.Add('kiraz');
  s := IntToStr(sl.Count) + ' ' + IntToStr(i) + ' ' + sl.Strings[1] + ' ' + sl[2] + ' ' +
       IntToStr(sl.IndexOf('ARMUT')) + IntToStr(sl.IndexOf('yok'));
  sl.Delete(0); sl.Insert(0, 'muz');
  sl[1] := 'ayva';
  s := s + '|' + sl.Text + '|' + sl.CommaText;
  sl.Clear;
  s := s + '|' + IntToStr(sl.Count);
  sl.Free;
end.)"
            << "3 2 Armut kiraz 1-1|muz\r\nayva\r\nkiraz\r\n|muz,ayva,kiraz|0";
        QTest::newRow("sorted list: order, duplicates ignored, binary index of")
            << R"(
var s: String; sl: TStringList; i: Integer;
begin
  sl := TStringList.Create;
  sl.Sorted := True;
  sl.Add('Zeytin'); sl.Add('çilek'); sl.Add('armut'); sl.Add('Çilek'); sl.Add('incir'); sl.Add('ılgın');
  for i := 0 to sl.Count - 1 do s := s + sl[i] + ' ';
  s := s + IntToStr(sl.IndexOf('İNCİR')) + ' ' + IntToStr(sl.Count);
  sl.Free;
end.)"
            << "armut çilek ılgın incir Zeytin 3 5";
        QTest::newRow("list text, comma text, names and values, sort")
            << R"(
var s: String; sl, kopya: TStringList;
begin
  sl := TStringList.Create;
  sl.Text := 'b=2' + #13#10 + 'a=1' + #10 + 'c=3';
  s := sl.Names[1] + sl.Values['c'] + sl.ValueFromIndex[0];
  sl.Values['a'] := '9';
  sl.Sort;
  s := s + ' ' + sl.CommaText;
  sl.CommaText := 'x,"y z",,"q""t"';
  kopya := TStringList.Create;
  kopya.Assign(sl);
  kopya.AddStrings(kopya);
  s := s + ' ' + IntToStr(kopya.Count) + ' ' + kopya[1] + '/' + kopya[3];
  kopya.Delimiter := ';';
  s := s + ' ' + kopya.DelimitedText;
  FreeAndNil(kopya);
  if not Assigned(kopya) then s := s + ' nil';
  sl.Free;
end.)"
            << "a32 a=9,b=2,c=3 8 y z/q\"t x;\"y z\";\"\";\"q\"\"t\";x;\"y z\";\"\";\"q\"\"t\" nil";
        QTest::newRow("a list shared by two variables and a list in a procedure") << R"(
var s: String; sl, ayni: TStringList;
procedure Doldur(liste: TStringList; n: Integer);
var i: Integer;
begin
  for i := 1 to n do liste.Add(IntToStr(i));
end;
begin
  sl := TStringList.Create;
  ayni := sl;
  Doldur(ayni, 3);
  s := IntToStr(sl.Count) + sl[2];
  if sl = ayni then s := s + ' aynı';
  sl.Free;
end.)"
                                                                                  << "33 aynı";
        QTest::newRow("static arrays: bounds, Low, High, Length, two dimensions") << R"(
var s: String; a: array[1..5] of Integer; m: array[0..2, 1..3] of String; i, j: Integer;
begin
  for i := Low(a) to High(a) do a[i] := i * i;
  for i := 0 to 2 do for j := 1 to 3 do m[i, j] := IntToStr(i) + IntToStr(j);
  m[2][3] := 'son';
  s := IntToStr(a[5]) + ' ' + IntToStr(Low(a)) + '..' + IntToStr(High(a)) + ' ' + IntToStr(Length(a)) + ' ' +
       m[1, 2] + ' ' + m[2, 3] + ' ' + IntToStr(Length(m[0]));
end.)"
                                                                                  << "25 1..5 5 12 son 3";
        QTest::newRow("dynamic arrays: SetLength keeps what fits, a copy is its own") << R"(
var s: String; d, kopya: array of Integer; t: array of array of String; i: Integer;
begin
  s := IntToStr(Length(d));
  for i := 0 to 9 do begin SetLength(d, Length(d) + 1); d[High(d)] := i; end;
  kopya := d;
  SetLength(d, 3);
  kopya[0] := 100;
  s := s + ' ' + IntToStr(Length(d)) + ' ' + IntToStr(d[2]) + ' ' + IntToStr(kopya[0]) + ' ' + IntToStr(d[0]) +
       ' ' + IntToStr(Length(kopya));
  SetLength(t, 2, 3);
  t[1, 2] := 'x';
  s := s + ' ' + IntToStr(Length(t[1])) + t[1][2];
  d := [7, 8];
  s := s + ' ' + IntToStr(d[1]);
end.)"
                                                                                      << "0 3 2 100 0 10 3x 8";
        QTest::newRow("records: fields, arrays of records, records in records") << R"(
type
  TKisi = record
    Ad: String;
    Yas: Integer;
    Notlar: array[1..2] of Double;
  end;
  TSinif = record Baskan: TKisi; Sayi: Integer; end;
var s: String; k, yedek: TKisi; liste: array of TKisi; sinif: TSinif; i: Integer;
function Yasli(const kisi: TKisi): Boolean;
begin
  Result := kisi.Yas >= 65;
end;
begin
  k.Ad := 'Ayşe'; k.Yas := 70; k.Notlar[2] := 4.5;
  yedek := k;
  k.Yas := 30;
  SetLength(liste, 3);
  for i := 0 to 2 do begin liste[i].Ad := 'K' + IntToStr(i); liste[i].Yas := 60 + i * 5; end;
  sinif.Baskan := yedek;
  sinif.Baskan.Notlar[1] := 1.5;
  s := k.Ad + IntToStr(k.Yas) + ' ' + IntToStr(yedek.Yas) + ' ' + FloatToStr(yedek.Notlar[2]) + ' ' + liste[2].Ad;
  if Yasli(liste[2]) and not Yasli(liste[0]) then s := s + ' yaşlı';
  s := s + ' ' + sinif.Baskan.Ad + FloatToStr(sinif.Baskan.Notlar[1]) + FloatToStr(yedek.Notlar[1]);
end.)"
                                                                                << "Ayşe30 70 4,5 K2 yaşlı Ayşe1,50";
        QTest::newRow("arrays through var parameters and function results") << R"(
type TSayilar = array of Integer;
var s: String; d: TSayilar; i: Integer; st: array[1..3] of Integer;
procedure Ekle(var hedef: TSayilar; x: Integer);
begin
  SetLength(hedef, Length(hedef) + 1);
  hedef[High(hedef)] := x;
end;
function Toplam(const a: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(a) to High(a) do Result := Result + a[i];
end;
function Kareler(n: Integer): TSayilar;
var i: Integer;
begin
  SetLength(Result, n);
  for i := 0 to n - 1 do Result[i] := i * i;
end;
begin
  for i := 1 to 4 do Ekle(d, i);
  for i := 1 to 3 do st[i] := i * 100;
  s := IntToStr(Toplam(d)) + ' ' + IntToStr(Toplam(Kareler(4))) + ' ' + IntToStr(Kareler(3)[2]) + ' ' +
       IntToStr(Toplam(st));
end.)"
                                                                            << "10 14 4 600";
        QTest::newRow("dynamic arrays are shared by assignment; SetLength and Copy give one of its own")
            << R"(
type TKisi = record Ad: String; Puan: array of Integer; end;
var s: String; a, b, c, bos: array of Integer; st, st2: array[0..2] of Integer; k, k2: TKisi;
    v: Variant; i: Integer;
procedure Isaretle(d: array of Integer);
begin
  d[0] := -1;           // a dynamic array passed by value is the caller's array
end;
begin
  a := [1, 2, 3];
  b := a;
  b[0] := 10;            // a sees it
  c := Copy(a);
  c[1] := 20;            // a does not
  s := IntToStr(a[0]) + IntToStr(a[1]) + ' ' + IntToStr(c[0]) + IntToStr(c[1]);
  if a = b then s := s + ' aynı';
  if a <> c then s := s + ' ayrı';
  SetLength(b, 3);       // b gets elements of its own, same length
  b[2] := 30;
  s := s + ' ' + IntToStr(a[2]) + IntToStr(b[2]);
  Isaretle(a);
  s := s + ' ' + IntToStr(a[0]);
  c := Copy(a, 1, 5);
  s := s + ' ' + IntToStr(Length(c)) + IntToStr(c[0]) + IntToStr(Length(Copy(a, 7))) + IntToStr(Length(Copy(bos)));
  st[0] := 1; st2 := st; st2[0] := 2;   // static arrays copy
  k.Ad := 'x'; SetLength(k.Puan, 1); k.Puan[0] := 5;
  k2 := k; k2.Ad := 'y'; k2.Puan[0] := 6;   // a record copies; the dynamic array in it is still shared
  s := s + ' ' + IntToStr(st[0]) + IntToStr(st2[0]) + ' ' + k.Ad + IntToStr(k.Puan[0]) + k2.Ad;
  v := a;                 // a Variant holds a copy
  a[1] := 99;
  s := s + ' ' + IntToStr(v[1]);
  for i := 0 to 2 do a[i] := 0;
  s := s + ' ' + IntToStr(b[0]);
end.)"
            << "102 1020 aynı ayrı 330 -1 2200 12 x6y 2 10";
        QTest::newRow("with on records: fields written where the record is held, nested, innermost first")
            << R"(
type
  TAdres = record Il: String; Kod: Integer; end;
  TKisi = record Ad: String; Yas: Integer; Adres: TAdres; end;
var s: String; k: TKisi; liste: array of TKisi; i, Yas: Integer; Ad: String;
function Yeni(const ad: String): TKisi;
begin
  Result.Ad := ad;
  Result.Yas := 1;
end;
begin
  Ad := 'global'; Yas := -1;
  with k do begin
    Ad := 'Ayşe'; Yas := 70;
    with Adres do begin Il := 'Van'; Kod := 65; end;
    Adres.Kod := Adres.Kod + 1;
  end;
  SetLength(liste, 3);
  for i := 0 to 2 do
    with liste[i], Adres do begin
      Ad := 'K' + IntToStr(i); Il := 'İl' + IntToStr(i); Kod := i * 10;
      Yas := Length(Ad) + i;
    end;
  i := 0;
  with liste[i] do begin
    i := 2;          // the element opened stays the one the with named
    Ad := Ad + '*';
  end;
  with Yeni('geçici') do s := Ad + IntToStr(Yas) + ' ';
  s := s + k.Ad + IntToStr(k.Yas) + ' ' + k.Adres.Il + IntToStr(k.Adres.Kod) + ' ' + Ad + IntToStr(Yas) + ' ' +
       liste[0].Ad + liste[2].Adres.Il + IntToStr(liste[2].Adres.Kod) + IntToStr(liste[1].Yas);
end.)"
            << "geçici1 Ayşe70 Van66 global-1 K0*İl2203";
        QTest::newRow("with on a string list: properties, methods, Find with its index")
            << R"(
var s: String; sl: TStringList; i: Integer; Count: Integer;
begin
  Count := 99;
  sl := TStringList.Create;
  with sl do begin
    Sorted := True;
    Add('kiraz'); Add('elma'); Add('armut');
    if Find('elma', i) then s := 'elma ' + IntToStr(i);
    if not Find('dut', i) then s := s + ' dut ' + IntToStr(i);
    s := s + ' ' + IntToStr(Count) + ' ' + Strings[0] + ' ' + CommaText;
    Sorted := False;
    Delete(0);
    Insert(0, 'ayva');
    Values['x'] := '5';
    s := s + ' ' + Text;
    Clear;
    s := s + IntToStr(Count);
  end;
  s := s + ' ' + IntToStr(Count);
  sl.Free;
end.)"
            << "elma 1 dut 1 3 armut armut,elma,kiraz ayva\r\nelma\r\nkiraz\r\nx=5\r\n0 99";
        QTest::newRow("string list objects: AddObject, Objects[], kept through sort and delete")
            << R"(
var s: String; sl, alt: TStringList; i: Integer;
begin
  sl := TStringList.Create;
  alt := TStringList.Create;
  alt.Add('içeride');
  sl.AddObject('üç', TObject(3));
  sl.AddObject('bir', TObject(1));
  sl.Add('nesnesiz');
  sl.AddObject('liste', alt);
  sl.InsertObject(0, 'iki', TObject(2));
  sl.Sort;
  for i := 0 to sl.Count - 1 do
    if Assigned(sl.Objects[i]) and (sl[i] <> 'liste') then s := s + sl[i] + '=' + IntToStr(Integer(sl.Objects[i])) + ' ';
  sl.Delete(0);
  s := s + IntToStr(Integer(sl.Objects[0])) + ' ' + TStringList(sl.Objects[sl.IndexOf('liste')]).Strings[0];
  sl.Objects[0] := nil;
  s := s + ' ' + IntToStr(sl.IndexOfObject(alt)) + ' ' + IntToStr(sl.IndexOfObject(TObject(3)));
  alt.Free;
  if not Assigned(sl.Objects[sl.IndexOf('liste')]) then s := s + ' serbest';
  sl.Sorted := True;
  if sl.Find('nesnesiz', i) then s := s + ' ' + IntToStr(i);
  sl.Free;
end.)"
            << "bir=1 iki=2 üç=3 2 içeride 1 3 serbest 2";
    }
    void programs()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Run run(script);
        QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join(u'\n')));
        QVERIFY2(run.loadErrors.isEmpty(), qPrintable(run.loadErrors.join(u'\n')));
        QVERIFY2(run.ok, qPrintable(run.error));
        QCOMPARE(run.global("s"), expected);
        // What the lists held is given back when they are freed or no longer named.
        QVERIFY2(run.interpreter.heldBytes() < 4096, qPrintable(QString::number(run.interpreter.heldBytes())));
    }

    // Misuse stops the procedure with a reason a template author understands.
    void failures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("array index below the low bound")
            << "var a: array[1..3] of Integer;\nbegin\n  a[0] := 1;\nend;"
            << "Betik hatası: Calis, satır 4: dizi dizini sınır dışında: 0";
        QTest::newRow("reading past a dynamic array")
            << "var d: array of String; s: String;\nbegin\n  SetLength(d, 2);\n  s := d[2];\nend;"
            << "Betik hatası: Calis, satır 5: dizi dizini sınır dışında: 2";
        QTest::newRow("list index") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Delete(0);\nend;"
                                    << "Betik hatası: Calis, satır 5: liste dizini sınır dışında (0)";
        QTest::newRow("insert into a sorted list") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  "
                                                      "sl.Sorted := True;\n  sl.Insert(0, 'a');\nend;"
                                                   << "Betik hatası: Calis, satır 6: sıralı listeye Insert yapılamaz";
        QTest::newRow("duplicates refused")
            << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Sorted := True;\n"
               "  sl.Duplicates := dupError;\n  sl.Add('a');\n  sl.Add('A');\nend;"
            << "Betik hatası: Calis, satır 8: listede aynı satır var: A";
        QTest::newRow("a freed list") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n"
                                         "  sl.Add('a');\nend;"
                                      << "Betik hatası: Calis, satır 6: liste serbest bırakılmış";
        QTest::newRow("files stay out of reach")
            << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.LoadFromFile('/etc/passwd');\nend;"
            << "Betik hatası: Calis, satır 5: betikler dosyalara erişemez";
        QTest::newRow("unknown record field") << "type T = record a: Integer; end;\nvar r: T;\nbegin\n  r.b := 1;\nend;"
                                              << "Betik hatası: Calis, satır 5: bilinmeyen alan: b";
        QTest::newRow("a number is no array") << "var d: array of Integer;\nbegin\n  d := 5;\nend;"
                                              << "Betik hatası: Calis, satır 4: d: dizi bekleniyordu";
        QTest::newRow("SetLength on a static array")
            << "var a: array[0..1] of Integer;\nbegin\n  SetLength(a, 5);\nend;"
            << "Betik hatası: Calis, satır 4: SetLength yalnız dinamik dizilerde kullanılır";
        QTest::newRow("a list is no text") << "var sl: TStringList; s: String;\nbegin\n  sl := TStringList.Create;\n"
                                              "  s := 'a' + sl;\nend;"
                                           << "Betik hatası: Calis, satır 5: dizi, kayıt ya da liste metne çevrilemez";
        QTest::newRow("an array of arrays cannot hold itself")
            << "var t: array of array of Integer;\nbegin\n  SetLength(t, 1, 1);\n  t[0] := t;\nend;"
            << "Betik hatası: Calis, satır 5: dizi türü uyuşmuyor";
        QTest::newRow("arrays nested in Variants without end")
            << "var a: array of Variant;\nbegin\n  SetLength(a, 1);\n  while True do\n    a[0] := a;\nend;"
            << "Betik hatası: Calis, satır 6: iç içe dizi ya da kayıt çok derin";
        QTest::newRow("records nested in Variants without end")
            << "type T = record sonraki: Variant; end;\nvar r: T;\nbegin\n  while True do\n    r.sonraki := r;\nend;"
            << "Betik hatası: Calis, satır 6: iç içe dizi ya da kayıt çok derin";
        QTest::newRow("with on nil") << "var sl: TStringList;\nbegin\n  with sl do\n    Add('a');\nend;"
                                     << "Betik hatası: Calis, satır 4: with: nesne atanmamış (nil)";
        QTest::newRow("with on a number") << "var n: Integer;\nbegin\n  with n do\n    n := 1;\nend;"
                                          << "Betik hatası: Calis, satır 4: with: nesne ya da kayıt bekleniyordu";
        QTest::newRow("with on a freed list") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n"
                                                 "  sl.Free;\n  with sl do\n    Add('a');\nend;"
                                              << "Betik hatası: Calis, satır 7: liste serbest bırakılmış";
        QTest::newRow("with on an element that is gone")
            << "type T = record a: Integer; end;\nvar d: array of T;\nbegin\n  SetLength(d, 2);\n"
               "  with d[1] do begin\n    SetLength(d, 1);\n    a := 5;\n  end;\nend;"
            << "Betik hatası: Calis, satır 8: dizi dizini sınır dışında: 1";
        QTest::newRow("with on a constant record")
            << "type T = record a: Integer; end;\nconst c: Integer = 1;\nvar r: T;\nbegin\n  with r do\n"
               "    c := 2;\nend;"
            << "Betik hatası: Calis, satır 7: sabite atama yapılamaz: c";
        QTest::newRow("a line's object must be an object")
            << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.AddObject('a', 'metin');\nend;"
            << "Betik hatası: Calis, satır 5: satıra yalnız nesne ya da sayı bağlanabilir";
    }
    void failures()
    {
        QFETCH(QString, body);
        QFETCH(QString, message);
        Run run(QStringLiteral("procedure Calis;\n") + body + QStringLiteral("\nbegin end."));
        QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join(u'\n')));
        QVERIFY(!run.ok);
        QCOMPARE(run.error, message);
        QVERIFY(!run.stopped);
    }

    // Lists and arrays that grow without end are stopped by the byte budget, not by the machine's memory; so
    // are arrays declared too large and work over long lists that would outlast the time budget.
    void growthIsBounded_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        const QString memory = QStringLiteral("betiğin bellek sınırı (1 MB) aşıldı");
        QTest::newRow("list growing without end")
            << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  while True do\n    sl.Add('satır');\nend;"
            << "Betik durduruldu: Calis, satır 6: " + memory;
        QTest::newRow("sorted list growing") << "var sl: TStringList; i: Integer;\nbegin\n  sl := TStringList.Create;\n"
                                                "  sl.Sorted := True;\n  for i := 1 to 1000000 do\n"
                                                "    sl.Add(IntToStr(i));\nend;"
                                             << "Betik durduruldu: Calis, satır 7: " + memory;
        QTest::newRow("lists made and dropped are given back, lists kept are not")
            << "var sl: TStringList; tut: array of TStringList; i: Integer;\nbegin\n"
               "  for i := 1 to 1000 do begin sl := TStringList.Create; sl.Add('x'); end;\n"
               "  while True do begin\n    SetLength(tut, Length(tut) + 1);\n"
               "    tut[High(tut)] := TStringList.Create;\n  end;\nend;"
            << "Betik durduruldu: Calis, satır 7: " + memory;
        QTest::newRow("list text doubling") << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n"
                                               "  sl.Add('abcdefgh');\n  while True do\n    sl.AddStrings(sl);\nend;"
                                            << "Betik durduruldu: Calis, satır 7: " + memory;
        QTest::newRow("array appended without end")
            << "var d: array of String;\nbegin\n  while True do begin\n    SetLength(d, Length(d) + 1);\n"
               "    d[High(d)] := 'eleman';\n  end;\nend;"
            << "Betik durduruldu: Calis, satır 5: " + memory;
        QTest::newRow("one huge SetLength") << "var d: array of Integer;\nbegin\n  SetLength(d, 2000000000);\nend;"
                                            << "Betik durduruldu: Calis, satır 4: " + memory;
        QTest::newRow("huge two-dimensional SetLength")
            << "var d: array of array of Integer;\nbegin\n  SetLength(d, 40000, 40000);\nend;"
            << "Betik durduruldu: Calis, satır 4: " + memory;
        QTest::newRow("huge local static array") << "var a: array[0..100000000] of Integer;\nbegin\n  a[0] := 1;\nend;"
                                                 << "Betik durduruldu: Calis, satır 2: " + memory;
        QTest::newRow("records piling up") << "type T = record a, b, c: String; end;\nvar d: array of T; r: T;\n"
                                              "begin\n  r.a := 'abc';\n  while True do begin\n"
                                              "    SetLength(d, Length(d) + 1);\n    d[High(d)] := r;\n  end;\nend;"
                                           << "Betik durduruldu: Calis, satır 7: " + memory;
        QTest::newRow("index of over a long list, again and again")
            << "var sl: TStringList; i: Integer;\nbegin\n  sl := TStringList.Create;\n"
               "  for i := 1 to 20000 do sl.Add('');\n  while True do\n    sl.IndexOf('yok');\nend;"
            << "Betik durduruldu: Calis, satır 7: adım sınırı aşıldı";
        QTest::newRow("a list holding itself as its object, over and over")
            << "var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  while True do\n"
               "    sl.AddObject('x', sl);\nend;"
            << "Betik durduruldu: Calis, satır 6: " + memory;
    }
    void growthIsBounded()
    {
        QFETCH(QString, body);
        QFETCH(QString, message);
        Interpreter::Limits limits;
        limits.bytes = 1 << 20;
        limits.steps = 2000000;
        QElapsedTimer clock;
        clock.start();
        Run run(QStringLiteral("procedure Calis;\n") + body + QStringLiteral("\nbegin end."), limits);
        QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join(u'\n')));
        QVERIFY(!run.ok);
        QCOMPARE(run.error, message);
        QVERIFY(run.stopped);
        QVERIFY2(clock.elapsed() < 10000, "a budget stopped the run late");
    }

    // Deeply nested with statements: as deep as the reader takes them they run, each name found in the
    // innermost record that has it; deeper ones leave the procedure out with a warning, and nothing crashes.
    void deepWiths()
    {
        const QString unit = QStringLiteral("type T = record a, b: Integer; end;\nvar r, q: T; s: String;\n"
                                            "procedure Calis;\nbegin\n%1  begin a := a + 1; b := 7; end;\nend;\n"
                                            "begin end.");
        Run deep(unit.arg(QStringLiteral("  with r, q do\n").repeated(45)));
        QVERIFY2(deep.warnings.isEmpty(), qPrintable(deep.warnings.join(u'\n')));
        QVERIFY2(deep.ok, qPrintable(deep.error));
        QVariant q;
        QVERIFY(deep.interpreter.global(QStringLiteral("q"), &q));
        QCOMPARE(static_cast<const RecordValue*>(q.constData())->fields.value(0).toLongLong(), 1);
        QCOMPARE(static_cast<const RecordValue*>(q.constData())->fields.value(1).toLongLong(), 7);

        Run tooDeep(unit.arg(QStringLiteral("  with r do\n").repeated(5000)));
        QCOMPARE(tooDeep.warnings.size(), 1);
        QVERIFY2(tooDeep.warnings.first().contains(QStringLiteral("iç içe yapı çok derin; Calis atlandı")),
                 qPrintable(tooDeep.warnings.first()));
    }

    // A global too large for the budget is named when the unit loads; the rest of the unit still runs.
    void hugeGlobalIsNamed()
    {
        Interpreter::Limits limits;
        limits.bytes = 1 << 20;
        Run run(QStringLiteral("var a: array[1..10000000] of Integer; n: Integer;\nbegin\n  n := 5;\nend."), limits);
        QVERIFY2(run.ok, qPrintable(run.error));
        QCOMPARE(run.global("n"), QStringLiteral("5"));
        QCOMPARE(run.loadErrors, QStringList{QStringLiteral("Betik satır 1: a: betiğin bellek sınırı (1 MB) aşıldı")});
    }
};

QTEST_GUILESS_MAIN(StructuresTest)
#include "structures_test.moc"
