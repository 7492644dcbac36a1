// The real application against the sample download server: the version list, change notes,
// Refresh, the update notice, and a list that cannot be loaded.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";

import { By, launch, rowsFor, WAIT_MS } from "./support.mjs";

test("lists the server's Win versions in catalogue order, with nothing installed", async (t) => {
  const { server, page } = await launch(t);
  const catalogue = await server.catalogue();
  const rows = rowsFor(catalogue, "win");
  // The fixture only shows platform filtering if the two platforms differ.
  assert.notEqual(rows.length, rowsFor(catalogue, "mac").length);

  const status = await page.settledStatus();
  assert.deepEqual(status, {
    text: `Found ${rows.length} version(s) for Win`,
    className: "status-message success",
  });
  assert.deepEqual(await page.optionTexts(), [
    "Select a version...",
    ...rows.map((row) => "Tamsel v" + row.version),
  ]);
  const installed = await page.waitForInstalledVersion("Not installed");
  assert.match(installed.className, /\bnot-installed\b/);
  assert.equal(await page.installEnabled(), false);
  assert.equal(await page.changelogShown(), false);
});

test("choosing a version shows its notes as text; the placeholder hides them", async (t) => {
  const { server, page, app } = await launch(t);
  const rows = rowsFor(await server.catalogue(), "win");
  const loaded = await page.settledStatus();

  // Notes with line feeds and markup characters, then a one-line note.
  const withMarkup = rows.find((row) => /[<&]/.test(row.changelog) && row.changelog.includes("\n"));
  const oneLine = rows.find((row) => !row.changelog.includes("\n"));
  assert.ok(withMarkup && oneLine, "the sample catalogue has both kinds of notes");

  for (const row of [withMarkup, oneLine]) {
    await page.choose(row.win);
    assert.equal(await page.installEnabled(), true);
    assert.equal(await page.changelogShown(), true);
    assert.equal(await page.changelog(), row.changelog);
  }
  await page.choose(withMarkup.win);
  const childTags = await app.executeScript(
    "return Array.from(document.getElementById('changelog-content').children, e => e.tagName);",
  );
  assert.deepEqual(childTags, withMarkup.changelog.split("\n").slice(1).map(() => "BR"));

  await page.choosePlaceholder();
  assert.equal(await page.installEnabled(), false);
  assert.equal(await page.changelogShown(), false);
  assert.deepEqual(await page.status(), loaded, "choosing never changes the status line");
});

test("Refresh reads the catalogue again and resets the choice", async (t) => {
  const { server, page, app } = await launch(t);
  const catalogue = await server.catalogue();
  await page.settledStatus();
  await page.choose(rowsFor(catalogue, "win")[0].win);

  // The maker publishes a new version while the window is open.
  catalogue.versions.unshift({
    version: "1.2.1",
    mac: null,
    win: "Tamsel_v1.2.1_Win.zip",
    changelog: "Hotfix for the 16-bit grain engine",
  });
  fs.writeFileSync(server.catalogueFile, JSON.stringify(catalogue));
  const rows = rowsFor(catalogue, "win");

  await page.refresh();
  await app.wait(
    async () => (await page.status()).text === `Found ${rows.length} version(s) for Win`,
    WAIT_MS,
    "the refreshed list",
  );
  assert.deepEqual(await page.optionTexts(), [
    "Select a version...",
    ...rows.map((row) => "Tamsel v" + row.version),
  ]);
  assert.equal(await page.element("brislow-select").getAttribute("value"), "");
  assert.equal(await page.changelogShown(), false);
  await app.wait(async () => page.element("refresh-btn").isEnabled(), WAIT_MS);
  assert.equal(await page.element("refresh-btn").getText(), "↻ Refresh");

  // Install keeps its state over a refresh; with the placeholder chosen it asks for a version.
  assert.equal(await page.installEnabled(), true);
  await page.install();
  assert.deepEqual(await page.status(), {
    text: "Please select a version first",
    className: "status-message error",
  });
});

test("the update notice names the newer release and Later removes it for good", async (t) => {
  const { server, page, app } = await launch(t);
  const manifest = await server.manifest();

  const notice = await page.waitForUpdateNotice();
  assert.equal(
    await notice.findElement(By.css(".update-text")).getText(),
    "Update available: v" + manifest.version,
  );
  assert.equal(await notice.findElement(By.id("download-update-btn")).getText(), "Download");
  const firstChild = await app.executeScript(
    "return document.body.firstElementChild.className;",
  );
  assert.equal(firstChild, "update-notification");

  await notice.findElement(By.id("dismiss-update-btn")).click();
  assert.equal(await page.updateNotice(), null);

  await page.settledStatus();
  await page.refresh();
  await app.wait(async () => page.element("refresh-btn").isEnabled(), WAIT_MS);
  await page.settledStatus();
  assert.equal(await page.updateNotice(), null, "Refresh does not check for updates again");
});

test("without the server the list shows the fetch error and Install stays disabled", async (t) => {
  const { page } = await launch(t, { beforeStart: ({ server }) => server.stop() });

  const status = await page.settledStatus();
  assert.equal(status.className, "status-message error");
  assert.match(status.text, /^Error: Failed to fetch versions: /);
  assert.deepEqual(await page.optionTexts(), ["Loading versions..."]);
  assert.equal(await page.installEnabled(), false);
  assert.equal((await page.installedVersion()).text, "Checking...");
});
