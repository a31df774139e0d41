type
  TKisi = record
    Ad: String;
    Yas: Integer;
    Notlar: array[1..3] of Double;
  end;
  TListe = array of TKisi;
var sl, kopya: TStringList;
    kisiler: TListe;
    m: array[0..2, 1..2] of String;
    d: array of array of Integer;
    i: Integer;

procedure Ekle(var hedef: TListe; const ad: String);
begin
  SetLength(hedef, Length(hedef) + 1);
  hedef[High(hedef)].Ad := ad;
  hedef[High(hedef)].Notlar[2] := Length(hedef) * 1.5;
end;

procedure MasterData1OnAfterCalcHeight(Sender: TfrxComponent);
begin
  if sl.IndexOf(<liste."ADI">) >= 0 then MasterData1.Height := MasterData1.Height * 2;
end;

procedure Page1OnManualBuild(Sender: TfrxComponent);
begin
  liste.First;
  while not liste.Eof do begin Engine.ShowBand(MasterData1); liste.Next; end;
  Engine.NewPage;
end;

begin
  sl := TStringList.Create;
  sl.Sorted := True;
  sl.Duplicates := dupIgnore;
  sl.CommaText := 'b,a,"c d",a';
  sl.Values['x'] := '1';
  kopya := TStringList.Create;
  kopya.Assign(sl);
  kopya.AddStrings(sl);
  for i := 0 to kopya.Count - 1 do Ekle(kisiler, kopya[i] + sl.Text);
  m[2, 1] := sl.DelimitedText;
  SetLength(d, 3, 4);
  d[2][3] := Low(d) + High(d[1]);
  kopya.Free;
  FreeAndNil(kopya);
end.
