"use strict";
// The bridge's security: its certificate store and application certificate, the check of a
// server's certificate, and the identity a session is made with (credentials from the user's
// own file, sent only over an encrypted channel).

const fs = require("fs");
const os = require("os");
const path = require("path");
const { OPCUAClient, OPCUACertificateManager, MessageSecurityMode, UserTokenType } = require("node-opcua");
const { exploreCertificate, makeSHA1Thumbprint } = require("node-opcua-crypto");

function pkiDir() {
  if (process.env.VANTREL_OPC_PKI) return process.env.VANTREL_OPC_PKI;
  const data = process.env.XDG_DATA_HOME || path.join(os.homedir(), ".local", "share");
  return path.join(data, "vantrel", "pki");
}

// User name and password for a server come only from a file of the user's own that nobody else
// can read; the password never appears in a log line.
function credentialsFor(url, log) {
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

let certificateManager = null;
const rejected = new Map(); // thumbprint -> DER of a server certificate refused

// The application's private key is readable by its owner alone: whatever the bridge creates in
// the store is private (the umask), and a store made before that is mended on start.
function mendPrivateFolder() {
  const dir = path.join(pkiDir(), "own", "private");
  let names;
  try {
    names = fs.readdirSync(dir);
  } catch {
    return;
  }
  fs.chmodSync(dir, 0o700);
  for (const name of names) {
    const file = path.join(dir, name);
    if (fs.statSync(file).isFile()) fs.chmodSync(file, 0o600);
  }
}

async function initPki() {
  process.umask(0o077);
  mendPrivateFolder();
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

function allowsAnonymous(endpoint) {
  return (endpoint.userIdentityTokens || []).some((t) => t.tokenType === UserTokenType.Anonymous);
}

// Refuses a server certificate that is not trusted, keeping it for the caller to show.
async function checkServerCertificate(url, der) {
  if ((await certificateManager.getCertificateStatus(der)) === "trusted") return;
  await certificateManager.rejectCertificate(der).catch(() => {});
  const info = certificateInfo(der);
  rejected.set(info.thumbprint, der);
  const err = new Error(`Server certificate of ${url} (${info.subject}, thumbprint ` +
    `${info.thumbprint}) is not trusted; to trust it move it from ` +
    `${path.join(pkiDir(), "rejected")} to ${path.join(pkiDir(), "trusted", "certs")}`);
  err.certificate = info;
  throw err;
}

// The identity a session is made with. A user name and password travel only over an encrypted
// channel to a server whose certificate was trusted (checked before this); else the session is
// anonymous, or refused when the server takes no anonymous user.
function identityFor(url, endpoint, log) {
  const cred = credentialsFor(url, log);
  if (!cred) return { type: UserTokenType.Anonymous };
  if (endpoint.securityMode === MessageSecurityMode.SignAndEncrypt) {
    return { type: UserTokenType.UserName, userName: cred.user, password: cred.password };
  }
  const why = `the server offers no encrypted endpoint (SignAndEncrypt), and the password would ` +
    `travel unprotected`;
  const todo = `to log in, enable SignAndEncrypt on the server and trust its certificate`;
  if (!allowsAnonymous(endpoint)) {
    throw new Error(`the user name and password of the credentials file are not sent: ${why}; ` +
      `the server takes no anonymous user, so the connection is refused; ${todo}`);
  }
  log(`Credentials for ${url} are not sent: ${why}; connecting anonymously; ${todo}`);
  return { type: UserTokenType.Anonymous };
}

// Trusts a server certificate refused earlier, by its thumbprint.
async function trust(thumbprint) {
  const der = rejected.get(thumbprint);
  if (!der) return false;
  await certificateManager.trustCertificate(der);
  rejected.delete(thumbprint);
  return true;
}

module.exports = {
  pkiDir,
  initPki,
  checkServerCertificate,
  identityFor,
  trust,
  certificateManager: () => certificateManager,
};
