"use strict";
// The OPC UA bridge of the workbench. The OPC client starts one of these per workbench and talks
// to it in lines of JSON over standard input and output: one request per line
// {"id", "op", ...}, one reply per request {"id", "ok", ...}, and unsolicited
// {"event": "log", "text"} lines for the debug log. Nothing listens on a port.
//
// Sessions, groups and item handles are named by the caller, so that after a restart of this
// program the caller can build the same objects again under the same names.

const util = require("util");
// The library logs through console; standard output belongs to the protocol. Its start-up
// warning that this Node refuses RSA PKCS#1 v1.5 (W27, two lines) concerns only the deprecated
// policies Basic128Rsa15 and Basic256 and is said on every start: it is left out.
const startupWarning = /NODE-OPCUA-W27|--security-revert=CVE-2023-46809/;
for (const k of ["log", "info", "warn", "debug"]) {
  console[k] = (...a) => {
    const text = util.format(...a);
    if (!startupWarning.test(text)) process.stderr.write(text + "\n");
  };
}

const fs = require("fs");
const os = require("os");
const path = require("path");
const readline = require("readline");
const {
  OPCUAClient,
  OPCUACertificateManager,
  MessageSecurityMode,
  SecurityPolicy,
  AttributeIds,
  DataType,
  TimestampsToReturn,
  ClientMonitoredItem,
  UserTokenType,
  coerceNodeId,
  findBasicDataType,
} = require("node-opcua");
const { exploreCertificate, makeSHA1Thumbprint } = require("node-opcua-crypto");
const {
  VT, quality, dataTypeName, builtInOf, itemRefusal, valueText, variantFor,
} = require("./convert");

const CONNECT_LIMIT_MS = 2500;
const REBUILD_PAUSE_MS = 1000;
const RATE_MS = 500;

// Result codes as the client logs them (signed 32-bit).
const E_FAIL = -2147467259;
const OPC_E_INVALIDITEMID = -1073479672;
const OPC_E_BADTYPE = -1073479676;

function send(obj) {
  process.stdout.write(JSON.stringify(obj) + "\n");
}
function log(text) {
  send({ event: "log", text });
}
function signed(code) {
  return code | 0;
}

function pkiDir() {
  if (process.env.VANTREL_OPC_PKI) return process.env.VANTREL_OPC_PKI;
  const data = process.env.XDG_DATA_HOME || path.join(os.homedir(), ".local", "share");
  return path.join(data, "vantrel", "pki");
}

// User name and password for a server come only from a file of the user's own that nobody else
// can read; the password never appears in a log line.
function credentialsFor(url) {
  const config = process.env.XDG_CONFIG_HOME || path.join(os.homedir(), ".config");
  const file = process.env.VANTREL_OPC_CREDENTIALS || path.join(config, "vantrel", "opc-credentials.json");
  let st;
  try {
    st = fs.statSync(file);
  } catch {
    return null;
  }
  if ((st.mode & 0o077) !== 0) {
    log(`Credentials file ${file} is readable by others and is ignored; make it private with chmod 600`);
    return null;
  }
  try {
    const all = JSON.parse(fs.readFileSync(file, "utf8"));
    const c = all[url];
    if (c && typeof c.user === "string" && typeof c.password === "string") return c;
  } catch {
    log(`Credentials file ${file} is not valid JSON and is ignored`);
  }
  return null;
}

function withLimit(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} timed out`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

let certificateManager = null;
const rejected = new Map(); // thumbprint -> DER of a server certificate refused

async function initPki() {
  certificateManager = new OPCUACertificateManager({
    rootFolder: pkiDir(),
    automaticallyAcceptUnknownCertificate: false,
  });
  await certificateManager.initialize();
  // The application certificate is made once, on first use, in the user's pki folder.
  const probe = OPCUAClient.create({
    applicationName: "Vantrel Design",
    clientCertificateManager: certificateManager,
  });
  await probe.createDefaultCertificate();
}

function certificateInfo(der) {
  const tbs = exploreCertificate(der).tbsCertificate;
  const subject = Object.entries(tbs.subject || {}).map(([k, v]) => `${k}=${v}`).join("/");
  return {
    subject,
    thumbprint: makeSHA1Thumbprint(der).toString("hex"),
    validFrom: new Date(tbs.validity.notBefore).toISOString(),
    validTo: new Date(tbs.validity.notAfter).toISOString(),
  };
}

function clientOptions(extra) {
  return Object.assign({
    applicationName: "Vantrel Design",
    clientCertificateManager: certificateManager,
    endpointMustExist: false,
    keepSessionAlive: true,
    requestedSessionTimeout: 60000,
    connectionStrategy: { maxRetry: 1, initialDelay: 200, maxDelay: 500 },
  }, extra);
}

// The most secure mode the server offers, with the strongest policy of that mode.
function chooseEndpoint(endpoints) {
  const policyRank = [SecurityPolicy.Aes256_Sha256_RsaPss, SecurityPolicy.Basic256Sha256,
    SecurityPolicy.Aes128_Sha256_RsaOaep, SecurityPolicy.Basic256, SecurityPolicy.Basic128Rsa15];
  for (const mode of [MessageSecurityMode.SignAndEncrypt, MessageSecurityMode.Sign]) {
    const offered = endpoints.filter((e) => e.securityMode === mode);
    for (const p of policyRank) {
      const e = offered.find((x) => x.securityPolicyUri === p);
      if (e) return e;
    }
  }
  return endpoints.find((e) => e.securityMode === MessageSecurityMode.None) || null;
}

class Session {
  constructor(url) {
    this.url = url;
    this.client = null;
    this.session = null;
    this.subscription = null;
    this.items = new Map(); // handle -> {nodeId, dataType, vt, value, quality, monitored}
    this.group = null;
    this.alive = false;
    this.rebuilding = null;
    this.lastAttempt = 0;
  }

  markBad(why) {
    if (this.alive) log(`Connection to ${this.url} lost: ${why}; values are bad until it is back`);
    this.reason = why;
    this.alive = false;
    for (const it of this.items.values()) it.quality = 0x00;
  }

  async open() {
    this.lastAttempt = Date.now();
    const probe = OPCUAClient.create(clientOptions({}));
    let endpoints;
    try {
      await withLimit(probe.connect(this.url), CONNECT_LIMIT_MS, "connect");
      endpoints = await withLimit(probe.getEndpoints(), CONNECT_LIMIT_MS, "getEndpoints");
    } finally {
      probe.disconnect().catch(() => {});
    }
    const endpoint = chooseEndpoint(endpoints);
    if (!endpoint) throw new Error("the server offers no endpoint");
    const mode = endpoint.securityMode;
    if (mode !== MessageSecurityMode.None && endpoint.serverCertificate) {
      const der = endpoint.serverCertificate;
      const status = await certificateManager.getCertificateStatus(der);
      if (status !== "trusted") {
        await certificateManager.rejectCertificate(der).catch(() => {});
        const info = certificateInfo(der);
        rejected.set(info.thumbprint, der);
        const err = new Error(`Server certificate of ${this.url} (${info.subject}, thumbprint ` +
          `${info.thumbprint}) is not trusted; to trust it move it from ` +
          `${path.join(pkiDir(), "rejected")} to ${path.join(pkiDir(), "trusted", "certs")}`);
        err.certificate = info;
        throw err;
      }
    }
    const client = OPCUAClient.create(clientOptions({
      securityMode: mode,
      securityPolicy: mode === MessageSecurityMode.None ? SecurityPolicy.None : endpoint.securityPolicyUri,
    }));
    try {
      await withLimit(client.connect(this.url), CONNECT_LIMIT_MS, "connect");
      const cred = credentialsFor(this.url);
      const identity = cred
        ? { type: UserTokenType.UserName, userName: cred.user, password: cred.password }
        : { type: UserTokenType.Anonymous };
      this.session = await withLimit(client.createSession(identity), CONNECT_LIMIT_MS, "createSession");
    } catch (e) {
      client.disconnect().catch(() => {});
      throw e;
    }
    this.client = client;
    const modeName = MessageSecurityMode[mode];
    if (mode === MessageSecurityMode.None) {
      log(`Server ${this.url} offers no security: the session is not signed or encrypted`);
    } else {
      log(`Connected to ${this.url} with ${modeName}`);
    }
    // Events of a client this session has since replaced are old news.
    const lost = (why) => () => {
      if (this.client === client) this.lost(why);
    };
    client.on("connection_lost", lost("connection lost"));
    client.on("close", lost("connection closed"));
    this.session.on("keepalive_failure", lost("keep-alive failed"));
    this.session.on("session_closed", lost("session closed"));
    this.alive = true;
    return modeName;
  }

  lost(why) {
    if (!this.client) return;
    this.markBad(why);
    this.drop();
  }

  // Closes the session and the connection; the items keep their handles for a rebuild.
  drop() {
    const client = this.client;
    const session = this.session;
    this.client = null;
    this.session = null;
    this.subscription = null;
    this.alive = false;
    for (const it of this.items.values()) it.monitored = null;
    if (session) session.close().catch(() => {});
    if (client) client.disconnect().catch(() => {});
  }

  async addGroup(group) {
    this.group = group;
    this.subscription = await withLimit(this.session.createSubscription2({
      requestedPublishingInterval: RATE_MS,
      requestedLifetimeCount: 100,
      requestedMaxKeepAliveCount: 10,
      maxNotificationsPerPublish: 0,
      publishingEnabled: true,
      priority: 1,
    }), CONNECT_LIMIT_MS, "createSubscription");
  }

  async resolve(text) {
    const m = /^nsu=([^;]+);(.*)$/.exec(text);
    if (m) {
      const uris = await this.session.readNamespaceArray();
      const ns = uris.indexOf(m[1]);
      if (ns < 0) return null;
      text = `ns=${ns};${m[2]}`;
    }
    if (!/^(ns=\d+;)?(s=.+|i=\d+|g=[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|b=.+)$/.test(text)) {
      return null;
    }
    try {
      return coerceNodeId(text);
    } catch {
      return null;
    }
  }

  // Checks the node, reads its data type and starts sampling its value. A node that holds no
  // single value of a built-in type (an array, a structure) is refused here, with a log line
  // that names it, rather than read as a number later.
  async addItem(handle, text) {
    const nodeId = await this.resolve(text);
    if (!nodeId) return { code: OPC_E_INVALIDITEMID };
    const asked = [AttributeIds.DataType, AttributeIds.ValueRank, AttributeIds.Value]
      .map((attributeId) => ({ nodeId, attributeId }));
    const [dt, rank, value] = await withLimit(this.session.read(asked), CONNECT_LIMIT_MS, "read");
    if (dt.statusCode.value !== 0) return { code: signed(dt.statusCode.value) };
    const typeId = dt.value.value;
    let dataType = builtInOf(typeId);
    if (dataType === null) {
      dataType = await withLimit(findBasicDataType(this.session, typeId), CONNECT_LIMIT_MS, "browse")
        .catch(() => DataType.Null);
    }
    const why = itemRefusal(dataType, dataTypeName(typeId), rank.value.value, value.value);
    if (why) {
      const message = `Item ${text} refused: ${why}; only single values are exchanged`;
      log(message);
      return { code: OPC_E_BADTYPE, message };
    }
    const item = { text, nodeId, dataType, vt: VT[dataType], value: "", quality: 0x00, monitored: null };
    this.items.set(handle, item);
    await this.monitor(item);
    return { code: 0, type: item.vt };
  }

  async monitor(item) {
    const monitored = await ClientMonitoredItem.create(this.subscription,
      { nodeId: item.nodeId, attributeId: AttributeIds.Value },
      { samplingInterval: RATE_MS, discardOldest: true, queueSize: 1 },
      TimestampsToReturn.Neither);
    monitored.on("changed", (dataValue) => {
      item.seen = true;
      cache(item, dataValue);
    });
    item.monitored = monitored;
    // The first notification may come a publishing interval later: seed the cache now.
    const dv = await withLimit(this.session.read({ nodeId: item.nodeId, attributeId: AttributeIds.Value }),
      CONNECT_LIMIT_MS, "read");
    if (!item.seen) cache(item, dv);
  }

  // After the server came back: a new session, group and the same items under the same handles.
  async rebuild() {
    this.drop();
    await this.open();
    if (this.group !== null) {
      await this.addGroup(this.group);
      for (const item of this.items.values()) await this.monitor(item);
    }
    log(`Connection to ${this.url} restored`);
  }

  // Starts a rebuild in the background when the connection is down; callers never wait for it.
  ensureAlive() {
    if (this.alive || this.rebuilding) return;
    if (Date.now() - this.lastAttempt < REBUILD_PAUSE_MS) return;
    this.rebuilding = this.rebuild()
      .catch((e) => {
        this.drop();
        for (const it of this.items.values()) it.quality = 0x00;
        this.reason = `reconnection failed: ${e.message}`;
        process.stderr.write(`rebuild of ${this.url} failed: ${e.message}\n`);
      })
      .finally(() => { this.rebuilding = null; });
  }
}

// The item's cache from a value the server sent: a value that is no longer a single one of the
// item's kind reads as bad, never as a number made of its parts.
function cache(item, dataValue) {
  const text = valueText(dataValue.value);
  item.value = text === undefined ? "" : text;
  item.quality = text === undefined ? 0x00 : quality(dataValue.statusCode);
}

// A read's or write's word on its session, so that the workbench can show a lost connection
// and why.
function linkWord(s) {
  if (!s) return { live: false, reason: "no session" };
  return s.alive ? { live: true } : { live: false, reason: s.reason || "connection lost" };
}

const sessions = new Map();
// The requests of one session run one after another, in the order they came.
const queues = new Map();
function inOrder(key, fn) {
  const next = (queues.get(key) || Promise.resolve()).then(fn, fn);
  const tail = next.catch(() => {});
  queues.set(key, tail);
  tail.then(() => {
    if (queues.get(key) === tail) queues.delete(key);
  });
  return next;
}

async function handle(req) {
  const s = typeof req.session === "string" ? sessions.get(req.session) : undefined;
  switch (req.op) {
    case "ping":
      return { ok: true };
    case "connect": {
      if (typeof req.session !== "string" || typeof req.url !== "string") return { ok: false, message: "bad request" };
      const old = sessions.get(req.session);
      if (old) old.drop();
      const fresh = new Session(req.url);
      sessions.set(req.session, fresh);
      try {
        const security = await fresh.open();
        return { ok: true, security };
      } catch (e) {
        fresh.drop();
        sessions.delete(req.session);
        log(e.certificate ? e.message : `Connect to ${req.url} failed: ${e.message}`);
        return { ok: false, message: e.message, certificate: e.certificate };
      }
    }
    case "close":
      if (s) {
        s.drop();
        sessions.delete(req.session);
      }
      return { ok: true };
    case "addGroup":
      if (!s || !s.session) return { ok: false, code: E_FAIL };
      await s.addGroup(req.group);
      return { ok: true, code: 0 };
    case "addItem": {
      if (!s || !s.subscription || typeof req.nodeId !== "string") return { ok: true, code: E_FAIL };
      return Object.assign({ ok: true }, await s.addItem(req.item, req.nodeId));
    }
    case "read": {
      // Several items at once, each from the cache the subscription keeps.
      if (!Array.isArray(req.items)) return { ok: false, message: "bad request" };
      if (s) s.ensureAlive();
      const results = req.items.map((h) => {
        const item = s && s.items.get(h);
        if (!item) return { code: E_FAIL };
        return { code: 0, value: item.value, quality: s.alive ? item.quality : 0x00 };
      });
      return Object.assign({ ok: true, results }, linkWord(s));
    }
    case "write": {
      // Several items, written one after another, answered together. A write that gets no
      // answer in time means the server is stuck: the rest fail without asking and the session
      // is given up and made again in the background, so a stalled server costs one time-out,
      // not one per exchange.
      if (!Array.isArray(req.items)) return { ok: false, message: "bad request" };
      if (s) s.ensureAlive();
      const results = [];
      for (const entry of req.items) {
        const [h, text] = Array.isArray(entry) ? entry : [];
        const item = s && s.items.get(h);
        if (!item || typeof text !== "string" || !s.alive) {
          results.push({ code: E_FAIL });
          continue;
        }
        // A text that does not convert fails its own item; the session goes on.
        const value = variantFor(text, item.dataType);
        if (value === undefined) {
          results.push({ code: OPC_E_BADTYPE });
          continue;
        }
        try {
          const status = await withLimit(s.session.write({
            nodeId: item.nodeId,
            attributeId: AttributeIds.Value,
            value: { value },
          }), CONNECT_LIMIT_MS, "write");
          results.push({ code: signed(status.value) });
        } catch (e) {
          results.push({ code: E_FAIL });
          s.lost(`a write got no answer (${e.message})`); // the rest fail: the session is down
        }
      }
      return Object.assign({ ok: true, results }, linkWord(s));
    }
    case "trust": {
      const der = rejected.get(req.thumbprint);
      if (!der) return { ok: false, message: "no such rejected certificate" };
      await certificateManager.trustCertificate(der);
      rejected.delete(req.thumbprint);
      return { ok: true };
    }
    default:
      return { ok: false, message: "unknown op" };
  }
}

async function main() {
  // The workbench went away: nothing is left to answer.
  process.stdout.on("error", () => process.exit(0));
  try {
    await initPki();
  } catch (e) {
    log(`OPC UA certificate store ${pkiDir()} could not be prepared: ${e.message}`);
  }
  send({ event: "ready" });
  const rl = readline.createInterface({ input: process.stdin });
  // The workbench's end of the pair reset as it exited: the same as a close.
  rl.on("error", () => rl.close());
  rl.on("line", (line) => {
    let req;
    try {
      req = JSON.parse(line);
    } catch {
      return;
    }
    if (!req || typeof req !== "object") return;
    inOrder(typeof req.session === "string" ? req.session : "", () => handle(req))
      .then((reply) => send(Object.assign({ id: req.id }, reply)))
      .catch((e) => send({ id: req.id, ok: false, code: E_FAIL, message: String(e && e.message) }));
  });
  rl.on("close", () => {
    for (const s of sessions.values()) s.drop();
    setTimeout(() => process.exit(0), 200);
  });
}

main();
