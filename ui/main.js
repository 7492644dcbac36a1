// Corvane Plugins page script: the installer controller and the application update notice.
// All network and file work is done by the application's native commands, called through the
// script bridge that the shell installs as `window.__CORVANE__` before this script runs.

// ---------------------------------------------------------------------------------------------
// Settings, fixed when the application is built (the build replaces the two placeholders).

const SERVER_BASE_URL = "@CORVANE_SERVER_BASE_URL@";
const WEBSITE_URL = "@CORVANE_WEBSITE_URL@";

const OFX_SERVER_BASE = SERVER_BASE_URL + "OFX/Tamsel/";
const PLATFORM = String(navigator.platform || "").toLowerCase().includes("mac") ? "Mac" : "Win";
const OFX_SERVER_URL = OFX_SERVER_BASE + PLATFORM + "/";
const SERVER_USERNAME = null;
const SERVER_PASSWORD = null;

const UPDATE_CHECK_URL = SERVER_BASE_URL + "Plugin%20Manager/version.json";
const DOWNLOAD_URL = WEBSITE_URL + "/downloads/";
const CURRENT_VERSION = "1.0.0";

// ---------------------------------------------------------------------------------------------
// The script bridge, taken once when the script loads.

const bridge = window.__CORVANE__;
const bridgeInvoke = bridge && typeof bridge.invoke === "function" ? bridge.invoke.bind(bridge) : null;
const bridgeOpenUrl = bridge && typeof bridge.openUrl === "function" ? bridge.openUrl.bind(bridge) : null;

// Calls a native command; always answers with a promise, also when the bridge is missing.
function invoke(command, args) {
  if (!bridgeInvoke) {
    return Promise.reject("The application bridge is not available");
  }
  try {
    return Promise.resolve(bridgeInvoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// The bridge rejects with the command's bare error text; anything else is shown by its message.
function errorText(error) {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// Unset and empty credentials both go to the commands as null.
function credential(value) {
  return typeof value === "string" && value !== "" ? value : null;
}

// ---------------------------------------------------------------------------------------------
// Installer controller.

let versionData = [];
let installationUnderWay = false;

let versionSelect;
let installButton;
let statusLine;
let changelogSection;
let changelogContent;
let refreshButton;

function setStatus(text, state) {
  statusLine.textContent = text;
  statusLine.className = "status-message " + state;
}

function setInstallEnabled(enabled) {
  if (installButton) installButton.disabled = !enabled;
}

function hideChangelog() {
  if (changelogSection) changelogSection.style.display = "none";
}

async function loadBrislowVersions() {
  setStatus("Loading versions...", "loading");
  try {
    const items = await invoke("fetch_ofx_versions", {
      serverUrl: OFX_SERVER_URL,
      platform: PLATFORM,
      username: credential(SERVER_USERNAME),
      password: credential(SERVER_PASSWORD),
    });
    if (!Array.isArray(items)) throw new Error("The version list has an unexpected form");
    const list = items;
    versionData = list;

    const placeholder = document.createElement("option");
    placeholder.value = "";
    placeholder.textContent = "Select a version...";
    versionSelect.replaceChildren(placeholder);
    for (const item of list) {
      const option = document.createElement("option");
      option.value = String(item.filename);
      option.textContent = "Tamsel v" + item.version;
      versionSelect.appendChild(option);
    }
    versionSelect.selectedIndex = 0;

    setStatus("Found " + list.length + " version(s) for " + PLATFORM, "success");
    hideChangelog();
    await checkInstalledVersion();
  } catch (error) {
    setStatus("Error: " + errorText(error), "error");
    setInstallEnabled(false);
  }
}

function onVersionSelected() {
  const filename = versionSelect.value;
  if (!installationUnderWay) setInstallEnabled(filename !== "");
  if (filename !== "") {
    displayChangelog(filename);
  } else {
    hideChangelog();
  }
}

function displayChangelog(filename) {
  if (!changelogSection || !changelogContent) return;
  const item = versionData.find((entry) => entry && entry.filename === filename);
  const notes = item && typeof item.changelog === "string" ? item.changelog : "";
  if (notes.trim() === "") {
    hideChangelog();
    return;
  }
  // Notes come from the network: text nodes only, one line break per line feed.
  const nodes = [];
  notes.split("\n").forEach((line, index) => {
    if (index > 0) nodes.push(document.createElement("br"));
    nodes.push(document.createTextNode(line));
  });
  // A line break at the very end of a block draws no line; a second one makes the trailing empty
  // line visible.
  if (notes.endsWith("\n")) nodes.push(document.createElement("br"));
  changelogContent.replaceChildren(...nodes);
  changelogSection.style.display = "block";
}

async function checkInstalledVersion() {
  const row = document.getElementById("installed-version");
  if (!row) return;
  let version = null;
  try {
    version = await invoke("get_installed_ofx_version", {});
  } catch (error) {
    console.log("No installed version found:", errorText(error));
  }
  if (typeof version === "string" && version !== "") {
    row.textContent = version;
    row.classList.remove("not-installed");
  } else {
    row.textContent = "Not installed";
    row.classList.add("not-installed");
  }
}

// "v" followed by three dot-separated numbers, anywhere in the file name.
function displayNameFor(filename) {
  const match = /v(\d+\.\d+\.\d+)/.exec(filename);
  return match ? "Tamsel " + match[0] : filename;
}

async function installBrislow() {
  const filename = versionSelect.value;
  if (filename === "") {
    setStatus("Please select a version first", "error");
    return;
  }
  installationUnderWay = true;
  setInstallEnabled(false);
  try {
    setStatus("Downloading and installing " + displayNameFor(filename) + "...", "loading");
    const message = await invoke("install_ofx", {
      serverUrl: OFX_SERVER_URL,
      filename: filename,
      username: credential(SERVER_USERNAME),
      password: credential(SERVER_PASSWORD),
    });
    setStatus(message, "success");
    await checkInstalledVersion();
  } catch (error) {
    setStatus("Installation failed: " + errorText(error), "error");
  } finally {
    installationUnderWay = false;
    setInstallEnabled(true);
  }
}

async function refreshVersions() {
  refreshButton.disabled = true;
  const savedContent = Array.from(refreshButton.childNodes);
  const icon = document.createElement("span");
  icon.className = "refresh-icon spinning";
  icon.textContent = "↻";
  refreshButton.replaceChildren(icon, document.createTextNode(" Refreshing..."));
  try {
    await loadBrislowVersions();
  } finally {
    refreshButton.replaceChildren(...savedContent);
    refreshButton.disabled = false;
  }
}

function start() {
  versionSelect = document.getElementById("brislow-select");
  installButton = document.getElementById("brislow-install-btn");
  statusLine = document.getElementById("brislow-status");
  changelogSection = document.getElementById("changelog-section");
  changelogContent = document.getElementById("changelog-content");

  versionSelect.addEventListener("change", onVersionSelected);

  refreshButton = document.getElementById("refresh-btn");
  refreshButton.addEventListener("click", refreshVersions);

  loadBrislowVersions();

  installButton.addEventListener("click", installBrislow);

  checkForUpdates();
}

document.addEventListener("DOMContentLoaded", start);

// ---------------------------------------------------------------------------------------------
// Application update notice.

// A version part counts as its decimal value (sign allowed, surrounding white space ignored);
// an empty part, or one that is not a plain number, counts as 0.
function versionPart(text) {
  const part = text.trim();
  return /^[+-]?\d+$/.test(part) ? BigInt(part) : 0n;
}

function isNewerVersion(currentVersion, newVersion) {
  const current = String(currentVersion).split(".").map(versionPart);
  const latest = String(newVersion).split(".").map(versionPart);
  const length = Math.max(current.length, latest.length);
  for (let i = 0; i < length; i++) {
    const a = i < current.length ? current[i] : 0n;
    const b = i < latest.length ? latest[i] : 0n;
    if (b > a) return true;
    if (b < a) return false;
  }
  return false;
}

// The manifest's URL members are network data: only a web address counts; anything else
// (empty, null, another scheme) is treated as missing.
function webUrl(value) {
  if (typeof value !== "string" || value === "") return null;
  try {
    const url = new URL(value);
    return url.protocol === "https:" || url.protocol === "http:" ? value : null;
  } catch {
    return null;
  }
}

function chooseDownloadUrl(manifest) {
  const own = PLATFORM === "Mac" ? manifest.download_url_mac : manifest.download_url_win;
  return webUrl(own) ?? webUrl(manifest.download_url) ?? DOWNLOAD_URL;
}

async function checkForUpdates() {
  try {
    console.log("Checking for updates...");
    const text = await invoke("fetch_url_text", { url: UPDATE_CHECK_URL });
    const manifest = JSON.parse(text);
    if (manifest === null || typeof manifest !== "object") {
      throw new Error("the update manifest is not a JSON object");
    }
    const latest = manifest.version;
    if (typeof latest !== "string") {
      throw new Error("the update manifest has no version text");
    }
    console.log("Current: " + CURRENT_VERSION + ", Latest: " + latest);
    if (isNewerVersion(CURRENT_VERSION, latest)) {
      console.log("Update available: " + latest);
      const notes = typeof manifest.notes === "string" ? manifest.notes : "";
      showUpdateNotification(latest, notes, chooseDownloadUrl(manifest));
    } else {
      console.log("No updates available");
    }
  } catch (error) {
    console.error("Failed to check for updates:", errorText(error));
  }
}

async function openDownloadPage(url) {
  try {
    if (!bridgeOpenUrl) throw new Error("The URL opener is not available");
    await bridgeOpenUrl(url);
  } catch {
    try {
      window.open(url, "_blank");
    } catch {
      // Nothing more to try; the notice stays so the user can press Download again.
    }
  }
}

// `notes` is accepted for the manifest's sake and not shown.
function showUpdateNotification(version, notes, downloadUrl) {
  const notice = document.createElement("div");
  notice.className = "update-notification";

  const content = document.createElement("div");
  content.className = "update-content";

  const icon = document.createElement("span");
  icon.className = "update-icon";
  icon.textContent = "⬆";

  const text = document.createElement("span");
  text.className = "update-text";
  text.textContent = "Update available: v" + version;

  const download = document.createElement("button");
  download.className = "update-btn";
  download.id = "download-update-btn";
  download.textContent = "Download";
  download.addEventListener("click", () => openDownloadPage(downloadUrl));

  const later = document.createElement("button");
  later.className = "update-dismiss-btn";
  later.id = "dismiss-update-btn";
  later.textContent = "Later";
  later.addEventListener("click", () => notice.remove());

  content.append(icon, text, download, later);
  notice.appendChild(content);
  document.body.insertBefore(notice, document.body.firstChild);
}
