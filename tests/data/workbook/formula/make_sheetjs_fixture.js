// Writes sheetjs.xlsx with SheetJS (npm package "xlsx"): formulas without values, as a web
// export makes them. Run through make_fixtures.sh.
const XLSX = require("xlsx");

const ws = {};
const put = (ref, cell) => { ws[ref] = cell; };
["Item", "Qty", "Price", "Amount", "Label"].forEach((h, c) =>
  put(XLSX.utils.encode_cell({r: 0, c}), {t: "s", v: h}));
const items = [["Äpfel", 3, 1.25], ["Birnen", 2, 0.8], ["Kirschen", 10, 0.15]];
items.forEach(([name, qty, price], i) => {
  const r = i + 2;
  put(`A${r}`, {t: "s", v: name});
  put(`B${r}`, {t: "n", v: qty});
  put(`C${r}`, {t: "n", v: price});
  put(`D${r}`, {t: "n", f: `ROUND(B${r}*C${r},2)`});
  put(`E${r}`, {t: "s", f: `IF(D${r}>2,UPPER(A${r}),A${r}&" ("&B${r}&")")`});
});
put("A6", {t: "s", v: "Total"});
put("B6", {t: "n", f: "SUM(B2:B4)"});
put("D6", {t: "n", f: "SUM(D2:D4)"});
put("E6", {t: "s", f: "TEXT(D6,\"#,##0.00\")&\" for \"&COUNTA(A2:A4)&\" items\""});
ws["!ref"] = "A1:E6";
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, "Orders");
XLSX.writeFile(wb, "sheetjs.xlsx", {compression: true});
