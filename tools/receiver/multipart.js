'use strict';
// Parses a multipart/form-data body with busboy. Resolves to { files, fields } where each
// file is { name, filename, mimeType, encoding, data: Buffer }; rejects on a malformed body.
const busboy = require('busboy');

function parseForm(contentType, body) {
  return new Promise((resolve, reject) => {
    let parser;
    try {
      parser = busboy({
        headers: { 'content-type': contentType },
        defParamCharset: 'utf8',
        limits: { fieldSize: Infinity, fileSize: Infinity, files: Infinity, fields: Infinity, parts: Infinity },
      });
    } catch (err) {
      reject(err);
      return;
    }
    const files = [];
    const fields = [];
    parser.on('file', (name, stream, info) => {
      const chunks = [];
      const file = { name, filename: info.filename, mimeType: info.mimeType, encoding: info.encoding, data: null };
      files.push(file);
      stream.on('data', (chunk) => chunks.push(chunk));
      stream.on('end', () => { file.data = Buffer.concat(chunks); });
    });
    parser.on('field', (name, value, info) => fields.push({ name, value, mimeType: info.mimeType }));
    parser.on('error', reject);
    parser.on('close', () => resolve({ files, fields }));
    parser.end(body);
  });
}

module.exports = { parseForm };
