// zanfo-cli and the TypeScript implementation of age by the format's author
// (age-encryption on npm) open each other's files for people's keys: Zanfo's
// for one and three of its keys, its files for Zanfo's keys, binary and
// armored, at the lengths around a chunk's edge; and a key file it protects
// with a passphrase serves as a key file here.
// Usage: node typage_test.mjs ZANFO_CLI   (run with age-encryption where node finds it)
import { execFileSync } from "node:child_process";
import { randomBytes, webcrypto } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// Node 18 has the Web Crypto API, but not on globalThis, where the package
// looks for it; later ones have it there.
if (!globalThis.crypto) globalThis.crypto = webcrypto;
const { Decrypter, Encrypter, armor, generateX25519Identity, identityToRecipient } = await import("age-encryption");

const cli = process.argv[2];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zanfo-typage-"));
let failures = 0;
const expect = (what, ok) => {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
};
const zanfo = (args, input) => execFileSync(cli, args, { input, stdio: ["pipe", "pipe", "pipe"] });
const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
const at = (name) => path.join(dir, name);

try {
  // Three keys of each side's own.
  const theirs = [];
  for (let i = 0; i < 3; i++) {
    const identity = await generateX25519Identity();
    theirs.push({ identity, recipient: await identityToRecipient(identity) });
  }
  const ours = [];
  for (let i = 0; i < 3; i++) {
    const key = at(`ours${i}.key`);
    const recipient = zanfo(["new-key", "-o", key, "-q"]).toString().trim();
    ours.push({ key, recipient });
  }

  for (const size of [0, 1, 65536, 65537, 3 << 20]) {
    const plain = randomBytes(size);
    fs.writeFileSync(at("plain"), plain);
    for (const people of [1, 3]) {
      const what = `${size} bytes, ${people} ${people === 1 ? "person" : "people"}`;
      // Zanfo's file for their keys opens there, with each one's key.
      const args = ["codify", "-f", "-q", "-o", at("zanfo.age"), at("plain")];
      for (const them of theirs.slice(0, people)) args.push("--to", them.recipient);
      zanfo(args);
      const file = fs.readFileSync(at("zanfo.age"));
      for (const [i, them] of theirs.slice(0, people).entries()) {
        const d = new Decrypter();
        d.addIdentity(them.identity);
        expect(`${what}: Zanfo's file opens in typage with key ${i + 1}`, same(await d.decrypt(file), plain));
      }
      // Their file for Zanfo's keys opens here, binary and armored.
      const e = new Encrypter();
      for (const us of ours.slice(0, people)) e.addRecipient(us.recipient);
      const sealed = await e.encrypt(plain);
      for (const [form, bytes] of [["binary", sealed], ["armored", Buffer.from(armor.encode(sealed))]]) {
        fs.writeFileSync(at("typage.age"), bytes);
        for (const [i, us] of ours.slice(0, people).entries()) {
          zanfo(["decodify", "-f", "-q", "--key", us.key, at("typage.age"), "-o", at("back")]);
          expect(`${what}: typage's ${form} file opens in Zanfo with key ${i + 1}`, same(fs.readFileSync(at("back")), plain));
        }
      }
    }
  }

  // A key file protected with a passphrase by typage, as age -p writes one.
  const e = new Encrypter();
  e.setPassphrase("Lluvia de marzo");
  e.setScryptWorkFactor(12);
  fs.writeFileSync(at("key.age"), await e.encrypt(fs.readFileSync(ours[0].key)), { mode: 0o600 });
  fs.writeFileSync(at("note"), "for me");
  zanfo(["codify", "-q", "--to", ours[0].recipient, at("note")]);
  zanfo(["decodify", "-q", "--key", at("key.age"), "--password-stdin", at("note.age"), "-o", at("note.back")],
        "Lluvia de marzo\n");
  expect("a key file protected with a passphrase by typage opens Zanfo's file", fs.readFileSync(at("note.back")).toString() === "for me");
} catch (error) {
  console.log(`FAIL ${error.message}${error.stderr ? ": " + error.stderr : ""}`);
  failures++;
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
if (failures) console.log(`${failures} check(s) failed`);
process.exit(failures ? 1 : 0);
