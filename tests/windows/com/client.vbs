' An independent automation caller: creates Kestavo.DVExtension as a script would,
' hands it a form object of its own (a VBScript class, which Wine's script engine
' answers through IDispatchEx only) and checks commands, labels and indicators.
' Ends with exit code 1 on any failure (cscript under Wine reports no script errors).
Option Explicit

Dim failures
failures = 0

Sub Check(name, actual, expected)
  If CStr(actual) = CStr(expected) Then
    WScript.Echo "ok   " & name
  Else
    WScript.Echo "FAIL " & name & ": got [" & actual & "], expected [" & expected & "]"
    failures = failures + 1
  End If
End Sub

Class PictureBox
  Public hwnd
  Public Visible
End Class

Class HostForm
  Public Tag
  Public appwindow
  Private box
  Private Sub Class_Initialize()
    Tag = "GE"
    appwindow = ""
    Set box = New PictureBox
    box.hwnd = 0
    box.Visible = False
  End Sub
  Public Function pic(n)
    Set pic = box
  End Function
End Class

On Error Resume Next

Dim ext
Set ext = CreateObject("Kestavo.DVExtension")
If Err.Number <> 0 Then
  WScript.Echo "FAIL CreateObject: " & Err.Number & " " & Err.Description
  WScript.Quit 1
End If

Dim frm, cmd, result
Set frm = New HostForm

' Start-up gave the defaults.
Check "ReturnLabel ge_tilt after start-up", ext.ReturnLabel("ge_tilt", ""), "45"
Check "ReturnLabel ge_darkness after start-up", ext.ReturnLabel("GE_DARKNESS", ""), "0"
Check "ReturnIndicator ge_running", ext.ReturnIndicator("ge_running"), "False"
Check "ReturnIndicator of an unknown name", ext.ReturnIndicator("ge_nothing"), "False"
Check "ReturnLabel of an unknown name", ext.ReturnLabel("ge_nothing", ""), ""

' A command that changes a label; CMD comes back unchanged.
cmd = "ge_settilt;30"
result = ext.ProcessCommand(cmd, frm)
Check "ge_settilt result", result, 2
Check "ge_settilt leaves CMD", cmd, "ge_settilt;30"
Check "ReturnLabel ge_tilt after ge_settilt", ext.ReturnLabel("ge_tilt", ""), "30"

cmd = "ge_setdarkness;80"
Check "ge_setdarkness result", ext.ProcessCommand(cmd, frm), 2
Check "ReturnLabel ge_darkness", ext.ReturnLabel("ge_darkness", ""), "80"

' Not Kestavo's command: not consumed.
cmd = "somebody_else"
Check "foreign command result", ext.ProcessCommand(cmd, frm), 0
Check "foreign command leaves CMD", cmd, "somebody_else"

' ge_close replaces CMD by the host command that leaves the screen.
cmd = "ge_close"
result = ext.ProcessCommand(cmd, frm)
Check "ge_close result", result, 3
Check "ge_close replaces CMD", cmd, "EXIT"
Check "no error so far", Err.Number, 0

' A form of Nothing: an automation error with its description, no crash.
Err.Clear
cmd = "ge_settilt;10"
result = ext.ProcessCommand(cmd, Nothing)
Check "Nothing as form: error number", Err.Number, 91
Check "Nothing as form: description", Err.Description, "Object variable or With block variable not set"
Check "Nothing as form: source", Err.Source, "Kestavo"
Err.Clear

' Wrong number of arguments.
result = ext.ReturnIndicator()
Check "ReturnIndicator without argument", Err.Number, 450
Err.Clear
result = ext.ReturnLabel("ge_tilt")
Check "ReturnLabel with one argument", Err.Number, 450
Err.Clear

' A form whose Tag fails: the failure comes back as an error.
Dim broken
Set broken = New PictureBox
cmd = "ge_settilt;20"
result = ext.ProcessCommand(cmd, broken)
Check "form without Tag: error number", Err.Number, 438
Err.Clear
Check "ReturnLabel ge_tilt unchanged", ext.ReturnLabel("ge_tilt", ""), "30"

Set ext = Nothing
Check "release", Err.Number, 0

If failures > 0 Then
  WScript.Echo failures & " check(s) failed"
  WScript.Quit 1
End If
WScript.Echo "all checks passed"
WScript.Quit 0
