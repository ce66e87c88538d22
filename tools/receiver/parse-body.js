'use strict';
// Prints what busboy finds in a multipart/form-data body, as one line of JSON:
// {"files":[{"name","filename","mimeType","data"}],"fields":[{"name","value"}]}, every
// text and byte string in hexadecimal UTF-8 so that callers compare bytes, not encodings.
// On a malformed body prints {"error": message} and exits with 1.
// Usage: node parse-body.js BODY_FILE CONTENT_TYPE
const fs = require('fs');
const { parseForm } = require('./multipart');

const hex = (text) => Buffer.from(text === undefined ? '' : text, 'utf8').toString('hex');

async function main() {
  const [bodyFile, contentType] = process.argv.slice(2);
  const form = await parseForm(contentType, fs.readFileSync(bodyFile));
  const files = form.files.map((file) => ({
    name: hex(file.name), filename: hex(file.filename), mimeType: hex(file.mimeType), data: file.data.toString('hex'),
  }));
  const fields = form.fields.map((field) => ({ name: hex(field.name), value: hex(field.value) }));
  process.stdout.write(`${JSON.stringify({ files, fields })}\n`);
}

main().catch((err) => {
  process.stdout.write(`${JSON.stringify({ error: String(err && err.message ? err.message : err) })}\n`);
  process.exitCode = 1;
});
