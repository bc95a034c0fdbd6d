' The automation object as a VBScript client of cscript sees it, late bound
' through IDispatch. Prints one PASS or FAIL line per check; the exit code is
' the number of failures. Keeps to what every VBScript engine has: Err, Hex,
' Len and string comparison.
'
' Run: cscript //nologo didazo50_test.vbs (with the DLL registered)
Option Explicit

Const ProgId = "Tvx_Didazo.didazo50.1"

Dim passed, failed
passed = 0
failed = 0

Sub Check(name, ok, detail)
    If ok Then
        passed = passed + 1
        WScript.Echo "PASS: " & name
    Else
        failed = failed + 1
        WScript.Echo "FAIL: " & name & " (" & detail & ")"
    End If
End Sub

' The host's width (x86 or AMD64), which tells which DLL served the object.
WScript.Echo "HOST: " & CreateObject("WScript.Shell").Environment("PROCESS")("PROCESSOR_ARCHITECTURE")
Dim didazo
Set didazo = CreateObject("Tvx_Didazo.didazo50")
Check "create by the version-independent ProgID", IsObject(didazo), ""

Dim row, result

' Convert: input, input format, output format, expected output.
Dim conversions
conversions = Array( _
    Array("dp", "TVXCODE", "TVXCODE", "dp"), _
    Array("no", "tvxcode", "TvxCode", "dp"), _
    Array("", "TVXCODE", "TVXCODE", ""), _
    Array("dp", "BRAILLE", "TVXCODE", ""), _
    Array("telugu", "ZAVUZORU", "ZAVUZORU", "telugu") _
)
For Each row In conversions
    result = didazo.Convert(row(0), row(1), row(2))
    Check "Convert " & row(0) & " " & row(1) & " -> " & row(2), _
          result = row(3) And Len(result) = Len(row(3)), "got " & result
Next

' Compare: string 1, format 1, string 2, format 2, expected result.
Dim comparisons
comparisons = Array( _
    Array("", "TVXCODE", "", "TVXCODE", 0), _
    Array("telugu", "ZAVUZORU", "telugu", "zavuzoru", 0), _
    Array("", "ZAVUZORU", "telugu", "ZAVUZORU", -1), _
    Array("telugu", "ZAVUZORU", "telu", "ZAVUZORU", 1) _
)
For Each row In comparisons
    result = didazo.Compare(row(0), row(1), row(2), row(3))
    Check "Compare " & row(0) & " " & row(1) & " with " & row(2) & " " & row(3), _
          result = row(4), "got " & result
Next

' ConvertDate: input, from English (1) or to English (0), expected output.
Dim dates
dates = Array( _
    Array("Monday, 5 March 2018", 1, "sOmavAraM, 5 mArci 2018"), _
    Array("AdivAraM", 0, "SUNDAY") _
)
For Each row In dates
    result = didazo.ConvertDate(row(0), row(1))
    Check "ConvertDate " & row(0) & " " & row(1), result = row(2), "got " & result
Next

didazo.SetProperty "SOME_KEY", "TRUE"
Check "SetProperty of an unread key leaves conversions alone", _
      didazo.Convert("no", "TVXCODE", "TVXCODE") = "dp", ""

' Foreign text: dropped unless TVX_KEY_FOREIGN says KEEP. The Telugu letter
' comes from the object itself.
Dim telugu, mixed
telugu = didazo.Convert("A", "ZAVUZORU", "UNICODE")
mixed = telugu & " 2018 Hi"
Check "foreign text is dropped by default", _
      didazo.Convert(mixed, "UNICODE", "UNICODE") = telugu & "  ", ""
didazo.SetProperty "TVX_KEY_FOREIGN", "Keep"
Check "KEEP gives the mixed text back", didazo.Convert(mixed, "UNICODE", "UNICODE") = mixed, ""
Check "KEEP writes digits and Latin letters in Braille", _
      didazo.Convert(mixed, "UNICODE", "BRAILLE") = "> #BJAH ,HI", ""
didazo.SetProperty "TVX_KEY_FOREIGN", ""

' Failures: the method, its arguments and the expected description.
Dim errors
errors = Array( _
    Array("Convert", "dp", "abc", "TVXCODE", "", ProgId & ":ABC - Invalid input format."), _
    Array("Convert", "dp", "TVXCODE", "xyz", "", ProgId & ":XYZ - Invalid output format."), _
    Array("Compare", "dp", "unicod", "dp", "TVXCODE", ProgId & ":UNICOD - Invalid data format."), _
    Array("Compare", "dp", "TVXCODE", "dp", "", ProgId & ": - Invalid data format.") _
)
On Error Resume Next
For Each row In errors
    Err.Clear
    If row(0) = "Convert" Then
        result = didazo.Convert(row(1), row(2), row(3))
    Else
        result = didazo.Compare(row(1), row(2), row(3), row(4))
    End If
    Check row(5), Err.Description = row(5), "got " & Err.Description
    Check row(5) & " (E_FAIL)", Hex(Err.Number) = "80004005", "got " & Hex(Err.Number)
    Check row(5) & " (source)", Err.Source = ProgId, "got " & Err.Source
Next
On Error Goto 0

WScript.Echo passed & " passed, " & failed & " failed"
WScript.Quit failed
