// Fixtures of the end-to-end tests: the sample download server, WebKitWebDriver, the real
// application under automation, and the test build's stand-in system folders.
//
// The test build compiles in the sample server's URL and a location root (a folder standing in
// for "/"), and runs tests/e2e/privilege-stand-in.sh in place of pkexec. CTest passes:
//   CORVANE_APP            the application binary
//   CORVANE_REPO           the source tree (for the sample server)
//   CORVANE_SERVER_PORT    the port of the compiled-in server URL on 127.0.0.1
//   CORVANE_LOCATION_ROOT  the build's location root
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { after } from "node:test";

// selenium-webdriver comes from the repository's node_modules (scripts/install-deps.sh).
const require = createRequire(import.meta.url);
const { By, until, WebDriver } = require("selenium-webdriver");
const http = require("selenium-webdriver/http");

export { By, until };

function requiredEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests are run through CTest)`);
  return value;
}

export const APP = requiredEnv("CORVANE_APP");
export const REPO = requiredEnv("CORVANE_REPO");
export const SERVER_PORT = Number(requiredEnv("CORVANE_SERVER_PORT"));
export const LOCATION_ROOT = requiredEnv("CORVANE_LOCATION_ROOT");
// Every test empties the location root: it must be a folder of its own, deep in a build tree.
if (!path.isAbsolute(LOCATION_ROOT) || path.resolve(LOCATION_ROOT).split(path.sep).length < 4) {
  throw new Error(`refusing to use ${LOCATION_ROOT} as the location root`);
}

// Waits are bounds against a hang, not speed checks.
export const WAIT_MS = 30_000;

export const PLUGINS_DIR = path.join(LOCATION_ROOT, "Library", "OFX", "Plugins");
export const INSTALLED_BUNDLE = path.join(PLUGINS_DIR, "Tamsel.ofx.bundle");
// Read by the privilege stand-in: next to the location root.
const OUTCOME_FILE = path.join(path.dirname(LOCATION_ROOT), "privilege-outcome");
const CALLS_LOG = path.join(path.dirname(LOCATION_ROOT), "privilege-calls.log");

// Empties the stand-in system folders and resets the privileged step to "run".
export function resetSystemRoot() {
  fs.rmSync(LOCATION_ROOT, { recursive: true, force: true });
  fs.mkdirSync(LOCATION_ROOT, { recursive: true });
  fs.rmSync(OUTCOME_FILE, { force: true });
  fs.rmSync(CALLS_LOG, { force: true });
}

// What the next privileged step does: "run", "dismiss" or "fail <message>".
export function playPrivilegedStep(outcome) {
  fs.writeFileSync(OUTCOME_FILE, outcome + "\n");
}

// The privileged steps run since the last reset, one "<outcome> <command>" per line.
export function privilegedCalls() {
  if (!fs.existsSync(CALLS_LOG)) return [];
  return fs.readFileSync(CALLS_LOG, "utf8").split("\n").filter((line) => line !== "");
}

// Puts a bundle in the stand-in plug-in folder, as an earlier installation would have.
export function seedInstalledBundle(version, extraFiles = {}) {
  const contents = path.join(INSTALLED_BUNDLE, "Contents");
  fs.mkdirSync(contents, { recursive: true });
  fs.writeFileSync(
    path.join(contents, "Info.plist"),
    "<plist><dict><key>CFBundleShortVersionString</key>\n<string>" + version +
      "</string></dict></plist>\n",
  );
  fs.writeFileSync(path.join(contents, "version.txt"), version + "\n");
  for (const [name, text] of Object.entries(extraFiles)) {
    fs.writeFileSync(path.join(INSTALLED_BUNDLE, name), text);
  }
}

export function readInstalled(relative) {
  return fs.readFileSync(path.join(INSTALLED_BUNDLE, relative), "utf8");
}

export function makeTempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves with the first line of `child`'s stdout that matches `pattern`.
function waitForLine(child, pattern, what) {
  return new Promise((resolve, reject) => {
    let buffered = "";
    let errors = "";
    const onData = (chunk) => {
      buffered += chunk;
      const line = buffered.split("\n").find((l) => pattern.test(l));
      if (line !== undefined) {
        child.stdout.off("data", onData);
        resolve(line);
      }
    };
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", onData);
    child.stderr?.setEncoding("utf8");
    child.stderr?.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) => reject(new Error(`${what} ended (status ${code}) before it was ready: ${errors}`)));
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

// The sample download server on the port the application was built for. Its content folder is
// returned too, so a test can change the catalogue while the application runs.
export async function startSampleServer() {
  const contentDir = makeTempDir("corvane-e2e-content-");
  const child = spawn(
    "python3",
    [path.join(REPO, "tools", "sample-server", "serve.py"), "--port", String(SERVER_PORT),
     "--root", contentDir, "--quiet"],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const line = await waitForLine(child, /^Serving /, "the sample server");
  const url = line.slice("Serving ".length).trim();
  return {
    url,
    contentDir,
    catalogueFile: path.join(contentDir, "OFX", "Tamsel", "OFX-versions.json"),
    async catalogue() {
      const response = await fetch(url + "OFX/Tamsel/OFX-versions.json");
      return response.json();
    },
    async manifest() {
      const response = await fetch(url + "Plugin%20Manager/version.json");
      return response.json();
    },
    async stop() {
      await stopChild(child);
      fs.rmSync(contentDir, { recursive: true, force: true });
    },
  };
}

// WebKitWebDriver on a free port. `env` goes to the driver and so to the application it starts.
export async function startWebDriver(env = {}) {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...env },
  });
  const url = `http://127.0.0.1:${port}`;
  let exited = false;
  child.on("exit", () => (exited = true));
  for (;;) {
    if (exited) throw new Error("WebKitWebDriver ended before it answered");
    try {
      const response = await fetch(url + "/status");
      if (response.ok) break;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { url, stop: () => stopChild(child) };
}

// Starts the application through the driver and waits for its page to run.
export async function openApplication(driverUrl) {
  const capabilities = new Map([
    ["browserName", "Corvane Plugins"],
    ["webkitgtk:browserOptions", { binary: APP, args: ["--automation"] }],
  ]);
  const executor = new http.Executor(new http.HttpClient(driverUrl));
  const driver = await WebDriver.createSession(executor, capabilities);
  await driver.wait(until.elementLocated(By.id("brislow-status")), WAIT_MS);
  return driver;
}

// An X server whose last client leaves resets itself, and an application started in that moment
// cannot open the display. One client kept connected for the whole test file prevents that.
let displayHolder = null;
async function holdDisplay() {
  if (displayHolder || !process.env.DISPLAY) return;
  for (let attempt = 0; attempt < 20 && !displayHolder; attempt++) {
    const child = spawn("xprop", ["-root", "-spy"], { stdio: ["ignore", "pipe", "ignore"] });
    const connected = await new Promise((resolve) => {
      child.stdout.once("data", () => resolve(true));
      child.once("exit", () => resolve(false));
    });
    if (connected) {
      child.stdout.resume();
      displayHolder = child;
      after(() => child.kill());
    } else {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// At load time, outside any test, so the holder lives until the file's last test has ended.
await holdDisplay();

// One test's whole set-up: clean system folders, server, driver, application. `tmpDir` is the
// application's TMPDIR, where the installer stages its archive.
export async function launch(t, { server: existingServer, beforeStart } = {}) {
  resetSystemRoot();
  const tmpDir = makeTempDir("corvane-e2e-tmp-");
  const server = existingServer ?? (await startSampleServer());
  if (beforeStart) await beforeStart({ server });
  const driver = await startWebDriver({ TMPDIR: tmpDir });
  let app;
  try {
    app = await openApplication(driver.url);
  } catch (error) {
    await driver.stop();
    if (!existingServer) await server.stop();
    throw error;
  }
  t.after(async () => {
    try {
      await app.quit();
    } finally {
      await driver.stop();
      if (!existingServer) await server.stop();
      fs.rmSync(tmpDir, { recursive: true, force: true });
    }
  });
  return { app, server, tmpDir, page: new InstallerPage(app) };
}

// The installer page as a user sees it.
export class InstallerPage {
  constructor(driver) {
    this.driver = driver;
  }

  element(id) {
    return this.driver.findElement(By.id(id));
  }

  // Text and class read together: two separate reads could straddle a change of state.
  async status() {
    return this.driver.executeScript(() => {
      const line = document.getElementById("brislow-status");
      return { text: line.innerText, className: line.getAttribute("class") };
    });
  }

  // Waits until the status line leaves its loading state, then answers it.
  async settledStatus() {
    let last;
    await this.driver.wait(async () => {
      last = await this.status();
      return last.text !== "" && !last.className.split(" ").includes("loading");
    }, WAIT_MS, "the status line kept loading");
    return last;
  }

  async installedVersion() {
    const row = await this.element("installed-version");
    return { text: await row.getText(), className: await row.getAttribute("class") };
  }

  // Waits until the installed-version row shows `text`.
  async waitForInstalledVersion(text) {
    let last;
    await this.driver.wait(async () => {
      last = await this.installedVersion();
      return last.text === text;
    }, WAIT_MS).catch(() => {
      throw new Error(`installed-version row shows "${last?.text}", expected "${text}"`);
    });
    return last;
  }

  async optionTexts() {
    const options = await this.driver.findElements(By.css("#brislow-select option"));
    return Promise.all(options.map((option) => option.getText()));
  }

  async choose(filename) {
    await this.driver.findElement(By.css(`#brislow-select option[value="${filename}"]`)).click();
  }

  async choosePlaceholder() {
    await this.driver.findElement(By.css('#brislow-select option[value=""]')).click();
  }

  async installEnabled() {
    return this.element("brislow-install-btn").isEnabled();
  }

  async changelogShown() {
    return this.element("changelog-section").isDisplayed();
  }

  async changelog() {
    return this.element("changelog-content").getText();
  }

  async install() {
    await this.element("brislow-install-btn").click();
  }

  async refresh() {
    await this.element("refresh-btn").click();
  }

  async updateNotice() {
    const notices = await this.driver.findElements(By.css(".update-notification"));
    return notices[0] ?? null;
  }

  // Waits until the notice has slid in: while it fades in it is not yet visible text.
  async waitForUpdateNotice() {
    const notice = await this.driver.wait(
      until.elementLocated(By.css(".update-notification")),
      WAIT_MS,
    );
    await this.driver.wait(until.elementIsVisible(notice), WAIT_MS);
    await this.driver.wait(
      async () => (await notice.getCssValue("opacity")) === "1",
      WAIT_MS,
      "the notice's slide-in did not end",
    );
    return notice;
  }
}

// Catalogue rows that have an archive for `platform` ("mac" or "win"), in catalogue order.
export function rowsFor(catalogue, platform) {
  return catalogue.versions.filter((row) => typeof row[platform] === "string");
}
