' The control when its engine cannot be prepared (the cache folder cannot be made): the
' error reaches the script with its number, source and description, and no output.
'   cscript //nologo com_engine_unavailable_test.vbs CONTACT-EMAIL
Option Explicit
Dim o, out, r, failures, number, source, description
failures = 0

Sub Check(name, condition)
  If Not condition Then
    WScript.Echo "FAIL: " & name
    failures = failures + 1
  End If
End Sub

Set o = CreateObject("ZUVStringCompress130.ZUVStringCompress")
out = "keep"
On Error Resume Next
r = o.StringCompress("abc", out)
number = Err.Number
source = Err.Source
description = Err.Description
On Error GoTo 0

Check "error 5001", number = 5001
Check "error source", source = "ZUVStringCompress130.ZUVStringCompress"
Check "error description", description = "Unexpected error , please contact the developer " & WScript.Arguments(0)
Check "output unchanged", out = "keep"
Check "no result", IsEmpty(r)

If failures = 0 Then
  WScript.Echo "com_engine_unavailable_test.vbs: all checks passed"
  WScript.Quit 0
End If
WScript.Echo failures & " check(s) failed"
WScript.Quit 1
