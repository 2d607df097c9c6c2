// The job with SheetJS: node sheetjs_job.mjs OUT SORTCOL FILE...
// Concatenates the first sheets (the first with its heading row), cleans every cell, sorts
// the data rows by column SORTCOL (1-based) with Intl.Collator('de', accent sensitivity),
// writes a semicolon CSV.
import { createRequire } from 'module';
import fs from 'fs';
const require = createRequire(import.meta.url);
const XLSX = require('xlsx');

const [out, sortCol, ...files] = process.argv.slice(2);
const col = Number(sortCol) - 1;
const drop = /[^A-Za-z0-9ÄÖÜäöüß,;.:\-_<>+*#=?!§$%/\\{}\[\]@ ]/gu;
let rows = [];
files.forEach((f, i) => {
  const wb = XLSX.readFile(f, { dense: true });
  const sheet = wb.Sheets[wb.SheetNames[0]];
  const data = XLSX.utils.sheet_to_json(sheet, { header: 1, raw: false, defval: '' });
  rows = rows.concat(i === 0 ? data : data.slice(1));
});
rows = rows.map(r => r.map(c => String(c).replace(drop, '')));
const head = rows.slice(0, 1);
const collator = new Intl.Collator('de', { sensitivity: 'accent' });
const body = rows.slice(1).sort((a, b) => collator.compare(a[col] ?? '', b[col] ?? ''));
const quote = c => (/[\x00-\x20";]/.test(c) ? '"' + c.replace(/"/g, '""') + '"' : c);
const text = head.concat(body).map(r => r.map(quote).join(';') + '\r\n').join('');
fs.writeFileSync(out, text);
