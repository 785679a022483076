"use strict";
// The bridge's side of the lines it exchanges with the OPC client: one JSON request per line in,
// one reply per request out with the request's id, and unsolicited event lines. Every failed
// request is answered in one shape, {"id", "ok": false, "code", "message"?, ...}: a negative
// result code the client logs and acts on (E_FAIL when nothing more exact applies), with the
// words that say why when there are any.

// Result codes as the client logs them (signed 32-bit).
const E_FAIL = -2147467259;
const E_INVALIDARG = -2147024809;
const OPC_E_INVALIDITEMID = -1073479672;
const OPC_E_BADTYPE = -1073479676;

function send(obj) {
  process.stdout.write(JSON.stringify(obj) + "\n");
}

// A line for the client's debug log.
function log(text) {
  send({ event: "log", text });
}

function signed(code) {
  return code | 0;
}

// A failed request's reply (without its id): `code` negative, `extra` such as a certificate.
function failure(code, message, extra) {
  const reply = { ok: false, code: signed(code) };
  if (message) reply.message = message;
  return Object.assign(reply, extra);
}

function badRequest(what) {
  return failure(E_INVALIDARG, `bad request: ${what}`);
}

// A request from one line, or null for a line that is no request (not JSON, not an object):
// such a line cannot be answered, having no id.
function parseRequest(line) {
  let req;
  try {
    req = JSON.parse(line);
  } catch {
    return null;
  }
  return req && typeof req === "object" && !Array.isArray(req) ? req : null;
}

// The reply line's object for a request, from what its handler gave or threw.
function replyTo(req, result) {
  return Object.assign({ id: req.id }, result);
}

function thrownReply(req, e) {
  return replyTo(req, failure(E_FAIL, (e && e.message) || String(e)));
}

// Runs the requests of one key (a session) one after another, in the order they came; requests
// of other keys go on meanwhile.
function serialiser() {
  const queues = new Map();
  return function inOrder(key, fn) {
    const next = (queues.get(key) || Promise.resolve()).then(fn, fn);
    const tail = next.catch(() => {});
    queues.set(key, tail);
    tail.then(() => {
      if (queues.get(key) === tail) queues.delete(key);
    });
    return next;
  };
}

module.exports = {
  E_FAIL, E_INVALIDARG, OPC_E_INVALIDITEMID, OPC_E_BADTYPE,
  send, log, signed, failure, badRequest, parseRequest, replyTo, thrownReply, serialiser,
};
