"use strict";
// The plant link's fault timings (docs/performance.md): node bench/opc/faults.js [RUNS]. Drives
// the bridge over its own protocol against the test server (tests/support/ua_test_server.js),
// through the test proxy (tests/support/tcp_proxy.js) where a fault needs one, and prints for each
// fault the median and the range of RUNS runs (3 by default), in milliseconds.
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const readline = require("readline");

const ROOT = path.join(__dirname, "../..");
const pki = fs.mkdtempSync(path.join(os.tmpdir(), "vantrel-faults-"));
process.env.VANTREL_OPC_PKI = path.join(pki, "client");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A child whose standard output is read line by line.
function child(args) {
  const proc = spawn("node", args, { stdio: ["pipe", "pipe", "ignore"] });
  const queue = [];
  const waiting = [];
  readline.createInterface({ input: proc.stdout }).on("line", (l) => {
    if (waiting.length) waiting.shift()(l);
    else queue.push(l);
  });
  proc.line = () => (queue.length ? Promise.resolve(queue.shift()) : new Promise((r) => waiting.push(r)));
  proc.say = async (text) => {
    proc.stdin.write(text + "\n");
    return proc.line();
  };
  return proc;
}

let nextPort = 41000 + (process.pid % 1000) * 20;
async function server(port = nextPort++) {
  const s = child([path.join(ROOT, "tests/support/ua_test_server.js"), port, pki]);
  s.port = port;
  if ((await s.line()) !== "ready") throw new Error("the test server did not start");
  return s;
}
async function proxy(port, delay) {
  const p = child([path.join(ROOT, "tests/support/tcp_proxy.js"), port, delay]);
  p.url = `opc.tcp://127.0.0.1:${(await p.line()).split(" ")[1]}`;
  return p;
}
const end = (p) => {
  p.stdin.end();
  return new Promise((r) => p.on("exit", r));
};

function bridge() {
  const b = child([path.join(ROOT, "src/opc/bridge/bridge.js")]);
  let id = 0;
  const replies = new Map();
  b.ready = new Promise((ready) => {
    const pump = async () => {
      for (;;) {
        const msg = JSON.parse(await b.line());
        if (msg.event === "ready") ready();
        if (msg.id && replies.has(msg.id)) replies.get(msg.id)(msg);
      }
    };
    pump();
  });
  b.call = (req) => new Promise((resolve) => {
    replies.set(++id, resolve);
    b.stdin.write(JSON.stringify(Object.assign({ id }, req)) + "\n");
  });
  return b;
}

// Connects session `key` to `url` with one item on FIC101.PV; the time the connect took.
async function link(b, key, url) {
  const start = Date.now();
  const r = await b.call({ op: "connect", session: key, url, limit: 8000 });
  const took = Date.now() - start;
  if (!r.ok) throw new Error(`connect: ${r.message}`);
  await b.call({ op: "addGroup", session: key, group: 1 });
  await b.call({ op: "addItem", session: key, group: 1, item: 1, nodeId: "ns=1;s=FIC101.PV" });
  return took;
}
// Reads every 50 ms until the quality is good (or bad); the time that took.
async function until(b, key, good) {
  const start = Date.now();
  for (;;) {
    const r = await b.call({ op: "read", session: key, items: [1] });
    if ((r.results[0].quality === 0xc0) === good) return Date.now() - start;
    if (Date.now() - start > 120000) throw new Error("no change in two minutes");
    await sleep(50);
  }
}

let frozen = null; // the server the fault "frozen" left stopped
let frozenFresh = null; // a server frozen before anyone connected
const faults = {
  "connect, local server": async (b, s) => link(b, "a", `opc.tcp://127.0.0.1:${s.port}`),
  "connect through a link of 0.4 s one way": async (b, s) => {
    const p = await proxy(s.port, 400);
    const took = await link(b, "b", p.url);
    await b.call({ op: "close", session: "b" });
    await end(p);
    return took;
  },
  "server frozen: values bad after": async (b, s) => {
    await link(b, "c", `opc.tcp://127.0.0.1:${s.port}`);
    await until(b, "c", true);
    s.kill("SIGSTOP");
    const took = await until(b, "c", false);
    frozen = s;
    return took;
  },
  "a frozen server: the first connect (the budget)": async () => {
    frozenFresh = await server();
    frozenFresh.kill("SIGSTOP");
    const b = bridge();
    await b.ready;
    const start = Date.now();
    await b.call({ op: "connect", session: "d", url: `opc.tcp://127.0.0.1:${frozenFresh.port}`, limit: 8000 });
    frozenFresh.bridge = b;
    return Date.now() - start;
  },
  "a frozen server: the connects after it": async () => {
    const b = frozenFresh.bridge;
    const start = Date.now();
    await b.call({ op: "connect", session: "d", url: `opc.tcp://127.0.0.1:${frozenFresh.port}`, limit: 8000 });
    const took = Date.now() - start;
    frozenFresh.kill("SIGCONT");
    await end(b);
    await end(frozenFresh);
    return took;
  },
  "frozen server goes on: values good after": async (b) => {
    frozen.kill("SIGCONT");
    return until(b, "c", true);
  },
  "connection cut: values good again after": async (b, s) => {
    const p = await proxy(s.port, 0);
    await link(b, "e", p.url);
    await until(b, "e", true);
    await p.say("cut");
    await until(b, "e", false);
    const start = Date.now();
    await until(b, "e", true);
    await b.call({ op: "close", session: "e" });
    await end(p);
    return Date.now() - start;
  },
  "server restarted: values good after it listens": async (b) => {
    let s = await server();
    await link(b, "f", `opc.tcp://127.0.0.1:${s.port}`);
    await until(b, "f", true);
    await end(s);
    await until(b, "f", false);
    s = await server(s.port);
    const took = await until(b, "f", true);
    await b.call({ op: "close", session: "f" });
    await end(s);
    return took;
  },
};

async function main() {
  const runs = Number(process.argv[2] || 3);
  const times = {};
  for (let run = 0; run < runs; ++run) {
    const s = await server();
    // The certificate of the servers, trusted as the engineer does once.
    fs.mkdirSync(path.join(pki, "client/trusted/certs"), { recursive: true });
    fs.copyFileSync(path.join(pki, "server/own/certs/certificate.pem"), path.join(pki, "client/trusted/certs/s.pem"));
    const b = bridge();
    await b.ready;
    for (const [name, f] of Object.entries(faults)) {
      (times[name] = times[name] || []).push(await f(b, s));
    }
    await end(b);
    await end(s);
  }
  for (const [name, t] of Object.entries(times)) {
    t.sort((x, y) => x - y);
    console.log(`${name.padEnd(48)} ${String(t[Math.floor(t.length / 2)]).padStart(6)} ms  (${t[0]}–${t[t.length - 1]})`);
  }
  fs.rmSync(pki, { recursive: true, force: true });
  process.exit(0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
