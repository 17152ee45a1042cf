{ Calls kelvra through the Pascal unit of the host guide (docs/hosts/kelvra.pas)
  and checks what comes back, so that every parameter is seen to arrive
  where the library reads it.
    kelvra_host_check FOLDER   (where the WAV round trip writes) }
program kelvra_host_check;

{$MODE DELPHI}

uses
  Math, SysUtils, kelvra;

var
  passed: Integer = 0;
  failed: Integer = 0;

procedure Check(const what: string; ok: Boolean);
begin
  if ok then
    Inc(passed)
  else
  begin
    Inc(failed);
    WriteLn('FAILED: ', what);
  end;
end;

function Same(const actual, expected: array of SmallInt): Boolean;
var
  i: Integer;
begin
  Result := Length(actual) >= Length(expected);
  for i := 0 to High(expected) do
    if Result and (actual[i] <> expected[i]) then
      Result := False;
end;

const
  ToneExpected: array[0..3] of SmallInt = (0, 707, 1000, 707);
  TriangleExpected: array[0..7] of SmallInt = (-100, -50, 0, 50, 100, 50, 0, -50);
  Right: array[0..3] of SmallInt = (5, -6, 7, -8);

var
  tone: array[0..3] of SmallInt;
  triangle: array[0..7] of SmallInt;
  noise: array[0..0] of SmallInt;
  readLeft, readRight: array[0..3] of SmallInt;
  params: array[0..1] of Single;
  channels, samplerate, frames, status: Int32;
  path: AnsiString;
begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  sinewave(8000, 4, @tone[0], 1000.0, 1000.0, 0.0);
  Check('sinewave', Same(tone, ToneExpected));

  params[0] := 1.0;
  params[1] := 0.0;
  data(3, 8, 8, 100, @params[0], @triangle[0]);
  Check('data triangle', Same(triangle, TriangleExpected));

  params[0] := 0.0;
  data(0, 1, 0, 100, @params[0], @noise[0]);
  Check('data noise, first sample of a thread', noise[0] = 16);

  path := AnsiString(IncludeTrailingPathDelimiter(ParamStr(1)) + 'pascal-host.wav');
  Check('savewav16', savewav16(PAnsiChar(path), 2, 22050, 4, @tone[0], @Right[0]) = 1);
  Check('openwav', openwav(PAnsiChar(path), channels, samplerate, frames, 4, @readLeft[0], @readRight[0]) = 1);
  Check('openwav format', (channels = 2) and (samplerate = 22050) and (frames = 4));
  Check('openwav samples', Same(readLeft, tone) and Same(readRight, Right));
  DeleteFile(string(path));
  Check('openwav of a missing file',
    openwav(PAnsiChar(path), channels, samplerate, frames, 4, @readLeft[0], @readRight[0]) = -1);

  { A quote cannot travel inside the save command: refused before any recording. }
  Check('Recordflie refuses a quote', Recordflie('bad"name.wav', 11025, 512) = 0);
  { Sound calls only report their status here: there may be no device. }
  status := recording(44100, 0, @noise[0]);
  Check('recording status', (status = 0) or ((status >= 3) and (status <= 6)));
  Playfile('no-such-file.wav', 1);
  playmono(1, 8000, 4, @tone[0]);
  playstero(1, 8000, 4, @tone[0], @Right[0]);
  stopplay;

  WriteLn('pascal: ', passed, ' passed, ', failed, ' failed');
  if failed <> 0 then
    Halt(1);
end.
