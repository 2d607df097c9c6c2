// Writes the SheetJS copies of the .xls fixtures from the LibreOffice xlsx twins; see
// make_fixtures.sh. Usage: node make_sheetjs.js NODE_MODULES_DIR
const XLSX = require(require("path").join(process.argv[2], "xlsx"));

for (const name of ["values", "long_strings", "date1904"]) {
  const wb = XLSX.readFile(`${name}.xlsx`, { cellNF: true, cellFormula: true, cellDates: false });
  const types = [["biff8", "js8"], ["biff5", "js5"], ["biff2", "js2"], ["biff3", "js3"], ["biff4", "js4"]];
  for (const [type, suffix] of types) {
    if (name === "long_strings" && type !== "biff8") continue;  // one sheet of short strings only
    if (name !== "values" && (type === "biff3" || type === "biff4")) continue;
    XLSX.writeFile(wb, `${name}_${suffix}.xls`, { bookType: type });
  }
}
