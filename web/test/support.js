// What the web tests share: where the site, the sample and the command-line
// tool are, and the tool's own conversions to compare with.
"use strict";
const { execFileSync } = require("child_process");
const path = require("path");

const root = path.resolve(__dirname, "../..");
const site = path.resolve(process.env.TVX_WEB_SITE || path.join(root, "out/web"));
const cli = path.resolve(process.env.TVX_CLI || path.join(root, "build/tvx"));
const samplePath = path.join(root, "samples/telugu.txt");

// `tvx convert` of the bytes, with -P KEY=VALUE for each property.
function cliConvert(bytes, from, to, properties = {}) {
    const options = Object.entries(properties).flatMap(([k, v]) => ["-P", `${k}=${v}`]);
    return execFileSync(cli, [...options, "convert", "--from", from, "--to", to], {
        input: bytes,
        maxBuffer: 1 << 30,
    });
}

const READABLE = ["ZAVUZORU", "TVXCODE", "TVXKBD", "INSCRIPT", "ANSI", "UNICODE", "COLLCODE",
    "ISO15919_ANSI", "ISO15919"];
const WRITABLE = ["ZAVUZORU", "TVXCODE", "ANSI", "UNICODE", "COLLCODE", "ISO15919_ANSI",
    "ISO15919", "BRAILLE"];

// The sample in every readable format, as the tool writes it; the keyboard
// formats, which nothing writes, get the romanised text as their keys.
function sampleInputs(sample) {
    const inputs = {};
    for (const format of READABLE) {
        const source = format === "TVXKBD" || format === "INSCRIPT" ? "ZAVUZORU" : format;
        inputs[format] = source === "UNICODE" ? sample : cliConvert(sample, "UNICODE", source);
    }
    return inputs;
}

// tvx convert keeps foreign text unless told otherwise, and so does the page.
const FOREIGN_SETTINGS = ["KEEP", "DROP"];

// Pairs where the library's whole-text conversion (what the page shows as
// you type) and its streamed conversion (what tvx convert and the page's file
// conversion give) still differ: the tests report them as to do, not as
// passing and not as the page's fault.
function libraryDifference(from, foreign) {
    if (from === "INSCRIPT" && foreign === "KEEP") {
        return "the streamed conversion (tvx convert, the page's files) does not keep foreign " +
            "text: it drops the INSCRIPT virama keys that follow no consonant (\"dA\"), which " +
            "the whole-text conversion keeps";
    }
    return null;
}

module.exports = { root, site, cli, samplePath, cliConvert, READABLE, WRITABLE, sampleInputs,
    FOREIGN_SETTINGS, libraryDifference };
