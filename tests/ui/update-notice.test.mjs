// The application update notice: the manifest check, the version comparison, the download URL
// by platform, and the notice's two buttons.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { builtMainScript, catalogue, usePages } from "./harness.mjs";

const DOWNLOADS_PAGE = "https://example.test/downloads/";

const pages = usePages();
const { withPage } = pages;

function manifest(body) {
  return { value: typeof body === "string" ? body : JSON.stringify(body) };
}

// Page tables are independent pages: run a few at a time.
const TABLE = { concurrency: 3 };


const FINAL_LINE = (l) =>
  l.text === "No updates available" ||
  l.text.startsWith("Update available: ") ||
  l.text.startsWith("Failed to check for updates:");

// Waits for the check to end and answers with its final console line.
async function checkResult(app) {
  const line = await app.waitForConsole(FINAL_LINE);
  await app.idle();
  return line;
}

describe("manifest version against 1.0.0", TABLE, () => {
  const cases = [
    ["1.0.0", false],
    ["1.0", false],
    ["1", false],
    ["1.0.0.0", false],
    ["1.0.00", false],
    ["0.9.9", false],
    ["1.0.1-beta", false],
    ["v2.0.0", false],
    ["", false],
    ["1.0.1", true],
    ["1.1", true],
    ["2", true],
    ["1.0.0.1", true],
    ["10.0.0", true],
    [" 1 . 0 . 2 ", true],
    ["+1.0.1", true],
  ];
  for (const [version, newer] of cases) {
    test(`${JSON.stringify(version)} ${newer ? "shows" : "does not show"} the notice`, () =>
      withPage({ answers: { fetch_url_text: manifest({ version, notes: "Release notes" }) } }, async (app) => {
        const line = await checkResult(app);
        const state = await app.state();
        assert.ok(app.consoleLines.some((l) => l.text === `Current: 1.0.0, Latest: ${version}`));
        if (newer) {
          assert.equal(line.text, `Update available: ${version}`);
          assert.equal(state.notice, `⬆Update available: v${version}DownloadLater`);
          assert.equal(state.noticeIsFirstChild, true);
        } else {
          assert.equal(line.text, "No updates available");
          assert.equal(state.notice, null);
        }
      }));
  }

  test("a version with markup is shown literally", () =>
    withPage({ answers: { fetch_url_text: manifest({ version: '2.0.<img src=x onerror="window.__hit=1">' }) } }, async (app) => {
      await checkResult(app);
      const html = await app.page.evaluate(() => document.querySelector(".update-text").innerHTML);
      assert.equal(html, 'Update available: v2.0.&lt;img src=x onerror="window.__hit=1"&gt;');
      assert.equal(await app.page.evaluate(() => window.__hit), undefined);
    }));
});

describe("version comparison, with any current version", () => {
  // isNewerVersion is private to the page script; load the same source as a module with one
  // export appended, on a page of its own.
  const pairs = [
    ["9.0.0", "10.0.0", true],
    ["10.0.0", "9.0.0", false],
    ["1.2", "1.10", true],
    ["1.10", "1.9", false],
    ["2.0.0", "2.0.0", false],
    ["2.0", "2.0.0.0", false],
    ["2.0.0.1", "2.0.0", false],
    ["", "0.0.1", true],
    ["", "", false],
    ["1.0.0", "1..1", true],
    ["-1.0", "0", true],
    ["1.x.0", "1.0.1", true],
    ["1.9007199254740992", "1.9007199254740993", true],
  ];
  test("table", async () => {
    const context = await pages.browser().newContext();
    try {
      const page = await context.newPage();
      const source = (await builtMainScript()) + "\nexport { isNewerVersion };\n";
      const results = await page.evaluate(
        async ([code, cases]) => {
          window.__CORVANE__ = { invoke: () => new Promise(() => {}) };
          const url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
          const { isNewerVersion } = await import(url);
          return cases.map(([current, latest]) => isNewerVersion(current, latest));
        },
        [source, pairs],
      );
      assert.deepEqual(
        pairs.map(([current, latest], i) => `${current} -> ${latest}: ${results[i]}`),
        pairs.map(([current, latest, newer]) => `${current} -> ${latest}: ${newer}`),
      );
    } finally {
      await context.close();
    }
  });
});

describe("a failed check shows nothing and writes one console error", TABLE, () => {
  const failures = [
    ["fetch fails", { error: "Failed to fetch URL: Couldn't connect to server" }],
    ["body is not JSON", manifest("<html><body>404 Not Found</body></html>")],
    ["document is null", manifest("null")],
    ["version missing", manifest({ download_url: "https://example.test/x" })],
    ["version is a number", manifest({ version: 2 })],
    ["document is a list", manifest(["2.0.0"])],
  ];
  for (const [name, answer] of failures) {
    test(name, () =>
      withPage({ answers: { fetch_url_text: answer } }, async (app) => {
        const line = await checkResult(app);
        assert.equal(line.type, "error");
        assert.match(line.text, /^Failed to check for updates: \S/);
        if ("error" in answer) assert.equal(line.text, "Failed to check for updates: " + answer.error);
        assert.equal(app.consoleLines.filter((l) => l.type === "error").length, 1);
        const state = await app.state();
        assert.equal(state.notice, null);
        assert.equal(state.status, "Loading versions...", "the check touched the status line");
      }));
  }
});

describe("download URL by platform", TABLE, () => {
  const MAC = "https://example.test/get/mac.dmg";
  const WIN = "https://example.test/get/win.exe";
  const ANY = "https://example.test/get/any";
  const cases = [
    ["MacIntel", { download_url_mac: MAC, download_url_win: WIN, download_url: ANY }, MAC],
    ["MacIntel", { download_url_win: WIN, download_url: ANY }, ANY],
    ["MacIntel", { download_url_win: WIN }, DOWNLOADS_PAGE],
    ["MacIntel", {}, DOWNLOADS_PAGE],
    ["MacIntel", { download_url_mac: "" }, DOWNLOADS_PAGE],
    ["MacIntel", { download_url_mac: null, download_url: ANY }, ANY],
    ["Win32", { download_url_mac: MAC, download_url_win: WIN, download_url: ANY }, WIN],
    ["Win32", { download_url_mac: MAC, download_url: ANY }, ANY],
    ["Linux x86_64", { download_url_mac: MAC }, DOWNLOADS_PAGE],
    // Only web addresses from the manifest are opened; anything else counts as missing.
    ["MacIntel", { download_url_mac: "file:///Applications/Calculator.app", download_url: ANY }, ANY],
    ["MacIntel", { download_url_mac: "javascript:alert(1)" }, DOWNLOADS_PAGE],
    ["MacIntel", { download_url: "not a url" }, DOWNLOADS_PAGE],
  ];
  for (const [platform, urls, expected] of cases) {
    test(`${platform} ${JSON.stringify(urls)} opens ${expected}`, () =>
      withPage({ platform, answers: { fetch_url_text: manifest({ version: "1.1.0", ...urls }) } }, async (app) => {
        await checkResult(app);
        await app.click("#download-update-btn");
        assert.deepEqual(await app.page.evaluate(() => window.__standIn.opened), [expected]);
      }));
  }
});

describe("the notice's buttons", () => {
  const UPDATE = { fetch_url_text: manifest({ version: "1.2.0", download_url: "https://example.test/get" }) };

  test("Download through the opener: no new window, the notice stays, each press opens again", () =>
    withPage({ answers: UPDATE }, async (app) => {
      await checkResult(app);
      await app.click("#download-update-btn");
      await app.click("#download-update-btn");
      const seen = await app.page.evaluate(() => ({
        opened: window.__standIn.opened,
        windowOpens: window.__standIn.windowOpens,
      }));
      assert.deepEqual(seen, { opened: ["https://example.test/get", "https://example.test/get"], windowOpens: [] });
      assert.equal(app.context.pages().length, 1);
      assert.notEqual((await app.state()).notice, null);
    }));

  for (const openUrl of ["reject", "absent"]) {
    test(`Download when the opener is ${openUrl === "reject" ? "refused" : "missing"}: a new window instead`, () =>
      withPage({ openUrl, answers: UPDATE, opensWindow: true }, async (app) => {
        await checkResult(app);
        const popup = app.page.waitForEvent("popup");
        await app.click("#download-update-btn");
        const opened = await popup;
        assert.equal(opened.url(), "https://example.test/get");
        assert.deepEqual(await app.page.evaluate(() => window.__standIn.windowOpens), [
          ["https://example.test/get", "_blank"],
        ]);
        assert.notEqual((await app.state()).notice, null);
        assert.deepEqual(app.outside, ["https://example.test/get"], "only the new window's request");
      }));
  }

  test("Later removes the notice, leaves the page as it was, and Refresh does not bring it back", () =>
    withPage({ answers: UPDATE }, async (app) => {
      await app.settle("fetch_ofx_versions", 0, { value: catalogue(["a.zip", "1.0.0", "Notes"]) });
      await checkResult(app);
      await app.selectIndex(1);
      const withNotice = await app.state();
      assert.notEqual(withNotice.notice, null);

      await app.click("#dismiss-update-btn");
      const without = await app.state();
      assert.deepEqual(without, { ...withNotice, notice: null, noticeIsFirstChild: null });
      assert.equal(await app.page.evaluate(() => document.body.firstElementChild.className), "container");

      await app.click("#refresh-btn");
      await app.settle("fetch_ofx_versions", 1, { value: catalogue(["a.zip", "1.0.0"]) });
      assert.equal((await app.state()).notice, null);
      assert.equal((await app.calls("fetch_url_text")).length, 1);
    }));
});
