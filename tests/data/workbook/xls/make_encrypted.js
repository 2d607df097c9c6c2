// Encrypts plain .xlsx/.xlsb fixtures with officecrypto-tool (npm), with standard and agile
// encryption, with the default password and with another one; see make_fixtures.sh.
// Usage: node make_encrypted.js NODE_MODULES_DIR FIXTURE_DIR
const fs = require("fs");
const path = require("path");
const crypto = require(path.join(process.argv[2], "officecrypto-tool"));
const here = process.argv[3];

const jobs = [
  // [source, output, password, type]
  ["values.xlsx", "encrypted_default_agile.xlsx", "VelvetSweatshop", undefined],
  ["values.xlsx", "encrypted_password_agile.xlsx", "geheim", undefined],
  ["values.xlsx", "encrypted_default_standard.xlsx", "VelvetSweatshop", "standard"],
  ["values.xlsx", "encrypted_password_standard.xlsx", "geheim", "standard"],
  ["../sheetjs_shared.xlsb", "encrypted_default_standard.xlsb", "VelvetSweatshop", "standard"],
];
for (const [source, output, password, type] of jobs) {
  const options = type ? { password, type } : { password };
  fs.writeFileSync(output, crypto.encrypt(fs.readFileSync(path.join(here, source)), options));
}
