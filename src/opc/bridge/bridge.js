"use strict";
// The OPC UA bridge of the workbench. The OPC client starts one of these per workbench and talks
// to it in lines of JSON over standard input and output (protocol.js): one request per line
// {"id", "op", ...}, one reply per request {"id", "ok", ...}, and unsolicited
// {"event": "log", "text"} lines for the debug log. Nothing listens on a port. Here each
// operation is answered from the sessions (session.js); values travel as texts (convert.js).
//
// Sessions, groups and item handles are named by the caller, so that after a restart of this
// program the caller can build the same objects again under the same names.

const util = require("util");
// Standard output belongs to the protocol from before the library is loaded.
if (require.main === module) quietConsole();

const readline = require("readline");
const {
  E_FAIL, E_INVALIDARG, log, send, failure, badRequest, parseRequest, replyTo, thrownReply, serialiser,
} = require("./protocol");
const {
  Session, linkWord, markSilent, probe, silentSince, CONNECT_BUDGET_MS,
} = require("./session");
const security = require("./security");

// The library logs through console: its lines go to standard error. Its start-up warning that
// this Node refuses RSA PKCS#1 v1.5 (W27, two lines) concerns only the deprecated policies
// Basic128Rsa15 and Basic256 and is said on every start: it is left out.
function quietConsole() {
  const startupWarning = /NODE-OPCUA-W27|--security-revert=CVE-2023-46809/;
  for (const k of ["log", "info", "warn", "debug"]) {
    console[k] = (...a) => {
      const text = util.format(...a);
      if (!startupWarning.test(text)) process.stderr.write(text + "\n");
    };
  }
}

const sessions = new Map();

async function connect(req) {
  if (typeof req.session !== "string" || typeof req.url !== "string") {
    return badRequest("connect needs a session and a url");
  }
  const old = sessions.get(req.session);
  if (old) old.drop();
  sessions.delete(req.session);
  // A server that stopped answering is not asked again here, where the caller waits; a probe in
  // the background finds out when it answers.
  const since = silentSince(req.url);
  if (since) {
    probe(req.url);
    const message = `the server has given no answer since ${since}; no connection is tried ` +
      `until it answers again`;
    log(`Connect to ${req.url} skipped: ${message}`);
    return failure(E_FAIL, message);
  }
  // The caller waits `limit` ms and a little more: the answer comes by then.
  const budget = Number.isFinite(req.limit) ? Math.min(Math.max(req.limit, 1000), 60000) : CONNECT_BUDGET_MS;
  const fresh = new Session(req.url);
  sessions.set(req.session, fresh);
  try {
    const mode = await fresh.open(Date.now() + budget);
    return { ok: true, security: mode };
  } catch (e) {
    fresh.drop();
    sessions.delete(req.session);
    if (e.timedOut) markSilent(req.url, `a connection got no answer in ${budget / 1000} s`);
    log(e.certificate ? e.message : `Connect to ${req.url} failed: ${e.message}`);
    return failure(E_FAIL, e.message, e.certificate ? { certificate: e.certificate } : undefined);
  }
}

// Each operation: the request and its session (undefined when it names none the bridge has)
// to the reply's body.
const operations = {
  ping: () => ({ ok: true }),
  connect,
  async close(req, s) {
    if (s) {
      sessions.delete(req.session);
      await s.drop();
    }
    return { ok: true };
  },
  async addGroup(req, s) {
    if (!s || !s.session) return failure(E_FAIL, "no session");
    await s.addGroup(req.group);
    return { ok: true };
  },
  async addItem(req, s) {
    if (typeof req.nodeId !== "string") return badRequest("addItem needs a nodeId");
    // No words: the connection's log already says why there is no session.
    if (!s || !s.subscription || !s.live()) return failure(E_FAIL);
    try {
      return await s.addItem(req.item, req.nodeId);
    } catch (e) {
      if (e.timedOut) s.unanswered(`adding an item got no answer (${e.message})`);
      throw e;
    }
  },
  // Several items at once, each from the cache the subscription keeps.
  read(req, s) {
    if (!Array.isArray(req.items)) return badRequest("read needs a list of items");
    if (s) s.ensureAlive();
    const results = s ? s.read(req.items) : req.items.map(() => ({ code: E_FAIL }));
    return Object.assign({ ok: true, results }, linkWord(s));
  },
  // Several items, written one after another, answered together.
  async write(req, s) {
    if (!Array.isArray(req.items)) return badRequest("write needs a list of items");
    if (s) s.ensureAlive();
    const results = s ? await s.write(req.items) : req.items.map(() => ({ code: E_FAIL }));
    return Object.assign({ ok: true, results }, linkWord(s));
  },
  async trust(req) {
    if (!(await security.trust(req.thumbprint))) return failure(E_FAIL, "no such rejected certificate");
    return { ok: true };
  },
};

// The reply's body for one request.
async function handle(req) {
  const s = typeof req.session === "string" ? sessions.get(req.session) : undefined;
  const op = Object.hasOwn(operations, req.op) ? operations[req.op] : null;
  if (!op) return failure(E_INVALIDARG, "unknown op");
  return op(req, s);
}

// The requests of one session run one after another, in the order they came.
const inOrder = serialiser();

// Answers one line; a line that is no request is passed over.
function answer(line) {
  const req = parseRequest(line);
  if (!req) return Promise.resolve();
  return inOrder(typeof req.session === "string" ? req.session : "", () => handle(req))
    .then((result) => send(replyTo(req, result)), (e) => send(thrownReply(req, e)));
}

async function main() {
  // The workbench went away: nothing is left to answer.
  process.stdout.on("error", () => process.exit(0));
  try {
    await security.initPki();
  } catch (e) {
    log(`OPC UA certificate store ${security.pkiDir()} could not be prepared: ${e.message}`);
  }
  send({ event: "ready" });
  const rl = readline.createInterface({ input: process.stdin });
  // The workbench's end of the pair reset as it exited: the same as a close.
  rl.on("error", () => rl.close());
  rl.on("line", answer);
  // Sessions are closed on the way out, so that they do not hold the server's places.
  rl.on("close", () => {
    const closing = [...sessions.values()].map((s) => s.drop());
    Promise.race([Promise.allSettled(closing), new Promise((r) => setTimeout(r, 400))])
      .then(() => process.exit(0));
  });
}

// The library may throw from its own callbacks when a connection breaks while it rebuilds a
// session ("expecting a valid session here"). Such an error ends nothing but the sessions it may
// concern: those not fully up are given up and made again.
function libraryFault(e) {
  const text = e && e.message ? e.message : String(e);
  log(`OPC UA library error: ${text}; the connections being restored are made again`);
  for (const s of sessions.values()) {
    if (s.rebuilding || !s.live()) s.lost(`library error: ${text}`);
  }
}

if (require.main === module) {
  process.on("uncaughtException", libraryFault);
  process.on("unhandledRejection", libraryFault);
  main();
}

module.exports = { handle };
