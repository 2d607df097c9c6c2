// The job with DuckDB: node duckdb_job.mjs OUT SORTCOL COLS FILE...
// read_csv of every file (all text), every column cleaned with regexp_replace, ORDER BY the
// sort column with the ICU collation 'de', COPY to a semicolon CSV. DUCKDB_THREADS sets the
// number of threads (default: one per core).
import { DuckDBInstance } from '@duckdb/node-api';

const [out, sortCol, cols, ...files] = process.argv.slice(2);
const n = Number(cols);
const options = process.env.DUCKDB_THREADS ? { threads: process.env.DUCKDB_THREADS } : {};
const instance = await DuckDBInstance.create(':memory:', options);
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
