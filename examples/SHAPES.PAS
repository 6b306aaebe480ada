program Shapes;

{ Areas of simple shapes. }

function Max(A, B: Integer): Integer;
begin
  if A > B then Max := A else Max := B;
end;

function Area(W, H: Real): Real;
begin
  Area := W * H;
end;

procedure Report(Name: string; Value: Real);
begin
  WriteLn(Name, ': ', Value:8:2);
end;

Procedure DrawBox;
begin
  WriteLn('+--+');
  WriteLn('+--+');
end;

begin
  Report('Box', Area(3, 4));
  DrawBox;
end.
