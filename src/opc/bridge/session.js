"use strict";
// A session of the bridge with one OPC UA server: the connection in the most secure mode the
// server offers, a subscription that keeps every item's latest value, the checks that tell a live
// server from one that fell silent, and the repairs after a break. Servers that stopped answering
// are remembered across sessions, so that none is asked again while the caller waits.

const {
  OPCUAClient,
  MessageSecurityMode,
  SecurityPolicy,
  AttributeIds,
  DataType,
  TimestampsToReturn,
  ClientMonitoredItem,
  coerceNodeId,
  findBasicDataType,
  OPCUAClientBase,
} = require("node-opcua");
const { VT, quality, dataTypeName, builtInOf, itemRefusal, valueText, variantFor } = require("./convert");
const { E_FAIL, OPC_E_INVALIDITEMID, OPC_E_BADTYPE, log, signed, failure } = require("./protocol");
const security = require("./security");

// A connection the library failed to repair is tried again after a second, not five.
OPCUAClientBase.retryDelay = 1000;

// One request to the server (a read, a write, a subscription) gives up after this.
const CONNECT_LIMIT_MS = 2500;
// A whole connection (channel, endpoints, session) when the caller names no time of its own.
const CONNECT_BUDGET_MS = 8000;
const REBUILD_PAUSE_MS = 1000;
// A server that stopped answering is asked again at most this often, in the background.
const PROBE_PAUSE_MS = 2000;
// Closing a session on the way out waits at most this long for the server.
const CLOSE_LIMIT_MS = 1500;
const SESSION_TIMEOUT_MS = 60000;
const RATE_MS = 500;
// The subscription sends at least a keep-alive every this many publishing intervals (the
// library's least), so that a server that says nothing for a few intervals has stopped.
const KEEP_ALIVE_COUNT = 3;

// Waits for `promise` until `deadline` (a Date.now() time); the error of a time-out says so
// (timedOut). A result that comes after the time-out goes to `late`, so that whatever it holds
// (a session the server made) is closed rather than left behind.
function untilDeadline(promise, deadline, what, late) {
  let timer;
  let expired = false;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => {
      expired = true;
      reject(Object.assign(new Error(`${what} timed out`), { timedOut: true }));
    }, Math.max(0, deadline - Date.now()));
  });
  promise.then((v) => {
    if (expired && late) late(v);
  }, () => {});
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

function withLimit(promise, ms, what) {
  return untilDeadline(promise, Date.now() + ms, what);
}

function clientOptions(extra) {
  return Object.assign({
    applicationName: "Vantrel Design",
    clientCertificateManager: security.certificateManager(),
    endpointMustExist: false,
    keepSessionAlive: true,
    requestedSessionTimeout: SESSION_TIMEOUT_MS,
    connectionStrategy: { maxRetry: 1, initialDelay: 200, maxDelay: 500 },
  }, extra);
}

// The most secure mode the server offers, with the strongest policy of that mode; `find`
// (mode, policy) gives the server's endpoint of that kind, if any.
function chooseEndpoint(find) {
  const policyRank = [SecurityPolicy.Aes256_Sha256_RsaPss, SecurityPolicy.Basic256Sha256,
    SecurityPolicy.Aes128_Sha256_RsaOaep, SecurityPolicy.Basic256, SecurityPolicy.Basic128Rsa15];
  for (const mode of [MessageSecurityMode.SignAndEncrypt, MessageSecurityMode.Sign]) {
    for (const p of policyRank) {
      const e = find(mode, p);
      if (e) return e;
    }
  }
  return find(MessageSecurityMode.None, SecurityPolicy.None) || null;
}

// Closes a session, then its connection; settles when both are done or given up.
function closeQuietly(session, client) {
  const closing = session ? withLimit(session.close(), CLOSE_LIMIT_MS, "close").catch(() => {}) : Promise.resolve();
  return closing.then(() => client && client.disconnect().catch(() => {}));
}

// Servers that stopped answering (url -> {since, probing, probedAt}): no new connection is tried
// while a server is in here; a probe in the background, at most every PROBE_PAUSE_MS, takes it
// out once the server answers again, and so does any answer of a session it still has.
const silent = new Map();

function markSilent(url, why) {
  if (silent.has(url)) return;
  silent.set(url, { since: new Date(), probing: false, probedAt: Date.now() });
  log(`Server ${url} gives no answer (${why}); no connection to it is tried until it answers ` +
    `again, which is checked every ${PROBE_PAUSE_MS / 1000} s`);
}

function markAnswering(url, how) {
  if (silent.delete(url)) log(`Server ${url} ${how}`);
}

function probe(url) {
  const h = silent.get(url);
  if (!h || h.probing || Date.now() - h.probedAt < PROBE_PAUSE_MS) return;
  h.probing = true;
  const client = OPCUAClient.create(clientOptions({ connectionStrategy: { maxRetry: 0 } }));
  untilDeadline(client.connect(url), Date.now() + CONNECT_BUDGET_MS, "connect")
    .then(() => markAnswering(url, "answers again"),
      (e) => {
        if (!e.timedOut) markAnswering(url, `answers again (${e.message})`);
      })
    .finally(() => {
      h.probing = false;
      h.probedAt = Date.now();
      client.disconnect().catch(() => {});
    });
}

// Since when a server has given no answer ("hh:mm:ss"), or null while it answers.
function silentSince(url) {
  const h = silent.get(url);
  return h ? h.since.toTimeString().slice(0, 8) : null;
}

class Session {
  constructor(url) {
    this.url = url;
    this.client = null;
    this.session = null;
    this.subscription = null;
    this.items = new Map(); // handle -> {nodeId, dataType, vt, value, quality, monitored}
    this.group = null;
    this.alive = false; // a session, and its connection up
    this.heardAt = 0; // when the subscription last brought anything, a keep-alive at least
    this.staleAfter = Infinity;
    this.stale = false; // the subscription fell silent
    this.stuck = false; // a request got no answer
    this.rebuilding = null;
    this.lastAttempt = 0;
    this.lastFailure = "";
  }

  markBad(why) {
    if (this.alive) log(`Connection to ${this.url} lost: ${why}; values are bad until it is back`);
    this.reason = why;
    this.alive = false;
  }

  // Whether the cached values are live: the connection up, and the server heard from within a
  // few publishing intervals. A server that falls silent is noted once, and noted again when
  // it speaks.
  live() {
    if (!this.alive || !this.session) return false;
    if (!this.stale && Date.now() - this.heardAt > this.staleAfter) {
      this.stale = true;
      log(`Server ${this.url} has sent nothing for ${(this.staleAfter / 1000).toFixed(1)} s ` +
        `(publishing every ${this.subscription.publishingInterval} ms); values are bad until it answers again`);
      this.reason = `the server has sent nothing for ${(this.staleAfter / 1000).toFixed(1)} s`;
      markSilent(this.url, "its subscription fell silent");
    }
    if (this.stale && Date.now() - this.heardAt > SESSION_TIMEOUT_MS) {
      // By now the server has given the session up too.
      this.lost(`nothing heard for ${SESSION_TIMEOUT_MS / 1000} s`);
      return false;
    }
    return !this.stale && !this.stuck;
  }

  heard() {
    this.heardAt = Date.now();
    if (!this.stale && !this.stuck) return;
    this.stale = false;
    this.stuck = false;
    if (silent.has(this.url)) markAnswering(this.url, "answers again; values are live");
    else log(`Server ${this.url} answers again; values are live`);
  }

  // A request got no answer in time: values are bad and requests fail at once until the server
  // is heard from again; the session is kept, so a server that only paused goes on with it.
  unanswered(why) {
    if (!this.stuck && this.alive) log(`Server ${this.url}: ${why}; values are bad until it answers again`);
    this.stuck = true;
    this.reason = why;
    markSilent(this.url, why);
  }

  // Log lines of failures that repeat (a reconnection tried every second) are written once.
  failure(text) {
    if (text !== this.lastFailure) log(text);
    this.lastFailure = text;
  }

  // Opens a connection and a session by `deadline`: one channel asks for the endpoints and, when
  // the best one is unsecured, carries the session too; a secured one gets a channel of its own.
  // Whatever completes after the deadline is closed.
  async open(deadline) {
    this.lastAttempt = Date.now();
    let client = OPCUAClient.create(clientOptions({}));
    let endpoint;
    try {
      await untilDeadline(client.connect(this.url), deadline, "connect");
      endpoint = chooseEndpoint((mode, policy) => client.findEndpointForSecurity(mode, policy));
      if (!endpoint) throw new Error("the server offers no endpoint");
      const der = endpoint.serverCertificate;
      if (der && der.length > 0) await security.checkServerCertificate(this.url, der);
    } catch (e) {
      client.disconnect().catch(() => {});
      throw e;
    }
    const mode = endpoint.securityMode;
    let identity;
    try {
      identity = security.identityFor(this.url, endpoint, log);
      if (mode !== MessageSecurityMode.None) {
        client.disconnect().catch(() => {});
        client = OPCUAClient.create(clientOptions({
          securityMode: mode,
          securityPolicy: endpoint.securityPolicyUri,
          serverCertificate: endpoint.serverCertificate,
        }));
        await untilDeadline(client.connect(this.url), deadline, "connect");
      }
    } catch (e) {
      client.disconnect().catch(() => {});
      throw e;
    }
    const made = client.createSession(identity);
    made.catch(() => client.disconnect().catch(() => {}));
    this.session = await untilDeadline(made, deadline, "createSession", (late) => closeQuietly(late, client));
    this.client = client;
    const modeName = MessageSecurityMode[mode];
    if (mode === MessageSecurityMode.None) {
      log(`Server ${this.url} offers no security: the session is not signed or encrypted`);
    } else {
      log(`Connected to ${this.url} with ${modeName}`);
    }
    this.watch(client, this.session);
    this.heardAt = Date.now();
    this.staleAfter = Infinity; // until a subscription says how often it is heard from
    this.alive = true;
    this.stale = false;
    this.stuck = false;
    this.lastFailure = "";
    markAnswering(this.url, "answers again");
    return modeName;
  }

  // The library repairs a broken connection itself: a new channel, the same session reactivated
  // (or made again when the server lost it) with its subscription. Meanwhile values are bad;
  // only when it gives up is the session dropped and made again from scratch.
  watch(client, session) {
    // Events of a client this session has since replaced are old news.
    const mine = (f) => (...a) => {
      if (this.client === client) f(...a);
    };
    let lostSession = "";
    client.on("connection_lost", mine(() => {
      lostSession = session.sessionId.toString();
      this.markBad("connection lost");
    }));
    client.on("reconnection_attempt_has_failed", mine((err) => {
      this.failure(`Connection to ${this.url} not restored yet: ${err && err.message}`);
    }));
    client.on("close", mine(() => this.lost("connection closed")));
    session.on("session_repaired_failed", mine((err) => {
      this.failure(`Session on ${this.url} not restored yet: ${err && err.message}`);
    }));
    session.on("session_restored", mine(() => {
      this.alive = true;
      this.lastFailure = "";
      this.heard();
      log(`Connection to ${this.url} restored (` + (session.sessionId.toString() === lostSession
        ? "the session was reactivated)" : "the server had lost the session: a new one took its place)"));
    }));
    session.on("keepalive_failure", mine(() => this.unanswered("the session's keep-alive got no answer")));
    session.on("session_closed", mine(() => this.lost("session closed")));
  }

  lost(why) {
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
    return client ? closeQuietly(session, client) : Promise.resolve();
  }

  async addGroup(group) {
    this.group = group;
    const subscription = await withLimit(this.session.createSubscription2({
      requestedPublishingInterval: RATE_MS,
      requestedLifetimeCount: 100,
      requestedMaxKeepAliveCount: KEEP_ALIVE_COUNT,
      maxNotificationsPerPublish: 0,
      publishingEnabled: true,
      priority: 1,
    }), CONNECT_LIMIT_MS, "createSubscription");
    this.subscription = subscription;
    // Every publish answer, a keep-alive at least once per keep-alive period, says the server
    // is there; two publishing intervals more of silence say it is not.
    const heard = () => {
      if (this.subscription === subscription) this.heard();
    };
    subscription.on("keepalive", heard);
    subscription.on("received_notifications", heard);
    this.staleAfter = subscription.publishingInterval * (subscription.maxKeepAliveCount + 2);
    this.heardAt = Date.now();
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

  // Checks the node, reads its data type and starts sampling its value; the reply's body. A node
  // that holds no single value of a built-in type (an array, a structure) is refused here, with
  // a log line that names it, rather than read as a number later.
  async addItem(handle, text) {
    const nodeId = await this.resolve(text);
    if (!nodeId) return failure(OPC_E_INVALIDITEMID);
    const asked = [AttributeIds.DataType, AttributeIds.ValueRank, AttributeIds.Value]
      .map((attributeId) => ({ nodeId, attributeId }));
    const [dt, rank, value] = await withLimit(this.session.read(asked), CONNECT_LIMIT_MS, "read");
    if (dt.statusCode.value !== 0) return failure(dt.statusCode.value);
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
      return failure(OPC_E_BADTYPE, message);
    }
    const item = { text, nodeId, dataType, vt: VT[dataType], value: "", quality: 0x00, monitored: null };
    this.items.set(handle, item);
    await this.monitor(item);
    return { ok: true, type: item.vt };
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

  // When the session was given up: a new session, group and the same items under the same
  // handles.
  async rebuild() {
    this.drop();
    await this.open(Date.now() + CONNECT_BUDGET_MS);
    if (this.group !== null) {
      await this.addGroup(this.group);
      for (const item of this.items.values()) await this.monitor(item);
    }
    log(`Connection to ${this.url} restored`);
  }

  // Starts a rebuild in the background when the session was given up; callers never wait for
  // it. A client that repairs its connection is left to it, and a server that stopped
  // answering is only probed until it answers again.
  ensureAlive() {
    if (this.client || this.rebuilding) return;
    if (silent.has(this.url)) {
      probe(this.url);
      return;
    }
    if (Date.now() - this.lastAttempt < REBUILD_PAUSE_MS) return;
    this.rebuilding = this.rebuild()
      .catch((e) => {
        this.drop();
        this.reason = `reconnection failed: ${e.message}`;
        if (e.timedOut) markSilent(this.url, `a new connection got no answer (${e.message})`);
        this.failure(`Connection to ${this.url} not restored: ${e.message}`);
      })
      .finally(() => { this.rebuilding = null; });
  }

  // Each item's latest value from the cache the subscription keeps, in the order asked.
  read(handles) {
    const live = this.live();
    return handles.map((h) => {
      const item = this.items.get(h);
      if (!item) return { code: E_FAIL };
      return { code: 0, value: item.value, quality: live ? item.quality : 0x00 };
    });
  }

  // Writes the items one after another and gives each one's code. A write that gets no answer
  // in time means the server is stuck: the rest, and later writes, fail without asking until it
  // is heard from again, so a stalled server costs one time-out, not one per exchange.
  async write(entries) {
    const results = [];
    for (const entry of entries) {
      const [h, text] = Array.isArray(entry) ? entry : [];
      const item = this.items.get(h);
      if (!item || typeof text !== "string" || !this.live()) {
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
        const status = await withLimit(this.session.write({
          nodeId: item.nodeId,
          attributeId: AttributeIds.Value,
          value: { value },
        }), CONNECT_LIMIT_MS, "write");
        results.push({ code: signed(status.value) });
      } catch (e) {
        results.push({ code: E_FAIL });
        if (e.timedOut) this.unanswered(`a write got no answer (${e.message})`);
        else this.lost(`a write failed (${e.message})`);
      }
    }
    return results;
  }
}

// The item's cache from a value the server sent: a value that is no longer a single one of the
// item's kind reads as bad, never as a number made of its parts.
function cache(item, dataValue) {
  const text = valueText(dataValue.value);
  item.value = text === undefined ? "" : text;
  item.quality = text === undefined ? 0x00 : quality(dataValue.statusCode);
}

// A read's or write's word on its session (none when the caller named no session the bridge
// has), so that the workbench can show a lost connection and why.
function linkWord(s) {
  if (!s) return { live: false, reason: "no session" };
  return s.live() ? { live: true } : { live: false, reason: s.reason || "connection lost" };
}

module.exports = {
  Session, linkWord, chooseEndpoint, untilDeadline, markSilent, probe, silentSince, CONNECT_BUDGET_MS,
};
