procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
var s: String; n: Integer;
begin
  s := '';
  n := 0;
  repeat
    s := s + Chr(65 + n mod 26);
    n := n + 1;
    if n > 50 then break;
  until False;
  while n > 0 do begin n := n div 2; continue; end;
  Memo1.Text := s + FormatMaskText('000 000 00 00;0;_', '5321234567');
end;

function Derin(n: Integer): Integer;
begin
  if n <= 0 then Result := 0 else Result := Derin(n - 1) + 1;
end;

begin
  ShowMessage(IntToStr(Derin(10)) + DateToStr(EncodeDate(2024, 2, 29)));
end.
