#!/usr/bin/env node
'use strict';
// Loopback HTTP receiver for tests and runs of the program. Records every request (method,
// path, raw headers in order with duplicates, raw body, the multipart form as busboy parses
// it) and answers 200 once the record is stored.
//
//   node receiver.js [--port N] [--host 127.0.0.1] [--jsonl FILE]
//
// The first line on stdout is {"port": N}. Endpoints of its own:
//   GET  /__requests     every record so far, in the line format below
//   POST /__clear        forgets the records
// Paths for failure tests:
//   /__reset...          resets the connection once the first body bytes arrive
//   /__silent...         reads the request and never answers
//   /__status/NNN        recorded, then answered with status NNN
//   /__redirect?to=URL   recorded, then answered 302 with Location: URL (percent-decoded)
//
// Line format, one record after another, variable texts as hex of their bytes:
//   request ID / method M / path P / peer CLIENTPORT / header NAME VALUEHEX / bodysize N / bodysha256 HEX /
//   body HEX (bodies up to 8 MiB) / formerror TEXTHEX / file NAMEHEX FILENAMEHEX MIMEHEX SIZE SHA256 DATAHEX /
//   field NAMEHEX VALUEHEX / end
const http = require('http');
const crypto = require('crypto');
const fs = require('fs');
const { parseForm } = require('./multipart');

const MaxBodyInRecord = 8 * 1024 * 1024;

function parseArgs(argv) {
  const options = { port: 0, host: '127.0.0.1', jsonl: null };
  for (let i = 2; i < argv.length; i += 2) {
    const value = argv[i + 1];
    switch (argv[i]) {
      case '--port': options.port = Number(value); break;
      case '--host': options.host = value; break;
      case '--jsonl': options.jsonl = value; break;
      default: throw new Error(`unknown option ${argv[i]}`);
    }
  }
  return options;
}

const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
const hexUtf8 = (text) => Buffer.from(text, 'utf8').toString('hex');
const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');

function recordToLines(record) {
  const lines = [`request ${record.id}`, `method ${record.method}`, `path ${record.path}`, `peer ${record.peer}`];
  for (let i = 0; i < record.rawHeaders.length; i += 2) {
    lines.push(`header ${record.rawHeaders[i]} ${hex(record.rawHeaders[i + 1])}`);
  }
  lines.push(`bodysize ${record.body.length}`, `bodysha256 ${sha256(record.body)}`);
  if (record.body.length <= MaxBodyInRecord) {
    lines.push(`body ${record.body.toString('hex')}`);
  }
  if (record.formError) {
    lines.push(`formerror ${hexUtf8(record.formError)}`);
  }
  for (const file of record.files) {
    lines.push(`file ${hexUtf8(file.name)} ${hexUtf8(file.filename ?? '')} ${hexUtf8(file.mimeType ?? '')} ` +
      `${file.data.length} ${sha256(file.data)} ${file.data.toString('hex')}`);
  }
  for (const field of record.fields) {
    lines.push(`field ${hexUtf8(field.name)} ${hexUtf8(field.value)}`);
  }
  lines.push('end');
  return lines.join('\n') + '\n';
}

function recordToJson(record) {
  return JSON.stringify({
    id: record.id, method: record.method, path: record.path, peer: record.peer, rawHeaders: record.rawHeaders,
    bodySize: record.body.length, bodySha256: sha256(record.body), formError: record.formError,
    files: record.files.map((f) => ({ name: f.name, filename: f.filename, mimeType: f.mimeType, size: f.data.length, sha256: sha256(f.data) })),
    fields: record.fields,
  });
}

function main() {
  const options = parseArgs(process.argv);
  const records = [];
  let nextId = 1;

  async function store(req, body) {
    const record = { id: nextId++, method: req.method, path: req.url, peer: req.socket.remotePort, rawHeaders: req.rawHeaders, body, files: [], fields: [], formError: null };
    const contentType = req.headers['content-type'] ?? '';
    if (contentType.toLowerCase().startsWith('multipart/form-data')) {
      try {
        const form = await parseForm(contentType, body);
        record.files = form.files;
        record.fields = form.fields;
      } catch (err) {
        record.formError = String(err.message ?? err);
      }
    } else {
      record.formError = 'not multipart/form-data';
    }
    records.push(record);
    if (options.jsonl) {
      fs.appendFileSync(options.jsonl, recordToJson(record) + '\n');
    }
    return record;
  }

  const server = http.createServer((req, res) => {
    if (req.url === '/__requests' && req.method === 'GET') {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end(records.map(recordToLines).join(''));
      return;
    }
    if (req.url === '/__clear' && req.method === 'POST') {
      records.length = 0;
      res.writeHead(204);
      res.end();
      req.resume();
      return;
    }
    if (req.url.startsWith('/__reset')) {
      req.once('data', () => req.socket.resetAndDestroy());
      return;
    }
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', async () => {
      const record = await store(req, Buffer.concat(chunks));
      if (req.url.startsWith('/__silent')) {
        return;
      }
      if (req.url.startsWith('/__redirect?')) {
        const target = new URLSearchParams(req.url.slice(req.url.indexOf('?') + 1)).get('to') ?? '/';
        res.writeHead(302, { 'Location': target, 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ id: record.id }));
        return;
      }
      const status = /^\/__status\/(\d{3})$/.exec(req.url);
      res.writeHead(status ? Number(status[1]) : 200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ id: record.id }));
    });
  });
  server.keepAliveTimeout = 30000;
  server.listen(options.port, options.host, () => {
    process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
  });
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGTERM', () => { server.closeAllConnections(); stop(); });
  process.on('SIGINT', () => { server.closeAllConnections(); stop(); });
}

main();
