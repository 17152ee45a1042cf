{ tone.pas: a whole host program over the unit kelvra.pas. It writes one
  second of 440 Hz, plays it once and waits for it: the sound plays in the
  background and ends with the process. Free Pascal finds the unit through
  -Fu and, on Linux, libkelvra.so through -Fl:
    Linux:   fpc -Fudocs/hosts -Fl/usr/local/lib tone.pas
    Windows: fpc -Fudocs\hosts tone.pas   (kelvra.dll of its bitness beside tone.exe) }
program tone;

uses
  kelvra, Math, SysUtils;

var
  samples: array[0..22049] of SmallInt;
begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  sinewave(22050, Length(samples), @samples[0], 440.0, 8000.0, 0.0);
  if savewav16('tone.wav', 1, 22050, Length(samples), @samples[0], @samples[0]) <> 1 then
  begin
    WriteLn('tone.wav cannot be written');
    Halt(1);
  end;
  if Playfile('tone.wav', 1) = 0 then
    WriteLn('no sound device, or the sound service refused')
  else
  begin
    Sleep(1100); { the second of sound, and a margin }
    stopplay;
    WriteLn('played tone.wav');
  end;
end.
