// node to_xlsb.js IN.xlsx OUT.xlsb: the same workbook as a binary workbook, written by SheetJS
// (npm package "xlsx"), with number formats, a shared-string table and deflated parts as the
// .xlsx has.
const XLSX = require("xlsx");
const [input, output] = process.argv.slice(2);
XLSX.writeFile(XLSX.readFile(input, {dense: true, cellNF: true}), output, {bookType: "xlsb", bookSST: true, compression: true});
