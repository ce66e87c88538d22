#!/usr/bin/env node
'use strict';
// Prints what the receiver at the given base URL has recorded: per request the method,
// path, headers, body size and digest, and each multipart part as busboy parsed it.
//
//   node tools/show-received.js http://127.0.0.1:PORT
const crypto = require('crypto');
const http = require('http');

const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');
const text = (hex) => Buffer.from(hex, 'hex').toString('utf8');

// Shows control characters and non-ASCII bytes as escapes, the rest as it is.
function visible(buffer) {
  let out = '';
  for (const byte of buffer) {
    if (byte === 0x0d) out += '\\r';
    else if (byte === 0x0a) out += '\\n\n      ';
    else if (byte === 0x5c) out += '\\\\';
    else if (byte >= 0x20 && byte < 0x7f) out += String.fromCharCode(byte);
    else out += `\\x${byte.toString(16).padStart(2, '0')}`;
  }
  return out;
}

function show(listing) {
  const requests = [];
  for (const line of listing.split('\n')) {
    const [key, ...words] = line.split(' ');
    if (key === 'request') requests.push({ id: words[0], headers: [], files: [] });
    const request = requests[requests.length - 1];
    if (!request) continue;
    if (key === 'method') request.method = words[0];
    else if (key === 'path') request.path = line.slice(5);
    else if (key === 'header') request.headers.push([words[0], text(words[1])]);
    else if (key === 'bodysize') request.size = Number(words[0]);
    else if (key === 'bodysha256') request.sha256 = words[0];
    else if (key === 'body') request.body = Buffer.from(words[0] ?? '', 'hex');
    else if (key === 'formerror') request.formError = text(words[0]);
    else if (key === 'file') {
      request.files.push({ name: text(words[0]), filename: text(words[1]), mimeType: text(words[2]), data: Buffer.from(words[5] ?? '', 'hex') });
    }
  }
  if (requests.length === 0) {
    console.log('The receiver got no request.');
    return 1;
  }
  for (const request of requests) {
    console.log(`Request ${request.id}: ${request.method} ${request.path}`);
    for (const [name, value] of request.headers) console.log(`  ${name}: ${value}`);
    console.log(`  body: ${request.size} bytes, sha256 ${request.sha256}`);
    if (request.body) console.log(`    | ${visible(request.body)}`);
    if (request.formError) console.log(`  form error: ${request.formError}`);
    for (const file of request.files) {
      console.log(`  part "${file.name}": filename "${file.filename}", ${file.mimeType}, ${file.data.length} bytes, sha256 ${sha256(file.data)}`);
      console.log(`    | ${visible(file.data)}`);
    }
  }
  return 0;
}

http.get(`${process.argv[2]}/__requests`, (res) => {
  const chunks = [];
  res.on('data', (chunk) => chunks.push(chunk));
  res.on('end', () => { process.exitCode = show(Buffer.concat(chunks).toString('latin1')); });
}).on('error', (err) => {
  console.error(`Cannot read the receiver's records: ${err.message}`);
  process.exitCode = 1;
});
