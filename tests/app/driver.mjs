// Starts WebKitWebDriver on a free local port and opens a session on the real application, which
// WebKitWebDriver launches with --automation.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { Builder } from 'selenium-webdriver';

export const APP = process.env.CORVANE_APP;
if (!APP) throw new Error('CORVANE_APP must name the application binary');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, child) {
  for (;;) {
    if (child.exitCode !== null) throw new Error('WebKitWebDriver exited with ' + child.exitCode);
    try {
      const response = await fetch(url + '/status');
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Returns { driver, quit }: a WebDriver session on the application's window.
export async function openSession() {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', ['--port=' + port, '--host=127.0.0.1'], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const url = 'http://127.0.0.1:' + port;
  await waitForDriver(url, child);
  const driver = await new Builder()
    .usingServer(url)
    .withCapabilities({
      browserName: 'Corvane Plugins',
      'webkitgtk:browserOptions': { binary: APP, args: ['--automation'] },
    })
    .build();
  // The page's own start-up runs once the document has loaded.
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete',
    60000);
  return {
    driver,
    driverPid: child.pid,
    async quit() {
      try {
        await driver.quit();
      } catch {
        // the application may have ended already
      } finally {
        child.kill();
      }
    },
  };
}

// Calls the bridge from the page; returns { ok, value } or { ok: false, error } as the page saw it.
export async function callBridge(driver, expression) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(() => ${expression}).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error, type: typeof error }));`);
}
