// Writes the LibreOffice source documents (flat ODF) of the .xls fixtures; see make_fixtures.sh.
const fs = require("fs");

const ns = [
  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"',
  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"',
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"',
  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"',
  'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"',
  'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"',
  'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"',
  'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"',
].join(" ");

const esc = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
const text = (s) => `<table:table-cell office:value-type="string"><text:p>${esc(s)}</text:p></table:table-cell>`;
const num = (v, style) =>
  `<table:table-cell${style ? ` table:style-name="${style}"` : ""} office:value-type="float" office:value="${v}"/>`;
const date = (v, style) =>
  `<table:table-cell table:style-name="${style}" office:value-type="date" office:date-value="${v}"/>`;
const time = (v) => `<table:table-cell table:style-name="ceTime" office:value-type="time" office:time-value="${v}"/>`;
const bool = (v) =>
  `<table:table-cell table:style-name="ceBool" office:value-type="boolean" office:boolean-value="${v}"/>`;
const formula = (f, type, value) =>
  type === "string"
    ? `<table:table-cell table:formula="of:${esc(f)}" office:value-type="string" office:string-value="${esc(value)}"><text:p>${esc(value)}</text:p></table:table-cell>`
    : `<table:table-cell table:formula="of:${esc(f)}" office:value-type="float" office:value="${value}"/>`;
const empty = (n = 1) => `<table:table-cell${n > 1 ? ` table:number-columns-repeated="${n}"` : ""}/>`;
const row = (...cells) => `<table:table-row>${cells.join("")}</table:table-row>`;
const sheet = (name, rows, hidden) =>
  `<table:table table:name="${name}" table:style-name="${hidden ? "taHidden" : "taShown"}">` +
  `<table:table-column table:number-columns-repeated="9"/>${rows.join("")}</table:table>`;

function document(sheets, { active, date1904 }) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document ${ns} office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:settings><config:config-item-set config:name="ooo:view-settings">
<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>
<config:config-item config:name="ViewId" config:type="string">view1</config:config-item>
<config:config-item config:name="ActiveTable" config:type="string">${active}</config:config-item>
</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings>
<office:styles>
<number:date-style style:name="nDate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:date-style style:name="nDateTime"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
<number:time-style style:name="nTime"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:boolean-style style:name="nBool"><number:boolean/></number:boolean-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="taShown" style:family="table"><style:table-properties table:display="true"/></style:style>
<style:style style:name="taHidden" style:family="table"><style:table-properties table:display="false"/></style:style>
<style:style style:name="ceDate" style:family="table-cell" style:data-style-name="nDate"/>
<style:style style:name="ceDateTime" style:family="table-cell" style:data-style-name="nDateTime"/>
<style:style style:name="ceTime" style:family="table-cell" style:data-style-name="nTime"/>
<style:style style:name="ceBool" style:family="table-cell" style:data-style-name="nBool"/>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
${date1904 ? '<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>' : ""}
${sheets.join("\n")}
</office:spreadsheet></office:body></office:document>
`;
}

// values: every kind of value, on a hidden first sheet that is not the active one.
const rich = '<table:table-cell office:value-type="string"><text:p>plain <text:span text:style-name="T1">bold</text:span></text:p></table:table-cell>';
fs.writeFileSync(
  "values.fods",
  document(
    [
      sheet(
        "Versteckt",
        [
          row(text("Text"), text("Zahl"), text("Datum"), text("Zeit"), text("Datum+Zeit"), text("Wahr"), text("Fehler"), text("Formel"), text("Formel Text")),
          row(text("M\u00fcller \u20ac \u2013 Stra\u00dfe"), num(1234.5), date("2024-01-15", "ceDate"), time("PT06H30M00S"),
              date("2024-01-15T18:00:00", "ceDateTime"), bool("true"), formula("=1/0", "float", 0), formula("=2+3", "float", 5),
              formula('="a"&"b"', "string", "ab")),
          row(rich, num(-0.25), num(45306), num(0.1), num(100000000000000000000), bool("false"), formula("=NA()", "float", 0),
              formula("=[.B2]*2", "float", 2469), formula('=""', "string", "")),
          row(empty(9)),
          row(empty(2), text("after the gap"), empty(), num(7)),
        ],
        true,
      ),
      sheet("Aktiv", [row(text("the active sheet"))]),
      sheet("Dritte", [row(text("third"))]),
    ],
    { active: "Aktiv" },
  ),
);

// long_strings: a string longer than one record, and enough strings that the SST continues.
const long = Array.from({ length: 1000 }, (_, i) => `${i % 10}`).join("") + "\u00e4" + "x".repeat(9000);
const many = Array.from({ length: 700 }, (_, i) => row(text(`Zeile ${String(i + 1).padStart(4, "0")} \u00fc`), num(i + 1)));
fs.writeFileSync("long_strings.fods", document([sheet("Lang", [row(text(long)), ...many])], { active: "Lang" }));

// date1904: the 1904 date system.
fs.writeFileSync(
  "date1904.fods",
  document(
    [sheet("Daten", [row(date("2024-01-15", "ceDate"), date("2024-01-15T18:00:00", "ceDateTime"), time("PT12H00M00S"), num(2.5))])],
    { active: "Daten", date1904: true },
  ),
);

// full_height: a sheet whose used range reaches the last row of a worksheet.
fs.writeFileSync(
  "full_height.fods",
  document(
    [sheet("Voll", [row(text("top")), '<table:table-row table:number-rows-repeated="1048574"><table:table-cell/></table:table-row>', row(text("bottom"))])],
    { active: "Voll" },
  ),
);
