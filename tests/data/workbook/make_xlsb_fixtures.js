// Writes the .xlsb fixtures (and an .xlsx of the same table) with SheetJS, the npm package
// "xlsx". Run through make_xlsb_fixtures.sh.
const XLSX = require("xlsx");

function sheet(rows) {
  const ws = {};
  let lastRow = 0, lastCol = 0;
  rows.forEach((row, r) => row.forEach((cell, c) => {
    if (cell === null) return;
    ws[XLSX.utils.encode_cell({r, c})] = typeof cell === "object" ? cell : {
      t: typeof cell === "number" ? "n" : typeof cell === "boolean" ? "b" : "s", v: cell};
    lastRow = Math.max(lastRow, r);
    lastCol = Math.max(lastCol, c);
  }));
  ws["!ref"] = XLSX.utils.encode_range({s: {r: 0, c: 0}, e: {r: lastRow, c: lastCol}});
  return ws;
}

const values = sheet([
  ["Konto", "Name", "Betrag", "Datum", "Zeit", "Zeitpunkt", "Flag", "Fehler"],
  ["0012345", "Müller & Söhne", 1234.5, {t: "n", v: 45306, z: "m/d/yy"},
   {t: "n", v: 0.5, z: "h:mm:ss"}, {t: "n", v: 45306.75, z: "m/d/yy h:mm"}, true,
   {t: "e", v: 0x07}],
  ["12", "€ Straße", -0.25, {t: "n", v: 60, z: "dd.mm.yyyy"}, {t: "n", v: 0.999988426, z: "hh:mm:ss"},
   {t: "n", v: 1.25, z: "yyyy-mm-dd hh:mm:ss"}, false, {t: "e", v: 0x2A}],
  ["mid", null, null, 7, null, "after gap", null, {t: "e", v: 0x0F}],
  [null, null, null, null, null, null, null, null],
  ["last", 1e20, 123456789012, 0.1, 3, null, null, "end"],
]);
const notes = sheet([["second sheet"], ["is active"]]);

function book(first, firstHidden) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, first, "Daten");
  XLSX.utils.book_append_sheet(wb, notes, "Notizen");
  wb.Workbook = {Sheets: [{Hidden: firstHidden ? 1 : 0}, {Hidden: 0}], Views: [{activeTab: 1}]};
  return wb;
}

XLSX.writeFile(book(values, false), "sheetjs_shared.xlsb", {bookType: "xlsb", bookSST: true});
XLSX.writeFile(book(values, false), "sheetjs_inline.xlsb", {bookType: "xlsb", bookSST: false});
XLSX.writeFile(book(values, false), "sheetjs_same.xlsx", {bookType: "xlsx", bookSST: true});
const hidden = book(sheet([["hidden first"], [42]]), true);
XLSX.writeFile(hidden, "sheetjs_hidden_first.xlsb", {bookType: "xlsb"});
