// Runs the real page (ui/) in Debian's Chromium with a stand-in for the application's script
// bridge. The page is served from a made-up origin through request interception, with the
// application's content policy and the digest of main.js added to script-src, as the shell does.
// No request leaves the browser: everything that is not the page's own origin is answered locally.

import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "..", "..");
const uiRoot = path.join(repoRoot, "ui");

export const ORIGIN = "https://app.corvane.test";
export const SERVER_BASE_URL = "https://downloads.example.test/";
export const WEBSITE_URL = "https://example.test";

const CONTENT_POLICY =
  "default-src 'self'; connect-src http://localhost:* http://* https://*; " +
  "script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline';";

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".png": "image/png",
};

// main.js as the build makes it: the two deployment placeholders replaced.
export async function builtMainScript() {
  const source = await readFile(path.join(uiRoot, "main.js"), "utf8");
  return source
    .replaceAll("@CORVANE_SERVER_BASE_URL@", SERVER_BASE_URL)
    .replaceAll("@CORVANE_WEBSITE_URL@", WEBSITE_URL);
}

export function contentPolicyFor(mainScript) {
  const digest = createHash("sha256").update(mainScript).digest("base64");
  return CONTENT_POLICY.replace("script-src 'self' 'unsafe-inline';", `script-src 'self' 'unsafe-inline' 'sha256-${digest}';`);
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // Belt and braces: no host name resolves, so nothing can reach a real network.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost",
    ],
  });
}

// The stand-in bridge, injected before any page script. Each command answers from its scripted
// list of outcomes, call by call ({value}, {error} or {pending: true}); a call without a
// scripted outcome stays pending until the test settles it.
function installStandInBridge(config) {
  const calls = [];
  const opened = [];
  const windowOpens = [];

  function settle(record, outcome) {
    if (record.settled) throw new Error("call " + record.command + " settled twice");
    record.settled = true;
    if ("error" in outcome) record.reject(outcome.error);
    else record.resolve(outcome.value);
  }

  window.__standIn = {
    calls,
    opened,
    windowOpens,
    summary() {
      return calls.map((c) => ({ command: c.command, args: c.args, settled: c.settled }));
    },
    settle(command, index, outcome) {
      const record = calls.filter((c) => c.command === command)[index];
      if (!record) throw new Error("no call " + index + " of " + command);
      settle(record, outcome);
    },
  };

  // Record new-window requests and let them go on, so the test also sees the popup itself.
  const realOpen = window.open.bind(window);
  window.open = (...args) => {
    windowOpens.push(args.map(String));
    return realOpen(...args);
  };

  window.__CORVANE__ = {
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        const record = { command, args: args === undefined ? "(none)" : JSON.parse(JSON.stringify(args)), resolve, reject, settled: false };
        const index = calls.filter((c) => c.command === command).length;
        calls.push(record);
        const script = config.answers[command];
        const outcome = Array.isArray(script) ? script[index] : script;
        if (outcome && !outcome.pending) settle(record, outcome);
      });
    },
  };
  if (config.openUrl !== "absent") {
    window.__CORVANE__.openUrl = (url) => {
      opened.push(url);
      return config.openUrl === "reject" ? Promise.reject("Not allowed to open url " + url) : Promise.resolve();
    };
  }
  if (config.platform !== undefined) {
    Object.defineProperty(Navigator.prototype, "platform", { get: () => config.platform, configurable: true });
  }
}

const NO_UPDATE = { value: JSON.stringify({ version: "1.0.0" }) };

// Opens the page with the given scripted answers. Defaults: macOS, no update, no installed
// plug-in, and the catalogue call left pending.
export async function openPage(browser, options = {}) {
  const mainScript = await builtMainScript();
  const policy = contentPolicyFor(mainScript);
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 800, height: 1000 } });
  const outside = [];

  await context.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) {
      outside.push(url.href);
      return route.fulfill({ status: 200, contentType: "text/html", body: "<!DOCTYPE html><title>outside</title>" });
    }
    let file = decodeURIComponent(url.pathname).replace(/^\/+/, "");
    if (file === "") file = "index.html";
    const ext = path.extname(file);
    const full = path.join(uiRoot, file);
    if (!full.startsWith(uiRoot + path.sep) || !CONTENT_TYPES[ext]) return route.fulfill({ status: 404, body: "" });
    let body;
    try {
      body = file === "main.js" ? mainScript : await readFile(full);
    } catch {
      return route.fulfill({ status: 404, body: "" });
    }
    const headers = { "content-type": CONTENT_TYPES[ext] };
    if (ext === ".html") headers["content-security-policy"] = policy;
    return route.fulfill({ status: 200, headers, body });
  });

  const config = {
    platform: options.platform ?? "MacIntel",
    openUrl: options.openUrl ?? "resolve",
    answers: {
      fetch_url_text: NO_UPDATE,
      get_installed_ofx_version: { error: "Plugin not installed" },
      ...options.answers,
    },
  };
  await context.addInitScript(installStandInBridge, config);

  const page = await context.newPage();
  const consoleLines = [];
  page.on("console", (message) => consoleLines.push({ type: message.type(), text: message.text() }));
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));

  await page.goto(ORIGIN + "/");
  // The controller has started once its first catalogue call is on its way.
  await page.waitForFunction(() => window.__standIn.calls.some((c) => c.command === "fetch_ofx_versions"));
  return new PageUnderTest(context, page, consoleLines, pageErrors, outside);
}

export class PageUnderTest {
  constructor(context, page, consoleLines, pageErrors, outside) {
    this.context = context;
    this.page = page;
    this.consoleLines = consoleLines;
    this.pageErrors = pageErrors;
    this.outside = outside;
  }

  async close() {
    await this.context.close();
  }

  calls(command) {
    return this.page.evaluate((name) => window.__standIn.summary().filter((c) => !name || c.command === name), command);
  }

  async waitForCalls(command, count) {
    await this.page.waitForFunction(
      ([name, n]) => window.__standIn.calls.filter((c) => c.command === name).length >= n,
      [command, count],
    );
  }

  // Settles one pending call, then lets the page run everything that follows from it.
  async settle(command, index, outcome) {
    await this.page.evaluate(
      ([name, i, result]) => {
        window.__standIn.settle(name, i, result);
        return new Promise((resolve) => setTimeout(resolve, 0));
      },
      [command, index, outcome],
    );
    await this.idle();
  }

  // Waits until the page has run its pending promise reactions and a turn of its event loop.
  async idle() {
    await this.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  }

  // Resolves with the first console line (type and text) that matches.
  async waitForConsole(predicate) {
    const seen = this.consoleLines.find(predicate);
    if (seen) return seen;
    const message = await this.page.waitForEvent("console", {
      predicate: (m) => predicate({ type: m.type(), text: m.text() }),
    });
    return { type: message.type(), text: message.text() };
  }

  // Everything the controller shows, in one snapshot.
  state() {
    return this.page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const select = $("brislow-select");
      const notice = document.querySelector(".update-notification");
      return {
        installed: $("installed-version").textContent,
        installedClass: $("installed-version").className,
        options: Array.from(select.options, (o) => ({ value: o.value, text: o.textContent })),
        selectedIndex: select.selectedIndex,
        installDisabled: $("brislow-install-btn").disabled,
        status: $("brislow-status").textContent,
        statusClass: $("brislow-status").className,
        changelogDisplay: $("changelog-section").style.display,
        changelogHtml: $("changelog-content").innerHTML,
        refreshDisabled: $("refresh-btn").disabled,
        refreshHtml: $("refresh-btn").innerHTML,
        notice: notice ? notice.textContent : null,
        noticeIsFirstChild: notice ? document.body.firstElementChild === notice : null,
      };
    });
  }

  async select(value) {
    await this.page.selectOption("#brislow-select", value);
    await this.idle();
  }

  async selectIndex(index) {
    await this.page.selectOption("#brislow-select", { index });
    await this.idle();
  }

  async click(selector) {
    await this.page.click(selector);
    await this.idle();
  }
}

// A catalogue answer from [filename, version, changelog] rows.
export function catalogue(...rows) {
  return rows.map(([filename, version, changelog = ""]) => ({ changelog, filename, version }));
}

// One browser for a test file. `withPage` runs a test body on a fresh page and closes it whatever
// happens; when `checked`, the body also fails on uncaught page errors and on requests that leave
// the page's origin (unless its options say it opens a window).
export function usePages({ checked = true } = {}) {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  async function withPage(options, body) {
    const app = await openPage(browser, options);
    try {
      await body(app);
      if (checked) {
        assert.deepEqual(app.pageErrors, [], "uncaught errors in the page");
        if (!options.opensWindow) assert.deepEqual(app.outside, [], "requests left the page's origin");
      }
    } finally {
      await app.close();
    }
  }
  return { withPage, browser: () => browser };
}
