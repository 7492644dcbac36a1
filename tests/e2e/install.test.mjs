// Installing through the real application: download from the sample server, unpack, the
// privileged step (played by the stand-in for pkexec), and what the page shows afterwards.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import {
  INSTALLED_BUNDLE,
  launch,
  playPrivilegedStep,
  privilegedCalls,
  readInstalled,
  rowsFor,
  seedInstalledBundle,
} from "./support.mjs";

async function winRow(server, version) {
  const row = rowsFor(await server.catalogue(), "win").find((r) => r.version === version);
  assert.ok(row, `the sample catalogue offers ${version} for Win`);
  return row;
}

test("installs the chosen version and shows it as installed", async (t) => {
  const { server, page, tmpDir } = await launch(t);
  const row = await winRow(server, "1.2.0");
  await page.settledStatus();
  await page.waitForInstalledVersion("Not installed");

  await page.choose(row.win);
  await page.install();
  assert.deepEqual(await page.settledStatus(), {
    text: "Successfully installed Tamsel v1.2.0",
    className: "status-message success",
  });
  const installed = await page.waitForInstalledVersion("v1.2.0");
  assert.doesNotMatch(installed.className, /not-installed/);
  assert.equal(await page.installEnabled(), true);

  // The archive's files, with the executable bit the archive carries.
  assert.equal(readInstalled("Contents/version.txt"), "1.2.0\n");
  assert.match(readInstalled("Contents/Info.plist"), /<string>1\.2\.0<\/string>/);
  const binary = fs.statSync(path.join(INSTALLED_BUNDLE, "Contents", "Win64", "Tamsel.ofx"));
  assert.equal(binary.mode & 0o777, 0o755);

  // One privileged step, copying from the staging folder in the application's TMPDIR, which is
  // gone afterwards.
  const calls = privilegedCalls();
  assert.equal(calls.length, 1);
  assert.ok(calls[0].startsWith("run "));
  const staging = path.join(tmpDir, "corvane-ofx-install");
  assert.ok(calls[0].includes(staging), calls[0]);
  assert.equal(fs.existsSync(staging), false);
});

test("installing over an older version replaces the whole bundle", async (t) => {
  const { server, page } = await launch(t, {
    beforeStart: () => seedInstalledBundle("1.0.0", { "stale.txt": "from 1.0.0" }),
  });
  const row = await winRow(server, "1.1.0");
  await page.waitForInstalledVersion("v1.0.0");

  await page.choose(row.win);
  await page.install();
  assert.equal((await page.settledStatus()).text, "Successfully installed Tamsel v1.1.0");
  await page.waitForInstalledVersion("v1.1.0");
  assert.equal(readInstalled("Contents/version.txt"), "1.1.0\n");
  assert.equal(fs.existsSync(path.join(INSTALLED_BUNDLE, "stale.txt")), false);
});

// The privileged step does not go through: the page says why, the old bundle stays whole, and a
// second try succeeds.
const refusedSteps = [
  {
    name: "the password dialog is dismissed",
    outcome: "dismiss",
    expected: (text) => assert.equal(text, "Installation failed: Installation cancelled by user"),
  },
  {
    name: "the privileged copy fails",
    outcome: "fail cp: cannot create directory: Read-only file system",
    expected: (text) => {
      assert.match(text, /^Installation failed: /);
      assert.ok(text.includes("cp: cannot create directory: Read-only file system"), text);
      assert.ok(!text.includes("cancelled"), text);
    },
  },
];

for (const { name, outcome, expected } of refusedSteps) {
  test(`when ${name}, the page shows it and the installed bundle is kept`, async (t) => {
    const { server, page } = await launch(t, {
      beforeStart: () => seedInstalledBundle("1.0.0", { "keep.txt": "from 1.0.0" }),
    });
    const row = await winRow(server, "1.2.0");
    await page.waitForInstalledVersion("v1.0.0");

    playPrivilegedStep(outcome);
    await page.choose(row.win);
    await page.install();
    const status = await page.settledStatus();
    assert.equal(status.className, "status-message error");
    expected(status.text);
    assert.equal(await page.installEnabled(), true);
    assert.equal((await page.installedVersion()).text, "v1.0.0");
    assert.equal(readInstalled("Contents/version.txt"), "1.0.0\n");
    assert.equal(readInstalled("keep.txt"), "from 1.0.0");
    assert.equal(privilegedCalls().length, 1);

    playPrivilegedStep("run");
    await page.install();
    assert.equal((await page.settledStatus()).text, "Successfully installed Tamsel v1.2.0");
    await page.waitForInstalledVersion("v1.2.0");
    assert.equal(privilegedCalls().length, 2);
  });
}
