"use strict";
// A TCP proxy on 127.0.0.1 for the plant link's fault tests:
// node tcp_proxy.js TARGET_PORT [DELAY_MS].
// Listens on a free port, prints "ready PORT" and passes every connection on to TARGET_PORT,
// each chunk held back DELAY_MS in each direction (in order). Commands on standard input, one
// per line, each answered "done":
//   delay MS   the one-way delay of chunks sent from now on
//   cut        ends every connection passing through (both sides), as a broken network does;
//              later connections pass again
const net = require("net");
const readline = require("readline");

const target = Number(process.argv[2]);
let delay = Number(process.argv[3] || 0);
const open = new Set();

// Writes `chunk` to `to` after the delay, keeping the order of the chunks of one direction.
function forward(from, to) {
  let last = 0;
  from.on("data", (chunk) => {
    const at = Math.max(Date.now() + delay, last);
    last = at;
    setTimeout(() => {
      if (!to.destroyed) to.write(chunk);
    }, at - Date.now());
  });
  from.on("end", () => setTimeout(() => to.end(), Math.max(0, last - Date.now())));
}

const server = net.createServer((client) => {
  const upstream = net.connect(target, "127.0.0.1");
  const pair = [client, upstream];
  open.add(pair);
  const close = () => {
    open.delete(pair);
    client.destroy();
    upstream.destroy();
  };
  client.on("error", close);
  upstream.on("error", close);
  client.on("close", close);
  upstream.on("close", close);
  forward(client, upstream);
  forward(upstream, client);
});

server.listen(0, "127.0.0.1", () => {
  process.stdout.write(`ready ${server.address().port}\n`);
});

const rl = readline.createInterface({ input: process.stdin });
rl.on("line", (line) => {
  const [cmd, arg] = line.trim().split(/\s+/);
  if (cmd === "delay") delay = Number(arg);
  if (cmd === "cut") {
    for (const [a, b] of open) {
      a.destroy();
      b.destroy();
    }
    open.clear();
  }
  process.stdout.write("done\n");
});
rl.on("close", () => process.exit(0));
