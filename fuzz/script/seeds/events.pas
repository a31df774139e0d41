var Toplam: Integer;
    Son: String = 'x';

function Fonk(n: Integer): String;
begin
  Result := IntToStr(n * 2) + Son;
end;

procedure Basla(Sender: TfrxComponent);
begin
  Toplam := 0;
  Set('Durum', '''REVİZE''');
end;

procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
var i: Integer;
begin
  Inc(Toplam);
  for i := 1 to 3 do
    case i of
      1: Memo2.Font.Style := [fsBold];
      2..3: Memo2.Font.Color := clRed;
    end;
  if <liste."ADI"> = '' then MasterData1.Visible := False
  else MasterData1.Height := MasterData1.Height + 2;
end;

procedure Memo1OnAfterData(Sender: TfrxComponent);
begin
  with TfrxMemoView(Sender) do
  begin
    Memo.Add(FormatFloat('#,##0.00', Toplam) + #13#10 + Copy(Text, 1, 3));
    if Engine.FinalPass then Frame.Typ := ftLeft + ftBottom;
  end;
end;

procedure PageFooter1OnBeforePrint(Sender: TfrxComponent);
begin
  try
    Sayfa.Text := Sayfa.Text + ' ' + IIF(Engine.CurY > 100, 'a', 'b');
  except
    ShowMessage('hata');
  end;
end;

begin
  Baslik.Text := UpperCase(Get('Degisken'));
end.
