// The control from JScript, which passes every argument by value: the result codes and
// ControlName (outputs cannot reach a JScript caller).
//   cscript //nologo com_script_test.js "APPLICATION TITLE"
var failures = 0;
function check(name, condition) {
  if (!condition) {
    WScript.Echo("FAIL: " + name);
    failures++;
  }
}

var o = new ActiveXObject("ZUVStringCompress130.ZUVStringCompress");
check("ControlName", o.ControlName() == WScript.Arguments(0));
check("StringCompress returns 0", o.StringCompress("abc", "") == 0);
check("empty string to StringCompress: 1", o.StringCompress("", "") == 1);
check("empty string to StringUncompress: 1", o.StringUncompress("", "") == 1);
check("lower-case magic: 2", o.StringUncompress("zuv3,24A0126,x", "") == 2);
check("no second comma: 2", o.StringUncompress("ZUV3,24A0126", "") == 2);
check("no array to ByteCompress: 5", o.ByteCompress(null, null) == 5);
check("string as bytes to ByteCompress: 0", o.ByteCompress("abc", null) == 0);
check("wrong magic in bytes: 2", o.ByteUncompress("ZUX3,1,abc", null) == 2);

if (failures == 0) {
  WScript.Echo("com_script_test.js: all checks passed");
  WScript.Quit(0);
}
WScript.Echo(failures + " check(s) failed");
WScript.Quit(1);
