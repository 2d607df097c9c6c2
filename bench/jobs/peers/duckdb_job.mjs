// The job with DuckDB: node duckdb_job.mjs OUT SORTCOL COLS FILE...
// read_csv of every file (all text), every column cleaned with regexp_replace, ORDER BY the
// sort column with the ICU collation 'de', COPY to a semicolon CSV.
import { DuckDBInstance } from '@duckdb/node-api';

const [out, sortCol, cols, ...files] = process.argv.slice(2);
const n = Number(cols);
const instance = await DuckDBInstance.create(':memory:');
const conn = await instance.connect();
const list = files.map(f => `'${f}'`).join(', ');
const pattern = `'[^A-Za-z0-9ÄÖÜäöüß,;.:\\-_<>+*#=?!§$%/\\\\{}\\[\\]@ ]'`;
const names = Array.from({ length: n }, (_, i) => `column${String(i).padStart(2, '0')}`);
const cleaned = names.map(c => `regexp_replace(${c}, ${pattern}, '', 'g') AS ${c}`).join(', ');
await conn.run(`COPY (
  SELECT ${cleaned} FROM read_csv([${list}], delim=';', header=true, all_varchar=true,
                                  names=[${names.map(c => `'${c}'`).join(', ')}])
  ORDER BY column${String(Number(sortCol) - 1).padStart(2, '0')} COLLATE de
) TO '${out}' (DELIMITER ';', HEADER false)`);
