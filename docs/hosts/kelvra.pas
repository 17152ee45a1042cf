{ kelvra's ten functions for Delphi and Free Pascal. On Windows the unit
  binds kelvra.dll (the x86 DLL in a 32-bit program, the x64 DLL in a
  64-bit one); with Free Pascal on Linux, libkelvra.so. Sample buffers are
  arrays of SmallInt of at least the counts given, passed by their first
  element (@buffer[0]); paths are 8-bit strings in the ANSI code page.
  The library computes with floating-point exceptions masked, as C
  programs run; Delphi and Free Pascal unmask some, so call
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow,
  exUnderflow, exPrecision]) (unit Math) before calling it. }
unit kelvra;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
  KelvraLibrary = {$IFDEF MSWINDOWS}'kelvra.dll'{$ELSE}'kelvra'{$ENDIF};

function openwav(filename: PAnsiChar; out channels, samplerate, frames: Int32; maxframes: Int32;
  left, right: PSmallInt): Int32; stdcall; external KelvraLibrary name 'openwav';
function savewav16(filename: PAnsiChar; channels, samplerate, frames: Int32;
  left, right: PSmallInt): Int32; stdcall; external KelvraLibrary name 'savewav16';
function stopplay: Int32; stdcall; external KelvraLibrary name 'stopplay';
function Playfile(filename: PAnsiChar; mode: Int32): Int32; stdcall; external KelvraLibrary name 'Playfile';
function playmono(mode, samplerate, frames: Int32; left: PSmallInt): Int32; stdcall;
  external KelvraLibrary name 'playmono';
function playstero(mode, samplerate, frames: Int32; left, right: PSmallInt): Int32; stdcall;
  external KelvraLibrary name 'playstero';
function recording(samplerate, count: Int32; buffer: PSmallInt): Int32; stdcall;
  external KelvraLibrary name 'recording';
procedure sinewave(samplerate, count: Int32; buffer: PSmallInt; frequency, amplitude, phase: Double); stdcall;
  external KelvraLibrary name 'sinewave';
procedure data(kind, count, samplerate, amplitude: Int32; params: PSingle; buffer: PSmallInt); stdcall;
  external KelvraLibrary name 'data';
function Recordflie(filename: PAnsiChar; samplerate, samples: Int32): Int32; stdcall;
  external KelvraLibrary name 'Recordflie';

implementation

end.
