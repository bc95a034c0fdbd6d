// The automation object as a JScript client of cscript sees it, late bound
// through IDispatch. Prints one PASS or FAIL line per check; the exit code
// is the number of failures. Strings are compared as UTF-16 code units.
//
// Run: cscript //nologo didazo50_test.js (with the DLL registered)

var passed = 0;
var failed = 0;

function check(name, ok, detail) {
    if (ok) {
        passed++;
        WScript.Echo("PASS: " + name);
    } else {
        failed++;
        WScript.Echo("FAIL: " + name + (detail ? " (" + detail + ")" : ""));
    }
}

// A string from a list of UTF-16 code units, or the string itself.
function text(value) {
    if (typeof value == "string") return value;
    var s = "";
    for (var i = 0; i < value.length; i++) s += String.fromCharCode(value[i]);
    return s;
}

function units(s) {
    var list = [];
    for (var i = 0; i < s.length; i++) list.push(s.charCodeAt(i).toString(16));
    return "[" + list.join(" ") + "]";
}

// The host's width (x86 or AMD64), which tells which DLL served the object.
WScript.Echo("HOST: " + new ActiveXObject("WScript.Shell").Environment("PROCESS")("PROCESSOR_ARCHITECTURE"));
var didazo = new ActiveXObject("Tvx_Didazo.didazo50");
check("create by the version-independent ProgID", typeof didazo == "object");
check("create by the ProgID", typeof new ActiveXObject("Tvx_Didazo.didazo50.1") == "object");

// Convert: input, input format, output format, expected output; text as a
// string or as a list of code units.
var conversions = [
    ["dp", "TVXCODE", "TVXCODE", "dp"],
    // The TVXCODE reader folds the candra vowels into plain ones.
    ["no", "tvxcode", "TvxCode", "dp"],
    ["", "TVXCODE", "TVXCODE", ""],
    // Through the ANSI code page (Windows-1252): 0xE9 and 0x80 pass, 0xD8 is void.
    [[0xE9, 0x20AC], "TVXCODE", "TVXCODE", [0xE9, 0x20AC]],
    [[0x64, 0xD8, 0x70], "TVXCODE", "TVXCODE", "dp"],
    [[0x64, 0x0C24, 0x70], "TVXCODE", "TVXCODE", "d?p"],
    // No reader for BRAILLE, no writer for TVXKBD: empty text, no error.
    ["dp", "BRAILLE", "TVXCODE", ""],
    ["dp", "TVXCODE", "TVXKBD", ""],
    ["telugu", "ZAVUZORU", "UNICODE", [0x0C24, 0x0C46, 0x0C32, 0x0C41, 0x0C17, 0x0C41]],
    [[0x0C24, 0x0C46, 0x0C32, 0x0C41, 0x0C17, 0x0C41], "UNICODE", "ZAVUZORU", "telugu"],
    // TVXCODE bytes 137 112 153 104 124 104 read back through Windows-1252.
    ["telugu", "ZAVUZORU", "TVXCODE", [0x2030, 0x70, 0x2122, 0x68, 0x7C, 0x68]],
    // ISO15919 is wide both ways; the conjunct KA SSA with its inherent vowel.
    ["telugu", "ZAVUZORU", "ISO15919", "telugu"],
    [[0x0C15, 0x0C4D, 0x0C37], "UNICODE", "ISO15919", [0x006B, 0x1E63, 0x0061]],
    [[0x006B, 0x003A, 0x0068, 0x0061], "ISO15919", "ZAVUZORU", "k~ha"],
    // ANSI glyph bytes 4F B5 (KA) through Windows-1252; Braille cells are ASCII.
    ["ka", "ZAVUZORU", "ANSI", [0x4F, 0xB5]],
    [[0x4F, 0xB5, 0xD6], "ANSI", "UNICODE", [0x0C15, 0x0C4D, 0x0C15]],
    ["ka", "ZAVUZORU", "BRAILLE", "K"]
];
for (var i = 0; i < conversions.length; i++) {
    var c = conversions[i];
    var name = "Convert " + units(text(c[0])) + " " + c[1] + " -> " + c[2];
    try {
        var result = didazo.Convert(text(c[0]), c[1], c[2]);
        check(name, result === text(c[3]), "got " + units(result));
    } catch (e) {
        check(name, false, e.description);
    }
}

// Compare: string 1, format 1, string 2, format 2, expected result.
var comparisons = [
    ["", "TVXCODE", "", "tvxcode", 0],
    ["telugu", "ZAVUZORU", [0x0C24, 0x0C46, 0x0C32, 0x0C41, 0x0C17, 0x0C41], "UNICODE", 0],
    ["", "ZAVUZORU", "telugu", "ZAVUZORU", -1],
    ["telugu", "ZAVUZORU", "telu", "ZAVUZORU", 1]
];
for (var i = 0; i < comparisons.length; i++) {
    var c = comparisons[i];
    var name = "Compare " + units(text(c[0])) + " " + c[1] + " with " + units(text(c[2])) + " " + c[3];
    try {
        var result = didazo.Compare(text(c[0]), c[1], text(c[2]), c[3]);
        check(name, result === c[4], "got " + result);
    } catch (e) {
        check(name, false, e.description);
    }
}

// ConvertDate: input, from English (1) or to English (0), expected output.
var dates = [
    ["Monday, 5 March 2018", 1, "sOmavAraM, 5 mArci 2018"],
    ["AdivAraM", 0, "SUNDAY"]
];
for (var i = 0; i < dates.length; i++) {
    var c = dates[i];
    var name = "ConvertDate " + c[0] + " " + c[1];
    try {
        var result = didazo.ConvertDate(text(c[0]), c[1]);
        check(name, result === text(c[2]), "got " + units(result));
    } catch (e) {
        check(name, false, e.description);
    }
}

try {
    didazo.SetProperty("SOME_KEY", "TRUE");
    check("SetProperty of an unread key leaves conversions alone",
          didazo.Convert("no", "TVXCODE", "TVXCODE") === "dp");
} catch (e) {
    check("SetProperty", false, e.description);
}

// Foreign text: dropped unless TVX_KEY_FOREIGN says KEEP, then written as far
// as the output format carries it.
try {
    var mixed = text([0x0C06, 0x20, 0x32, 0x30, 0x31, 0x38, 0x20, 0x48, 0x69, 0x20, 0xD83D, 0xDE00]);
    var dropped = didazo.Convert(mixed, "UNICODE", "UNICODE");
    check("foreign text is dropped by default", dropped === text([0x0C06, 0x20, 0x20, 0x20]),
          units(dropped));
    didazo.SetProperty("TVX_KEY_FOREIGN", "keep");
    var kept = didazo.Convert(mixed, "UNICODE", "UNICODE");
    check("KEEP gives the mixed text back", kept === mixed, units(kept));
    var cells = didazo.Convert(mixed, "UNICODE", "BRAILLE");
    check("KEEP writes digits and Latin letters in Braille", cells === "> #BJAH ,HI ", cells);
    var romanised = didazo.Convert(mixed, "UNICODE", "ZAVUZORU");
    check("KEEP writes printable ASCII in romanised text", romanised === "A 2018 Hi ", romanised);
    didazo.SetProperty("TVX_KEY_FOREIGN", "DROP");
    check("DROP drops it again", didazo.Convert(mixed, "UNICODE", "UNICODE") === dropped);
} catch (e) {
    check("foreign text", false, e.description);
}

// Failures surface as exceptions with the error object's description.
var errors = [
    [function () { return didazo.Convert("dp", "abc", "TVXCODE"); },
     "Tvx_Didazo.didazo50.1:ABC - Invalid input format."],
    [function () { return didazo.Convert("dp", "TVXCODE", "unicodex"); },
     "Tvx_Didazo.didazo50.1:UNICODEX - Invalid output format."],
    [function () { return didazo.Compare("dp", "tvx", "dp", "TVXCODE"); },
     "Tvx_Didazo.didazo50.1:TVX - Invalid data format."],
    [function () { return didazo.Compare("dp", "TVXCODE", "dp", "ansi "); },
     "Tvx_Didazo.didazo50.1:ANSI  - Invalid data format."]
];
for (var i = 0; i < errors.length; i++) {
    var expected = errors[i][1];
    try {
        errors[i][0]();
        check(expected, false, "no exception");
    } catch (e) {
        check(expected, e.description === expected, "got " + e.description);
        check(expected + " (E_FAIL)", (e.number >>> 0) == 0x80004005, "got " + e.number);
    }
}

WScript.Echo(passed + " passed, " + failed + " failed");
WScript.Quit(failed);
