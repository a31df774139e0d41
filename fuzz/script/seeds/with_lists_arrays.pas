type
  TAdres = record Il: String; Kod: Integer; end;
  TKisi = record Ad: String; Yas: Integer; Adres: TAdres; Puan: array of Integer; end;
var sl, alt: TStringList;
    kisiler, ayni: array of TKisi;
    a, b, c: array of Integer;
    v: Variant;
    st: array[1..3] of Integer;
    k: TKisi;
    i: Integer;

function Yeni(const ad: String): TKisi;
begin
  Result.Ad := ad;
  SetLength(Result.Puan, 2);
end;

procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
var Yas: Integer;
begin
  Yas := 0;
  with k, Adres do begin Ad := <liste."ADI">; Il := 'Van'; Inc(Kod); Yas := Yas + 1; end;
  with Memo1, Font do begin Text := k.Ad; Style := [fsBold]; end;
  with MasterData1 do Height := Height + 1;
  with sl do if Find(k.Ad, i) then Objects[i] := TObject(Integer(Objects[i]) + 1) else AddObject(k.Ad, TObject(1));
end;

begin
  sl := TStringList.Create;
  sl.Sorted := True;
  alt := TStringList.Create;
  sl.AddObject('alt', alt);
  sl.AddObject('self', sl);
  alt.InsertObject(0, 'x', TObject(5));
  i := sl.IndexOfObject(alt);
  a := [1, 2, 3];
  b := a;
  b[0] := 9;
  c := Copy(a, 1, 2);
  SetLength(b, 5);
  v := a;
  a[1] := v[0];
  SetLength(kisiler, 2);
  kisiler[1] := Yeni('z');
  ayni := kisiler;
  with kisiler[1] do begin Puan[1] := 4; SetLength(Puan, 3); end;
  with Yeni('geçici') do sl.Add(Ad);
  st[1] := High(c) + Low(st);
  k := kisiler[1];
  k.Puan[0] := 7;
  sl.Values['x'] := sl.Names[0];
  sl.Delete(0);
  sl.Clear;
  alt.Free;
end.
