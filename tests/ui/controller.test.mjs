// The installer controller, driven through the real page and a stand-in bridge.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { catalogue, usePages } from "./harness.mjs";

const MAC_FOLDER = "https://downloads.example.test/OFX/Tamsel/Mac/";
const WIN_FOLDER = "https://downloads.example.test/OFX/Tamsel/Win/";

const TWO_VERSIONS = catalogue(
  ["Tamsel_v1.2.0_Mac.zip", "1.2.0", "Sharper grain\nFaster preview"],
  ["Tamsel_v1.1.0_Mac.zip", "1.1.0", ""],
);

const { withPage } = usePages();


describe("start-up and loading the list", () => {
  test("asks for the catalogue and the manifest side by side, and shows the loading state", () =>
    withPage({}, async (app) => {
      await app.waitForCalls("fetch_url_text", 1);
      assert.deepEqual(await app.calls(), [
        {
          command: "fetch_ofx_versions",
          args: { serverUrl: MAC_FOLDER, platform: "Mac", username: null, password: null },
          settled: false,
        },
        {
          command: "fetch_url_text",
          args: { url: "https://downloads.example.test/Plugin%20Manager/version.json" },
          settled: true,
        },
      ]);
      const state = await app.state();
      assert.equal(state.status, "Loading versions...");
      assert.equal(state.statusClass, "status-message loading");
      assert.equal(state.installed, "Checking...");
      assert.deepEqual(state.options, [{ value: "", text: "Loading versions..." }]);
      assert.equal(state.installDisabled, true);
      assert.equal(state.changelogDisplay, "none");
      assert.equal(state.refreshDisabled, false);
    }));

  test("a loaded list: placeholder first, one entry per version, then the installed version", () =>
    withPage({ answers: { get_installed_ofx_version: { value: "1.1.0" } } }, async (app) => {
      assert.deepEqual(await app.calls("get_installed_ofx_version"), [], "asked before the list arrived");
      await app.settle("fetch_ofx_versions", 0, { value: TWO_VERSIONS });
      const state = await app.state();
      assert.deepEqual(state.options, [
        { value: "", text: "Select a version..." },
        { value: "Tamsel_v1.2.0_Mac.zip", text: "Tamsel v1.2.0" },
        { value: "Tamsel_v1.1.0_Mac.zip", text: "Tamsel v1.1.0" },
      ]);
      assert.equal(state.selectedIndex, 0);
      assert.equal(state.status, "Found 2 version(s) for Mac");
      assert.equal(state.statusClass, "status-message success");
      assert.equal(state.installDisabled, true, "a load alone does not enable Install");
      assert.equal(state.changelogDisplay, "none");
      assert.deepEqual(await app.calls("get_installed_ofx_version"), [
        { command: "get_installed_ofx_version", args: {}, settled: true },
      ]);
      assert.equal(state.installed, "1.1.0");
      assert.equal(state.installedClass, "installed-value");
    }));

  const platforms = [
    { platform: "MacIntel", name: "Mac", folder: MAC_FOLDER },
    { platform: "macOS arm64", name: "Mac", folder: MAC_FOLDER },
    { platform: "Win32", name: "Win", folder: WIN_FOLDER },
    { platform: "Linux x86_64", name: "Win", folder: WIN_FOLDER },
    { platform: "", name: "Win", folder: WIN_FOLDER },
  ];
  for (const { platform, name, folder } of platforms) {
    test(`platform text ${JSON.stringify(platform)} asks for the ${name} folder`, () =>
      withPage({ platform }, async (app) => {
        const [call] = await app.calls("fetch_ofx_versions");
        assert.equal(call.args.serverUrl, folder);
        assert.equal(call.args.platform, name);
        await app.settle("fetch_ofx_versions", 0, { value: catalogue(["a.zip", "1.0.0"]) });
        assert.equal((await app.state()).status, `Found 1 version(s) for ${name}`);
      }));
  }

  test("a failed first load keeps the initial entry; a Refresh that succeeds fills the list", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, { error: "No versions found for platform Mac" });
      let state = await app.state();
      assert.equal(state.status, "Error: No versions found for platform Mac");
      assert.equal(state.statusClass, "status-message error");
      assert.deepEqual(state.options, [{ value: "", text: "Loading versions..." }]);
      assert.equal(state.installDisabled, true);
      assert.equal(state.installed, "Checking...");
      assert.deepEqual(await app.calls("get_installed_ofx_version"), []);

      const before = state.refreshHtml;
      await app.click("#refresh-btn");
      state = await app.state();
      assert.equal(state.refreshDisabled, true);
      assert.equal(state.refreshHtml, '<span class="refresh-icon spinning">↻</span> Refreshing...');
      assert.equal(state.status, "Loading versions...");

      await app.settle("fetch_ofx_versions", 1, { value: TWO_VERSIONS });
      state = await app.state();
      assert.equal(state.refreshDisabled, false);
      assert.equal(state.refreshHtml, before);
      assert.equal(state.options.length, 3);
      assert.equal(state.status, "Found 2 version(s) for Mac");
      assert.equal(state.installed, "Not installed");
      assert.equal(state.installedClass, "installed-value not-installed");
    }));

  test("a failed reload keeps the earlier list, and choosing from it enables Install again", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, { value: TWO_VERSIONS });
      await app.selectIndex(1);
      await app.click("#refresh-btn");
      await app.settle("fetch_ofx_versions", 1, { error: "Failed to fetch versions: connection refused" });
      let state = await app.state();
      assert.equal(state.status, "Error: Failed to fetch versions: connection refused");
      assert.equal(state.installDisabled, true);
      assert.equal(state.options.length, 3);
      assert.equal(state.changelogDisplay, "block", "a failed load leaves the notes alone");
      await app.selectIndex(2);
      state = await app.state();
      assert.equal(state.installDisabled, false);
      assert.equal(state.changelogDisplay, "none");
    }));

  test("an answer that is not a list is an error, not an empty list", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, { value: { filename: "a.zip", version: "1.0.0" } });
      const state = await app.state();
      assert.match(state.status, /^Error: ./);
      assert.equal(state.statusClass, "status-message error");
      assert.deepEqual(state.options, [{ value: "", text: "Loading versions..." }]);
    }));

  test("two loads that finish out of order: the one that finishes last is shown", () =>
    withPage({}, async (app) => {
      await app.click("#refresh-btn");
      await app.waitForCalls("fetch_ofx_versions", 2);
      await app.settle("fetch_ofx_versions", 1, { value: catalogue(["new.zip", "2.0.0"]) });
      let state = await app.state();
      assert.deepEqual(state.options.map((o) => o.value), ["", "new.zip"]);
      assert.equal(state.refreshDisabled, false, "Refresh waits only for its own reload");

      await app.settle("fetch_ofx_versions", 0, { value: catalogue(["old-a.zip", "1.0.0"], ["old-b.zip", "0.9.0"]) });
      state = await app.state();
      assert.deepEqual(state.options.map((o) => o.value), ["", "old-a.zip", "old-b.zip"]);
      assert.equal(state.status, "Found 2 version(s) for Mac");
    }));
});

describe("installed version row", () => {
  const answers = [
    { answer: { value: "1.4.2" }, shown: "1.4.2", notInstalled: false },
    { answer: { value: "unknown (no version file)" }, shown: "unknown (no version file)", notInstalled: false },
    { answer: { value: "" }, shown: "Not installed", notInstalled: true },
    { answer: { value: null }, shown: "Not installed", notInstalled: true },
    { answer: { error: "Plugin not installed" }, shown: "Not installed", notInstalled: true },
  ];
  for (const { answer, shown, notInstalled } of answers) {
    test(`answer ${JSON.stringify(answer)} shows ${JSON.stringify(shown)}`, () =>
      withPage({ answers: { get_installed_ofx_version: answer } }, async (app) => {
        await app.settle("fetch_ofx_versions", 0, { value: TWO_VERSIONS });
        const state = await app.state();
        assert.equal(state.installed, shown);
        assert.equal(state.installedClass, notInstalled ? "installed-value not-installed" : "installed-value");
        const logged = app.consoleLines.filter((l) => l.text.startsWith("No installed version found:"));
        assert.deepEqual(
          logged.map((l) => l.text),
          "error" in answer ? ["No installed version found: " + answer.error] : [],
        );
      }));
  }

  test("a version shown after 'Not installed' drops the grey state", () =>
    withPage(
      { answers: { get_installed_ofx_version: [{ error: "Plugin not installed" }, { value: "1.2.0" }] } },
      async (app) => {
        await app.settle("fetch_ofx_versions", 0, { value: TWO_VERSIONS });
        assert.equal((await app.state()).installedClass, "installed-value not-installed");
        await app.click("#refresh-btn");
        await app.settle("fetch_ofx_versions", 1, { value: TWO_VERSIONS });
        const state = await app.state();
        assert.equal(state.installed, "1.2.0");
        assert.equal(state.installedClass, "installed-value");
      },
    ));
});

describe("choosing a version and its change notes", () => {
  const notesCases = [
    { notes: "", html: null },
    { notes: " \n\t  \n", html: null },
    { notes: "One line", html: "One line" },
    { notes: "First\nSecond", html: "First<br>Second" },
    { notes: "\nMiddle\n", html: "<br>Middle<br><br>", lines: 3 },
    { notes: "  indented  ", html: "  indented  " },
    {
      notes: '<b>bold</b> & <img src=x onerror="window.__hit=1">\n<script>window.__hit=2</script>',
      html: "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x onerror=\"window.__hit=1\"&gt;<br>&lt;script&gt;window.__hit=2&lt;/script&gt;",
    },
  ];
  for (const { notes, html, lines } of notesCases) {
    test(`notes ${JSON.stringify(notes)} ${html === null ? "hide the block" : "show as text"}`, () =>
      withPage({}, async (app) => {
        await app.settle("fetch_ofx_versions", 0, { value: catalogue(["a.zip", "1.0.0", notes]) });
        await app.select("a.zip");
        const state = await app.state();
        assert.equal(state.installDisabled, false);
        if (html === null) {
          assert.equal(state.changelogDisplay, "none");
        } else {
          assert.equal(state.changelogDisplay, "block");
          assert.equal(state.changelogHtml, html);
        }
        if (lines !== undefined) {
          const drawn = await app.page.evaluate(() => {
            const content = document.getElementById("changelog-content");
            return content.scrollHeight / parseFloat(getComputedStyle(content).lineHeight);
          });
          assert.equal(Math.round(drawn), lines, "leading and trailing line feeds draw empty lines");
        }
        assert.equal(await app.page.evaluate(() => window.__hit), undefined, "markup in the notes ran");
        assert.equal(state.status, "Found 1 version(s) for Mac", "choosing does not touch the status line");
      }));
  }

  test("choosing the placeholder again disables Install and hides the notes", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, { value: TWO_VERSIONS });
      await app.selectIndex(1);
      let state = await app.state();
      assert.equal(state.changelogDisplay, "block");
      assert.equal(state.changelogHtml, "Sharper grain<br>Faster preview");
      await app.selectIndex(2);
      assert.equal((await app.state()).changelogDisplay, "none", "a version without notes hides the block");
      await app.selectIndex(0);
      state = await app.state();
      assert.equal(state.installDisabled, true);
      assert.equal(state.changelogDisplay, "none");
    }));

  test("an entry with an empty file name behaves like the placeholder", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, {
        value: catalogue(["good.zip", "1.0.0", "Notes"], ["", "0.5.0", "Never shown"]),
      });
      await app.selectIndex(1);
      await app.selectIndex(2);
      const state = await app.state();
      assert.deepEqual(state.options[2], { value: "", text: "Tamsel v0.5.0" });
      assert.equal(state.installDisabled, true);
      assert.equal(state.changelogDisplay, "none");
    }));

  test("two items with the same file name both show the first item's notes", () =>
    withPage({}, async (app) => {
      await app.settle("fetch_ofx_versions", 0, {
        value: catalogue(["same.zip", "1.0.0", "First notes"], ["same.zip", "1.0.1", "Second notes"]),
      });
      for (const index of [1, 2]) {
        await app.selectIndex(0);
        await app.selectIndex(index);
        assert.equal((await app.state()).changelogHtml, "First notes");
      }
    }));
});

describe("installing", () => {
  async function loadAndChoose(app, list, index = 1) {
    await app.settle("fetch_ofx_versions", 0, { value: list });
    await app.selectIndex(index);
  }

  test("success: message shown, installed version asked again, Install enabled last", () =>
    withPage(
      { answers: { get_installed_ofx_version: [{ error: "Plugin not installed" }, { value: "1.2.0" }] } },
      async (app) => {
        await loadAndChoose(app, TWO_VERSIONS);
        await app.click("#brislow-install-btn");
        let state = await app.state();
        assert.equal(state.status, "Downloading and installing Tamsel v1.2.0...");
        assert.equal(state.statusClass, "status-message loading");
        assert.equal(state.installDisabled, true);
        const [call] = await app.calls("install_ofx");
        assert.deepEqual(call.args, {
          serverUrl: MAC_FOLDER,
          filename: "Tamsel_v1.2.0_Mac.zip",
          username: null,
          password: null,
        });

        await app.settle("install_ofx", 0, { value: "Successfully installed Tamsel 1.2.0" });
        state = await app.state();
        assert.equal(state.status, "Successfully installed Tamsel 1.2.0");
        assert.equal(state.statusClass, "status-message success");
        assert.equal((await app.calls("get_installed_ofx_version")).length, 2);
        assert.equal(state.installed, "1.2.0");
        assert.equal(state.installedClass, "installed-value");
        assert.equal(state.installDisabled, false);
      },
    ));

  const failures = ["Installation cancelled by user", "Failed to download file: HTTP 404"];
  for (const error of failures) {
    test(`failure "${error}": shown with the prefix, installed version not asked again`, () =>
      withPage({}, async (app) => {
        await loadAndChoose(app, TWO_VERSIONS);
        await app.click("#brislow-install-btn");
        await app.settle("install_ofx", 0, { error });
        const state = await app.state();
        assert.equal(state.status, "Installation failed: " + error);
        assert.equal(state.statusClass, "status-message error");
        assert.equal(state.installDisabled, false);
        assert.equal((await app.calls("get_installed_ofx_version")).length, 1);
        assert.equal(state.installed, "Not installed");
      }));
  }

  test("display names in the status line", () =>
    withPage({}, async (app) => {
      const names = [
        ["Tamsel_v1.2.3_Mac.zip", "Tamsel v1.2.3"],
        ["Tamsel-v1.2.3.4.zip", "Tamsel v1.2.3"],
        ["beta-v10.20.30-rc1.zip", "Tamsel v10.20.30"],
        ["release-1.2.3.zip", "release-1.2.3.zip"],
        ["TamselV1.2.3.zip", "TamselV1.2.3.zip"],
        ["Tamsel_v1.2.zip", "Tamsel_v1.2.zip"],
        ["Tamsel vv2.0.0 v3.0.0.zip", "Tamsel v2.0.0"],
        ["<b>v1.0.0</b>.zip", "Tamsel v1.0.0"],
        ["<i>nightly</i>.zip", "<i>nightly</i>.zip"],
      ];
      await app.settle("fetch_ofx_versions", 0, { value: catalogue(...names.map(([f], i) => [f, `0.0.${i}`])) });
      for (const [index, [filename, display]] of names.entries()) {
        await app.selectIndex(index + 1);
        await app.click("#brislow-install-btn");
        const state = await app.state();
        assert.equal(state.status, `Downloading and installing ${display}...`, filename);
        const calls = await app.calls("install_ofx");
        assert.equal(calls[index].args.filename, filename);
        await app.settle("install_ofx", index, { error: "stop" });
      }
    }));

  test("after a Refresh the placeholder is selected; Install then only asks for a version", () =>
    withPage({}, async (app) => {
      await loadAndChoose(app, TWO_VERSIONS);
      await app.click("#refresh-btn");
      await app.settle("fetch_ofx_versions", 1, { value: TWO_VERSIONS });
      let state = await app.state();
      assert.equal(state.selectedIndex, 0);
      assert.equal(state.changelogDisplay, "none");
      assert.equal(state.installDisabled, false, "a reload keeps Install's state");
      await app.click("#brislow-install-btn");
      state = await app.state();
      assert.equal(state.status, "Please select a version first");
      assert.equal(state.statusClass, "status-message error");
      assert.equal(state.installDisabled, false);
      assert.deepEqual(await app.calls("install_ofx"), []);
    }));

  test("a Refresh during an installation rebuilds the list; the installation still ends properly", () =>
    withPage(
      { answers: { get_installed_ofx_version: [{ value: "1.1.0" }, { value: "1.1.0" }, { value: "1.2.0" }] } },
      async (app) => {
        await loadAndChoose(app, TWO_VERSIONS);
        await app.click("#brislow-install-btn");
        await app.click("#refresh-btn");
        await app.settle("fetch_ofx_versions", 1, { value: TWO_VERSIONS });
        let state = await app.state();
        assert.equal(state.selectedIndex, 0);
        assert.equal(state.changelogDisplay, "none");
        assert.equal(state.installDisabled, true, "the reload enabled Install mid-installation");

        // Choosing a version while the installation runs keeps Install disabled.
        await app.selectIndex(2);
        state = await app.state();
        assert.equal(state.installDisabled, true);
        assert.equal(state.status, "Found 2 version(s) for Mac");

        await app.settle("install_ofx", 0, { value: "Successfully installed Tamsel 1.2.0" });
        state = await app.state();
        assert.equal(state.status, "Successfully installed Tamsel 1.2.0");
        assert.equal(state.installed, "1.2.0");
        assert.equal(state.installDisabled, false);
        assert.equal((await app.calls("install_ofx")).length, 1);
      },
    ));
});
