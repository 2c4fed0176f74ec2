' The control from VBScript: arguments by reference, string and byte round trips, the
' result codes of failures, and ControlName.
'   cscript //nologo com_script_test.vbs "APPLICATION TITLE"
Option Explicit
Dim o, failures
failures = 0

Sub Check(name, condition)
  If Not condition Then
    WScript.Echo "FAIL: " & name
    failures = failures + 1
  End If
End Sub

Set o = CreateObject("ZUVStringCompress130.ZUVStringCompress")

Check "ControlName", o.ControlName = WScript.Arguments(0)

' The container of abc: its ASCII header, then the 11 bytes of the zlib stream.
Dim abc, back, r
r = o.StringCompress("abc", abc)
Check "StringCompress abc returns 0", r = 0
Check "container of abc has 24 characters", Len(abc) = 24
Check "container of abc starts with its header", Left(abc, 13) = "ZUV3,24A0126,"
r = o.StringUncompress(abc, back)
Check "StringUncompress returns 0", r = 0
Check "abc comes back", back = "abc"

' Called as a statement, the by-reference output is filled all the same.
Dim again
o.StringCompress "abc", again
Check "statement call fills the output", again = abc

' Characters 0x80 to 0xFF of the ANSI code page survive the text form of the container.
Dim text, i, packed
text = "Caf" & Chr(233) & " " & Chr(128) & Chr(255) & " "
For i = 160 To 255
  text = text & Chr(i)
Next
text = text & String(40, "z")
r = o.StringCompress(text, packed)
Check "StringCompress of code-page text returns 0", r = 0
Check "code-page text compresses", Len(packed) < Len(text) + 20
back = ""
r = o.StringUncompress(packed, back)
Check "StringUncompress of code-page text returns 0", r = 0
Check "code-page text comes back", back = text

' Bytes: a string given as bytes, a container as a byte array, an array of numbers.
Dim bytes, unpacked, viaText, direct
r = o.ByteCompress("hello world", bytes)
Check "ByteCompress returns 0", r = 0
Check "ByteCompress gives a byte array", VarType(bytes) = vbArray + vbByte
r = o.ByteUncompress(bytes, unpacked)
Check "ByteUncompress returns 0", r = 0
Check "ByteUncompress gives a byte array", VarType(unpacked) = vbArray + vbByte
r = o.StringCompress(unpacked, viaText)
o.StringCompress "hello world", direct
Check "the bytes that come back are the bytes put in", viaText = direct
r = o.StringUncompress(bytes, back)
Check "StringUncompress takes the byte container", r = 0 And back = "hello world"
r = o.ByteCompress(Array(104, 105), bytes)
Check "ByteCompress of an array of numbers returns 0", r = 0
r = o.StringUncompress(bytes, back)
Check "an array of numbers comes back", back = "hi"

' Failures: the result code, and the output as the operation leaves it.
Dim out
out = "keep"
Check "empty string to StringCompress: 1", o.StringCompress("", out) = 1 And out = "keep"
Check "empty string to StringUncompress: 1", o.StringUncompress("", out) = 1 And out = "keep"
Check "lower-case magic: 2", o.StringUncompress("zuv3,24A0126,x", out) = 2 And out = "keep"
Check "shorter than 6 characters: 2", o.StringUncompress("ZUV3,", out) = 2 And out = "keep"
Check "no second comma: 2", o.StringUncompress("ZUV3,24A0126", out) = 2 And out = "keep"
Check "declared length not a number: 2", o.StringUncompress("ZUVx,24A0126,abc", out) = 2 And out = "keep"

Dim ten
o.StringCompress String(10, "a"), ten
Check "container of ten characters", Left(ten, 6) = "ZUV10,"
out = "keep"
Check "declared length one less: 3", o.StringUncompress(Replace(ten, "ZUV10,", "ZUV9,", 1, 1), out) = 3 And out = ""
out = "keep"
Check "declared length one more: 4", o.StringUncompress(Replace(ten, "ZUV10,", "ZUV11,", 1, 1), out) = 4 And out = ""
out = "keep"
Check "lower-case checksum: 4", o.StringUncompress(Replace(abc, "24A0126", "24a0126"), out) = 4 And out = ""

Dim kept
kept = "keep"
Check "no array to ByteCompress: 5", o.ByteCompress(Empty, kept) = 5 And kept = "keep"
Check "no array to ByteUncompress: 5", o.ByteUncompress(Empty, kept) = 5 And kept = "keep"
Check "wrong magic in bytes: 2", o.ByteUncompress("ZUX3,1,abc", kept) = 2 And kept = "keep"

' A value that is no byte array is a type mismatch.
On Error Resume Next
r = o.ByteCompress(o, kept)
Check "an object for a byte array: error 13", Err.Number = 13
Err.Clear
On Error GoTo 0

If failures = 0 Then
  WScript.Echo "com_script_test.vbs: all checks passed"
  WScript.Quit 0
End If
WScript.Echo failures & " check(s) failed"
WScript.Quit 1
